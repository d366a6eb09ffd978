#pragma once
// The real toolkit with the login answered and every message box counted
// instead of shown: benchmarks run unattended.

#include "window/WindowToolkit.h"

namespace mnemora::bench {

class AnsweringToolkit : public QtToolkit {
 public:
  explicit AnsweringToolkit(QString code) : code_(std::move(code)) {}
  void ShowMessageBox(QWidget*, const QString&, const QString&, MessageIcon) override { ++messages; }
  QString ShowInputBox(QWidget*, const QString&, const QString&, bool) override { return code_; }
  int messages = 0;

 private:
  QString code_;
};

}  // namespace mnemora::bench
