#pragma once
// The decoder's lookup table: for every value of the next kBits bits of the data
// run, the whole symbols they begin with and the bits those take, so that one
// lookup decodes several symbols. Internal to huffman/.

#include <cstddef>
#include <cstdint>

#include "huffman/He3Header.h"
#include "huffman/He3Scratch.h"

namespace mnemora::he3 {

// One lookup entry: the bits its symbols take in bits 0-5 (so that the shift by
// it needs no extraction), then whole symbols, one byte each, and their number
// in the top bits, so that each takes one shift to reach. With no symbol, the
// entry holds instead 1 + the node reached after all the table's bits, or 0
// when a child is missing on the way; both go on bit by bit. Wide entries hold
// up to 6 symbols from bit 8 on; narrow ones, half the size so that a larger
// table still fits the cache, up to 3 from bit 6 on.
template <typename E>
struct EntryLayout;

template <>
struct EntryLayout<std::uint64_t> {
  static constexpr unsigned kMaxSymbols = 6;
  static unsigned Count(std::uint64_t entry) { return static_cast<unsigned>(entry >> 56); }
  static std::uint64_t Symbols(std::uint64_t entry) { return entry >> 8; }
  static int Node(std::uint64_t entry) { return static_cast<int>((entry >> 8) & 0xFFFF); }
  static std::uint64_t Make(unsigned bits, std::uint64_t symbols, unsigned count) {
    return bits | symbols << 8 | static_cast<std::uint64_t>(count) << 56;
  }
};

template <>
struct EntryLayout<std::uint32_t> {
  static constexpr unsigned kMaxSymbols = 3;
  static unsigned Count(std::uint32_t entry) { return entry >> 30; }
  static std::uint64_t Symbols(std::uint32_t entry) { return entry >> 6; }
  static int Node(std::uint32_t entry) { return static_cast<int>((entry >> 6) & 0xFFFF); }
  static std::uint32_t Make(unsigned bits, std::uint64_t symbols, unsigned count) {
    return static_cast<std::uint32_t>(bits | symbols << 6 | count << 30);
  }
};

// The single symbol an index of the table starts with.
struct FirstSymbol {
  std::int16_t symbol;  // -1: no symbol ends within the table's bits
  std::uint8_t bits;
  std::int16_t node;  // with no symbol: the node after all the table's bits, or -1
};

template <unsigned kBits, typename E>
class LookupTable {
 public:
  static constexpr unsigned kTableBits = kBits;
  static constexpr std::uint32_t kSize = std::uint32_t{1} << kBits;
  using Entry = E;
  using Layout = EntryLayout<E>;

  // First the single symbol each index starts with, by a walk over the tree's
  // top levels; then as many following symbols as fit in the remaining bits.
  explicit LookupTable(const Tree& tree) : tree_(tree) {
    entries_ = entryStore_.Get(kSize);
    // Every index is filled by the walk.
    first_ = firstStore_.Get(kSize);
    FillFirst(0, 0, 0);
    for (std::uint32_t index = 0; index < kSize; ++index) {
      std::uint64_t symbols = 0;
      unsigned count = 0;
      unsigned at = 0;
      while (count < Layout::kMaxSymbols) {
        const FirstSymbol& next = first_[(index >> at) & (kSize - 1)];
        if (next.symbol < 0 || at + next.bits > kBits) break;
        symbols |= static_cast<std::uint64_t>(next.symbol) << (8 * count);
        ++count;
        at += next.bits;
      }
      if (count == 0) symbols = static_cast<std::uint64_t>(first_[index].node + 1);
      entries_[index] = Layout::Make(at, symbols, count);
    }
  }
  LookupTable(const LookupTable&) = delete;
  LookupTable& operator=(const LookupTable&) = delete;

  const E* Entries() const { return entries_; }
  const FirstSymbol* Firsts() const { return first_; }

 private:
  void FillFirst(int node, unsigned depth, std::uint32_t prefix) {
    if (depth > 0 && tree_.symbol[node] >= 0) {
      for (std::uint32_t i = prefix; i < kSize; i += 1u << depth) {
        first_[i] = {tree_.symbol[node], static_cast<std::uint8_t>(depth), -1};
      }
      return;
    }
    if (depth == kBits) {
      first_[prefix] = {-1, 0, static_cast<std::int16_t>(node)};
      return;
    }
    for (unsigned bit = 0; bit < 2; ++bit) {
      const int child = bit ? tree_.oneChild[node] : tree_.zeroChild[node];
      const std::uint32_t next = prefix | (bit << depth);
      if (child >= 0) {
        FillFirst(child, depth + 1, next);
      } else {
        for (std::uint32_t i = next; i < kSize; i += 1u << (depth + 1)) first_[i] = {-1, 0, -1};
      }
    }
  }

  const Tree& tree_;
  Scratch<E, 512> entryStore_;
  Scratch<FirstSymbol, 512> firstStore_;
  E* entries_ = nullptr;
  FirstSymbol* first_ = nullptr;
};

}  // namespace mnemora::he3
