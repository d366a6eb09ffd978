// A raster as braille cells: the dot numbering, the crop to the ink's box, and
// what a raster without ink gives.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

constexpr unsigned kDotBit(int dx, int dy) {
  constexpr unsigned bits[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};
  return bits[dx][dy];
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

// The braille text read back: bands (separated by an empty line), each a list of
// lines, each line the dot bits of its cells.
using Band = std::vector<std::vector<unsigned>>;
std::vector<Band> ReadBands(const std::string& text) {
  std::vector<Band> bands(1);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) {
      bands.emplace_back();
      continue;
    }
    std::vector<unsigned> cells;
    for (std::size_t i = 0; i + 2 < line.size(); i += 3) {
      const unsigned cp = ((static_cast<unsigned char>(line[i]) & 0x0F) << 12) |
                          ((static_cast<unsigned char>(line[i + 1]) & 0x3F) << 6) |
                          (static_cast<unsigned char>(line[i + 2]) & 0x3F);
      cells.push_back(cp - 0x2800);
    }
    bands.back().push_back(cells);
  }
  return bands;
}

// Runs of inked columns in a band: (width, the one row of the band's first line that holds ink).
std::vector<std::pair<int, int>> InkRuns(const Band& band) {
  std::vector<std::pair<int, int>> runs;
  int width = 0, row = -1;
  for (std::size_t cell = 0; cell < band[0].size(); ++cell) {
    for (int dx = 0; dx < 2; ++dx) {
      int inkRow = -1;
      for (std::size_t line = 0; line < band.size(); ++line) {
        for (int dy = 0; dy < 4; ++dy) {
          if (band[line][cell] & kDotBit(dx, dy)) inkRow = static_cast<int>(line) * 4 + dy;
        }
      }
      if (inkRow >= 0) {
        ++width;
        row = inkRow;
      } else if (width > 0) {
        runs.emplace_back(width, row);
        width = 0;
      }
    }
  }
  if (width > 0) runs.emplace_back(width, row);
  return runs;
}

TEST(Braille, AWidePictureIsFoldedBetweenCharactersIntoBandsThatFit) {
  // "Characters": solid blocks 7, 9 and 11 columns wide, two blank columns apart,
  // each inked down to a row of its own, across the whole grid: about 155 cells
  // unfolded. Every band still spans the rows of the whole picture.
  std::string raster(kRasterLength, '1');
  std::map<int, int> widthOfRow;  // the block whose lowest ink is on this row
  int column = 3, blocks = 0;
  for (int i = 0; column + 11 < kRasterColumns; ++i) {
    const int width = 7 + 2 * (i % 3), lowest = 8 + i;
    for (int c = column; c < column + width; ++c) {
      for (int r = 0; r <= lowest; ++r) raster[static_cast<std::size_t>(c * kRasterRows + r)] = '0';
    }
    widthOfRow[lowest] = width;
    column += width + 2;
    ++blocks;
  }
  const int fullHeight = (8 + blocks - 1) / 4 + 1;

  const struct {
    int maxCells;
    std::size_t bands;
  } cases[] = {{200, 1}, {80, 2}, {40, 4}, {20, 0}};  // 0: not counted
  for (const auto& c : cases) {
    const std::vector<Band> bands = ReadBands(RasterToBraille(raster, c.maxCells));
    if (c.bands > 0) {
      EXPECT_EQ(bands.size(), c.bands) << c.maxCells;
    }
    int seen = 0;
    for (const Band& band : bands) {
      ASSERT_EQ(static_cast<int>(band.size()), fullHeight) << c.maxCells;
      for (const auto& line : band) EXPECT_LE(line.size(), static_cast<std::size_t>(c.maxCells)) << c.maxCells;
      // Every block whole and in order: its width, found by its lowest row.
      for (const auto& [width, row] : InkRuns(band)) {
        EXPECT_EQ(row, 8 + seen) << c.maxCells;
        EXPECT_EQ(width, widthOfRow[row]) << c.maxCells << " block " << seen;
        ++seen;
      }
    }
    EXPECT_EQ(seen, blocks) << c.maxCells;
  }
  // Without a limit, and with room for all of it, the picture is not folded.
  EXPECT_EQ(RasterToBraille(raster, 200), RasterToBraille(raster));
}

TEST(Braille, InkWiderThanALineIsCutThroughOnlyThen) {
  // One solid stretch of 30 columns: 15 cells, folded at 4 cells a line.
  std::string raster(kRasterLength, '1');
  for (int c = 10; c < 40; ++c) raster[static_cast<std::size_t>(c * kRasterRows + 5)] = '0';
  const std::vector<Band> bands = ReadBands(RasterToBraille(raster, 4));
  ASSERT_EQ(bands.size(), 4u);
  int columns = 0;
  for (const Band& band : bands) {
    ASSERT_EQ(band.size(), 1u);
    EXPECT_LE(band[0].size(), 4u);
    for (const auto& [width, row] : InkRuns(band)) columns += width;
  }
  EXPECT_EQ(columns, 30);
}

}  // namespace
}  // namespace mnemora
