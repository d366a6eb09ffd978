#pragma once
// Internal to blowfish/: what clsBlowfish is made of, its state and every one of
// its operations. The tables, the current key, the block operations and the
// hexadecimal conversions are public here so that the tests can build and take
// apart frames independently of EncryptByte and DecryptByte.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blowfish/BlowfishCore.h"
#include "blowfish/clsBlowfish.h"
#include "common/Error.h"

namespace mnemora {

class InputFile;
class OutputFile;

namespace blowfish_detail {

class FrameCipher {
 public:
  using ProgressHandler = clsBlowfish::ProgressHandler;

  FrameCipher();

  void SetProgressHandler(ProgressHandler handler) { Progress_ = std::move(handler); }

  // The operations of clsBlowfish, which states what they do.
  void Key(const std::string& New_Value);
  void EncryptByte(std::vector<std::uint8_t>& byteArray, const std::string& Key = {});
  void DecryptByte(std::vector<std::uint8_t>& byteArray, const std::string& Key = {});
  std::string EncryptString(const std::string& Text, const std::string& Key = {}, bool OutputInHex = false);
  std::string DecryptString(std::string& Text, const std::string& Key = {}, bool IsTextInHex = false);
  bool EncryptFile(const std::filesystem::path& InFile, const std::filesystem::path& OutFile, bool Overwrite = false,
                   const std::string& Key = {});
  bool DecryptFile(const std::filesystem::path& InFile, const std::filesystem::path& OutFile, bool Overwrite = false,
                   const std::string& Key = {});
  const Error* LastFileError() const { return FileError_ ? &*FileError_ : nullptr; }

  // The P-array and S-boxes of the current key, and that key ("" before the first).
  VariantCore& Tables() { return Tables_; }
  const VariantCore& Tables() const { return Tables_; }
  const std::string& CurrentKey() const { return CurrentKey_; }

  // One block under the current key, without chaining.
  void EncipherBlock(std::uint32_t& L, std::uint32_t& R) const { Tables_.EncipherBlock(L, R); }
  void DecipherBlock(std::uint32_t& L, std::uint32_t& R) const { Tables_.DecipherBlock(L, R); }

  // Two uppercase digits per byte; and back, digits of either case, a pair ending
  // at its first non-digit and the last pair of an odd-length text one digit.
  std::string TextToHex(const std::string& Text);
  std::string HexToText(const std::string& Text);

 private:
  struct ProgressState;
  struct DecryptPass;

  void ApplyKey(const std::string& New_Value);
  // Four bytes at `Offset`, most significant first; the caller keeps them in range.
  static void ReadBlockWord(std::uint32_t& Word, const std::uint8_t* Bytes, std::size_t Offset);
  static void WriteBlockWord(std::uint32_t Word, std::uint8_t* Bytes, std::size_t Offset);
  void EncipherChain(std::vector<std::uint8_t>& Bytes, std::uint32_t Head0, std::uint32_t Head1, std::uint32_t Head2,
                     ProgressState& progress);
  void EncipherPiece(std::uint8_t* Bytes, std::size_t Blocks, std::size_t FirstOffset, VariantCore::ChainCarry& carry,
                     ProgressState& progress);
  void DecipherPiece(std::uint8_t* Bytes, std::size_t Blocks, std::size_t FirstOffset, std::uint32_t (&previous)[2],
                     ProgressState& progress);
  void RaiseProgress(std::int32_t& Percent);
  void ProgressStep(ProgressState& progress, std::size_t Offset);
  void ProgressDone(const ProgressState& progress);
  bool RunFileOperation(const std::filesystem::path& InFile, const std::filesystem::path& OutFile, bool Overwrite,
                        const std::string& Key, bool encrypt);
  void EncryptStream(InputFile& in, OutputFile& out);
  void DecryptStream(InputFile& in, const std::filesystem::path& OutFile, bool Overwrite, const char* source);
  void RunDecryptPass(InputFile& in, OutputFile& out, DecryptPass& pass);

  void BufferClear();
  void BufferAppend(std::string_view Text, std::int32_t Length = 0);
  std::string BufferText() const;

  ProgressHandler Progress_;
  std::optional<Error> FileError_;
  VariantCore Tables_;  // PArray and SBox
  std::string CurrentKey_;
  std::string TextBuffer;
  std::int32_t TextBufferUsed = 0;
  std::int32_t TextBufferBound = -1;
};

}  // namespace blowfish_detail
}  // namespace mnemora
