#pragma once
// Texts between the presenter (UTF-8) and the Windows API (UTF-16).

#include <string>
#include <string_view>

namespace mnemora::win {

// Bytes that are not UTF-8 become U+FFFD, so any stored title can be shown.
std::wstring ToWide(std::string_view utf8);
std::string ToUtf8(std::wstring_view wide);

// Clears a text's characters in place before it is freed.
void WipeWide(std::wstring& secret);

}  // namespace mnemora::win
