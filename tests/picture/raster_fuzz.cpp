// Any text given to DrawPasswordRaster: a dot exactly for every "0" inside the
// grid, in grid order, and nothing else.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "picture/PasswordRaster.h"

namespace {

// Counts and checks the dots that DrawPasswordRaster sets, and aborts the fuzz run at the first
// dot that does not match the next "0" within the first kRasterLength characters.
class CheckingSurface final : public mnemora::PictureSurface {
 public:
  explicit CheckingSurface(const std::string& raster) : raster_(raster) {}
  void Clear() override {}
  void SetBackgroundPicture(mnemora::PictureHandle) override {}
  void SetBackColor(std::uint32_t) override {}
  void PrintText(const std::string&) override {}
  std::int32_t ReadPoint(std::int32_t, std::int32_t) const override { return mnemora::kPointOutside; }
  // Each call must be the next "0" in grid order. Stepping past the matched index afterwards makes
  // a repeated dot or a backward dot fail, and a dot set after the last "0" finds none and aborts.
  void SetPoint(std::int32_t x, std::int32_t y, std::uint32_t color) override {
    // Find the next "0" the walk should reach and check this is its point.
    while (next_ < raster_.size() && next_ < static_cast<std::size_t>(mnemora::kRasterLength) &&
           raster_[next_] != '0') {
      ++next_;
    }
    if (next_ >= raster_.size() || next_ >= static_cast<std::size_t>(mnemora::kRasterLength)) std::abort();
    const mnemora::TwipPoint want = mnemora::RasterGridPoint(static_cast<int>(next_));
    if (want.X != x || want.Y != y || color != mnemora::kColorBlack) std::abort();
    ++next_;
    ++dots_;
  }
  mnemora::PictureHandle LoadBitmap101() override { return nullptr; }
  std::int32_t PrintedWidth(const std::string&) const override { return 0; }
  std::int32_t AreaWidth() const override { return 0; }
  bool CanDraw(char32_t) const override { return true; }
  std::size_t Dots() const { return dots_; }

 private:
  // A reference, so the string must outlive the surface. In the fuzzer, `raster` is declared
  // before `surface` and is destroyed after it.
  const std::string& raster_;
  std::size_t next_ = 0;
  std::size_t dots_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raster(reinterpret_cast<const char*>(data), size);
  CheckingSurface surface(raster);
  mnemora::DrawPasswordRaster(surface, raster);
  std::size_t zeros = 0;
  // SetPoint already rules out extra or misplaced dots. Counting only the grid prefix and
  // comparing with Dots() rules out skipped zeros, so together the two checks require exactly one
  // dot per "0".
  for (std::size_t k = 0; k < raster.size() && k < static_cast<std::size_t>(mnemora::kRasterLength); ++k) {
    zeros += raster[k] == '0';
  }
  if (zeros != surface.Dots()) std::abort();
  return 0;
}
