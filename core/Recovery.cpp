#include "core/Recovery.h"

#include <optional>

#include "blowfish/clsBlowfish.h"
#include "common/Error.h"
#include "common/FileIo.h"
#include "common/Secrets.h"
#include "huffman/clsHuffman.h"
#include "picture/PasswordRaster.h"

namespace mnemora {

namespace {

bool IsRaster(const std::string& text) {
  if (text.size() != static_cast<std::size_t>(kRasterLength)) return false;
  for (char c : text) {
    if (c != '0' && c != '1') return false;
  }
  return true;
}

// The raster sealed in `sealed` under `key`, or nullopt when it does not open.
std::optional<std::string> TryUnseal(clsHuffman& huffman, clsBlowfish& blowfish, const std::string& sealed,
                                     const std::string& key) {
  std::string text = sealed;
  std::string block = blowfish.DecryptString(text, key, false);
  try {
    std::string raster = huffman.DecodeString(block);
    Wipe(block);
    if (IsRaster(raster)) return raster;
    Wipe(raster);
  } catch (const Error&) {
    Wipe(block);
  }
  return std::nullopt;
}

template <class Visit>
void ForEachSealed(const Vault& vault, Visit&& visit) {
  const std::size_t last = std::min<std::size_t>(vault.Entries.size() - 1,
                                                 static_cast<std::size_t>(std::max(vault.Header.LastIndex, 0)));
  for (std::size_t i = 1; i <= last && i < vault.Entries.size(); ++i) {
    if (!vault.Entries[i].SealedRaster.empty()) visit(i);
  }
}

}  // namespace

std::string ReadKeyFile(const std::filesystem::path& file, const std::string& source) {
  std::string key = ReadFileBytes(file, source);
  // One line end, as an editor leaves it; a lone trailing CR is part of the key.
  if (key.size() >= 2 && key.compare(key.size() - 2, 2, "\r\n") == 0) {
    key.resize(key.size() - 2);
  } else if (!key.empty() && key.back() == '\n') {
    key.pop_back();
  }
  if (key.empty()) throw Error(kErrBadFileFormat, source, "The key file '" + file.string() + "' holds no key");
  return key;
}

std::vector<EntryCheck> VerifyEntries(const Vault& vault, const std::string& key) {
  clsHuffman huffman;
  clsBlowfish blowfish;
  std::vector<EntryCheck> checks;
  ForEachSealed(vault, [&](std::size_t i) {
    auto raster = TryUnseal(huffman, blowfish, vault.Entries[i].SealedRaster, key);
    checks.push_back({static_cast<std::int32_t>(i), vault.Entries[i].Title, raster.has_value()});
    if (raster) Wipe(*raster);
  });
  return checks;
}

RekeyOutcome RekeyVault(const std::filesystem::path& vaultFile, const std::string& oldKey, const std::string& newKey,
                        std::chrono::milliseconds lockWait) {
  if (!PathExists(vaultFile)) {
    throw Error(kErrFileNotFound, "RekeyVault", "There is no vault file '" + vaultFile.string() + "'");
  }
  const VaultStore store(vaultFile, lockWait);
  clsHuffman huffman;
  clsBlowfish blowfish;
  RekeyOutcome outcome;
  Vault vault;
  const VaultUpdate update = store.Update(vault, [&](Vault& fresh) {
    // Every entry is opened first: one that fails leaves the file as it is.
    std::vector<std::pair<std::size_t, std::string>> rasters;
    ForEachSealed(fresh, [&](std::size_t i) {
      auto raster = TryUnseal(huffman, blowfish, fresh.Entries[i].SealedRaster, oldKey);
      if (raster) {
        rasters.emplace_back(i, std::move(*raster));
      } else {
        outcome.Failing.push_back({static_cast<std::int32_t>(i), fresh.Entries[i].Title, false});
      }
    });
    const bool allOpen = outcome.Failing.empty();
    for (auto& [index, raster] : rasters) {
      if (allOpen) {
        std::string block = huffman.EncodeString(raster);
        fresh.Entries[index].SealedRaster = blowfish.EncryptString(block, newKey, false);
        Wipe(block);
        ++outcome.Resealed;
      }
      Wipe(raster);
    }
    return allOpen;
  });
  outcome.Saved = update.saved;
  return outcome;
}

}  // namespace mnemora
