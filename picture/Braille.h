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
std::string RasterToBraille(const std::string& raster);

}  // namespace mnemora
