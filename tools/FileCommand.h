#pragma once
// What the file commands (encrypt, decrypt, he3-encode, he3-decode) share
// around the operation itself: inputs that could hang are refused at once, the
// temporaries an earlier run left for the same output are removed, progress is
// drawn, and a stop removes the output's temporary file before the process ends
// (the operation is not waited for: the cipher finishes a frame even when its
// listener fails).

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

  // For the operation's Progress event.
  void Progress(std::int32_t percent) { bar_.Show(percent); }

 private:
  StopSweep sweep_;
  ProgressBar bar_;
};

}  // namespace mnemora::tool
