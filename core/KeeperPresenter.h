#pragma once
// The keeper's window workflow, shared by every window: start-up (machine key,
// first-run marker, access code, vault), Add, Change, Delete and selection with
// their checks and messages, and the error edge. A window forwards its events
// here and draws what the presenter tells its KeeperView.
//
// Errors: a busy or read-only vault, a refused password and an entry sealed
// under another key are told and the program goes on; any other error is shown
// with its description and ends the program.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KeeperView.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace mnemora {

class Keeper;
class MachinePlatform;
struct CommandOutcome;

// The most UTF-16 units a window's title box takes: any such title's UTF-8 form
// (at most three bytes a unit) fits the vault's 16-bit length field.
inline constexpr int kTitleMaxUnits = static_cast<int>((kVaultFieldLimit - 1) / 3);

class KeeperPresenter {
 public:
  // `chooseVaultFile` names the vault file; it is called only once the login
  // has succeeded, so a refused start creates nothing. `platform` gives the
  // machine facts (nullptr: this machine's own). All must outlive the presenter.
  KeeperPresenter(KeeperView& view, SettingsStore& settings, MachinePlatform* platform,
                  std::function<std::filesystem::path()> chooseVaultFile,
                  std::chrono::milliseconds lockWait = kVaultLockWait);
  ~KeeperPresenter();
  KeeperPresenter(const KeeperPresenter&) = delete;
  KeeperPresenter& operator=(const KeeperPresenter&) = delete;

  // The start-up sequence, run before the window is first shown. True when the
  // window may be shown; false when the login was refused or an error ended it.
  bool Start();

  // The window's events.
  void Add();
  void Change();
  void Delete();
  void Select();
  void Exit();

  // True once the program has ended: login refused, Exit, or an error.
  bool Ended() const { return ended_; }
  // 0 for a refused login or Exit, 1 when an error ended the program.
  int ExitCode() const { return exitCode_; }

 private:
  void StartUp();
  // Shows the code on a first run, asks for it later; false when refused.
  bool Login(const std::string& key);
  // An empty or damaged vault beside a backup holding entries: offers the backup.
  void OfferBackup();
  void TellWhenNoEntryOpens();
  void DoAdd();
  void DoChange();
  void DoDelete();
  void DoSelect();
  // Tells a command refused before it read anything (the password cannot be
  // printed whole, an empty title for Change); the texts and the selection stay.
  bool RefusedUpFront(const CommandOutcome& outcome);
  void AfterCommand(const CommandOutcome& outcome);
  void FillList();
  // A refusal: the stop icon. A notice the program goes on after: the warning icon.
  void Refuse(const std::string& text);
  void Warn(const std::string& text);

  template <class Body>
  void Guarded(Body&& body) noexcept;
  template <class Body>
  void RunCommand(KeeperCommand command, Body&& body);
  void EndWithError(const std::string& description) noexcept;
  void End(int exitCode) noexcept;

  KeeperView& view_;
  SettingsStore& settings_;
  MachinePlatform* platform_;
  std::function<std::filesystem::path()> chooseVaultFile_;
  std::chrono::milliseconds lockWait_;

  std::unique_ptr<Keeper> keeper_;
  std::vector<std::int32_t> rowMap_;
  bool ended_ = false;
  int exitCode_ = 0;
};

}  // namespace mnemora
