#pragma once
// The program's Blowfish variant and its ciphertext frame (random first block,
// size descriptor, data, zero padding; CBC with a zero initial value). Texts that
// carry bytes are byte strings, one char per byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blowfish/BlowfishCore.h"
#include "common/Error.h"

namespace mnemora {

struct BlowfishTestAccess;
class InputFile;
class OutputFile;

class clsBlowfish {
 public:
  clsBlowfish();

  // The Progress event: the operation's own percentage, passed by reference.
  using ProgressHandler = std::function<void(std::int32_t& Percent)>;
  void SetProgressHandler(ProgressHandler handler) { Progress_ = std::move(handler); }

  // The write-only Key property. Setting the current key again costs nothing.
  void Key(const std::string& New_Value);

  void EncryptByte(std::vector<std::uint8_t>& byteArray, const std::string& Key = {});
  void DecryptByte(std::vector<std::uint8_t>& byteArray, const std::string& Key = {});
  std::string EncryptString(const std::string& Text, const std::string& Key = {}, bool OutputInHex = false);
  std::string DecryptString(std::string& Text, const std::string& Key = {}, bool IsTextInHex = false);
  bool EncryptFile(const std::filesystem::path& InFile, const std::filesystem::path& OutFile, bool Overwrite = false,
                   const std::string& Key = {});
  bool DecryptFile(const std::filesystem::path& InFile, const std::filesystem::path& OutFile, bool Overwrite = false,
                   const std::string& Key = {});
  // Why the last EncryptFile or DecryptFile answered false ("Cannot write 'out':
  // File exists"); nullptr after a success.
  const Error* LastFileError() const { return FileError_ ? &*FileError_ : nullptr; }

 private:
  friend struct BlowfishTestAccess;

  struct ProgressState;
  struct DecryptPass;

  void ApplyKey(const std::string& New_Value);
  std::uint32_t RoundFunction(std::uint32_t x) const { return Tables.RoundFunction(x); }
  void EncipherBlock(std::uint32_t& L, std::uint32_t& R) const { Tables.EncipherBlock(L, R); }
  void DecipherBlock(std::uint32_t& L, std::uint32_t& R) const { Tables.DecipherBlock(L, R); }
  // Four bytes at `Offset`, most significant first; the caller keeps them in range.
  static void ReadBlockWord(std::uint32_t& Word, const std::uint8_t* Bytes, std::size_t Offset);
  static void WriteBlockWord(std::uint32_t Word, std::uint8_t* Bytes, std::size_t Offset);
  void EncipherChain(std::vector<std::uint8_t>& Bytes, std::uint32_t Head0, std::uint32_t Head1, std::uint32_t Head2,
                     ProgressState& progress);
  void EncipherPiece(std::uint8_t* Bytes, std::size_t Blocks, std::size_t FirstOffset,
                     blowfish_detail::VariantCore::ChainCarry& carry, ProgressState& progress);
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

  std::string TextToHex(const std::string& Text);
  std::string HexToText(const std::string& Text);
  void BufferClear();
  void BufferAppend(std::string_view Text, std::int32_t Length = 0);
  std::string BufferText() const;

  ProgressHandler Progress_;
  std::optional<Error> FileError_;
  blowfish_detail::VariantCore Tables;  // PArray and SBox
  std::string CurrentKey;
  std::string TextBuffer;
  std::int32_t TextBufferUsed = 0;
  std::int32_t TextBufferBound = -1;
};

// The length of the frame that carries `dataLength` bytes: data plus 12, rounded up
// to a multiple of 8. Raises an overflow Error when the size descriptor (signed
// 32-bit) cannot hold the length.
std::size_t CipherFrameLength(std::size_t dataLength);

}  // namespace mnemora
