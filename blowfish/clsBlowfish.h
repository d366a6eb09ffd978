#pragma once
// The program's Blowfish variant and its ciphertext frame (random first block,
// size descriptor, data, zero padding; CBC with a zero initial value). Texts that
// carry bytes are byte strings, one char per byte.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Error.h"

namespace mnemora {

namespace blowfish_detail {
class FrameCipher;
}

class clsBlowfish {
 public:
  clsBlowfish();
  ~clsBlowfish();
  clsBlowfish(clsBlowfish&&) noexcept;
  clsBlowfish& operator=(clsBlowfish&&) noexcept;

  // The Progress event: the operation's own percentage, passed by reference.
  using ProgressHandler = std::function<void(std::int32_t& Percent)>;
  void SetProgressHandler(ProgressHandler handler);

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
  const Error* LastFileError() const;

 private:
  std::unique_ptr<blowfish_detail::FrameCipher> Cipher_;
};

// The length of the frame that carries `dataLength` bytes: data plus 12, rounded up
// to a multiple of 8. Raises an overflow Error when the size descriptor (signed
// 32-bit) cannot hold the length.
std::size_t CipherFrameLength(std::size_t dataLength);

}  // namespace mnemora
