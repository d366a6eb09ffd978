// The volume serial text, the fingerprint, the machine key and the access code.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "machine/BiosData.h"
#include "core/MachineKey.h"
#include "machine/VolumeSerial.h"
#include "tests/support/MemoryPlatform.h"

namespace mnemora {
namespace {

using namespace std::string_literals;

// Each serial is read as a two's-complement 32-bit signed value: 0x7FFFFFFF stays 2147483647,
// 0x80000000 wraps to -2147483648 and 0xFFFFFFFE to -2.
TEST(VolumeSerialText, IsSignedDecimal) {
  const struct {
    std::uint32_t serial;
    std::u16string text;
  } cases[] = {
      {0, u"0"},
      {1, u"1"},
      {0x1234ABCD, u"305441741"},
      {0x7FFFFFFF, u"2147483647"},
      {0x80000000, u"-2147483648"},
      {0xFFFFFFFE, u"-2"},
      {0xFFFFFFFF, u"-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(VolumeSerialText(c.serial), c.text) << c.serial;
}

// A std::nullopt serial stands for a platform that gives no serial, and the text must then be "0".
// A fresh platform per case keeps one case's serial from leaking into the next.
TEST(GetVolumeSerial, ReadsThePlatformOrAnswersZero) {
  const struct {
    std::optional<std::uint32_t> serial;
    std::u16string text;
  } cases[] = {{0xFFFFFFFF, u"-1"}, {0x80000000, u"-2147483648"}, {0x2A, u"42"}, {std::nullopt, u"0"}};
  for (const auto& c : cases) {
    MemoryPlatform platform;
    platform.SetVolumeSerial(c.serial);
    EXPECT_EQ(GetVolumeSerial(platform, u"c:\\"), c.text);
  }
}

TEST(MachineKey, FingerprintKeyAndAccessCodeOfAMultiStringBios) {
  MemoryPlatform platform;
  // The s suffix keeps the embedded zero bytes in the registry data, which holds "A", "B" and the
  // empty string that closes the list; the fingerprint below shows which of those zeros survive.
  platform.SetValue(kHkeyLocalMachine, "Hardware\\Description\\System", "SystemBiosVersion", kRegMultiSz,
                    "A\0B\0\0"s);
  platform.SetVolumeSerial(0xFFFFFFFF);
  const clsSHA256 sha;

  const std::u16string fingerprint =
      MachineFingerprint(BiosData(platform).SystemBiosVersion(), GetVolumeSerial(platform, u"c:\\"));
  const std::string key = MachineKey(sha, fingerprint);

  // The zero between the strings is kept as U+0000 while the closing zeros are dropped, and the
  // serial text follows with no separator.
  EXPECT_EQ(fingerprint, u"A\0B-1"s);
  // SHA-256 of the bytes 41 00 42 2D 31: the U+0000 is hashed as a zero byte.
  EXPECT_EQ(key, "3fd03c51be527662b7c64e74c048236e45e9edc42f58915578cfe0bcdc1d7bb0");
  // Removing the embedded zero changes the key, so the fingerprint must not be cleaned of zeros
  // before hashing.
  EXPECT_NE(key, MachineKey(sha, u"AB-1"));
  EXPECT_EQ(AccessCode(key), "3fd0");
}

TEST(MachineKey, MissingBiosVersionLeavesTheSerialAlone) {
  MemoryPlatform platform;
  platform.SetVolumeSerial(0xFFFFFFFF);
  const std::u16string fingerprint =
      MachineFingerprint(BiosData(platform).SystemBiosVersion(), GetVolumeSerial(platform, u"c:\\"));
  // With no SystemBiosVersion value the BIOS part is empty, so the fingerprint is the serial text
  // alone.
  EXPECT_EQ(fingerprint, u"-1");
  EXPECT_EQ(MachineKey(clsSHA256(), fingerprint), "1bad6b8cf97131fceab8543e81f7757195fbb1d36b376ee994ad1cf17699c464");
}

TEST(MachineKey, FingerprintIsAPlainJoin) {
  const struct {
    std::u16string bios;
    std::u16string serial;
    std::u16string fingerprint;
  } cases[] = {
      {u"", u"0", u"0"},
      {u" BIOS ", u"-5", u" BIOS -5"},
      {u"first\0second"s, u"-1", u"first\0second-1"s},
  };
  // The join is plain concatenation: surrounding spaces and inner zeros stay, and an empty BIOS
  // text adds nothing.
  for (const auto& c : cases) EXPECT_EQ(MachineFingerprint(c.bios, c.serial), c.fingerprint);
  EXPECT_EQ(MachineKey(clsSHA256(), u"first\0second-1"s),
            "7443ccf2216ef8e708eb02eb65835a4b59efd914f0eebaa916a4dcd1679f938a");
}

TEST(AccessCode, IsTheFirstFourCharacters) {
  EXPECT_EQ(AccessCode("7443ccf2216ef8e708eb02eb65835a4b59efd914f0eebaa916a4dcd1679f938a"), "7443");
  // Keys of four characters or fewer come back whole, so AccessCode neither pads nor fails on
  // short input.
  EXPECT_EQ(AccessCode("abcd"), "abcd");
  EXPECT_EQ(AccessCode("ab"), "ab");
}

}  // namespace
}  // namespace mnemora
