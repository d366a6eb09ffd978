// BiosData on both families over the in-memory platform.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "machine/BiosData.h"
#include "tests/support/MemoryPlatform.h"

namespace mnemora {
namespace {

using namespace std::string_literals;

// Key under the local-machine root that holds the BIOS values on the NT family; the other family
// reads no value from it.
const std::string kSystemKey = "Hardware\\Description\\System";
// Key whose ChipType value is appended to the video BIOS version outside the NT family.
const std::string kDisplayKey = "System\\CurrentControlSet\\Services\\Class\\Display\\0000\\INFO";

// Pairs a property's name, used in failure messages, with a reader, so one table drives the
// expected-value loops of both families.
struct Property {
  const char* name;
  std::function<std::u16string(const BiosData&)> read;
};

const Property kProperties[] = {
    {"SystemBiosVersion", [](const BiosData& b) { return b.SystemBiosVersion(); }},
    {"SystemBiosDate", [](const BiosData& b) { return b.SystemBiosDate(); }},
    {"SystemBiosCopyRight", [](const BiosData& b) { return b.SystemBiosCopyRight(); }},
    {"SystemBiosExtraInfo", [](const BiosData& b) { return b.SystemBiosExtraInfo(); }},
    {"VideoBiosDate", [](const BiosData& b) { return b.VideoBiosDate(); }},
    {"VideoBiosVersion", [](const BiosData& b) { return b.VideoBiosVersion(); }},
    {"VideoBiosCopyRight", [](const BiosData& b) { return b.VideoBiosCopyRight(); }},
};

TEST(BiosDataNt, PropertiesComeFromTheRegistry) {
  MemoryPlatform platform;
  // A multi-string value is strings separated by zero bytes and closed by an empty string; the
  // reader keeps the inner zero and drops the final double terminator, as the expected text shows.
  platform.SetValue(kHkeyLocalMachine, kSystemKey, "SystemBiosVersion", kRegMultiSz, "ACME  - 1072009\0BIOS 1.2\0\0"s);
  // String data carries its own terminator, which the reader drops.
  platform.SetValue(kHkeyLocalMachine, kSystemKey, "SystemBiosDate", kRegSz, "03/14/15\0"s);
  platform.SetValue(kHkeyLocalMachine, kSystemKey, "VideoBiosVersion", kRegMultiSz, "VGA 2.0\0\0"s);
  platform.SetValue(kHkeyLocalMachine, kSystemKey, "VideoBiosDate", kRegSz, "09/26/92\0"s);
  // Memory is never looked at on the NT family.
  platform.SetMemory(BiosData::kSystemBiosVersionAddress, "memory");
  platform.SetMemory(BiosData::kVideoBiosAddress, "memory\r\nmemory");

  // The family is decided when the object is built; with no version set, the in-memory platform
  // yields the NT family, as the assertion checks.
  const BiosData bios(platform);
  ASSERT_TRUE(bios.IsNtFamily());
  const std::u16string expected[] = {
      u"ACME  - 1072009\0BIOS 1.2"s, u"03/14/15", u"Unvailable on NT", u"Unvailable on NT",
      u"09/26/92",                   u"VGA 2.0",  u"Unavailable on NT",
  };
  for (std::size_t i = 0; i < std::size(kProperties); ++i) {
    EXPECT_EQ(kProperties[i].read(bios), expected[i]) << kProperties[i].name;
  }
  // Memory reads stay at zero even though memory was filled, and every opened key was closed.
  EXPECT_EQ(platform.MemoryReads(), 0);
  EXPECT_EQ(platform.KeysStillOpen(), 0);
  EXPECT_EQ(platform.ClosedKeys(), platform.OpenedKeys());
}

TEST(BiosDataNt, MissingKeyOrValuesGiveEmptyTexts) {
  for (const bool withKey : {false, true}) {
    MemoryPlatform platform;
    if (withKey) platform.AddKey(kHkeyLocalMachine, kSystemKey);
    const BiosData bios(platform);
    EXPECT_EQ(bios.SystemBiosVersion(), u"");
    EXPECT_EQ(bios.SystemBiosDate(), u"");
    EXPECT_EQ(bios.VideoBiosDate(), u"");
    EXPECT_EQ(bios.VideoBiosVersion(), u"");
    EXPECT_EQ(bios.SystemBiosCopyRight(), u"Unvailable on NT");
    EXPECT_EQ(bios.VideoBiosCopyRight(), u"Unavailable on NT");
    EXPECT_EQ(platform.KeysStillOpen(), 0);
  }
}

// SystemBiosVersion turns each registry type into text: strings as stored without their final
// terminator, a DWORD as signed decimal, binary bytes as characters, and an unsupported type as
// empty.
TEST(BiosDataNt, SystemBiosVersionOfEachValueKind) {
  const struct {
    const char* name;
    std::uint32_t type;
    std::string data;
    std::u16string text;
  } cases[] = {
      {"multi_sz_two", kRegMultiSz, "A\0B\0\0"s, u"A\0B"s},
      {"multi_sz_one", kRegMultiSz, "Only one\0\0"s, u"Only one"},
      {"multi_sz_three", kRegMultiSz, "x\0y\0z\0\0"s, u"x\0y\0z"s},
      {"sz", kRegSz, "Plain BIOS\0"s, u"Plain BIOS"},
      {"sz_with_zero_inside", kRegSz, "a\0b\0"s, u"a\0b"s},
      {"dword_one", kRegDword, "\x01\0\0\0"s, u"1"},
      {"dword_negative", kRegDword, "\xD6\xFF\xFF\xFF"s, u"-42"},
      {"binary_as_text", kRegBinary, "BIN"s, u"BIN"},
      {"unsupported_type", kRegQword, "\x01\0\0\0\0\0\0\0"s, u""},
  };
  for (const auto& c : cases) {
    MemoryPlatform platform;
    platform.SetValue(kHkeyLocalMachine, kSystemKey, "SystemBiosVersion", c.type, c.data);
    EXPECT_EQ(BiosData(platform).SystemBiosVersion(), c.text) << c.name;
  }
}

// Each property call reads the registry anew, so the changed value shows up, while the family
// comes from the one version query made at construction and ignores the later SetOsVersion.
TEST(BiosDataNt, NothingIsCachedAndTheFamilyIsDecidedOnce) {
  MemoryPlatform platform;
  platform.SetValue(kHkeyLocalMachine, kSystemKey, "SystemBiosVersion", kRegSz, "first\0"s);
  const BiosData bios(platform);
  EXPECT_EQ(bios.SystemBiosVersion(), u"first");

  platform.SetValue(kHkeyLocalMachine, kSystemKey, "SystemBiosVersion", kRegSz, "second\0"s);
  platform.SetOsVersion(true, 1);
  EXPECT_TRUE(bios.IsNtFamily());
  EXPECT_EQ(bios.SystemBiosVersion(), u"second");
  // The two reads opened and closed the key twice; the single version query was made when bios was
  // built.
  EXPECT_EQ(platform.VersionQueries(), 1);
  EXPECT_EQ(platform.OpenedKeys(), 2);
  EXPECT_EQ(platform.ClosedKeys(), 2);
}

// Outside the NT family each property comes from a fixed BIOS memory address, read up to its first
// zero byte, and the video version gains the display key's ChipType.
TEST(BiosDataOther, PropertiesComeFromMemory) {
  MemoryPlatform platform;
  // A successful version query reporting platform id 1 is not the NT family (see DetectNtFamily).
  platform.SetOsVersion(true, 1);
  platform.SetMemory(BiosData::kSystemBiosVersionAddress, " AMI BIOS v1.0 \r\n\0tail"s);
  platform.SetMemory(BiosData::kSystemBiosDateAddress, "07/04/96");
  platform.SetMemory(BiosData::kSystemBiosCopyRightAddress, "(C) 1996 Maker");
  platform.SetMemory(BiosData::kSystemBiosExtraInfoAddress, "Extra");
  platform.SetMemory(BiosData::kVideoBiosAddress, "VGA BIOS v2\r\n(C) Video Maker\r\nmore");
  // Only the eight characters from the ninth form the date: "Date is " takes the first eight,
  // leaving 12/31/99.
  platform.SetMemory(BiosData::kVideoBiosDateAddress, "Date is 12/31/99 end");
  platform.SetValue(kHkeyLocalMachine, kDisplayKey, "ChipType", kRegSz, "S3 Trio\0"s);
  // The registry's system key is not used outside the NT family.
  platform.SetValue(kHkeyLocalMachine, kSystemKey, "SystemBiosVersion", kRegSz, "registry\0"s);

  const BiosData bios(platform);
  ASSERT_FALSE(bios.IsNtFamily());
  // The system version keeps its spaces and CRLF but stops at the zero byte; the video version
  // ends with CRLF, "ChipType: " and the ChipType value.
  const std::u16string expected[] = {
      u" AMI BIOS v1.0 \r\n", u"07/04/96", u"(C) 1996 Maker", u"Extra", u"12/31/99",
      u"VGA BIOS v2\r\nChipType: S3 Trio", u"(C) Video Maker\r\nmore",
  };
  for (std::size_t i = 0; i < std::size(kProperties); ++i) {
    EXPECT_EQ(kProperties[i].read(bios), expected[i]) << kProperties[i].name;
  }
  EXPECT_EQ(platform.KeysStillOpen(), 0);
}

// A failed version query counts as not NT, even with platform id 2, so memory is read once.
TEST(BiosDataOther, FailedVersionQueryReadsMemory) {
  MemoryPlatform platform;
  platform.SetOsVersion(false, 2);
  platform.SetMemory(BiosData::kSystemBiosVersionAddress, "from memory");
  const BiosData bios(platform);
  EXPECT_FALSE(bios.IsNtFamily());
  EXPECT_EQ(bios.SystemBiosVersion(), u"from memory");
  EXPECT_EQ(platform.MemoryReads(), 1);
}

// The video date is the substring of at most eight characters starting at index 8; eight or fewer
// characters give empty, and shorter tails give what is there.
TEST(BiosDataOther, VideoBiosDateTakesEightCharactersFromTheNinth) {
  const struct {
    std::string memory;
    std::u16string date;
  } cases[] = {
      {"", u""},
      {"12345678", u""},
      {"123456789", u"9"},
      {"12345678ABCDEFGH", u"ABCDEFGH"},
      {"12345678ABCDEFGHIJ", u"ABCDEFGH"},
      {"12345678ABC", u"ABC"},
  };
  for (const auto& c : cases) {
    MemoryPlatform platform;
    platform.SetOsVersion(true, 1);
    platform.SetMemory(BiosData::kVideoBiosDateAddress, c.memory);
    EXPECT_EQ(BiosData(platform).VideoBiosDate(), c.date) << c.memory;
  }
}

TEST(BiosDataOther, VideoBiosVersionAndCopyRightSplitAtTheFirstCrLf) {
  const struct {
    const char* name;
    std::string memory;
    std::u16string version;  // before "\r\nChipType: "
    std::u16string copyRight;
  } cases[] = {
      {"one_crlf", "Ver\r\nCopy", u"Ver", u"Copy"},
      {"two_crlf", "Ver\r\nCopy\r\nRest", u"Ver", u"Copy\r\nRest"},
      {"crlf_first", "\r\nCopy", u"", u"Copy"},
      {"crlf_last", "Ver\r\n", u"Ver", u""},
      {"no_crlf", "Just a version", u"Just a version", u""},
      {"lf_cr_is_not_crlf", "a\n\rb", u"a\n\rb", u""},
      {"lone_cr_then_crlf", "a\rb\r\nc", u"a\rb", u"c"},
      {"empty", "", u"", u""},
  };
  for (const auto& c : cases) {
    MemoryPlatform platform;
    platform.SetOsVersion(true, 1);
    platform.SetMemory(BiosData::kVideoBiosAddress, c.memory);
    const BiosData bios(platform);
    // With no ChipType value stored, the version still ends in CRLF and "ChipType: ".
    EXPECT_EQ(bios.VideoBiosVersion(), c.version + u"\r\nChipType: ") << c.name;
    EXPECT_EQ(bios.VideoBiosCopyRight(), c.copyRight) << c.name;
  }
}

}  // namespace
}  // namespace mnemora
