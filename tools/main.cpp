// mnemora-tool: the command-line companion. Each subcommand lives in its own
// cmd_*.cpp file and registers itself; this file dispatches and answers --help.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/Secrets.h"
#include "tools/ArgumentParser.h"
#include "tools/Command.h"
#include "tools/Stops.h"

namespace mnemora::tool {
namespace {

constexpr std::size_t kHelpWidth = 80;
// Where an option's text starts in a command's help; longer names put their
// text on the next line.
constexpr std::size_t kOptionTextColumn = 24;

std::map<std::string, Command>& Registry() {
  static std::map<std::string, Command> commands;
  return commands;
}

bool IsHelpFlag(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// `text` wrapped at word boundaries into lines of at most kHelpWidth columns:
// the first line starts with `first` (already counted in the width), the rest
// with `indent` spaces. A word wider than a line stands alone.
std::string Wrap(const std::string& text, const std::string& first, std::size_t indent) {
  std::istringstream words(text);
  std::string out = first, word;
  std::size_t column = first.size();
  bool lineEmpty = true;
  while (words >> word) {
    if (!lineEmpty && column + 1 + word.size() > kHelpWidth) {
      out += '\n' + std::string(indent, ' ');
      column = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineEmpty = false;
  }
  return out + '\n';
}

// A description: runs of plain lines are paragraphs, wrapped; lines that start
// with a space (examples) are kept as they are; blank lines stay.
std::string FormatDescription(const std::string& description) {
  std::istringstream lines(description);
  std::string out, paragraph, line;
  const auto flush = [&] {
    if (!paragraph.empty()) out += Wrap(paragraph, "", 0);
    paragraph.clear();
  };
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == ' ') {
      flush();
      out += line + '\n';
    } else {
      paragraph += ' ' + line;
    }
  }
  flush();
  return out;
}

std::string UsageLine(const Command& command) {
  const std::string head = "usage: mnemora-tool " + command.name;
  const std::string usage = ArgumentParser::Usage(command);
  return usage.empty() ? head + '\n' : Wrap(usage, head + ' ', head.size() + 1);
}

std::string OverallHelp() {
  std::string out =
      "usage: mnemora-tool COMMAND [OPTIONS] [ARGS...]\n"
      "       mnemora-tool COMMAND --help\n"
      "       mnemora-tool --version\n"
      "\n"
      "commands:\n";
  for (const auto& [name, command] : Registry()) {
    // Continuation lines are indented deeper than a command's first line.
    const std::string usage = ArgumentParser::Usage(command);
    out += usage.empty() ? "  " + name + '\n' : Wrap(usage, "  " + name + ' ', 6);
    out += Wrap(command.summary, "      ", 6);
  }
  out +=
      "\n"
      "Every command takes --help (-h) for its own usage and options. Options end at\n"
      "'--': what follows is an argument even when it starts with '-'.\n"
      "Exit status: 0 success, 1 the operation failed, 2 usage error.\n";
  return out;
}

std::string CommandHelp(const Command& command) {
  std::string out = UsageLine(command) + '\n';
  out += FormatDescription(command.description.empty() ? command.summary + '.' : command.description);
  // Each option as typed, and what it does.
  std::vector<std::pair<std::string, std::string>> options;
  for (const Option& option : command.options) {
    options.emplace_back(option.value.empty() ? option.name : option.name + " " + option.value, option.text);
  }
  if (!command.options.empty() || !command.operands.empty()) {
    options.emplace_back("--", "End of the options: what follows is an argument as it stands (a file name, "
                               "say) even when it starts with '-'.");
  }
  options.emplace_back("-h, --help", "Print this help and exit.");
  out += "\noptions:\n";
  for (const auto& [typed, text] : options) {
    const std::string names = "  " + typed;
    if (names.size() + 2 <= kOptionTextColumn) {
      out += Wrap(text, names + std::string(kOptionTextColumn - names.size(), ' '), kOptionTextColumn);
    } else {
      out += names + '\n' + Wrap(text, std::string(kOptionTextColumn, ' '), kOptionTextColumn);
    }
  }
  return out;
}

// Help asked for goes to standard output; a failure to write it is a failure.
int PrintRequestedHelp(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("mnemora-tool: cannot write the help to standard output\n", stderr);
    return kExitFailed;
  }
  return kExitOk;
}

constexpr const char* kVersion =
    "mnemora-tool " MNEMORA_VERSION "\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

int UnknownCommand(const std::string& name) {
  std::fprintf(stderr, "mnemora-tool: unknown command '%s'\n\n%s", name.c_str(), OverallHelp().c_str());
  return kExitUsage;
}

}  // namespace

bool RegisterCommand(Command command) {
  const std::string name = command.name;
  return Registry().emplace(name, std::move(command)).second;
}

int UsageProblem(const std::string& name, const std::string& problem) {
  const auto it = Registry().find(name);
  const std::string usage = it == Registry().end() ? "usage: mnemora-tool " + name + '\n' : UsageLine(it->second);
  std::fprintf(stderr, "mnemora-tool %s: %s\n%s'mnemora-tool %s --help' describes the command and its options.\n",
               name.c_str(), problem.c_str(), usage.c_str(), name.c_str());
  return kExitUsage;
}

}  // namespace mnemora::tool

int main(int argc, char** argv) {
  using namespace mnemora::tool;
  mnemora::DisableCoreDumps();
  if (argc < 2) {
    std::fputs(OverallHelp().c_str(), stderr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (IsHelpFlag(name) || name == "help") {
    // "mnemora-tool --help COMMAND" is the command's own help.
    if (args.empty()) return PrintRequestedHelp(OverallHelp());
    if (args.size() > 1) {
      std::fputs("usage: mnemora-tool --help [COMMAND]\n", stderr);
      return kExitUsage;
    }
    const auto it = Registry().find(args[0]);
    if (it == Registry().end()) return UnknownCommand(args[0]);
    return PrintRequestedHelp(CommandHelp(it->second));
  }
  if (name == "--version") {
    if (!args.empty()) {
      std::fputs("usage: mnemora-tool --version\n", stderr);
      return kExitUsage;
    }
    std::fputs(kVersion, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitOk : kExitFailed;
  }
  const auto it = Registry().find(name);
  if (it == Registry().end()) return UnknownCommand(name);
  // Answered here for every command, so no command takes it for a file name.
  const auto optionsEnd = std::find(args.begin(), args.end(), "--");
  if (std::any_of(args.begin(), optionsEnd, IsHelpFlag)) return PrintRequestedHelp(CommandHelp(it->second));
  Arguments arguments;
  if (const auto problem = ArgumentParser::Parse(it->second, args, arguments)) return UsageProblem(name, *problem);
  WatchStops();
  try {
    return it->second.run(arguments);
  } catch (const mnemora::Error& e) {
    ParkIfStopping();
    std::fprintf(stderr, "mnemora-tool %s: %s\n", name.c_str(), e.Description().c_str());
  } catch (const std::exception& e) {
    ParkIfStopping();
    std::fprintf(stderr, "mnemora-tool %s: %s\n", name.c_str(), e.what());
  }
  return kExitFailed;
}
