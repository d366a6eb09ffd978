#pragma once
// Memory for whole files' worth of bytes: how large buffers are asked of the
// system so that filling them does not stop at every small page.

#include <cstddef>
#include <cstdint>

namespace mnemora {

// Room for a whole file's bytes, uninitialised. Large buffers are asked for in
// huge pages where the system offers them, so that filling them does not stop at
// every small page, and taken in at once unless only part of them may be used.
class LargeBuffer {
 public:
  enum class Use { kWhole, kPart };
  // Raises std::bad_alloc when the memory cannot be had.
  explicit LargeBuffer(std::size_t size, Use use = Use::kWhole);
  ~LargeBuffer();
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped directly, 0 when from the heap
};

// Asks for huge pages behind the whole huge pages inside [data, data + size),
// memory the caller already holds and is about to fill: a hint, so that filling
// it does not stop at every small page. Does nothing where the system has none.
void PreferHugePages(void* data, std::size_t size);

}  // namespace mnemora
