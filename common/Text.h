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

namespace mnemora {

// The bytes of a stored title made safe for a terminal or a line-based reader:
// every byte below 0x20, 0x7F and every byte that is not part of well-formed
// UTF-8 becomes \xNN (two lower-case hex digits), and so does every byte of a C1
// control (U+0080-U+009F) and of the direction and line marks (U+200E, U+200F,
// U+2028, U+2029, U+202A-U+202E, U+2066-U+2069); a backslash becomes \\, and
// everything else stays as it is.
std::string EscapeForTerminal(std::string_view bytes);

}  // namespace mnemora
