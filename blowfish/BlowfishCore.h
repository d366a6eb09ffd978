#pragma once
// The block cipher behind clsBlowfish: 16 Feistel rounds over an 18-word P-array
// and four 256-word S-boxes. How the initial S-box words are laid out and how key
// bytes become words are policies, so that a test build can run this very code
// with the published layout and packing against an independent implementation.

#include <array>
#include <cstddef>
#include <cstdint>

namespace mnemora::blowfish_detail {

// Pi's fractional hexadecimal digits, eight to a word (blowfish/gen writes them).
inline constexpr std::array<std::uint32_t, 1042> kInitialWords = {
#include "blowfish/PiWords.inc"
};

// Ours: the 1,024 S-box words are dealt out in turn to boxes 0, 1, 2, 3, 0, ...
struct DealtSBoxes {
  static constexpr std::uint32_t Initial(int box, int entry) { return kInitialWords[18 + 4 * entry + box]; }
};

// The published layout: 256 consecutive words per box.
struct PublishedSBoxes {
  static constexpr std::uint32_t Initial(int box, int entry) { return kInitialWords[18 + 256 * box + entry]; }
};

// Ours: each byte of a key word is ORed with the key bytes taken before it for
// that word, so the word is k0, k0|k1, k0|k1|k2, k0|k1|k2|k3 (most significant
// first). Stored vault entries depend on this.
struct OrPacking {
  static constexpr std::uint32_t Gather(std::uint32_t w, std::uint8_t byte) { return (w << 8) | (w & 0xFFu) | byte; }
};

// The published packing: the plain big-endian word k0 k1 k2 k3.
struct BigEndianPacking {
  static constexpr std::uint32_t Gather(std::uint32_t w, std::uint8_t byte) { return (w << 8) | byte; }
};

template <class SBoxes, class Packing>
class BlowfishCore {
 public:
  static constexpr int kRounds = 16;

  BlowfishCore() { Reset(); }

  void Reset() {
    for (int n = 0; n < 18; ++n) PArray[n] = kInitialWords[n];
    for (int b = 0; b < 4; ++b)
      for (int e = 0; e < 256; ++e) SBox[b][e] = SBoxes::Initial(b, e);
  }

  // The key bytes repeat with period `size` (> 0); 72 bytes fill all 18 words, so
  // bytes after the 72nd are never reached.
  static constexpr std::uint32_t KeyWord(const std::uint8_t* key, std::size_t size, std::size_t& position) {
    std::uint32_t w = 0;
    for (int j = 0; j < 4; ++j) {
      w = Packing::Gather(w, key[position]);
      if (++position == size) position = 0;
    }
    return w;
  }

  void Schedule(const std::uint8_t* key, std::size_t size) {
    Reset();
    std::size_t position = 0;
    for (int i = 0; i < 18; ++i) PArray[i] ^= KeyWord(key, size, position);
    std::uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
      EncipherBlock(l, r);
      PArray[i] = l;
      PArray[i + 1] = r;
    }
    for (int b = 0; b < 4; ++b) {
      for (int e = 0; e < 256; e += 2) {
        EncipherBlock(l, r);
        SBox[b][e] = l;
        SBox[b][e + 1] = r;
      }
    }
  }

  std::uint32_t RoundFunction(std::uint32_t x) const {
    return ((SBox[0][x >> 24] + SBox[1][(x >> 16) & 0xFF]) ^ SBox[2][(x >> 8) & 0xFF]) + SBox[3][x & 0xFF];
  }

  void EncipherBlock(std::uint32_t& L, std::uint32_t& R) const {
    std::uint32_t l = L ^ PArray[0], r = R;
    Rounds(l, r);
    L = r ^ PArray[17];
    R = l;
  }

  // Cipher-block chaining over `blocks` blocks: next(k, a, b) gives the plaintext
  // words of block k, put(k, l, r) takes its ciphertext. Chaining is serial, so the
  // XORs with P[0] and P[17] are folded into the plaintext words, leaving one XOR
  // per word between one block's rounds and the next's.
  // A chain may be enciphered in pieces: the carry holds the last ciphertext
  // block between them, as it stood before P[17].
  struct ChainCarry {
    bool started = false;
    std::uint32_t lastL = 0, lastR = 0;
  };
  template <class Next, class Put>
  void EncipherChain(std::size_t blocks, Next next, Put put, ChainCarry& carry) const {
    const std::uint32_t p0 = PArray[0], p17 = PArray[17];
    // Before the first block, a zero block.
    std::uint32_t lastR = carry.started ? carry.lastR : p17, lastL = carry.started ? carry.lastL : 0;
    for (std::size_t k = 0; k < blocks; ++k) {
      std::uint32_t a, b;
      next(k, a, b);
      std::uint32_t l = lastR ^ (p17 ^ p0 ^ a), r = lastL ^ b;
      Rounds(l, r);
      lastR = r;
      lastL = l;
      put(k, r ^ p17, l);
    }
    carry = {true, lastL, lastR};
  }
  template <class Next, class Put>
  void EncipherChain(std::size_t blocks, Next next, Put put) const {
    ChainCarry carry;
    EncipherChain(blocks, next, put, carry);
  }

  void DecipherBlock(std::uint32_t& L, std::uint32_t& R) const {
    std::uint32_t l = R, r = L ^ PArray[17];
    for (int i = kRounds - 2; i >= 0; i -= 2) {
      l = (l ^ PArray[i + 2]) ^ RoundFunction(r);
      r = (r ^ PArray[i + 1]) ^ RoundFunction(l);
    }
    L = l ^ PArray[0];
    R = r;
  }

  // K independent blocks at once: their rounds interleave, so the table lookups of
  // one block overlap the others' instead of waiting on a single dependency chain.
  template <int K>
  void DecipherBlocks(std::uint32_t* L, std::uint32_t* R) const {
    std::uint32_t l[K], r[K];
    for (int j = 0; j < K; ++j) {
      l[j] = R[j];
      r[j] = L[j] ^ PArray[17];
    }
    for (int i = kRounds - 2; i >= 0; i -= 2) {
      for (int j = 0; j < K; ++j) l[j] = (l[j] ^ PArray[i + 2]) ^ RoundFunction(r[j]);
      for (int j = 0; j < K; ++j) r[j] = (r[j] ^ PArray[i + 1]) ^ RoundFunction(l[j]);
    }
    for (int j = 0; j < K; ++j) {
      L[j] = l[j] ^ PArray[0];
      R[j] = r[j];
    }
  }

  std::array<std::uint32_t, 18> PArray{};
  std::array<std::array<std::uint32_t, 256>, 4> SBox{};

 private:
  // The 16 rounds, on l already XORed with P[0]; l leaves XORed with P[16]. Each
  // XOR with a P word is taken before the round function's result arrives, which
  // keeps it off the chain of dependent table lookups.
  void Rounds(std::uint32_t& L, std::uint32_t& R) const {
    std::uint32_t l = L, r = R;
    for (int i = 0; i < kRounds; i += 2) {
      r = (r ^ PArray[i + 1]) ^ RoundFunction(l);
      l = (l ^ PArray[i + 2]) ^ RoundFunction(r);
    }
    L = l;
    R = r;
  }
};

using VariantCore = BlowfishCore<DealtSBoxes, OrPacking>;

}  // namespace mnemora::blowfish_detail
