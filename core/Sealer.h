#pragma once
// Sealing a password raster for the vault, and opening it again, under one key:
// the raster is compressed (HE3) and the block encrypted into a cipher frame.
// Every part of the program that seals or opens an entry does it here.

#include <memory>
#include <optional>
#include <string>

namespace mnemora {

class clsBlowfish;
class clsHuffman;

// True for a text of exactly 19,406 characters, each "0" or "1".
bool IsPasswordRaster(const std::string& text);

class Sealer {
 public:
  explicit Sealer(std::string key);
  ~Sealer();
  Sealer(const Sealer&) = delete;
  Sealer& operator=(const Sealer&) = delete;

  const std::string& Key() const { return key_; }

  // The cipher frame bytes of the raster's HE3 block.
  std::string Seal(const std::string& raster);
  // The raster sealed in `sealed`, or nullopt when it does not open under this
  // key to a raster of this program (another key, or damaged bytes). The cipher
  // cannot tell a wrong key; the codec's checks and the raster's shape do.
  std::optional<std::string> Open(const std::string& sealed);

 private:
  clsHuffman& Huffman();
  clsBlowfish& Blowfish();

  std::string key_;
  std::unique_ptr<clsHuffman> huffman_;
  std::unique_ptr<clsBlowfish> blowfish_;
};

}  // namespace mnemora
