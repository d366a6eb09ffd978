#pragma once
// Safe keeping of the vault file: reading and writing it, where it lives, and
// the load -> change -> save
// of one command done under an exclusive lock, with a backup of the previous
// file, a kept copy of a damaged one and no stale temporary files.
//
// Beside the vault file (beside its target when it is a symbolic link):
//   data.mn.lock               the lock file; the vault itself cannot carry the lock,
//                              since every save renames a new file over it
//   data.mn.bak                the file as it was before the last save, replaced
//                              only once the new vault is durably in place, and
//                              never by a vault that loaded empty or damaged (or
//                              did not grow from it) while it holds entries
//   data.mn.damaged-<time>     the bytes of a file found damaged (cut short, or not
//                              a vault), kept before the first save over them
// All of them, and the temporary files of a save, are private to the vault's
// owner (0600, or an owner-only access list on Windows) and belong to that owner,
// also when root saves. A lock, backup or temporary name that is a symbolic link
// or belongs to another user is refused, and nothing is written through it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "vault/Vault.h"

namespace mnemora {

inline constexpr char kVaultFileName[] = "data.mn";

// Reads the file (creating it empty when missing). A damaged file raises Error.
Vault LoadVault(const std::filesystem::path& file);

// Like LoadVault, but a missing file is an error (kErrFileNotFound), never created.
Vault ReadExistingVault(const std::filesystem::path& file);

// Replaces the file atomically and durably with VaultBytes(vault), without the
// lock, the backup or any check of what is there: the store's own last step,
// for a file that nothing else uses at the time. A field too long for its length
// raises Error before anything is written. Afterwards `vault` is as it would
// load from the file (record 0 present, not damaged).
void SaveVault(const std::filesystem::path& file, Vault& vault);

// How long a command waits for another one holding the lock.
inline constexpr std::chrono::milliseconds kVaultLockWait{5000};

// The vault file the program uses: data.mn in `programFolder` when something is
// there (portable use, and vaults made by earlier builds), otherwise data.mn in
// the per-user data folder, which is created private when missing.
std::filesystem::path ChooseVaultFile(const std::filesystem::path& programFolder);

// The per-user data folder on Linux: $XDG_DATA_HOME/Mnemora, or
// $HOME/.local/share/Mnemora when XDG_DATA_HOME is unset, empty or relative, with
// the account's home folder when HOME is unset, empty or relative too.
// `xdgDataHome` and `home` stand for those environment variables (nullptr when
// unset). Nothing is created.
std::filesystem::path PerUserDataFolder(const char* xdgDataHome, const char* home);
// The per-user data folder of this process: the above from its environment on
// Linux; %LOCALAPPDATA%\Mnemora on Windows.
std::filesystem::path PerUserDataFolder();
// data.mn in the per-user data folder, which is created private (0700) when missing.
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
  // written, and so is a vault of another user unless root saves it. A second
  // holder of the lock is waited for, up to the lock wait.
  VaultUpdate Update(Vault& vault, const std::function<bool(Vault&)>& change) const;

  // The entries with a title in the backup; 0 when it is missing, unreadable,
  // not a regular file or damaged. Never raises.
  std::size_t BackupEntryCount() const;

  // Under the lock: puts the backup's bytes in place of the vault file
  // (atomically and durably, private, the vault owner's), after keeping the
  // current file's bytes as a damaged copy when it is not empty. Answers that
  // copy's path, or an empty path when nothing was kept. The backup stays. A
  // missing or damaged backup raises Error, and nothing is written.
  std::filesystem::path RestoreBackup() const;

  // The sibling files, for the file as named (links resolved).
  std::filesystem::path BackupFile() const;
  std::filesystem::path LockFile() const;

 private:
  std::filesystem::path file_;
  std::chrono::milliseconds lockWait_;
};

// One line for people when `loaded` (the vault as the store's file was just
// loaded) is empty or damaged while the backup holds entries: "The vault file
// '...' is empty, but its backup '...' holds 3 entries ...". Empty when there is
// nothing to say.
std::string BackupWarning(const VaultStore& store, const Vault& loaded);

}  // namespace mnemora
