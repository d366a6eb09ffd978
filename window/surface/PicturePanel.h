#pragma once
// The window's password picture: a framed panel whose drawing area is held as an
// off-screen image. Everything is drawn into that image at 15 twips per pixel,
// whatever the screen; painting shows it, scaled on high-density screens.

#include <QFont>
#include <QFrame>
#include <QImage>
#include <QPoint>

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
  // Passwords print in Liberation Sans Bold at 27 pixels (20.25 points at 96 dpi).
  static constexpr int kFontPixelSize = 27;

  explicit PicturePanel(QWidget* parent = nullptr);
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
  // The font passwords are printed in.
  const QFont& PasswordFont() const { return font_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void FillBackground();
  void Changed();
  // The pixel of a twip point; false when it lies outside the drawing area.
  static bool PixelOf(std::int32_t x, std::int32_t y, int& px, int& py);

  QImage area_;
  std::uint32_t backColor_;
  PictureHandle background_;
  PictureHandle bitmap101_;
  QPoint printPosition_;  // pixels
  QFont font_;
  int fontAscent_;
  int lineHeight_;
  bool repaintPending_ = false;
};

}  // namespace mnemora
