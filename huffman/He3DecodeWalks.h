#pragma once
// The decoder with its walk over the data run chosen, for the tests and the
// fuzzers, which compare the walks. The codec itself always takes kTables
// (He3Block.h). Internal to huffman/.

#include <cstdint>

#include "huffman/He3Block.h"

namespace mnemora::he3 {

enum class DataWalk {
  kTables,    // multi-bit lookup tables, the codec's own; large runs in two lanes
  kTwoLanes,  // the same, in two lanes whatever the run's size
  kTreeWalk,  // one bit per step, the reference the tables are checked against
};

DecodeResult Decode(const std::uint8_t* block, std::int32_t byteLen, Progress& progress, DataWalk walk);
DecodeResult DecodeInto(const std::uint8_t* block, std::int32_t byteLen, Progress& progress, DataWalk walk,
                        ByteSink& sink);

}  // namespace mnemora::he3
