/*
 * Draws a 40-cell bar on standard error, redrawn in place after a carriage return only when the
 * percentage changes. The destructor ends the line once something was drawn, so later messages
 * start on a line of their own.
 */
#include "tools/ProgressBar.h"

#include <cstdio>
#include <string>

#include "tools/Console.h"

namespace mnemora::tool {

ProgressBar::ProgressBar() : enabled_(IsTerminal(Stream::kErr)) {}

ProgressBar::~ProgressBar() {
  if (enabled_ && shown_ >= 0) std::fputs("\n", stderr);
}

void ProgressBar::Show(int percent) {
  // shown_ starts at -1, so the first call with any percentage from 0 draws; repeated values are
  // skipped.
  if (!enabled_ || percent == shown_) return;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  shown_ = percent;
  constexpr int kWidth = 40;
  // Integer division: 57% fills 57*40/100 = 22 cells and leaves 18 dots.
  const int filled = percent * kWidth / 100;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), '.');
  std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), percent);
  std::fflush(stderr);
}

}  // namespace mnemora::tool
