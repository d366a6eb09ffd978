#pragma once
// The machine key: SHA-256 of the system BIOS version text followed by the
// volume serial of the system volume. Its first four digits are the access code.

#include <string>
#include <string_view>

#include "machine/MachinePlatform.h"
#include "sha256/clsSHA256.h"

namespace mnemora {

std::u16string MachineFingerprint(std::u16string_view systemBiosVersion, std::u16string_view volumeSerial);
std::string MachineKey(const clsSHA256& sha, std::u16string_view fingerprint);
std::string AccessCode(std::string_view machineKey);
// True when `answer` is the key's access code: letter case does not matter,
// spaces and everything else do. An empty answer (a cancelled question) never is.
bool AccessCodeMatches(std::string_view answer, std::string_view machineKey);

// The key of the machine `platform` describes: its BIOS version text (read by a
// BiosData over it) and the serial of its "c:\" volume, hashed.
std::string DeriveMachineKey(MachinePlatform& platform);

}  // namespace mnemora
