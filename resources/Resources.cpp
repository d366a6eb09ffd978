#include "resources/Resources.h"

#include <cstddef>

// Defined in the source made from the font file at build time.
extern const unsigned char mnemora_picture_font[];
extern const std::size_t mnemora_picture_font_size;

namespace mnemora {

std::span<const unsigned char> PictureFontFile() { return {mnemora_picture_font, mnemora_picture_font_size}; }

}  // namespace mnemora
