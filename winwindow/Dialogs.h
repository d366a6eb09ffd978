#pragma once
// The window's modal dialogs: message boxes and the input box. With no owner
// (before the window is first shown) they stand on their own and come to the
// front. Enter answers OK in every one of them.

#include <windows.h>

#include <string>

namespace mnemora::win {

enum class BoxIcon { Warning, Stop, Question };

// One OK button.
void MessageBoxOk(HWND owner, const std::wstring& text, const std::wstring& title, BoxIcon icon);
// Yes and No; true for Yes.
bool MessageBoxYesNo(HWND owner, const std::wstring& text, const std::wstring& title);

// A prompt, a focused text field (masked: what is typed shows as dots), OK and
// Cancel. OK or Enter answers the typed text; Cancel, Esc or closing answer an
// empty one. `resources` holds the dialog's template.
std::wstring InputBox(HINSTANCE resources, HWND owner, const std::wstring& prompt, const std::wstring& title,
                      bool masked);

// The dialogs as the window asks for them, so that tests can answer them.
class DialogBoxes {
 public:
  virtual ~DialogBoxes() = default;
  virtual void Message(HWND owner, const std::wstring& text, const std::wstring& title, BoxIcon icon) = 0;
  virtual bool YesNo(HWND owner, const std::wstring& text, const std::wstring& title) = 0;
  virtual std::wstring Input(HWND owner, const std::wstring& prompt, const std::wstring& title, bool masked) = 0;
};

// The system's message boxes and the program's own input box.
class SystemDialogs : public DialogBoxes {
 public:
  explicit SystemDialogs(HINSTANCE resources) : resources_(resources) {}
  void Message(HWND owner, const std::wstring& text, const std::wstring& title, BoxIcon icon) override {
    MessageBoxOk(owner, text, title, icon);
  }
  bool YesNo(HWND owner, const std::wstring& text, const std::wstring& title) override {
    return MessageBoxYesNo(owner, text, title);
  }
  std::wstring Input(HWND owner, const std::wstring& prompt, const std::wstring& title, bool masked) override {
    return InputBox(resources_, owner, prompt, title, masked);
  }

 private:
  HINSTANCE resources_;
};

}  // namespace mnemora::win
