#include "tools/FileCommand.h"

#include "common/FileIo.h"

namespace mnemora::tool {

FileCommand::FileCommand(const std::filesystem::path& input, const std::filesystem::path& output,
                         const std::string& source)
    : sweep_(output) {
  RequireRegularFile(input, source);
  // Left by a run that was killed outright (SIGKILL, a power cut).
  RemoveTemporariesOf(output);
}

}  // namespace mnemora::tool
