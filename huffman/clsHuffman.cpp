#include "huffman/clsHuffman.h"

#include <limits>
#include <new>

#include "common/Error.h"
#include "common/FileIo.h"
#include "huffman/He3Block.h"

namespace mnemora {
namespace {

void CheckByteLen(std::size_t size, std::int32_t byteLen, const char* source) {
  if (byteLen < 0 || static_cast<std::size_t>(byteLen) > size) {
    he3::RangeError(source, "ByteLen is outside the byte sequence");
  }
}

std::int32_t LengthOf(std::size_t size, const char* source) {
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw Error(kErrOverflow, source, "The data is too large for the HE3 codec");
  }
  return static_cast<std::int32_t>(size);
}

const std::uint8_t* BytesOf(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

template <typename Run>
auto OutOfMemoryAsError(const char* source, Run run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    throw Error(kErrOutOfMemory, source, "Out of memory");
  }
}

// A new file beside the destination, renamed over it: a failed write leaves the
// old destination whole, and source and destination may be the same file.
void WriteDestination(const std::filesystem::path& DestFile, const std::vector<std::uint8_t>& bytes,
                      const char* source) {
  ReplaceOptions options;
  options.durable = true;
  ReplaceFile(DestFile, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, source, options);
}

bool IsPacked(const std::vector<std::uint8_t>& block) { return block[2] == he3::kIdPacked; }

// The text and file operations: the block and its closing notification, which
// only a packed block gets.
std::vector<std::uint8_t> EncodeWhole(const clsHuffman::ProgressHandler& handler, const std::string& bytes,
                                      const char* source) {
  const std::int32_t length = LengthOf(bytes.size(), source);
  he3::Progress progress(&handler);
  auto block = OutOfMemoryAsError(source, [&] { return he3::Encode(BytesOf(bytes), length, progress); });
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
    return he3::Decode(BytesOf(block), length, progress, he3::DataWalk::kTables);
  });
  if (result.unchanged) return {block.begin(), block.end()};
  if (block[2] != static_cast<char>(he3::kIdStored)) progress.Finish();
  return std::move(result.bytes);
}

}  // namespace

void clsHuffman::EncodeByte(std::vector<std::uint8_t>& byteArray, const std::int32_t& ByteLen) {
  CheckByteLen(byteArray.size(), ByteLen, he3::kSrcEncodeByte);
  he3::Progress progress(&Progress_);
  auto block = OutOfMemoryAsError(he3::kSrcEncodeByte, [&] { return he3::Encode(byteArray.data(), ByteLen, progress); });
  const bool packed = IsPacked(block);
  byteArray = std::move(block);
  if (packed) progress.Finish();
}

void clsHuffman::DecodeByte(std::vector<std::uint8_t>& byteArray, const std::int32_t& ByteLen) {
  CheckByteLen(byteArray.size(), ByteLen, he3::kSrcDecodeByte);
  he3::Progress progress(&Progress_);
  auto result = OutOfMemoryAsError(he3::kSrcDecodeByte, [&] {
    return he3::Decode(byteArray.data(), ByteLen, progress, he3::DataWalk::kTables);
  });
  if (result.unchanged) return;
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

void clsHuffman::EncodeFile(const std::filesystem::path& SourceFile, const std::filesystem::path& DestFile) {
  if (!PathExists(SourceFile)) throw Error(kErrComponent, he3::kSrcEncodeFile, he3::kMsgNoSource);
  const auto block = EncodeWhole(Progress_, ReadFileBytes(SourceFile, he3::kSrcEncodeFile), he3::kSrcEncodeFile);
  WriteDestination(DestFile, block, he3::kSrcEncodeFile);
}

void clsHuffman::DecodeFile(const std::filesystem::path& SourceFile, const std::filesystem::path& DestFile) {
  if (!PathExists(SourceFile)) throw Error(kErrComponent, he3::kSrcDecodeFile, he3::kMsgNoSource);
  const auto bytes = DecodeWhole(Progress_, ReadFileBytes(SourceFile, he3::kSrcDecodeFile), he3::kSrcDecodeFile);
  WriteDestination(DestFile, bytes, he3::kSrcDecodeFile);
}

}  // namespace mnemora
