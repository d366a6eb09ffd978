// libFuzzer target: the decoder alone on hostile blocks, as fast as it runs. Any
// input gives a result or one of the codec's errors, never a crash or a read
// outside the block (the block is the fuzzer's own buffer, exactly its size).
// The slower cross-check of the two data walks and the encoder is huffman_fuzz.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/Error.h"
#include "huffman/He3DecodeWalks.h"

namespace {

// Counts what comes out without keeping it.
class CountingSink : public mnemora::he3::ByteSink {
 public:
  void Take(const std::uint8_t*, std::size_t size) override { taken += size; }
  std::size_t taken = 0;
};

bool IsCodecError(const mnemora::Error& e) {
  return e.Number() == mnemora::kErrComponent || e.Number() == mnemora::kErrSubscriptOutOfRange ||
         e.Number() == mnemora::kErrOutOfMemory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  mnemora::clsHuffman::ProgressHandler handler;
  mnemora::he3::Progress progress(&handler);
  CountingSink sink;
  try {
    // Runs this small take one lane unless two are asked for: a quarter of the
    // inputs ask.
    const auto walk = size % 4 == 1 ? mnemora::he3::DataWalk::kTwoLanes : mnemora::he3::DataWalk::kTables;
    const auto result = mnemora::he3::DecodeInto(data, static_cast<std::int32_t>(size), progress, walk, sink);
    if (result.unchanged && sink.taken != 0) std::abort();
    // A stored block gives its bytes after the identification; a packed one at
    // most one byte per bit of its data.
    if (size >= 4 && data[2] == mnemora::he3::kIdStored && sink.taken != size - 4) std::abort();
    if (sink.taken > 8 * size) std::abort();
  } catch (const mnemora::Error& e) {
    if (!IsCodecError(e)) std::abort();
  }
  return 0;
}
