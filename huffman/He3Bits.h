#pragma once
// The HE3 codec's one way of writing and reading bits. Bits fill each byte from
// its lowest bit up; a run of bits starts at the beginning of a byte.
//
// BitWriter keeps pending bits in a 64-bit accumulator.
//  - Put(bits, count) appends the low `count` bits of `bits`; at most 56 bits may
//    be put between two Flush calls (a code longer than that goes in pieces).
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

class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* out) : out_(out) {}

  void Put(std::uint64_t bits, unsigned count) {
    acc_ |= bits << used_;
    used_ += count;
  }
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
      held_ |= 56;
      return;
    }
    while (held_ <= 55 && next_ < end_) {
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
