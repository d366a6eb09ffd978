#pragma once
// The platform layer on Linux. Linux counts as the NT family. The registry is a
// read-only view of the firmware facts in a DMI folder (normally
// /sys/class/dmi/id): HKEY_LOCAL_MACHINE "Hardware\Description\System" holds
// "SystemBiosVersion" (REG_MULTI_SZ of bios_vendor, bios_version, bios_release)
// and "SystemBiosDate" (REG_SZ of bios_date); nothing else exists. BIOS memory
// cannot be read from a process, so it reads as empty. The volume that stands
// for "c:\" is the root filesystem.

#include <filesystem>
#include <mutex>
#include <set>

#include "machine/MachinePlatform.h"

namespace mnemora {

class LinuxPlatform : public MachinePlatform {
 public:
  explicit LinuxPlatform(std::filesystem::path dmiFolder = "/sys/class/dmi/id", std::filesystem::path rootFs = "/");

  std::int32_t OpenRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t access,
                               RegistryKey& key) override;
  std::int32_t QueryRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t& type,
                                  unsigned char* data, std::uint32_t& size) override;
  std::int32_t CloseRegistryKey(RegistryKey key) override;
  bool QueryOsVersion(std::uint32_t& platformId) override;
  std::string ReadMemoryBytes(std::uintptr_t address) override;
  bool QueryVolumeSerial(std::u16string_view root, std::uint32_t& serial) override;

 private:
  std::filesystem::path dmiFolder_;
  std::filesystem::path rootFs_;
  std::mutex mutex_;
  std::set<RegistryKey> open_;
  RegistryKey nextHandle_ = 0x1000;
};

}  // namespace mnemora
