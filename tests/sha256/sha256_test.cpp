/*
 * Checks clsSHA256::SHA256 on UTF-16 text against published digests, and checks how it turns code
 * units into bytes: only each unit's low byte is hashed, and embedded zeros count. It also checks
 * that an instance keeps nothing from one call to the next, and that the digest is always 64
 * lowercase hex digits.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "sha256/clsSHA256.h"

namespace mnemora {
namespace {

// Widens each byte to one code unit. Going through unsigned char keeps bytes of 0x80 and above at
// 128–255 instead of sign-extending them.
std::u16string Latin1(std::string_view bytes) {
  std::u16string text;
  for (unsigned char c : bytes) text.push_back(c);
  return text;
}

struct Vector {
  const char* name;
  std::u16string message;
  const char* digest;
};

// The lengths 55, 56 and 64 sit on the padding boundary. 55 bytes plus the 0x80 byte and the
// 8-byte length fill exactly one 64-byte block (55+1+8 = 64). 56 bytes need a second block, and 64
// bytes fill a whole block before any padding.
TEST(Sha256, StandardVectors) {
  const Vector vectors[] = {
      {"empty", u"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", u"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks", u"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"55 units", std::u16string(55, u'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {"56 units", std::u16string(56, u'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {"64 units", std::u16string(64, u'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  clsSHA256 sha;
  for (const auto& v : vectors) EXPECT_EQ(sha.SHA256(v.message), v.digest) << v.name;
}

TEST(Sha256, EachCodeUnitGivesItsLowByte) {
  clsSHA256 sha;
  // U+20AC keeps its low byte 0xAC, exactly like U+00AC.
  EXPECT_EQ(sha.SHA256(u"x\u20ACy"), sha.SHA256(u"x\u00ACy"));
  // U+0000 inside the text is a zero byte like any other.
  const std::u16string withNull{u'A', u'\0', u'B'};
  EXPECT_EQ(sha.SHA256(withNull), sha.SHA256(Latin1(std::string("A\0B", 3))));
  EXPECT_NE(sha.SHA256(withNull), sha.SHA256(u"AB"));
  // A character above U+FFFF is two code units: the low bytes of its surrogates.
  const std::u16string emoji = u"\U0001F600";  // D83D DE00
  ASSERT_EQ(emoji.size(), 2u);
  // The surrogates D83D and DE00 give their low bytes 0x3D and 0x00.
  EXPECT_EQ(sha.SHA256(emoji), sha.SHA256(Latin1(std::string("\x3D\x00", 2))));
}

// The same text must give the same digest after a different message has been hashed on the same
// instance, and on a new instance.
TEST(Sha256, InstancesCarryNothingBetweenCalls) {
  clsSHA256 first;
  const std::string once = first.SHA256(u"machine");
  first.SHA256(u"something else entirely");
  EXPECT_EQ(first.SHA256(u"machine"), once);
  EXPECT_EQ(clsSHA256().SHA256(u"machine"), once);
}

TEST(Sha256, DigestIsSixtyFourLowercaseDigits) {
  clsSHA256 sha;
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    // Lengths run from 0 to 199, so the check covers the empty text and several block counts, with
    // random code units over the full 16-bit range.
    std::u16string text(static_cast<std::size_t>(i), u'\0');
    for (auto& c : text) c = static_cast<char16_t>(rng());
    const std::string digest = sha.SHA256(text);
    ASSERT_EQ(digest.size(), 64u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << digest;
  }
}

}  // namespace
}  // namespace mnemora
