#pragma once
// The program's window on Windows, drawn with the system's own controls: the
// layout's boxes, buttons, two-column list and password picture, and its modal
// dialogs. It forwards its events to the presenter and shows what the presenter
// tells it; no workflow step is written here.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/KeeperView.h"
#include "winwindow/Dialogs.h"
#include "winwindow/GdiSurface.h"

namespace mnemora {
class KeeperPresenter;
}

namespace mnemora::win {

class KeeperWindow : public KeeperView {
 public:
  // Creates the window and its controls, hidden. `instance` holds the program's
  // resources (icon, bitmap 101); `pictureFace` is the password font's family.
  // `dialogs` must outlive the window.
  KeeperWindow(HINSTANCE instance, const wchar_t* pictureFace, DialogBoxes& dialogs);
  ~KeeperWindow() override;
  KeeperWindow(const KeeperWindow&) = delete;
  KeeperWindow& operator=(const KeeperWindow&) = delete;

  // Where the events go; until then they do nothing.
  void Attach(KeeperPresenter& presenter) { presenter_ = &presenter; }

  // After a successful start: the fixed frame gains its minimize box, and the
  // window is shown centred on its monitor with the title box focused.
  void Show();
  // Runs the window until it is closed; the exit code the presenter gave.
  int Run();

  HWND Handle() const { return window_; }
  HWND Control(int id) const;
  GdiSurface& Surface() { return *surface_; }
  int Dpi() const { return dpi_; }
  int ExitCode() const { return exitCode_; }

  // KeeperView
  std::string TitleText() const override;
  void SetTitleText(const std::string& text) override;
  std::string PasswordText() const override;
  void ClearPasswordText() override;
  void SetRows(const std::vector<std::string>& titles) override;
  int SelectedRow() const override;
  std::string RowText(int row) const override;
  void SetCommandEnabled(KeeperCommand command, bool enabled) override;
  PictureSurface& Picture() override { return *surface_; }
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
  std::string AskText(const std::string& prompt, const std::string& title, bool masked) override;
  bool AskYesNo(const std::string& text, const std::string& title) override;
  void Close(int exitCode) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  // Places and sizes everything for the monitor's dots per inch.
  void ApplyDpi(int dpi);
  void OnCommand(int id, int code);
  // Dialogs stand on their own until the window is shown.
  HWND DialogOwner() const;

  HINSTANCE instance_;
  DialogBoxes& dialogs_;
  HWND window_ = nullptr;
  std::unique_ptr<GdiSurface> surface_;
  HBRUSH peachBrush_ = nullptr;
  HFONT font_ = nullptr;
  int dpi_ = 96;
  KeeperPresenter* presenter_ = nullptr;
  int exitCode_ = 0;
  HWND focusBeforeDisabling_ = nullptr;
  bool closed_ = false;
  bool tearingDown_ = false;
};

}  // namespace mnemora::win
