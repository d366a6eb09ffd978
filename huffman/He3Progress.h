#pragma once
// The codec's progress: its current value, the notifications it raises, and the
// schedule of points each pass takes. Internal to huffman/.

#include <cstdint>
#include <limits>

#include "huffman/clsHuffman.h"

namespace mnemora::he3 {

// The codec's current progress value and the notifications it raises.
class Progress {
 public:
  explicit Progress(const clsHuffman::ProgressHandler* handler) : handler_(handler) {}

  // A progress point: the value rounded half to even; raised only when it changes.
  void Point(double value);
  // The closing notification of 100, through a separate variable.
  void Finish();
  std::int16_t Current() const { return current_; }

 private:
  const clsHuffman::ProgressHandler* handler_;
  std::int16_t current_ = 0;
};

// The encoder's passes: counting takes a point after every 1000th input byte
// (0 to 7), the checksum and the data bits one after every 10000th (7 to 12,
// then 12 to 100). `done` bytes of `total`.
inline constexpr std::int32_t kCountPointEvery = 1000;
inline constexpr std::int32_t kChecksumPointEvery = 10000;
inline constexpr std::int32_t kDataPointEvery = 10000;
inline double CountPoint(std::int32_t done, std::int32_t total) { return static_cast<double>(done) / total * 7.0; }
inline double ChecksumPoint(std::int32_t done, std::int32_t total) {
  return static_cast<double>(done) / total * 5.0 + 7.0;
}
inline double DataPoint(std::int32_t done, std::int32_t total) {
  return static_cast<double>(done) / total * 88.0 + 12.0;
}

// The decoder's data run: a point after each block byte whose position, counted
// from 1, is a multiple of 10000, valued position / byteLen × 89. The lanes count
// bits of the run, so a point falls due once the last bit of its byte is consumed.
class RunPoints {
 public:
  // No points: the next one is never due.
  RunPoints() = default;
  RunPoints(Progress& progress, std::int32_t runStart, std::int32_t byteLen);

  // The bit of the run, counted from its first, after which the next point is due.
  std::uint64_t DueAfter() const { return dueAfter_; }
  // Takes the point now due and moves on to the next.
  void Take();

 private:
  static constexpr std::int64_t kEvery = 10000;
  Progress* progress_ = nullptr;
  std::uint64_t dueAfter_ = std::numeric_limits<std::uint64_t>::max();
  std::int32_t runStart_ = 0;
  std::int32_t byteLen_ = 0;
};

// The decoder's checksum pass over its `produced` bytes: a point at each byte
// whose index, counted from 0, is a multiple of 10000, valued 89 to 100.
void TakeVerifyPoints(Progress& progress, std::int64_t produced);

}  // namespace mnemora::he3
