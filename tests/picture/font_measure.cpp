// Measures how well a font serves the password picture, through the real Qt
// surface: each text is printed and sampled exactly as a password is, and the
// rasters are compared. Used to choose the picture font; run it on candidate
// font files, or without arguments on the compiled-in font:
//
//   QT_QPA_PLATFORM=offscreen picture_font_measure [--pictures FOLDER] [FONT_FILE...]
//
// For each font it prints the distance (in raster dots) of every pair of
// characters people confuse, the closest pair of printable ASCII characters,
// how many characters always fit, the characters whose strokes do not stay
// whole after sampling (split apart, lost, or run together), the neighbouring
// characters whose rasters run into each other, the characters whose ink is
// clipped by the drawing area, and the Cyrillic letters it can draw. With
// --pictures it also saves, for each font, the confusable characters as the
// window shows a stored password (dots on wood, three times enlarged).

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "picture/PasswordRaster.h"
#include "tests/picture/Pieces.h"
#include "window/picture_panel/PicturePanel.h"

namespace mnemora {
namespace {

const std::pair<const char*, const char*> kConfusable[] = {
    {"I", "l"}, {"I", "1"}, {"I", "|"}, {"l", "1"}, {"l", "|"}, {"1", "|"}, {"O", "0"},
    {"m", "rn"}, {"d", "cl"}, {"w", "vv"}, {"S", "5"}, {"B", "8"}, {"Z", "2"}, {"'", "`"},
    // The space mark must not read as the low characters either.
    {" ", "_"}, {" ", "."}, {" ", ","}};

int Distance(const std::string& a, const std::string& b) {
  int d = 0;
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) d += a[k] != b[k];
  return d;
}

using testing::PixelPieces;
using testing::RasterPieces;

int InkedPixels(const QImage& area) {
  int count = 0;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x) count += area.pixel(x, y) == qRgb(0, 0, 0);
  return count;
}

// Ink pixels of a character rendered alone with room all round, at the pen
// position and baseline the surface uses: what the surface would show unclipped.
int UnclippedInk(const QRawFont& font, char32_t character) {
  QImage mono(200, 120, QImage::Format_MonoLSB);
  mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  mono.fill(0);
  QGlyphRun run;
  run.setRawFont(font);
  run.setGlyphIndexes({font.glyphIndexesForString(QString::fromUcs4(&character, 1)).value(0)});
  run.setPositions({QPointF(60, 40 + qRound(font.ascent()))});
  {
    QPainter painter(&mono);
    painter.setPen(QColor(0, 0, 0));
    painter.drawGlyphRun(QPointF(0, 0), run);
  }
  int count = 0;
  for (int y = 0; y < mono.height(); ++y)
    for (int x = 0; x < mono.width(); ++x) count += mono.pixelIndex(x, y) == 1;
  return count;
}

// The confusable characters, stored and drawn again as the window does.
void SavePicture(PicturePanel& panel, const QString& path) {
  QImage picture;
  for (const char* line : {"Il1| O0 m rn d cl", "w vv S5 B8 Z2 '`  x"}) {
    DrawPasswordRaster(panel, SamplePasswordRaster(panel, line));
    const QImage drawn = panel.DrawingArea().scaled(panel.DrawingArea().size() * 3);
    if (picture.isNull()) {
      picture = QImage(drawn.width(), drawn.height() * 2, drawn.format());
      picture.fill(Qt::white);
    }
    QPainter(&picture).drawImage(0, line[0] == 'I' ? 0 : drawn.height(), drawn);
  }
  if (!picture.save(path, "PNG")) std::fprintf(stderr, "picture_font_measure: cannot write %s\n", qPrintable(path));
}

std::string Shown(const std::string& text) { return text == " " ? "space" : text; }

void Measure(const QString& name, PicturePanel& panel) {
  std::printf("== %s\n", qPrintable(name));
  const QRawFont& font = panel.PasswordFont();
  if (!font.isValid()) {
    std::printf("   cannot be read\n");
    return;
  }
  std::printf("   %s %s, weight %d, %d px\n", qPrintable(font.familyName()), qPrintable(font.styleName()), font.weight(),
              PicturePanel::kFontPixelSize);

  int minimum = kRasterLength;
  std::string pairs;
  for (const auto& [a, b] : kConfusable) {
    const int d = Distance(SamplePasswordRaster(panel, a), SamplePasswordRaster(panel, b));
    if (std::string(a) != " ") minimum = std::min(minimum, d);
    pairs += " " + Shown(a) + "/" + b + "=" + std::to_string(d);
  }
  std::printf("   confusable pairs:%s\n   least confusable-pair distance: %d\n", pairs.c_str(), minimum);

  std::vector<std::string> printable;
  std::vector<std::string> rasters;
  for (char c = 0x21; c <= 0x7E; ++c) {
    printable.emplace_back(1, c);
    rasters.push_back(SamplePasswordRaster(panel, printable.back()));
  }
  int closest = kRasterLength;
  std::string closestPair;
  for (std::size_t i = 0; i < rasters.size(); ++i) {
    for (std::size_t j = i + 1; j < rasters.size(); ++j) {
      const int d = Distance(rasters[i], rasters[j]);
      if (d < closest) closest = d, closestPair = printable[i] + " " + printable[j];
    }
  }
  std::printf("   closest printable ASCII pair: %s (%d)\n", closestPair.c_str(), closest);
  std::printf("   characters that always fit: %d\n", MaxPasswordCharacters(panel));

  std::string broken, clipped;
  std::vector<int> pieces(printable.size());
  for (std::size_t i = 0; i < printable.size(); ++i) {
    SamplePasswordRaster(panel, printable[i]);
    const int inked = InkedPixels(panel.DrawingArea());
    const int inPixels = PixelPieces(panel.DrawingArea());
    pieces[i] = RasterPieces(rasters[i]);
    if (pieces[i] != inPixels) broken += " " + printable[i] + "(" + std::to_string(inPixels) + "->" + std::to_string(pieces[i]) + ")";
    if (inked < UnclippedInk(font, static_cast<char32_t>(printable[i][0]))) clipped += " " + printable[i];
  }
  std::printf("   strokes not whole after sampling:%s\n", broken.empty() ? " none" : broken.c_str());
  std::printf("   clipped by the drawing area:%s\n", clipped.empty() ? " none" : clipped.c_str());

  // Neighbours whose ink already touches when printed, and those that only
  // run together in the raster (sampling closes a gap between them).
  std::vector<int> pixelPieces(printable.size());
  for (std::size_t i = 0; i < printable.size(); ++i) {
    SamplePasswordRaster(panel, printable[i]);
    pixelPieces[i] = PixelPieces(panel.DrawingArea());
  }
  int touching = 0, merged = 0;
  std::string examples;
  for (std::size_t i = 0; i < printable.size(); ++i) {
    for (std::size_t j = 0; j < printable.size(); ++j) {
      const std::string pair = printable[i] + printable[j];
      const int together = RasterPieces(SamplePasswordRaster(panel, pair));
      if (PixelPieces(panel.DrawingArea()) < pixelPieces[i] + pixelPieces[j]) {
        ++touching;
      } else if (together < pieces[i] + pieces[j]) {
        ++merged;
        if (merged <= 12 || std::getenv("MEASURE_ALL")) examples += " " + pair;
      }
    }
  }
  std::printf("   neighbours whose ink touches: %d of %zu; that run together only in the raster: %d%s\n", touching,
              printable.size() * printable.size(), merged, examples.c_str());

  int cyrillic = 0;
  for (char32_t c = 0x0410; c <= 0x044F; ++c) cyrillic += panel.CanDraw(c);
  const QByteArray gsub = font.fontTable("GSUB");
  std::printf("   Cyrillic letters drawn: %d of 64; ligature or contextual forms in the font: %s (never applied)\n",
              cyrillic, gsub.contains("liga") || gsub.contains("calt") ? "yes" : "no");
  std::printf("   summary | %s | pairs min %d | fit %d | broken %zu | touching %d | merged %d | clipped %zu\n",
              qPrintable(name), minimum, MaxPasswordCharacters(panel),
              static_cast<std::size_t>(std::count(broken.begin(), broken.end(), '(')), touching, merged,
              static_cast<std::size_t>(std::count(clipped.begin(), clipped.end(), ' ')));
  std::fflush(stdout);
}

}  // namespace
}  // namespace mnemora

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString pictures;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--pictures") pictures = QString::fromLocal8Bit(argv[2]), first = 3;
  const auto save = [&](mnemora::PicturePanel& panel, const QString& name) {
    if (!pictures.isEmpty()) mnemora::SavePicture(panel, pictures + "/" + QFileInfo(name).completeBaseName() + ".png");
  };
  if (argc <= first) {
    mnemora::PicturePanel panel;
    mnemora::Measure(QStringLiteral("compiled-in font"), panel);
    save(panel, QStringLiteral("compiled-in font"));
    return 0;
  }
  for (int i = first; i < argc; ++i) {
    QFile file(QString::fromLocal8Bit(argv[i]));
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "picture_font_measure: cannot read %s\n", argv[i]);
      return 1;
    }
    mnemora::PicturePanel panel(file.readAll());
    mnemora::Measure(QString::fromLocal8Bit(argv[i]), panel);
    save(panel, QString::fromLocal8Bit(argv[i]));
  }
  return 0;
}
