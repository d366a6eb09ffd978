#pragma once
// The HE3 Huffman codec: a static Huffman coder whose blocks carry their own code
// table. Byte strings are carried one char per byte and never converted.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mnemora {

class clsHuffman {
 public:
  // The Progress event: raised synchronously with the codec's current percentage;
  // a value the handler writes into it becomes the codec's current value.
  using ProgressHandler = std::function<void(std::int16_t& Procent)>;
  void SetProgressHandler(ProgressHandler handler) { Progress_ = std::move(handler); }

  // The first ByteLen bytes of byteArray are replaced by their HE3 block (encode) or
  // by the bytes an HE3 block holds (decode). Errors leave byteArray unchanged.
  void EncodeByte(std::vector<std::uint8_t>& byteArray, const std::int32_t& ByteLen);
  void DecodeByte(std::vector<std::uint8_t>& byteArray, const std::int32_t& ByteLen);

  std::string EncodeString(const std::string& Text);
  std::string DecodeString(const std::string& Text);

  // The destination appears whole or not at all. An existing one is replaced when
  // it is a regular file and Overwrite is set; otherwise it is refused and left
  // as it was.
  void EncodeFile(const std::filesystem::path& SourceFile, const std::filesystem::path& DestFile,
                  bool Overwrite = true);
  void DecodeFile(const std::filesystem::path& SourceFile, const std::filesystem::path& DestFile,
                  bool Overwrite = true);

 private:
  ProgressHandler Progress_;
};

}  // namespace mnemora
