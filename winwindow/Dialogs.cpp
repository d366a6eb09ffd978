/*
 * Shows the system message boxes and an input dialog built from a resource template. MessageBoxOk
 * and MessageBoxYesNo only pick style bits through Flags. InputBox runs the dialog modally with an
 * InputState on its own stack, which InputProc stores on WM_INITDIALOG and fills on OK. The typed
 * text leaves the dialog only on OK, and the buffer and field that held it are emptied before the
 * dialog ends.
 */
#include "winwindow/Dialogs.h"

#include <vector>

#include "winwindow/ResourceIds.h"
#include "winwindow/WideText.h"

namespace mnemora::win {
namespace {

UINT Flags(HWND owner, UINT buttons, BoxIcon icon) {
  UINT flags = buttons;
  switch (icon) {
    case BoxIcon::Warning: flags |= MB_ICONWARNING; break;
    case BoxIcon::Stop: flags |= MB_ICONSTOP; break;
    case BoxIcon::Question: flags |= MB_ICONQUESTION; break;
  }
  // On its own, a box must still come to the front and keep the program waiting.
  if (owner == nullptr) flags |= MB_TASKMODAL | MB_SETFOREGROUND;
  return flags;
}

// Prompt and title are borrowed from InputBox's arguments; answer is written only when OK is
// pressed.
struct InputState {
  const std::wstring* prompt;
  const std::wstring* title;
  bool masked;
  std::wstring answer;
};

INT_PTR CALLBACK InputProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<InputState*>(lParam);
      // Later messages carry no pointer to the state, so WM_COMMAND reads it back from DWLP_USER.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      SetWindowTextW(dialog, state->title->c_str());
      SetDlgItemTextW(dialog, IDC_INPUTPROMPT, state->prompt->c_str());
      HWND field = GetDlgItem(dialog, IDC_INPUTANSWER);
      // The template's field is masked; an open question shows what is typed.
      if (!state->masked) SendMessageW(field, EM_SETPASSWORDCHAR, 0, 0);
      SetFocus(field);
      // FALSE stops the dialog manager from moving focus to its default control, which would undo
      // the SetFocus above.
      return FALSE;  // focus set here
    }
    case WM_COMMAND: {
      auto* state = reinterpret_cast<InputState*>(GetWindowLongPtrW(dialog, DWLP_USER));
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        HWND field = GetDlgItem(dialog, IDC_INPUTANSWER);
        const int length = GetWindowTextLengthW(field);
        // One unit more for the terminator, zero-filled, so an empty field gives an empty answer.
        std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
        GetWindowTextW(field, buffer.data(), length + 1);
        state->answer.assign(buffer.data());
        // Wiped before release so the typed text does not stay in freed memory.
        SecureZeroMemory(buffer.data(), buffer.size() * sizeof(wchar_t));
        // The field's own copy goes too.
        SetWindowTextW(field, L"");
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        SetDlgItemTextW(dialog, IDC_INPUTANSWER, L"");
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void MessageBoxOk(HWND owner, const std::wstring& text, const std::wstring& title, BoxIcon icon) {
  MessageBoxW(owner, text.c_str(), title.c_str(), Flags(owner, MB_OK, icon));
}

bool MessageBoxYesNo(HWND owner, const std::wstring& text, const std::wstring& title) {
  return MessageBoxW(owner, text.c_str(), title.c_str(), Flags(owner, MB_YESNO, BoxIcon::Question)) == IDYES;
}

std::wstring InputBox(HINSTANCE resources, HWND owner, const std::wstring& prompt, const std::wstring& title,
                      bool masked) {
  InputState state{&prompt, &title, masked, {}};
  const INT_PTR result = DialogBoxParamW(resources, MAKEINTRESOURCEW(IDD_INPUTBOX), owner, InputProc,
                                         reinterpret_cast<LPARAM>(&state));
  // Anything but IDOK, including -1 when the dialog cannot be created, answers an empty string.
  if (result != IDOK) {
    WipeWide(state.answer);
    return {};
  }
  return std::move(state.answer);
}

}  // namespace mnemora::win
