#pragma once
// The program's only window and only owner of state: the machine key, the vault
// in memory, the title list with its row map, and the codec and cipher objects.
// Start-up runs in Load() before the window is first shown; every handler is an
// error edge: an error is shown with its description and the program ends.

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vault/Vault.h"
#include "vault/VaultStore.h"
#include "vault/raster/PictureSurface.h"
#include "window/WindowToolkit.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QShowEvent;

namespace mnemora {

class BiosData;
class MachinePlatform;
class PicturePanel;
class clsBlowfish;
class clsHuffman;
class clsSHA256;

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
  const Vault& VaultState() const { return vault_; }
  const std::vector<std::int32_t>& RowMap() const { return rowMap_; }
  std::filesystem::path VaultPath() const { return store_.File(); }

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

  void LoadVault();
  // Load -> change -> save under the vault's lock; `change` answers false to save nothing.
  void UpdateVault(const std::function<bool(Vault&)>& change);
  void FillList();
  // The stored bytes of the title a row shows.
  std::string RowTitle(int row) const;
  void ShowTitleTaken();
  int SelectedRow() const;
  std::int32_t EntryOfRow(int row) const;
  bool RequireSelection();

  // Prints and samples the typed password (the surface keeps showing it) and seals the raster.
  std::string SampleAndSeal();
  std::string Seal(const std::string& raster);
  std::string Unseal(const std::string& sealed);
  clsHuffman& Huffman();
  clsBlowfish& Blowfish();

  // Runs a handler's body; an error is shown and ends the program.
  template <class Body>
  void Guarded(Body&& body) noexcept;
  void EndWithError(const QString& description) noexcept;
  void EndProgram(int exitCode) noexcept;

  VaultStore store_;
  WindowToolkit& toolkit_;
  MachinePlatform* platform_;

  std::unique_ptr<BiosData> bios_;
  std::unique_ptr<clsSHA256> sha_;
  std::unique_ptr<clsHuffman> huffman_;
  std::unique_ptr<clsBlowfish> blowfish_;

  std::string machineKey_;
  Vault vault_;
  std::vector<std::int32_t> rowMap_;

  bool ended_ = false;
  int exitCode_ = 0;
  bool centred_ = false;
};

}  // namespace mnemora
