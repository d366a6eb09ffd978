#include "window/surface/PicturePanel.h"

#include <QFontMetrics>
#include <QRawFont>
#include <QPaintEvent>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/Error.h"
#include "resources/Resources.h"

namespace mnemora {
namespace {

constexpr std::int32_t kErrResourceNotFound = 326;

QRgb ToQRgb(std::uint32_t bgr) {
  return qRgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
              static_cast<int>((bgr >> 16) & 0xFF));
}

std::uint32_t ToBgr(QRgb rgb) {
  return static_cast<std::uint32_t>(qRed(rgb)) | static_cast<std::uint32_t>(qGreen(rgb)) << 8 |
         static_cast<std::uint32_t>(qBlue(rgb)) << 16;
}

// A picture loaded by this surface: kept in the drawing area's own format so
// showing it is a plain copy.
class ImagePicture final : public Picture {
 public:
  explicit ImagePicture(QImage image) : image_(std::move(image)) {}
  std::int32_t Width() const override { return image_.width(); }
  std::int32_t Height() const override { return image_.height(); }
  std::uint32_t ColorAt(std::int32_t x, std::int32_t y) const override { return ToBgr(image_.pixel(x, y)); }
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
};

QFont MakePasswordFont() {
  // Hinting and anti-aliasing are set explicitly: the desktop's font settings
  // would otherwise decide which pixels are pure black.
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(PicturePanel::kFontPixelSize);
  font.setWeight(QFont::Bold);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  return font;
}

}  // namespace

PicturePanel::PicturePanel(QWidget* parent)
    : QFrame(parent),
      area_(kAreaWidth, kAreaHeight, QImage::Format_RGB32),
      // Blank, the surface looks like the content area of a window: the base colour
      // that text boxes and lists show, not the grey of dialogs and buttons.
      backColor_(ToBgr(palette().color(QPalette::Base).rgb())),
      font_(MakePasswordFont()),
      fontAscent_(QFontMetrics(font_).ascent()),
      lineHeight_(QFontMetrics(font_).height()) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(kBorderWidth);
  resize(kOuterWidth, kOuterHeight);
  FillBackground();
}

PicturePanel::~PicturePanel() = default;

QSize PicturePanel::sizeHint() const { return {kOuterWidth, kOuterHeight}; }

void PicturePanel::FillBackground() {
  area_.fill(ToQRgb(backColor_));
  if (background_) {
    const int width = std::min(background_->Width(), kAreaWidth);
    const int height = std::min(background_->Height(), kAreaHeight);
    const auto* image = dynamic_cast<const ImagePicture*>(background_.get());
    for (int y = 0; y < height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(area_.scanLine(y));
      if (image != nullptr) {
        std::memcpy(line, image->Image().constScanLine(y), static_cast<std::size_t>(width) * sizeof(QRgb));
      } else {
        for (int x = 0; x < width; ++x) line[x] = ToQRgb(background_->ColorAt(x, y));
      }
    }
  }
  Changed();
}

// One repaint request covers every change until the next paint: a redrawing
// sets thousands of points.
void PicturePanel::Changed() {
  if (repaintPending_) return;
  repaintPending_ = true;
  update();
}

void PicturePanel::Clear() {
  FillBackground();
  printPosition_ = QPoint(0, 0);
}

void PicturePanel::SetBackgroundPicture(PictureHandle picture) {
  background_ = std::move(picture);
  FillBackground();
}

void PicturePanel::SetBackColor(std::uint32_t color) {
  backColor_ = color & 0xFFFFFF;
  FillBackground();
}

void PicturePanel::PrintText(const std::string& utf8Text) {
  const QString text = QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
  if (!text.isEmpty()) {
    QPainter painter(&area_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font_);
    // Pure black whatever the desktop's text colour: only black counts as ink,
    // and a light theme colour would sample as an empty picture.
    painter.setPen(QColor(ToQRgb(kColorBlack)));
    painter.drawText(printPosition_ + QPoint(0, fontAscent_), text);
  }
  printPosition_ = QPoint(0, printPosition_.y() + lineHeight_);
  Changed();
}

std::int32_t PicturePanel::PrintedWidth(const std::string& utf8Text) const {
  const QString text = QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
  if (text.isEmpty()) return 0;
  // The pen advances past the last glyph, but a glyph's ink may reach beyond its
  // advance; either one clipped loses part of the password.
  const QFontMetrics metrics(font_);
  const int reach = std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
  return reach * kTwipsPerPixel;
}

bool PicturePanel::PixelOf(std::int32_t x, std::int32_t y, int& px, int& py) {
  px = TwipsToPixels(x);
  py = TwipsToPixels(y);
  return px >= 0 && py >= 0 && px < kAreaWidth && py < kAreaHeight;
}

std::int32_t PicturePanel::ReadPoint(std::int32_t x, std::int32_t y) const {
  int px = 0, py = 0;
  if (!PixelOf(x, y, px, py)) return kPointOutside;
  return static_cast<std::int32_t>(ToBgr(area_.pixel(px, py)));
}

void PicturePanel::ReadPoints(std::span<const TwipPoint> points, std::span<std::int32_t> colors) const {
  const uchar* bits = area_.constBits();
  const qsizetype stride = area_.bytesPerLine();
  for (std::size_t k = 0; k < points.size() && k < colors.size(); ++k) {
    int px = 0, py = 0;
    if (!PixelOf(points[k].X, points[k].Y, px, py)) {
      colors[k] = kPointOutside;
      continue;
    }
    const auto* line = reinterpret_cast<const QRgb*>(bits + py * stride);
    colors[k] = static_cast<std::int32_t>(ToBgr(line[px]));
  }
}

void PicturePanel::SetPoint(std::int32_t x, std::int32_t y, std::uint32_t color) {
  int px = 0, py = 0;
  if (!PixelOf(x, y, px, py)) return;
  reinterpret_cast<QRgb*>(area_.scanLine(py))[px] = ToQRgb(color);
  Changed();
}

PictureHandle PicturePanel::LoadBitmap101() {
  if (!bitmap101_) {
    QImage image(QString::fromLatin1(kBitmap101Resource));
    if (image.isNull()) {
      throw Error(kErrResourceNotFound, "PicturePanel.LoadBitmap101()",
                  "Resource with identifier '101' not found");
    }
    bitmap101_ = std::make_shared<ImagePicture>(image.convertToFormat(QImage::Format_RGB32));
  }
  return bitmap101_;
}

void PicturePanel::paintEvent(QPaintEvent* event) {
  repaintPending_ = false;
  QFrame::paintEvent(event);
  QPainter painter(this);
  const qreal ratio = devicePixelRatioF();
  // Whole-number scaling keeps every dot square; other ratios blend a little.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, ratio != std::floor(ratio));
  painter.drawImage(QRect(contentsRect().topLeft(), QSize(kAreaWidth, kAreaHeight)), area_);
}

bool PicturePanel::CanDraw(char32_t character) const {
  // The one font file the password prints in, not the fonts the toolkit would fall back to.
  return QRawFont::fromFont(font_).supportsCharacter(static_cast<uint>(character));
}

}  // namespace mnemora
