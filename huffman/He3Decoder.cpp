// The HE3 decoder: identification, header and code table (He3Header), the data
// run (He3DataRun), then the checksum of what came out. Every walk over the run
// gives the same bytes, errors and progress points.

#include <algorithm>
#include <new>
#include <vector>

#include "common/Error.h"
#include "common/LargeBuffer.h"
#include "huffman/He3Block.h"
#include "huffman/He3DataRun.h"
#include "huffman/He3DecodeWalks.h"
#include "huffman/He3Header.h"

namespace mnemora::he3 {
namespace {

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

// A run that produced nothing, and a checksum that does not match, fail here.
void Verify(const RunResult& run, std::uint8_t stored, Progress& progress) {
  if (run.produced == 0) {
    if (stored != 0) throw Error(kErrComponent, kSrcChecksum, kMsgChecksum);
    RangeError(kSrcDecodeByte, "The HE3 data bits hold no complete code");
  }
  TakeVerifyPoints(progress, run.produced);
  if (run.checksum != stored) throw Error(kErrComponent, kSrcChecksum, kMsgChecksum);
}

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
  DecodeResult result;
  if (Identify(block, byteLen) == BlockForm::kStored) {
    sink.Expect(static_cast<std::size_t>(byteLen - 4));
    if (byteLen > 4) sink.Take(block + 4, static_cast<std::size_t>(byteLen - 4));
    return result;
  }
  const PackedHeader header = ReadPackedHeader(block, byteLen);
  if (header.length == 0) {
    result.unchanged = true;
    return result;
  }
  const CodeTable codes = ReadCodeTable(block, byteLen);
  Tree tree;
  BuildTree(codes.codes, tree);

  // Every symbol takes at least one bit: the run bounds the output, whatever
  // length the block announces.
  const std::int64_t most =
      std::min<std::int64_t>(header.length, 8 * static_cast<std::int64_t>(byteLen - codes.runStart));
  sink.Expect(static_cast<std::size_t>(most));
  const DataRun run{block, byteLen, codes.runStart, header.length, most, codes.shortest};
  Verify(DecodeRun(tree, run, sink, progress, walk), header.checksum, progress);
  return result;
}

DecodeResult Decode(const std::uint8_t* block, std::int32_t byteLen, Progress& progress) {
  return Decode(block, byteLen, progress, DataWalk::kTables);
}

DecodeResult DecodeInto(const std::uint8_t* block, std::int32_t byteLen, Progress& progress, ByteSink& sink) {
  return DecodeInto(block, byteLen, progress, DataWalk::kTables, sink);
}

}  // namespace mnemora::he3
