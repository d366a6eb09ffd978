#pragma once
// The application's workflow without a window: the vault in memory, the title
// rule, sealing and opening under the machine key, and Add, Change and Delete as
// load -> change -> save under the vault's lock with its backup. Passwords are
// printed and sampled, and rasters drawn, through a PictureSurface.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/Sealer.h"
#include "picture/PictureSurface.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace mnemora {

// What a command did. At most one refusal is set; a refused command saved nothing.
struct CommandOutcome {
  bool saved = false;
  // Add only: the title was taken by the time the fresh load was checked.
  bool titleTaken = false;
  // Change only: the new title was empty, which would hide the entry from the list.
  bool titleEmpty = false;
  // The password reaches past the picture's drawing area, so its picture would
  // keep only the part that fits; nothing was printed, loaded or saved.
  bool passwordTooWide = false;
  // The password holds a character the picture cannot draw (it would be stored
  // as an empty box); nothing was printed, loaded or saved.
  std::optional<char32_t> undrawable;
  // Change and Delete: the entry no longer holds what the list was filled from
  // (another window or program changed or deleted it).
  bool changedElsewhere = false;
  // Where the bytes of a vault found damaged were kept before the save; empty when it was whole.
  std::filesystem::path damagedCopy;
};

class Keeper {
 public:
  Keeper(std::filesystem::path vaultFile, std::string machineKey,
         std::chrono::milliseconds lockWait = kVaultLockWait);

  const std::string& Key() const { return sealer_.Key(); }
  const VaultStore& Store() const { return store_; }
  // The vault as the last load or command left it: what the list shows.
  const Vault& State() const { return vault_; }
  TitleList Titles() const { return ListTitles(vault_); }

  // Reads the vault file, creating it empty when missing.
  void Load();

  // False for an empty title and for one an entry 1..LastIndex already has (exact bytes).
  bool IsTitleFree(const std::string& title) const;
  // The raster of entry `index` of the vault in memory; nullopt when it does not
  // open under this key. The file is not read.
  std::optional<std::string> OpenEntry(std::int32_t index);
  // False when the vault holds live entries and none of them opens under this key.
  bool AnyLiveEntryOpens();

  // Appends an entry for the password printed on `surface` (which keeps showing
  // it). The title rule is checked again on the vault loaded under the lock.
  CommandOutcome Add(const std::string& title, const std::string& password, PictureSurface& surface);
  // Gives entry `index` a new title (any but an empty one, duplicates included)
  // and, unless `password` is empty, the raster of `password`; an empty password
  // keeps the stored picture.
  CommandOutcome Change(std::int32_t index, const std::string& title, const std::string& password,
                        PictureSurface& surface);
  // Blanks entry `index`: its record stays as a tombstone.
  CommandOutcome Delete(std::int32_t index);

 private:
  // Refuses a password the picture cannot hold whole; nullopt when it can.
  static std::optional<CommandOutcome> RefusePassword(const std::string& password, const PictureSurface& surface);
  // Runs `change` on a fresh load under the lock; the vault in memory becomes
  // the fresh one only when no error was raised.
  template <class Edit>
  CommandOutcome Update(Edit&& edit);
  // Change and Delete act only on an entry that still holds what the list showed.
  template <class Edit>
  CommandOutcome UpdateEntry(std::int32_t index, Edit&& edit);
  std::string SampleAndSeal(const std::string& password, PictureSurface& surface);
  const VaultEntry& EntryAt(std::int32_t index) const;

  VaultStore store_;
  Sealer sealer_;
  Vault vault_;
};

}  // namespace mnemora
