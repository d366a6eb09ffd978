#pragma once
// Conversions between the program's UTF-16 texts and UTF-8 bytes (the code page
// of this platform's locale).

#include <optional>
#include <string>
#include <string_view>

namespace mnemora {

// Strict: nullopt for bytes that are not well-formed UTF-8 (overlongs, surrogates,
// code points above U+10FFFF, cut sequences).
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);

// Lenient: a byte that does not start a well-formed sequence stands for the
// character of the same number (as Latin-1 would read it), so nothing is dropped.
std::u16string Utf8ToUtf16Lenient(std::string_view utf8);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace mnemora
