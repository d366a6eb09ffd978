#pragma once
// The real toolkit with its dialogs answered from a script: every message box
// and input box is recorded, input boxes answer the queued texts (Cancel, an
// empty text, once the queue is empty). Settings stay the real QSettings, which
// the tests point at a temporary folder.

#include <deque>
#include <functional>
#include <vector>

#include "window/WindowToolkit.h"

namespace mnemora::testing {

struct ShownDialog {
  bool isInput = false;
  QString text;  // message text or prompt
  QString title;
  MessageIcon icon = MessageIcon::Warning;
  bool masked = false;  // an input box that hides what is typed
  bool isQuestion = false;  // a Yes/No box
};

class ScriptedToolkit : public QtToolkit {
 public:
  std::vector<ShownDialog> shown;
  std::deque<QString> answers;
  // Answers of Yes/No boxes, in turn; No once the queue is empty.
  std::deque<bool> yesNo;
  // Runs while a dialog is up, as a person would look at the window behind it.
  std::function<void(const ShownDialog&)> onShow;

  void ShowMessageBox(QWidget*, const QString& text, const QString& title, MessageIcon icon) override {
    Record(ShownDialog{false, text, title.isEmpty() ? QString::fromUtf8(kProgramTitle) : title, icon});
  }

  QString ShowInputBox(QWidget*, const QString& prompt, const QString& title, bool masked) override {
    Record(ShownDialog{true, prompt, title, MessageIcon::Warning, masked});
    if (answers.empty()) return QString();
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }

  bool AskYesNo(QWidget*, const QString& text, const QString& title) override {
    Record(ShownDialog{false, text, title, MessageIcon::Warning, false, true});
    if (yesNo.empty()) return false;
    const bool answer = yesNo.front();
    yesNo.pop_front();
    return answer;
  }

  // Message boxes with an OK button only.
  int MessageCount() const {
    int count = 0;
    for (const auto& dialog : shown) count += dialog.isInput || dialog.isQuestion ? 0 : 1;
    return count;
  }

 private:
  void Record(ShownDialog dialog) {
    shown.push_back(dialog);
    if (onShow) onShow(shown.back());
  }
};

}  // namespace mnemora::testing
