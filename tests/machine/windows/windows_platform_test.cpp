// The Windows platform layer against the real registry, kernel32 and the real
// "c:\" volume. The system key's "SystemBiosVersion" is seeded by the test
// (Wine leaves it missing) and put back as it was afterwards.

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "machine/BiosData.h"
#include "machine/BiosMod.h"
#include "core/MachineKey.h"
#include "machine/VolumeSerial.h"
#include "machine/WindowsPlatform.h"

namespace mnemora {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

// The process id keeps runs in parallel from sharing one key; SetUp creates it under
// HKEY_CURRENT_USER and TearDown deletes the whole tree.
const std::string kTestKey = "Software\\Mnemora machine test " + std::to_string(GetCurrentProcessId());
// This widens each byte to one UTF-16 unit, which is correct only because the key name is plain
// ASCII text and digits.
const std::u16string kTestKeyText(kTestKey.begin(), kTestKey.end());

// The bytes are stored exactly as given, including any zeros in a "s literal, so each case decides
// its own terminators; a failed ASSERT here returns from this helper only.
void SetRaw(HKEY key, const char* name, DWORD type, const std::string& data) {
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size())),
            ERROR_SUCCESS)
      << name;
}

class WindowsRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If a key with this name is left over, RegCreateKeyExA opens it instead of failing, and
    // TearDown removes it afterwards.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                              nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    if (key_ != nullptr) RegCloseKey(key_);
    // This runs even when SetUp failed, so no test key outlives the test.
    RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey.c_str());
  }
  RegistryValue Read(const char16_t* name, const RegistryValue& fallback = {}) {
    // Reads go through BiosMod and the real WindowsPlatform, so the whole path to the registry is
    // exercised.
    return BiosMod::ReadRegistryValue(platform_, kHkeyCurrentUser, kTestKeyText, name, fallback);
  }

  WindowsPlatform platform_;
  HKEY key_ = nullptr;
};

TEST_F(WindowsRegistryTest, ReadsEachTypeFromTheRealRegistry) {
  std::string binary;
  // This gives 3000 varied bytes, longer than the 2048-byte value below, so a truncated or
  // shuffled read cannot compare equal.
  for (int i = 0; i < 3000; ++i) binary.push_back(static_cast<char>(i * 13 + 1));
  const std::string exact(2048, 'e');
  // The stored terminator is absent from the expected text, so the reader must drop it.
  SetRaw(key_, "Sz", REG_SZ, "Real text\0"s);
  SetRaw(key_, "ExpandSz", REG_EXPAND_SZ, "%SystemRoot%\\x\0"s);
  // The items come back joined by a single zero, and the closing double zero is dropped.
  SetRaw(key_, "MultiSz", REG_MULTI_SZ, "First\0Second\0\0"s);
  SetRaw(key_, "MultiSzOne", REG_MULTI_SZ, "Alone\0\0"s);
  SetRaw(key_, "Dword", REG_DWORD, "\x01\0\0\0"s);
  // Four 0xFF bytes read as int32 -1, not as 4294967295.
  SetRaw(key_, "DwordNegative", REG_DWORD, "\xFF\xFF\xFF\xFF"s);
  SetRaw(key_, "BinaryLarge", REG_BINARY, binary);
  SetRaw(key_, "BinaryExact", REG_BINARY, exact);
  SetRaw(key_, "SzLarge", REG_SZ, std::string(2500, 's') + '\0');
  // REG_QWORD has no converted form, so its case expects the fallback.
  SetRaw(key_, "Qword", REG_QWORD, "\x01\0\0\0\0\0\0\0"s);

  const struct {
    const char16_t* name;
    RegistryValue expected;
  } cases[] = {
      {u"Sz", u"Real text"s},
      {u"ExpandSz", u"%SystemRoot%\\x"s},
      {u"MultiSz", u"First\0Second"s},
      {u"MultiSzOne", u"Alone"s},
      {u"Dword", std::int32_t{1}},
      {u"DwordNegative", std::int32_t{-1}},
      {u"BinaryLarge", Bytes(binary.begin(), binary.end())},
      {u"BinaryExact", Bytes(exact.begin(), exact.end())},
      {u"SzLarge", std::u16string(2500, u's')},
      {u"Qword", u"default"s},
      {u"Missing", u"default"s},
  };
  for (const auto& c : cases) {
    // The name is narrowed only for the failure message; the names are ASCII.
    EXPECT_EQ(Read(c.name, u"default"s), c.expected) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
}

TEST_F(WindowsRegistryTest, MissingKeyAnswersTheDefault) {
  // The missing subkey yields the fallback unchanged, including its int type.
  EXPECT_EQ(BiosMod::ReadRegistryValue(platform_, kHkeyCurrentUser, kTestKeyText + u"\\No such key", u"Value",
                                       std::int32_t{5}),
            RegistryValue{std::int32_t{5}});
}

// Puts the system key's "SystemBiosVersion" back as it was when the test ends.
class SystemBiosVersionSeed {
 public:
  SystemBiosVersionSeed() {
    // This needs write access to the machine key; without it Key() stays null and the tests using
    // it stop at their ASSERT.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Hardware\\Description\\System", 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD type = 0;
    DWORD size = 0;
    // The first query passes no buffer and only learns the size; the second fills a buffer of that
    // size, and the resize trims it to what was returned.
    if (RegQueryValueExA(key_, "SystemBiosVersion", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      std::string data(size, '\0');
      RegQueryValueExA(key_, "SystemBiosVersion", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
      data.resize(size);
      saved_ = std::make_pair(type, data);
    }
  }
  ~SystemBiosVersionSeed() {
    if (key_ == nullptr) return;
    // Either the old type and bytes are written back verbatim, or the value is deleted, so a
    // machine that lacked it is left without it.
    if (saved_) {
      RegSetValueExA(key_, "SystemBiosVersion", 0, saved_->first, reinterpret_cast<const BYTE*>(saved_->second.data()),
                     static_cast<DWORD>(saved_->second.size()));
    } else {
      RegDeleteValueA(key_, "SystemBiosVersion");
    }
    RegCloseKey(key_);
  }
  HKEY Key() const { return key_; }

 private:
  HKEY key_ = nullptr;
  std::optional<std::pair<DWORD, std::string>> saved_;
};

TEST(WindowsPlatform, SystemBiosVersionAndMachineKeyFromTheRealSystem) {
  SystemBiosVersionSeed seed;
  ASSERT_NE(seed.Key(), nullptr) << "the system key must be writable to seed it";
  SetRaw(seed.Key(), "SystemBiosVersion", REG_MULTI_SZ, "TESTBIOS - 1\0Second line\0\0"s);

  const BiosData bios;
  EXPECT_TRUE(bios.IsNtFamily());
  // The zero between the seeded lines survives into the version text.
  EXPECT_EQ(bios.SystemBiosVersion(), u"TESTBIOS - 1\0Second line"s);
  EXPECT_EQ(bios.SystemBiosCopyRight(), u"Unvailable on NT");

  const std::u16string serial = GetVolumeSerial(u"c:\\");
  const std::u16string fingerprint = MachineFingerprint(bios.SystemBiosVersion(), serial);
  // The fingerprint is the version text followed directly by the serial.
  EXPECT_EQ(fingerprint, u"TESTBIOS - 1\0Second line"s + serial);
  const std::string key = MachineKey(clsSHA256(), fingerprint);
  // Only the length and the prefix are checked, because the serial and therefore the digest differ
  // on every machine.
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(AccessCode(key), key.substr(0, 4));
}

TEST(WindowsPlatform, MissingSystemBiosVersionIsEmpty) {
  SystemBiosVersionSeed seed;
  ASSERT_NE(seed.Key(), nullptr);
  // The seed has already saved the prior state, so deleting here is undone when the test ends.
  RegDeleteValueA(seed.Key(), "SystemBiosVersion");
  EXPECT_EQ(BiosData().SystemBiosVersion(), u"");
}

TEST(WindowsPlatform, RealVolumeSerialOfTheSystemDrive) {
  DWORD serial = 0;
  ASSERT_NE(GetVolumeInformationW(L"c:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0), 0);
  // The serial is printed as a signed 32-bit number, so a serial of 0x80000000 must read
  // "-2147483648".
  const std::string digits = std::to_string(static_cast<std::int32_t>(serial));
  EXPECT_EQ(GetVolumeSerial(u"c:\\"), std::u16string(digits.begin(), digits.end()));
  // A path whose volume cannot be queried gives "0".
  EXPECT_EQ(GetVolumeSerial(u"c:\\no such folder\\nowhere\\"), u"0");
}

TEST(WindowsPlatform, OsVersionReportsTheNtFamily) {
  EXPECT_TRUE(BiosMod::DetectNtFamily(SystemPlatform()));
}

TEST(WindowsPlatform, StringAtAnAddressIsCopiedUpToItsZero) {
  // The zero inside the array ends the read, so "after" must not appear.
  static const char text[] = "BIOS at an address\r\n\0after";
  WindowsPlatform platform;
  EXPECT_EQ(platform.ReadMemoryBytes(reinterpret_cast<std::uintptr_t>(text)), "BIOS at an address\r\n");
  EXPECT_EQ(BiosMod::ReadMemoryString(platform, reinterpret_cast<std::uintptr_t>(text)), u"BIOS at an address\r\n");
  EXPECT_EQ(platform.ReadMemoryBytes(0), "");
  // The lowest 64 KiB are never mapped: lstrlenA answers 0 instead of faulting.
  EXPECT_EQ(platform.ReadMemoryBytes(0x10), "");
}

TEST(WindowsPlatform, AnsiConversionKeepsZerosAndAscii) {
  // Lengths come from the strings, not from a terminator, so the embedded zero is kept in both
  // directions.
  EXPECT_EQ(AnsiToText("A\0B c"s), u"A\0B c"s);
  EXPECT_EQ(TextToAnsi(u"A\0B c"s), "A\0B c"s);
  EXPECT_EQ(AnsiToText(""), u"");
}

}  // namespace
}  // namespace mnemora
