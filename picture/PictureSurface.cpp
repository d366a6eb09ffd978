#include "picture/PictureSurface.h"

#include <algorithm>

#include "common/Text.h"

namespace mnemora {

std::optional<char32_t> FirstUndrawableCharacter(const PictureSurface& surface, const std::string& utf8Text) {
  const std::optional<std::u16string> utf16 = Utf8ToUtf16(utf8Text);
  if (!utf16) return U'\uFFFD';
  const std::u16string& units = *utf16;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t character = units[i];
    if (character >= 0xD800 && character <= 0xDBFF && i + 1 < units.size()) {
      character = 0x10000 + ((character - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    if (!surface.CanDraw(character)) return character;
  }
  return std::nullopt;
}

int MaxPasswordCharacters(const PictureSurface& surface) {
  // The widest printable ASCII character decides: any text of that many fits.
  std::int32_t widest = 1;
  for (char c = ' '; c <= '~'; ++c) widest = std::max(widest, surface.PrintedWidth(std::string(1, c)));
  return static_cast<int>(surface.AreaWidth() / widest);
}

}  // namespace mnemora
