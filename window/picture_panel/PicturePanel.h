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

#include "picture/PictureSurface.h"

class QPaintEvent;

namespace mnemora {

class PicturePanel : public QFrame, public PictureSurface {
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
  // One printed character: its glyph (or the space mark) and its pen position.
  struct Placed {
    quint32 glyph = 0;
    bool spaceMark = false;
    int x = 0;  // pixels from the start of the line
  };
  // How far a glyph's ink reaches, in pixels from its pen position.
  struct Ink {
    bool any = false;
    int left = 0;
    int right = 0;  // last inked column
  };

  void FillBackground();
  void Changed();
  // The pixel of a twip point; false when it lies outside the drawing area.
  static bool PixelOf(std::int32_t x, std::int32_t y, int& px, int& py);
  // Where each character of the text goes; `reach` is how far the line reaches
  // past its ink and its pen steps, in pixels.
  std::vector<Placed> Layout(const std::string& utf8Text, int& reach) const;
  // The font's own glyph for the character alone (0 when it has none).
  quint32 GlyphOf(char32_t character) const;
  int Advance(quint32 glyph) const;
  const Ink& InkOf(quint32 glyph) const;
  void DrawSpaceMark(QImage& target, int x, int baseline) const;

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
  mutable std::unordered_map<quint32, Ink> inks_;
  mutable std::unordered_map<quint32, int> advances_;
  bool repaintPending_ = false;
};

}  // namespace mnemora
