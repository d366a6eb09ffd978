#pragma once
// The program's Blowfish variant and its ciphertext frame (random first block,
// size descriptor, data, zero padding; CBC with a zero initial value). Texts that
// carry bytes are byte strings, one char per byte.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mnemora {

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

 private:
  ProgressHandler Progress_;
  // Tables, CurrentKey and the private block operations are added with the cipher.
};

}  // namespace mnemora
