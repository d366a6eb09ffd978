// Any bytes load as a vault or raise Error; what loads saves and reloads the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/Error.h"
#include "vault/Vault.h"

namespace {

const std::string kName = "fuzz";

// The vault `bytes` hold, or none when they raise the damaged-file Error.
std::optional<mnemora::Vault> Load(std::string_view bytes) {
  try {
    return mnemora::ParseVault(bytes, kName);
  } catch (const mnemora::Error& e) {
    if (e.Number() != mnemora::kErrBadFileFormat) std::abort();
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<mnemora::Vault> loaded = Load(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!loaded) return 0;
  const mnemora::Vault& vault = *loaded;
  // Every record the header announces is there, read or left blank.
  const std::size_t announced =
      size < mnemora::kVaultHeaderSize ? 0 : static_cast<std::size_t>(mnemora::HeaderLastIndex(data));
  if (vault.Entries.size() != announced + 1) std::abort();
  (void)mnemora::ListTitles(vault);
  std::string saved;
  try {
    saved = mnemora::VaultBytes(vault, kName);
  } catch (const mnemora::Error& e) {
    // Only a field of exactly 65,535 bytes loads but cannot be saved.
    if (e.Number() != mnemora::kErrOverflow) std::abort();
    return 0;
  }
  const mnemora::Vault again = mnemora::ParseVault(saved, kName);
  if (again.Entries.size() != vault.Entries.size()) std::abort();
  for (std::size_t i = 0; i < vault.Entries.size(); ++i) {
    if (again.Entries[i].Title != vault.Entries[i].Title ||
        again.Entries[i].SealedRaster != vault.Entries[i].SealedRaster) {
      std::abort();
    }
  }
  // What this program writes, it reads back to the same bytes.
  if (mnemora::VaultBytes(again, kName) != saved) std::abort();
  return 0;
}
