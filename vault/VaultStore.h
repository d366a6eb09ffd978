#pragma once
// Safe keeping of the vault file: where it lives, and the load -> change -> save
// of one command done under an exclusive lock, with a backup of the previous
// file, a kept copy of a damaged one and no stale temporary files.
//
// Beside the vault file (beside its target when it is a symbolic link):
//   data.mn.lock               the lock file; the vault itself cannot carry the lock,
//                              since every save renames a new file over it
//   data.mn.bak                the file as it was before the last save
//   data.mn.damaged-<time>     the bytes of a file found cut short, kept before the
//                              first save over it
// All of them are private to the user (0600).

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "vault/Vault.h"

namespace mnemora {

inline constexpr char kVaultFileName[] = "data.mn";

// How long a command waits for another one holding the lock.
inline constexpr std::chrono::milliseconds kVaultLockWait{5000};

// The vault file the program uses: data.mn in `programFolder` when something is
// there (portable use, and vaults made by earlier builds), otherwise data.mn in
// the per-user data folder, which is created 0700 when missing. On Windows the
// program's folder always.
std::filesystem::path ChooseVaultFile(const std::filesystem::path& programFolder);

// The per-user data folder: $XDG_DATA_HOME/Mnemora, or ~/.local/share/Mnemora
// when XDG_DATA_HOME is unset, empty or relative. `xdgDataHome` and `home` stand
// for those environment variables (nullptr when unset). Nothing is created.
std::filesystem::path PerUserDataFolder(const char* xdgDataHome, const char* home);
// The same from this process's environment.
std::filesystem::path PerUserDataFolder();
// data.mn in the per-user data folder, which is created 0700 when missing.
std::filesystem::path PerUserVaultFile();

// What one locked update did.
struct VaultUpdate {
  bool saved = false;
  // Where the bytes of a file found cut short were kept; empty when it was whole.
  std::filesystem::path damagedCopy;
};

class VaultStore {
 public:
  explicit VaultStore(std::filesystem::path file, std::chrono::milliseconds lockWait = kVaultLockWait);

  const std::filesystem::path& File() const { return file_; }

  // Reads the file, creating it empty when missing; no lock is needed, since every
  // save replaces the file in one rename.
  Vault Load() const;

  // Under the lock: loads the file afresh into `vault`, lets `change` alter it and
  // saves it when `change` answers true (else the file is not touched). A file
  // the user made read-only is refused ("... is read-only") before anything is
  // written. A second holder of the lock is waited for, up to the lock wait.
  VaultUpdate Update(Vault& vault, const std::function<bool(Vault&)>& change) const;

  // The entries with a title in the backup; 0 when it is missing or unreadable.
  std::size_t BackupEntryCount() const;
  // Under the lock: keeps the vault's bytes as a damaged copy when the file is
  // not empty (its path is returned; empty when nothing was kept), then replaces
  // the vault with the backup's bytes. The backup stays.
  std::filesystem::path RestoreBackup() const;

  // The sibling files, for the file as named (links resolved).
  std::filesystem::path BackupFile() const;
  std::filesystem::path LockFile() const;

 private:
  std::filesystem::path file_;
  std::chrono::milliseconds lockWait_;
};

}  // namespace mnemora
