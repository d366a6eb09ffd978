#pragma once
// A password raster as text for a terminal: Unicode braille cells (U+2800 to
// U+28FF), each covering 2 grid columns x 4 grid rows, a dot raised where the
// raster holds "0". Dots 1, 2, 3 and 7 run down the left column of a cell, 4, 5,
// 6 and 8 down the right one.

#include <string>

namespace mnemora {

// The cells of the smallest box holding every ink dot, starting at its first
// column and first row, one line (ending in "\n") per 4 grid rows, as UTF-8.
// Empty when the raster holds no ink.
//
// With `maxCells` above 0 no line holds more cells than that: a picture wider
// than that is folded into bands, one under the other with an empty line
// between them. Each band spans the whole box's height and is cut at a column
// without ink (the widest such gap in the later half of what fits, so between
// two characters rather than inside one); the blank columns of a cut are not
// drawn. Only a stretch of ink wider than `maxCells` on its own is cut through.
std::string RasterToBraille(const std::string& raster, int maxCells = 0);

}  // namespace mnemora
