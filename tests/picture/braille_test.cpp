// A raster as braille cells: the dot numbering, the crop to the ink's box, and
// what a raster without ink gives.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "picture/Braille.h"
#include "picture/PasswordRaster.h"

namespace mnemora {
namespace {

// A raster with ink at the given (column, row) grid points.
std::string RasterWithInk(std::initializer_list<std::pair<int, int>> points) {
  std::string raster(kRasterLength, '1');
  for (const auto& [column, row] : points) raster[static_cast<std::size_t>(column * kRasterRows + row)] = '0';
  return raster;
}

// The UTF-8 of the braille cell with these dot bits.
std::string Cell(unsigned bits) {
  const unsigned cp = 0x2800 + bits;
  return {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
          static_cast<char>(0x80 | (cp & 0x3F))};
}

TEST(Braille, EachDotOfACellHasItsStandardBit) {
  // Ink at (0, 0) and (1, 3), dots 1 and 8, makes the box exactly one cell.
  ASSERT_EQ(RasterToBraille(RasterWithInk({{0, 0}, {1, 3}})), "\u2881\n");
  const struct {
    int dx, dy;
    unsigned bit;  // dots 1, 2, 3, 7 down the left, 4, 5, 6, 8 down the right
  } cases[] = {
      {0, 1, 0x02}, {0, 2, 0x04}, {0, 3, 0x40}, {1, 0, 0x08}, {1, 1, 0x10}, {1, 2, 0x20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RasterToBraille(RasterWithInk({{0, 0}, {1, 3}, {c.dx, c.dy}})), Cell(0x81 | c.bit) + "\n")
        << c.dx << "," << c.dy;
  }
}

TEST(Braille, ThePictureIsCroppedToTheInksBox) {
  // Box: columns 10..13, rows 20..24: two cells across, two lines down.
  const std::string raster = RasterWithInk({{10, 20}, {11, 23}, {13, 24}});
  EXPECT_EQ(RasterToBraille(raster), "\u2881\u2800\n\u2800\u2808\n");
  // The last column and row of the grid belong to cells of their own.
  EXPECT_EQ(RasterToBraille(RasterWithInk({{kRasterColumns - 1, kRasterRows - 1}})), "\u2801\n");
  EXPECT_EQ(RasterToBraille(RasterWithInk({{0, 0}, {4, 5}})), "\u2801\u2800\u2800\n\u2800\u2800\u2802\n");
}

TEST(Braille, NoInkGivesNothing) {
  EXPECT_EQ(RasterToBraille(std::string(kRasterLength, '1')), "");
  EXPECT_EQ(RasterToBraille(""), "");
  EXPECT_EQ(RasterToBraille(std::string(kRasterLength, 'x')), "");
}

}  // namespace
}  // namespace mnemora
