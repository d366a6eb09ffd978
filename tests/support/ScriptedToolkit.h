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
};

class ScriptedToolkit : public QtToolkit {
 public:
  std::vector<ShownDialog> shown;
  std::deque<QString> answers;
  // Runs while a dialog is up, as a person would look at the window behind it.
  std::function<void(const ShownDialog&)> onShow;

  void ShowMessageBox(QWidget*, const QString& text, const QString& title, MessageIcon icon) override {
    Record(ShownDialog{false, text, title.isEmpty() ? kProgramTitle : title, icon});
  }

  QString ShowInputBox(QWidget*, const QString& prompt, const QString& title, bool masked) override {
    Record(ShownDialog{true, prompt, title, MessageIcon::Warning, masked});
    if (answers.empty()) return QString();
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }

  int MessageCount() const {
    int count = 0;
    for (const auto& dialog : shown) count += dialog.isInput ? 0 : 1;
    return count;
  }

 private:
  void Record(ShownDialog dialog) {
    shown.push_back(dialog);
    if (onShow) onShow(shown.back());
  }
};

}  // namespace mnemora::testing
