#pragma once
// Whole-file reading and atomic whole-file replacement, shared by the codec,
// the cipher and the vault file.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace mnemora {

// True when the length of the file at `path` can be queried; false on any failure.
bool PathExists(const std::filesystem::path& path) noexcept;

// All bytes of the file, unconverted. Raises Error (with `source`) when the file
// cannot be opened or read.
std::string ReadFileBytes(const std::filesystem::path& path, const std::string& source);

struct ReplaceOptions {
  // fsync the new file before the rename and the folder after it.
  bool durable = false;
  // Test seam: writes one chunk to the temporary file and answers false on failure
  // (a full disk, say). Empty means the real write.
  std::function<bool(int fd, const char* data, std::size_t size)> write;
};

// Makes `target` hold exactly `content`: the bytes go to a temporary file in the
// target's folder, which is then renamed over the target. A failure at any step
// raises Error (with `source`), removes the temporary file and leaves the target as
// it was. An existing target's permission bits are kept; a new file gets the
// user's usual ones.
void ReplaceFile(const std::filesystem::path& target, std::string_view content,
                 const std::string& source, const ReplaceOptions& options = {});

}  // namespace mnemora
