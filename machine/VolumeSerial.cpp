/*
 * Formats a volume's 32-bit serial as signed decimal UTF-16 text, asking the given platform or the
 * system one; a failed query yields "0" rather than an error.
 */
#include "machine/VolumeSerial.h"

namespace mnemora {

std::u16string VolumeSerialText(std::uint32_t serial) {
  const auto digits = std::to_string(static_cast<std::int32_t>(serial));
  return std::u16string(digits.begin(), digits.end());
}

std::u16string GetVolumeSerial(MachinePlatform& platform, std::u16string_view root) {
  std::uint32_t serial = 0;
  if (!platform.QueryVolumeSerial(root, serial)) return u"0";
  return VolumeSerialText(serial);
}

std::u16string GetVolumeSerial(std::u16string_view root) { return GetVolumeSerial(SystemPlatform(), root); }

}  // namespace mnemora
