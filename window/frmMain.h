#pragma once
// The program's only window: its widgets, dialogs and start-up, with the title
// list's row map; the workflow itself (the vault, sealing, the commands) is the
// core's Keeper, which the window owns once start-up has the machine key.
// Start-up runs in Load() before the window is first shown; every handler is an
// error edge: an error is shown with its description and the program ends.

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Keeper.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"
#include "window/WindowToolkit.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QShowEvent;

namespace mnemora {

class MachinePlatform;
class PicturePanel;

// The first-run marker in the per-user settings store.
inline const QString kMarkerApplication = QStringLiteral("Mnemora");
inline const QString kMarkerSection = QStringLiteral("Pass");
inline const QString kMarkerKey = QStringLiteral("Value");

inline constexpr char kCaption[] = "Mnemora by Velkor Software";

class frmMain : public QWidget {
 public:
  // `vaultFolder` holds the vault file (see ChooseVaultFile). `toolkit` and
  // `platform` (the machine facts; nullptr for this machine's own) must outlive
  // the window.
  frmMain(std::filesystem::path vaultFolder, WindowToolkit& toolkit, MachinePlatform* platform = nullptr,
          QWidget* parent = nullptr);
  ~frmMain() override;

  // The start-up sequence. True when the window may be shown; false when the
  // login was refused or an error ended the program (see ExitCode).
  bool Load();

  // True once the program has ended: login refused, Exit, or an error.
  bool Ended() const { return ended_; }
  // 0 for a refused login or Exit, 1 when an error ended the program.
  int ExitCode() const { return exitCode_; }

  bool IsTitleFree(const std::string& title) const;
  // The raster of the first entry with this title; empty when there is none.
  std::string ReadEntryRaster(const std::string& title);

  const std::string& MachineKeyText() const { return machineKey_; }
  const Vault& VaultState() const;
  const std::vector<std::int32_t>& RowMap() const { return rowMap_; }
  std::filesystem::path VaultPath() const { return vaultFile_; }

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
  void BuildLayout();
  void ApplyCaptionButtons();
  void StartUp();

  void cmdAdd_Click();
  void cmdChange_Click();
  void cmdDel_Click();
  void cmdExit_Click();
  void List1_Click();

  // Refills the list after a command and tells where a damaged file was kept.
  void AfterCommand(const CommandOutcome& outcome);
  void FillList();
  // The stored bytes of the title a row shows.
  std::string RowTitle(int row) const;
  void ShowTitleTaken();
  // A command refused before it changed anything: the stop icon, the program's title.
  void ShowRefusal(const QString& text);
  int SelectedRow() const;
  std::int32_t EntryOfRow(int row) const;
  bool RequireSelection();

  // The typed password as UTF-8, wiped by the caller once used.
  std::string TypedPassword() const;

  // Runs a handler's body; an error is shown and ends the program.
  template <class Body>
  void Guarded(Body&& body) noexcept;
  void EndWithError(const QString& description) noexcept;
  void EndProgram(int exitCode) noexcept;

  std::filesystem::path vaultFile_;
  WindowToolkit& toolkit_;
  MachinePlatform* platform_;

  std::string machineKey_;
  // The workflow, once start-up has the key.
  std::unique_ptr<Keeper> keeper_;
  std::vector<std::int32_t> rowMap_;

  bool ended_ = false;
  int exitCode_ = 0;
  bool centred_ = false;
};

}  // namespace mnemora
