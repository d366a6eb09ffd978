/*
 * Converts between a vault's bytes and the Vault structure, and derives the title list from it.
 * ParseVault wraps the bytes in a MemorySource and hands it to the same vault_format::Parse the
 * store uses. VaultBytes checks every field length and sizes the buffer before it writes the
 * header and the length-prefixed records. LiveEntryCount and ListTitles walk entries 1..LastIndex
 * and skip empty titles.
 */
#include "vault/Vault.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/Error.h"
#include "vault/VaultParse.h"

namespace mnemora {
namespace {

using vault_format::kMinRecordSize;
using vault_format::Quoted;

// An in-memory reader whose cursor at_ never passes the end: Read returns fewer bytes near the
// end, and Take is all or nothing.
class MemorySource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Length() const { return bytes_.size(); }
  std::size_t Read(char* to, std::size_t n) {
    const std::size_t got = std::min(n, bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, got, to);
    at_ += got;
    return got;
  }
  bool Take(std::string& out, std::size_t n) {
    // With 5 bytes left and n = 8, out is cleared and the cursor jumps to the end, so every later
    // read gets nothing.
    if (bytes_.size() - at_ < n) {
      out.clear();
      at_ = bytes_.size();
      return false;
    }
    out.assign(bytes_.data() + at_, n);
    at_ += n;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Lowest byte first: v = 0x1234 with bytes = 2 writes 0x34 then 0x12, and any higher bytes are
// dropped.
void PutLe(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void CheckField(const std::string& field, const char* what, std::size_t index, const std::string& name) {
  // Sizes up to 65534 pass; 65535 would not fit beside the limit the format keeps, so it raises.
  if (field.size() < kVaultFieldLimit) return;
  throw Error(kErrOverflow, "SaveVault",
              "Cannot save " + Quoted(name) + ": the " + what + " of entry " + std::to_string(index) + " is " +
                  std::to_string(field.size()) + " bytes long, and a field holds at most " +
                  std::to_string(kVaultFieldLimit - 1) + " bytes");
}

}  // namespace

std::int32_t HeaderLastIndex(const unsigned char* header) {
  return static_cast<std::int32_t>(vault_format::Le(header + 3, 4));
}

Vault ParseVault(std::string_view bytes, const std::string& name) {
  MemorySource source(bytes);
  return vault_format::Parse(source, name);
}

std::string VaultBytes(const Vault& vault, const std::string& name) {
  // Record 0 always exists, so an empty array is written as one blank record.
  const std::size_t records = std::max<std::size_t>(vault.Entries.size(), 1);
  // records - 1 becomes the header's signed 32-bit LastIndex, so it must fit in int32.
  if (records - 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw Error(kErrOverflow, "SaveVault", "Cannot save " + Quoted(name) + ": too many entries");
  }
  // Computed up front so that reserve allocates once.
  std::size_t size = kVaultHeaderSize + kMinRecordSize * records;
  for (std::size_t i = 0; i < vault.Entries.size(); ++i) {
    const auto& entry = vault.Entries[i];
    CheckField(entry.Title, "title", i, name);
    CheckField(entry.SealedRaster, "sealed field", i, name);
    size += entry.Title.size() + entry.SealedRaster.size();
  }
  std::string out;
  out.reserve(size);
  out += kVaultMagic;
  PutLe(out, static_cast<std::uint32_t>(records - 1), 4);
  for (const auto& entry : vault.Entries) {
    PutLe(out, static_cast<std::uint32_t>(entry.Title.size()), 2);
    out += entry.Title;
    PutLe(out, static_cast<std::uint32_t>(entry.SealedRaster.size()), 2);
    out += entry.SealedRaster;
  }
  // An empty Entries array still gets record 0, matching the LastIndex of 0 written above.
  if (vault.Entries.empty()) out.append(kMinRecordSize, '\0');
  return out;
}

std::size_t LiveEntryCount(const Vault& vault) {
  std::size_t live = 0;
  const auto last = static_cast<std::size_t>(vault.LastIndex());
  // Record 0 is never counted; an empty Entries gives LastIndex 0, so the loop does not run.
  for (std::size_t i = 1; i <= last; ++i) live += vault.Entries[i].Title.empty() ? 0 : 1;
  return live;
}

bool IsEmptyOrDamaged(const Vault& vault) { return vault.Entries.size() <= 1 || vault.CutShort || vault.NotAVault; }

TitleList ListTitles(const Vault& vault) {
  const auto last = static_cast<std::size_t>(vault.LastIndex());
  // Counted first, so that each list is allocated once rather than regrown.
  std::size_t shown = 0;
  for (std::size_t i = 1; i <= last; ++i) shown += vault.Entries[i].Title.empty() ? 0 : 1;
  TitleList list;
  list.Titles.reserve(shown);
  list.RowMap.reserve(shown);
  for (std::size_t i = 1; i <= last; ++i) {
    if (vault.Entries[i].Title.empty()) continue;
    list.Titles.push_back(vault.Entries[i].Title);
    // Entries {blank, "a", "", "b"} give Titles {"a", "b"} and RowMap {1, 3}.
    list.RowMap.push_back(static_cast<std::int32_t>(i));
  }
  return list;
}

}  // namespace mnemora
