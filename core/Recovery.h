#pragma once
// Carrying a vault from one key to another (after a firmware update, or to a new
// machine), and checking which entries a key opens.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace mnemora {

// A key as a key file holds it: the file's bytes with one trailing line end
// (LF or CR LF) removed. An empty key is an error.
std::string ReadKeyFile(const std::filesystem::path& file, const std::string& source);

struct EntryCheck {
  std::int32_t Index = 0;
  std::string Title;  // stored bytes
  bool Opens = false;
};

// Every entry 1..LastIndex that holds a sealed raster (tombstones have none),
// unsealed under `key`: it opens when it decodes to a raster of this program.
std::vector<EntryCheck> VerifyEntries(const Vault& vault, const std::string& key);

struct RekeyOutcome {
  bool Saved = false;
  int Resealed = 0;
  // The entries that do not open under the old key; nothing is written when any does not.
  std::vector<EntryCheck> Failing;
};

// Under the vault's lock: unseals every entry under `oldKey`, checks each one is a
// raster, and only then seals each under `newKey` and saves once, keeping the
// previous file as the backup. Tombstones, titles, order and LastIndex stay.
RekeyOutcome RekeyVault(const std::filesystem::path& vaultFile, const std::string& oldKey,
                        const std::string& newKey, std::chrono::milliseconds lockWait = kVaultLockWait);

}  // namespace mnemora
