#pragma once
// A password is stored as the picture of its printed form: 313 x 62 grid points
// sampled column by column, "0" for pure black and "1" for anything else.

#include <string>

#include "vault/raster/PictureSurface.h"

namespace mnemora {

inline constexpr int kRasterColumns = 313;
inline constexpr int kRasterRows = 62;
inline constexpr int kRasterLength = kRasterColumns * kRasterRows;  // 19,406

// Prints the password on white and samples the grid; the surface keeps the print.
std::string SamplePasswordRaster(PictureSurface& surface, const std::string& utf8Password);

// Shows bitmap 101 with a black dot for every "0" of the raster.
void DrawPasswordRaster(PictureSurface& surface, const std::string& raster);

}  // namespace mnemora
