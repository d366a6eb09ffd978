/*
 * Converts between UTF-8 bytes and UTF-16 text, and escapes stored bytes for display. DecodeOne
 * checks a single UTF-8 sequence, and both Decode (strict or lenient) and EscapeForTerminal rely
 * on it. Utf16ToUtf8 goes the other way, joining surrogate pairs into one code point before
 * encoding it.
 */
#include "common/Text.h"

#include <cstdint>

namespace mnemora {
namespace {

// Decodes one well-formed UTF-8 sequence at `pos`; returns its length, or 0.
std::size_t DecodeOne(std::string_view s, std::size_t pos, char32_t& out) {
  // The cast to unsigned char keeps bytes of 0x80 and above from comparing as negative numbers.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  // The lead byte sets three things: the sequence length, the payload bits it carries, and the
  // smallest code point that really needs that length. For example, C0 80 decodes to 0, which is
  // below 0x80, so it is refused as overlong.
  std::size_t len;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is refused rather than read past the end.
  if (pos + len > s.size()) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // This refuses overlong forms, values above U+10FFFF, and the surrogate range D800-DFFF, which
  // UTF-8 may not encode.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // For example, U+1F600 minus 0x10000 is 0xF600. That gives a high unit of D800+0x3D = D83D and
    // a low unit of DC00+0x200 = DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

namespace {

// Lenient decoding reads a byte that starts no well-formed sequence as the
// character of the same number; strict decoding gives up on it.
std::optional<std::u16string> Decode(std::string_view utf8, bool lenient) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t cp = 0;
    std::size_t len = DecodeOne(utf8, pos, cp);
    if (len == 0) {
      if (!lenient) return std::nullopt;
      // Only the offending byte is taken, and decoding resumes at the next one. For example, a
      // lone 0xE9 becomes U+00E9.
      cp = static_cast<unsigned char>(utf8[pos]);
      len = 1;
    }
    AppendUtf16(out, cp);
    pos += len;
  }
  return out;
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) { return Decode(utf8, false); }

// Lenient decoding never returns nullopt, so the dereference always has a value.
std::u16string Utf8ToUtf16Lenient(std::string_view utf8) { return *Decode(utf8, true); }

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    // A high surrogate followed by a low one forms a pair. Any other surrogate falls through to
    // U+FFFD, which is encoded as three bytes.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace mnemora

namespace mnemora {

namespace {

// Characters that print nothing of their own yet act on the terminal or on the
// order of what follows: C1 controls, and the direction and line marks.
bool ActsUnseen(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x200E || cp == 0x200F || cp == 0x2028 || cp == 0x2029 ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

void AppendEscaped(std::string& out, unsigned char b) {
  out += "\\x";
  out += "0123456789abcdef"[b >> 4];
  out += "0123456789abcdef"[b & 15];
}

}  // namespace

std::string EscapeForTerminal(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[pos]);
    char32_t cp = 0;
    const std::size_t len = DecodeOne(bytes, pos, cp);
    // A byte that starts no well-formed sequence is escaped alone. Each following continuation
    // byte then fails in turn and is escaped too.
    if (len == 0 || b < 0x20 || b == 0x7F) {
      AppendEscaped(out, b);
      ++pos;
    } else if (b == '\\') {
      out += "\\\\";
      ++pos;
    } else if (ActsUnseen(cp)) {
      // Every byte of the mark is escaped, so U+202E (E2 80 AE) prints as \xe2\x80\xae.
      for (std::size_t i = 0; i < len; ++i) AppendEscaped(out, static_cast<unsigned char>(bytes[pos + i]));
      pos += len;
    } else {
      out.append(bytes.substr(pos, len));
      pos += len;
    }
  }
  return out;
}

}  // namespace mnemora
