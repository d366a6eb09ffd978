#pragma once
// Internals of the HE3 codec shared by its parts and clsHuffman: the block
// format, the errors, and the encoder's and the decoder's entry points. Nothing
// outside huffman/ and its tests includes it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "huffman/He3Bits.h"
#include "huffman/He3Progress.h"

namespace mnemora::he3 {

inline constexpr std::uint8_t kIdH = 0x48;
inline constexpr std::uint8_t kIdE = 0x45;
inline constexpr std::uint8_t kIdPacked = 0x33;
inline constexpr std::uint8_t kIdStored = 0x30;
inline constexpr std::uint8_t kIdCr = 0x0D;
inline constexpr int kHeaderSize = 11;
inline constexpr int kMaxNodes = 512;

// Sources of the codec's errors; callers and tests rely on them verbatim.
inline constexpr const char* kSrcEncodeByte = "clsHuffman.EncodeByte()";
inline constexpr const char* kSrcDecodeByte = "clsHuffman.DecodeByte()";
inline constexpr const char* kSrcEncodeString = "clsHuffman.EncodeString()";
inline constexpr const char* kSrcDecodeString = "clsHuffman.DecodeString()";
inline constexpr const char* kSrcEncodeFile = "clsHuffman.EncodeFile()";
inline constexpr const char* kSrcDecodeFile = "clsHuffman.DecodeFile()";
inline constexpr const char* kSrcIdentification = "HuffmanDecode()";
inline constexpr const char* kSrcChecksum = "clsHuffman.Decode()";

inline constexpr const char* kMsgNoSource = "Source file does not exist";
inline constexpr const char* kMsgIdentification =
    "The data either was not compressed with HE3 or is corrupt (identification string not found)";
inline constexpr const char* kMsgChecksum = "The data might be corrupted (checksum did not match expected value)";

// A code of up to 255 bits, first bit in bit 0 of word 0.
struct Code {
  std::uint64_t words[4] = {};
  unsigned length = 0;
};

// What the encoder's first phases decide about an input: its counts, its code,
// and the form and size of its block.
struct EncodePlan {
  std::int32_t byteLen = 0;
  bool stored = true;
  std::size_t blockSize = 4;  // the whole block, header included
  std::int32_t counts[256] = {};
  Code codes[256];
  int tableEntries = 0;
  unsigned longest = 0;  // the longest code, in bits
};

// Counts the bytes, builds the code and chooses the block's form (0 <= byteLen,
// already checked). Raises the overflow error; takes the counting points.
EncodePlan PlanBlock(const std::uint8_t* data, std::int32_t byteLen, Progress& progress);
// The four bytes that start a stored block.
inline constexpr std::uint8_t kStoredHeader[4] = {kIdH, kIdE, kIdStored, kIdCr};
// Writes a packed block into `out`, which has room for plan.blockSize bytes and
// kWriteSlack more; takes the checksum and data points.
void WritePackedBlock(const EncodePlan& plan, const std::uint8_t* data, std::uint8_t* out, Progress& progress);

// Encodes the first byteLen bytes of data (0 <= byteLen, already checked).
std::vector<std::uint8_t> Encode(const std::uint8_t* data, std::int32_t byteLen, Progress& progress);

struct DecodeResult {
  bool unchanged = false;  // an announced length of 0: the caller keeps its bytes
  std::vector<std::uint8_t> bytes;
};

// Where decoded bytes go, a piece at a time.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // At most this many bytes will come.
  virtual void Expect(std::size_t most) { (void)most; }
  virtual void Take(const std::uint8_t* bytes, std::size_t size) = 0;
};

// Decodes an HE3 block of byteLen bytes (0 <= byteLen, already checked). Raises
// the codec's errors; never touches anything but its result.
DecodeResult Decode(const std::uint8_t* block, std::int32_t byteLen, Progress& progress);

// The same into a sink; the result's bytes stay empty. A stored block's data go
// to the sink straight from the block. After an error the sink may hold part of
// the output.
DecodeResult DecodeInto(const std::uint8_t* block, std::int32_t byteLen, Progress& progress, ByteSink& sink);

[[noreturn]] void RangeError(const char* source, const std::string& what);

}  // namespace mnemora::he3
