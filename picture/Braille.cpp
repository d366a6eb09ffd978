#include "picture/Braille.h"

#include <algorithm>

#include "picture/PasswordRaster.h"

namespace mnemora {

namespace {

// The bit of the dot at (column, row) inside a cell, by the standard numbering.
constexpr unsigned kDotBit[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

bool Ink(const std::string& raster, int column, int row) {
  const std::size_t k = static_cast<std::size_t>(column) * kRasterRows + static_cast<std::size_t>(row);
  return column < kRasterColumns && row < kRasterRows && k < raster.size() && raster[k] == '0';
}

void AppendCell(std::string& out, unsigned bits) {
  const unsigned cp = 0x2800 + bits;  // always three bytes in UTF-8
  out += static_cast<char>(0xE0 | (cp >> 12));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

}  // namespace

std::string RasterToBraille(const std::string& raster) {
  int left = kRasterColumns, right = -1, top = kRasterRows, bottom = -1;
  for (int column = 0; column < kRasterColumns; ++column) {
    for (int row = 0; row < kRasterRows; ++row) {
      if (!Ink(raster, column, row)) continue;
      left = std::min(left, column);
      right = std::max(right, column);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
  }
  std::string out;
  if (right < 0) return out;
  for (int row = top; row <= bottom; row += 4) {
    for (int column = left; column <= right; column += 2) {
      unsigned bits = 0;
      for (int dx = 0; dx < 2; ++dx) {
        for (int dy = 0; dy < 4; ++dy) {
          if (Ink(raster, column + dx, row + dy)) bits |= kDotBit[dx][dy];
        }
      }
      AppendCell(out, bits);
    }
    out += '\n';
  }
  return out;
}

}  // namespace mnemora
