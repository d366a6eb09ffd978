#pragma once
// Reaches into clsBlowfish for the tests: its tables, its key text, and the block
// operations, so frames can be built and taken apart independently of
// EncryptByte and DecryptByte.

#include <cstdint>
#include <string>
#include <vector>

#include "blowfish/clsBlowfish.h"

namespace mnemora {

struct BlowfishTestAccess {
  static blowfish_detail::VariantCore& Tables(clsBlowfish& c) { return c.Tables; }
  static const std::string& CurrentKey(const clsBlowfish& c) { return c.CurrentKey; }
  static void Encipher(const clsBlowfish& c, std::uint32_t& l, std::uint32_t& r) { c.EncipherBlock(l, r); }
  static void Decipher(const clsBlowfish& c, std::uint32_t& l, std::uint32_t& r) { c.DecipherBlock(l, r); }
  static std::string TextToHex(clsBlowfish& c, const std::string& t) { return c.TextToHex(t); }
  static std::string HexToText(clsBlowfish& c, const std::string& t) { return c.HexToText(t); }

  // CBC with a zero initial value over whole 8-byte blocks; a partial tail is left alone.
  static void ChainEncipher(const clsBlowfish& c, std::vector<std::uint8_t>& bytes) {
    std::uint32_t pl = 0, pr = 0;
    for (std::size_t o = 0; o + 8 <= bytes.size(); o += 8) {
      std::uint32_t l = Get(bytes, o) ^ pl, r = Get(bytes, o + 4) ^ pr;
      c.EncipherBlock(l, r);
      Put(bytes, o, l);
      Put(bytes, o + 4, r);
      pl = l;
      pr = r;
    }
  }
  static void ChainDecipher(const clsBlowfish& c, std::vector<std::uint8_t>& bytes) {
    std::uint32_t pl = 0, pr = 0;
    for (std::size_t o = 0; o + 8 <= bytes.size(); o += 8) {
      const std::uint32_t cl = Get(bytes, o), cr = Get(bytes, o + 4);
      std::uint32_t l = cl, r = cr;
      c.DecipherBlock(l, r);
      Put(bytes, o, l ^ pl);
      Put(bytes, o + 4, r ^ pr);
      pl = cl;
      pr = cr;
    }
  }

  static std::uint32_t Get(const std::vector<std::uint8_t>& b, std::size_t o) {
    return (std::uint32_t{b[o]} << 24) | (std::uint32_t{b[o + 1]} << 16) | (std::uint32_t{b[o + 2]} << 8) | b[o + 3];
  }
  static void Put(std::vector<std::uint8_t>& b, std::size_t o, std::uint32_t w) {
    b[o] = static_cast<std::uint8_t>(w >> 24);
    b[o + 1] = static_cast<std::uint8_t>(w >> 16);
    b[o + 2] = static_cast<std::uint8_t>(w >> 8);
    b[o + 3] = static_cast<std::uint8_t>(w);
  }
};

}  // namespace mnemora
