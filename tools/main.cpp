// mnemora-tool: the command-line companion. Each subcommand lives in its own
// cmd_*.cpp file and registers itself; this file only dispatches.

#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/Secrets.h"
#include "tools/Command.h"

namespace mnemora::tool {
namespace {

std::map<std::string, Command>& Registry() {
  static std::map<std::string, Command> commands;
  return commands;
}

void PrintHelp(std::FILE* out) {
  std::fputs("usage: mnemora-tool COMMAND [ARGS...]\n\ncommands:\n", out);
  for (const auto& [name, command] : Registry()) {
    std::string line = name + (command.usage.empty() ? "" : " " + command.usage);
    std::fprintf(out, "  %-44s %s\n", line.c_str(), command.summary.c_str());
  }
  std::fputs("\nExit status: 0 success, 1 the operation failed, 2 usage error.\n", out);
}

}  // namespace

bool RegisterCommand(Command command) {
  const std::string name = command.name;
  return Registry().emplace(name, std::move(command)).second;
}

int UsageError(const std::string& name) {
  const auto it = Registry().find(name);
  std::fprintf(stderr, "usage: mnemora-tool %s %s\n", name.c_str(),
               it == Registry().end() ? "" : it->second.usage.c_str());
  return kExitUsage;
}

}  // namespace mnemora::tool

int main(int argc, char** argv) {
  using namespace mnemora::tool;
  mnemora::DisableCoreDumps();
  if (argc < 2) {
    PrintHelp(stderr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintHelp(stdout);
    return kExitOk;
  }
  const auto it = Registry().find(name);
  if (it == Registry().end()) {
    std::fprintf(stderr, "mnemora-tool: unknown command '%s'\n\n", name.c_str());
    PrintHelp(stderr);
    return kExitUsage;
  }
  try {
    return it->second.run(std::vector<std::string>(argv + 2, argv + argc));
  } catch (const mnemora::Error& e) {
    std::fprintf(stderr, "mnemora-tool %s: %s\n", name.c_str(), e.Description().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mnemora-tool %s: %s\n", name.c_str(), e.what());
  }
  return kExitFailed;
}
