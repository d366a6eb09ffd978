#pragma once
// The serial number of a volume, as the machine key takes it.

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/MachinePlatform.h"

namespace mnemora {

// The volume's serial as signed decimal; "0" when it cannot be read. On Linux the
// volume that stands for "c:\" is the root filesystem.
std::u16string GetVolumeSerial(std::u16string_view root);
std::u16string GetVolumeSerial(MachinePlatform& platform, std::u16string_view root);

// A 32-bit serial number written as a signed decimal ("-1" for 0xFFFFFFFF).
std::u16string VolumeSerialText(std::uint32_t serial);

}  // namespace mnemora
