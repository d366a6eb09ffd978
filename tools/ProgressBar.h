#pragma once
// A progress bar on standard error, drawn only when standard error is a terminal.

namespace mnemora::tool {

class ProgressBar {
 public:
  ProgressBar();
  ~ProgressBar();
  void Show(int percent);

 private:
  bool enabled_;
  int shown_ = -1;
};

}  // namespace mnemora::tool
