// Makes the program's own pictures: bitmap 101 (the wood-grain background of the
// password picture), the window icon, and the desktop icon at any size.
// Deterministic: only integer hashing and exact floating-point arithmetic (no
// libm), so every run writes the same bytes.
//
//   generate_pictures <bitmap101.bmp> <icon.png>
//   generate_pictures --icon SIZE <out.png>
//
// The icon is drawn at each size from its shapes, not scaled from another size;
// at 64 pixels it is exactly the window icon.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWoodWidth = 431;
constexpr int kWoodHeight = 52;
constexpr int kIconSize = 64;  // the window icon; also the unit of the icon's shapes
constexpr int kMinIconSize = 16;
constexpr int kMaxIconSize = 1024;

struct Rgb {
  int r, g, b;
};

// Light cream to orange. The darkest entry stays far from black so a black dot
// stands out anywhere on the wood.
Rgb PaletteColor(int index) {
  constexpr Rgb kCream{252, 241, 216};
  constexpr Rgb kOrange{228, 156, 84};
  auto mix = [index](int a, int b) { return a + ((b - a) * index + 127) / 255; };
  return {mix(kCream.r, kOrange.r), mix(kCream.g, kOrange.g), mix(kCream.b, kOrange.b)};
}

std::uint32_t Hash(std::int64_t a, std::int64_t b, std::uint32_t seed) {
  std::uint64_t h = static_cast<std::uint64_t>(a) * 0x9E3779B97F4A7C15ull ^
                    static_cast<std::uint64_t>(b) * 0xC2B2AE3D27D4EB4Full ^ seed;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h);
}

double Unit(std::uint32_t h) { return static_cast<double>(h >> 8) / 16777216.0; }  // [0, 1)

double Floor(double v) {
  const auto i = static_cast<std::int64_t>(v);
  return static_cast<double>(v < static_cast<double>(i) ? i - 1 : i);
}

double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Value noise in [0, 1) on a unit lattice.
double Noise2(double x, double y, std::uint32_t seed) {
  const double fx = Floor(x), fy = Floor(y);
  const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
  const double tx = Smooth(x - fx), ty = Smooth(y - fy);
  const double a = Unit(Hash(ix, iy, seed)), b = Unit(Hash(ix + 1, iy, seed));
  const double c = Unit(Hash(ix, iy + 1, seed)), d = Unit(Hash(ix + 1, iy + 1, seed));
  const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

// How dark the wood is at (x, y), 0 light to 1 dark. The grain runs vertically:
// the growth rings vary across x and only wander slowly along y.
double WoodShade(double x, double y) {
  const double wander = 4.0 * (Noise2(y / 35.0, x / 120.0, 11) - 0.5) + 1.0 * (Noise2(y / 12.0, x / 50.0, 12) - 0.5);
  const double u = x + wander;
  const double ring = u / 17.0 + 2.2 * Noise2(u / 70.0, 0.5, 13);
  const double f = ring - Floor(ring);
  // Early wood darkens slowly into a band of late wood, which fades quickly
  // into the next ring.
  const double late = f > 0.65 ? (f - 0.65) / 0.35 : 0.0;
  const double fade = f < 0.1 ? (0.1 - f) / 0.1 : 0.0;
  const double rings = 0.22 * f + 0.62 * late * late + 0.45 * fade * fade;
  const double fibre = 0.6 * Noise2(u / 1.3, y / 80.0, 14) + 0.4 * Noise2(u / 4.0, y / 120.0, 16);
  const double tone = Noise2(x / 130.0, y / 45.0, 15);
  const double shade = 0.08 + 0.52 * rings + 0.20 * fibre + 0.22 * tone;
  return std::clamp(shade, 0.0, 1.0);
}

int PaletteIndex(double shade) { return static_cast<int>(shade * 255.0 + 0.5); }

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Put32Be(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// 8 bits per pixel, 256-entry palette, uncompressed, rows bottom-up.
std::string WoodBitmap() {
  const std::uint32_t stride = (kWoodWidth + 3) & ~3u;
  const std::uint32_t pixelBytes = stride * kWoodHeight;
  const std::uint32_t offset = 14 + 40 + 256 * 4;
  std::string out;
  out += "BM";
  Put32(out, offset + pixelBytes);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);           // BITMAPINFOHEADER
  Put32(out, kWoodWidth);
  Put32(out, kWoodHeight);  // positive: bottom-up
  Put16(out, 1);            // planes
  Put16(out, 8);            // bits per pixel
  Put32(out, 0);            // BI_RGB, uncompressed
  Put32(out, pixelBytes);
  Put32(out, 3780);  // 96 dots per inch
  Put32(out, 3780);
  Put32(out, 256);  // colours used
  Put32(out, 0);    // all important
  for (int i = 0; i < 256; ++i) {
    const Rgb c = PaletteColor(i);
    out += static_cast<char>(c.b);
    out += static_cast<char>(c.g);
    out += static_cast<char>(c.r);
    out += '\0';
  }
  for (int row = kWoodHeight - 1; row >= 0; --row) {
    for (int x = 0; x < kWoodWidth; ++x) {
      out += static_cast<char>(PaletteIndex(WoodShade(x + 0.5, row + 0.5)));
    }
    out.append(stride - kWoodWidth, '\0');
  }
  return out;
}

std::uint32_t Crc32(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void PngChunk(std::string& out, const char* type, const std::string& data) {
  Put32Be(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  Put32Be(out, Crc32(body));
}

// A PNG with stored (uncompressed) deflate blocks: small enough at icon size.
std::string Png(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * width * 4,
               static_cast<std::size_t>(width) * 4);
  }
  std::string zlib = "\x78\x01";
  for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
    const std::size_t len = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + len == raw.size();
    zlib += static_cast<char>(last ? 1 : 0);
    Put16(zlib, static_cast<std::uint32_t>(len));
    Put16(zlib, static_cast<std::uint32_t>(~len & 0xFFFF));
    zlib.append(raw, pos, len);
    pos += len;
    if (last) break;
  }
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32Be(zlib, (b << 16) | a);

  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  Put32Be(header, width);
  Put32Be(header, height);
  header += "\x08\x06";  // 8 bits, RGBA
  header.append(3, '\0');
  PngChunk(out, "IHDR", header);
  PngChunk(out, "IDAT", zlib);
  PngChunk(out, "IEND", "");
  return out;
}

// Coverage of the icon's shapes at a point in 64-pixel icon units: a rounded tile of
// wood, and on it a dark key drawn as a row of dots, like a redrawn password.
struct IconSample {
  bool tile, edge, key;
};

IconSample IconAt(double x, double y) {
  auto inRoundedRect = [](double px, double py, double x0, double y0, double x1, double y1, double r) {
    const double cx = std::clamp(px, x0 + r, x1 - r), cy = std::clamp(py, y0 + r, y1 - r);
    const double dx = px - cx, dy = py - cy;
    return px >= x0 && px <= x1 && py >= y0 && py <= y1 && dx * dx + dy * dy <= r * r;
  };
  IconSample s{};
  s.tile = inRoundedRect(x, y, 2, 2, 62, 62, 10);
  s.edge = s.tile && !inRoundedRect(x, y, 4.5, 4.5, 59.5, 59.5, 7.5);
  // Key: a ring head, a shaft and two teeth, each made of round dots.
  auto dot = [x, y](double cx, double cy) {
    const double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= 2.1 * 2.1;
  };
  for (int k = 0; k < 12 && !s.key; ++k) {
    // The ring: 12 dots on a circle of radius 9 around (21, 32), as fixed offsets.
    static constexpr double kRing[12][2] = {{9, 0},  {7.8, 4.5},  {4.5, 7.8},  {0, 9},  {-4.5, 7.8},  {-7.8, 4.5},
                                            {-9, 0}, {-7.8, -4.5}, {-4.5, -7.8}, {0, -9}, {4.5, -7.8}, {7.8, -4.5}};
    s.key = dot(21 + kRing[k][0], 32 + kRing[k][1]);
  }
  for (int k = 0; k < 6 && !s.key; ++k) s.key = dot(34.5 + 4.5 * k, 32);
  for (int k = 1; k < 3 && !s.key; ++k) s.key = dot(48.0, 32 + 4.5 * k) || dot(56.0, 32 + 4.5 * k);
  return s;
}

// Each pixel averages 4 x 4 samples of the shapes, taken at the pixel's own
// position on the 64-unit design, so every size gets edges sharp at that size.
std::vector<std::uint8_t> IconPixels(int size) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  constexpr int kSub = 4;
  const double unit = static_cast<double>(kIconSize) / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const double px = (x + (sx + 0.5) / kSub) * unit, py = (y + (sy + 0.5) / kSub) * unit;
          const IconSample s = IconAt(px, py);
          if (!s.tile) continue;
          Rgb c = PaletteColor(PaletteIndex(WoodShade(px * 3.0, py * 0.8)));
          if (s.edge) c = {150, 88, 40};
          if (s.key) c = {20, 16, 12};
          r += c.r;
          g += c.g;
          b += c.b;
          ++covered;
        }
      }
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      if (covered > 0) {
        p[0] = static_cast<std::uint8_t>(r / covered);
        p[1] = static_cast<std::uint8_t>(g / covered);
        p[2] = static_cast<std::uint8_t>(b / covered);
      }
      p[3] = static_cast<std::uint8_t>(covered * 255 / (kSub * kSub));
    }
  }
  return rgba;
}

bool WriteFile(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "generate_pictures: cannot write %s\n", path);
    return false;
  }
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: generate_pictures <bitmap101.bmp> <icon.png>\n"
               "       generate_pictures --icon SIZE <out.png>   (SIZE %d to %d pixels)\n",
               kMinIconSize, kMaxIconSize);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--icon") {
    const std::string text = argv[2];
    int size = 0;
    for (char c : text) {
      if (c < '0' || c > '9' || size > kMaxIconSize) return Usage();
      size = size * 10 + (c - '0');
    }
    if (text.empty() || size < kMinIconSize || size > kMaxIconSize) return Usage();
    return WriteFile(argv[3], Png(size, size, IconPixels(size))) ? 0 : 1;
  }
  if (argc != 3) return Usage();
  if (!WriteFile(argv[1], WoodBitmap())) return 1;
  if (!WriteFile(argv[2], Png(kIconSize, kIconSize, IconPixels(kIconSize)))) return 1;
  return 0;
}
