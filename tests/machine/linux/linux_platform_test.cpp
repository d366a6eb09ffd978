// The Linux platform layer: the registry view of a DMI folder, the NT family,
// empty BIOS memory and the root filesystem's serial.

#include <gtest/gtest.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "machine/BiosData.h"
#include "machine/BiosMod.h"
#include "common/Error.h"
#include "machine/LinuxPlatform.h"
#include "machine/VolumeSerial.h"

namespace mnemora {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Makes a fresh temporary folder per instance, named with the process id and a counter so several
// in one run do not clash, and removes it with its content on destruction.
class DmiFolder {
 public:
  DmiFolder() : path_(fs::temp_directory_path() / ("mnemora-dmi-" + std::to_string(::getpid()) + "-" +
                                                   std::to_string(counter_++))) {
    fs::create_directories(path_);
  }
  ~DmiFolder() { fs::remove_all(path_); }
  void Write(const std::string& name, const std::string& content) const {
    // Writes the content as raw bytes with nothing added, so each case controls its trailing
    // newlines exactly.
    std::ofstream(path_ / name, std::ios::binary) << content;
  }
  const fs::path& Path() const { return path_; }

 private:
  // Shared by all instances; inline lets the static be defined inside the class.
  static inline int counter_ = 0;
  fs::path path_;
};

// LinuxPlatform answers the system key from the DMI folder: vendor, version and release join with
// zero characters into SystemBiosVersion, and bios_date gives SystemBiosDate. One trailing newline
// is removed per file, files then empty are left out of the version, valid UTF-8 is decoded, and a
// byte that is not valid UTF-8 becomes the character of the same value (0xFF gives U+00FF).
TEST(LinuxPlatform, SystemBiosFactsFromTheDmiFolder) {
  const struct {
    const char* name;
    std::map<std::string, std::string> files;
    std::u16string version;
    std::u16string date;
  } cases[] = {
      {"all",
       {{"bios_vendor", "Acme Inc.\n"}, {"bios_version", "1.2.3\n"}, {"bios_release", "4.5\n"},
        {"bios_date", "01/02/2020\n"}},
       u"Acme Inc.\0" u"1.2.3\0" u"4.5"s,
       u"01/02/2020"},
      {"vendor_and_release", {{"bios_vendor", "Acme\n"}, {"bios_release", "4.5\n"}}, u"Acme\0" u"4.5"s, u""},
      {"version_only", {{"bios_version", "V1 \n"}}, u"V1 ", u""},
      {"no_trailing_newline", {{"bios_vendor", "Acme"}, {"bios_date", "d"}}, u"Acme", u"d"},
      {"only_one_newline_removed", {{"bios_vendor", "Acme\n\n"}}, u"Acme\n", u""},
      {"empty_line_left_out", {{"bios_vendor", "\n"}, {"bios_version", "2.0\n"}}, u"2.0", u""},
      {"empty_date_is_present", {{"bios_date", "\n"}}, u"", u""},
      {"bytes_outside_utf8_kept", {{"bios_vendor", "A\xFF\xC3\xA9\n"}}, u"A\u00FF\u00E9", u""},
      {"unrelated_files", {{"product_name", "Box\n"}, {"board_vendor", "Acme\n"}}, u"", u""},
  };
  for (const auto& c : cases) {
    DmiFolder folder;
    for (const auto& [name, content] : c.files) folder.Write(name, content);
    LinuxPlatform platform(folder.Path());
    const BiosData bios(platform);
    EXPECT_TRUE(bios.IsNtFamily()) << c.name;
    EXPECT_EQ(bios.SystemBiosVersion(), c.version) << c.name;
    EXPECT_EQ(bios.SystemBiosDate(), c.date) << c.name;
    EXPECT_EQ(bios.VideoBiosDate(), u"") << c.name;
    EXPECT_EQ(bios.VideoBiosVersion(), u"") << c.name;
    EXPECT_EQ(bios.SystemBiosCopyRight(), u"Unvailable on NT") << c.name;
  }
}

// A missing folder behaves like a missing value: empty texts, and the reader returns the caller's
// default of 3 unchanged.
TEST(LinuxPlatform, MissingDmiFolderGivesEmptyTexts) {
  LinuxPlatform platform("/nonexistent/mnemora/dmi");
  const BiosData bios(platform);
  EXPECT_EQ(bios.SystemBiosVersion(), u"");
  EXPECT_EQ(bios.SystemBiosDate(), u"");
  EXPECT_EQ(BiosMod::ReadRegistryValue(platform, kHkeyLocalMachine, u"Hardware\\Description\\System",
                                       u"SystemBiosVersion", std::int32_t{3}),
            RegistryValue{std::int32_t{3}});
}

// An attribute that is present but unreadable throws an Error whose description holds its full
// path, instead of being left out like a missing file.
TEST(LinuxPlatform, AnAttributeThatIsThereButCannotBeReadIsAnErrorNamingIt) {
  DmiFolder folder;
  folder.Write("bios_vendor", "Acme\n");
  // A folder stands where the file should be: present, but nothing can be read from it.
  fs::create_directory(folder.Path() / "bios_version");
  LinuxPlatform platform(folder.Path());
  try {
    BiosData(platform).SystemBiosVersion();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.Description().find((folder.Path() / "bios_version").string()), std::string::npos) << e.Description();
  }
  if (::geteuid() != 0) {  // root reads any file
    fs::remove(folder.Path() / "bios_version");
    folder.Write("bios_version", "1.0\n");
    // With every permission removed, the file is unreadable to a non-root user, and reading it
    // must throw as well.
    fs::permissions(folder.Path() / "bios_version", fs::perms::none);
    EXPECT_THROW(BiosData(platform).SystemBiosVersion(), Error);
  }
}

// 3,000 bytes exceed the 2,048-byte first query seen in the reader tests, so the whole value
// arrives only through the second, larger query.
TEST(LinuxPlatform, LongValueIsReadWholeThroughTheSecondQuery) {
  DmiFolder folder;
  const std::string version(3000, 'v');
  folder.Write("bios_version", version + "\n");
  LinuxPlatform platform(folder.Path());
  EXPECT_EQ(BiosData(platform).SystemBiosVersion(), std::u16string(3000, u'v'));
}

// Only the local-machine system key is served, with key and value names matched regardless of
// letter case; any other root, key or value gives the default.
TEST(LinuxPlatform, OnlyTheSystemKeyExists) {
  DmiFolder folder;
  folder.Write("bios_vendor", "Acme\n");
  LinuxPlatform platform(folder.Path());
  const struct {
    RegistryKey root;
    std::u16string key;
    std::u16string value;
    bool found;
  } cases[] = {
      {kHkeyLocalMachine, u"Hardware\\Description\\System", u"SystemBiosVersion", true},
      {kHkeyLocalMachine, u"HARDWARE\\DESCRIPTION\\SYSTEM", u"systembiosversion", true},
      {kHkeyCurrentUser, u"Hardware\\Description\\System", u"SystemBiosVersion", false},
      {kHkeyLocalMachine, u"Hardware\\Description", u"SystemBiosVersion", false},
      {kHkeyLocalMachine, u"System\\CurrentControlSet\\Services\\Class\\Display\\0000\\INFO", u"ChipType", false},
      {kHkeyLocalMachine, u"Hardware\\Description\\System", u"VideoBiosVersion", false},
  };
  for (const auto& c : cases) {
    const RegistryValue value = BiosMod::ReadRegistryValue(platform, c.root, c.key, c.value, u"default"s);
    EXPECT_EQ(value, c.found ? RegistryValue{u"Acme"s} : RegistryValue{u"default"s});
  }
}

// Opening works even when the DMI folder does not exist; a second close, or a query through a
// closed key, answers kErrorInvalidHandle.
TEST(LinuxPlatform, KeysCloseOnce) {
  LinuxPlatform platform("/nonexistent");
  RegistryKey key = 0;
  ASSERT_EQ(platform.OpenRegistryKey(kHkeyLocalMachine, "Hardware\\Description\\System", kKeyRead, key),
            kErrorSuccess);
  EXPECT_EQ(platform.CloseRegistryKey(key), kErrorSuccess);
  EXPECT_EQ(platform.CloseRegistryKey(key), kErrorInvalidHandle);
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  EXPECT_EQ(platform.QueryRegistryValue(key, "SystemBiosDate", type, nullptr, size), kErrorInvalidHandle);
}

// No BIOS memory is readable on Linux, so the address yields an empty string.
TEST(LinuxPlatform, NoBiosMemory) {
  LinuxPlatform platform;
  EXPECT_EQ(platform.ReadMemoryBytes(BiosData::kSystemBiosVersionAddress), "");
}

TEST(LinuxPlatform, SystemDriveIsTheRootFilesystem) {
  struct statfs info {};
  ASSERT_EQ(::statfs("/", &info), 0);
  std::int32_t first = 0;
  std::memcpy(&first, &info.f_fsid, sizeof first);
  const std::string digits = std::to_string(first);
  const std::u16string expected(digits.begin(), digits.end());

  LinuxPlatform platform;
  for (const auto* root : {u"c:\\", u"C:\\", u"c:"}) EXPECT_EQ(GetVolumeSerial(platform, root), expected);
  // The overload without a platform gives the same answer for the root filesystem.
  EXPECT_EQ(GetVolumeSerial(u"c:\\"), expected);
  // A path that cannot be queried answers 0, as does a platform whose root does not exist.
  EXPECT_EQ(GetVolumeSerial(platform, u"/nonexistent/mnemora/volume"), u"0");
  LinuxPlatform noRoot("/nonexistent", "/nonexistent/root");
  EXPECT_EQ(GetVolumeSerial(noRoot, u"c:\\"), u"0");
}

}  // namespace
}  // namespace mnemora
