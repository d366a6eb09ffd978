#pragma once
// The run driver: decodes a packed block's data run with the walk it is given,
// choosing the lookup table's size and one lane or two. Internal to huffman/.

#include <cstdint>

#include "huffman/He3Block.h"
#include "huffman/He3DecodeWalks.h"
#include "huffman/He3Header.h"
#include "huffman/He3Progress.h"

namespace mnemora::he3 {

// The data run of a packed block and what it is to give.
struct DataRun {
  const std::uint8_t* block;
  std::int32_t byteLen;
  std::int32_t runStart;
  std::int64_t wanted;     // L, the announced length
  std::int64_t most;       // the most symbols the run can hold, at most L
  unsigned shortestCode;   // in bits
};

struct RunResult {
  std::int64_t produced = 0;
  std::uint8_t checksum = 0;  // of the bytes produced, all of them in the sink
};

// Walks the run to L symbols or to its end; its bytes go to the sink, its points
// to `progress`. Raises the range error of a missing child.
RunResult DecodeRun(const Tree& tree, const DataRun& run, ByteSink& sink, Progress& progress, DataWalk walk);

}  // namespace mnemora::he3
