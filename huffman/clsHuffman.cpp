/*
 * The public HE3 operations on byte arrays, strings and files. Each one checks or measures its
 * input, runs the HE3 encoder or decoder with a Progress that wraps the caller's handler, and
 * turns allocation failures into the codec's out-of-memory error. The closing notification of 100
 * goes out only for packed blocks, and only when a block announcing length 0 did not come back
 * unchanged. The file operations read the whole source into one buffer and write through an
 * OutputFile that is published last. File decoding streams its bytes to the destination through a
 * sink as they are produced.
 */
#include "huffman/clsHuffman.h"

#include <limits>
#include <memory>
#include <new>

#include "common/Error.h"
#include "common/FileIo.h"
#include "common/LargeBuffer.h"
#include "huffman/He3Block.h"

namespace mnemora {
namespace {

// ByteLen must lie in [0, size]; for a 10-byte vector, 0 to 10 pass, while -1 or 11 raise the
// range error.
void CheckByteLen(std::size_t size, std::int32_t byteLen, const char* source) {
  if (byteLen < 0 || static_cast<std::size_t>(byteLen) > size) {
    he3::RangeError(source, "ByteLen is outside the byte sequence");
  }
}

// The codec counts in int32, so any size above 2147483647 raises the overflow error instead of
// being truncated.
std::int32_t LengthOf(std::size_t size, const char* source) {
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw Error(kErrOverflow, source, "The data is too large for the HE3 codec");
  }
  return static_cast<std::int32_t>(size);
}

const std::uint8_t* BytesOf(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

// Returns whatever `run` returns; only std::bad_alloc is translated, carrying `source`, and every
// other exception passes through untouched.
template <typename Run>
auto OutOfMemoryAsError(const char* source, Run run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    throw Error(kErrOutOfMemory, source, "Out of memory");
  }
}

// The source read once, straight into the buffer the codec works on.
struct SourceBytes {
  std::unique_ptr<LargeBuffer> bytes;
  std::int32_t size = 0;
  const std::uint8_t* data() const { return bytes->data(); }
};

// A missing source raises the component error before any file is opened; otherwise the size is
// taken from the open file and exactly that many bytes are read into one LargeBuffer.
SourceBytes ReadSource(const std::filesystem::path& SourceFile, const char* source) {
  if (!PathExists(SourceFile)) throw Error(kErrComponent, source, he3::kMsgNoSource);
  InputFile in(SourceFile, source);
  SourceBytes result;
  result.size = LengthOf(static_cast<std::size_t>(in.Size()), source);
  result.bytes = OutOfMemoryAsError(source, [&] {
    return std::make_unique<LargeBuffer>(static_cast<std::size_t>(result.size));
  });
  in.Read(result.bytes->data(), static_cast<std::size_t>(result.size));
  in.ExpectEnd();
  return result;
}

// A new private file beside the destination, renamed over it once complete: a
// failure leaves the old destination whole, and source and destination may be
// the same file.
OutputFile OpenDestination(const std::filesystem::path& DestFile, bool Overwrite, const char* source) {
  return OutputFile(DestFile, Overwrite ? OutputFile::Existing::kReplaceRegular : OutputFile::Existing::kRefuse,
                    source);
}

// Decoded bytes go to the destination as they come.
class FileSink : public he3::ByteSink {
 public:
  explicit FileSink(OutputFile& out) : out_(out) {}
  void Take(const std::uint8_t* bytes, std::size_t size) override { out_.Write(bytes, size); }

 private:
  OutputFile& out_;
};

// The identification is byte 2 of the block the encoder returned.
bool IsPacked(const std::vector<std::uint8_t>& block) { return block[2] == he3::kIdPacked; }

// The text and file operations: the block and its closing notification, which
// only a packed block gets.
std::vector<std::uint8_t> EncodeWhole(const clsHuffman::ProgressHandler& handler, const std::string& bytes,
                                      const char* source) {
  const std::int32_t length = LengthOf(bytes.size(), source);
  he3::Progress progress(&handler);
  auto block = OutOfMemoryAsError(source, [&] { return he3::Encode(BytesOf(bytes), length, progress); });
  // A stored block gets no closing notification.
  if (IsPacked(block)) progress.Finish();
  return block;
}

// The decoded bytes, or the block itself when it announces a length of 0; the
// closing notification comes only from a packed block that was decoded.
std::vector<std::uint8_t> DecodeWhole(const clsHuffman::ProgressHandler& handler, const std::string& block,
                                      const char* source) {
  const std::int32_t length = LengthOf(block.size(), source);
  he3::Progress progress(&handler);
  auto result = OutOfMemoryAsError(source, [&] {
    return he3::Decode(BytesOf(block), length, progress);
  });
  // A block announcing length 0 is returned byte for byte as given, with no notification.
  if (result.unchanged) return {block.begin(), block.end()};
  // kIdStored is cast to char because std::string holds char, so the comparison works on the same
  // byte value.
  if (block[2] != static_cast<char>(he3::kIdStored)) progress.Finish();
  return std::move(result.bytes);
}

}  // namespace

void clsHuffman::EncodeByte(std::vector<std::uint8_t>& byteArray, const std::int32_t& ByteLen) {
  CheckByteLen(byteArray.size(), ByteLen, he3::kSrcEncodeByte);
  he3::Progress progress(&Progress_);
  // Only the first ByteLen bytes are encoded; the vector is replaced only after Encode returns, so
  // a throw leaves it as it was.
  auto block = OutOfMemoryAsError(he3::kSrcEncodeByte, [&] { return he3::Encode(byteArray.data(), ByteLen, progress); });
  // Read before the move, since `block` is empty afterwards.
  const bool packed = IsPacked(block);
  byteArray = std::move(block);
  if (packed) progress.Finish();
}

void clsHuffman::DecodeByte(std::vector<std::uint8_t>& byteArray, const std::int32_t& ByteLen) {
  CheckByteLen(byteArray.size(), ByteLen, he3::kSrcDecodeByte);
  he3::Progress progress(&Progress_);
  auto result = OutOfMemoryAsError(he3::kSrcDecodeByte, [&] {
    return he3::Decode(byteArray.data(), ByteLen, progress);
  });
  // The input block stays in byteArray as it is.
  if (result.unchanged) return;
  // Must be read before byteArray is replaced, because the identification lives in the input
  // block.
  const bool stored = byteArray[2] == he3::kIdStored;
  byteArray = std::move(result.bytes);
  if (!stored) progress.Finish();
}

std::string clsHuffman::EncodeString(const std::string& Text) {
  const auto block = EncodeWhole(Progress_, Text, he3::kSrcEncodeString);
  return {block.begin(), block.end()};
}

std::string clsHuffman::DecodeString(const std::string& Text) {
  const auto bytes = DecodeWhole(Progress_, Text, he3::kSrcDecodeString);
  return {bytes.begin(), bytes.end()};
}

void clsHuffman::EncodeFile(const std::filesystem::path& SourceFile, const std::filesystem::path& DestFile,
                            bool Overwrite) {
  const char* const source = he3::kSrcEncodeFile;
  const SourceBytes input = ReadSource(SourceFile, source);
  OutputFile out = OpenDestination(DestFile, Overwrite, source);
  he3::Progress progress(&Progress_);
  const he3::EncodePlan plan =
      OutOfMemoryAsError(source, [&] { return he3::PlanBlock(input.data(), input.size, progress); });
  // A stored plan writes the stored header and then the source bytes verbatim; it raises no
  // closing notification.
  if (plan.stored) {
    out.Write(he3::kStoredHeader, sizeof he3::kStoredHeader);
    out.Write(input.data(), static_cast<std::size_t>(input.size));
  } else {
    const auto block =
        OutOfMemoryAsError(source, [&] { return std::make_unique<LargeBuffer>(plan.blockSize + he3::kWriteSlack); });
    he3::WritePackedBlock(plan, input.data(), block->data(), progress);
    out.Write(block->data(), plan.blockSize);
    progress.Finish();
  }
  // Called only after every write has succeeded; any throw above skips it.
  out.Publish();
}

void clsHuffman::DecodeFile(const std::filesystem::path& SourceFile, const std::filesystem::path& DestFile,
                            bool Overwrite) {
  const char* const source = he3::kSrcDecodeFile;
  const SourceBytes input = ReadSource(SourceFile, source);
  OutputFile out = OpenDestination(DestFile, Overwrite, source);
  he3::Progress progress(&Progress_);
  FileSink sink(out);
  // DecodeInto hands its bytes to the sink while it decodes, so the destination file grows during
  // the call.
  const auto result = OutOfMemoryAsError(source, [&] {
    return he3::DecodeInto(input.data(), input.size, progress, sink);
  });
  // A block that announces no data comes back as it is.
  if (result.unchanged) out.Write(input.data(), static_cast<std::size_t>(input.size));
  // Finish is raised only for a packed block that was actually decoded, matching DecodeByte and
  // DecodeString.
  if (!result.unchanged && input.data()[2] != he3::kIdStored) progress.Finish();
  out.Publish();
}

}  // namespace mnemora
