#include "tools/FileCommand.h"

#include <stdexcept>

#include "core/Recovery.h"

namespace mnemora::tool {

FileCommand::FileCommand(const std::filesystem::path& input, const std::filesystem::path& output,
                         const std::string& source)
    : sweep_(output) {
  RequireRegularFile(input, source);
  // Left by a run that was killed outright (SIGKILL, a power cut).
  RemoveTemporariesOf(output);
}

void FileCommand::Progress(std::int32_t percent) {
  if (StopRequested()) throw std::runtime_error("stopped");
  bar_.Show(percent);
}

}  // namespace mnemora::tool
