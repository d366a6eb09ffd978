#include "blowfish/gen/PiHex.h"

// Machin's formula, pi = 16 atan(1/5) - 4 atan(1/239), in fixed point: limb 0 holds
// the integer part, the others the fraction in base 2^32, most significant first.
// Truncation loses under one unit in the last limb per term, which the guard limbs
// absorb.

namespace mnemora::pigen {
namespace {

using Fixed = std::vector<std::uint32_t>;

void DivideSmall(Fixed& x, std::uint32_t d) {
  std::uint64_t rest = 0;
  for (auto& limb : x) {
    const std::uint64_t cur = (rest << 32) | limb;
    limb = static_cast<std::uint32_t>(cur / d);
    rest = cur % d;
  }
}

void MultiplySmall(Fixed& x, std::uint32_t m) {
  std::uint64_t carry = 0;
  for (std::size_t i = x.size(); i-- > 0;) {
    const std::uint64_t cur = static_cast<std::uint64_t>(x[i]) * m + carry;
    x[i] = static_cast<std::uint32_t>(cur);
    carry = cur >> 32;
  }
}

void Add(Fixed& x, const Fixed& y) {
  std::uint64_t carry = 0;
  for (std::size_t i = x.size(); i-- > 0;) {
    const std::uint64_t cur = static_cast<std::uint64_t>(x[i]) + y[i] + carry;
    x[i] = static_cast<std::uint32_t>(cur);
    carry = cur >> 32;
  }
}

void Subtract(Fixed& x, const Fixed& y) {
  std::int64_t borrow = 0;
  for (std::size_t i = x.size(); i-- > 0;) {
    std::int64_t cur = static_cast<std::int64_t>(x[i]) - y[i] - borrow;
    borrow = cur < 0 ? 1 : 0;
    if (cur < 0) cur += std::int64_t{1} << 32;
    x[i] = static_cast<std::uint32_t>(cur);
  }
}

bool IsZero(const Fixed& x) {
  for (auto limb : x)
    if (limb != 0) return false;
  return true;
}

// atan(1/x) = sum over k of (-1)^k / ((2k + 1) x^(2k + 1)).
Fixed AtanInverse(std::uint32_t x, std::size_t limbs) {
  Fixed sum(limbs, 0);
  Fixed power(limbs, 0);  // 1 / x^(2k+1)
  power[0] = 1;
  DivideSmall(power, x);
  const std::uint32_t square = x * x;
  for (std::uint32_t k = 0; !IsZero(power); ++k) {
    Fixed term = power;
    DivideSmall(term, 2 * k + 1);
    if (k % 2 == 0) {
      Add(sum, term);
    } else {
      Subtract(sum, term);
    }
    DivideSmall(power, square);
  }
  return sum;
}

}  // namespace

std::vector<std::uint32_t> PiFractionWords(std::size_t count) {
  const std::size_t limbs = 1 + count + 4;  // integer part, the words, guard limbs
  Fixed pi = AtanInverse(5, limbs);
  MultiplySmall(pi, 16);
  Fixed minus = AtanInverse(239, limbs);
  MultiplySmall(minus, 4);
  Subtract(pi, minus);
  return std::vector<std::uint32_t>(pi.begin() + 1, pi.begin() + 1 + static_cast<std::ptrdiff_t>(count));
}

}  // namespace mnemora::pigen
