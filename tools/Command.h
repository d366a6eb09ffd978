#pragma once
// mnemora-tool's subcommands register themselves here, one file each.
//
// Exit statuses shared by every subcommand: 0 success, 1 the operation failed
// (a reason on standard error), 2 a usage error.

#include <functional>
#include <string>
#include <vector>

namespace mnemora::tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Command {
  std::string name;
  std::string usage;    // arguments after the name, e.g. "SRC DST"
  std::string summary;  // one line for --help
  std::function<int(const std::vector<std::string>& args)> run;
};

// Called from a static object in each subcommand's file.
bool RegisterCommand(Command command);

// Prints "usage: mnemora-tool NAME USAGE" to standard error and returns kExitUsage.
int UsageError(const std::string& name);

}  // namespace mnemora::tool
