/*
 * Implements the password picture over a top-down 32-bit DIB section that is selected into a
 * memory DC together with a bold, non-antialiased font. Glyphs are drawn through GDI while fills,
 * space marks and points are written straight into bits_, so each direct read or write first calls
 * GdiFlush to let batched GDI output land. Text goes through Layout, which turns UTF-8 into UTF-32
 * and has LayOutLine place it using GlyphOf, Advance and InkOf, whose results are cached per
 * glyph. Colours cross the interface as 0x00BBGGRR and are swapped to the DIB's 0x00RRGGBB at each
 * boundary. Every change ends in Changed, which calls the OnChanged callback.
 */
#include "winwindow/GdiSurface.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/Error.h"
#include "winwindow/ResourceIds.h"
#include "winwindow/WideText.h"

namespace mnemora::win {
namespace {

constexpr std::int32_t kErrResourceNotFound = 326;
constexpr std::int32_t kErrOutOfResources = 7;

// The DIB holds 0x00RRGGBB; the surface speaks 0x00BBGGRR.
constexpr std::uint32_t SwapRedBlue(std::uint32_t color) {
  // Swaps the low and high bytes and keeps the middle one: 0x00112233 becomes 0x00332211, and
  // applying it twice gives back the input; any top byte is dropped.
  return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

// A picture loaded by this surface, kept in the drawing area's pixel order so that
// showing it is a plain copy of its rows.
class DibPicture final : public Picture {
 public:
  DibPicture(int width, int height, std::vector<std::uint32_t> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}
  std::int32_t Width() const override { return width_; }
  std::int32_t Height() const override { return height_; }
  // Pixels are kept in DIB order, so reading swaps them back to BGR; callers must keep x in [0,
  // Width) and y in [0, Height).
  std::uint32_t ColorAt(std::int32_t x, std::int32_t y) const override {
    return SwapRedBlue(pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                               static_cast<std::size_t>(x)] &
                       0xFFFFFF);
  }
  // Row y in the same layout as a row of bits_, which lets FillBackground copy it with memcpy.
  const std::uint32_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
};

// Joins a high surrogate followed by a low one into one code point, e.g. 0xD83D 0xDE00 gives
// 0x1F600; an unpaired surrogate is kept as its own value.
std::u32string ToUtf32(const std::wstring& text) {
  std::u32string characters;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<char16_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(text[++i]) - 0xDC00);
    }
    characters.push_back(c);
  }
  return characters;
}

BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

GdiSurface::GdiSurface(HINSTANCE resources, const wchar_t* faceName, std::uint32_t backColor)
    : resources_(resources), backColor_(backColor & 0xFFFFFF) {
  dc_ = CreateCompatibleDC(nullptr);
  BITMAPINFO info = TopDown32(kAreaWidth, kAreaHeight);
  void* bits = nullptr;
  // bits receives the DIB's pixel memory, which bits_ will point to; the DIB is only attempted
  // when the DC exists.
  dib_ = dc_ ? CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  // Pure black ink: no anti-aliased or ClearType edge may sample as ink, nor may
  // a missing black pixel depend on the desktop's smoothing settings.
  font_ = CreateFontW(-kFontPixelSize, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_TT_PRECIS,
                      CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, faceName);
  // A throwing constructor gets no destructor call, so whichever of the three objects was made is
  // released here before throwing.
  if (dib_ == nullptr || font_ == nullptr) {
    if (font_) DeleteObject(font_);
    if (dib_) DeleteObject(dib_);
    if (dc_) DeleteDC(dc_);
    throw Error(kErrOutOfResources, "GdiSurface", "Out of graphics resources for the password picture");
  }
  bits_ = static_cast<std::uint32_t*>(bits);
  // The previous bitmap and font are kept so the destructor can select them back before deleting
  // the DIB and font.
  previousBitmap_ = SelectObject(dc_, dib_);
  previousFont_ = SelectObject(dc_, font_);
  // Baseline alignment makes the y passed to ExtTextOutW the baseline, which is why PrintText adds
  // baseline_ to printY_; transparent mode leaves pixels around each glyph untouched.
  SetTextAlign(dc_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, RGB(0, 0, 0));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc_, &metrics);
  baseline_ = metrics.tmAscent;
  // Lines step by ascent plus descent, with no external leading.
  lineHeight_ = metrics.tmAscent + metrics.tmDescent;
  // Needs the font already selected into dc_, since GlyphOf and Advance query it; the space's
  // advance sizes the space mark.
  spaceAdvance_ = Advance(GlyphOf(U' '));
  FillBackground();
}

GdiSurface::~GdiSurface() {
  SelectObject(dc_, previousFont_);
  SelectObject(dc_, previousBitmap_);
  DeleteObject(font_);
  DeleteObject(dib_);
  DeleteDC(dc_);
}

void GdiSurface::FillBackground() {
  // Flushes GDI's batch so pending glyph output cannot land on top of the fresh fill.
  GdiFlush();
  std::fill_n(bits_, kAreaWidth * kAreaHeight, SwapRedBlue(backColor_));
  if (background_) {
    // A picture larger than the area is cropped at the right and bottom; a smaller one leaves the
    // back colour showing beyond its edges.
    const int width = std::min(background_->Width(), kAreaWidth);
    const int height = std::min(background_->Height(), kAreaHeight);
    // A DibPicture already holds rows in DIB order and is copied row by row; any other Picture is
    // read pixel by pixel and swapped.
    const auto* dib = dynamic_cast<const DibPicture*>(background_.get());
    for (int y = 0; y < height; ++y) {
      std::uint32_t* line = bits_ + static_cast<std::size_t>(y) * kAreaWidth;
      if (dib != nullptr) {
        std::memcpy(line, dib->Row(y), static_cast<std::size_t>(width) * sizeof(std::uint32_t));
      } else {
        for (int x = 0; x < width; ++x) line[x] = SwapRedBlue(background_->ColorAt(x, y));
      }
    }
  }
  Changed();
}

void GdiSurface::Changed() {
  if (changed_) changed_();
}

void GdiSurface::Clear() {
  FillBackground();
  printY_ = 0;
}

void GdiSurface::SetBackgroundPicture(PictureHandle picture) {
  background_ = std::move(picture);
  FillBackground();
}

void GdiSurface::SetBackColor(std::uint32_t color) {
  backColor_ = color & 0xFFFFFF;
  FillBackground();
}

std::uint32_t GdiSurface::GlyphOf(char32_t character) const {
  // Characters beyond the Basic Multilingual Plane, and ones the font lacks (marked 0xFFFF by
  // GGI_MARK_NONEXISTING_GLYPHS), map to glyph 0.
  if (character > 0xFFFF) return 0;
  const auto unit = static_cast<wchar_t>(character);
  WORD glyph = 0xFFFF;
  if (GetGlyphIndicesW(dc_, &unit, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) != 1 || glyph == 0xFFFF) return 0;
  return glyph;
}

int GdiSurface::Advance(std::uint32_t glyph) const {
  const auto known = advances_.find(glyph);
  if (known != advances_.end()) return known->second;
  // Whole-pixel steps: every copy of a character is the same pixels.
  ABC abc{};
  // The advance is A + B + C in whole pixels; a failed query caches 0, so that glyph never moves
  // the pen.
  const int advance = GetCharABCWidthsI(dc_, static_cast<UINT>(glyph), 1, nullptr, &abc) ? abc.abcA + static_cast<int>(abc.abcB) + abc.abcC : 0;
  return advances_.emplace(glyph, advance).first->second;
}

const GlyphInk& GdiSurface::InkOf(std::uint32_t glyph) const {
  const auto known = inks_.find(glyph);
  if (known != inks_.end()) return known->second;
  // The glyph's black box as GDI renders it on two levels: none for a glyph
  // that draws nothing.
  static constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS metrics{};
  // With no buffer, GetGlyphOutlineW only fills metrics and returns the size the bitmap would
  // need; zero means the glyph sets no pixels.
  const DWORD size = GetGlyphOutlineW(dc_, static_cast<UINT>(glyph), GGO_GLYPH_INDEX | GGO_BITMAP, &metrics, 0, nullptr, &kIdentity);
  GlyphInk ink;
  if (size != GDI_ERROR && size > 0) {
    ink.any = true;
    ink.left = metrics.gmptGlyphOrigin.x;
    // Inclusive columns relative to the pen: an origin of 2 and a black box 10 wide give left 2
    // and right 11.
    ink.right = metrics.gmptGlyphOrigin.x + static_cast<int>(metrics.gmBlackBoxX) - 1;
  }
  return inks_.emplace(glyph, ink).first->second;
}

std::vector<PlacedCharacter> GdiSurface::Layout(const std::string& utf8Text, int& reach) const {
  std::wstring wide = ToWide(utf8Text);
  std::u32string text = ToUtf32(wide);
  // The wide and UTF-32 copies of the password are zeroed once they are no longer needed.
  WipeWide(wide);
  std::vector<PlacedCharacter> placed = LayOutLine(text, *this, reach);
  std::fill(text.begin(), text.end(), U'\0');
  return placed;
}

void GdiSurface::SetInk(int x, int y) {
  if (x >= 0 && y >= 0 && x < kAreaWidth && y < kAreaHeight) bits_[y * kAreaWidth + x] = 0;
}

void GdiSurface::PrintText(const std::string& utf8Text) {
  int reach = 0;
  const std::vector<PlacedCharacter> placed = Layout(utf8Text, reach);
  const int baseline = printY_ + baseline_;
  // Pure black whatever the system's text colour: only black counts as ink.
  SetTextColor(dc_, RGB(0, 0, 0));
  for (const PlacedCharacter& one : placed) {
    if (one.x >= kAreaWidth) break;  // clipped at the edge
    const auto glyph = static_cast<WORD>(one.glyph);
    if (!one.spaceMark) ExtTextOutW(dc_, one.x, baseline, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(&glyph), 1, nullptr);
  }
  // Glyphs are flushed into bits_ before the space marks are written there directly, so the two
  // kinds of write land in this order.
  GdiFlush();
  for (const PlacedCharacter& one : placed) {
    if (one.x >= kAreaWidth) break;
    // Space marks are set pixel by pixel through SetInk, which drops any point outside the area.
    if (one.spaceMark) DrawSpaceMark(one.x, baseline, spaceAdvance_, [this](int x, int y) { SetInk(x, y); });
  }
  // The next PrintText starts one line lower; Clear sets it back to the top.
  printY_ += lineHeight_;
  Changed();
}

std::int32_t GdiSurface::PrintedWidth(const std::string& utf8Text) const {
  // The pen's last step, or a glyph's ink reaching beyond it: either one
  // clipped loses part of the password.
  int reach = 0;
  // Only reach is used; the placement itself is discarded.
  Layout(utf8Text, reach);
  return reach * kTwipsPerPixel;
}

bool GdiSurface::CanDraw(char32_t character) const {
  // A space is printed as a drawn mark, not a font glyph, so it is always drawable.
  if (character == U' ') return true;
  // GDI looks glyphs up by UTF-16 unit; the password font has none beyond the
  // Basic Multilingual Plane.
  return character <= 0xFFFF && FontDraws(*this, character);
}

bool GdiSurface::PixelOf(std::int32_t x, std::int32_t y, int& px, int& py) {
  px = TwipsToPixels(x);
  py = TwipsToPixels(y);
  return px >= 0 && py >= 0 && px < kAreaWidth && py < kAreaHeight;
}

std::int32_t GdiSurface::ReadPoint(std::int32_t x, std::int32_t y) const {
  int px = 0, py = 0;
  if (!PixelOf(x, y, px, py)) return kPointOutside;
  GdiFlush();
  // The flush makes glyphs printed just before visible in bits_; the mask drops the DIB's top byte
  // before the swap.
  return static_cast<std::int32_t>(SwapRedBlue(bits_[py * kAreaWidth + px] & 0xFFFFFF));
}

void GdiSurface::ReadPoints(std::span<const TwipPoint> points, std::span<std::int32_t> colors) const {
  GdiFlush();
  // Only as many entries as the shorter span holds are filled; a point outside the area reads
  // kPointOutside.
  for (std::size_t k = 0; k < points.size() && k < colors.size(); ++k) {
    int px = 0, py = 0;
    colors[k] = PixelOf(points[k].X, points[k].Y, px, py)
                    ? static_cast<std::int32_t>(SwapRedBlue(bits_[py * kAreaWidth + px] & 0xFFFFFF))
                    : kPointOutside;
  }
}

void GdiSurface::SetPoint(std::int32_t x, std::int32_t y, std::uint32_t color) {
  int px = 0, py = 0;
  if (!PixelOf(x, y, px, py)) return;
  // Without the flush, glyph output still queued in GDI could later overwrite this point.
  GdiFlush();
  bits_[py * kAreaWidth + px] = SwapRedBlue(color & 0xFFFFFF);
  Changed();
}

PictureHandle GdiSurface::LoadBitmap101() {
  // Loaded once and cached; later calls share the same picture.
  if (bitmap101_) return bitmap101_;
  auto* bitmap = static_cast<HBITMAP>(
      LoadImageW(resources_, MAKEINTRESOURCEW(IDB_BITMAP101), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  BITMAP shape{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof shape, &shape) == 0) {
    if (bitmap) DeleteObject(bitmap);
    throw Error(kErrResourceNotFound, "GdiSurface.LoadBitmap101()", "Resource with identifier '101' not found");
  }
  const int width = shape.bmWidth;
  // A negative height marks a top-down bitmap; only its magnitude counts here.
  const int height = shape.bmHeight < 0 ? -shape.bmHeight : shape.bmHeight;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  BITMAPINFO info = TopDown32(width, height);
  // GetDIBits converts the resource's own format into 32-bit top-down rows laid out as TopDown32
  // describes; fewer rows than asked is reported as a missing resource.
  const int rows = GetDIBits(dc_, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  if (rows != height) {
    throw Error(kErrResourceNotFound, "GdiSurface.LoadBitmap101()", "Resource with identifier '101' not found");
  }
  // Clearing the top byte gives every stored pixel the 0x00RRGGBB form of the drawing area, so
  // FillBackground can copy rows unchanged.
  for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
  bitmap101_ = std::make_shared<DibPicture>(width, height, std::move(pixels));
  return bitmap101_;
}

}  // namespace mnemora::win
