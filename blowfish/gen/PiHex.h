#pragma once
// The hexadecimal digits of pi's fractional part, computed here rather than copied,
// so the cipher's initial tables can be checked against their source.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mnemora::pigen {

// The first `count` 32-bit words of pi's fractional part, eight hexadecimal digits
// to a word, most significant digit first.
std::vector<std::uint32_t> PiFractionWords(std::size_t count);

}  // namespace mnemora::pigen
