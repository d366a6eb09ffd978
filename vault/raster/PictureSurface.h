#pragma once
// The picture surface the password raster is printed on and drawn into: exactly
// the operations the raster needs. Coordinates in twips from the drawing area's
// top-left corner; colours as 0x00BBGGRR.

#include <cstdint>
#include <string>
#include <vector>

namespace mnemora {

class PictureSurface {
 public:
  virtual ~PictureSurface() = default;
  virtual void Clear() = 0;                     // erase drawing; print position (0, 0)
  virtual void SetBackgroundPicture(bool useBitmap101) = 0;  // bitmap 101 or none
  virtual void SetBackColor(std::uint32_t color) = 0;
  virtual void PrintText(const std::string& utf8Text) = 0;
  virtual std::int32_t ReadPoint(std::int32_t x, std::int32_t y) const = 0;  // -1 outside
  virtual void SetPoint(std::int32_t x, std::int32_t y, std::uint32_t color) = 0;
};

}  // namespace mnemora
