#include "huffman/He3DataRun.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "huffman/He3Lane.h"
#include "huffman/He3LookupTable.h"

namespace mnemora::he3 {
namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
// Runs shorter than this are decoded in one lane unless two are asked for.
constexpr std::uint64_t kTwoLaneRunBytes = 1u << 16;

// The fast loop stops short of L, so only the bit-by-bit walk can reach it.
template <class Table>
void WalkOneLane(const Table& table, Lane& lane) {
  FastLane<typename Table::Entry> fast;
  while (lane.StartFast<Table::kTableBits>(fast, kNoLimit)) {
    RunFast<Table::kTableBits>(table.Entries(), fast);
    if (lane.FinishFast<Table::kTableBits>(fast)) return;
  }
  lane.Walk(false);
}

// Two lanes: the main one from the run's start and a side lane from its middle.
// The middle need not be where a code starts, but the side lane soon falls into
// step with the true symbols, as a prefix code does from any bit. When the main
// lane reaches the middle, it goes on symbol by symbol until it starts a symbol
// where the side lane started one; from there on the side lane's symbols are the
// true ones, and the main lane takes them and the side lane's position as its
// own. Whatever ends the run (L, an error, the last bytes) is left to the main
// lane alone, so bytes, errors and points are as from one lane. True when L was
// reached here; false leaves the rest to one lane.
template <class Table>
bool WalkTwoLanes(const Table& table, Lane& main, std::uint64_t runBytes, std::int64_t wanted) {
  constexpr unsigned kBits = Table::kTableBits;
  const std::uint64_t middle = 8 * (runBytes / 2);
  // Every symbol takes a bit: the side lane never has more symbols than bits,
  // nor, once in step, more than L beyond those it had before.
  const auto sideBits = static_cast<std::int64_t>(8 * runBytes - middle);
  const std::int64_t capacity = std::min<std::int64_t>(sideBits, wanted + static_cast<std::int64_t>(kSyncWindowBits));
  Lane side(main, middle, capacity);
  SymbolStarts starts;
  side.NoteStarts(starts, table.Firsts(), kBits);

  FastLane<typename Table::Entry> mainFast;
  FastLane<typename Table::Entry> sideFast;
  while (main.Position() < middle) {
    if (!main.StartFast<kBits>(mainFast, middle - 1)) return false;
    if (!side.Stopped() && side.StartFast<kBits>(sideFast, kNoLimit)) {
      RunFastTwo<kBits>(table.Entries(), mainFast, sideFast);
      side.FinishSideFast<kBits>(sideFast);
    } else {
      side.Stop();
      RunFast<kBits>(table.Entries(), mainFast);
    }
    if (main.FinishFast<kBits>(mainFast)) return true;
  }

  // Symbol by symbol to a start the side lane noted.
  std::size_t next = 0;
  for (;;) {
    const std::uint64_t here = main.Position();
    while (next < starts.size && starts.at[next].bit < here) ++next;
    if (next == starts.size) return false;
    if (starts.at[next].bit == here) break;
    const std::int64_t before = main.Produced();
    if (main.Walk(true)) return true;
    if (main.Produced() == before) return false;  // the run ended inside a code
  }

  while (!side.Stopped() && side.StartFast<kBits>(sideFast, kNoLimit)) {
    RunFast<kBits>(table.Entries(), sideFast);
    side.FinishSideFast<kBits>(sideFast);
  }
  main.TakeOver(side, starts.at[next]);
  return false;
}

template <unsigned kTableBits, typename E>
void WalkWithTable(const Tree& tree, Lane& lane, std::uint64_t runBytes, std::int64_t wanted, bool twoLanes) {
  const LookupTable<kTableBits, E> table(tree);
  if (twoLanes && runBytes >= 2 && WalkTwoLanes(table, lane, runBytes, wanted)) return;
  WalkOneLane(table, lane);
}

// Small runs do not repay a large table; large ones gain from more bits per
// lookup, in narrow entries unless codes are short enough to fill wide ones.
// Every table stays within 32 KiB, the size of a common first-level cache.
void WalkWithTables(const Tree& tree, Lane& lane, std::uint64_t runBytes, std::int64_t wanted,
                    unsigned shortestCode, bool twoLanes) {
  twoLanes = twoLanes || runBytes >= kTwoLaneRunBytes;
  if (runBytes < 256) {
    WalkWithTable<7, std::uint64_t>(tree, lane, runBytes, wanted, twoLanes);
  } else if (runBytes < 4096) {
    WalkWithTable<9, std::uint64_t>(tree, lane, runBytes, wanted, twoLanes);
  } else if (runBytes < (1u << 16)) {
    WalkWithTable<11, std::uint64_t>(tree, lane, runBytes, wanted, twoLanes);
  } else if (shortestCode <= 2) {
    WalkWithTable<12, std::uint64_t>(tree, lane, runBytes, wanted, twoLanes);
  } else {
    WalkWithTable<13, std::uint32_t>(tree, lane, runBytes, wanted, twoLanes);
  }
}

}  // namespace

RunResult DecodeRun(const Tree& tree, const DataRun& run, ByteSink& sink, Progress& progress, DataWalk walk) {
  Lane lane(tree, run.block + run.runStart, run.block + run.byteLen, run.wanted, run.most, sink,
            RunPoints(progress, run.runStart, run.byteLen));
  const auto runBytes = static_cast<std::uint64_t>(run.byteLen - run.runStart);
  if (walk == DataWalk::kTreeWalk) {
    lane.Walk(false);
  } else {
    WalkWithTables(tree, lane, runBytes, run.wanted, run.shortestCode, walk == DataWalk::kTwoLanes);
  }
  lane.Flush();
  return {lane.Produced(), lane.Checksum()};
}

}  // namespace mnemora::he3
