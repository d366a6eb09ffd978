// The HE3 decoder: identification, header, code table, tree, then the data run,
// either through multi-bit lookup tables (a large run in two lanes, from its
// start and from its middle) or one bit at a time. All give the same bytes,
// errors and progress points.

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/Error.h"
#include "common/FileStreams.h"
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

// Where a fast run of table lookups stands: its reader and where its next
// symbols go. It stops when `at` reaches `stop`, when the position passes
// `lastBit`, when the reader comes within 8 bytes of its end, or at an entry that
// holds no symbol, which it leaves unconsumed in `entry` (any other stop leaves
// an entry that has symbols there).
template <typename E>
struct FastLane {
  explicit FastLane(const BitReader& from) : reader(from) {}

  BitReader reader;
  std::uint8_t* at = nullptr;
  std::uint8_t* stop = nullptr;
  std::uint64_t lastBit = 0;
  E entry = 0;
};

// As many lookups per refill as surely fit in the bits a refill leaves.
template <unsigned kTableBits>
inline constexpr int kLookupsPerRefill = kMaxLook / kTableBits;

// How many refills, each with its lookups, the lane can surely take before one
// of its limits stops it; 0 once one has. Checking the limits once for a
// stretch of refills keeps them out of the loop.
template <unsigned kTableBits, typename E>
std::uint64_t SafeRefills(const FastLane<E>& lane) {
  constexpr std::uint64_t kMostSymbols = kLookupsPerRefill<kTableBits> * EntryLayout<E>::kMaxSymbols;
  constexpr std::uint64_t kMostBits = kLookupsPerRefill<kTableBits> * kTableBits;
  const std::uint64_t position = lane.reader.Position();
  if (lane.reader.Unloaded() < 8 || lane.at >= lane.stop || position > lane.lastBit) return 0;
  const std::uint64_t byLoads = (lane.reader.Unloaded() - 8) / 7 + 1;
  const std::uint64_t bySymbols = static_cast<std::uint64_t>(lane.stop - lane.at - 1) / kMostSymbols + 1;
  const std::uint64_t byBits = (lane.lastBit - position) / kMostBits + 1;
  return std::min({byLoads, bySymbols, byBits});
}

// The fast loop of one lane. Kept apart, with its state in a local copy, so that
// the state stays in registers.
template <unsigned kTableBits, typename E>
[[gnu::noinline]] void RunFast(const E* table, FastLane<E>& lane) {
  using Layout = EntryLayout<E>;
  constexpr std::uint32_t kMask = (1u << kTableBits) - 1;
  FastLane<E> l = lane;
  l.entry = Layout::Make(0, 0, 1);
  for (std::uint64_t refills; (refills = SafeRefills<kTableBits>(l)) > 0;) {
    do {
      l.reader.Refill();
      for (int k = 0; k < kLookupsPerRefill<kTableBits>; ++k) {
        const E entry = table[l.reader.Look() & kMask];
        if (Layout::Count(entry) == 0) {
          l.entry = entry;
          goto done;
        }
        Store64(l.at, Layout::Symbols(entry));
        l.at += Layout::Count(entry);
        l.reader.Skip(static_cast<unsigned>(entry & 63u));
      }
    } while (--refills > 0);
  }
done:
  lane = l;
}

// The fast loop of two lanes at once. Each lookup waits for the one before it in
// its own lane; interleaving two lanes lets the processor do two at a time.
template <unsigned kTableBits, typename E>
[[gnu::noinline]] void RunFastTwo(const E* table, FastLane<E>& first, FastLane<E>& second) {
  using Layout = EntryLayout<E>;
  constexpr std::uint32_t kMask = (1u << kTableBits) - 1;
  FastLane<E> a = first;
  FastLane<E> b = second;
  a.entry = b.entry = Layout::Make(0, 0, 1);
  for (std::uint64_t refills; (refills = std::min(SafeRefills<kTableBits>(a), SafeRefills<kTableBits>(b))) > 0;) {
    do {
      a.reader.Refill();
      b.reader.Refill();
      for (int k = 0; k < kLookupsPerRefill<kTableBits>; ++k) {
        const E entryA = table[a.reader.Look() & kMask];
        const E entryB = table[b.reader.Look() & kMask];
        if (Layout::Count(entryA) == 0 || Layout::Count(entryB) == 0) {
          a.entry = entryA;
          b.entry = entryB;
          goto done;
        }
        Store64(a.at, Layout::Symbols(entryA));
        Store64(b.at, Layout::Symbols(entryB));
        a.at += Layout::Count(entryA);
        b.at += Layout::Count(entryB);
        a.reader.Skip(static_cast<unsigned>(entryA & 63u));
        b.reader.Skip(static_cast<unsigned>(entryB & 63u));
      }
    } while (--refills > 0);
  }
done:
  first = a;
  second = b;
}

// Runs shorter than this are decoded in one lane unless two are asked for.
constexpr std::uint64_t kTwoLaneRunBytes = 1u << 16;
// How far past the middle the side lane notes where its symbols start. Lanes
// of the codes the encoder makes fall into step within a few symbols; where
// they do not by then, the first lane does the rest alone.
constexpr std::uint64_t kSyncWindowBits = 512;

class DataWalker {
 public:
  // The main lane: the whole run from its first bit, its bytes to the sink a
  // chunk at a time, taking the progress points.
  DataWalker(const Tree& tree, const std::uint8_t* block, std::int32_t byteLen, std::int32_t runStart,
             std::int64_t wanted, std::int64_t most, ByteSink& sink, Progress& progress)
      : tree_(tree),
        block_(block),
        byteLen_(byteLen),
        runStart_(runStart),
        runBytes_(static_cast<std::uint64_t>(byteLen - runStart)),
        reader_(block + runStart, block + byteLen),
        wanted_(wanted),
        sink_(&sink),
        // Never larger than the output can grow, so small blocks stay cheap.
        out_(chunk_.Get(static_cast<std::size_t>(std::min<std::int64_t>(kChunk, most) + kChunkSpare))),
        chunkLimit_(kChunk - kChunkSpare),
        progress_(&progress) {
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
    if (size > 0) sink_->Take(out_, size);
    flushed_ = count_;
  }

  // One bit per step. Stops after one symbol when `one` is set, or when L bytes
  // are out (true), or at the end of the run.
  bool Walk(bool one) {
    const WalkEnd end = WalkBits(one);
    if (end == WalkEnd::kMissingChild) RangeError(kSrcDecodeByte, "The HE3 data bits lead to a missing tree node");
    return end == WalkEnd::kReachedL;
  }

  // Small runs do not repay a large table; large ones gain from more bits per
  // lookup, in narrow entries unless codes are short enough to fill wide ones.
  // Every table stays within 32 KiB, the size of a common first-level cache.
  void WalkWithTables(unsigned shortestCode, bool twoLanes) {
    twoLanes = twoLanes || runBytes_ >= kTwoLaneRunBytes;
    if (runBytes_ < 256) {
      WalkWithTables<7, std::uint64_t>(twoLanes);
    } else if (runBytes_ < 4096) {
      WalkWithTables<9, std::uint64_t>(twoLanes);
    } else if (runBytes_ < (1u << 16)) {
      WalkWithTables<11, std::uint64_t>(twoLanes);
    } else if (shortestCode <= 2) {
      WalkWithTables<12, std::uint64_t>(twoLanes);
    } else {
      WalkWithTables<13, std::uint32_t>(twoLanes);
    }
  }

 private:
  // A side lane of `main`, from bit `startBit` of the run (a byte boundary). Its
  // symbols stay in its own buffer, at most `capacity` of them; it takes no
  // progress points and hands nothing to the sink.
  DataWalker(const DataWalker& main, std::uint64_t startBit, std::int64_t capacity)
      : tree_(main.tree_),
        block_(main.block_),
        byteLen_(main.byteLen_),
        runStart_(main.runStart_),
        runBytes_(main.runBytes_),
        reader_(main.block_ + main.runStart_, main.block_ + main.byteLen_),
        wanted_(capacity),
        sink_(nullptr),
        out_(SideBuffer(static_cast<std::size_t>(capacity + kChunkSpare))),
        chunkLimit_(std::numeric_limits<std::int64_t>::max()),
        progress_(nullptr),
        pointBit_(std::numeric_limits<std::uint64_t>::max()) {
    reader_.Seek(startBit);
  }

  template <unsigned kTableBits, typename E>
  void WalkWithTables(bool twoLanes) {
    Scratch<E, 512> tableStore;
    E* const table = tableStore.Get(std::size_t{1} << kTableBits);
    BuildTables<E>(kTableBits, table);
    if (twoLanes && runBytes_ >= 2 && WalkTwoLanes<kTableBits>(table)) return;
    WalkOneLane<kTableBits>(table);
  }

  // The fast loop stops short of L, so only the bit-by-bit walk can reach it.
  template <unsigned kTableBits, typename E>
  void WalkOneLane(const E* table) {
    FastLane<E> lane(reader_);
    while (StartFast<kTableBits>(lane, std::numeric_limits<std::uint64_t>::max())) {
      RunFast<kTableBits>(table, lane);
      if (FinishFast<kTableBits>(lane)) return;
    }
    Walk(false);
  }

  // Sets up a fast run from where this lane stands, not to pass bit `lastBit`.
  // False when none may start: too near L or the end of the run.
  template <unsigned kTableBits, typename E>
  bool StartFast(FastLane<E>& lane, std::uint64_t lastBit) {
    const std::int64_t fastCount = wanted_ - kLookupsPerRefill<kTableBits> * EntryLayout<E>::kMaxSymbols - 1;
    if (count_ >= fastCount || !reader_.FarFromEnd()) return false;
    lane.reader = reader_;
    lane.at = out_ + (count_ - flushed_);
    lane.stop = out_ + std::min(chunkLimit_, fastCount - flushed_);
    lane.lastBit = std::min(pointBit_, lastBit);
    return true;
  }

  // Takes back where a fast run of the main lane stopped and deals with why: a
  // progress point due, a full chunk, or an entry without a symbol, which goes
  // on bit by bit for one symbol. True when that symbol was the L-th.
  template <unsigned kTableBits, typename E>
  bool FinishFast(const FastLane<E>& lane) {
    count_ += lane.at - (out_ + (count_ - flushed_));
    reader_ = lane.reader;
    if (reader_.Position() > pointBit_) TakePoint();
    if (count_ - flushed_ >= chunkLimit_) Flush();
    if (EntryLayout<E>::Count(lane.entry) != 0) return false;
    const int node = EntryLayout<E>::Node(lane.entry);
    if (node > 0) {
      // No symbol ends and no child is missing within the table's bits.
      reader_.Skip(kTableBits);
      if (reader_.Position() > pointBit_) TakePoint();
      node_ = node - 1;
    }
    return Walk(true);
  }

  // Two lanes: this one from the run's start and a side lane from its middle.
  // The middle need not be where a code starts, but the side lane soon falls
  // into step with the true symbols, as a prefix code does from any bit. When
  // this lane reaches the middle, it goes on symbol by symbol until it starts a
  // symbol where the side lane started one; from there on the side lane's
  // symbols are the true ones, and this lane takes them and the side lane's
  // position as its own. Whatever ends the run (L, an error, the last bytes)
  // is left to this lane alone, so bytes, errors and points are as from one
  // lane. True when L was reached here; false leaves the rest to one lane.
  template <unsigned kTableBits, typename E>
  bool WalkTwoLanes(const E* table) {
    const std::uint64_t middle = 8 * (runBytes_ / 2);
    // Every symbol takes a bit: the side lane never has more symbols than bits,
    // nor, once in step, more than L beyond those it had before.
    const auto sideBits = static_cast<std::int64_t>(8 * runBytes_ - middle);
    const std::int64_t capacity =
        std::min<std::int64_t>(sideBits, wanted_ + static_cast<std::int64_t>(kSyncWindowBits));
    DataWalker side(*this, middle, capacity);
    side.tableBits_ = tableBits_;
    side.first_ = first_;
    Starts starts;
    side.NoteStarts(starts);

    FastLane<E> mainLane(reader_);
    FastLane<E> sideLane(side.reader_);
    while (reader_.Position() < middle) {
      if (!StartFast<kTableBits>(mainLane, middle - 1)) return false;
      if (!side.stopped_ && side.StartFast<kTableBits>(sideLane, std::numeric_limits<std::uint64_t>::max())) {
        RunFastTwo<kTableBits>(table, mainLane, sideLane);
        side.FinishSideFast<kTableBits>(sideLane);
      } else {
        side.stopped_ = true;
        RunFast<kTableBits>(table, mainLane);
      }
      if (FinishFast<kTableBits>(mainLane)) return true;
    }

    // Symbol by symbol to a start the side lane noted.
    std::size_t next = 0;
    for (;;) {
      const std::uint64_t here = reader_.Position();
      while (next < starts.size && starts.at[next].bit < here) ++next;
      if (next == starts.size) return false;
      if (starts.at[next].bit == here) break;
      const std::int64_t before = count_;
      if (Walk(true)) return true;
      if (count_ == before) return false;  // the run ended inside a code
    }

    while (!side.stopped_ && side.StartFast<kTableBits>(sideLane, std::numeric_limits<std::uint64_t>::max())) {
      RunFast<kTableBits>(table, sideLane);
      side.FinishSideFast<kTableBits>(sideLane);
    }
    const std::int64_t taken = side.count_ - starts.at[next].count;
    if (count_ + taken >= wanted_) return false;  // L lies in the side lane's part
    Flush();
    const std::uint8_t* const bytes = side.out_ + starts.at[next].count;
    checksum_ ^= XorAll(bytes, static_cast<std::size_t>(taken));
    if (taken > 0) sink_->Take(bytes, static_cast<std::size_t>(taken));
    count_ += taken;
    flushed_ = count_;
    reader_ = side.reader_;
    node_ = 0;
    while (reader_.Position() > pointBit_) TakePoint();
    return false;
  }

  struct SymbolStart {
    std::uint64_t bit;   // position in the run
    std::int64_t count;  // symbols before it
  };

  // Where the side lane's first symbols start: a symbol takes a bit at least.
  struct Starts {
    std::array<SymbolStart, kSyncWindowBits + 2> at;
    std::size_t size = 0;
  };

  // The side lane's first symbols, one at a time, noting where each starts,
  // until it passes kSyncWindowBits past its start or stops.
  void NoteStarts(Starts& starts) {
    const std::uint64_t until = reader_.Position() + kSyncWindowBits;
    const std::uint32_t mask = (1u << tableBits_) - 1;
    starts.at[starts.size++] = {reader_.Position(), count_};
    while (!stopped_ && reader_.Position() < until) {
      // A symbol whose code fits the table comes from its first-symbol part.
      if (reader_.Held() < tableBits_) reader_.Refill();
      const First& first = first_[reader_.Look() & mask];
      if (reader_.Held() >= tableBits_ && first.symbol >= 0) {
        out_[count_++] = static_cast<std::uint8_t>(first.symbol);
        reader_.Skip(first.bits);
        if (count_ == wanted_) stopped_ = true;
      } else {
        SideStep(0, 0);
      }
      if (!stopped_) starts.at[starts.size++] = {reader_.Position(), count_};
    }
  }

  // Takes back where a fast run of the side lane stopped; an entry without a
  // symbol goes on bit by bit for one symbol.
  template <unsigned kTableBits, typename E>
  void FinishSideFast(const FastLane<E>& lane) {
    count_ += lane.at - (out_ + count_);
    reader_ = lane.reader;
    if (EntryLayout<E>::Count(lane.entry) != 0) return;
    const int node = EntryLayout<E>::Node(lane.entry);
    if (node > 0) {
      SideStep(node - 1, kTableBits);
    } else {
      SideStep(0, 0);
    }
  }

  // One symbol of the side lane, from `node` after skipping `skip` bits. The
  // side lane stops, where that symbol started, when it cannot finish it (a
  // missing child, the end of the run) or has reached its capacity: whatever
  // comes there is for the main lane to meet.
  void SideStep(int node, unsigned skip) {
    const BitReader before = reader_;
    const std::int64_t countBefore = count_;
    reader_.Skip(skip);
    node_ = node;
    const WalkEnd end = WalkBits(true);
    if (end == WalkEnd::kSymbol) return;
    if (end == WalkEnd::kReachedL) {
      stopped_ = true;
      return;
    }
    reader_ = before;
    count_ = countBefore;
    node_ = 0;
    stopped_ = true;
  }

  enum class WalkEnd { kSymbol, kReachedL, kRunEnd, kMissingChild };

  // The walk itself; a missing child ends it with the bit that led there
  // consumed, which only the main lane reports.
  WalkEnd WalkBits(bool one) {
    for (;;) {
      if (reader_.Held() == 0) {
        reader_.Refill();
        if (reader_.Held() == 0) return WalkEnd::kRunEnd;
      }
      const std::uint64_t position = reader_.Position();
      const auto bit = static_cast<unsigned>(reader_.Look() & 1u);
      reader_.Skip(1);
      const int child = bit ? tree_.oneChild[node_] : tree_.zeroChild[node_];
      if (child < 0) return WalkEnd::kMissingChild;
      node_ = child;
      bool emitted = false;
      if (tree_.symbol[node_] >= 0) {
        out_[count_++ - flushed_] = static_cast<std::uint8_t>(tree_.symbol[node_]);
        if (count_ - flushed_ == kChunk && sink_ != nullptr) Flush();
        node_ = 0;
        emitted = true;
        if (count_ == wanted_) return WalkEnd::kReachedL;
      }
      if (position == pointBit_) TakePoint();
      if (emitted && one) return WalkEnd::kSymbol;
    }
  }

  void TakePoint() {
    const std::uint64_t position = (pointBit_ >> 3) + static_cast<std::uint64_t>(runStart_) + 1;
    progress_->Point(static_cast<double>(position) / byteLen_ * kRunShare);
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
  const std::uint8_t* block_;
  std::int32_t byteLen_;
  std::int32_t runStart_;
  std::uint64_t runBytes_;
  BitReader reader_;
  std::int64_t wanted_;
  ByteSink* sink_;
  Scratch<std::uint8_t, 4096 + kChunkSpare> chunk_;
  // A side lane's symbols, which can be as many as the run's; only what they
  // take is ever touched.
  std::unique_ptr<LargeBuffer> sideBuffer_;
  std::uint8_t* SideBuffer(std::size_t size) {
    if (size <= kChunk + kChunkSpare) return chunk_.Get(size);
    sideBuffer_ = std::make_unique<LargeBuffer>(size, LargeBuffer::Use::kPart);
    return sideBuffer_->data();
  }
  std::uint8_t* out_;
  std::int64_t chunkLimit_;  // the fast loop stops when this many symbols wait in the chunk
  Progress* progress_;
  std::uint64_t pointBit_;
  int node_ = 0;
  std::int64_t count_ = 0;
  std::int64_t flushed_ = 0;
  std::uint8_t checksum_ = 0;
  bool stopped_ = false;  // a side lane that will not go on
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
      PreferHugePages(bytes_.data(), most);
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

  // The code bits, behind a bounds check per code, as many at a time as the
  // reader holds and the code's current word takes.
  const std::int32_t tableEnd = kHeaderSize + 2 * entries;
  BitReader codeBits(block + tableEnd, block + byteLen);
  const std::uint64_t available = 8 * static_cast<std::uint64_t>(byteLen - tableEnd);
  for (auto& code : codes) {
    if (code.length == 0) continue;
    if (codeBits.Position() + code.length > available) {
      RangeError(kSrcDecodeByte, "The HE3 code bits run past the end of the block");
    }
    for (unsigned i = 0; i < code.length;) {
      if (codeBits.Held() < std::min(kMaxLook, code.length - i)) codeBits.Refill();
      const unsigned take = std::min({code.length - i, codeBits.Held(), 64 - (i & 63)});
      code.words[i >> 6] |= (codeBits.Look() & ((std::uint64_t{1} << take) - 1)) << (i & 63);
      codeBits.Skip(take);
      i += take;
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
  if (walk != DataWalk::kTreeWalk) {
    unsigned shortest = 255;
    for (const auto& code : codes) {
      if (code.length > 0) shortest = std::min(shortest, code.length);
    }
    walker.WalkWithTables(shortest, walk == DataWalk::kTwoLanes);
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
