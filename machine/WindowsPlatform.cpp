/*
 * Implements the platform over the Win32 ANSI registry, version and volume calls and the ANSI code
 * page. RegistryKey carries HKEY values unchanged, so the predefined roots pass straight to the
 * registry. Each status is returned as the call gave it.
 */
#include "machine/WindowsPlatform.h"

#include <windows.h>

#include <string>

namespace mnemora {
namespace {

HKEY ToHkey(RegistryKey key) { return reinterpret_cast<HKEY>(key); }

}  // namespace

std::int32_t WindowsPlatform::OpenRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t access,
                                              RegistryKey& key) {
  // Copied so that the name passed on is zero-terminated, which a string_view need not be.
  const std::string path(subKey);
  HKEY opened = nullptr;
  const LONG status = RegOpenKeyExA(ToHkey(root), path.c_str(), 0, access, &opened);
  // On failure key is left untouched.
  if (status == ERROR_SUCCESS) key = reinterpret_cast<RegistryKey>(opened);
  return status;
}

std::int32_t WindowsPlatform::QueryRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t& type,
                                                 unsigned char* data, std::uint32_t& size) {
  const std::string name(valueName);
  // Both are in and out: size enters as the buffer's room and leaves as the value's size, also on
  // more data.
  DWORD valueType = type;
  DWORD valueSize = size;
  const LONG status = RegQueryValueExA(ToHkey(key), name.c_str(), nullptr, &valueType, data, &valueSize);
  type = valueType;
  size = valueSize;
  return status;
}

std::int32_t WindowsPlatform::CloseRegistryKey(RegistryKey key) { return RegCloseKey(ToHkey(key)); }

bool WindowsPlatform::QueryOsVersion(std::uint32_t& platformId) {
  OSVERSIONINFOA info{};
  // The size field must hold the structure's size, and the assertion keeps the two equal.
  info.dwOSVersionInfoSize = 148;
  static_assert(sizeof info == 148);
  if (GetVersionExA(&info) == 0) return false;
  platformId = info.dwPlatformId;
  return true;
}

std::string WindowsPlatform::ReadMemoryBytes(std::uintptr_t address) {
  const auto source = reinterpret_cast<LPCSTR>(address);
  const int length = lstrlenA(source);
  if (length <= 0) return {};
  // One extra byte is reserved for the terminator that the copy writes; the resize then drops it.
  std::string bytes(static_cast<std::size_t>(length) + 1, '\0');
  if (lstrcpyA(bytes.data(), source) == nullptr) return {};
  bytes.resize(static_cast<std::size_t>(length));
  return bytes;
}

bool WindowsPlatform::QueryVolumeSerial(std::u16string_view root, std::uint32_t& serial) {
  const std::string path = TextToAnsi(root);
  DWORD number = 0;
  DWORD maxComponentLength = 0;
  DWORD flags = 0;
  // Only the serial is asked for. A zero result means failure, which GetVolumeSerial turns into
  // "0".
  if (GetVolumeInformationA(path.c_str(), nullptr, 0, &number, &maxComponentLength, &flags, nullptr, 0) == 0) {
    return false;
  }
  serial = number;
  return true;
}

MachinePlatform& SystemPlatform() {
  static WindowsPlatform platform;
  return platform;
}

std::u16string AnsiToText(std::string_view bytes) {
  if (bytes.empty()) return {};
  // The first call measures in UTF-16 units and the second fills; a zero or negative count means
  // the conversion failed.
  const int count = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (count <= 0) return {};
  std::u16string text(static_cast<std::size_t>(count), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), reinterpret_cast<wchar_t*>(text.data()),
                      count);
  return text;
}

std::string TextToAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  const auto wide = reinterpret_cast<const wchar_t*>(text.data());
  // Uses the same two-pass pattern, measuring in bytes of the code page.
  const int count = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (count <= 0) return {};
  std::string bytes(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), bytes.data(), count, nullptr, nullptr);
  return bytes;
}

}  // namespace mnemora
