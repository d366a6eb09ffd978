/*
 * Sampling and redrawing share one grid in raster order. SamplePasswordRaster prints on a cleared
 * white surface without a background picture, then reads every grid point at once.
 * DrawPasswordRaster sets a black pixel at the grid point of each "0" over bitmap 101.
 */
#include "picture/PasswordRaster.h"

#include <vector>

namespace mnemora {
namespace {

const std::vector<TwipPoint>& GridPoints() {
  // Built once on first use; later calls return the same points.
  static const std::vector<TwipPoint> points = [] {
    std::vector<TwipPoint> all(kRasterLength);
    for (int k = 0; k < kRasterLength; ++k) all[k] = RasterGridPoint(k);
    return all;
  }();
  return points;
}

}  // namespace

std::string SamplePasswordRaster(PictureSurface& surface, const std::string& utf8Password) {
  surface.Clear();
  surface.SetBackgroundPicture(nullptr);
  surface.SetBackColor(kColorWhite);
  surface.PrintText(utf8Password);

  std::vector<std::int32_t> colors(kRasterLength);
  surface.ReadPoints(GridPoints(), colors);
  std::string raster(kRasterLength, '1');
  for (int k = 0; k < kRasterLength; ++k) {
    // Only colour 0, pure black, becomes "0"; grey and kPointOutside stay "1".
    if (colors[k] == 0) raster[k] = '0';
  }
  return raster;
}

void DrawPasswordRaster(PictureSurface& surface, const std::string& raster) {
  surface.Clear();
  surface.SetBackgroundPicture(surface.LoadBitmap101());
  // Positions beyond kRasterLength are ignored.
  const std::size_t length = raster.size() < static_cast<std::size_t>(kRasterLength)
                                 ? raster.size()
                                 : static_cast<std::size_t>(kRasterLength);
  for (std::size_t k = 0; k < length; ++k) {
    if (raster[k] != '0') continue;
    const TwipPoint point = RasterGridPoint(static_cast<int>(k));
    surface.SetPoint(point.X, point.Y, kColorBlack);
  }
}

}  // namespace mnemora
