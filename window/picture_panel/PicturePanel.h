#pragma once
// The window's password picture: a framed panel whose drawing area is held as an
// off-screen image. Everything is drawn into that image at 15 twips per pixel,
// whatever the screen; painting shows it, scaled on high-density screens.
//
// Passwords print in one font only, given as the bytes of its file (the one
// compiled into the program unless another is named): no character is ever
// drawn from another font. Each character is drawn alone, one after the other
// at whole-pixel steps, so no ligature, kerning or contextual form can merge or
// change characters. Glyphs are rendered two-level (black or nothing) with the
// font's hinting. A space prints a small open box of its own.

#include <QByteArray>
#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <unordered_map>
#include <vector>

#include "picture/LineLayout.h"
#include "picture/PictureSurface.h"

class QPaintEvent;

namespace mnemora {

class PicturePanel : public QFrame, public PictureSurface, private GlyphFont {
  Q_OBJECT

 public:
  // Outer size in device-independent pixels: 6255 x 615 twips.
  static constexpr int kOuterWidth = 417;
  static constexpr int kOuterHeight = 41;
  static constexpr int kBorderWidth = 1;
  // The drawing area: the outer size less the border on each side.
  static constexpr int kAreaWidth = kOuterWidth - 2 * kBorderWidth;    // 415
  static constexpr int kAreaHeight = kOuterHeight - 2 * kBorderWidth;  // 39
  // Passwords print at 27 pixels (20.25 points at 96 dpi).
  static constexpr int kFontPixelSize = 27;

  // Prints in the picture font compiled into the program.
  explicit PicturePanel(QWidget* parent = nullptr);
  // Prints in the font of this TrueType or OpenType file instead (a font that
  // cannot be read draws nothing and can draw no character).
  explicit PicturePanel(const QByteArray& fontFile, QWidget* parent = nullptr);
  ~PicturePanel() override;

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

  // The drawing area as it stands (kAreaWidth x kAreaHeight, one pixel per 15 twips).
  const QImage& DrawingArea() const { return area_; }
  std::uint32_t BackColor() const { return backColor_; }
  // The font passwords are printed in, at its pixel size.
  const QRawFont& PasswordFont() const { return font_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void FillBackground();
  void Changed();
  // The pixel of a twip point; false when it lies outside the drawing area.
  static bool PixelOf(std::int32_t x, std::int32_t y, int& px, int& py);
  // Where each character of the text goes (see LayOutLine).
  std::vector<PlacedCharacter> Layout(const std::string& utf8Text, int& reach) const;
  // GlyphFont: the font's own glyph for the character alone (0 when it has none).
  std::uint32_t GlyphOf(char32_t character) const override;
  int Advance(std::uint32_t glyph) const override;
  const GlyphInk& InkOf(std::uint32_t glyph) const override;

  QImage area_;
  std::uint32_t backColor_;
  PictureHandle background_;
  PictureHandle bitmap101_;
  QPoint printPosition_;  // pixels
  QRawFont font_;
  int baseline_ = 0;    // pixels below the print position
  int lineHeight_ = 0;  // pixels
  int spaceAdvance_ = 0;
  mutable std::unordered_map<char32_t, quint32> glyphs_;
  mutable std::unordered_map<quint32, GlyphInk> inks_;
  mutable std::unordered_map<quint32, int> advances_;
  bool repaintPending_ = false;
};

}  // namespace mnemora
