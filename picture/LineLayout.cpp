/*
 * Gives each character a pen position at the running sum of advances, with spaces as marks that
 * step by the space glyph's advance, and tracks reach as the furthest of pen end and ink right
 * edge. PrintsInvisibly rejects code points by fixed ranges, and FontDraws adds the font's lookup
 * to require a real glyph with ink.
 */
#include "picture/LineLayout.h"

#include <algorithm>
#include <utility>

namespace mnemora {

std::vector<PlacedCharacter> LayOutLine(std::u32string_view text, const GlyphFont& font, int& reach) {
  std::vector<PlacedCharacter> placed;
  placed.reserve(text.size());
  reach = 0;
  const int spaceAdvance = font.Advance(font.GlyphOf(U' '));
  int x = 0;
  for (const char32_t character : text) {
    PlacedCharacter one;
    one.x = x;
    if (character == U' ') {
      one.spaceMark = true;
      x += spaceAdvance;
    } else {
      // A character the font lacks prints as the font's box.
      one.glyph = font.GlyphOf(character);
      x += font.Advance(one.glyph);
      const GlyphInk& ink = font.InkOf(one.glyph);
      // Ink right is inclusive, so adding 1 gives the first pixel past it: pen 10 with ink right 7
      // reaches 18, even when the advance of 6 only brings x to 16.
      if (ink.any) reach = std::max(reach, one.x + ink.right + 1);
    }
    reach = std::max(reach, x);
    placed.push_back(one);
  }
  return placed;
}

bool PrintsInvisibly(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c >= 0xD800 && c <= 0xDFFF) return true;
  // Masking with 0xFFFE catches the last two code points of every plane, such as U+FFFE, U+FFFF
  // and U+1FFFE.
  if ((c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF)) return true;
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x00A0, 0x00A0}, {0x00AD, 0x00AD}, {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD},
      {0x070F, 0x070F}, {0x08E2, 0x08E2}, {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x200F},
      {0x2028, 0x202F}, {0x205F, 0x2064}, {0x2066, 0x206F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF},
      {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  for (const auto& [first, last] : kRanges) {
    if (c >= first && c <= last) return true;
  }
  return false;
}

bool FontDraws(const GlyphFont& font, char32_t character) {
  if (PrintsInvisibly(character)) return false;
  const std::uint32_t glyph = font.GlyphOf(character);
  // Glyph 0 is the font's box, so a missing character is refused even when the box has ink.
  return glyph != 0 && font.InkOf(glyph).any;
}

}  // namespace mnemora
