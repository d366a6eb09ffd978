/*
 * Computes the SHA-256 digest of UTF-16 text and returns it as hexadecimal. MessageToWords pads
 * the message into big-endian 32-bit words. SHA256 then runs the message schedule and 64
 * compression rounds on each 16-word block, adding each block's result into a running hash that
 * starts from kInitialHash. The shift helpers throw kErrOverflow on amounts outside 0 to 31, so
 * Rotr and Shr mask their counts and Rotr never asks for a 32-bit shift. No state changes between
 * calls; the only member is the round-constant table copied at construction.
 */
#include "sha256/clsSHA256.h"

#include <vector>

#include "common/Error.h"

namespace mnemora {
namespace {

constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> kInitialHash = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Both shift helpers share this range check, and source names the caller in the Error that is
// thrown.
void CheckShiftAmount(std::int16_t bits, const char* source) {
  if (bits < 0 || bits > 31) throw Error(kErrOverflow, source, "Overflow");
}

// Amounts outside 0 to 31 are refused rather than left to the machine's shift.
std::uint32_t ShiftLeftWord(std::uint32_t value, std::int16_t bits) {
  CheckShiftAmount(bits, "clsSHA256.ShiftLeftWord()");
  return value << bits;
}

std::uint32_t ShiftRightWord(std::uint32_t value, std::int16_t bits) {
  CheckShiftAmount(bits, "clsSHA256.ShiftRightWord()");
  return value >> bits;
}

std::uint32_t Rotr(std::uint32_t x, int n) {
  // After masking, a count of 32 acts as 0. The n == 0 branch below is required because 32 - 0
  // would ask ShiftLeftWord for 32 bits, which throws.
  n &= 31;
  return ShiftRightWord(x, static_cast<std::int16_t>(n)) |
         (n == 0 ? 0u : ShiftLeftWord(x, static_cast<std::int16_t>(32 - n)));
}
// Masking to 0..31 means the range check can never fire here.
std::uint32_t Shr(std::uint32_t x, int n) { return ShiftRightWord(x, static_cast<std::int16_t>(n & 31)); }
std::uint32_t Ch(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) ^ (~x & z); }
std::uint32_t Maj(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) ^ (x & z) ^ (y & z); }
std::uint32_t BigSigma0(std::uint32_t x) { return Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22); }
std::uint32_t BigSigma1(std::uint32_t x) { return Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25); }
std::uint32_t SmallSigma0(std::uint32_t x) { return Rotr(x, 7) ^ Rotr(x, 18) ^ Shr(x, 3); }
std::uint32_t SmallSigma1(std::uint32_t x) { return Rotr(x, 17) ^ Rotr(x, 19) ^ Shr(x, 10); }

// The padded message as big-endian words: one byte per code unit, its low 8
// bits, then 0x80, zeros, and the length in bits in the last two words.
std::vector<std::uint32_t> MessageToWords(std::u16string_view sMessage) {
  const std::size_t n = sMessage.size();
  // Rounds up to whole 64-byte blocks while leaving room for the 0x80 byte and 8 length bytes. n =
  // 55 gives (63 / 64 + 1) * 16 = 16 words, one block, while n = 56 gives 32 words, two blocks.
  const std::size_t wordCount = ((n + 8) / 64 + 1) * 16;
  std::vector<std::uint32_t> words(wordCount, 0);
  // Byte i goes to word i / 4, shifted so that i % 4 == 0 lands in the top byte; the words start
  // at zero, so OR places it.
  const auto place = [&](std::size_t i, std::uint32_t byte) { words[i / 4] |= byte << ((3 - i % 4) * 8); };
  for (std::size_t i = 0; i < n; ++i) place(i, sMessage[i] & 0xFFu);
  place(n, 0x80);
  // The bit length counts one byte per code unit: 3 units give 24, stored in the last word, with
  // the word before it zero.
  const std::uint64_t bitLength = static_cast<std::uint64_t>(n) * 8;
  words[wordCount - 1] = static_cast<std::uint32_t>(bitLength);
  words[wordCount - 2] = static_cast<std::uint32_t>(bitLength >> 32);
  return words;
}

}  // namespace

// Copies the constants into the member that SHA256 reads in every round.
clsSHA256::clsSHA256() : RoundConstants_(kRoundConstants) {}

std::string clsSHA256::SHA256(std::u16string_view sMessage) const {
  const std::vector<std::uint32_t> m = MessageToWords(sMessage);
  std::array<std::uint32_t, 8> h = kInitialHash;
  std::array<std::uint32_t, 64> w{};
  // An empty message still gives one block: the 0x80 byte, zeros and a zero length.
  for (std::size_t block = 0; block < m.size(); block += 16) {
    for (int j = 0; j < 16; ++j) w[j] = m[block + j];
    // Expands this block's 16 message words into the 64-word schedule; unsigned additions wrap
    // modulo 2^32.
    for (int j = 16; j < 64; ++j) w[j] = SmallSigma1(w[j - 2]) + w[j - 7] + SmallSigma0(w[j - 15]) + w[j - 16];
    // The working variables start from the hash left by the previous block; hh keeps the name
    // apart from the array h.
    auto [a, b, c, d, e, f, g, hh] = h;
    for (int j = 0; j < 64; ++j) {
      const std::uint32_t t1 = hh + BigSigma1(e) + Ch(e, f, g) + RoundConstants_[j] + w[j];
      const std::uint32_t t2 = BigSigma0(a) + Maj(a, b, c);
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    const std::array<std::uint32_t, 8> working = {a, b, c, d, e, f, g, hh};
    // Adds this block's result into the running hash, which the next block starts from.
    for (int k = 0; k < 8; ++k) h[k] += working[k];
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint32_t word : h) {
    // Eight digits per word, most significant nibble first, so the eight words fill the 64
    // characters reserved above.
    for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kDigits[(word >> shift) & 15]);
  }
  return out;
}

}  // namespace mnemora
