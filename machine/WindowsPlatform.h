#pragma once
// The platform layer on Windows: the real registry, GetVersionExA, the
// kernel32 string functions on a raw BIOS address and GetVolumeInformationA.

#include "machine/MachinePlatform.h"

namespace mnemora {

class WindowsPlatform : public MachinePlatform {
 public:
  std::int32_t OpenRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t access,
                               RegistryKey& key) override;
  std::int32_t QueryRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t& type,
                                  unsigned char* data, std::uint32_t& size) override;
  std::int32_t CloseRegistryKey(RegistryKey key) override;
  bool QueryOsVersion(std::uint32_t& platformId) override;
  // Only reached outside the NT family, where BIOS memory is mapped into every
  // process; lstrlenA answers 0 for an address that cannot be read.
  std::string ReadMemoryBytes(std::uintptr_t address) override;
  bool QueryVolumeSerial(std::u16string_view root, std::uint32_t& serial) override;
};

}  // namespace mnemora
