#pragma once
// SHA-256 (FIPS 180-2) of a UTF-16 text, as 64 lowercase hexadecimal digits.
// Each code unit contributes its low 8 bits as one byte: no code page, no UTF-8.
// The machine key depends on this rule, so it must never change.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mnemora {

class clsSHA256 {
 public:
  clsSHA256();

  std::string SHA256(std::u16string_view sMessage) const;

 private:
  std::array<std::uint32_t, 64> RoundConstants_;
};

}  // namespace mnemora
