// The tables, the key schedule and the block cipher.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "blowfish/BlowfishCore.h"
#include "blowfish/gen/PiHex.h"
#include "common/Error.h"
#include "tests/blowfish/BlowfishTestAccess.h"

namespace mnemora {
namespace {

using blowfish_detail::kInitialWords;
using blowfish_detail::VariantCore;
using Access = BlowfishTestAccess;

bool SameTables(clsBlowfish& a, clsBlowfish& b) {
  return Access::Tables(a).PArray == Access::Tables(b).PArray && Access::Tables(a).SBox == Access::Tables(b).SBox;
}

bool HasTables(clsBlowfish& c, const std::string& key) {
  clsBlowfish fresh;
  fresh.Key(key);
  return SameTables(c, fresh);
}

TEST(BlowfishTables, InitialWordsAreTheDigitsOfPi) {
  EXPECT_EQ(kInitialWords[0], 0x243F6A88u);
  EXPECT_EQ(kInitialWords[1], 0x85A308D3u);
  EXPECT_EQ(kInitialWords[17], 0x8979FB1Bu);
  EXPECT_EQ(kInitialWords[18], 0xD1310BA6u);
  EXPECT_EQ(kInitialWords[1041], 0x3AC372E6u);
  // The committed table is exactly what the generator computes.
  const auto generated = pigen::PiFractionWords(kInitialWords.size());
  ASSERT_EQ(generated.size(), kInitialWords.size());
  for (std::size_t i = 0; i < generated.size(); ++i) ASSERT_EQ(generated[i], kInitialWords[i]) << "word " << i;
}

TEST(BlowfishTables, SBoxWordsAreDealtToTheFourBoxesInTurn) {
  struct Case {
    int box, entry;
    std::uint32_t word;
  };
  const Case cases[] = {
      {0, 0, 0xD1310BA6}, {1, 0, 0x98DFB5AC}, {2, 0, 0x2FFD72DB},  {3, 0, 0xD01ADFB7},
      {0, 1, 0xB8E1AFED}, {3, 63, 0x6E85076A}, {0, 64, 0x4B7A70E9}, {3, 255, 0x3AC372E6},
  };
  clsBlowfish c;
  for (const auto& k : cases) {
    EXPECT_EQ(Access::Tables(c).SBox[k.box][k.entry], k.word) << "box " << k.box << " entry " << k.entry;
  }
  for (int n = 0; n < 18; ++n) EXPECT_EQ(Access::Tables(c).PArray[n], kInitialWords[n]);
}

TEST(BlowfishBlock, UnkeyedCheckValue) {
  clsBlowfish c;
  std::uint32_t l = 0, r = 0;
  Access::Encipher(c, l, r);
  EXPECT_EQ(l, 0xF155B7CFu);
  EXPECT_EQ(r, 0xC1E56C7Bu);
  Access::Decipher(c, l, r);
  EXPECT_EQ(l, 0u);
  EXPECT_EQ(r, 0u);

  // The published arrangement gives another block: the value tells them apart.
  blowfish_detail::BlowfishCore<blowfish_detail::PublishedSBoxes, blowfish_detail::OrPacking> published;
  l = r = 0;
  published.EncipherBlock(l, r);
  EXPECT_FALSE(l == 0xF155B7CFu && r == 0xC1E56C7Bu);
}

TEST(BlowfishBlock, RoundFunctionCombinesTheFourBoxes) {
  clsBlowfish c;
  const auto& s = Access::Tables(c).SBox;
  // x = 0x00010203: box 0 entry 0, box 1 entry 1, box 2 entry 2, box 3 entry 3.
  const std::uint32_t expected = ((0xD1310BA6u + s[1][1]) ^ s[2][2]) + s[3][3];
  EXPECT_EQ(Access::Tables(c).RoundFunction(0x00010203u), expected);
  EXPECT_EQ(s[1][1], kInitialWords[18 + 4 + 1]);
}

TEST(BlowfishBlock, DecipherUndoesEncipherUnderManyKeys) {
  std::mt19937 rng(7);
  const std::string keys[] = {"k", "Mnemora", std::string(72, '\xff'), std::string("\0\1\2", 3)};
  for (const auto& key : keys) {
    clsBlowfish c;
    c.Key(key);
    for (int i = 0; i < 200; ++i) {
      const std::uint32_t l0 = rng(), r0 = rng();
      std::uint32_t l = l0, r = r0;
      Access::Encipher(c, l, r);
      EXPECT_FALSE(l == l0 && r == r0);
      Access::Decipher(c, l, r);
      ASSERT_EQ(l, l0);
      ASSERT_EQ(r, r0);
    }
  }
}

TEST(BlowfishBlock, BatchedDecipheringMatchesOneAtATime) {
  clsBlowfish c;
  c.Key("batch");
  std::mt19937 rng(11);
  std::uint32_t l[4], r[4], l1[4], r1[4];
  for (int j = 0; j < 4; ++j) {
    l[j] = l1[j] = rng();
    r[j] = r1[j] = rng();
  }
  Access::Tables(c).DecipherBlocks<4>(l, r);
  for (int j = 0; j < 4; ++j) {
    Access::Decipher(c, l1[j], r1[j]);
    EXPECT_EQ(l[j], l1[j]);
    EXPECT_EQ(r[j], r1[j]);
  }
}

TEST(BlowfishKey, WordsGatherEachByteWithTheOnesBefore) {
  struct Case {
    std::uint8_t bytes[4];
    std::uint32_t word;
  };
  const Case cases[] = {
      {{0x61, 0x61, 0x61, 0x61}, 0x61616161},  // four equal bytes are those bytes
      {{0x01, 0x02, 0x04, 0x08}, 0x0103070F},  // first byte on top, the OR of all four at the bottom
      {{0x80, 0x01, 0x00, 0x00}, 0x80818181},
      {{0x00, 0x00, 0x00, 0xFF}, 0x000000FF},
      {{0xF0, 0x0F, 0x00, 0x00}, 0xF0FFFFFF},
  };
  for (const auto& k : cases) {
    std::size_t position = 0;
    EXPECT_EQ(VariantCore::KeyWord(k.bytes, 4, position), k.word);
    EXPECT_EQ(position, 0u);  // back to the start after four of four bytes
  }
  // The position carries on from word to word with the key's period.
  const std::uint8_t three[] = {0x01, 0x02, 0x04};
  std::size_t position = 0;
  EXPECT_EQ(VariantCore::KeyWord(three, 3, position), 0x01030707u);
  EXPECT_EQ(VariantCore::KeyWord(three, 3, position), 0x02060707u);
  EXPECT_EQ(position, 2u);
}

TEST(BlowfishKey, ReturningToAKeyGivesItsFreshTables) {
  clsBlowfish c;
  c.Key("alpha");
  c.Key("beta");
  EXPECT_TRUE(HasTables(c, "beta"));
  c.Key("alpha");
  EXPECT_TRUE(HasTables(c, "alpha"));
  EXPECT_FALSE(HasTables(c, "beta"));
  EXPECT_EQ(Access::CurrentKey(c), "alpha");
}

TEST(BlowfishKey, TheCurrentKeyAgainIsNotRescheduled) {
  clsBlowfish c;
  c.Key("same");
  ASSERT_TRUE(HasTables(c, "same"));
  clsBlowfish fresh;
  fresh.Key("same");
  Access::Tables(c).PArray[5] ^= 1;  // a new schedule would undo this
  c.Key("same");
  EXPECT_EQ(Access::Tables(c).PArray[5], Access::Tables(fresh).PArray[5] ^ 1);
}

TEST(BlowfishKey, KeysDifferingInCaseAreDifferentKeys) {
  clsBlowfish c;
  c.Key("Secret");
  EXPECT_FALSE(HasTables(c, "secret"));
  Access::Tables(c).SBox[2][9] ^= 1;
  c.Key("secret");
  EXPECT_TRUE(HasTables(c, "secret"));

  // Gathering ORs each byte into the ones before it, so "ab" and "aB" schedule the
  // same tables; they are still two keys, and switching between them reschedules.
  clsBlowfish ab;
  ab.Key("ab");
  EXPECT_TRUE(HasTables(ab, "aB"));
  Access::Tables(ab).SBox[0][0] ^= 1;
  ab.Key("aB");
  EXPECT_EQ(Access::CurrentKey(ab), "aB");
  EXPECT_TRUE(HasTables(ab, "ab"));
}

TEST(BlowfishKey, KeyLengthsThatMatter) {
  struct Case {
    const char* what;
    std::string a, b;
    bool same;
  };
  const std::string k64 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde9";
  const std::string k72(k64 + "QRSTUVWX");
  const Case cases[] = {
      {"one character repeats", "x", std::string(72, 'x'), true},
      {"one character, twice", "x", "xx", true},
      {"72 against more than 72", k72, k72 + "beyond", true},
      // The last byte of the last word is ORed with the three before it: 0x80 is new there.
      {"the 72nd character counts", k72, k72.substr(0, 71) + "\x80", false},
      {"64 characters wrap to bytes 0 to 7", k64, k64 + k64.substr(0, 8), true},
      {"64 characters are not padded otherwise", k64, k64 + "00000000", false},
  };
  ASSERT_EQ(k64.size(), 64u);
  for (const auto& k : cases) {
    clsBlowfish a;
    a.Key(k.a);
    EXPECT_EQ(HasTables(a, k.b), k.same) << k.what;
  }
}

TEST(BlowfishKey, EmptyKey) {
  clsBlowfish unkeyed;
  EXPECT_NO_THROW(unkeyed.Key(""));  // already the current key: nothing happens
  clsBlowfish pristine;
  EXPECT_TRUE(SameTables(unkeyed, pristine));

  clsBlowfish c;
  c.Key("A");
  try {
    c.Key("");
    FAIL() << "an empty key after a real one must fail";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), kErrSubscriptOutOfRange);
  }
  EXPECT_EQ(Access::CurrentKey(c), "");
  EXPECT_TRUE(HasTables(c, "A"));  // the old subkeys stay
  Access::Tables(c).PArray[0] ^= 1;
  c.Key("A");  // no longer current, so scheduled again
  EXPECT_TRUE(HasTables(c, "A"));
}

}  // namespace
}  // namespace mnemora
