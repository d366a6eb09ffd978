#pragma once
// The operations BiosData relies on: the OS family test, the BIOS-memory string
// reader and a general registry value reader, all over a MachinePlatform.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "machine/MachinePlatform.h"

namespace mnemora {

// What the registry reader answers: empty, a text, a signed 32-bit integer or
// an array of bytes.
using RegistryValue = std::variant<std::monostate, std::u16string, std::int32_t, std::vector<std::uint8_t>>;

namespace BiosMod {

// Size of the buffer of the first registry query.
inline constexpr std::uint32_t kFirstQuerySize = 2048;

// True when the OS version query succeeds and reports the NT family.
bool DetectNtFamily(MachinePlatform& platform);

// The zero-terminated byte string at `address`, as text.
std::u16string ReadMemoryString(MachinePlatform& platform, std::uintptr_t address);

// `text` up to its first U+0000, or all of it.
std::u16string CutAtNull(std::u16string_view text);

// The value `valueName` of `keyPath` under `rootKey`. Any failure (key cannot be
// opened, value missing, a type other than the string, DWORD and binary ones)
// answers `Default`. A key that was opened is closed exactly once.
RegistryValue ReadRegistryValue(MachinePlatform& platform, RegistryKey rootKey, std::u16string_view keyPath,
                                std::u16string_view valueName, const RegistryValue& Default = {});

}  // namespace BiosMod
}  // namespace mnemora
