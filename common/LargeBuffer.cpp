/*
 * Allocates large uninitialised buffers: on Linux a request of at least 8 MiB is mapped
 * anonymously, aligned to a 2 MiB huge page, advised for huge pages and prefaulted for
 * Use::kWhole. Smaller requests, failed mappings and other systems use the heap. mapped_ records
 * which way was taken so that the destructor frees with the matching call.
 */
#include "common/LargeBuffer.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace mnemora {

void PreferHugePages(void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Example: begin 1 MiB and size 5 MiB give first 2 MiB and last 6 MiB, so 4 MiB is advised.
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

LargeBuffer::LargeBuffer(std::size_t size, Use use) : size_(size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (size >= 4 * kHugePage) {
    // Over-allocated by a huge page so that the buffer can start on one.
    const std::size_t length = (size + 2 * kHugePage - 1) / kHugePage * kHugePage;
    void* area = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area != MAP_FAILED) {
      auto* base = static_cast<std::uint8_t*>(area);
      auto* aligned = reinterpret_cast<std::uint8_t*>(
          (reinterpret_cast<std::uintptr_t>(base) + kHugePage - 1) / kHugePage * kHugePage);
      if (aligned != base) ::munmap(base, static_cast<std::size_t>(aligned - base));
      mapped_ = length - static_cast<std::size_t>(aligned - base);
      data_ = aligned;
      // Both are hints: without them the buffer is made of small pages, faulted in one by one.
      PreferHugePages(data_, mapped_);
#ifdef MADV_POPULATE_WRITE
      if (use == Use::kWhole) ::madvise(data_, mapped_, MADV_POPULATE_WRITE);
#endif
      return;
    }
  }
#endif
  (void)use;
  // A zero size takes one byte so data_ is never null; mapped_ 0 selects delete[].
  data_ = new std::uint8_t[size > 0 ? size : 1];
}

LargeBuffer::~LargeBuffer() {
#ifdef __linux__
  if (mapped_ > 0) {
    ::munmap(data_, mapped_);
    return;
  }
#endif
  delete[] data_;
}

}  // namespace mnemora
