/*
 * Stores and reads per-user text values under HKEY_CURRENT_USER\Software\<application>\<section>,
 * turning the UTF-8 names and values into UTF-16 for the registry and back. Get reads twice: once
 * for the size, then for the data. Save creates the key when it is missing.
 */
#include "winwindow/RegistrySettings.h"

#include <windows.h>

#include "winwindow/WideText.h"

namespace mnemora::win {
namespace {

// For example, application "Mnemora" and section "Pass" give Software\Mnemora\Pass.
std::wstring KeyPath(const std::string& application, const std::string& section) {
  return L"Software\\" + ToWide(application) + L"\\" + ToWide(section);
}

}  // namespace

std::string RegistrySettings::Get(const std::string& application, const std::string& section,
                                  const std::string& key) {
  const std::wstring path = KeyPath(application, section);
  const std::wstring name = ToWide(key);
  DWORD size = 0;
  // A value of another type, or none, reads as empty: only a text marks a first run as done.
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
          ERROR_SUCCESS ||
      size < sizeof(wchar_t)) {
    return {};
  }
  // The size is in bytes and counts the terminating null, so "ab" reports 6 bytes, which is 3 wide
  // characters.
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(), &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  // Cuts the text at its first null so the terminator is not part of the result.
  value.resize(wcsnlen(value.c_str(), value.size()));
  return ToUtf8(value);
}

bool RegistrySettings::Save(const std::string& application, const std::string& section, const std::string& key,
                            const std::string& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath(application, section).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::wstring text = ToWide(value);
  // Counts the terminating null, which a REG_SZ value carries: "ab" is 6 bytes.
  const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  const LSTATUS status = RegSetValueExW(handle, ToWide(key).c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(text.c_str()), bytes);
  // The key is closed whether or not the write succeeded.
  RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}

}  // namespace mnemora::win
