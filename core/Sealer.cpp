/*
 * Seals a password raster by compressing it with clsHuffman and encrypting the block with
 * clsBlowfish under the Sealer's key. Opening a sealed entry takes the same steps in reverse. The
 * codec objects are made on first use and reused for the Sealer's life, and the intermediate block
 * is wiped after each call.
 */
#include "core/Sealer.h"

#include <algorithm>
#include <utility>

#include "blowfish/clsBlowfish.h"
#include "common/Error.h"
#include "common/Secrets.h"
#include "huffman/clsHuffman.h"
#include "picture/PasswordRaster.h"

namespace mnemora {

bool IsPasswordRaster(const std::string& text) {
  return text.size() == static_cast<std::size_t>(kRasterLength) &&
         std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '1'; });
}

Sealer::Sealer(std::string key) : key_(std::move(key)) {}

Sealer::~Sealer() = default;

std::string Sealer::Seal(const std::string& raster) {
  std::string block = Huffman().EncodeString(raster);
  std::string sealed = Blowfish().EncryptString(block, key_, false);
  Wipe(block);
  return sealed;
}

std::optional<std::string> Sealer::Open(const std::string& sealed) {
  std::string text = sealed;
  std::string block = Blowfish().DecryptString(text, key_, false);
  std::optional<std::string> raster;
  try {
    raster = Huffman().DecodeString(block);
  } catch (const Error&) {
    // Only the codec raises here: the bytes are no block of this key.
  }
  Wipe(block);
  // A block that decodes to text that is not shaped like a raster still counts as not opening, so
  // a wrong key whose output happens to decode is refused.
  if (raster && !IsPasswordRaster(*raster)) {
    Wipe(*raster);
    raster.reset();
  }
  return raster;
}

clsHuffman& Sealer::Huffman() {
  if (!huffman_) huffman_ = std::make_unique<clsHuffman>();
  return *huffman_;
}

clsBlowfish& Sealer::Blowfish() {
  if (!blowfish_) blowfish_ = std::make_unique<clsBlowfish>();
  return *blowfish_;
}

}  // namespace mnemora
