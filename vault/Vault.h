#pragma once
// The vault file "data.mn": a header and records of title and sealed raster.
// Titles are UTF-8 bytes; sealed rasters are cipher bytes, never converted.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mnemora {

struct VaultHeader {
  std::string Magic = std::string("MN\0", 3);
  std::int32_t LastIndex = 0;
};

struct VaultEntry {
  std::string Title;         // empty marks a tombstone
  std::string SealedRaster;  // cipher frame bytes
};

struct Vault {
  VaultHeader Header;
  std::vector<VaultEntry> Entries{1};  // indexes 0 .. LastIndex; record 0 is blank
};

// Reads the file (creating it empty when missing). A damaged file raises Error.
Vault LoadVault(const std::filesystem::path& file);

// Sets LastIndex from the entries and replaces the file atomically and durably.
void SaveVault(const std::filesystem::path& file, Vault& vault);

// What the title list shows: the titles of entries 1..LastIndex that are not
// tombstones, and RowMap, the entry index of each row.
struct TitleList {
  std::vector<std::string> Titles;
  std::vector<std::int32_t> RowMap;
};
TitleList ListTitles(const Vault& vault);

}  // namespace mnemora
