// What the window asks of any surface before it prints a password: the first
// character it cannot draw, and how many characters always fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "picture/PictureSurface.h"
#include "tests/support/FakeSurface.h"

namespace mnemora {
namespace {

using testing::FakeSurface;

// Each case gives a fresh FakeSurface its own `undrawable` set and expects the first such
// character in text order, or nullopt when there is none. The cases with an empty set show that a
// malformed UTF-8 sequence (a lone continuation byte, a cut sequence, an overlong form, a
// surrogate, a value above U+10FFFF) comes back as U+FFFD even though the surface can draw every
// character. The "after a four-byte character" case shows that a four-byte sequence is consumed
// whole, so the 'x' after it is the next character found.
TEST(FirstUndrawableCharacter, FindsTheFirstInTextOrderAndReadsBadUtf8AsReplacement) {
  const struct {
    const char* name;
    std::string text;
    std::u32string undrawable;
    std::optional<char32_t> first;
  } cases[] = {
      {"empty", "", U"x", std::nullopt},
      {"all drawable", "Secret 42 \xD0\x96", U"x", std::nullopt},
      {"japanese", "pass\xE3\x83\x91\xE3\x82\xB9", U"\u30D1\u30B9", U'\u30D1'},  // パス
      {"second of two kinds", "ab\xE3\x82\xB9x\xE3\x83\x91", U"\u30D1\u30B9", U'\u30B9'},
      {"four-byte character", "a\xF0\x9F\x98\x80", U"\U0001F600", U'\U0001F600'},
      {"after a four-byte character", "\xF0\x9F\x98\x80x", U"x", U'x'},
      {"a byte that starts nothing", "ab\xFF", U"", U'\uFFFD'},
      {"a continuation byte alone", "\x80" "ab", U"", U'\uFFFD'},
      {"cut sequence", "ab\xC3", U"", U'\uFFFD'},
      {"cut before the next character", "\xE3\x83" "a", U"", U'\uFFFD'},
      {"overlong", "\xC0\xAF", U"", U'\uFFFD'},
      {"surrogate", "\xED\xA0\x80", U"", U'\uFFFD'},
      {"above U+10FFFF", "\xF4\x90\x80\x80", U"", U'\uFFFD'},
      {"undrawable before bad bytes", "\xE3\x83\x91\xFF", U"\u30D1", U'\u30D1'},
      {"control", "a\tb", U"\t", U'\t'},
  };
  for (const auto& c : cases) {
    FakeSurface surface;
    surface.undrawable = c.undrawable;
    // The case name labels a failure, since all cases share one EXPECT.
    EXPECT_EQ(FirstUndrawableCharacter(surface, c.text), c.first) << c.name;
  }
}

// Characters of given advances; some reach past their advance with ink.
class MeasuredSurface final : public PictureSurface {
 public:
  // Width of the drawing area in twips; MaxPasswordCharacters measures texts against it.
  std::int32_t areaWidth = 0;
  std::map<char, std::int32_t> advance;  // twips; others take kAdvance
  // Extra ink to the right of a character's advance; it adds to how far the text reaches but does
  // not move the pen.
  std::map<char, std::int32_t> overhang;
  static constexpr std::int32_t kAdvance = 150;

  // Returns the furthest reach of ink, not the pen position. For "Wj" with W at 180 and j at 150
  // plus 40 of overhang: W reaches 180 and moves the pen to 180, then j reaches 180+150+40 = 370,
  // so the result is 370 while the pen stops at 330.
  std::int32_t PrintedWidth(const std::string& text) const override {
    std::int32_t pen = 0, reach = 0;
    for (char c : text) {
      const auto a = advance.find(c);
      const auto o = overhang.find(c);
      // The max keeps an earlier character's overhang when a later, narrower character does not
      // reach as far.
      reach = std::max(reach, pen + (a == advance.end() ? kAdvance : a->second) + (o == overhang.end() ? 0 : o->second));
      pen += a == advance.end() ? kAdvance : a->second;
    }
    return reach;
  }
  std::int32_t AreaWidth() const override { return areaWidth; }
  // Every character is drawable, so only widths decide the count.
  bool CanDraw(char32_t) const override { return true; }
  void Clear() override {}
  void SetBackgroundPicture(PictureHandle) override {}
  void SetBackColor(std::uint32_t) override {}
  void PrintText(const std::string&) override {}
  std::int32_t ReadPoint(std::int32_t, std::int32_t) const override { return kPointOutside; }
  void SetPoint(std::int32_t, std::int32_t, std::uint32_t) override {}
  PictureHandle LoadBitmap101() override { return nullptr; }
};

// The cases set the area to the exact width of the widest possible text, or one twip less, and
// expect the count to drop by one. With w = 150, an area of 3000 fits 20 characters and 2999 fits
// 19.
TEST(MaxPasswordCharacters, EveryTextOfThatManyFitsAndOneMoreMayNot) {
  const std::int32_t w = MeasuredSurface::kAdvance;
  const struct {
    const char* name;
    std::map<char, std::int32_t> advance, overhang;
    std::int32_t areaWidth;
    // In the overhang cases the worst text is nineteen W's followed by j: 19*180 + 150 + 40 = 3610
    // twips. A width of 3610 fits 20 characters and 3609 fits 19. The space case shows the space
    // is among the characters measured, and an area of 149 fits none.
    int fit;
  } cases[] = {
      {"fixed width, exact", {}, {}, 20 * w, 20},
      {"fixed width, one twip short", {}, {}, 20 * w - 1, 19},
      {"a wider letter counts", {{'W', w + 30}}, {}, 20 * (w + 30), 20},
      {"a wider letter, one twip short", {{'W', w + 30}}, {}, 20 * (w + 30) - 1, 19},
      // Nineteen of the widest and one that overhangs.
      {"ink past the last advance", {{'W', w + 30}}, {{'j', 40}}, 19 * (w + 30) + w + 40, 20},
      {"ink past the last advance, one twip short", {{'W', w + 30}}, {{'j', 40}}, 19 * (w + 30) + w + 39, 19},
      {"the space counts too", {{' ', w + 10}}, {}, 20 * (w + 10) - 1, 19},
      {"nothing fits", {}, {}, w - 1, 0},
  };
  for (const auto& c : cases) {
    // A fresh surface for each case, so maps set by one case do not carry over into the next.
    MeasuredSurface surface;
    surface.advance = c.advance;
    surface.overhang = c.overhang;
    surface.areaWidth = c.areaWidth;
    EXPECT_EQ(MaxPasswordCharacters(surface), c.fit) << c.name;
  }
  // The test surface: every byte a cell of its own.
  EXPECT_EQ(MaxPasswordCharacters(FakeSurface()), FakeSurface::kFittingBytes);
}

}  // namespace
}  // namespace mnemora
