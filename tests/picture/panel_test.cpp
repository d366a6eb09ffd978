// The password picture on the Qt surface: printing, sampling, redrawing on wood.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRawFont>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picture/PasswordRaster.h"
#include "resources/Resources.h"
#include "window/QtPictures.h"
#include "tests/picture/Pieces.h"
#include "window/picture_panel/PicturePanel.h"

namespace mnemora {
namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "picture_panel_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};
[[maybe_unused]] ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr QRgb kInk = 0xFF000000;
constexpr QRgb kPaper = 0xFFFFFFFF;

QImage Bitmap101() {
  return QImage(QString::fromLatin1(kBitmap101Resource)).convertToFormat(QImage::Format_RGB32);
}

// Grid columns that hold at least one "0".
std::pair<int, int> InkColumns(const std::string& raster) {
  int first = -1, last = -1;
  for (int k = 0; k < kRasterLength; ++k) {
    if (raster[k] != '0') continue;
    const int column = k / kRasterRows;
    if (first < 0) first = column;
    last = column;
  }
  return {first, last};
}

// The pixel column a grid column samples.
int PixelOfColumn(int column) { return TwipsToPixels(RasterGridPoint(column * kRasterRows).X); }

// How far the printed text reaches, in pixels.
int PrintedPixels(const PicturePanel& panel, const std::string& utf8) { return panel.PrintedWidth(utf8) / kTwipsPerPixel; }

QByteArray CompiledInFontFile() {
  const std::span<const unsigned char> file = PictureFontFile();
  return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
}

TEST(PicturePanel, HasTheWindowsGeometryAndTheCompiledInFont) {
  PicturePanel panel;
  EXPECT_EQ(panel.size(), QSize(417, 41));
  EXPECT_EQ(panel.contentsRect().size(), QSize(415, 39));
  EXPECT_EQ(panel.DrawingArea().size(), QSize(415, 39));
  const QRawFont& font = panel.PasswordFont();
  ASSERT_TRUE(font.isValid());
  EXPECT_EQ(font.familyName(), QStringLiteral("Hack"));
  EXPECT_EQ(font.styleName(), QStringLiteral("Bold"));
  EXPECT_EQ(font.weight(), 700);
  EXPECT_EQ(font.pixelSize(), 27.0);  // 20.25 points at 96 dpi
  EXPECT_EQ(font.hintingPreference(), QFont::PreferFullHinting);
  // The program's own copy, whichever fonts the machine has: the same tables.
  const QRawFont compiledIn(CompiledInFontFile(), PicturePanel::kFontPixelSize);
  for (const char* table : {"head", "glyf", "cmap"}) EXPECT_EQ(font.fontTable(table), compiledIn.fontTable(table)) << table;
  // The Cyrillic letters are in the font itself.
  EXPECT_TRUE(panel.CanDraw(U'\u0416'));
}

TEST(Resources, ThePictureFontIsCompiledIn) {
  const std::span<const unsigned char> file = PictureFontFile();
  ASSERT_GT(file.size(), 100000u);
  // A TrueType file: version 1.0 of the sfnt header.
  EXPECT_EQ((std::vector<unsigned char>(file.begin(), file.begin() + 4)), (std::vector<unsigned char>{0, 1, 0, 0}));
  EXPECT_EQ(QRawFont(CompiledInFontFile(), 12).familyName(), QStringLiteral("Hack"));
}

TEST(Resources, Bitmap101AndTheIconAreCompiledIn) {
  const QImage wood(QString::fromLatin1(kBitmap101Resource));
  EXPECT_EQ(wood.size(), QSize(431, 52));
  EXPECT_EQ(wood.format(), QImage::Format_Indexed8);
  EXPECT_EQ(wood.colorCount(), 256);
  const QImage icon(QString::fromLatin1(kWindowIconResource));
  EXPECT_EQ(icon.size(), QSize(64, 64));
  EXPECT_TRUE(icon.hasAlphaChannel());
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);     // transparent corner
  EXPECT_EQ(qAlpha(icon.pixel(32, 32)), 255);  // solid middle
  PicturePanel panel;
  const PictureHandle picture = panel.LoadBitmap101();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Width(), 431);
  EXPECT_EQ(picture->Height(), 52);
  EXPECT_EQ(picture->ColorAt(5, 7), (qRed(wood.pixel(5, 7)) | qGreen(wood.pixel(5, 7)) << 8 |
                                     static_cast<std::uint32_t>(qBlue(wood.pixel(5, 7))) << 16));
}

// Sets the application's palette for one scope, as a desktop theme would.
class ScopedPalette {
 public:
  explicit ScopedPalette(const QPalette& palette) : saved_(QApplication::palette()) {
    QApplication::setPalette(palette);
  }
  ~ScopedPalette() { QApplication::setPalette(saved_); }

 private:
  QPalette saved_;
};

TEST(PicturePanel, StartsInTheBaseColourOfTheDesktop) {
  struct Theme {
    const char* name;
    QColor window, base, text;
  };
  // Window and base differ in both, so the test tells which one the surface took.
  const Theme themes[] = {
      {"light", QColor(0xEF, 0xEF, 0xEF), Qt::white, Qt::black},
      {"dark", QColor(0x30, 0x30, 0x30), QColor(0x12, 0x34, 0x56), Qt::white},
  };
  for (const Theme& theme : themes) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, theme.window);
    palette.setColor(QPalette::Base, theme.base);
    palette.setColor(QPalette::Text, theme.text);
    palette.setColor(QPalette::WindowText, theme.text);
    const ScopedPalette scope(palette);
    PicturePanel panel;
    const auto base = static_cast<std::uint32_t>(theme.base.red() | theme.base.green() << 8 | theme.base.blue() << 16);
    EXPECT_EQ(panel.BackColor(), base) << theme.name;
    EXPECT_EQ(panel.DrawingArea().pixel(0, 0), theme.base.rgb()) << theme.name;
    EXPECT_EQ(panel.ReadPoint(0, 0), static_cast<std::int32_t>(base)) << theme.name;
    EXPECT_EQ(panel.ReadPoint(6224, 584), static_cast<std::int32_t>(base)) << theme.name;
    // Clearing keeps the blank surface's colour until something sets another.
    panel.Clear();
    EXPECT_EQ(panel.ReadPoint(3000, 300), static_cast<std::int32_t>(base)) << theme.name;
  }
}

TEST(PicturePanel, ReadingOutsideTheDrawingAreaGivesMinusOne) {
  PicturePanel panel;
  panel.SetBackColor(kColorBlack);
  const struct {
    std::int32_t x, y, color;
  } cases[] = {
      {0, 0, 0},     {6224, 584, 0},  {6225, 0, -1}, {0, 585, -1},     {-1, 0, -1},
      {0, -1, -1},   {6241, 1, -1},   {1, 591, -1},  {100000, 5, -1},  {6210, 570, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(panel.ReadPoint(c.x, c.y), c.color) << c.x << "," << c.y;

  // On an all-black area exactly the last grid column and the last three grid rows
  // fall outside: those are the raster positions that can never be ink.
  std::vector<TwipPoint> grid(kRasterLength);
  for (int k = 0; k < kRasterLength; ++k) grid[k] = RasterGridPoint(k);
  std::vector<std::int32_t> colors(kRasterLength);
  panel.ReadPoints(grid, colors);
  for (int k = 0; k < kRasterLength; ++k) {
    const bool outside = k / kRasterRows == 312 || k % kRasterRows >= 59;
    EXPECT_EQ(colors[k], outside ? -1 : 0) << k;
    EXPECT_EQ(colors[k], panel.ReadPoint(grid[k].X, grid[k].Y)) << k;
  }
}

TEST(PicturePanel, SetPointSetsOnePixelAndClearRestoresTheBackground) {
  PicturePanel panel;
  panel.SetBackColor(0x336699);
  panel.SetPoint(31, 44, 0x0000FF);
  panel.SetPoint(-5, 0, 0);       // outside: nothing
  panel.SetPoint(6225, 0, 0);     // outside: nothing
  EXPECT_EQ(panel.DrawingArea().pixel(2, 2), qRgb(0xFF, 0, 0));
  EXPECT_EQ(panel.ReadPoint(31, 44), 0x0000FF);
  EXPECT_EQ(panel.ReadPoint(44, 44), 0x0000FF);  // same pixel
  EXPECT_EQ(panel.ReadPoint(45, 44), 0x336699);
  int changed = 0;
  for (int y = 0; y < 39; ++y)
    for (int x = 0; x < 415; ++x) changed += panel.DrawingArea().pixel(x, y) != qRgb(0x99, 0x66, 0x33);
  EXPECT_EQ(changed, 1);
  panel.Clear();
  EXPECT_EQ(panel.ReadPoint(31, 44), 0x336699);
}

TEST(SamplePasswordRaster, EmptyPasswordIsAllOnes) {
  PicturePanel panel;
  const std::string raster = SamplePasswordRaster(panel, "");
  EXPECT_EQ(raster, std::string(kRasterLength, '1'));
  EXPECT_EQ(panel.ReadPoint(0, 0), 0xFFFFFF);
}

TEST(SamplePasswordRaster, InkOnlyWhereThePrintedTextLies) {
  PicturePanel panel;
  const struct {
    const char* name;
    std::string password;
  } cases[] = {
      {"latin", "Password"},
      {"digits", "0123456789"},
      {"cyrillic", "\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"},  // Пароль
      {"mixed", "Jq|\xD0\x96y"},
      {"one letter", "I"},
  };
  for (const auto& c : cases) {
    const std::string raster = SamplePasswordRaster(panel, c.password);
    ASSERT_EQ(raster.size(), static_cast<std::size_t>(kRasterLength)) << c.name;
    EXPECT_EQ(raster.find_first_not_of("01"), std::string::npos) << c.name;
    const int width = PrintedPixels(panel, c.password);
    ASSERT_GT(width, 0) << c.name;
    const auto [first, last] = InkColumns(raster);
    ASSERT_GE(first, 0) << c.name << ": no ink";
    EXPECT_LE(PixelOfColumn(first), 6) << c.name;                  // starts at the left edge
    EXPECT_LT(PixelOfColumn(last), width + 2) << c.name;           // nothing beyond the text
    EXPECT_GE(PixelOfColumn(last), width - 8) << c.name;           // and reaches its end
    // Printed in pure black on white: no smoothed edges.
    const QImage& area = panel.DrawingArea();
    for (int y = 0; y < area.height(); ++y) {
      for (int x = 0; x < area.width(); ++x) {
        const QRgb p = area.pixel(x, y);
        ASSERT_TRUE(p == kInk || p == kPaper) << c.name << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(SamplePasswordRaster(panel, c.password), raster) << c.name << ": sampled twice";
    EXPECT_NE(SamplePasswordRaster(panel, c.password + "W"), raster) << c.name;
  }
}

TEST(SamplePasswordRaster, PasswordWiderThanTheAreaGivesItsVisiblePart) {
  PicturePanel panel;
  const std::string wide(30, 'W');
  const int width = PrintedPixels(panel, wide);
  ASSERT_GT(width, PicturePanel::kAreaWidth + 40);
  const std::string raster = SamplePasswordRaster(panel, wide);
  EXPECT_EQ(InkColumns(raster).second, 311);  // ink up to the last column inside
  EXPECT_EQ(SamplePasswordRaster(panel, wide + "abc"), raster);
  EXPECT_EQ(SamplePasswordRaster(panel, wide + "\xD0\x96\xD0\x96"), raster);
  EXPECT_EQ(SamplePasswordRaster(panel, std::string(2000, 'W')), raster);
}

// The rightmost pixel column a text inks when its glyphs are set one after the
// other at their whole-pixel advances, without a right edge.
int RightmostInk(const QRawFont& font, const std::string& utf8) {
  const int width = (static_cast<int>(utf8.size()) + 2) * 2 * PicturePanel::kFontPixelSize;
  QImage wide(width, 3 * PicturePanel::kFontPixelSize, QImage::Format_MonoLSB);
  wide.setColorTable({kPaper, kInk});
  wide.fill(0);
  QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUtf8(utf8.c_str()));
  QList<QPointF> positions;
  qreal pen = 0;
  for (const QPointF advance : font.advancesForGlyphIndexes(glyphs)) {
    positions.append(QPointF(pen, 2 * PicturePanel::kFontPixelSize));
    pen += qRound(advance.x());
  }
  {
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    QPainter painter(&wide);
    painter.setPen(QColor(Qt::black));
    painter.drawGlyphRun(QPointF(0, 0), run);
  }
  int rightmost = -1;
  for (int y = 0; y < wide.height(); ++y) {
    for (int x = rightmost + 1; x < wide.width(); ++x) {
      if (wide.pixel(x, y) == kInk) rightmost = x;
    }
  }
  return rightmost;
}

TEST(PicturePanel, PrintedWidthReachesPastAllTheInkAndDecidesWhatFits) {
  PicturePanel panel;
  EXPECT_EQ(panel.AreaWidth(), PicturePanel::kAreaWidth * kTwipsPerPixel);
  EXPECT_EQ(panel.PrintedWidth(""), 0);
  const struct {
    const char* name;
    std::string password;
    bool fits;
  } cases[] = {
      {"short", "Secret1", true},
      {"one wide letter", "W", true},
      {"descenders and a bar", "Jq|\xD0\x96y", true},
      {"overhanging letters", "jjjjffff", true},
      {"cyrillic", "\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", true},
      {"long", "ThisIsAVeryLongPassword1234567890XYZ", false},
      {"wide letters", std::string(30, 'W'), false},
      {"very long", std::string(2000, 'i'), false},
  };
  for (const auto& c : cases) {
    const std::int32_t width = panel.PrintedWidth(c.password);
    EXPECT_EQ(width % kTwipsPerPixel, 0) << c.name;
    const int pixels = width / kTwipsPerPixel;
    const int ink = RightmostInk(panel.PasswordFont(), c.password);
    ASSERT_GE(ink, 0) << c.name << ": no ink";
    EXPECT_GT(pixels, ink) << c.name << ": ink beyond the measured width";
    // Not much more either: at most the blank right side of the last letter's cell.
    EXPECT_LE(pixels, ink + 1 + 4) << c.name;
    EXPECT_EQ(FitsDrawingArea(panel, c.password), c.fits) << c.name << ": " << pixels << " pixels";
    if (c.fits) {
      // All of a fitting password is in its picture: one more letter changes the raster.
      EXPECT_NE(SamplePasswordRaster(panel, c.password), SamplePasswordRaster(panel, c.password + "W")) << c.name;
    }
  }
  // The widest run of one letter that fits ends inside the area; one more does not fit.
  std::string run;
  while (FitsDrawingArea(panel, run + "W")) run += "W";
  EXPECT_LT(RightmostInk(panel.PasswordFont(), run), PicturePanel::kAreaWidth);
  EXPECT_GE(RightmostInk(panel.PasswordFont(), run + "W"), PicturePanel::kAreaWidth - 1);
  EXPECT_GT(run.size(), 10u);
}

TEST(SamplePasswordRaster, GridPointsOutsideTheAreaAreAlwaysOnes) {
  PicturePanel panel;
  for (const std::string& password : {std::string(), std::string("Password"), std::string(40, 'M'), std::string(40, '|')}) {
    const std::string raster = SamplePasswordRaster(panel, password);
    for (int k = 0; k < kRasterLength; ++k) {
      if (k / kRasterRows == 312 || k % kRasterRows >= 59) {
        ASSERT_EQ(raster[k], '1') << password << " at " << k;
      }
    }
  }
}

TEST(SamplePasswordRaster, DarkDesktopStillPrintsBlackInk) {
  PicturePanel light;
  const std::string expected = SamplePasswordRaster(light, "Password");

  QPalette dark = QApplication::palette();
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
  const ScopedPalette scope(dark);
  PicturePanel panel;
  EXPECT_EQ(panel.BackColor(), 0x101010u);
  const std::string raster = SamplePasswordRaster(panel, "Password");
  EXPECT_NE(raster.find('0'), std::string::npos);
  EXPECT_EQ(raster, expected);
}

TEST(DrawPasswordRaster, DotsOnWoodWhereTheRasterHasZeros) {
  PicturePanel panel;
  const std::string raster = SamplePasswordRaster(panel, "Mnemora \xD0\x96 42");
  ASSERT_NE(raster.find('0'), std::string::npos);
  DrawPasswordRaster(panel, raster);

  const QImage wood = Bitmap101();
  ASSERT_EQ(wood.size(), QSize(431, 52));
  const QImage& area = panel.DrawingArea();
  // Every dot read back black, every other grid point shows the wood under it.
  for (int k = 0; k < kRasterLength; ++k) {
    const TwipPoint p = RasterGridPoint(k);
    const std::int32_t color = panel.ReadPoint(p.X, p.Y);
    if (raster[k] == '0') {
      ASSERT_EQ(color, 0) << k;
    } else if (color != kPointOutside) {
      ASSERT_NE(color, 0) << k;
    }
  }
  // Pixels without a dot are the bitmap, unscaled from the top-left corner.
  int dots = 0;
  for (int y = 0; y < area.height(); ++y) {
    for (int x = 0; x < area.width(); ++x) {
      if (area.pixel(x, y) == kInk) {
        ++dots;
      } else {
        ASSERT_EQ(area.pixel(x, y), wood.pixel(x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_GT(dots, 0);

  // A picture for a person to look at, three times enlarged.
  if (const char* png = std::getenv("MNEMORA_PICTURE_PNG")) {
    const QImage big = area.scaled(area.size() * 3);
    ASSERT_TRUE(big.save(QString::fromLocal8Bit(png), "PNG")) << png;
    EXPECT_EQ(QImage(QString::fromLocal8Bit(png)).size(), big.size());
  }
}

TEST(DrawPasswordRaster, EmptyRasterShowsTheBareWood) {
  PicturePanel panel;
  DrawPasswordRaster(panel, std::string(kRasterLength, '1'));
  EXPECT_EQ(panel.DrawingArea(), Bitmap101().copy(0, 0, 415, 39));
}

TEST(DrawPasswordRaster, TextThatIsNotARasterDrawsOnlyItsZeros) {
  PicturePanel panel;
  const QImage bare = Bitmap101().copy(0, 0, 415, 39);
  const struct {
    const char* name;
    std::string raster;
    std::vector<int> dots;  // raster positions that must be black
  } cases[] = {
      {"empty", "", {}},
      {"short", "0x10", {0, 3}},
      {"other characters", "2 O-0\xFF", {4}},
      {"longer", std::string(kRasterLength, '1') + "0000", {}},
      {"outside the area", std::string(kRasterLength - 1, '1') + "0", {}},
  };
  for (const auto& c : cases) {
    DrawPasswordRaster(panel, c.raster);
    QImage expected = bare;
    for (int k : c.dots) {
      const TwipPoint p = RasterGridPoint(k);
      expected.setPixel(TwipsToPixels(p.X), TwipsToPixels(p.Y), kInk);
    }
    EXPECT_EQ(panel.DrawingArea(), expected) << c.name;
  }
}

TEST(PicturePanel, RepaintingShowsTheDrawingAreaScaledToTheScreen) {
  PicturePanel panel;
  panel.SetBackColor(kColorWhite);
  panel.PrintText("Wood");
  panel.SetPoint(6000, 300, 0x0000FF);
  const QImage before = panel.DrawingArea();
  // The drawing area is the same 415 x 39 pixels at every density; the screen
  // shows it enlarged. Run once more with QT_SCALE_FACTOR=2.
  ASSERT_EQ(before.size(), QSize(415, 39));
  const QPixmap grabbed = panel.grab();
  const int ratio = static_cast<int>(grabbed.devicePixelRatio());
  ASSERT_EQ(grabbed.devicePixelRatio(), ratio) << "whole-number scale factors only";
  RecordProperty("scale", ratio);
  const QImage shown = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(417, 41) * ratio);
  const QImage expected = before.scaled(before.size() * ratio);  // each pixel a ratio x ratio block
  EXPECT_EQ(shown.copy(ratio, ratio, 415 * ratio, 39 * ratio), expected);
  EXPECT_EQ(panel.DrawingArea(), before);  // painting leaves the drawing untouched
}

class CountingPanel : public PicturePanel {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    PicturePanel::paintEvent(event);
  }
};

TEST(PicturePanel, EveryChangeIsRepaintedOnScreen) {
  CountingPanel panel;
  panel.show();
  QCoreApplication::processEvents();
  const struct {
    const char* name;
    std::function<void(PictureSurface&)> change;
  } cases[] = {
      {"set point", [](PictureSurface& s) { s.SetPoint(100, 100, 0); }},
      {"many points", [](PictureSurface& s) { for (int x = 0; x < 6000; x += 15) s.SetPoint(x, 30, 0); }},
      {"print", [](PictureSurface& s) { s.PrintText("x"); }},
      {"clear", [](PictureSurface& s) { s.Clear(); }},
      {"back colour", [](PictureSurface& s) { s.SetBackColor(0x00FF00); }},
      {"background", [](PictureSurface& s) { s.SetBackgroundPicture(s.LoadBitmap101()); }},
      {"draw", [](PictureSurface& s) { DrawPasswordRaster(s, std::string(kRasterLength, '0')); }},
  };
  for (const auto& c : cases) {
    const int before = panel.paints;
    c.change(panel);
    QCoreApplication::processEvents();
    EXPECT_GT(panel.paints, before) << c.name;
  }
}

TEST(PicturePanel, PrintGoesToTheNextLineAndClearReturnsToTheTop) {
  PicturePanel panel;
  panel.SetBackColor(kColorWhite);
  panel.PrintText("");
  panel.PrintText("l");  // second line starts below the first
  int topInk = 39;
  for (int y = 0; y < 39 && topInk == 39; ++y)
    for (int x = 0; x < 20; ++x)
      if (panel.DrawingArea().pixel(x, y) == kInk) topInk = y;
  EXPECT_GE(topInk, 25);
  panel.Clear();
  panel.PrintText("l");
  int firstInk = 39;
  for (int y = 0; y < 39 && firstInk == 39; ++y)
    for (int x = 0; x < 20; ++x)
      if (panel.DrawingArea().pixel(x, y) == kInk) firstInk = y;
  EXPECT_LE(firstInk, 8);
}

int Distance(const std::string& a, const std::string& b) {
  int d = 0;
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) d += a[k] != b[k];
  return d;
}

// The characters people mix up are told apart by at least 30 dots of their
// stored pictures.
TEST(SamplePasswordRaster, ConfusableCharactersDifferByAtLeastThirtyDots) {
  PicturePanel panel;
  const struct {
    std::string a, b;
  } pairs[] = {
      {"I", "l"}, {"I", "1"}, {"I", "|"}, {"l", "1"}, {"l", "|"}, {"1", "|"}, {"O", "0"},
      {"m", "rn"}, {"d", "cl"}, {"w", "vv"}, {"S", "5"}, {"B", "8"}, {"Z", "2"}, {"'", "`"},
  };
  for (const auto& pair : pairs) {
    const std::string a = SamplePasswordRaster(panel, pair.a);
    const std::string b = SamplePasswordRaster(panel, pair.b);
    EXPECT_GE(Distance(a, b), 30) << "'" << pair.a << "' and '" << pair.b << "'";
    // The same pair inside a password: the neighbours do not hide the difference.
    EXPECT_GE(Distance(SamplePasswordRaster(panel, "x" + pair.a + "y"), SamplePasswordRaster(panel, "x" + pair.b + "y")), 30)
        << "'" << pair.a << "' and '" << pair.b << "' between letters";
  }
}

std::string PrintableAscii() {
  std::string all;
  for (char c = 0x20; c <= 0x7E; ++c) all += c;
  return all;
}

TEST(PicturePanel, AnyTwentyPrintableCharactersFit) {
  PicturePanel panel;
  const int fit = MaxPasswordCharacters(panel);
  EXPECT_GE(fit, 20);
  // A fixed-width font: one number for every character. That many of any one
  // character fit, whole in the picture; one more of the widest does not.
  bool oneMoreClipped = false;
  for (const char c : PrintableAscii()) {
    const std::string run(static_cast<std::size_t>(fit), c);
    EXPECT_TRUE(FitsDrawingArea(panel, run)) << c;
    EXPECT_LT(RightmostInk(panel.PasswordFont(), run), PicturePanel::kAreaWidth) << c;
    oneMoreClipped = oneMoreClipped || !FitsDrawingArea(panel, run + c);
  }
  EXPECT_TRUE(oneMoreClipped);
  // Twenty mixed characters, the widest ones people complained of among them.
  for (const std::string password : {"WWWWW@@@@@mmmmm%%%%%", "W@m%W@m%W@m%W@m%W@m%", " W@m% W@m% W@m% W@m%", "~!@#$%^&*()_+{}|:<>?"}) {
    ASSERT_EQ(password.size(), 20u);
    EXPECT_TRUE(FitsDrawingArea(panel, password)) << password;
    EXPECT_NE(SamplePasswordRaster(panel, password), SamplePasswordRaster(panel, password + "W")) << password;
  }
}

TEST(SamplePasswordRaster, EverySpaceLeavesAMarkOfItsOwn) {
  PicturePanel panel;
  // A space alone is not blank, and each space of a run is a separate mark.
  for (int spaces = 1; spaces <= 6; ++spaces) {
    const std::string raster = SamplePasswordRaster(panel, std::string(static_cast<std::size_t>(spaces), ' '));
    EXPECT_EQ(::mnemora::testing::RasterPieces(raster), spaces) << spaces << " spaces";
  }
  // The mark is light, and not read as a character: fewer dots than any letter
  // or digit, and at least 30 dots away from every printable character.
  const auto dots = [](const std::string& raster) { return static_cast<int>(std::count(raster.begin(), raster.end(), '0')); };
  const std::string mark = SamplePasswordRaster(panel, " ");
  ASSERT_GT(dots(mark), 0);
  for (const char c : PrintableAscii().substr(1)) {
    const std::string raster = SamplePasswordRaster(panel, std::string(1, c));
    if (std::isalnum(static_cast<unsigned char>(c))) {
      EXPECT_LT(dots(mark), dots(raster)) << c;
    }
    EXPECT_GE(Distance(mark, raster), 30) << c;
  }
  // Leading, trailing and doubled spaces all change the picture, by a whole
  // mark at least.
  const std::string passwords[] = {"ab", " ab", "ab ", "a b", "a  b", "  ab", "ab  ", " a b ", "a   b"};
  std::vector<std::string> rasters;
  for (const std::string& password : passwords) rasters.push_back(SamplePasswordRaster(panel, password));
  for (std::size_t i = 0; i < rasters.size(); ++i) {
    for (std::size_t j = i + 1; j < rasters.size(); ++j) {
      EXPECT_GE(Distance(rasters[i], rasters[j]), dots(mark)) << "'" << passwords[i] << "' and '" << passwords[j] << "'";
    }
  }
  // And it stays low: no higher than the lower half of a small letter.
  const std::string letter = SamplePasswordRaster(panel, "x");
  int markTop = kRasterRows, letterTop = kRasterRows, letterBottom = 0;
  for (int k = 0; k < kRasterLength; ++k) {
    if (mark[k] == '0') markTop = std::min(markTop, k % kRasterRows);
    if (letter[k] == '0') letterTop = std::min(letterTop, k % kRasterRows), letterBottom = std::max(letterBottom, k % kRasterRows);
  }
  EXPECT_GT(markTop, (letterTop + letterBottom) / 2);
}

TEST(PicturePanel, DrawsOnlyWhatItsOwnFontHasAsVisibleInk) {
  PicturePanel panel;
  for (const char c : PrintableAscii()) EXPECT_TRUE(panel.CanDraw(static_cast<char32_t>(c))) << c;
  const struct {
    const char* name;
    char32_t character;
    bool drawable;
  } cases[] = {
      {"cyrillic capital zhe", U'\u0416', true},
      {"cyrillic small a", U'\u0430', true},
      {"latin e acute", U'\u00E9', true},
      {"japanese katakana pa", U'\u30D1', false},
      {"japanese ideograph", U'\u6F22', false},
      {"emoji", U'\U0001F600', false},
      {"nul", U'\0', false},
      {"tab", U'\t', false},
      {"line feed", U'\n', false},
      {"delete", U'\x7F', false},
      {"c1 control", U'\x85', false},
      {"no-break space", U'\u00A0', false},
      {"soft hyphen", U'\u00AD', false},
      {"zero-width space", U'\u200B', false},
      {"right-to-left mark", U'\u200F', false},
      {"byte order mark", U'\uFEFF', false},
      {"line separator", U'\u2028', false},
      {"not a character", U'\uFFFF', false},
      {"beyond unicode", static_cast<char32_t>(0x110000), false},
  };
  for (const auto& c : cases) EXPECT_EQ(panel.CanDraw(c.character), c.drawable) << c.name;
  EXPECT_EQ(FirstUndrawableCharacter(panel, "pass\xE3\x83\x91word"), U'\u30D1');
  EXPECT_EQ(FirstUndrawableCharacter(panel, "\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C 42"), std::nullopt);
}

// Each character prints as its own glyph: what a text prints is exactly what
// its characters print one by one, each a cell further on. No ligature,
// contextual form or kerning joins or changes them.
TEST(PicturePanel, CharactersPrintAloneWithoutLigaturesOrContextualForms) {
  PicturePanel panel;
  const int cell = PrintedPixels(panel, "xx") - PrintedPixels(panel, "x");
  ASSERT_GT(cell, 0);
  for (const std::string text : {"fi", "fl", "ffi", "->", "=>", "!=", "==", "===", "<=", ">=", "www", "||", "&&", "0x",
                                 "::", "--", "...", "/*", "Th", "AV", "To", "rn", "cl", "vv", "[]"}) {
    panel.Clear();
    panel.SetBackColor(kColorWhite);
    panel.PrintText(text);
    const QImage together = panel.DrawingArea();
    QImage apart(together.size(), QImage::Format_RGB32);
    apart.fill(kPaper);
    for (std::size_t n = 0; n < text.size(); ++n) {
      panel.Clear();
      panel.PrintText(std::string(1, text[n]));
      const QImage& one = panel.DrawingArea();
      for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x + static_cast<int>(n) * cell < one.width(); ++x) {
          if (one.pixel(x, y) == kInk) apart.setPixel(x + static_cast<int>(n) * cell, y, kInk);
        }
      }
    }
    EXPECT_EQ(together, apart) << text;
  }
}

// No letter falls apart, loses a stroke or runs into itself when sampled: its
// stored picture has as many pieces as its print.
TEST(SamplePasswordRaster, StrokesStayWhole) {
  PicturePanel panel;
  for (const char c : PrintableAscii().substr(1)) {
    const std::string raster = SamplePasswordRaster(panel, std::string(1, c));
    EXPECT_EQ(::mnemora::testing::RasterPieces(raster), ::mnemora::testing::PixelPieces(panel.DrawingArea())) << c;
  }
  // Brackets side by side stay two brackets, not a box.
  EXPECT_EQ(::mnemora::testing::RasterPieces(SamplePasswordRaster(panel, "[]")), 2);
  EXPECT_EQ(::mnemora::testing::RasterPieces(SamplePasswordRaster(panel, "()")), 2);
}

}  // namespace
}  // namespace mnemora
