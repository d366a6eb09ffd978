// The raster logic against a surface of our own: call order, the grid, what
// counts as ink, and what a text that is not a raster draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/PasswordRaster.h"

namespace mnemora {
namespace {

// At 15 twips per pixel, the last grid column (6241 twips) falls on pixel 416, beyond the 415
// columns here. The bottom grid row (611 twips) falls on pixel 40, beyond the 39 rows.
constexpr int kWidth = 415;  // pixels, as the window's drawing area
constexpr int kHeight = 39;

class FakePicture final : public Picture {
 public:
  std::int32_t Width() const override { return 431; }
  std::int32_t Height() const override { return 52; }
  std::uint32_t ColorAt(std::int32_t, std::int32_t) const override { return 0x80C0F0; }
};

// Keeps pixels and a log of the calls. PrintText paints what the test put in
// `ink` (pixel coordinates) in black, so the test decides what "printed" means.
class FakeSurface final : public PictureSurface {
 public:
  // Pixels start neither black nor white, so they only become paper after SetBackColor.
  FakeSurface() : pixels_(kWidth * kHeight, 0x123456) {}

  void Clear() override { log.push_back("Clear"); }
  void SetBackgroundPicture(PictureHandle picture) override {
    // The handle from LoadBitmap101 is recognised by pointer equality.
    log.push_back(picture ? (picture == bitmap_ ? "Background(101)" : "Background(other)") : "Background(none)");
  }
  void SetBackColor(std::uint32_t color) override {
    log.push_back("BackColor(" + std::to_string(color) + ")");
    // Filling every pixel stands in for painting the area. PrintText called afterwards puts the
    // ink on top of it.
    for (auto& p : pixels_) p = static_cast<std::int32_t>(color);
  }
  void PrintText(const std::string& text) override {
    log.push_back("Print(" + text + ")");
    // Ink coordinates are not bounds-checked, so tests must keep them inside kWidth by kHeight.
    for (const auto& [x, y] : ink) pixels_[y * kWidth + x] = inkColor;
  }
  std::int32_t ReadPoint(std::int32_t x, std::int32_t y) const override {
    // ReadPoint is const, so `reads` is mutable in order to count calls.
    ++reads;
    const std::int32_t px = TwipsToPixels(x), py = TwipsToPixels(y);
    // What is answered off the area is set by `outside`, so a test can make it black.
    if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) return outside;
    return pixels_[py * kWidth + px];
  }
  void SetPoint(std::int32_t x, std::int32_t y, std::uint32_t color) override {
    setPoints.push_back({x, y});
    setColors.push_back(color);
  }
  PictureHandle LoadBitmap101() override {
    log.push_back("Load(101)");
    return bitmap_;
  }
  // The text reaches as far as the ink the test gave it.
  std::int32_t PrintedWidth(const std::string&) const override {
    // The ink's rightmost pixel plus one, in twips: ink at x = 414 gives 415 * 15 = 6225.
    int right = 0;
    for (const auto& [x, y] : ink) right = std::max(right, x + 1);
    return right * kTwipsPerPixel;
  }
  std::int32_t AreaWidth() const override { return kWidth * kTwipsPerPixel; }
  bool CanDraw(char32_t) const override { return true; }

  std::vector<std::string> log;
  std::vector<std::pair<int, int>> ink;
  std::int32_t inkColor = 0;
  std::int32_t outside = kPointOutside;
  mutable int reads = 0;
  std::vector<TwipPoint> setPoints;
  std::vector<std::uint32_t> setColors;

 private:
  std::vector<std::int32_t> pixels_;
  // Each surface makes one picture and returns that same handle from every load.
  PictureHandle bitmap_ = std::make_shared<FakePicture>();
};

// Indices come out in ascending order, so they compare directly with the expected vectors.
std::vector<int> Zeros(const std::string& raster) {
  std::vector<int> at;
  for (std::size_t k = 0; k < raster.size(); ++k) {
    if (raster[k] == '0') at.push_back(static_cast<int>(k));
  }
  return at;
}

TEST(TwipsToPixels, FifteenTwipsPerPixelRoundedDown) {
  const struct {
    std::int32_t twips, pixels;
  } cases[] = {{0, 0}, {1, 0}, {14, 0}, {15, 1}, {29, 1}, {30, 2}, {6241, 416}, {611, 40}, {-1, -1}, {-15, -1}, {-16, -2}};
  for (const auto& c : cases) EXPECT_EQ(TwipsToPixels(c.twips), c.pixels) << c.twips;
}

TEST(RasterGrid, ColumnByColumnFromOneTwip) {
  const struct {
    int k;
    std::int32_t x, y;
  } cases[] = {{0, 1, 1}, {1, 1, 11}, {61, 1, 611}, {62, 21, 1}, {63, 21, 11}, {62 * 312, 6241, 1}, {19405, 6241, 611}};
  for (const auto& c : cases) {
    const TwipPoint p = RasterGridPoint(c.k);
    EXPECT_EQ(p.X, c.x) << c.k;
    EXPECT_EQ(p.Y, c.y) << c.k;
  }
  EXPECT_EQ(kRasterLength, 19406);
}

TEST(SamplePasswordRaster, PrintsOnWhiteWithoutPictureThenReadsEveryPoint) {
  FakeSurface surface;
  const std::string raster = SamplePasswordRaster(surface, "secret");
  const std::vector<std::string> expected = {"Clear", "Background(none)", "BackColor(16777215)", "Print(secret)"};
  EXPECT_EQ(surface.log, expected);
  // With no ink, every point reads the white paper and becomes "1".
  EXPECT_EQ(surface.reads, kRasterLength);  // the base reader goes point by point
  EXPECT_EQ(raster, std::string(kRasterLength, '1'));
}

TEST(SamplePasswordRaster, BlackPixelsBecomeZerosAtTheirGridPositions) {
  // Pixel columns 0, 1, 2, 4 are sampled by grid columns 0, 1, 2, 3; pixel column 3
  // by none. Pixel row 0 is sampled by grid rows 0 and 1, row 1 by row 2.
  const struct {
    int px, py;
    std::vector<int> zeros;
  } cases[] = {
      {0, 0, {0, 1}},
      {1, 0, {62, 63}},
      {0, 1, {2}},
      {3, 0, {}},
      {4, 0, {3 * 62, 3 * 62 + 1}},
      {414, 38, {311 * 62 + 57, 311 * 62 + 58}},
  };
  // For example, pixel column 3 spans twips 45 to 59, which lies between grid x = 41 (pixel 2) and
  // x = 61 (pixel 4).
  for (const auto& c : cases) {
    FakeSurface surface;
    surface.ink = {{c.px, c.py}};
    EXPECT_EQ(Zeros(SamplePasswordRaster(surface, "x")), c.zeros) << c.px << "," << c.py;
  }
}

TEST(SamplePasswordRaster, OnlyExactBlackIsInk) {
  const struct {
    std::int32_t ink;
    bool counts;
  } cases[] = {{0x000000, true}, {0x000001, false}, {0x010000, false}, {0x808080, false}, {-1, false}};
  for (const auto& c : cases) {
    FakeSurface surface;
    surface.ink = {{10, 10}};
    surface.inkColor = c.ink;
    EXPECT_EQ(Zeros(SamplePasswordRaster(surface, "x")).empty(), !c.counts) << c.ink;
  }
}

TEST(SamplePasswordRaster, PointsOutsideTheAreaAreOnes) {
  FakeSurface surface;
  surface.ink = {};
  surface.outside = 0;  // a surface that wrongly answered black outside would show here
  const std::string wrong = SamplePasswordRaster(surface, "");
  // Index 19405 is grid point (6241, 611), pixel (416, 40), which is off the area and so answers
  // `outside`.
  EXPECT_EQ(wrong[19405], '0');
  surface.outside = kPointOutside;
  const std::string raster = SamplePasswordRaster(surface, "");
  EXPECT_EQ(raster, std::string(kRasterLength, '1'));
}

TEST(DrawPasswordRaster, LoadsBitmap101AsBackgroundThenSetsBlackDots) {
  FakeSurface surface;
  // The indices 0, 63 and 19405 map to (1, 1), (21, 11) and (6241, 611), the three points checked
  // below.
  std::string raster(kRasterLength, '1');
  raster[0] = '0';
  raster[63] = '0';
  raster[19405] = '0';
  DrawPasswordRaster(surface, raster);
  // The log holds no BackColor and no Print, so drawing neither paints the area nor prints text.
  const std::vector<std::string> expected = {"Clear", "Load(101)", "Background(101)"};
  EXPECT_EQ(surface.log, expected);
  ASSERT_EQ(surface.setPoints.size(), 3u);
  const TwipPoint want[] = {{1, 1}, {21, 11}, {6241, 611}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(surface.setPoints[i].X, want[i].X);
    EXPECT_EQ(surface.setPoints[i].Y, want[i].Y);
    EXPECT_EQ(surface.setColors[i], kColorBlack);
  }
}

TEST(DrawPasswordRaster, TextThatIsNotARasterDrawsOnlyItsZerosWithinTheGrid) {
  // Used after the cases to show that every grid index yields a dot.
  const std::string full(kRasterLength, '0');
  const struct {
    const char* name;
    std::string raster;
    std::vector<int> dots;
  } cases[] = {
      {"empty", "", {}},
      {"short", "0x0", {0, 2}},
      {"other characters", "2 O\xD0\x9E" "0-1", {5}},
      {"all ones", std::string(kRasterLength, '1'), {}},
      {"longer", std::string(kRasterLength, '1') + "000", {}},
      {"longer with zeros", std::string(kRasterLength - 1, '1') + "0" + "0", {kRasterLength - 1}},
      {"NUL bytes", std::string(10, '\0') + "0", {10}},
  };
  for (const auto& c : cases) {
    FakeSurface surface;
    DrawPasswordRaster(surface, c.raster);
    std::vector<int> dots;
    // Inverts RasterGridPoint: column (X - 1) / 20, row (Y - 1) / 10, index column * kRasterRows +
    // row.
    for (const auto& p : surface.setPoints) dots.push_back((p.X - 1) / 20 * kRasterRows + (p.Y - 1) / 10);
    EXPECT_EQ(dots, c.dots) << c.name;
  }
  FakeSurface surface;
  DrawPasswordRaster(surface, full);
  EXPECT_EQ(surface.setPoints.size(), static_cast<std::size_t>(kRasterLength));
}

TEST(DrawPasswordRaster, RedrawsWhatSamplingRead) {
  FakeSurface surface;
  // (414, 38) is the bottom right pixel inside the area.
  surface.ink = {{0, 0}, {20, 5}, {100, 30}, {414, 38}};
  const std::string raster = SamplePasswordRaster(surface, "x");
  // SetPoint on this fake only records the dot, so the pixels sampled above stay unchanged.
  DrawPasswordRaster(surface, raster);
  // Every dot set lands on a pixel that was ink.
  ASSERT_FALSE(surface.setPoints.empty());
  // This checks one direction only, since not every ink pixel is sampled (pixel column 3 is not).
  for (const auto& p : surface.setPoints) {
    const std::pair<int, int> pixel{TwipsToPixels(p.X), TwipsToPixels(p.Y)};
    EXPECT_NE(std::find(surface.ink.begin(), surface.ink.end(), pixel), surface.ink.end()) << p.X << "," << p.Y;
  }
}

}  // namespace
}  // namespace mnemora
