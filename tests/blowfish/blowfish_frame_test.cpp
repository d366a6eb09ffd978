// The ciphertext frame: byte, text and hexadecimal operations, progress, and
// decryption of damaged frames.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/Error.h"
#include "tests/blowfish/ChainHelpers.h"

namespace mnemora {
namespace {

using test::FrameCipher;
using Bytes = std::vector<std::uint8_t>;

// Byte i is i * 131 + 7 modulo 256, so neighbouring positions differ.
Bytes Sample(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return b;
}

void PutLittleEndian(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A plain frame of `size` bytes with the given descriptor, and its CBC encipherment.
std::pair<Bytes, Bytes> MakeFrame(const FrameCipher& c, std::size_t size, std::int32_t descriptor) {
  Bytes plain(size, 0);
  // Frames of 12 bytes or more get two fixed 32-bit values, the descriptor in bytes 8 to 11, then
  // filler. Shorter ones hold filler only.
  if (size >= 12) {
    PutLittleEndian(plain, 0, 0x12345678);
    PutLittleEndian(plain, 4, 0x0ABCDEF0);
    PutLittleEndian(plain, 8, static_cast<std::uint32_t>(descriptor));
    for (std::size_t i = 12; i < size; ++i) plain[i] = static_cast<std::uint8_t>(0xA0 + i);
  } else {
    for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<std::uint8_t>(0x30 + i);
  }
  Bytes cipher = plain;
  // Only whole blocks are enciphered, so a partial tail stays equal to the plain bytes.
  test::ChainEncipher(c, cipher);
  return {plain, cipher};
}


TEST(BlowfishFrame, FrameLengths) {
  struct Case {
    std::size_t data, frame;
  };
  // A frame is 12 header bytes plus the data, rounded up to a multiple of 8. 0 gives 12, rounded
  // to 16; 5 gives 17, rounded to 24; 2442 gives 2454, rounded to 2456.
  const Case cases[] = {{0, 16}, {4, 16}, {5, 24}, {12, 24}, {13, 32}, {2442, 2456}};
  clsBlowfish c;
  for (const auto& k : cases) {
    Bytes b = Sample(k.data);
    c.EncryptByte(b, "frame key");
    EXPECT_EQ(b.size(), k.frame) << k.data;
    EXPECT_EQ(CipherFrameLength(k.data), k.frame);
    // No key is passed, so DecryptByte uses the one EncryptByte set.
    c.DecryptByte(b);
    EXPECT_EQ(b, Sample(k.data));
  }
}

TEST(BlowfishFrame, LengthsTheSizeDescriptorCannotHoldAreRefused) {
  // INT32_MAX - 19 + 12 is INT32_MAX - 7 = 2^31 - 8, already a multiple of 8. One more data byte
  // rounds up to 2^31, one past INT32_MAX.
  EXPECT_EQ(CipherFrameLength(INT32_MAX - 19), static_cast<std::size_t>(INT32_MAX) - 7);
  try {
    CipherFrameLength(INT32_MAX - 18);
    FAIL() << "a frame longer than a signed 32-bit length must be refused";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), kErrOverflow);
  }
}

TEST(BlowfishFrame, LayoutBeforeChaining) {
  FrameCipher c;
  c.Key("layout");
  for (std::size_t length : {0u, 5u, 21u}) {
    Bytes b = Sample(length);
    c.EncryptByte(b);
    // Deciphering with the test's own CBC exposes the plain frame that EncryptByte built.
    test::ChainDecipher(c, b);
    ASSERT_EQ(b.size(), CipherFrameLength(length));
    EXPECT_EQ(b[3] & 0x80, 0) << "first random value is non-negative";
    EXPECT_EQ(b[7] & 0x80, 0) << "second random value is non-negative";
    // Every length here is below 256, so the descriptor's low byte holds the whole length.
    EXPECT_EQ(b[8], length);  // descriptor, little-endian
    EXPECT_EQ(b[9] | b[10] | b[11], 0);
    EXPECT_EQ(Bytes(b.begin() + 12, b.begin() + 12 + static_cast<std::ptrdiff_t>(length)), Sample(length));
    for (std::size_t i = 12 + length; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << "padding at " << i;
  }
}

TEST(BlowfishFrame, EveryEncryptionDrawsANewPrefix) {
  clsBlowfish c;
  Bytes a = Sample(30), b = Sample(30);
  c.EncryptByte(a, "k");
  c.EncryptByte(b, "k");
  // The random prefix sits in the first block and chaining carries it into every later block, so
  // equal inputs under one key give different frames.
  EXPECT_NE(a, b);
  c.DecryptByte(a);
  c.DecryptByte(b);
  EXPECT_EQ(a, Sample(30));
  EXPECT_EQ(b, Sample(30));
}

TEST(BlowfishFrame, KeyArgument) {
  // Unkeyed objects agree with each other; an empty argument keeps the current key.
  FrameCipher unkeyed, other;
  Bytes b = Sample(9);
  unkeyed.EncryptByte(b);
  // Both objects start from the same unkeyed tables, so one decrypts what the other encrypted.
  other.DecryptByte(b);
  EXPECT_EQ(b, Sample(9));

  FrameCipher keyed, reader;
  keyed.Key("machine");
  b = Sample(40);
  keyed.EncryptByte(b);
  // The key argument schedules reader before it deciphers.
  reader.DecryptByte(b, "machine");
  EXPECT_EQ(b, Sample(40));
  b = Sample(40);
  // An empty key argument leaves reader's current key in force.
  reader.EncryptByte(b, "");
  keyed.DecryptByte(b);
  EXPECT_EQ(b, Sample(40));
  // reader kept the key it was given by the DecryptByte call.
  EXPECT_EQ(reader.CurrentKey(), "machine");
}

TEST(BlowfishText, CharacterAndHexRoundTrips) {
  std::string every;
  for (int i = 0; i < 256; ++i) every.push_back(static_cast<char>(i));
  const std::string texts[] = {"", "a", "password", every, std::string(5000, 'z') + every};
  FrameCipher c;
  for (const auto& text : texts) {
    std::string in = text;
    // The sealed form is the raw frame, one char per byte.
    std::string sealed = c.EncryptString(in, "text key");
    EXPECT_EQ(in, text) << "the caller's text is left alone";
    EXPECT_EQ(sealed.size(), CipherFrameLength(text.size()));
    EXPECT_EQ(c.DecryptString(sealed, "text key"), text);

    // The hex form uses uppercase digits, two per frame byte.
    std::string hex = c.EncryptString(in, "text key", true);
    ASSERT_EQ(hex.size(), 2 * CipherFrameLength(text.size()));
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    std::string variable = hex;
    // Passing true marks the input as hex; the call also rewrites the caller's variable into the
    // character form.
    EXPECT_EQ(c.DecryptString(variable, "text key", true), text);
    // The caller's variable now holds the character form.
    EXPECT_EQ(variable.size(), CipherFrameLength(text.size()));
    EXPECT_EQ(c.TextToHex(variable), hex);
  }
}

TEST(BlowfishText, HexConversions) {
  FrameCipher c;
  EXPECT_EQ(c.TextToHex(std::string("\x00\x0f\xa0\xff", 4)), "000FA0FF");
  EXPECT_EQ(c.TextToHex(""), "");
  struct Case {
    const char* hex;
    std::string text;
  };
  const Case cases[] = {
      {"41", "A"},
      {"4a4B", "JK"},
      {"00FF", std::string("\x00\xff", 2)},
      {"4", "\x04"},            // the last pair of an odd-length text is one digit
      {"414", "A\x04"},
      {"G1", std::string(1, '\0')},  // a pair that starts with a non-digit gives 0
      {"1G", "\x01"},           // from the first non-digit on, the pair is ignored
      {"ZZ41", std::string("\x00" "A", 2)},
      {" 1", std::string(1, '\0')},
      {"", ""},
  };
  for (const auto& k : cases) EXPECT_EQ(c.HexToText(k.hex), k.text) << k.hex;
}

TEST(BlowfishProgress, SixteenByteFrame) {
  clsBlowfish c;
  std::vector<std::int32_t> seen;
  c.SetProgressHandler([&](std::int32_t& p) { seen.push_back(p); });
  Bytes b;
  // Empty data still makes a 16-byte frame of two blocks. Offset 0 reports 0 and offset 8 reports
  // 8 / 16 * 100 = 50, followed by a closing 100.
  c.EncryptByte(b, "p");
  EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 50, 100}));
  seen.clear();
  c.DecryptByte(b);
  EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 50, 100}));
  // The descriptor of 0 gives back an empty vector.
  EXPECT_TRUE(b.empty());
}

TEST(BlowfishProgress, AListenersWriteIsWhatTheClosingComparisonSees) {
  clsBlowfish c;
  std::vector<std::int32_t> seen;
  c.SetProgressHandler([&](std::int32_t& p) {
    seen.push_back(p);
    // Raising p to 100 inside the handler means no separate closing 100 is sent, in either
    // direction.
    if (p == 50) p = 100;
  });
  Bytes b = Sample(4);
  c.EncryptByte(b, "p");
  EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 50}));
  seen.clear();
  c.DecryptByte(b);
  EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 50}));
  // The round trip still succeeds; only the sequence of notifications changes.
  EXPECT_EQ(b, Sample(4));
}

// The notifications the frame rule gives for a frame of n bytes: (offset, percent).
std::vector<std::pair<std::size_t, std::int32_t>> ExpectedSteps(std::size_t n) {
  std::vector<std::pair<std::size_t, std::int32_t>> steps;
  double next = 0;
  for (std::size_t o = 0; o + 8 <= n; o += 8) {
    if (static_cast<double>(o) >= next) {
      const auto p = static_cast<std::int32_t>(std::floor(static_cast<double>(o) / n * 100));
      // A notification fires at the first block offset at or past next. For n = 2456, offset 0
      // reports 0 and sets next to nearbyint(25.56) = 26. Offset 32 then reports floor(1.30) = 1
      // and sets next to nearbyint(50.12) = 50, so offset 56 reports 2.
      next = std::nearbyint(n * ((p + 1) / 100.0) + 1);
      steps.emplace_back(o, p);
    }
  }
  return steps;
}

TEST(BlowfishProgress, LongFramesNotifyInStepsAndShowDecipheredBlocksSoFar) {
  for (std::size_t length : {2442u, 20000u, 100003u}) {
    FrameCipher c;
    c.Key("progress");
    Bytes frame = Sample(length);
    std::vector<std::int32_t> seen;
    c.SetProgressHandler([&](std::int32_t& p) { seen.push_back(p); });
    // EncryptByte must notify at exactly the steps ExpectedSteps produces, then once more with
    // 100.
    c.EncryptByte(frame);
    const auto steps = ExpectedSteps(frame.size());
    std::vector<std::int32_t> expected;
    for (const auto& s : steps) expected.push_back(s.second);
    expected.push_back(100);
    EXPECT_EQ(seen, expected) << length;

    const Bytes cipher = frame;
    Bytes plain = frame;
    // The fully deciphered frame, used as the reference for the in-place work at each
    // notification.
    test::ChainDecipher(c, plain);
    seen.clear();
    Bytes work = frame;
    c.SetProgressHandler([&](std::int32_t& p) {
      // The closing 100 has no offset, so the check stops after the stepped notifications.
      if (seen.size() < steps.size()) {
        // At the notification for offset o, blocks up to o are deciphered, the rest not yet.
        const auto cut = static_cast<std::ptrdiff_t>(steps[seen.size()].first + 8);
        EXPECT_TRUE(std::equal(work.begin(), work.begin() + cut, plain.begin())) << seen.size();
        EXPECT_TRUE(std::equal(work.begin() + cut, work.end(), cipher.begin() + cut)) << seen.size();
      }
      seen.push_back(p);
    });
    c.DecryptByte(work);
    EXPECT_EQ(seen, expected) << length;
    EXPECT_EQ(work, Sample(length));
  }
}

TEST(BlowfishDecrypt, DamagedFramesComeBackWhole) {
  struct Case {
    const char* what;
    std::size_t size;
    std::int32_t descriptor;
    std::ptrdiff_t kept;  // data bytes returned, or -1 for the deciphered frame at full length
  };
  // N is the frame size and L the descriptor. Data comes back only when N - L is 12 to 19, meaning
  // 12 header bytes plus 0 to 7 of padding. So 16 - 4 = 12 and 24 - 5 = 19 are kept, while 16 - 5
  // = 11 and 24 - 4 = 20 are not. A negative L is refused even when N - L falls within range.
  const Case cases[] = {
      {"N - L = 11", 16, 5, -1},
      {"N - L = 12", 16, 4, 4},
      {"N - L = 19", 24, 5, 5},
      {"N - L = 20", 24, 4, -1},
      {"empty data", 16, 0, 0},
      {"negative descriptor within 19", 16, -3, -1},
      {"N - L overflows", 16, INT32_MIN, -1},
      {"descriptor far too large", 32, INT32_MAX, -1},
  };
  FrameCipher c;
  c.Key("damage");
  for (const auto& k : cases) {
    auto [plain, cipher] = MakeFrame(c, k.size, k.descriptor);
    std::vector<std::int32_t> seen;
    c.SetProgressHandler([&](std::int32_t& p) { seen.push_back(p); });
    c.DecryptByte(cipher);
    // A refused descriptor returns the whole deciphered frame, header and padding included, with
    // no closing 100.
    if (k.kept < 0) {
      EXPECT_EQ(cipher, plain) << k.what;
      EXPECT_NE(seen.back(), 100) << k.what << ": no closing notification";
    } else {
      EXPECT_EQ(cipher, Bytes(plain.begin() + 12, plain.begin() + 12 + k.kept)) << k.what;
      EXPECT_EQ(seen.back(), 100) << k.what;
    }
  }
}

TEST(BlowfishDecrypt, ShortAndPartialFrames) {
  FrameCipher c;
  c.Key("damage");
  struct Case {
    std::size_t size;
    std::size_t deciphered;  // leading bytes that come back deciphered
  };
  // Sizes below 8 have no whole block to decipher. 13 and 23 keep their partial tail as
  // ciphertext, and the size never changes.
  const Case cases[] = {{0, 0}, {5, 0}, {8, 8}, {13, 8}, {23, 16}};
  for (const auto& k : cases) {
    auto [plain, cipher] = MakeFrame(c, k.size, 0);
    const Bytes original = cipher;
    std::vector<std::int32_t> seen;
    c.SetProgressHandler([&](std::int32_t& p) { seen.push_back(p); });
    c.DecryptByte(cipher);
    ASSERT_EQ(cipher.size(), k.size);
    const auto cut = static_cast<std::ptrdiff_t>(k.deciphered);
    EXPECT_TRUE(std::equal(cipher.begin(), cipher.begin() + cut, plain.begin())) << k.size;
    EXPECT_TRUE(std::equal(cipher.begin() + cut, cipher.end(), original.begin() + cut)) << k.size;
    // No 100 arrives for any of them, and there is exactly one notification per whole block.
    for (auto p : seen) EXPECT_NE(p, 100) << k.size;
    EXPECT_EQ(seen.size(), k.deciphered / 8);
  }
}

TEST(BlowfishDecrypt, WrongKeyGivesTheDecipheredBlocksAtFullLength) {
  FrameCipher writer, reader;
  Bytes b = Sample(2442);
  writer.EncryptByte(b, "right key");
  Bytes expected = b;
  reader.Key("wrong key");
  // Under the wrong key the result is the CBC decipherment at full length, as for a refused
  // descriptor.
  test::ChainDecipher(reader, expected);
  reader.DecryptByte(b);
  ASSERT_EQ(b.size(), 2456u);
  EXPECT_EQ(b, expected);

  std::string text(reinterpret_cast<const char*>(Sample(100).data()), 100);
  // With no key argument, writer uses its current key, "right key".
  std::string sealed = writer.EncryptString(text);
  // The string form follows the same rule: the result is as long as the sealed frame.
  EXPECT_EQ(reader.DecryptString(sealed).size(), sealed.size());
}

}  // namespace
}  // namespace mnemora
