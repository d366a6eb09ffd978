#pragma once
// Working room for the decoder. Internal to huffman/.

#include <cstddef>
#include <memory>

namespace mnemora::he3 {

// Room for up to N elements inside the object, and on the heap beyond that:
// small blocks, the vault's among them, are decoded without an allocation.
template <typename T, std::size_t N>
class Scratch {
 public:
  T* Get(std::size_t n) {
    if (n <= N) return local_;
    heap_ = std::make_unique_for_overwrite<T[]>(n);
    return heap_.get();
  }

 private:
  T local_[N];
  std::unique_ptr<T[]> heap_;
};

}  // namespace mnemora::he3
