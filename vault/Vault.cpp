#include "vault/Vault.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/Error.h"

namespace mnemora {
namespace {

constexpr std::size_t kMinRecordSize = 4;  // two zero lengths: a tombstone

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

constexpr char kLoadSource[] = "LoadVault";

[[noreturn]] void Damaged(const std::string& source, const std::string& name, const std::string& what) {
  throw Error(kErrBadFileFormat, source, "The vault file " + Quoted(name) + " is damaged: " + what);
}

class MemorySource final : public VaultSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Length() const override { return bytes_.size(); }
  std::size_t Read(char* to, std::size_t n) override {
    const std::size_t got = std::min(n, bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, got, to);
    at_ += got;
    return got;
  }
  bool Take(std::string& out, std::size_t n) override {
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

std::uint32_t Le(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Reads one length-prefixed field; false when the input ends before all of it,
// leaving the field blank (a cut field is not trusted in part).
bool ReadField(VaultSource& source, std::string& field) {
  unsigned char length[2];
  if (source.Read(reinterpret_cast<char*>(length), 2) != 2) return false;
  return source.Take(field, Le(length, 2));
}

void PutLe(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void CheckField(const std::string& field, const char* what, std::size_t index, const std::string& name) {
  if (field.size() < kVaultFieldLimit) return;
  throw Error(kErrOverflow, "SaveVault",
              "Cannot save " + Quoted(name) + ": the " + what + " of entry " + std::to_string(index) + " is " +
                  std::to_string(field.size()) + " bytes long, and a field holds at most " +
                  std::to_string(kVaultFieldLimit - 1) + " bytes");
}

}  // namespace

std::int32_t HeaderLastIndex(const unsigned char* header) { return static_cast<std::int32_t>(Le(header + 3, 4)); }

// The input's length bounds LastIndex before anything is allocated, since
// every record after record 0 takes at least four bytes.
Vault ParseVault(VaultSource& source, const std::string& name) {
  const std::uint64_t length = source.Length();
  unsigned char header[kVaultHeaderSize];
  const std::size_t got = source.Read(reinterpret_cast<char*>(header), kVaultHeaderSize);
  if (got == 0) return Vault{};  // an empty file is an empty vault
  if (got < kVaultHeaderSize) {
    Damaged(kLoadSource, name, "it is " + std::to_string(got) + " bytes long and ends inside its 7-byte header");
  }
  const auto last = HeaderLastIndex(header);
  if (last < 0) Damaged(kLoadSource, name, "its header gives a negative LastIndex (" + std::to_string(last) + ")");
  const std::uint64_t room = length < kVaultHeaderSize ? 0 : (length - kVaultHeaderSize) / kMinRecordSize;
  if (static_cast<std::uint64_t>(last) > room) {
    Damaged(kLoadSource, name,
            "its header gives LastIndex " + std::to_string(last) + ", but its " + std::to_string(length) +
                " bytes can hold at most " + std::to_string(room) + " records after record 0");
  }
  // All the entries at once, blank until read: growing the default one would
  // allocate twice.
  Vault vault{.Entries = std::vector<VaultEntry>(static_cast<std::size_t>(last) + 1)};
  vault.NotAVault = std::memcmp(header, kVaultMagic.data(), kVaultMagic.size()) != 0;
  for (auto& entry : vault.Entries) {
    if (!ReadField(source, entry.Title) || !ReadField(source, entry.SealedRaster)) {
      vault.CutShort = true;
      break;
    }
  }
  return vault;
}

Vault ParseVault(std::string_view bytes, const std::string& name) {
  MemorySource source(bytes);
  return ParseVault(source, name);
}

std::string VaultBytes(const Vault& vault, const std::string& name) {
  // Record 0 always exists, so an empty array is written as one blank record.
  const std::size_t records = std::max<std::size_t>(vault.Entries.size(), 1);
  if (records - 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw Error(kErrOverflow, "SaveVault", "Cannot save " + Quoted(name) + ": too many entries");
  }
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
  if (vault.Entries.empty()) out.append(kMinRecordSize, '\0');
  return out;
}

std::size_t LiveEntryCount(const Vault& vault) {
  std::size_t live = 0;
  const auto last = static_cast<std::size_t>(vault.LastIndex());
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
    list.RowMap.push_back(static_cast<std::int32_t>(i));
  }
  return list;
}

}  // namespace mnemora
