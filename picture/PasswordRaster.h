#pragma once
// A password is stored as the picture of its printed form: 313 x 62 grid points
// sampled column by column, "0" for pure black and "1" for anything else.

#include <string>

#include "picture/PictureSurface.h"

namespace mnemora {

inline constexpr int kRasterColumns = 313;
inline constexpr int kRasterRows = 62;
inline constexpr int kRasterLength = kRasterColumns * kRasterRows;  // 19,406

// The grid in twips: x = 1, 21, ..., 6241 and y = 1, 11, ..., 611.
inline constexpr std::int32_t kGridStartTwips = 1;
inline constexpr std::int32_t kGridColumnStepTwips = 20;
inline constexpr std::int32_t kGridRowStepTwips = 10;

// The grid point of raster position k (0-based): column k / 62, row k % 62.
constexpr TwipPoint RasterGridPoint(int k) {
  return TwipPoint{kGridStartTwips + kGridColumnStepTwips * (k / kRasterRows),
                   kGridStartTwips + kGridRowStepTwips * (k % kRasterRows)};
}

// Prints the password on white and samples the grid; the surface keeps the print.
std::string SamplePasswordRaster(PictureSurface& surface, const std::string& utf8Password);

// Shows bitmap 101 with a black dot for every "0" of the raster. Any other
// character, and any position beyond the grid or missing, draws nothing.
void DrawPasswordRaster(PictureSurface& surface, const std::string& raster);

}  // namespace mnemora
