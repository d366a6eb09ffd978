#include "picture/Braille.h"

#include <algorithm>
#include <utility>
#include <vector>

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

// Grid columns [first, last] of the box, rows top..bottom, as cells.
void AppendBand(std::string& out, const std::string& raster, int first, int last, int top, int bottom) {
  for (int row = top; row <= bottom; row += 4) {
    for (int column = first; column <= last; column += 2) {
      unsigned bits = 0;
      for (int dx = 0; dx < 2; ++dx) {
        for (int dy = 0; dy < 4; ++dy) {
          // A band's odd last column must not borrow the first column of the next.
          if (column + dx <= last && Ink(raster, column + dx, row + dy)) bits |= kDotBit[dx][dy];
        }
      }
      AppendCell(out, bits);
    }
    out += '\n';
  }
}

// The bands of grid columns [left, right], each at most 2 * maxCells columns
// wide, cut at blank columns (see the header).
std::vector<std::pair<int, int>> Bands(const std::vector<bool>& inked, int left, int right, int maxCells) {
  const auto blank = [&](int column) { return !inked[static_cast<std::size_t>(column - left)]; };
  const auto nextInk = [&](int column) {
    while (column <= right && blank(column)) ++column;
    return column;
  };
  std::vector<std::pair<int, int>> bands;
  const int span = 2 * maxCells;
  for (int start = left; start <= right;) {
    if (maxCells <= 0 || right - start + 1 <= span) {
      bands.emplace_back(start, right);
      break;
    }
    // Runs of blank columns that begin where a band may end: in [start + 1, start + span].
    int bestFrom = -1, bestLength = 0;
    bool bestInLaterHalf = false;
    for (int column = start + 1; column <= start + span;) {
      if (!blank(column)) {
        ++column;
        continue;
      }
      const int from = column;
      while (column <= right && blank(column)) ++column;
      const int length = column - from;
      const bool laterHalf = from > start + span / 2;
      if (bestFrom < 0 || (laterHalf && !bestInLaterHalf) || (laterHalf == bestInLaterHalf && length >= bestLength)) {
        bestFrom = from;
        bestLength = length;
        bestInLaterHalf = laterHalf;
      }
    }
    if (bestFrom < 0) {  // ink wider than a line: cut through it
      bands.emplace_back(start, start + span - 1);
      start = nextInk(start + span);
    } else {
      bands.emplace_back(start, bestFrom - 1);
      start = nextInk(bestFrom);
    }
  }
  return bands;
}

}  // namespace

std::string RasterToBraille(const std::string& raster, int maxCells) {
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
  std::vector<bool> inked(static_cast<std::size_t>(right - left + 1), false);
  for (int column = left; column <= right; ++column) {
    for (int row = top; row <= bottom && !inked[static_cast<std::size_t>(column - left)]; ++row) {
      inked[static_cast<std::size_t>(column - left)] = Ink(raster, column, row);
    }
  }
  bool first = true;
  for (const auto& [from, to] : Bands(inked, left, right, maxCells)) {
    if (!first) out += '\n';
    first = false;
    AppendBand(out, raster, from, to, top, bottom);
  }
  return out;
}

}  // namespace mnemora
