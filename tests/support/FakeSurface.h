#pragma once
// A picture surface held in memory, for the core's tests and benchmarks: a pixel
// grid the size of the window's drawing area. Printing a text inks a pattern of
// its own for every byte, so different passwords give different rasters, and
// the same password the same raster, without a font. It can draw every
// character except those in `undrawable`.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "picture/PictureSurface.h"

namespace mnemora::testing {

class FakeSurface final : public PictureSurface {
 public:
  static constexpr int kWidth = 415;  // pixels
  static constexpr int kHeight = 39;
  static constexpr int kCellWidth = 6;  // pixels a printed byte takes
  // The longest text that fits the drawing area: 69 bytes.
  static constexpr int kFittingBytes = kWidth / kCellWidth;

  FakeSurface() : pixels_(kWidth * kHeight, kBlankColor) {}

  void Clear() override { Fill(background_ ? kWoodColor : back_); }
  void SetBackgroundPicture(PictureHandle picture) override {
    background_ = std::move(picture);
    Fill(background_ ? kWoodColor : back_);
  }
  void SetBackColor(std::uint32_t color) override {
    back_ = color;
    if (!background_) Fill(color);
  }
  void PrintText(const std::string& text) override {
    ++prints;
    // Byte n fills a 6-pixel-wide cell: a bar whose height and offset come from the byte.
    for (std::size_t n = 0; n < text.size(); ++n) {
      const auto byte = static_cast<unsigned char>(text[n]);
      const int left = static_cast<int>(n) * kCellWidth;
      for (int x = left + byte % 3; x < left + 3 + byte % 3; ++x) {
        for (int y = 4 + byte % 7; y < 12 + byte % 23; ++y) Set(x, y, 0);
      }
    }
  }
  std::int32_t ReadPoint(std::int32_t x, std::int32_t y) const override {
    const int px = TwipsToPixels(x), py = TwipsToPixels(y);
    if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) return kPointOutside;
    return static_cast<std::int32_t>(pixels_[static_cast<std::size_t>(py) * kWidth + px]);
  }
  void SetPoint(std::int32_t x, std::int32_t y, std::uint32_t color) override {
    Set(TwipsToPixels(x), TwipsToPixels(y), color);
  }
  PictureHandle LoadBitmap101() override { return std::make_shared<Wood>(); }
  // Every byte takes its 6-pixel cell.
  std::int32_t PrintedWidth(const std::string& text) const override {
    return static_cast<std::int32_t>(text.size()) * kCellWidth * kTwipsPerPixel;
  }
  std::int32_t AreaWidth() const override { return kWidth * kTwipsPerPixel; }
  bool CanDraw(char32_t character) const override { return undrawable.find(character) == std::u32string::npos; }

  // The characters this surface's font lacks.
  std::u32string undrawable = U"\u30D1";

  int prints = 0;

 private:
  static constexpr std::uint32_t kBlankColor = 0xC0C0C0;
  static constexpr std::uint32_t kWoodColor = 0x80C0F0;

  class Wood final : public Picture {
   public:
    std::int32_t Width() const override { return 431; }
    std::int32_t Height() const override { return 52; }
    std::uint32_t ColorAt(std::int32_t, std::int32_t) const override { return kWoodColor; }
  };

  void Fill(std::uint32_t color) { pixels_.assign(pixels_.size(), color); }
  void Set(int x, int y, std::uint32_t color) {
    if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) pixels_[static_cast<std::size_t>(y) * kWidth + x] = color;
  }

  std::vector<std::uint32_t> pixels_;
  std::uint32_t back_ = kBlankColor;
  PictureHandle background_;
};

}  // namespace mnemora::testing
