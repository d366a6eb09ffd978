#include "picture/PictureSurface.h"

#include "common/Text.h"

namespace mnemora {
namespace {

// Bytes a UTF-8 sequence takes, judged by its first byte; 1 for a byte that
// starts none, which the strict decoder then refuses.
std::size_t SequenceLength(unsigned char first) {
  if (first >= 0xF0) return 4;
  if (first >= 0xE0) return 3;
  if (first >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::optional<char32_t> FirstUndrawableCharacter(const PictureSurface& surface, const std::string& utf8Text) {
  for (std::size_t pos = 0; pos < utf8Text.size();) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(utf8Text[pos]));
    const std::optional<std::u16string> units = Utf8ToUtf16(std::string_view(utf8Text).substr(pos, length));
    if (!units || units->empty()) return U'\uFFFD';
    char32_t character = (*units)[0];
    if (units->size() == 2) character = 0x10000 + ((character - 0xD800) << 10) + ((*units)[1] - 0xDC00);
    if (!surface.CanDraw(character)) return character;
    pos += length;
  }
  return std::nullopt;
}

int MaxPasswordCharacters(const PictureSurface& surface) {
  std::string printable;
  for (char c = 0x20; c <= 0x7E; ++c) printable += c;
  // The character whose runs grow widest; a text of n characters is widest as
  // n - 1 of it followed by whichever character reaches furthest.
  char widest = printable[0];
  for (char c : printable) {
    if (surface.PrintedWidth(std::string(8, c)) > surface.PrintedWidth(std::string(8, widest))) widest = c;
  }
  const auto allFit = [&](std::size_t n) {
    for (char c : printable) {
      if (!FitsDrawingArea(surface, std::string(n - 1, widest) + c)) return false;
      if (!FitsDrawingArea(surface, std::string(n, c))) return false;
    }
    return true;
  };
  // A surface of any sensible size holds far fewer; the bound only keeps a
  // surface that measures nothing from counting forever.
  constexpr std::size_t kBound = 10000;
  std::size_t n = 0;
  while (n < kBound && allFit(n + 1)) ++n;
  return static_cast<int>(n);
}

}  // namespace mnemora
