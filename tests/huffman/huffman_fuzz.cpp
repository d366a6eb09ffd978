// libFuzzer target: any input decodes to a result or one of the codec's errors,
// the table decoder (in one lane and in two) agrees with the tree walk, and every block the encoder makes
// decodes back to its input.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/Error.h"
#include "huffman/He3DecodeWalks.h"
#include "huffman/clsHuffman.h"

namespace {

struct Outcome {
  bool failed = false;
  bool unchanged = false;
  std::vector<std::uint8_t> bytes;
  std::int32_t number = 0;
  std::string description;
  std::vector<int> progress;
  bool operator==(const Outcome&) const = default;
};

Outcome Run(const std::uint8_t* data, std::size_t size, mnemora::he3::DataWalk walk) {
  Outcome outcome;
  mnemora::clsHuffman::ProgressHandler handler = [&](std::int16_t& p) { outcome.progress.push_back(p); };
  mnemora::he3::Progress progress(&handler);
  try {
    auto result = mnemora::he3::Decode(data, static_cast<std::int32_t>(size), progress, walk);
    outcome.unchanged = result.unchanged;
    outcome.bytes = std::move(result.bytes);
  } catch (const mnemora::Error& e) {
    outcome.failed = true;
    outcome.number = e.Number();
    outcome.description = e.Description();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  // A block as it comes, decoded by the tables in one lane and in two.
  const Outcome reference = Run(data, size, mnemora::he3::DataWalk::kTreeWalk);
  if (!(Run(data, size, mnemora::he3::DataWalk::kTables) == reference)) std::abort();
  if (!(Run(data, size, mnemora::he3::DataWalk::kTwoLanes) == reference)) std::abort();
  // The same bytes as data: encoded, then decoded back.
  mnemora::clsHuffman codec;
  std::vector<std::uint8_t> bytes(data, data + size);
  codec.EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  codec.DecodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  if (bytes != std::vector<std::uint8_t>(data, data + size)) std::abort();
  return 0;
}
