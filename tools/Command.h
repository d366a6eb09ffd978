#pragma once
// mnemora-tool's subcommands register themselves here, one file each.
//
// Exit statuses shared by every subcommand: 0 success, 1 the operation failed
// (a reason on standard error), 2 a usage error (what was wrong on standard
// error, then the command's usage line).
//
// The dispatcher answers `--help` and `-h` for every command (when they come
// before any `--`) and parses every command's arguments against its options and
// operands, so a command only ever sees arguments that fit them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mnemora::tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// An option a command takes: "--name", or "--name VALUE" (also "--name=VALUE")
// when it has a value. Each may be given once.
struct Option {
  std::string name;   // "--key-file"
  std::string value;  // what the value is in the usage, "KEYFILE"; empty for a flag
  std::string text;   // for the command's --help, one paragraph
  bool required = false;
};

// An argument after the options, in order.
struct Operand {
  std::string name;  // in the usage, "OUT"
  std::string what;  // in "missing the output file"
  bool optional = false;
};

// A command's arguments once they fit its options and operands.
class Arguments {
 public:
  bool Has(std::string_view option) const { return Value(option).has_value(); }
  // The option's value ("" for a flag), or nothing when it was not given.
  std::optional<std::string> Value(std::string_view option) const;
  const std::vector<std::string>& Operands() const { return operands_; }

 private:
  friend struct ArgumentParser;
  std::vector<std::pair<std::string, std::string>> given_;
  std::vector<std::string> operands_;
};

struct Command {
  std::string name;
  std::string summary;  // one line for the overall --help
  std::function<int(const Arguments& args)> run;
  // For the command's own --help: what it does (paragraphs separated by blank
  // lines; the summary when empty). `--` and `--help` are listed for every
  // command and need no entry in `options`.
  std::string description = {};
  std::vector<Option> options = {};
  std::vector<Operand> operands = {};
};

// Called from a static object in each subcommand's file.
bool RegisterCommand(Command command);

// A usage error found by the command itself (a value that makes no sense):
// prints "mnemora-tool NAME: PROBLEM", the usage line and a pointer to the
// command's --help on standard error, and returns kExitUsage.
int UsageProblem(const std::string& name, const std::string& problem);

}  // namespace mnemora::tool
