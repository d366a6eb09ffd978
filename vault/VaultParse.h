#pragma once
// Inside vault/ only: the parse of the vault's format over any source of bytes
// (memory in Vault.cpp, a file read piece by piece in VaultStore.cpp), a
// template so that each source's small reads stay inlined. A source has
// Length(), Read(to, n) (up to n bytes, fewer only at the end) and Take(out, n)
// (false and `out` empty when fewer are left).

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/Error.h"
#include "vault/Vault.h"

namespace mnemora::vault_format {

constexpr std::size_t kMinRecordSize = 4;  // two zero lengths: a tombstone
constexpr char kLoadSource[] = "LoadVault";

inline std::string Quoted(const std::string& name) { return "'" + name + "'"; }

[[noreturn]] inline void Damaged(const std::string& source, const std::string& name, const std::string& what) {
  throw Error(kErrBadFileFormat, source, "The vault file " + Quoted(name) + " is damaged: " + what);
}

inline std::uint32_t Le(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Reads one length-prefixed field; false when the input ends before all of it,
// leaving the field blank (a cut field is not trusted in part).
template <class Source>
bool ReadField(Source& source, std::string& field) {
  unsigned char length[2];
  if (source.Read(reinterpret_cast<char*>(length), 2) != 2) return false;
  return source.Take(field, Le(length, 2));
}

// The input's length bounds LastIndex before anything is allocated, since
// every record after record 0 takes at least four bytes.
template <class Source>
Vault Parse(Source& source, const std::string& name) {
  const std::uint64_t length = source.Length();
  unsigned char header[kVaultHeaderSize];
  const std::size_t got = source.Read(reinterpret_cast<char*>(header), kVaultHeaderSize);
  if (got == 0) return Vault{};  // an empty file is an empty vault
  // A file that does not even start with the tag was never a vault: saying so
  // beats reporting the absurd header its first bytes would make.
  const bool tagged = std::memcmp(header, kVaultMagic.data(), std::min(got, kVaultMagic.size())) == 0;
  const auto refuse = [&](const std::string& what) {
    if (!tagged) throw Error(kErrBadFileFormat, kLoadSource, Quoted(name) + " is not a vault file");
    Damaged(kLoadSource, name, what);
  };
  if (got < kVaultHeaderSize) {
    refuse("it is " + std::to_string(got) + " bytes long and ends inside its 7-byte header");
  }
  const auto last = HeaderLastIndex(header);
  if (last < 0) refuse("its header gives a negative LastIndex (" + std::to_string(last) + ")");
  const std::uint64_t room = length < kVaultHeaderSize ? 0 : (length - kVaultHeaderSize) / kMinRecordSize;
  if (static_cast<std::uint64_t>(last) > room) {
    refuse("its header gives LastIndex " + std::to_string(last) + ", but its " + std::to_string(length) +
           " bytes can hold at most " + std::to_string(room) + " records after record 0");
  }
  // All the entries at once, blank until read: growing the default one would
  // allocate twice.
  Vault vault{.Entries = std::vector<VaultEntry>(static_cast<std::size_t>(last) + 1)};
  vault.NotAVault = !tagged;
  for (auto& entry : vault.Entries) {
    if (!ReadField(source, entry.Title) || !ReadField(source, entry.SealedRaster)) {
      vault.CutShort = true;
      break;
    }
  }
  return vault;
}

}  // namespace mnemora::vault_format
