#pragma once
// CBC over whole blocks with the cipher's block operations alone, so that frames
// can be built and taken apart independently of EncryptByte and DecryptByte.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "blowfish/FrameCipher.h"

namespace mnemora::test {

using blowfish_detail::FrameCipher;

inline std::uint32_t GetWord(const std::vector<std::uint8_t>& b, std::size_t o) {
  return (std::uint32_t{b[o]} << 24) | (std::uint32_t{b[o + 1]} << 16) | (std::uint32_t{b[o + 2]} << 8) | b[o + 3];
}

inline void PutWord(std::vector<std::uint8_t>& b, std::size_t o, std::uint32_t w) {
  b[o] = static_cast<std::uint8_t>(w >> 24);
  b[o + 1] = static_cast<std::uint8_t>(w >> 16);
  b[o + 2] = static_cast<std::uint8_t>(w >> 8);
  b[o + 3] = static_cast<std::uint8_t>(w);
}

// CBC with a zero initial value over whole 8-byte blocks; a partial tail is left alone.
inline void ChainEncipher(const FrameCipher& c, std::vector<std::uint8_t>& bytes) {
  std::uint32_t pl = 0, pr = 0;
  for (std::size_t o = 0; o + 8 <= bytes.size(); o += 8) {
    std::uint32_t l = GetWord(bytes, o) ^ pl, r = GetWord(bytes, o + 4) ^ pr;
    c.EncipherBlock(l, r);
    PutWord(bytes, o, l);
    PutWord(bytes, o + 4, r);
    pl = l;
    pr = r;
  }
}

inline void ChainDecipher(const FrameCipher& c, std::vector<std::uint8_t>& bytes) {
  std::uint32_t pl = 0, pr = 0;
  for (std::size_t o = 0; o + 8 <= bytes.size(); o += 8) {
    const std::uint32_t cl = GetWord(bytes, o), cr = GetWord(bytes, o + 4);
    std::uint32_t l = cl, r = cr;
    c.DecipherBlock(l, r);
    PutWord(bytes, o, l ^ pl);
    PutWord(bytes, o + 4, r ^ pr);
    pl = cl;
    pr = cr;
  }
}

}  // namespace mnemora::test
