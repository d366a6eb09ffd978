#pragma once
// Test seam: a disk that fills up. While the object lives, a write that would
// take any file of this process past `bytes` fails as a full disk makes it fail,
// so the writers' failure paths can be run without a hook in their own code.
// Where the system cannot limit file sizes, Active() is false and nothing changes.

#include <cstdint>

namespace mnemora {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool Active() const { return active_; }

 private:
  bool active_ = false;
  std::uint64_t previous_ = 0;
};

}  // namespace mnemora
