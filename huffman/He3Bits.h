#pragma once
// The HE3 codec's one way of writing and reading bits. Bits fill each byte from
// its lowest bit up; a run of bits starts at the beginning of a byte.
//
// BitWriter keeps pending bits in a 64-bit accumulator.
//  - Put(bits, count) appends the `count` bits of `bits`, whose bits from bit
//    `count` up must be 0 (the codes the encoder keeps are); PutLow(bits, count)
//    appends the low `count` bits of any `bits`. At most kMaxPut (56) bits may be
//    put between two Flush calls (a code longer than that goes in pieces).
//  - Flush() stores the accumulator as 8 bytes at the write position and moves
//    on by the whole bytes it held, so the destination needs kWriteSlack bytes to
//    spare behind the last byte of the run.
//  - Finish() ends the run: a partly filled last byte is kept, its high bits 0.
//
// BitReader reads the bits of the bytes [begin, end) and never reads a byte
// outside them.
//  - It holds up to 63 bits. Refill() tops them up to at least kMaxLook (56) bits,
//    with one 8-byte load while 8 bytes or more remain and byte by byte after
//    that; near the end it holds what is left.
//  - Look() gives the held bits, the next one lowest. A look may take at most
//    the Held() bits, so at most kMaxLook right after a Refill; the bits above
//    them are not part of the look.
//  - Skip(n) consumes n bits, n at most Held().
//  - Position() counts the bits consumed since `begin`; Unloaded() the bytes not
//    yet loaded, so a caller can tell how many refills stay 8-byte loads.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mnemora::he3 {

inline std::uint64_t Load64(const std::uint8_t* at) {
  std::uint64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, at, 8);
  } else {
    for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  }
  return value;
}

inline void Store64(std::uint8_t* at, std::uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, 8);
  } else {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

inline constexpr unsigned kMaxPut = 56;
inline constexpr std::size_t kWriteSlack = 8;
// A Flush leaves at most 7 bits waiting; kMaxPut more fill at most 63 of the
// accumulator's 64, so no shift by the bits in use reaches 64.
static_assert(kMaxPut + 7 <= 63, "a Put after a Flush must fit the accumulator");

class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* out) : out_(out) {}

  void Put(std::uint64_t bits, unsigned count) {
    assert(used_ + count <= kMaxPut + 7 && (bits >> count) == 0);
    acc_ |= bits << used_;
    used_ += count;
  }
  void PutLow(std::uint64_t bits, unsigned count) { Put(bits & ((std::uint64_t{1} << count) - 1), count); }
  void Flush() {
    Store64(out_, acc_);
    const unsigned whole = used_ & ~7u;
    out_ += whole >> 3;
    acc_ = whole == 64 ? 0 : acc_ >> whole;
    used_ &= 7u;
  }
  std::uint8_t* Finish() {
    Flush();
    if (used_ != 0) ++out_;
    acc_ = 0;
    used_ = 0;
    return out_;
  }

 private:
  std::uint8_t* out_;
  std::uint64_t acc_ = 0;
  unsigned used_ = 0;
};

inline constexpr unsigned kMaxLook = 56;
// A Refill loads whole bytes while fewer than kMaxLook bits are held, so at most
// kMaxLook + 7 = 63 bits are held and no shift by them reaches 64. Topping up
// with one 8-byte load is `held_ |= kMaxLook`, which needs kMaxLook's bits to be
// exactly bits 3 to 5.
static_assert(kMaxLook + 7 == 63 && kMaxLook % 8 == 0, "the reader holds at most 63 bits");

class BitReader {
 public:
  BitReader(const std::uint8_t* begin, const std::uint8_t* end) : begin_(begin), end_(end), next_(begin) {}

  // Starts over at bit `position` counted from `begin` (at most the source's bits).
  void Seek(std::uint64_t position) {
    next_ = begin_ + (position >> 3);
    buffer_ = 0;
    held_ = 0;
    const auto partial = static_cast<unsigned>(position & 7);
    if (partial != 0) {
      Refill();
      Skip(partial);
    }
  }

  void Refill() {
    if (end_ - next_ >= 8) {
      buffer_ |= Load64(next_) << held_;
      next_ += (63 - held_) >> 3;
      held_ |= kMaxLook;
      return;
    }
    while (held_ < kMaxLook && next_ < end_) {
      buffer_ |= static_cast<std::uint64_t>(*next_++) << held_;
      held_ += 8;
    }
  }

  // True while a Refill is sure to use the 8-byte load.
  bool FarFromEnd() const { return end_ - next_ >= 8; }
  // Bytes no Refill has loaded yet; a Refill loads at most 7 of them.
  std::size_t Unloaded() const { return static_cast<std::size_t>(end_ - next_); }
  unsigned Held() const { return held_; }
  std::uint64_t Look() const { return buffer_; }
  void Skip(unsigned n) {
    buffer_ >>= n;
    held_ -= n;
  }
  std::uint64_t Position() const { return 8 * static_cast<std::uint64_t>(next_ - begin_) - held_; }

 private:
  const std::uint8_t* begin_;
  const std::uint8_t* end_;
  const std::uint8_t* next_;
  std::uint64_t buffer_ = 0;
  unsigned held_ = 0;
};

}  // namespace mnemora::he3
