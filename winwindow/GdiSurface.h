#pragma once
// The password picture on Windows: the drawing area held in a GDI DIB section
// (32 bits a pixel, top-down), drawn at 15 twips a pixel whatever the screen, as
// every surface does. Text prints as the Qt surface prints it: each character
// the font's own glyph at a whole-pixel step, a space as a small open box, in
// pure black without anti-aliasing, so that only the glyphs' own pixels sample
// as ink. The window shows the area through Dc(), scaled for the monitor.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "picture/LineLayout.h"
#include "picture/PictureSurface.h"

namespace mnemora::win {

class GdiSurface : public PictureSurface, private GlyphFont {
 public:
  // The outer size at 96 dpi is 6255 x 615 twips; a one-pixel border leaves the
  // drawing area.
  static constexpr int kOuterWidth = 417;
  static constexpr int kOuterHeight = 41;
  static constexpr int kBorderWidth = 1;
  static constexpr int kAreaWidth = kOuterWidth - 2 * kBorderWidth;    // 415
  static constexpr int kAreaHeight = kOuterHeight - 2 * kBorderWidth;  // 39
  // 20.25 points at 96 dpi, as a character height.
  static constexpr int kFontPixelSize = 27;

  // `resources` is the module that holds bitmap 101. `faceName` is the font's
  // family; `backColor` the blank area's colour (0x00BBGGRR).
  GdiSurface(HINSTANCE resources, const wchar_t* faceName, std::uint32_t backColor);
  ~GdiSurface() override;
  GdiSurface(const GdiSurface&) = delete;
  GdiSurface& operator=(const GdiSurface&) = delete;

  // PictureSurface
  void Clear() override;
  void SetBackgroundPicture(PictureHandle picture) override;
  void SetBackColor(std::uint32_t color) override;
  void PrintText(const std::string& utf8Text) override;
  std::int32_t ReadPoint(std::int32_t x, std::int32_t y) const override;
  void SetPoint(std::int32_t x, std::int32_t y, std::uint32_t color) override;
  PictureHandle LoadBitmap101() override;
  std::int32_t PrintedWidth(const std::string& utf8Text) const override;
  std::int32_t AreaWidth() const override { return kAreaWidth * kTwipsPerPixel; }
  bool CanDraw(char32_t character) const override;
  void ReadPoints(std::span<const TwipPoint> points, std::span<std::int32_t> colors) const override;

  // The memory DC holding the drawing area (kAreaWidth x kAreaHeight).
  HDC Dc() const { return dc_; }
  std::uint32_t BackColor() const { return backColor_; }
  // Called after every change, to have the area shown again.
  void OnChanged(std::function<void()> changed) { changed_ = std::move(changed); }

 private:

  void FillBackground();
  void Changed();
  static bool PixelOf(std::int32_t x, std::int32_t y, int& px, int& py);
  // GlyphFont: the font's own glyph for a character; its box (glyph 0) when it has none.
  std::uint32_t GlyphOf(char32_t character) const override;
  int Advance(std::uint32_t glyph) const override;
  const GlyphInk& InkOf(std::uint32_t glyph) const override;
  // Where each character of the text goes (see LayOutLine).
  std::vector<PlacedCharacter> Layout(const std::string& utf8Text, int& reach) const;
  void SetInk(int x, int y);

  HINSTANCE resources_;
  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
  std::uint32_t* bits_ = nullptr;  // 0x00RRGGBB, row after row from the top
  std::uint32_t backColor_;
  PictureHandle background_;
  PictureHandle bitmap101_;
  int printY_ = 0;
  int baseline_ = 0;
  int lineHeight_ = 0;
  int spaceAdvance_ = 0;
  mutable std::map<std::uint32_t, int> advances_;
  mutable std::map<std::uint32_t, GlyphInk> inks_;
  std::function<void()> changed_;
};

}  // namespace mnemora::win
