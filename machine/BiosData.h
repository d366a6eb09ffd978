#pragma once
// Seven read-only texts about the system BIOS and the video BIOS. On the NT
// family they come from the registry, elsewhere from fixed BIOS memory. Nothing
// is cached: every read asks the platform again.

#include <cstdint>
#include <string>

#include "machine/MachinePlatform.h"

namespace mnemora {

class BiosData {
 public:
  // BIOS memory addresses read outside the NT family.
  static constexpr std::uintptr_t kSystemBiosVersionAddress = 0xFE061;
  static constexpr std::uintptr_t kSystemBiosCopyRightAddress = 0xFE091;
  static constexpr std::uintptr_t kSystemBiosExtraInfoAddress = 0xFEC71;
  static constexpr std::uintptr_t kSystemBiosDateAddress = 0xFFFF5;
  static constexpr std::uintptr_t kVideoBiosAddress = 0xC0048;
  static constexpr std::uintptr_t kVideoBiosDateAddress = 0xC00A8;

  // Uses this operating system's platform layer.
  BiosData();
  // Uses `platform`, which must outlive the instance.
  explicit BiosData(MachinePlatform& platform);

  // Decided once, at construction.
  bool IsNtFamily() const noexcept { return isNtFamily_; }

  // Decides the machine key: every character counts, U+0000 separators included.
  std::u16string SystemBiosVersion() const;
  std::u16string SystemBiosDate() const;
  // Get SystemBiosCopyRight (read-only, unavailable on NT)
  std::u16string SystemBiosCopyRight() const;
  // Get SystemBiosExtraInfo (read-only, unavailable on NT)
  std::u16string SystemBiosExtraInfo() const;
  // Get VideoBiosDate (read-only)
  std::u16string VideoBiosDate() const;
  std::u16string VideoBiosVersion() const;
  std::u16string VideoBiosCopyRight() const;

 private:
  std::u16string RegistryText(std::u16string_view keyPath, std::u16string_view valueName) const;

  MachinePlatform* platform_;
  bool isNtFamily_;
};

}  // namespace mnemora
