#pragma once
// Counting the separate pieces of ink in a printed picture and in its raster:
// a letter whose raster has more pieces than its print fell apart in sampling,
// one with fewer ran together.

#include <QImage>
#include <string>
#include <vector>

#include "picture/PasswordRaster.h"

namespace mnemora::testing {

// Connected pieces (each cell touching its eight neighbours) of the set cells
// of a width x height grid stored row by row.
inline int Pieces(const std::vector<char>& set, int width, int height) {
  std::vector<char> seen(set.size(), 0);
  std::vector<int> stack;
  int pieces = 0;
  for (int start = 0; start < width * height; ++start) {
    if (!set[start] || seen[start]) continue;
    ++pieces;
    stack.assign(1, start);
    seen[start] = 1;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = at % width + dx, y = at / width + dy;
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          const int next = y * width + x;
          if (set[next] && !seen[next]) {
            seen[next] = 1;
            stack.push_back(next);
          }
        }
      }
    }
  }
  return pieces;
}

// Pieces of the "0" positions of a raster, laid out as its grid.
inline int RasterPieces(const std::string& raster) {
  std::vector<char> set(kRasterLength, 0);
  for (int k = 0; k < kRasterLength && k < static_cast<int>(raster.size()); ++k) {
    set[(k % kRasterRows) * kRasterColumns + k / kRasterRows] = raster[k] == '0';
  }
  return Pieces(set, kRasterColumns, kRasterRows);
}

// Pieces of the pure black pixels of an image.
inline int PixelPieces(const QImage& image) {
  std::vector<char> set(static_cast<std::size_t>(image.width()) * image.height(), 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) set[y * image.width() + x] = image.pixel(x, y) == qRgb(0, 0, 0);
  }
  return Pieces(set, image.width(), image.height());
}

}  // namespace mnemora::testing
