// The password picture on the Qt surface: printing, sampling, redrawing on wood.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRawFont>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "resources/Resources.h"
#include "picture/PasswordRaster.h"
#include "window/surface/PicturePanel.h"

namespace mnemora {
namespace {

class QtEnvironment : public testing::Environment {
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
[[maybe_unused]] testing::Environment* const kQt = testing::AddGlobalTestEnvironment(new QtEnvironment);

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

int PrintedWidth(const QFont& font, const std::string& utf8) {
  return QFontMetrics(font).horizontalAdvance(QString::fromUtf8(utf8.c_str()));
}

TEST(PicturePanel, HasTheWindowsGeometryAndFont) {
  PicturePanel panel;
  EXPECT_EQ(panel.size(), QSize(417, 41));
  EXPECT_EQ(panel.contentsRect().size(), QSize(415, 39));
  EXPECT_EQ(panel.DrawingArea().size(), QSize(415, 39));
  const QRawFont font = QRawFont::fromFont(panel.PasswordFont());
  ASSERT_TRUE(font.isValid());
  // The second generation of the family (head table revision 2.x), whichever
  // others are installed beside it.
  const QByteArray head = font.fontTable("head");
  ASSERT_GE(head.size(), 8);
  EXPECT_EQ(static_cast<unsigned char>(head[4]) << 8 | static_cast<unsigned char>(head[5]), 2);
  EXPECT_EQ(font.familyName(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(font.styleName(), QStringLiteral("Bold"));
  EXPECT_EQ(font.weight(), 700);
  EXPECT_EQ(font.pixelSize(), 27.0);
  EXPECT_EQ(panel.PasswordFont().hintingPreference(), QFont::PreferFullHinting);
  EXPECT_TRUE(panel.PasswordFont().styleStrategy() & QFont::NoAntialias);
  EXPECT_FALSE(panel.PasswordFont().italic());
  // The Cyrillic letters are in the font itself.
  EXPECT_TRUE(font.supportsCharacter(QChar(0x0416)));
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
    const int width = PrintedWidth(panel.PasswordFont(), c.password);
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
  const int width = PrintedWidth(panel.PasswordFont(), wide);
  ASSERT_GT(width, PicturePanel::kAreaWidth + 40);
  const std::string raster = SamplePasswordRaster(panel, wide);
  EXPECT_EQ(InkColumns(raster).second, 311);  // ink up to the last column inside
  EXPECT_EQ(SamplePasswordRaster(panel, wide + "abc"), raster);
  EXPECT_EQ(SamplePasswordRaster(panel, wide + "\xD0\x96\xD0\x96"), raster);
  EXPECT_EQ(SamplePasswordRaster(panel, std::string(2000, 'W')), raster);
}

// The rightmost pixel column a text inks when printed without a right edge.
int RightmostInk(const QFont& font, const std::string& utf8) {
  QImage wide(4000, PicturePanel::kAreaHeight, QImage::Format_RGB32);
  wide.fill(kPaper);
  {
    QPainter painter(&wide);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    painter.setPen(QColor(Qt::black));
    painter.drawText(QPoint(0, QFontMetrics(font).ascent()), QString::fromUtf8(utf8.c_str()));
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
    // Not much more either: the glyph boxes may stand a pixel or two past the ink.
    EXPECT_LE(pixels, std::max(ink + 1, PrintedWidth(panel.PasswordFont(), c.password)) + 2) << c.name;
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

}  // namespace
}  // namespace mnemora
