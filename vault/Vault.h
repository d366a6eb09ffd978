#pragma once
// The vault's format: a header and records of title and sealed raster, parsed
// from bytes and laid out as bytes. Nothing here touches a file: VaultStore.h
// reads and writes them.
// Titles are UTF-8 bytes; sealed rasters are cipher bytes, never converted.
//
// Layout, all integers little-endian: three tag bytes (read, never checked,
// always written as "MN" and a zero byte), LastIndex as a signed 32-bit integer,
// then records 0..LastIndex, each a 16-bit title length, the title's bytes, a
// 16-bit sealed length and the sealed bytes. Bytes after the last record are
// ignored; a file cut off inside its records loads with the rest blank and is
// marked CutShort, and one whose tag is not "MN" and a zero byte (zero-filled by
// a crash, say) loads all the same and is marked NotAVault.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mnemora {

// The tag a vault file starts with.
inline constexpr std::string_view kVaultMagic{"MN\0", 3};
// The tag and LastIndex.
inline constexpr std::size_t kVaultHeaderSize = 7;

struct VaultEntry {
  std::string Title;         // empty marks a tombstone
  std::string SealedRaster;  // cipher frame bytes
};

struct Vault {
  std::vector<VaultEntry> Entries{1};  // records 0 .. LastIndex(); record 0 is blank
  // The file ended inside its records: the entries past the cut loaded blank.
  bool CutShort = false;
  // The file was not empty, but its first three bytes were not the tag: whatever
  // it held was read as a vault all the same.
  bool NotAVault = false;

  // The index of the last record, as the file's header gives it once saved: the
  // one measure of which entries there are (0 when there is none but record 0).
  std::int32_t LastIndex() const { return Entries.empty() ? 0 : static_cast<std::int32_t>(Entries.size() - 1); }
};

// The entries 1..LastIndex that have a title (those the list shows).
std::size_t LiveEntryCount(const Vault& vault);

// True when the vault holds no record after record 0 (it loaded from a missing,
// empty or header-only file) or was found damaged (CutShort, NotAVault): the
// vault's backup may then be the only good copy. A vault whose entries were all
// deleted still holds their records and is neither.
bool IsEmptyOrDamaged(const Vault& vault);

// A title or sealed field must be shorter than this to fit its 16-bit length.
inline constexpr std::size_t kVaultFieldLimit = 65535;

// The vault `bytes` hold, read exactly as a file of those bytes (the store reads
// files through the same parse). Empty input is an empty vault; a damaged header
// raises Error (kErrBadFileFormat, source "LoadVault"). `name` is the file's name
// for error descriptions.
Vault ParseVault(std::string_view bytes, const std::string& name);

// The LastIndex a header of kVaultHeaderSize bytes gives.
std::int32_t HeaderLastIndex(const unsigned char* header);

// The file content for `vault`. A field too long for its length raises Error
// (kErrOverflow, source "SaveVault"). `name` is the file's name for error
// descriptions.
std::string VaultBytes(const Vault& vault, const std::string& name);

// What the title list shows: the titles of entries 1..LastIndex that are not
// tombstones, and RowMap, the entry index of each row.
struct TitleList {
  std::vector<std::string> Titles;
  std::vector<std::int32_t> RowMap;
};
TitleList ListTitles(const Vault& vault);

}  // namespace mnemora
