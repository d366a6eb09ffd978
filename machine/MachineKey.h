#pragma once
// The machine key: SHA-256 of the system BIOS version text followed by the
// volume serial of the system volume. Its first four digits are the access code.

#include <string>
#include <string_view>

#include "machine/MachinePlatform.h"
#include "sha256/clsSHA256.h"

namespace mnemora {

// The volume's serial as signed decimal; "0" when it cannot be read. On Linux the
// volume that stands for "c:\" is the root filesystem.
std::u16string GetVolumeSerial(std::u16string_view root);
std::u16string GetVolumeSerial(MachinePlatform& platform, std::u16string_view root);

// A 32-bit serial number written as a signed decimal ("-1" for 0xFFFFFFFF).
std::u16string VolumeSerialText(std::uint32_t serial);

std::u16string MachineFingerprint(std::u16string_view systemBiosVersion, std::u16string_view volumeSerial);
std::string MachineKey(const clsSHA256& sha, std::u16string_view fingerprint);
std::string AccessCode(std::string_view machineKey);

}  // namespace mnemora
