#pragma once
// The picture surface a password is printed on and drawn into, with exactly the
// operations the raster needs. Coordinates are in twips from the drawing area's
// top-left corner; colours are 0x00BBGGRR values.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace mnemora {

// Every surface converts twips to pixels the same way, for reading and setting
// alike, whatever the screen: a raster then means the same pixels everywhere, and
// a redrawn dot lands on the pixel that was sampled.
inline constexpr std::int32_t kTwipsPerPixel = 15;
constexpr std::int32_t TwipsToPixels(std::int32_t twips) {
  // Floor division, so that a negative twip never lands on pixel 0.
  return twips >= 0 ? twips / kTwipsPerPixel : -((-twips + kTwipsPerPixel - 1) / kTwipsPerPixel);
}

inline constexpr std::uint32_t kColorBlack = 0x000000;
inline constexpr std::uint32_t kColorWhite = 0xFFFFFF;
inline constexpr std::int32_t kPointOutside = -1;  // what reading outside the drawing area gives

// A picture a surface can show as its background, drawn unscaled from the
// top-left corner. The surface that loaded it knows its concrete kind.
class Picture {
 public:
  virtual ~Picture() = default;
  virtual std::int32_t Width() const = 0;   // pixels
  virtual std::int32_t Height() const = 0;  // pixels
  // 0x00BBGGRR of the pixel at (x, y), 0 <= x < Width(), 0 <= y < Height().
  virtual std::uint32_t ColorAt(std::int32_t x, std::int32_t y) const = 0;
};
using PictureHandle = std::shared_ptr<const Picture>;

struct TwipPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};

class PictureSurface {
 public:
  virtual ~PictureSurface() = default;

  // Erases everything drawn, leaving the background picture (or the back colour),
  // and puts the print position at (0, 0).
  virtual void Clear() = 0;
  // Shows the picture, or none (nullptr), as the drawing area's background.
  virtual void SetBackgroundPicture(PictureHandle picture) = 0;
  // Changes the back colour and fills the drawing area with it.
  virtual void SetBackColor(std::uint32_t color) = 0;
  // Prints the text on one line at the print position, in the fore colour and
  // the surface's font; clipped at the drawing area's edge.
  virtual void PrintText(const std::string& utf8Text) = 0;
  // The colour of the pixel at (x, y); kPointOutside outside the drawing area.
  virtual std::int32_t ReadPoint(std::int32_t x, std::int32_t y) const = 0;
  // Sets the pixel at (x, y), one pixel wide; nothing happens outside.
  virtual void SetPoint(std::int32_t x, std::int32_t y, std::uint32_t color) = 0;
  // The picture of bitmap resource 101, for use as the background picture.
  virtual PictureHandle LoadBitmap101() = 0;
  // How far the text reaches, in twips from the left edge, when printed on one
  // line in the surface's font: the same on every screen.
  virtual std::int32_t PrintedWidth(const std::string& utf8Text) const = 0;
  // The drawing area's width in twips.
  virtual std::int32_t AreaWidth() const = 0;
  // True when printing the character leaves ink a person can read back: its own
  // glyph in the surface's font (never one borrowed from another font), or the
  // mark a space prints. False for controls and for characters the font has no
  // glyph for, or only a blank one: such a password would be stored as a box or
  // as nothing.
  virtual bool CanDraw(char32_t character) const = 0;

  // Reading many points at once: colors[k] = ReadPoint(points[k]). A surface
  // overrides it to read its drawing area once instead of point by point.
  virtual void ReadPoints(std::span<const TwipPoint> points, std::span<std::int32_t> colors) const {
    for (std::size_t k = 0; k < points.size() && k < colors.size(); ++k) {
      colors[k] = ReadPoint(points[k].X, points[k].Y);
    }
  }
};

// True when the whole text, printed from the left edge, lies inside the drawing
// area: nothing of it would be clipped.
inline bool FitsDrawingArea(const PictureSurface& surface, const std::string& utf8Text) {
  return surface.PrintedWidth(utf8Text) <= surface.AreaWidth();
}

// The first character of the text the surface cannot draw, in text order; a
// byte sequence that is not well-formed UTF-8 counts as an undrawable U+FFFD.
// nullopt when every character can be drawn.
std::optional<char32_t> FirstUndrawableCharacter(const PictureSurface& surface, const std::string& utf8Text);

// How many characters always fit the drawing area, whichever printable ASCII
// characters (space included) they are: every text of at most this many of
// them fits, and some text of one more does not.
int MaxPasswordCharacters(const PictureSurface& surface);

}  // namespace mnemora
