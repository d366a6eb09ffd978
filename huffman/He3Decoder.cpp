// The HE3 decoder: identification, header, code table, tree, then the data run,
// either through multi-bit lookup tables or one bit at a time. Both walks give
// the same bytes, errors and progress points.

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "common/Error.h"
#include "huffman/He3Bits.h"
#include "huffman/He3Block.h"

namespace mnemora::he3 {
namespace {

struct Tree {
  // Only the fields the walk needs; Parent is implied by construction.
  std::int16_t oneChild[kMaxNodes];
  std::int16_t zeroChild[kMaxNodes];
  std::int16_t symbol[kMaxNodes];
  int used = 0;

  int AddNode() {
    if (used == kMaxNodes) RangeError(kSrcDecodeByte, "The HE3 code table needs more than 512 tree nodes");
    oneChild[used] = zeroChild[used] = symbol[used] = -1;
    return used++;
  }
};

void InsertCode(Tree& tree, int value, const Code& code) {
  int node = 0;
  for (unsigned i = 0; i < code.length; ++i) {
    const bool one = (code.words[i >> 6] >> (i & 63)) & 1u;
    std::int16_t& child = one ? tree.oneChild[node] : tree.zeroChild[node];
    if (child < 0) child = static_cast<std::int16_t>(tree.AddNode());
    node = child;
  }
  tree.symbol[node] = static_cast<std::int16_t>(value);
}

std::uint8_t XorAll(const std::uint8_t* data, std::size_t size) {
  std::uint64_t wide = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) wide ^= Load64(data + i);
  for (int shift = 32; shift >= 8; shift /= 2) wide ^= wide >> shift;
  auto result = static_cast<std::uint8_t>(wide);
  for (; i < size; ++i) result ^= data[i];
  return result;
}

// Symbols gather in a small buffer that stays in cache and goes to the result
// a chunk at a time, its checksum taken on the way.
constexpr std::int64_t kChunk = 16384;
constexpr std::int64_t kChunkSpare = 64;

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

// One lookup entry: the bits its symbols take in bits 0-5 (so that the shift by
// it needs no extraction), whole symbols from bit 8 on, and their number. With
// no symbol, bits 8-23 hold 1 + the node reached after all the table's bits, or
// 0 when a child is missing on the way; both go on bit by bit. Wide entries hold
// up to 6 symbols and their number in bits 56-63; narrow ones, half the size so
// that a larger table still fits the cache, up to 3 with their number in bits 6-7.
template <typename E>
struct EntryLayout;

template <>
struct EntryLayout<std::uint64_t> {
  static constexpr unsigned kMaxSymbols = 6;
  static unsigned Count(std::uint64_t entry) { return static_cast<unsigned>(entry >> 56); }
  static std::uint64_t Make(unsigned bits, std::uint64_t symbols, unsigned count) {
    return bits | symbols << 8 | static_cast<std::uint64_t>(count) << 56;
  }
};

template <>
struct EntryLayout<std::uint32_t> {
  static constexpr unsigned kMaxSymbols = 3;
  static unsigned Count(std::uint32_t entry) { return (entry >> 6) & 3u; }
  static std::uint32_t Make(unsigned bits, std::uint64_t symbols, unsigned count) {
    return static_cast<std::uint32_t>(bits | count << 6 | symbols << 8);
  }
};

class DataWalker {
 public:
  DataWalker(const Tree& tree, const std::uint8_t* block, std::int32_t byteLen, std::int32_t runStart,
             std::int64_t wanted, std::int64_t most, ByteSink& sink, Progress& progress)
      : tree_(tree),
        byteLen_(byteLen),
        runStart_(runStart),
        runBytes_(static_cast<std::uint64_t>(byteLen - runStart)),
        reader_(block + runStart, block + byteLen),
        wanted_(wanted),
        sink_(sink),
        // Never larger than the output can grow, so small blocks stay cheap.
        out_(chunk_.Get(static_cast<std::size_t>(std::min<std::int64_t>(kChunk, most) + kChunkSpare))),
        progress_(progress) {
    // The first block position at or after the run start whose count from 1 is a
    // multiple of 10000; its last bit, counted from the run start.
    const auto start = static_cast<std::uint64_t>(runStart);
    const std::uint64_t byte = (start / kRunPointEvery + 1) * kRunPointEvery - 1;
    pointBit_ = 8 * (byte - start) + 7;
  }

  std::int64_t produced() const { return count_; }
  std::uint8_t checksum() const { return checksum_; }

  // Hands the symbols gathered so far to the sink.
  void Flush() {
    const auto size = static_cast<std::size_t>(count_ - flushed_);
    checksum_ ^= XorAll(out_, size);
    if (size > 0) sink_.Take(out_, size);
    flushed_ = count_;
  }

  // One bit per step. Stops after one symbol when `one` is set, or when L bytes
  // are out (true), or at the end of the run.
  bool Walk(bool one) {
    for (;;) {
      if (reader_.Held() == 0) {
        reader_.Refill();
        if (reader_.Held() == 0) return false;
      }
      const std::uint64_t position = reader_.Position();
      const auto bit = static_cast<unsigned>(reader_.Look() & 1u);
      reader_.Skip(1);
      const int child = bit ? tree_.oneChild[node_] : tree_.zeroChild[node_];
      if (child < 0) RangeError(kSrcDecodeByte, "The HE3 data bits lead to a missing tree node");
      node_ = child;
      bool emitted = false;
      if (tree_.symbol[node_] >= 0) {
        out_[count_++ - flushed_] = static_cast<std::uint8_t>(tree_.symbol[node_]);
        if (count_ - flushed_ == kChunk) Flush();
        node_ = 0;
        emitted = true;
        if (count_ == wanted_) return true;
      }
      if (position == pointBit_) TakePoint();
      if (emitted && one) return false;
    }
  }

  // Small runs do not repay a large table; large ones gain from more bits per
  // lookup, in narrow entries unless codes are short enough to fill wide ones.
  // Every table stays within 32 KiB, the size of a common first-level cache.
  void WalkWithTables(unsigned shortestCode) {
    if (runBytes_ < 256) {
      WalkWithTables<7, std::uint64_t>();
    } else if (runBytes_ < 4096) {
      WalkWithTables<9, std::uint64_t>();
    } else if (runBytes_ < (1u << 16)) {
      WalkWithTables<11, std::uint64_t>();
    } else if (shortestCode <= 2) {
      WalkWithTables<12, std::uint64_t>();
    } else {
      WalkWithTables<13, std::uint32_t>();
    }
  }

 private:
  template <unsigned kTableBits, typename E>
  void WalkWithTables() {
    using Layout = EntryLayout<E>;
    constexpr std::uint32_t kTableSize = 1u << kTableBits;
    // As many lookups as surely fit in the bits a refill leaves.
    constexpr int kLookups = kMaxLook / kTableBits;
    Scratch<E, 512> tableStore;
    E* const table = tableStore.Get(kTableSize);
    BuildTables<E>(kTableBits, table);
    // The fast loop runs while a refill is a single load, and stops short of L,
    // so only the bit-by-bit walk can reach it. It keeps its state in locals:
    // the output writes could alias the members.
    std::uint8_t* const out = out_;
    const std::int64_t fastCount = wanted_ - kLookups * Layout::kMaxSymbols - 1;
    std::int64_t count = count_;
    std::int64_t flushed = flushed_;
    BitReader reader = reader_;
    auto leave = [&] {
      reader_ = reader;
      count_ = count;
      if (reader_.Position() > pointBit_) TakePoint();
    };
    while (reader.FarFromEnd() && count < fastCount) {
      if (count - flushed > kChunk - kChunkSpare) {
        count_ = count;
        Flush();
        flushed = flushed_;
      }
      reader.Refill();
      if (reader.Position() > pointBit_) TakePoint();
      bool slow = false;
      for (int k = 0; k < kLookups; ++k) {
        const E entry = table[reader.Look() & (kTableSize - 1)];
        const unsigned symbols = Layout::Count(entry);
        if (symbols == 0) {
          slow = true;
          break;
        }
        Store64(out + (count - flushed), static_cast<std::uint64_t>(entry >> 8));
        count += symbols;
        reader.Skip(static_cast<unsigned>(entry & 63u));
      }
      if (!slow) continue;
      leave();
      const auto node = static_cast<int>((table[reader_.Look() & (kTableSize - 1)] >> 8) & 0xFFFF);
      if (node > 0) {
        // No symbol ends and no child is missing within the table's bits.
        reader_.Skip(kTableBits);
        if (reader_.Position() > pointBit_) TakePoint();
        node_ = node - 1;
      }
      if (Walk(true)) return;
      count = count_;
      flushed = flushed_;
      reader = reader_;
    }
    leave();
    Walk(false);
  }

  void TakePoint() {
    const std::uint64_t position = (pointBit_ >> 3) + static_cast<std::uint64_t>(runStart_) + 1;
    progress_.Point(static_cast<double>(position) / byteLen_ * kRunShare);
    pointBit_ += 8 * kRunPointEvery;
  }

  // First the single symbol each index starts with, by a walk over the tree's
  // top levels; then as many following symbols as fit in the remaining bits.
  template <typename E>
  void BuildTables(unsigned tableBits, E* table) {
    tableBits_ = tableBits;
    const std::uint32_t kTableSize = 1u << tableBits;
    // Every index is filled by the walk below.
    first_ = firstStore_.Get(kTableSize);
    FillFirst(0, 0, 0);
    for (std::uint32_t index = 0; index < kTableSize; ++index) {
      std::uint64_t symbols = 0;
      unsigned count = 0;
      unsigned at = 0;
      while (count < EntryLayout<E>::kMaxSymbols) {
        const First& next = first_[(index >> at) & (kTableSize - 1)];
        if (next.symbol < 0 || at + next.bits > tableBits) break;
        symbols |= static_cast<std::uint64_t>(next.symbol) << (8 * count);
        ++count;
        at += next.bits;
      }
      if (count == 0) symbols = static_cast<std::uint64_t>(first_[index].node + 1);
      table[index] = EntryLayout<E>::Make(at, symbols, count);
    }
  }

  struct First {
    std::int16_t symbol;  // -1: no symbol ends within the table's bits
    std::uint8_t bits;
    std::int16_t node;  // with no symbol: the node after all the table's bits, or -1
  };

  void FillFirst(int node, unsigned depth, std::uint32_t prefix) {
    const std::uint32_t kTableSize = 1u << tableBits_;
    if (depth > 0 && tree_.symbol[node] >= 0) {
      for (std::uint32_t i = prefix; i < kTableSize; i += 1u << depth) {
        first_[i] = {tree_.symbol[node], static_cast<std::uint8_t>(depth), -1};
      }
      return;
    }
    if (depth == tableBits_) {
      first_[prefix] = {-1, 0, static_cast<std::int16_t>(node)};
      return;
    }
    for (unsigned bit = 0; bit < 2; ++bit) {
      const int child = bit ? tree_.oneChild[node] : tree_.zeroChild[node];
      const std::uint32_t next = prefix | (bit << depth);
      if (child >= 0) {
        FillFirst(child, depth + 1, next);
      } else {
        for (std::uint32_t i = next; i < kTableSize; i += 1u << (depth + 1)) first_[i] = {-1, 0, -1};
      }
    }
  }

  const Tree& tree_;
  std::int32_t byteLen_;
  std::int32_t runStart_;
  std::uint64_t runBytes_;
  BitReader reader_;
  std::int64_t wanted_;
  ByteSink& sink_;
  Scratch<std::uint8_t, 4096 + kChunkSpare> chunk_;
  std::uint8_t* out_;
  Progress& progress_;
  std::uint64_t pointBit_;
  int node_ = 0;
  std::int64_t count_ = 0;
  std::int64_t flushed_ = 0;
  std::uint8_t checksum_ = 0;
  unsigned tableBits_ = 0;
  Scratch<First, 512> firstStore_;
  First* first_ = nullptr;
};

// The decoded bytes gathered in one vector.
class VectorSink : public ByteSink {
 public:
  explicit VectorSink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  void Expect(std::size_t most) override {
    try {
      bytes_.reserve(most);
    } catch (const std::bad_alloc&) {
      throw Error(kErrOutOfMemory, kSrcDecodeByte, "Out of memory for the decoded HE3 data");
    }
  }
  void Take(const std::uint8_t* bytes, std::size_t size) override { bytes_.insert(bytes_.end(), bytes, bytes + size); }

 private:
  std::vector<std::uint8_t>& bytes_;
};

}  // namespace

DecodeResult Decode(const std::uint8_t* block, std::int32_t byteLen, Progress& progress, DataWalk walk) {
  std::vector<std::uint8_t> bytes;
  VectorSink sink(bytes);
  DecodeResult result = DecodeInto(block, byteLen, progress, walk, sink);
  result.bytes = std::move(bytes);
  return result;
}

DecodeResult DecodeInto(const std::uint8_t* block, std::int32_t byteLen, Progress& progress, DataWalk walk,
                        ByteSink& sink) {
  if (byteLen < 4 || block[0] != kIdH || block[1] != kIdE || block[3] != kIdCr ||
      (block[2] != kIdStored && block[2] != kIdPacked)) {
    throw Error(kErrComponent, kSrcIdentification, kMsgIdentification);
  }
  DecodeResult result;
  if (block[2] == kIdStored) {
    sink.Expect(static_cast<std::size_t>(byteLen - 4));
    if (byteLen > 4) sink.Take(block + 4, static_cast<std::size_t>(byteLen - 4));
    return result;
  }

  if (byteLen < 9) RangeError(kSrcDecodeByte, "The HE3 block ends inside its header");
  const std::uint8_t stored = block[4];
  const auto length = static_cast<std::int32_t>(static_cast<std::uint32_t>(block[5]) |
                                                static_cast<std::uint32_t>(block[6]) << 8 |
                                                static_cast<std::uint32_t>(block[7]) << 16 |
                                                static_cast<std::uint32_t>(block[8]) << 24);
  if (length == 0) {
    result.unchanged = true;
    return result;
  }
  if (length < 0) RangeError(kSrcDecodeByte, "The HE3 block announces a negative length");
  if (byteLen < kHeaderSize) RangeError(kSrcDecodeByte, "The HE3 block ends inside its header");
  const auto entries = static_cast<std::int16_t>(block[9] | block[10] << 8);
  if (entries < 0) RangeError(kSrcDecodeByte, "The HE3 block announces a negative number of codes");

  Code codes[256];
  for (int k = 0; k < entries; ++k) {
    const int at = kHeaderSize + 2 * k;
    if (at + 1 >= byteLen) RangeError(kSrcDecodeByte, "The HE3 code table runs past the end of the block");
    if (block[at + 1] == 0) RangeError(kSrcDecodeByte, "The HE3 code table holds a code length of 0");
    codes[block[at]].length = block[at + 1];
  }

  // The code bits, read one at a time behind a bounds check per code.
  const std::int32_t tableEnd = kHeaderSize + 2 * entries;
  BitReader codeBits(block + tableEnd, block + byteLen);
  const std::uint64_t available = 8 * static_cast<std::uint64_t>(byteLen - tableEnd);
  for (auto& code : codes) {
    if (code.length == 0) continue;
    if (codeBits.Position() + code.length > available) {
      RangeError(kSrcDecodeByte, "The HE3 code bits run past the end of the block");
    }
    for (unsigned i = 0; i < code.length; ++i) {
      if (codeBits.Held() == 0) codeBits.Refill();
      code.words[i >> 6] |= (codeBits.Look() & 1u) << (i & 63);
      codeBits.Skip(1);
    }
  }
  const auto runStart = static_cast<std::int32_t>(tableEnd + (codeBits.Position() + 7) / 8);

  Tree tree;
  tree.AddNode();
  for (int value = 0; value < 256; ++value) {
    if (codes[value].length > 0) InsertCode(tree, value, codes[value]);
  }

  // Every symbol takes at least one bit: the run bounds the output, whatever
  // length the block announces.
  const std::int64_t most = std::min<std::int64_t>(length, 8 * static_cast<std::int64_t>(byteLen - runStart));
  sink.Expect(static_cast<std::size_t>(most));

  DataWalker walker(tree, block, byteLen, runStart, length, most, sink, progress);
  if (walk == DataWalk::kTables) {
    unsigned shortest = 255;
    for (const auto& code : codes) {
      if (code.length > 0) shortest = std::min(shortest, code.length);
    }
    walker.WalkWithTables(shortest);
  } else {
    walker.Walk(false);
  }
  walker.Flush();
  const std::int64_t produced = walker.produced();
  if (produced == 0) {
    if (stored != 0) throw Error(kErrComponent, kSrcChecksum, kMsgChecksum);
    RangeError(kSrcDecodeByte, "The HE3 data bits hold no complete code");
  }

  for (std::int64_t i = 0; i < produced; i += kVerifyPointEvery) {
    progress.Point(static_cast<double>(i) / static_cast<double>(produced) * kVerifyShare + kVerifyBase);
  }
  if (walker.checksum() != stored) throw Error(kErrComponent, kSrcChecksum, kMsgChecksum);
  return result;
}

}  // namespace mnemora::he3
