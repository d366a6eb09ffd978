// Any bytes load as a vault or raise Error; what loads saves and reloads the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/Error.h"
#include "vault/Vault.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  mnemora::Vault vault;
  try {
    vault = mnemora::ParseVault(bytes, "fuzz");
  } catch (const mnemora::Error& e) {
    if (e.Number() != mnemora::kErrBadFileFormat) std::abort();
    return 0;
  }
  if (vault.Entries.size() != static_cast<std::size_t>(vault.Header.LastIndex) + 1) std::abort();
  (void)mnemora::ListTitles(vault);
  std::string saved;
  try {
    saved = mnemora::VaultBytes(vault, "fuzz");
  } catch (const mnemora::Error& e) {
    // Only a field of exactly 65,535 bytes loads but cannot be saved.
    if (e.Number() != mnemora::kErrOverflow) std::abort();
    return 0;
  }
  const mnemora::Vault again = mnemora::ParseVault(saved, "fuzz");
  if (again.Entries.size() != vault.Entries.size()) std::abort();
  for (std::size_t i = 0; i < vault.Entries.size(); ++i) {
    if (again.Entries[i].Title != vault.Entries[i].Title ||
        again.Entries[i].SealedRaster != vault.Entries[i].SealedRaster) {
      std::abort();
    }
  }
  // What this program writes, it reads back to the same bytes.
  if (mnemora::VaultBytes(again, "fuzz") != saved) std::abort();
  return 0;
}
