#pragma once
// The application's workflow without a window: the vault in memory, the title
// rule and lookup, sealing and unsealing under the machine key, and Add, Change
// and Delete as load -> change -> save under the vault's lock with its backup.
// Passwords are printed and sampled, and rasters drawn, through a PictureSurface.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "picture/PictureSurface.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace mnemora {

class clsBlowfish;
class clsHuffman;

// What a command did.
struct CommandOutcome {
  bool saved = false;
  // Add only: the title was taken by the time the fresh load was checked; nothing was saved.
  bool titleTaken = false;
  // Change only: the new title was empty, which would hide the entry from the list; nothing was saved.
  bool titleEmpty = false;
  // The password reaches past the picture's drawing area, so its picture would
  // keep only the part that fits; nothing was printed, loaded or saved.
  bool passwordTooWide = false;
  // Where the bytes of a vault found cut short were kept before the save; empty when it was whole.
  std::filesystem::path damagedCopy;
};

class Keeper {
 public:
  Keeper(std::filesystem::path vaultFile, std::string machineKey,
         std::chrono::milliseconds lockWait = kVaultLockWait);
  ~Keeper();
  Keeper(const Keeper&) = delete;
  Keeper& operator=(const Keeper&) = delete;

  const std::string& Key() const { return key_; }
  const std::filesystem::path& VaultFile() const { return store_.File(); }
  // The vault as the last load or save left it.
  const Vault& State() const { return vault_; }
  TitleList Titles() const { return ListTitles(vault_); }

  // Reads the vault file, creating it empty when missing.
  void Load();

  // False for an empty title and for one an entry 1..LastIndex already has (exact bytes).
  bool IsTitleFree(const std::string& title) const;
  // The raster of the first entry whose stored title bytes equal `title`; empty
  // when there is none. Reads the vault in memory only.
  std::string ReadEntryRaster(const std::string& title);

  // Appends an entry for the password printed on `surface` (which keeps showing
  // it). The title rule is checked again on the vault loaded under the lock.
  // A password too wide for the surface is refused.
  CommandOutcome Add(const std::string& title, const std::string& password, PictureSurface& surface);
  // Gives entry `index` a new title and the raster of `password`. Any title but an
  // empty one, duplicates included; a password too wide for the surface is refused.
  CommandOutcome Change(std::int32_t index, const std::string& title, const std::string& password,
                        PictureSurface& surface);
  // Blanks entry `index`: its record stays as a tombstone.
  CommandOutcome Delete(std::int32_t index);

  std::string Seal(const std::string& raster);
  std::string Unseal(const std::string& sealed);

 private:
  std::string SampleAndSeal(const std::string& password, PictureSurface& surface);
  VaultEntry& EntryAt(std::int32_t index);
  clsHuffman& Huffman();
  clsBlowfish& Blowfish();

  VaultStore store_;
  std::string key_;
  Vault vault_;
  std::unique_ptr<clsHuffman> huffman_;
  std::unique_ptr<clsBlowfish> blowfish_;
};

}  // namespace mnemora
