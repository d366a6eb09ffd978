#include "huffman/He3Progress.h"

#include <cmath>

namespace mnemora::he3 {

void Progress::Point(double value) {
  // Half-way values go to the even neighbour, whatever the FPU's rounding mode.
  double whole = std::floor(value);
  const double rest = value - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  const auto rounded = static_cast<std::int16_t>(whole);
  if (rounded == current_) return;
  current_ = rounded;
  if (handler_ && *handler_) (*handler_)(current_);
}

void Progress::Finish() {
  if (current_ == 100) return;
  std::int16_t hundred = 100;
  if (handler_ && *handler_) (*handler_)(hundred);
}

RunPoints::RunPoints(Progress& progress, std::int32_t runStart, std::int32_t byteLen)
    : progress_(&progress), runStart_(runStart), byteLen_(byteLen) {
  // The first block position at or after the run start whose count from 1 is a
  // multiple of kEvery; its last bit, counted from the run start.
  const auto start = static_cast<std::uint64_t>(runStart);
  const std::uint64_t byte = (start / kEvery + 1) * kEvery - 1;
  dueAfter_ = 8 * (byte - start) + 7;
}

void RunPoints::Take() {
  const std::uint64_t position = (dueAfter_ >> 3) + static_cast<std::uint64_t>(runStart_) + 1;
  progress_->Point(static_cast<double>(position) / byteLen_ * 89.0);
  dueAfter_ += 8 * kEvery;
}

void TakeVerifyPoints(Progress& progress, std::int64_t produced) {
  constexpr std::int64_t kEvery = 10000;
  for (std::int64_t i = 0; i < produced; i += kEvery) {
    progress.Point(static_cast<double>(i) / static_cast<double>(produced) * 11.0 + 89.0);
  }
}

}  // namespace mnemora::he3
