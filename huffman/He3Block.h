#pragma once
// Internals of the HE3 codec shared by the encoder, the two decoders, the tests
// and the fuzzer. Not part of the public interface.

#include <cstdint>
#include <string>
#include <vector>

#include "huffman/clsHuffman.h"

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

// The codec's current progress value and the notifications it raises.
class Progress {
 public:
  explicit Progress(const clsHuffman::ProgressHandler* handler) : handler_(handler) {}

  // A progress point: the value rounded half to even; raised only when it changes.
  void Point(double value);
  // The closing notification of 100, through a separate variable.
  void Finish();
  std::int16_t Current() const { return current_; }

 private:
  const clsHuffman::ProgressHandler* handler_;
  std::int16_t current_ = 0;
};

// Encodes the first byteLen bytes of data (0 <= byteLen, already checked).
std::vector<std::uint8_t> Encode(const std::uint8_t* data, std::int32_t byteLen, Progress& progress);

enum class DataWalk {
  kTables,    // multi-bit lookup tables, the codec's own
  kTreeWalk,  // one bit per step, the reference the tables are checked against
};

struct DecodeResult {
  bool unchanged = false;  // an announced length of 0: the caller keeps its bytes
  std::vector<std::uint8_t> bytes;
};

// Decodes an HE3 block of byteLen bytes (0 <= byteLen, already checked). Raises
// the codec's errors; never touches anything but its result.
DecodeResult Decode(const std::uint8_t* block, std::int32_t byteLen, Progress& progress, DataWalk walk);

[[noreturn]] void RangeError(const char* source, const std::string& what);

}  // namespace mnemora::he3
