#pragma once
// What the file commands (encrypt, decrypt, he3-encode, he3-decode) share
// around the operation itself: inputs that could hang are refused at once, the
// temporaries an earlier run left for the same output are removed, progress is
// drawn, and a stop unwinds the operation so that its temporary file goes.

#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/ProgressBar.h"
#include "tools/Stops.h"

namespace mnemora::tool {

class FileCommand {
 public:
  // Raises Error (with `source`) when `input` is a folder, a FIFO or a device.
  FileCommand(const std::filesystem::path& input, const std::filesystem::path& output, const std::string& source);

  // For the operation's Progress event: draws the bar, and unwinds the
  // operation (by raising) once a stop is asked for.
  void Progress(std::int32_t percent);

 private:
  StopSweep sweep_;
  StopWait wait_;
  ProgressBar bar_;
};

}  // namespace mnemora::tool
