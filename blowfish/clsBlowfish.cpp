#include "blowfish/clsBlowfish.h"

#include "blowfish/FrameCipher.h"

namespace mnemora {

clsBlowfish::clsBlowfish() : Cipher_(std::make_unique<blowfish_detail::FrameCipher>()) {}
clsBlowfish::~clsBlowfish() = default;
clsBlowfish::clsBlowfish(clsBlowfish&&) noexcept = default;
clsBlowfish& clsBlowfish::operator=(clsBlowfish&&) noexcept = default;

void clsBlowfish::SetProgressHandler(ProgressHandler handler) { Cipher_->SetProgressHandler(std::move(handler)); }

void clsBlowfish::Key(const std::string& New_Value) { Cipher_->Key(New_Value); }

void clsBlowfish::EncryptByte(std::vector<std::uint8_t>& byteArray, const std::string& Key) {
  Cipher_->EncryptByte(byteArray, Key);
}

void clsBlowfish::DecryptByte(std::vector<std::uint8_t>& byteArray, const std::string& Key) {
  Cipher_->DecryptByte(byteArray, Key);
}

std::string clsBlowfish::EncryptString(const std::string& Text, const std::string& Key, bool OutputInHex) {
  return Cipher_->EncryptString(Text, Key, OutputInHex);
}

std::string clsBlowfish::DecryptString(std::string& Text, const std::string& Key, bool IsTextInHex) {
  return Cipher_->DecryptString(Text, Key, IsTextInHex);
}

bool clsBlowfish::EncryptFile(const std::filesystem::path& InFile, const std::filesystem::path& OutFile,
                              bool Overwrite, const std::string& Key) {
  return Cipher_->EncryptFile(InFile, OutFile, Overwrite, Key);
}

bool clsBlowfish::DecryptFile(const std::filesystem::path& InFile, const std::filesystem::path& OutFile,
                              bool Overwrite, const std::string& Key) {
  return Cipher_->DecryptFile(InFile, OutFile, Overwrite, Key);
}

const Error* clsBlowfish::LastFileError() const { return Cipher_->LastFileError(); }

}  // namespace mnemora
