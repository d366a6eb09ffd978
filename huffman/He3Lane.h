#pragma once
// A lane: one walk over the data run from some bit, by table lookups in a fast
// loop while nothing can stop it, and bit by bit through the tree where a code
// does not fit the table or an end is near. Internal to huffman/.
//
// The main lane starts at the run's first bit, hands its symbols to the sink a
// chunk at a time with their checksum, takes the progress points and raises the
// walk's errors. A side lane starts at a byte further on, keeps its symbols in a
// buffer of its own and, where it cannot go on, stops instead of failing: what
// lies there is for the main lane to meet (He3DataRun.cpp).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "common/LargeBuffer.h"
#include "huffman/He3Bits.h"
#include "huffman/He3Block.h"
#include "huffman/He3Header.h"
#include "huffman/He3LookupTable.h"
#include "huffman/He3Progress.h"
#include "huffman/He3Scratch.h"

namespace mnemora::he3 {

// Where a fast run of table lookups stands: its reader and where its next
// symbols go. It stops when `at` reaches `stop`, when the position passes
// `lastBit`, when the reader comes within 8 bytes of its end, or at an entry that
// holds no symbol, which it leaves unconsumed in `entry` (any other stop leaves
// an entry that has symbols there).
template <typename E>
struct FastLane {
  BitReader reader{nullptr, nullptr};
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
  static_assert(kTableBits <= kMaxLook, "a lookup takes at most the bits a refill leaves");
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

// Where a side lane's symbol starts: its bit in the run and the symbols before it.
struct SymbolStart {
  std::uint64_t bit;
  std::int64_t count;
};

// How far past its start a side lane notes where its symbols start.
inline constexpr std::uint64_t kSyncWindowBits = 512;

// The side lane's first symbols' starts; a symbol takes a bit at least.
struct SymbolStarts {
  std::array<SymbolStart, kSyncWindowBits + 2> at;
  std::size_t size = 0;
};

class Lane {
 public:
  // The main lane: the whole run [run, runEnd) from its first bit, for L =
  // `wanted` symbols, of which at most `most` can come.
  Lane(const Tree& tree, const std::uint8_t* run, const std::uint8_t* runEnd, std::int64_t wanted,
       std::int64_t most, ByteSink& sink, RunPoints points);
  // A side lane of `main` from bit `startBit` of the run (a byte boundary), with
  // room for `capacity` symbols.
  Lane(const Lane& main, std::uint64_t startBit, std::int64_t capacity);
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  std::int64_t Produced() const { return count_; }
  std::uint8_t Checksum() const { return checksum_; }
  std::uint64_t Position() const { return reader_.Position(); }
  bool Stopped() const { return stopped_; }
  void Stop() { stopped_ = true; }

  // Hands the symbols gathered so far to the sink (main lane).
  void Flush();

  // One bit per step (main lane). Stops after one symbol when `one` is set, or
  // when L symbols are out (true), or at the end of the run.
  bool Walk(bool one);

  // Sets up a fast run from where this lane stands, not to pass bit `lastBit`.
  // False when none may start: too near L or the end of the run.
  template <unsigned kTableBits, typename E>
  bool StartFast(FastLane<E>& lane, std::uint64_t lastBit) {
    const std::int64_t fastCount = wanted_ - kLookupsPerRefill<kTableBits> * EntryLayout<E>::kMaxSymbols - 1;
    if (count_ >= fastCount || !reader_.FarFromEnd()) return false;
    lane.reader = reader_;
    lane.at = out_ + (count_ - flushed_);
    lane.stop = out_ + std::min(chunkLimit_, fastCount - flushed_);
    lane.lastBit = std::min(points_.DueAfter(), lastBit);
    return true;
  }

  // Takes back where a fast run of the main lane stopped and deals with why: a
  // progress point due, a full chunk, or an entry without a symbol, which goes
  // on bit by bit for one symbol. True when that symbol was the L-th.
  template <unsigned kTableBits, typename E>
  bool FinishFast(const FastLane<E>& lane) {
    count_ += lane.at - (out_ + (count_ - flushed_));
    reader_ = lane.reader;
    if (reader_.Position() > points_.DueAfter()) points_.Take();
    if (count_ - flushed_ >= chunkLimit_) Flush();
    if (EntryLayout<E>::Count(lane.entry) != 0) return false;
    const int node = EntryLayout<E>::Node(lane.entry);
    if (node > 0) {
      // No symbol ends and no child is missing within the table's bits.
      reader_.Skip(kTableBits);
      if (reader_.Position() > points_.DueAfter()) points_.Take();
      node_ = node - 1;
    }
    return Walk(true);
  }

  // Takes back where a fast run of a side lane stopped; an entry without a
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

  // A side lane's first symbols, one at a time, noting where each starts, until
  // it passes kSyncWindowBits past its start or stops. `first` is the table's
  // first symbol of each of its 2^tableBits indexes.
  void NoteStarts(SymbolStarts& starts, const FirstSymbol* first, unsigned tableBits);

  // The main lane, standing where the side lane's symbol `from` starts, takes
  // the side lane's symbols from there and its position as its own. False, with
  // nothing taken, when L lies in the side lane's part.
  bool TakeOver(const Lane& side, const SymbolStart& from);

 private:
  enum class WalkEnd { kSymbol, kReachedL, kRunEnd, kMissingChild };

  WalkEnd WalkBits(bool one);
  void SideStep(int node, unsigned skip);
  std::uint8_t* SideBuffer(std::size_t size);

  // Symbols gather in a small buffer that stays in cache and goes to the sink
  // a chunk at a time, its checksum taken on the way.
  static constexpr std::int64_t kChunk = 16384;
  static constexpr std::int64_t kChunkSpare = 64;

  const Tree& tree_;
  const std::uint8_t* run_;
  const std::uint8_t* runEnd_;
  BitReader reader_;
  std::int64_t wanted_;
  ByteSink* sink_;
  Scratch<std::uint8_t, 4096 + kChunkSpare> chunk_;
  // A side lane's symbols, which can be as many as the run's; only what they
  // take is ever touched.
  std::unique_ptr<LargeBuffer> sideBuffer_;
  std::uint8_t* out_;
  std::int64_t chunkLimit_;  // the fast loop stops when this many symbols wait in the chunk
  RunPoints points_;
  int node_ = 0;
  std::int64_t count_ = 0;
  std::int64_t flushed_ = 0;
  std::uint8_t checksum_ = 0;
  bool stopped_ = false;  // a side lane that will not go on
};

}  // namespace mnemora::he3
