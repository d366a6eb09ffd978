/*
 * Serves a registry built from files in the DMI folder. Opening the one supported key hands out a
 * numbered handle kept in a set. Each query re-reads the attribute files and packs them as
 * REG_MULTI_SZ or REG_SZ bytes through AnswerRegistryQuery, and closing removes the handle. The
 * mutex guards the handle set and counter, not the file reads. Volume serials come from statfs,
 * and text conversion is lenient UTF-8.
 */
#include "machine/LinuxPlatform.h"

#include <sys/statfs.h>

#include <cstring>
#include <optional>

#include "common/Error.h"
#include "common/FileIo.h"
#include "common/Text.h"
#include "machine/RegistryData.h"

namespace mnemora {
namespace {

constexpr std::string_view kSystemKey = "Hardware\\Description\\System";

// One DMI attribute without its trailing newline; nullopt when there is none. An
// attribute that is there but cannot be read is an error: taking it as absent
// would silently give another machine key.
std::optional<std::string> ReadAttribute(const std::filesystem::path& folder, const char* name) {
  const std::filesystem::path file = folder / name;
  try {
    std::string text = ReadFileBytes(file, "LinuxPlatform");
    // Only one trailing newline is dropped.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  } catch (const Error& e) {
    if (e.Number() == kErrFileNotFound) return std::nullopt;
    // Other errors are rethrown with the same number, with the file's path added to the
    // description.
    throw Error(e.Number(), "BiosData.SystemBiosVersion",
                "Cannot read the firmware attribute '" + file.string() + "', which the machine key is made from: " +
                    e.Description());
  }
}

bool IsSystemDrive(std::u16string_view root) {
  // The six spellings of drive C, with or without a separator, all map to the root filesystem.
  return root == u"c:\\" || root == u"C:\\" || root == u"c:" || root == u"C:" || root == u"c:/" || root == u"C:/";
}

}  // namespace

LinuxPlatform::LinuxPlatform(std::filesystem::path dmiFolder, std::filesystem::path rootFs)
    : dmiFolder_(std::move(dmiFolder)), rootFs_(std::move(rootFs)) {}

std::int32_t LinuxPlatform::OpenRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t,
                                            RegistryKey& key) {
  // Only the system key under HKEY_LOCAL_MACHINE opens, matched without regard to case; the access
  // rights are ignored.
  if (root != kHkeyLocalMachine || !SameRegistryName(subKey, kSystemKey)) return kErrorFileNotFound;
  const std::lock_guard lock(mutex_);
  key = nextHandle_++;
  open_.insert(key);
  return kErrorSuccess;
}

std::int32_t LinuxPlatform::QueryRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t& type,
                                               unsigned char* data, std::uint32_t& size) {
  {
    const std::lock_guard lock(mutex_);
    // The lock covers only the handle check; the attribute files are read unlocked.
    if (open_.count(key) == 0) return kErrorInvalidHandle;
  }
  if (SameRegistryName(valueName, "SystemBiosVersion")) {
    // An empty attribute is left out: it would end the list early.
    std::string list;
    for (const char* name : {"bios_vendor", "bios_version", "bios_release"}) {
      const auto line = ReadAttribute(dmiFolder_, name);
      if (line && !line->empty()) list += *line + '\0';
    }
    // When every attribute is missing or empty, the value counts as missing.
    if (list.empty()) return kErrorFileNotFound;
    // Example: vendor A, version 1 and no release give A NUL 1 NUL NUL. The final NUL ends the
    // list, and the reader drops the last two bytes, which keeps one U+0000 between the parts.
    list += '\0';
    return AnswerRegistryQuery(kRegMultiSz, list, type, data, size);
  }
  if (SameRegistryName(valueName, "SystemBiosDate")) {
    const auto date = ReadAttribute(dmiFolder_, "bios_date");
    if (!date) return kErrorFileNotFound;
    return AnswerRegistryQuery(kRegSz, *date + '\0', type, data, size);
  }
  return kErrorFileNotFound;
}

std::int32_t LinuxPlatform::CloseRegistryKey(RegistryKey key) {
  const std::lock_guard lock(mutex_);
  // A second close of the same handle finds nothing to erase and reports an invalid handle.
  return open_.erase(key) == 1 ? kErrorSuccess : kErrorInvalidHandle;
}

bool LinuxPlatform::QueryOsVersion(std::uint32_t& platformId) {
  // Always NT, so BiosData always takes the registry path here.
  platformId = kVerPlatformWin32Nt;
  return true;
}

std::string LinuxPlatform::ReadMemoryBytes(std::uintptr_t) { return {}; }

bool LinuxPlatform::QueryVolumeSerial(std::u16string_view root, std::uint32_t& serial) {
  const std::filesystem::path path = IsSystemDrive(root) ? rootFs_ : std::filesystem::path(Utf16ToUtf8(root));
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return false;
  // The first 32-bit word of the filesystem id.
  static_assert(sizeof info.f_fsid >= sizeof serial);
  // The four bytes are copied in host byte order.
  std::memcpy(&serial, &info.f_fsid, sizeof serial);
  return true;
}

MachinePlatform& SystemPlatform() {
  static LinuxPlatform platform;
  return platform;
}

std::u16string AnsiToText(std::string_view bytes) { return Utf8ToUtf16Lenient(bytes); }

std::string TextToAnsi(std::u16string_view text) { return Utf16ToUtf8(text); }

}  // namespace mnemora
