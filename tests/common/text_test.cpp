/*
 * Checks conversion between UTF-16 and UTF-8. Well-formed text, including a surrogate pair and an
 * embedded NUL, survives a round trip. Malformed UTF-8 makes the strict reader return no value,
 * while the lenient reader turns each byte into one char16_t of the same value. A lone surrogate
 * is written as the replacement character U+FFFD.
 */
#include <gtest/gtest.h>

#include "common/Text.h"

namespace mnemora {
namespace {

TEST(Text, WellFormedUtf8RoundTrips) {
  const std::u16string texts[] = {u"", u"plain", u"Пароль", u"\u20AC and \U0001F600", std::u16string(1, u'\0')};
  for (const auto& text : texts) {
    const std::string utf8 = Utf16ToUtf8(text);
    const auto back = Utf8ToUtf16(utf8);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, text);
  }
}

TEST(Text, MalformedUtf8IsRefusedOrReadAsLatin1) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"lone continuation", "\x80"},
      {"cut sequence", "\xE2\x82"},
      {"overlong slash", "\xC0\xAF"},
      {"surrogate", "\xED\xA0\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"invalid lead", "\xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Utf8ToUtf16(c.bytes).has_value()) << c.name;
    const std::u16string lenient = Utf8ToUtf16Lenient(c.bytes);
    ASSERT_EQ(lenient.size(), c.bytes.size()) << c.name;
    // The char is cast through unsigned char, so 0x80 and above compare as byte values rather than
    // as negatives; for example, the cut sequence must give two units, the first being 0xE2.
    EXPECT_EQ(lenient[0], static_cast<unsigned char>(c.bytes[0])) << c.name;
  }
}

TEST(Text, UnpairedSurrogateBecomesReplacementCharacter) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace mnemora
