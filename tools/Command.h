#pragma once
// mnemora-tool's subcommands register themselves here, one file each.
//
// Exit statuses shared by every subcommand: 0 success, 1 the operation failed
// (a reason on standard error), 2 a usage error.
//
// The dispatcher answers `--help` and `-h` for every command (when they come
// before any `--`), so a command never sees them and never takes them for a
// file name. Each command ends its options at `--`.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mnemora::tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// One entry of a command's option list in its --help.
struct OptionHelp {
  std::string names;  // as typed, e.g. "--key-file KEYFILE"
  std::string text;   // what it does, one paragraph
};

struct Command {
  std::string name;
  std::string usage;    // arguments after the name, e.g. "[--overwrite] SRC DST"
  std::string summary;  // one line for the overall --help
  std::function<int(const std::vector<std::string>& args)> run;
  // For the command's own --help: what it does (paragraphs separated by blank
  // lines; the summary when empty) and its options. `--` and `--help` are
  // listed for every command and need no entry here.
  std::string description = {};
  std::vector<OptionHelp> options = {};
};

// Called from a static object in each subcommand's file.
bool RegisterCommand(Command command);

// Prints "usage: mnemora-tool NAME USAGE" and a pointer to the command's --help
// to standard error and returns kExitUsage.
int UsageError(const std::string& name);

// The operands of a command that takes no options: everything after a `--`,
// and before it every argument that does not look like an option ("-" alone
// is an operand, the usual name of standard input). Nothing when an option
// appears, which is a usage error.
std::optional<std::vector<std::string>> OperandsOnly(const std::vector<std::string>& args);

}  // namespace mnemora::tool
