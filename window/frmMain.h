#pragma once
// The program's only window on Linux: its widgets and dialogs, drawn as the
// keeper's presenter tells them. Every step of the workflow (start-up, the
// commands, selection, the error edge) is the presenter's; the window forwards
// its events there.

#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/KeeperPresenter.h"
#include "core/KeeperView.h"
#include "window/WindowToolkit.h"

class QCloseEvent;
class QFont;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QShowEvent;

namespace mnemora {

class MachinePlatform;
class PicturePanel;

class frmMain : public QWidget, private KeeperView {
 public:
  // `chooseVaultFile` names the vault file once the login has succeeded.
  // `toolkit` and `platform` (the machine facts; nullptr for this machine's own)
  // must outlive the window.
  frmMain(std::function<std::filesystem::path()> chooseVaultFile, WindowToolkit& toolkit,
          MachinePlatform* platform = nullptr, QWidget* parent = nullptr);
  ~frmMain() override;

  // The window's own font, whatever the desktop's default; its dialogs take it too.
  static QFont WindowFont();

  // The start-up sequence. True when the window may be shown; false when the
  // login was refused or an error ended the program (see ExitCode).
  bool Load() { return presenter_.Start(); }

  // True once the program has ended: login refused, Exit, or an error.
  bool Ended() const { return presenter_.Ended(); }
  // 0 for a refused login or Exit, 1 when an error ended the program.
  int ExitCode() const { return presenter_.ExitCode(); }

  // The controls, named as in the layout.
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLineEdit* txtName;
  QLineEdit* txtPass;
  QPushButton* cmdAdd;
  QPushButton* cmdChange;
  QPushButton* cmdDel;
  QPushButton* cmdExit;
  QListWidget* List1;
  PicturePanel* picPass;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The settings store of the toolkit, as the presenter asks for it.
  class ToolkitSettings final : public SettingsStore {
   public:
    explicit ToolkitSettings(WindowToolkit& toolkit) : toolkit_(toolkit) {}
    std::string Get(const std::string& application, const std::string& section, const std::string& key) override;
    bool Save(const std::string& application, const std::string& section, const std::string& key,
              const std::string& value) override;

   private:
    WindowToolkit& toolkit_;
  };

  void BuildLayout();

  // KeeperView
  std::string TitleText() const override;
  void SetTitleText(const std::string& text) override;
  std::string PasswordText() const override;
  void ClearPasswordText() override;
  void SetRows(const std::vector<std::string>& titles) override;
  int SelectedRow() const override;
  std::string RowText(int row) const override;
  void SetCommandEnabled(KeeperCommand command, bool enabled) override;
  PictureSurface& Picture() override;
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
  std::string AskText(const std::string& prompt, const std::string& title, bool masked) override;
  bool AskYesNo(const std::string& text, const std::string& title) override;
  void Close(int exitCode) override;

  // Dialogs stand on their own until the window is shown.
  QWidget* DialogParent();

  WindowToolkit& toolkit_;
  ToolkitSettings settings_;
  KeeperPresenter presenter_;
  bool centred_ = false;
};

}  // namespace mnemora
