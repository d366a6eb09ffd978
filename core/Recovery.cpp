/*
 * Reads key files, checks which vault entries open under a key, and moves every entry from one key
 * to another. ReadKeyBytes guards file type and size for both key readers. ReadKeyFile then trims
 * one line end, while ReadMachineKeyFile refuses any bytes MachineKeyFault finds a reason against
 * and lowercases the digits. VerifyEntries and RekeyVault walk the sealed entries with
 * ForEachSealed and open them with Sealer. RekeyVault does its work inside the VaultStore::Update
 * callback, and returning false from it leaves the file unwritten.
 */
#include "core/Recovery.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "common/Error.h"
#include "common/FileIo.h"
#include "common/Secrets.h"
#include "core/Sealer.h"

namespace mnemora {

namespace fs = std::filesystem;

namespace {

// Visits indexes 1 through LastIndex and never index 0, skipping entries with an empty raster
// (tombstones); a LastIndex of 0 visits nothing.
template <class Visit>
void ForEachSealed(const Vault& vault, Visit&& visit) {
  const auto last = static_cast<std::size_t>(vault.LastIndex());
  for (std::size_t i = 1; i <= last; ++i) {
    if (!vault.Entries[i].SealedRaster.empty()) visit(i);
  }
}

// The bytes of a key file, refused when it is no regular file or too large.
std::string ReadKeyBytes(const fs::path& file, const std::string& source) {
  RequireRegularFile(file, source);
  std::error_code ec;
  // A size that cannot be read is not refused here; the byte count after reading is checked
  // instead.
  const auto size = fs::file_size(file, ec);
  if (!ec && size > kKeyFileLimit) {
    throw Error(kErrBadFileFormat, source,
                "The key file '" + file.string() + "' is too large for a key (" + std::to_string(size) +
                    " bytes; a key file holds at most " + std::to_string(kKeyFileLimit) + ")");
  }
  std::string bytes = ReadFileBytes(file, source);
  if (bytes.size() > kKeyFileLimit) {  // it grew after the check
    Wipe(bytes);
    throw Error(kErrBadFileFormat, source, "The key file '" + file.string() + "' is too large for a key");
  }
  return bytes;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Why `bytes` is not a machine key file; empty when it is one.
std::string MachineKeyFault(const std::string& bytes) {
  // These leading bytes are refused before any digits are counted, so even 64 valid digits behind
  // them fail.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return "it starts with a byte-order mark";
  std::size_t digits = 0;
  while (digits < bytes.size() && IsHexDigit(bytes[digits])) ++digits;
  const std::string rest = bytes.substr(digits);
  // Accepts exactly 64 digits with nothing, "\n" or "\r\n" after them. With a lone "\r" after them
  // the rest is "\r", so it falls through to the non-digit fault at byte 65.
  if (digits == 64 && (rest.empty() || rest == "\n" || rest == "\r\n")) return {};
  if (bytes.empty() || bytes == "\n" || bytes == "\r\n") return "it is empty";
  const std::size_t lineEnd = bytes.find('\n');
  // A newline with anything after it is a second line, e.g. 64 digits followed by "\n\n" (lineEnd
  // 64, size 66).
  if (lineEnd != std::string::npos && lineEnd + 1 < bytes.size()) return "it holds more than one line";
  if (digits < bytes.size() && rest != "\n" && rest != "\r\n") {
    return "it holds a character that is not a hexadecimal digit (byte " + std::to_string(digits + 1) + ")";
  }
  // Reached when all that follows the digits is nothing or one line end, so only the count is
  // wrong: 63 digits and "\n" gives "it holds 63 hexadecimal digits, not 64", and 65 digits
  // likewise.
  return "it holds " + std::to_string(digits) + " hexadecimal digits, not 64";
}

}  // namespace

std::string ReadKeyFile(const fs::path& file, const std::string& source) {
  std::string key = ReadKeyBytes(file, source);
  // One line end, as an editor leaves it; a lone trailing CR is part of the key.
  if (key.size() >= 2 && key.compare(key.size() - 2, 2, "\r\n") == 0) {
    key.resize(key.size() - 2);
  } else if (!key.empty() && key.back() == '\n') {
    key.pop_back();
  }
  if (key.empty()) throw Error(kErrBadFileFormat, source, "The key file '" + file.string() + "' holds no key");
  return key;
}

std::string ReadMachineKeyFile(const fs::path& file, const std::string& source) {
  std::string bytes = ReadKeyBytes(file, source);
  const std::string fault = MachineKeyFault(bytes);
  if (!fault.empty()) {
    Wipe(bytes);
    throw Error(kErrBadFileFormat, source,
                "The key file '" + file.string() + "' is not a machine key: " + fault +
                    " (a machine key file holds 64 hexadecimal digits on one line, as key-export writes it)");
  }
  // Drops the line end the fault check allowed, leaving the 64 digits.
  bytes.resize(64);
  std::transform(bytes.begin(), bytes.end(), bytes.begin(),
                 [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
  return bytes;
}

std::vector<EntryCheck> VerifyEntries(const Vault& vault, const std::string& key) {
  Sealer sealer(key);
  std::vector<EntryCheck> checks;
  ForEachSealed(vault, [&](std::size_t i) {
    // Only whether the entry opened is kept; the opened raster is wiped at once.
    auto raster = sealer.Open(vault.Entries[i].SealedRaster);
    checks.push_back({static_cast<std::int32_t>(i), vault.Entries[i].Title, raster.has_value()});
    if (raster) Wipe(*raster);
  });
  return checks;
}

RekeyOutcome RekeyVault(const fs::path& vaultFile, const std::string& oldKey, const std::string& newKey,
                        std::chrono::milliseconds lockWait, const std::function<bool()>& stop) {
  if (!PathExists(vaultFile)) {
    throw Error(kErrFileNotFound, "RekeyVault", "There is no vault file '" + vaultFile.string() + "'");
  }
  const VaultStore store(vaultFile, lockWait);
  Sealer underOld(oldKey), underNew(newKey);
  RekeyOutcome outcome;
  Vault vault;
  const VaultUpdate update = store.Update(vault, [&](Vault& fresh) {
    // Saving a vault cut short would make its lost entries tombstones for good.
    if (fresh.CutShort) {
      outcome.CutShort = true;
      return false;
    }
    // Every entry is opened first: one that fails leaves the file as it is.
    std::vector<std::pair<std::size_t, std::string>> rasters;
    ForEachSealed(fresh, [&](std::size_t i) {
      const std::string& sealed = fresh.Entries[i].SealedRaster;
      // Trying the new key first means a second run over a vault already moved finds every entry
      // under the new key and reseals none.
      if (auto kept = underNew.Open(sealed)) {
        Wipe(*kept);
        ++outcome.AlreadyUnderNewKey;
      } else if (auto raster = underOld.Open(sealed)) {
        rasters.emplace_back(i, std::move(*raster));
      } else {
        outcome.Failing.push_back({static_cast<std::int32_t>(i), fresh.Entries[i].Title, false});
      }
    });
    // With no sealed entry, or with every one already under the new key, go is false: nothing is
    // resealed and nothing is saved.
    const bool go = outcome.Failing.empty() && !rasters.empty();
    for (auto& [index, raster] : rasters) {
      if (go) {
        fresh.Entries[index].SealedRaster = underNew.Seal(raster);
        ++outcome.Resealed;
      }
      Wipe(raster);
    }
    // stop is asked only after resealing, just before the save. Answering true returns false so
    // the resealed entries are not written, and Resealed goes back to 0 to match.
    if (go && stop && stop()) {
      outcome.Stopped = true;
      outcome.Resealed = 0;
      return false;
    }
    return go;
  });
  outcome.Saved = update.saved;
  return outcome;
}

}  // namespace mnemora
