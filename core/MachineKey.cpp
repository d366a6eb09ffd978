/*
 * Builds the machine key from firmware and volume facts and checks answers to the access code
 * taken from it. DeriveMachineKey reads the BIOS version and the serial of the "c:\" volume
 * through the platform. It joins them, version first, into one UTF-16 fingerprint and hashes that
 * with clsSHA256. AccessCode is the first four characters of the resulting key.
 */
#include "core/MachineKey.h"

#include <cctype>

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

// The lengths must match first, so "ab12 " fails against code "AB12". An empty code, which comes
// from an empty key, refuses every answer, an empty one included.
bool AccessCodeMatches(std::string_view answer, std::string_view machineKey) {
  const std::string code = AccessCode(machineKey);
  if (answer.size() != code.size() || code.empty()) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    if (lower(answer[i]) != lower(code[i])) return false;
  }
  return true;
}

std::string DeriveMachineKey(MachinePlatform& platform) {
  // The digest object first, then the firmware facts, as start-up has always done.
  const clsSHA256 sha;
  const BiosData bios(platform);
  const std::u16string biosVersion = bios.SystemBiosVersion();
  const std::u16string serial = GetVolumeSerial(platform, u"c:\\");
  return MachineKey(sha, MachineFingerprint(biosVersion, serial));
}

}  // namespace mnemora
