#pragma once
// How every picture surface lays out the one line a password prints on,
// whatever toolkit draws the glyphs: each character alone from the font's own
// glyph at whole-pixel steps (no shaping with its neighbours, no other font),
// and each space as a small mark of its own, so that spaces can be counted.

#include <cstdint>
#include <string_view>
#include <vector>

namespace mnemora {

// Where a glyph's ink lies, in pixels from its pen position (inclusive).
struct GlyphInk {
  bool any = false;
  int left = 0;
  int right = 0;
};

// What a surface's font tells of its glyphs; glyph 0 is the font's box.
class GlyphFont {
 public:
  virtual std::uint32_t GlyphOf(char32_t character) const = 0;
  // Whole pixels: every copy of a character is the same pixels.
  virtual int Advance(std::uint32_t glyph) const = 0;
  virtual const GlyphInk& InkOf(std::uint32_t glyph) const = 0;

 protected:
  ~GlyphFont() = default;
};

// One printed character: its glyph, or the space mark, at its pen position.
struct PlacedCharacter {
  int x = 0;  // pixels from the start of the line
  bool spaceMark = false;
  std::uint32_t glyph = 0;
};

// Where each character goes; `reach` is how far the line reaches, past its pen
// steps or its ink, in pixels: clipping either loses part of the password.
std::vector<PlacedCharacter> LayOutLine(std::u32string_view text, const GlyphFont& font, int& reach);

// Characters that print no ink of their own in running text, whatever glyph a
// font may give them: controls, format marks (a soft hyphen, joiners, direction
// marks), spaces other than the plain one, line and paragraph separators,
// surrogates and code points that are not characters. Stored, they would be invisible.
bool PrintsInvisibly(char32_t character);

// True when the font prints the character with ink of its own glyph.
bool FontDraws(const GlyphFont& font, char32_t character);

// The space mark: a small open box hanging just below the baseline, a thin
// floor with short walls, narrower than a letter and clear of the underscore.
// Walls are two pixels wide so that sampling, which passes over every fourth
// pixel column, always keeps them; the floor is one pixel, as every pixel row
// is sampled. `setInk(x, y)` inks one pixel (clipping is the caller's).
template <class SetInk>
void DrawSpaceMark(int x, int baseline, int spaceAdvance, SetInk&& setInk) {
  constexpr int kWallHeight = 4;
  constexpr int kWallWidth = 2;
  const int inset = spaceAdvance / 4;
  const int left = x + inset;
  const int right = x + spaceAdvance - inset - 1;
  const int floor = baseline + 1;
  for (int px = left; px <= right; ++px) setInk(px, floor);
  for (int dy = 1; dy < kWallHeight; ++dy) {
    for (int dx = 0; dx < kWallWidth; ++dx) {
      setInk(left + dx, floor - dy);
      setInk(right - dx, floor - dy);
    }
  }
}

}  // namespace mnemora
