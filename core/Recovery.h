#pragma once
// Carrying a vault from one key to another (after a firmware update, or to a new
// machine), checking which entries a key opens, and the key files these read.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace mnemora {

// The largest key file read, in bytes: a key file is a few bytes, never a stream.
inline constexpr std::size_t kKeyFileLimit = 4096;

// A key as a key file holds it, for the cipher's file commands: any bytes, with
// one trailing line end (LF or CR LF) removed. An empty key, a file larger than
// kKeyFileLimit and anything but a regular file are refused (Error).
std::string ReadKeyFile(const std::filesystem::path& file, const std::string& source);

// A machine key as key-export writes it: exactly 64 hexadecimal digits, either
// case, and at most one line end (LF or CR LF) after them. Anything else (a
// byte-order mark, a second line, other text) is refused with Error saying what
// is wrong. The key comes back in lower case, the form every entry is sealed under.
std::string ReadMachineKeyFile(const std::filesystem::path& file, const std::string& source);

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
  // The vault file was cut short (entries past the cut lost): refused, nothing written.
  bool CutShort = false;
  // `stop` answered true before the save: nothing written.
  bool Stopped = false;
  int Resealed = 0;
  // Entries that already opened under the new key, kept byte for byte.
  int AlreadyUnderNewKey = 0;
  // The entries that open under neither key; nothing is written when there is one.
  std::vector<EntryCheck> Failing;
};

// Under the vault's lock: opens every entry, under `newKey` (kept as it is) or
// else under `oldKey`, checks each is a raster, and only when every one opened
// seals those of the old key under `newKey` and saves once, keeping the previous
// file as the backup. Tombstones, titles, order and LastIndex stay. A vault cut
// short, an entry that opens under neither key, or `stop` answering true before
// the save leave the file as it is. A missing vault is an error.
RekeyOutcome RekeyVault(const std::filesystem::path& vaultFile, const std::string& oldKey,
                        const std::string& newKey, std::chrono::milliseconds lockWait = kVaultLockWait,
                        const std::function<bool()>& stop = {});

}  // namespace mnemora
