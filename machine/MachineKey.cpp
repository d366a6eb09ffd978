/*
 * Builds the machine key in steps. The volume serial becomes signed decimal text, and the
 * fingerprint is the BIOS version text followed by that serial with nothing between. The key is
 * the fingerprint's SHA-256 from clsSHA256, and the access code is the key's first four
 * characters.
 */
#include "machine/MachineKey.h"

#include <cstdint>
#include <string>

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

std::u16string MachineFingerprint(std::u16string_view systemBiosVersion, std::u16string_view volumeSerial) {
  std::u16string fingerprint(systemBiosVersion);
  fingerprint += volumeSerial;
  return fingerprint;
}

std::string MachineKey(const clsSHA256& sha, std::u16string_view fingerprint) { return sha.SHA256(fingerprint); }

// A key shorter than four characters is returned whole.
std::string AccessCode(std::string_view machineKey) { return std::string(machineKey.substr(0, 4)); }

}  // namespace mnemora
