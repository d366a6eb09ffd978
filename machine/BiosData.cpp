/*
 * Answers each BIOS text afresh on every call. On the NT family it reads registry values through
 * BiosMod, and ToText flattens them to text. Elsewhere it reads zero-terminated strings from BIOS
 * memory. The video version uses both sources, because its chip type always comes from the
 * registry.
 */
#include "machine/BiosData.h"

#include <string>
#include <type_traits>

#include "machine/BiosMod.h"

namespace mnemora {
namespace {

constexpr std::u16string_view kSystemKey = u"Hardware\\Description\\System";
constexpr std::u16string_view kDisplayKey = u"System\\CurrentControlSet\\Services\\Class\\Display\\0000\\INFO";
constexpr std::u16string_view kCrLf = u"\r\n";

// Flattens a registry answer: text as is, a 32-bit integer as signed decimal, bytes through the
// ANSI code page, and the empty alternative as empty text.
std::u16string ToText(const RegistryValue& value) {
  return std::visit(
      [](const auto& v) -> std::u16string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::u16string>) {
          return v;
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          const auto digits = std::to_string(v);
          return std::u16string(digits.begin(), digits.end());
        } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
          return AnsiToText(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
        } else {
          return std::u16string();
        }
      },
      value);
}

}  // namespace

// Delegates to the other constructor with the process-wide platform.
BiosData::BiosData() : BiosData(SystemPlatform()) {}

BiosData::BiosData(MachinePlatform& platform)
    : platform_(&platform), isNtFamily_(BiosMod::DetectNtFamily(platform)) {}

std::u16string BiosData::RegistryText(std::u16string_view keyPath, std::u16string_view valueName) const {
  // The default is empty text, so a key that cannot be opened or a missing value reads as empty
  // rather than failing.
  return ToText(BiosMod::ReadRegistryValue(*platform_, kHkeyLocalMachine, keyPath, valueName, std::u16string()));
}

std::u16string BiosData::SystemBiosVersion() const {
  // A multi-string answer keeps the U+0000 between its parts in the result.
  if (isNtFamily_) return RegistryText(kSystemKey, u"SystemBiosVersion");
  return BiosMod::ReadMemoryString(*platform_, kSystemBiosVersionAddress);
}

std::u16string BiosData::SystemBiosDate() const {
  if (isNtFamily_) return RegistryText(kSystemKey, u"SystemBiosDate");
  return BiosMod::ReadMemoryString(*platform_, kSystemBiosDateAddress);
}

std::u16string BiosData::SystemBiosCopyRight() const {
  if (isNtFamily_) return u"Unvailable on NT";
  return BiosMod::ReadMemoryString(*platform_, kSystemBiosCopyRightAddress);
}

std::u16string BiosData::SystemBiosExtraInfo() const {
  if (isNtFamily_) return u"Unvailable on NT";
  return BiosMod::ReadMemoryString(*platform_, kSystemBiosExtraInfoAddress);
}

std::u16string BiosData::VideoBiosDate() const {
  if (isNtFamily_) return RegistryText(kSystemKey, u"VideoBiosDate");
  const std::u16string text = BiosMod::ReadMemoryString(*platform_, kVideoBiosDateAddress);
  // Takes eight characters from offset 8. A 16-character string yields its characters 8 to 15, one
  // of 9 to 15 characters yields fewer, and shorter ones yield empty.
  return text.size() < 9 ? std::u16string() : text.substr(8, 8);
}

std::u16string BiosData::VideoBiosVersion() const {
  if (isNtFamily_) return RegistryText(kSystemKey, u"VideoBiosVersion");
  const std::u16string text = BiosMod::ReadMemoryString(*platform_, kVideoBiosAddress);
  // Without a CR LF the whole string is the version.
  std::u16string version = text.substr(0, text.find(kCrLf));
  // The CR LF and the chip-type label are appended even when the memory string had no CR LF. The
  // chip type is read from the registry outside NT too, and a missing value leaves the label
  // followed by nothing.
  version += kCrLf;
  version += u"ChipType: ";
  version += RegistryText(kDisplayKey, u"ChipType");
  return version;
}

std::u16string BiosData::VideoBiosCopyRight() const {
  if (isNtFamily_) return u"Unavailable on NT";
  const std::u16string text = BiosMod::ReadMemoryString(*platform_, kVideoBiosAddress);
  // Without a CR LF there is no copyright part.
  const auto crlf = text.find(kCrLf);
  // For "V1" CR LF "Text" the answer is "Text".
  return crlf == std::u16string::npos ? std::u16string() : text.substr(crlf + kCrLf.size());
}

}  // namespace mnemora
