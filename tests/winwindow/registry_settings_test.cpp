// The first-run marker's store: the current user's registry hive.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "winwindow/RegistrySettings.h"

namespace mnemora::win {
namespace {

// An application name of the test's own, removed before and after.
class RegistrySettingsTest : public ::testing::Test {
 protected:
  // The test key is deleted before each test, so leftovers cannot affect it, and after, so nothing
  // stays in the user's hive.
  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }
  static void Remove() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\MnemoraSettingsTest"); }
  // Reads the registry directly, apart from RegistrySettings, and accepts only REG_SZ. Any
  // failure, including a wrong type, gives "<missing>". The size is in bytes: 64 wide characters
  // is 128.
  static std::wstring Raw(const wchar_t* key, const wchar_t* value) {
    wchar_t buffer[64] = {};
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
      return L"<missing>";
    }
    return buffer;
  }
  RegistrySettings settings_;
};

TEST_F(RegistrySettingsTest, AMissingValueReadsAsEmpty) {
  EXPECT_EQ(settings_.Get("MnemoraSettingsTest", "Pass", "Value"), "");
}

// Save puts Value under HKCU\Software\<application>\<section> as a REG_SZ string.
TEST_F(RegistrySettingsTest, ASavedValueIsAStringUnderSoftwareApplicationSection) {
  ASSERT_TRUE(settings_.Save("MnemoraSettingsTest", "Pass", "Value", "1"));
  EXPECT_EQ(settings_.Get("MnemoraSettingsTest", "Pass", "Value"), "1");
  EXPECT_EQ(Raw(L"Software\\MnemoraSettingsTest\\Pass", L"Value"), L"1");
  // Other sections and keys stay apart.
  EXPECT_EQ(settings_.Get("MnemoraSettingsTest", "Pass", "Other"), "");
  EXPECT_EQ(settings_.Get("MnemoraSettingsTest", "Other", "Value"), "");
  // A non-ASCII UTF-8 value is saved and read back unchanged.
  ASSERT_TRUE(settings_.Save("MnemoraSettingsTest", "Pass", "Value", "\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(settings_.Get("MnemoraSettingsTest", "Pass", "Value"), "\xC3\xA9t\xC3\xA9");
}

// A REG_DWORD is written straight to the same place that Save uses, to show Get reads only
// strings.
TEST_F(RegistrySettingsTest, AValueOfAnotherTypeReadsAsEmpty) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\MnemoraSettingsTest\\Pass", 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD one = 1;
  RegSetValueExW(key, L"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);
  EXPECT_EQ(settings_.Get("MnemoraSettingsTest", "Pass", "Value"), "");
}

}  // namespace
}  // namespace mnemora::win
