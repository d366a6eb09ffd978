// The tables, the key schedule and the block cipher.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "blowfish/BlowfishCore.h"
#include "blowfish/gen/PiHex.h"
#include "common/Error.h"
#include "tests/blowfish/ChainHelpers.h"

namespace mnemora {
namespace {

using blowfish_detail::kInitialWords;
using test::FrameCipher;

// Equal only when the P-array and all four S-boxes match word for word.
bool SameTables(FrameCipher& a, FrameCipher& b) {
  return a.Tables().PArray == b.Tables().PArray && a.Tables().SBox == b.Tables().SBox;
}

// Compares c with a new object scheduled from key. This shows which key's tables c holds and
// whether they were altered since.
bool HasTables(FrameCipher& c, const std::string& key) {
  FrameCipher fresh;
  fresh.Key(key);
  return SameTables(c, fresh);
}

TEST(BlowfishTables, InitialWordsAreTheDigitsOfPi) {
  EXPECT_EQ(kInitialWords[0], 0x243F6A88u);
  EXPECT_EQ(kInitialWords[1], 0x85A308D3u);
  EXPECT_EQ(kInitialWords[17], 0x8979FB1Bu);
  EXPECT_EQ(kInitialWords[18], 0xD1310BA6u);
  // This word is also S-box 3 entry 255 in the next test.
  EXPECT_EQ(kInitialWords[1041], 0x3AC372E6u);
  // The committed table is exactly what the generator computes.
  const auto generated = pigen::PiFractionWords(kInitialWords.size());
  // The generator is asked for exactly as many words as the table holds, so a length mismatch
  // fails before the word-by-word loop.
  ASSERT_EQ(generated.size(), kInitialWords.size());
  for (std::size_t i = 0; i < generated.size(); ++i) ASSERT_EQ(generated[i], kInitialWords[i]) << "word " << i;
}

TEST(BlowfishTables, SBoxWordsAreDealtToTheFourBoxesInTurn) {
  struct Case {
    int box, entry;
    std::uint32_t word;
  };
  // Entry e of box b matches kInitialWords[18 + 4e + b]. Box 0 entry 0 is word 18, and box 3 entry
  // 255 is word 18 + 1020 + 3 = 1041, the two values pinned in the previous test.
  const Case cases[] = {
      {0, 0, 0xD1310BA6}, {1, 0, 0x98DFB5AC}, {2, 0, 0x2FFD72DB},  {3, 0, 0xD01ADFB7},
      {0, 1, 0xB8E1AFED}, {3, 63, 0x6E85076A}, {0, 64, 0x4B7A70E9}, {3, 255, 0x3AC372E6},
  };
  FrameCipher c;
  for (const auto& k : cases) {
    EXPECT_EQ(c.Tables().SBox[k.box][k.entry], k.word) << "box " << k.box << " entry " << k.entry;
  }
  // The first 18 words go to the P-array unchanged.
  for (int n = 0; n < 18; ++n) EXPECT_EQ(c.Tables().PArray[n], kInitialWords[n]);
}

TEST(BlowfishBlock, UnkeyedCheckValue) {
  FrameCipher c;
  std::uint32_t l = 0, r = 0;
  c.EncipherBlock(l, r);
  // A fixed unkeyed result that depends on how the words were dealt into the S-boxes.
  EXPECT_EQ(l, 0xF155B7CFu);
  EXPECT_EQ(r, 0xC1E56C7Bu);
  c.DecipherBlock(l, r);
  EXPECT_EQ(l, 0u);
  EXPECT_EQ(r, 0u);

  // The published arrangement gives another block: the value tells them apart.
  blowfish_detail::BlowfishCore<blowfish_detail::PublishedSBoxes, blowfish_detail::OrPacking> published;
  l = r = 0;
  published.EncipherBlock(l, r);
  // A core built with the published S-boxes must not reproduce the value, so the check pins this
  // arrangement.
  EXPECT_FALSE(l == 0xF155B7CFu && r == 0xC1E56C7Bu);
}

TEST(BlowfishBlock, DecipherUndoesEncipherUnderManyKeys) {
  // The fixed seed keeps the 800 blocks the same on every run. The keys cover a single byte, 72
  // bytes with every bit set, and embedded zero bytes, which the length-3 constructor keeps.
  std::mt19937 rng(7);
  const std::string keys[] = {"k", "Mnemora", std::string(72, '\xff'), std::string("\0\1\2", 3)};
  for (const auto& key : keys) {
    FrameCipher c;
    c.Key(key);
    for (int i = 0; i < 200; ++i) {
      const std::uint32_t l0 = rng(), r0 = rng();
      std::uint32_t l = l0, r = r0;
      c.EncipherBlock(l, r);
      // Rejects an encipher that leaves blocks unchanged, which would pass the round trip
      // trivially.
      EXPECT_FALSE(l == l0 && r == r0);
      c.DecipherBlock(l, r);
      ASSERT_EQ(l, l0);
      ASSERT_EQ(r, r0);
    }
  }
}

TEST(BlowfishBlock, BatchedDecipheringMatchesOneAtATime) {
  FrameCipher c;
  c.Key("batch");
  std::mt19937 rng(11);
  std::uint32_t l[4], r[4], l1[4], r1[4];
  for (int j = 0; j < 4; ++j) {
    l[j] = l1[j] = rng();
    r[j] = r1[j] = rng();
  }
  // DecipherBlocks<4> handles four blocks at once; each must match DecipherBlock run on its own
  // copy.
  c.Tables().DecipherBlocks<4>(l, r);
  for (int j = 0; j < 4; ++j) {
    c.DecipherBlock(l1[j], r1[j]);
    EXPECT_EQ(l[j], l1[j]);
    EXPECT_EQ(r[j], r1[j]);
  }
}

TEST(BlowfishKey, ReturningToAKeyGivesItsFreshTables) {
  FrameCipher c;
  c.Key("alpha");
  // Scheduling beta after alpha must start from the initial tables, not from alpha's.
  c.Key("beta");
  EXPECT_TRUE(HasTables(c, "beta"));
  c.Key("alpha");
  EXPECT_TRUE(HasTables(c, "alpha"));
  EXPECT_FALSE(HasTables(c, "beta"));
  EXPECT_EQ(c.CurrentKey(), "alpha");
}

TEST(BlowfishKey, TheCurrentKeyAgainIsNotRescheduled) {
  FrameCipher c;
  c.Key("same");
  ASSERT_TRUE(HasTables(c, "same"));
  FrameCipher fresh;
  fresh.Key("same");
  c.Tables().PArray[5] ^= 1;  // a new schedule would undo this
  // A key equal to CurrentKey returns without scheduling, so the flipped bit survives.
  c.Key("same");
  EXPECT_EQ(c.Tables().PArray[5], fresh.Tables().PArray[5] ^ 1);
}

TEST(BlowfishKey, KeysDifferingInCaseAreDifferentKeys) {
  FrameCipher c;
  c.Key("Secret");
  // Keys are compared case-sensitively, and here the bytes also differ enough to give other
  // tables.
  EXPECT_FALSE(HasTables(c, "secret"));
  c.Tables().SBox[2][9] ^= 1;
  // Changing to a different key rebuilds the tables, which undoes the damaged S-box entry.
  c.Key("secret");
  EXPECT_TRUE(HasTables(c, "secret"));

  // Gathering ORs each byte into the ones before it, so "ab" and "aB" schedule the
  // same tables; they are still two keys, and switching between them reschedules.
  FrameCipher ab;
  ab.Key("ab");
  EXPECT_TRUE(HasTables(ab, "aB"));
  ab.Tables().SBox[0][0] ^= 1;
  // 'a' | 'b' and 'a' | 'B' are both 0x61 | 0x62 = 0x61 | 0x42 = 0x63, so every accumulated byte
  // agrees. The flipped bit is undone only because the key strings differ.
  ab.Key("aB");
  EXPECT_EQ(ab.CurrentKey(), "aB");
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
  // A key repeats cyclically to fill 72 bytes, and bytes past 72 are ignored. So "x" and 72 x's
  // schedule alike. For k64, bytes 64 to 71 come from "01234567", which "00000000" does not match.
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
    FrameCipher a;
    a.Key(k.a);
    EXPECT_EQ(HasTables(a, k.b), k.same) << k.what;
  }
}

TEST(BlowfishKey, EmptyKey) {
  FrameCipher unkeyed;
  EXPECT_NO_THROW(unkeyed.Key(""));  // already the current key: nothing happens
  FrameCipher pristine;
  EXPECT_TRUE(SameTables(unkeyed, pristine));

  FrameCipher c;
  c.Key("A");
  try {
    c.Key("");
    FAIL() << "an empty key after a real one must fail";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), kErrSubscriptOutOfRange);
  }
  // The failed call has still recorded the empty key as current while leaving A's tables in place.
  EXPECT_EQ(c.CurrentKey(), "");
  EXPECT_TRUE(HasTables(c, "A"));  // the old subkeys stay
  c.Tables().PArray[0] ^= 1;
  // The tampered P-array word is restored, showing that A was scheduled again.
  c.Key("A");  // no longer current, so scheduled again
  EXPECT_TRUE(HasTables(c, "A"));
}

}  // namespace
}  // namespace mnemora
