#pragma once
// How a registry query answers from a value held as bytes, the way the real
// registry does: the type and size are always reported, the bytes are copied
// only when they fit, and 234 ("more data") says they did not.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "machine/MachinePlatform.h"

namespace mnemora {

inline std::int32_t AnswerRegistryQuery(std::uint32_t valueType, std::string_view bytes, std::uint32_t& type,
                                        unsigned char* data, std::uint32_t& size) {
  const auto needed = static_cast<std::uint32_t>(bytes.size());
  type = valueType;
  if (data == nullptr) {
    size = needed;
    return kErrorSuccess;
  }
  if (size < needed) {
    size = needed;
    return kErrorMoreData;
  }
  if (needed > 0) std::memcpy(data, bytes.data(), needed);
  size = needed;
  return kErrorSuccess;
}

// Registry names compare without regard to ASCII letter case.
inline bool SameRegistryName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace mnemora
