// The password picture on the GDI surface: printing, sampling, redrawing on wood.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture/PasswordRaster.h"
#include "winwindow/GdiSurface.h"
#include "winwindow/PictureFont.h"

namespace mnemora::win {
namespace {

constexpr std::int32_t kInk = 0x000000;
constexpr std::int32_t kPaper = 0xFFFFFF;

class GdiSurfaceTest : public ::testing::Test {
 protected:
  PictureFont font_;
  GdiSurface surface_{GetModuleHandleW(nullptr), font_.FaceName(), 0x00F0F0F0};

  // Every pixel of the drawing area, read through the surface.
  std::vector<std::int32_t> Pixels() const {
    std::vector<std::int32_t> pixels;
    for (int y = 0; y < GdiSurface::kAreaHeight; ++y) {
      for (int x = 0; x < GdiSurface::kAreaWidth; ++x) {
        pixels.push_back(surface_.ReadPoint(x * kTwipsPerPixel, y * kTwipsPerPixel));
      }
    }
    return pixels;
  }
};

// The committed bitmap, decoded here on its own: 8 bits a pixel, a palette of
// blue-green-red-reserved entries, rows bottom-up and padded to 4 bytes.
struct Bmp {
  int width = 0, height = 0;
  std::vector<std::uint32_t> bgr;  // 0x00BBGGRR, rows from the top
};
Bmp ReadBitmap101File() {
  std::ifstream in(MNEMORA_BITMAP101_FILE, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
  };
  Bmp bmp;
  if (bytes.size() < 54) return bmp;
  const std::uint32_t offset = u32(10);
  bmp.width = static_cast<int>(u32(18));
  bmp.height = static_cast<int>(u32(22));
  const std::size_t palette = 14 + u32(14);
  const std::size_t stride = (static_cast<std::size_t>(bmp.width) + 3) / 4 * 4;
  for (int y = 0; y < bmp.height; ++y) {
    const std::size_t row = offset + stride * static_cast<std::size_t>(bmp.height - 1 - y);
    for (int x = 0; x < bmp.width; ++x) {
      const auto index = static_cast<unsigned char>(bytes[row + static_cast<std::size_t>(x)]);
      const std::uint32_t entry = u32(palette + 4u * index);  // blue, green, red, 0
      bmp.bgr.push_back((entry & 0xFF) << 16 | (entry & 0xFF00) | (entry >> 16 & 0xFF));
    }
  }
  return bmp;
}

TEST_F(GdiSurfaceTest, HasTheQtSurfacesGeometry) {
  EXPECT_EQ(GdiSurface::kAreaWidth, 415);
  EXPECT_EQ(GdiSurface::kAreaHeight, 39);
  EXPECT_EQ(surface_.AreaWidth(), 415 * 15);
  // Printed in the font compiled into the program, not one the system picks.
  ASSERT_TRUE(font_.Loaded());
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(surface_.Dc(), LF_FACESIZE, face);
  EXPECT_STREQ(face, font_.FaceName());
  // Blank in the colour it was given, everywhere.
  for (std::int32_t pixel : Pixels()) ASSERT_EQ(pixel, 0xF0F0F0);
}

TEST_F(GdiSurfaceTest, ReadingOutsideGivesMinusOneAndSettingThereDoesNothing) {
  surface_.SetBackColor(kPaper);
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {415 * 15, 0}, {0, 39 * 15}, {6241, 611}}) {
    EXPECT_EQ(surface_.ReadPoint(x, y), kPointOutside) << x << "," << y;
    surface_.SetPoint(x, y, kInk);
  }
  for (std::int32_t pixel : Pixels()) ASSERT_EQ(pixel, kPaper);
  // The last pixel inside, by the twips rule.
  surface_.SetPoint(414 * 15 + 14, 38 * 15 + 14, 0x123456);
  EXPECT_EQ(surface_.ReadPoint(414 * 15, 38 * 15), 0x123456);
  surface_.Clear();
  EXPECT_EQ(surface_.ReadPoint(414 * 15, 38 * 15), kPaper);
}

TEST_F(GdiSurfaceTest, PrintsPureBlackInkWithoutSmoothedEdges) {
  for (const std::string password : {"Password", "0123456789", "Jq|\xD0\x96y",
                                      "\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"}) {
    const std::string raster = SamplePasswordRaster(surface_, password);
    ASSERT_EQ(raster.size(), static_cast<std::size_t>(kRasterLength));
    EXPECT_EQ(raster.find_first_not_of("01"), std::string::npos);
    int ink = 0;
    int right = -1;
    const std::vector<std::int32_t> pixels = Pixels();
    for (std::size_t k = 0; k < pixels.size(); ++k) {
      ASSERT_TRUE(pixels[k] == kInk || pixels[k] == kPaper) << password << " pixel " << k;
      if (pixels[k] == kInk) {
        ++ink;
        right = std::max(right, static_cast<int>(k % GdiSurface::kAreaWidth));
      }
    }
    EXPECT_GT(ink, 50) << password;
    EXPECT_NE(raster.find('0'), std::string::npos) << password;
    // The width the surface reports reaches past all the ink.
    EXPECT_GE(surface_.PrintedWidth(password), (right + 1) * kTwipsPerPixel) << password;
    EXPECT_EQ(SamplePasswordRaster(surface_, password), raster) << password << ": sampled twice";
    EXPECT_NE(SamplePasswordRaster(surface_, password + "W"), raster) << password;
  }
}

TEST_F(GdiSurfaceTest, EmptyPasswordIsAllOnesAndALongOneDoesNotFit) {
  EXPECT_EQ(SamplePasswordRaster(surface_, ""), std::string(kRasterLength, '1'));
  EXPECT_EQ(surface_.PrintedWidth(""), 0);
  EXPECT_TRUE(FitsDrawingArea(surface_, "Mnemora 42"));
  const std::string wide(30, 'W');
  EXPECT_FALSE(FitsDrawingArea(surface_, wide));
  // Only the visible part is sampled: beyond the edge makes no difference.
  EXPECT_EQ(SamplePasswordRaster(surface_, wide), SamplePasswordRaster(surface_, wide + "xyz"));
}

TEST_F(GdiSurfaceTest, Bitmap101IsTheCommittedWoodPicture) {
  const Bmp file = ReadBitmap101File();
  ASSERT_EQ(file.width, 431);
  ASSERT_EQ(file.height, 52);
  const PictureHandle wood = surface_.LoadBitmap101();
  ASSERT_TRUE(wood);
  ASSERT_EQ(wood->Width(), 431);
  ASSERT_EQ(wood->Height(), 52);
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 431; ++x) {
      ASSERT_EQ(wood->ColorAt(x, y), file.bgr[static_cast<std::size_t>(y * 431 + x)]) << x << "," << y;
    }
  }
  EXPECT_EQ(surface_.LoadBitmap101(), wood);  // loaded once
}

TEST_F(GdiSurfaceTest, RedrawnDotsLandOnTheSampledPixelsOverTheWood) {
  const std::string raster = SamplePasswordRaster(surface_, "Mnemora \xD0\x96 42");
  ASSERT_NE(raster.find('0'), std::string::npos);
  DrawPasswordRaster(surface_, raster);
  const Bmp file = ReadBitmap101File();
  ASSERT_EQ(file.width, 431);
  std::vector<bool> dot(static_cast<std::size_t>(GdiSurface::kAreaWidth * GdiSurface::kAreaHeight), false);
  for (int k = 0; k < kRasterLength; ++k) {
    const TwipPoint p = RasterGridPoint(k);
    const std::int32_t color = surface_.ReadPoint(p.X, p.Y);
    if (raster[k] == '0') {
      ASSERT_EQ(color, kInk) << k;
      dot[static_cast<std::size_t>(TwipsToPixels(p.Y) * GdiSurface::kAreaWidth + TwipsToPixels(p.X))] = true;
    }
  }
  // Every other pixel is the wood, unscaled from the top-left corner.
  const std::vector<std::int32_t> pixels = Pixels();
  for (int y = 0; y < GdiSurface::kAreaHeight; ++y) {
    for (int x = 0; x < GdiSurface::kAreaWidth; ++x) {
      const std::size_t k = static_cast<std::size_t>(y * GdiSurface::kAreaWidth + x);
      if (dot[k]) continue;
      ASSERT_EQ(static_cast<std::uint32_t>(pixels[k]), file.bgr[static_cast<std::size_t>(y * 431 + x)])
          << x << "," << y;
    }
  }
  // The bare wood for a raster without ink.
  DrawPasswordRaster(surface_, std::string(kRasterLength, '1'));
  EXPECT_EQ(static_cast<std::uint32_t>(surface_.ReadPoint(0, 0)), file.bgr[0]);
}

TEST_F(GdiSurfaceTest, DrawsTheCharactersItsFontHas) {
  for (char32_t c : {U'A', U'z', U'0', U'~', U'\u0416', U'\u00E9'}) EXPECT_TRUE(surface_.CanDraw(c)) << static_cast<std::uint32_t>(c);
  // A private-use character and one beyond the Basic Multilingual Plane have no glyph.
  EXPECT_FALSE(surface_.CanDraw(U'\uE000'));
  EXPECT_FALSE(surface_.CanDraw(U'\U0001F600'));
  EXPECT_FALSE(FirstUndrawableCharacter(surface_, "Mnemora \xD0\x96 42").has_value());
  // Characters that print no ink of their own: controls, format marks, other spaces.
  for (char32_t c : {U'\t', U'\u00AD', U'\u200D', U'\u00A0', U'\u2028'}) {
    EXPECT_FALSE(surface_.CanDraw(c)) << static_cast<std::uint32_t>(c);
  }
}

TEST_F(GdiSurfaceTest, ASpacePrintsAsASmallBoxAndTakesItsPlace) {
  surface_.SetBackColor(kPaper);
  surface_.PrintText(" ");
  int ink = 0;
  for (std::int32_t pixel : Pixels()) ink += pixel == kInk ? 1 : 0;
  EXPECT_GT(ink, 5);
  // Each character advances by whole pixels: "a a" is as wide as "aaa".
  EXPECT_GT(surface_.PrintedWidth(" "), 0);
  EXPECT_EQ(surface_.PrintedWidth("a a"), surface_.PrintedWidth("aaa"));
  EXPECT_NE(SamplePasswordRaster(surface_, "ab"), SamplePasswordRaster(surface_, "a b"));
}

TEST_F(GdiSurfaceTest, EveryChangeIsReported) {
  int changes = 0;
  surface_.OnChanged([&changes] { ++changes; });
  surface_.SetPoint(0, 0, kInk);
  EXPECT_EQ(changes, 1);
  surface_.PrintText("A");
  EXPECT_EQ(changes, 2);
  surface_.Clear();
  EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace mnemora::win
