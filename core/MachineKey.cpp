#include "core/MachineKey.h"

#include "machine/BiosData.h"
#include "machine/VolumeSerial.h"

namespace mnemora {

std::u16string MachineFingerprint(std::u16string_view systemBiosVersion, std::u16string_view volumeSerial) {
  std::u16string fingerprint(systemBiosVersion);
  fingerprint += volumeSerial;
  return fingerprint;
}

std::string MachineKey(const clsSHA256& sha, std::u16string_view fingerprint) { return sha.SHA256(fingerprint); }

std::string AccessCode(std::string_view machineKey) { return std::string(machineKey.substr(0, 4)); }

std::string DeriveMachineKey(MachinePlatform& platform) {
  // The digest object first, then the firmware facts, as start-up has always done.
  const clsSHA256 sha;
  const BiosData bios(platform);
  const std::u16string biosVersion = bios.SystemBiosVersion();
  const std::u16string serial = GetVolumeSerial(platform, u"c:\\");
  return MachineKey(sha, MachineFingerprint(biosVersion, serial));
}

}  // namespace mnemora
