// The committed pictures: bitmap 101's header and palette, and the icon's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const char* path) {
  // A file that cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t U16(const std::string& b, std::size_t at) {
  // Little-endian: bytes 0x2F 0x01 give 0x012F, which is 303.
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::int32_t I32(const std::string& b, std::size_t at) {
  // The result is reinterpreted as signed, so a stored top-down height of 0xFFFFFFCC would read
  // -52.
  return static_cast<std::int32_t>(U16(b, at) | U16(b, at + 2) << 16);
}

TEST(Bitmap101, HeaderIs431By52EightBitsPaletteUncompressedBottomUp) {
  const std::string bmp = ReadAll(MNEMORA_BITMAP101);
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // The size field at offset 2 must match the real file length.
  EXPECT_EQ(static_cast<std::size_t>(I32(bmp, 2)), bmp.size());
  EXPECT_EQ(I32(bmp, 14), 40);   // BITMAPINFOHEADER
  EXPECT_EQ(I32(bmp, 18), 431);  // width
  EXPECT_EQ(I32(bmp, 22), 52);   // height; positive means rows bottom-up
  EXPECT_EQ(U16(bmp, 26), 1u);   // planes
  EXPECT_EQ(U16(bmp, 28), 8u);   // bits per pixel
  EXPECT_EQ(I32(bmp, 30), 0);    // BI_RGB: uncompressed
  const std::int32_t colorsUsed = I32(bmp, 46);
  EXPECT_TRUE(colorsUsed == 0 || colorsUsed == 256) << colorsUsed;
  // Each row is padded to a multiple of four bytes, so 431 becomes 432.
  const std::size_t stride = (431 + 3) / 4 * 4;
  // The pixel offset is the 14-byte file header plus the 40-byte info header plus 256 four-byte
  // palette entries, which is 1078.
  EXPECT_EQ(static_cast<std::size_t>(I32(bmp, 10)), 14u + 40u + 256u * 4u);  // 256-entry palette
  // That is 1078 + 432 × 52 = 23542 bytes.
  EXPECT_EQ(bmp.size(), 14u + 40u + 256u * 4u + stride * 52u);
}

TEST(Bitmap101, LightWoodEverywhereSoABlackDotShows) {
  const std::string bmp = ReadAll(MNEMORA_BITMAP101);
  ASSERT_EQ(I32(bmp, 10), 14 + 40 + 256 * 4);
  int darkest = 255;
  for (int i = 0; i < 256; ++i) {
    // Each palette entry is stored as blue, green, red, then a reserved byte.
    const auto* entry = reinterpret_cast<const unsigned char*>(bmp.data() + 54 + 4 * i);
    const int b = entry[0], g = entry[1], r = entry[2];
    // Cream to orange: red leads, blue trails.
    EXPECT_GE(r, g) << i;
    EXPECT_GT(g, b) << i;
    // This is Rec. 601 luma in thousandths; a floor of 140 out of 255 keeps a black dot clearly
    // visible.
    darkest = std::min(darkest, (299 * r + 587 * g + 114 * b) / 1000);
  }
  EXPECT_GE(darkest, 140);
  // The texture uses a wide range of the palette: grain, not a flat colour.
  int lowest = 255, highest = 0;
  const std::size_t stride = 432;
  for (std::size_t row = 0; row < 52; ++row) {
    for (std::size_t x = 0; x < 431; ++x) {
      // Only x below 431 is read, so the padding byte of each row is skipped.
      const int index = static_cast<unsigned char>(bmp[1078 + row * stride + x]);
      lowest = std::min(lowest, index);
      highest = std::max(highest, index);
    }
  }
  // These are palette indices, not brightness, so the check shows the image uses a spread of
  // entries.
  EXPECT_GE(highest - lowest, 128);
}

TEST(Bitmap101, GrainRunsVertically) {
  // Neighbours along a column differ far less than neighbours along a row.
  const std::string bmp = ReadAll(MNEMORA_BITMAP101);
  // The exact size keeps every index below within the file.
  ASSERT_EQ(bmp.size(), 1078u + 432u * 52u);
  auto at = [&bmp](int x, int row) { return static_cast<int>(static_cast<unsigned char>(bmp[1078 + row * 432 + x])); };
  long across = 0, along = 0;
  // Both comparisons cover the same 51 × 430 region, so their sums are comparable.
  for (int row = 0; row < 51; ++row) {
    for (int x = 0; x < 430; ++x) {
      across += std::abs(at(x + 1, row) - at(x, row));
      along += std::abs(at(x, row + 1) - at(x, row));
    }
  }
  EXPECT_GT(across, 2 * along);
}

TEST(WindowIcon, IsASquarePngWithAlpha) {
  const std::string png = ReadAll(MNEMORA_WINDOW_ICON);
  ASSERT_GE(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Bytes 8 to 11 hold the chunk length; IHDR must be the first chunk.
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  auto be32 = [&png](std::size_t at) {
    // PNG stores its integers big-endian.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8 |
           static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 64u);
  EXPECT_EQ(be32(20), 64u);
  EXPECT_EQ(png[24], 8);  // bits per channel
  // Colour type 6 is truecolour with alpha.
  EXPECT_EQ(png[25], 6);  // RGBA
}

}  // namespace
