/*
 * Keeps the password picture as a 415 x 39 RGB32 image and shows it inside a one-pixel frame.
 * FillBackground paints the back colour and then any background picture. PrintText lays a line out
 * through LayOutLine, which calls back into GlyphOf, Advance and InkOf. It renders the glyphs into
 * a two-level scratch image and stamps black into the area. Point reads and writes arrive in twips
 * and go through PixelOf. Every change calls Changed, which folds them into one repaint until
 * paintEvent runs.
 */
#include "window/picture_panel/PicturePanel.h"

#include <QChar>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/Error.h"
#include "resources/Resources.h"
#include "window/QtPictures.h"

namespace mnemora {
namespace {

constexpr std::int32_t kErrResourceNotFound = 326;

// Colours cross the surface with red in the low byte, green next and blue in the third byte;
// 0x0000FF becomes pure red, and ToBgr below is the inverse, with alpha dropped.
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
  // ColorAt answers in that same red-low order, so callers compare it with surface colours
  // directly.
  std::uint32_t ColorAt(std::int32_t x, std::int32_t y) const override { return ToBgr(image_.pixel(x, y)); }
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
};

QByteArray CompiledInFont() {
  const std::span<const unsigned char> file = PictureFontFile();
  return QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
}

// A two-level scratch image: glyphs rendered into it come out black or nothing,
// with the font's hinting for two levels, whatever the desktop's font settings.
QImage MonoImage(int width, int height) {
  // In MonoLSB, pixel x is bit (x & 7) of byte (x >> 3), lowest bit leftmost; index 0 is white (no
  // ink) and 1 is black, so fill(0) leaves no ink anywhere.
  QImage image(width, height, QImage::Format_MonoLSB);
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  image.fill(0);
  return image;
}

bool Inked(const QImage& mono, int x, int y) { return (mono.constScanLine(y)[x >> 3] >> (x & 7)) & 1; }

void SetInk(QImage& mono, int x, int y) {
  // Points off the image are dropped, so a space mark near the right edge is clipped rather than
  // written past the line.
  if (x < 0 || y < 0 || x >= mono.width() || y >= mono.height()) return;
  mono.scanLine(y)[x >> 3] |= static_cast<uchar>(1u << (x & 7));
}

// Positions are baseline pen points in scratch-image pixels; painting onto a mono image leaves
// only the two levels.
void DrawGlyphs(QImage& mono, const QRawFont& font, const QList<quint32>& glyphs, const QList<QPointF>& positions) {
  if (glyphs.isEmpty()) return;
  QGlyphRun run;
  run.setRawFont(font);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  QPainter painter(&mono);
  painter.setPen(QColor(0, 0, 0));
  painter.drawGlyphRun(QPointF(0, 0), run);
}

}  // namespace

PicturePanel::PicturePanel(QWidget* parent) : PicturePanel(CompiledInFont(), parent) {}

PicturePanel::PicturePanel(const QByteArray& fontFile, QWidget* parent)
    : QFrame(parent),
      area_(kAreaWidth, kAreaHeight, QImage::Format_RGB32),
      // Blank, the surface looks like the content area of a window: the base colour
      // that text boxes and lists show, not the grey of dialogs and buttons.
      backColor_(ToBgr(palette().color(QPalette::Base).rgb())),
      font_(fontFile, kFontPixelSize, QFont::PreferFullHinting) {
  // With an unreadable font, baseline, line height and space advance stay 0, and Layout places
  // nothing.
  if (font_.isValid()) {
    baseline_ = qRound(font_.ascent());
    lineHeight_ = qRound(font_.ascent() + font_.descent());
    spaceAdvance_ = Advance(GlyphOf(U' '));
  }
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(kBorderWidth);
  resize(kOuterWidth, kOuterHeight);
  FillBackground();
}

PicturePanel::~PicturePanel() = default;

QSize PicturePanel::sizeHint() const { return {kOuterWidth, kOuterHeight}; }

// Back colour first, then the background picture over the top-left, clipped to the area; a 500 x
// 50 picture copies 415 x 39. Printed text and set points are wiped.
void PicturePanel::FillBackground() {
  area_.fill(ToQRgb(backColor_));
  if (background_) {
    const int width = std::min(background_->Width(), kAreaWidth);
    const int height = std::min(background_->Height(), kAreaHeight);
    const auto* image = dynamic_cast<const ImagePicture*>(background_.get());
    for (int y = 0; y < height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(area_.scanLine(y));
      if (image != nullptr) {
        // Pictures from LoadBitmap101 are already RGB32, the area's format, so each line is one
        // block copy; other pictures go pixel by pixel through ColorAt.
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
  // The next PrintText starts again on the top line at x 0.
  printPosition_ = QPoint(0, 0);
}

void PicturePanel::SetBackgroundPicture(PictureHandle picture) {
  background_ = std::move(picture);
  FillBackground();
}

void PicturePanel::SetBackColor(std::uint32_t color) {
  // Only the low 24 bits are kept.
  backColor_ = color & 0xFFFFFF;
  FillBackground();
}

std::uint32_t PicturePanel::GlyphOf(char32_t character) const {
  const auto known = glyphs_.find(character);
  if (known != glyphs_.end()) return known->second;
  // A character the font lacks yields glyph 0 (value(0)'s default), and that miss is cached too.
  const quint32 glyph = font_.glyphIndexesForString(QString::fromUcs4(&character, 1)).value(0);
  return glyphs_.emplace(character, glyph).first->second;
}

int PicturePanel::Advance(std::uint32_t glyph) const {
  const auto known = advances_.find(glyph);
  if (known != advances_.end()) return known->second;
  // Whole-pixel steps: every copy of a character is the same pixels.
  const int advance = qRound(font_.advancesForGlyphIndexes(QList<quint32>{glyph}).value(0).x());
  return advances_.emplace(glyph, advance).first->second;
}

const GlyphInk& PicturePanel::InkOf(std::uint32_t glyph) const {
  const auto known = inks_.find(glyph);
  if (known != inks_.end()) return known->second;
  // Rendered alone with room on every side; at a whole-pixel position a glyph
  // is the same pixels wherever it is printed.
  const int pen = 2 * kFontPixelSize;
  // The scratch is 135 x 81 pixels with the pen at x 54 on baseline y 54. Ink edges are columns
  // relative to the pen: ink from x 56 to 66 gives left 2 and right 12. A glyph with no ink keeps
  // any false.
  QImage mono = MonoImage(5 * kFontPixelSize, 3 * kFontPixelSize);
  DrawGlyphs(mono, font_, {glyph}, {QPointF(pen, 2 * kFontPixelSize)});
  GlyphInk ink;
  for (int y = 0; y < mono.height(); ++y) {
    for (int x = 0; x < mono.width(); ++x) {
      if (!Inked(mono, x, y)) continue;
      ink.left = ink.any ? std::min(ink.left, x - pen) : x - pen;
      ink.right = ink.any ? std::max(ink.right, x - pen) : x - pen;
      ink.any = true;
    }
  }
  return inks_.emplace(glyph, ink).first->second;
}

std::vector<PlacedCharacter> PicturePanel::Layout(const std::string& utf8Text, int& reach) const {
  // Set first, so an invalid font reports reach 0 and PrintedWidth 0.
  reach = 0;
  if (!font_.isValid()) return {};
  // Decoded to code points before layout, so a character outside the Basic Multilingual Plane is
  // one unit, not a surrogate pair.
  const QList<uint> ucs4 = QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size())).toUcs4();
  const std::u32string text(ucs4.begin(), ucs4.end());
  return LayOutLine(text, *this, reach);
}

void PicturePanel::PrintText(const std::string& utf8Text) {
  int reach = 0;
  const std::vector<PlacedCharacter> placed = Layout(utf8Text, reach);
  if (!placed.empty()) {
    // One full-area scratch collects every glyph, so they are drawn in a single run.
    QImage mono = MonoImage(kAreaWidth, kAreaHeight);
    const int baseline = printPosition_.y() + baseline_;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    for (const PlacedCharacter& one : placed) {
      const int x = printPosition_.x() + one.x;
      if (x >= kAreaWidth) break;  // clipped at the edge
      if (one.spaceMark) {
        // Space marks go straight into the scratch as ink bits instead of through the font.
        DrawSpaceMark(x, baseline, spaceAdvance_, [&mono](int px, int py) { SetInk(mono, px, py); });
      } else {
        glyphs.append(one.glyph);
        positions.append(QPointF(x, baseline));
      }
    }
    DrawGlyphs(mono, font_, glyphs, positions);
    // Pure black whatever the desktop's text colour: only black counts as ink,
    // and a light theme colour would sample as an empty picture.
    const QRgb black = ToQRgb(kColorBlack);
    // Only inked pixels are overwritten; the background shows everywhere else.
    for (int y = 0; y < kAreaHeight; ++y) {
      auto* line = reinterpret_cast<QRgb*>(area_.scanLine(y));
      for (int x = 0; x < kAreaWidth; ++x) {
        if (Inked(mono, x, y)) line[x] = black;
      }
    }
  }
  // The line advances even when nothing was placed (empty text or unreadable font) and always
  // returns to x 0.
  printPosition_ = QPoint(0, printPosition_.y() + lineHeight_);
  Changed();
}

std::int32_t PicturePanel::PrintedWidth(const std::string& utf8Text) const {
  // The pen's last step, or a glyph's ink reaching beyond it: either one
  // clipped loses part of the password.
  int reach = 0;
  Layout(utf8Text, reach);
  // Reach is in pixels; at 15 twips per pixel a reach of 200 reports 3000 twips.
  return reach * kTwipsPerPixel;
}

bool PicturePanel::CanDraw(char32_t character) const {
  // A space is always drawable because it prints its own mark; values past 0x10FFFF are not
  // Unicode.
  if (character == U' ') return true;
  if (character > 0x10FFFF || !font_.isValid()) return false;
  return font_.supportsCharacter(static_cast<uint>(character)) && FontDraws(*this, character);
}

bool PicturePanel::PixelOf(std::int32_t x, std::int32_t y, int& px, int& py) {
  px = TwipsToPixels(x);
  py = TwipsToPixels(y);
  // Negative coordinates count as outside, as do those at or past the area's width or height.
  return px >= 0 && py >= 0 && px < kAreaWidth && py < kAreaHeight;
}

std::int32_t PicturePanel::ReadPoint(std::int32_t x, std::int32_t y) const {
  int px = 0, py = 0;
  if (!PixelOf(x, y, px, py)) return kPointOutside;
  return static_cast<std::int32_t>(ToBgr(area_.pixel(px, py)));
}

void PicturePanel::ReadPoints(std::span<const TwipPoint> points, std::span<std::int32_t> colors) const {
  // Rows are read straight from the image bits rather than one pixel() call per point; only as
  // many points as both spans hold are answered.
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
  // Loaded once and shared thereafter; a failed load caches nothing, so each later call tries
  // again and throws Error 326 again if it still fails.
  if (!bitmap101_) {
    QImage image(QString::fromLatin1(kBitmap101Resource));
    if (image.isNull()) {
      throw Error(kErrResourceNotFound, "PicturePanel.LoadBitmap101()",
                  "Resource with identifier '101' not found");
    }
    // Converted to RGB32 so FillBackground can copy its lines whole.
    bitmap101_ = std::make_shared<ImagePicture>(image.convertToFormat(QImage::Format_RGB32));
  }
  return bitmap101_;
}

void PicturePanel::paintEvent(QPaintEvent* event) {
  // Cleared before painting, so any change after this point requests a fresh update.
  repaintPending_ = false;
  QFrame::paintEvent(event);
  QPainter painter(this);
  const qreal ratio = devicePixelRatioF();
  // Whole-number scaling keeps every dot square; other ratios blend a little.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, ratio != std::floor(ratio));
  // The target is the frame's inside at 415 x 39 device-independent pixels, one image pixel to
  // each, scaled by the painter on dense screens.
  painter.drawImage(QRect(contentsRect().topLeft(), QSize(kAreaWidth, kAreaHeight)), area_);
}

}  // namespace mnemora
