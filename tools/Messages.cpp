#include "tools/Messages.h"

#include <cstdio>

#include "common/FileStreams.h"
#include "common/Text.h"
#include "tools/Command.h"
#include "tools/Stops.h"

namespace mnemora::tool {

std::string CannotText(std::string_view what, const std::filesystem::path& path, int err) {
  return FileFailure(what, path, err);
}

std::string CannotText(std::string_view what, const std::filesystem::path& path, std::string_view reason) {
  return FileFailure(what, path, reason);
}

std::string Quoted(std::string_view text) { return "'" + EscapeForTerminal(text) + "'"; }

int ReportFailure(std::string_view command, std::string_view text) {
  ParkIfStopping();  // a failure caused by the stop is not reported
  std::fprintf(stderr, "mnemora-tool %.*s: %.*s\n", static_cast<int>(command.size()), command.data(),
               static_cast<int>(text.size()), text.data());
  return kExitFailed;
}

}  // namespace mnemora::tool
