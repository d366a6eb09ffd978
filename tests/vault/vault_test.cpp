/*
 * Tests the vault file's byte layout and how it is loaded and saved. The layout is a 7-byte header
 * (three tag bytes, then LastIndex as four little-endian bytes), followed by records that each
 * hold a two-byte length and a title, then a two-byte length and a sealed field. The helpers Le,
 * Header and Record build the expected bytes by hand. The table-driven cases compare them with
 * what LoadVault, ParseVault, SaveVault and VaultBytes read or produce. The cases cover round
 * trips, files cut at any point, damaged headers, overlong fields, failed writes and paths that
 * cannot be opened.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/FileIo.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScratchFolder.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace mnemora {
namespace {
namespace fs = std::filesystem;

// Writes the low `bytes` bytes of v, least significant first; for example, Le(258, 2) gives 0x02
// then 0x01, and Le(1, 4) gives 0x01 then three zeros.
std::string Le(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}
// The cast keeps the two's-complement bits, so Header(-1) ends in four 0xFF bytes and
// Header(INT32_MIN) in 0x00 0x00 0x00 0x80.
std::string Header(std::int32_t last, std::string magic = std::string("MN\0", 3)) {
  return magic + Le(static_cast<std::uint32_t>(last), 4);
}
// Record("A", "a") is six bytes: 01 00 'A' 01 00 'a'.
std::string Record(const std::string& title, const std::string& sealed) {
  return Le(static_cast<std::uint32_t>(title.size()), 2) + title + Le(static_cast<std::uint32_t>(sealed.size()), 2) +
         sealed;
}
// Two zero lengths: a record with an empty title and an empty sealed field, which is how record 0
// and deleted entries are written.
const std::string kTombstone(4, '\0');

// Every byte value, as cipher output may hold.
std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// Each test works on data.mn inside the scratch folder that ScratchFolderTest provides through
// dir_.
class VaultTest : public ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    file_ = dir_ / "data.mn";
  }
  fs::path file_;
};

struct Expected {
  std::string title;
  std::string sealed;
};

// One row: the file's bytes (or none), the LastIndex expected, every entry including record 0, the
// RowMap ListTitles should give, and the two damage flags, which most rows leave false.
struct LoadCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no file at all
  std::int32_t lastIndex;
  std::vector<Expected> entries;
  std::vector<std::int32_t> rowMap;
  bool cutShort = false;
  bool notAVault = false;
};

TEST_F(VaultTest, LoadsWhatTheFileHolds) {
  // At 2456 bytes, both length bytes of this field are nonzero.
  const std::string frame(2456, '\x9c');
  const LoadCase cases[] = {
      {"no file", std::nullopt, 0, {{"", ""}}, {}},
      {"empty file", std::string(), 0, {{"", ""}}, {}},
      {"header only", Header(0), 0, {{"", ""}}, {}, true},  // record 0 is missing
      {"one entry", Header(1) + kTombstone + Record("Mail", frame), 1, {{"", ""}, {"Mail", frame}}, {1}},
      {"tag not checked", Header(1, "XY\x07") + kTombstone + Record("Mail", frame), 1,
       {{"", ""}, {"Mail", frame}}, {1}, false, true},
      // What a crash may leave: the right length, nothing but zero bytes.
      {"zero-filled", std::string(64, '\0'), 0, {{"", ""}}, {}, false, true},
      {"tombstone", Header(2) + kTombstone + kTombstone + Record("Bank", "s"), 2, {{"", ""}, {"", ""}, {"Bank", "s"}},
       {2}},
      {"empty title with sealed field", Header(2) + kTombstone + Record("", frame) + Record("B", "x"), 2,
       {{"", ""}, {"", frame}, {"B", "x"}}, {2}},
      {"every byte value", Header(1) + kTombstone + Record("\xc3\xa9t\xc3\xa9", AllBytes()), 1,
       {{"", ""}, {"\xc3\xa9t\xc3\xa9", AllBytes()}}, {1}},
      {"stale tail ignored", Header(1) + kTombstone + Record("A", "a") + std::string(40, '\x55'), 1,
       {{"", ""}, {"A", "a"}}, {1}},
      // Records cut off: what is missing stays blank, a cut field included.
      {"cut inside a sealed field", Header(3) + kTombstone + Record("A", "aaaa") + Record("B", "bbbb").substr(0, 6), 3,
       {{"", ""}, {"A", "aaaa"}, {"B", ""}, {"", ""}}, {1, 2}, true},
      {"cut inside a title", Header(3) + kTombstone + Record("A", "a") + Record("Bravo", "b").substr(0, 4), 3,
       {{"", ""}, {"A", "a"}, {"", ""}, {"", ""}}, {1}, true},
      {"cut inside a length", Header(3) + kTombstone + Record("A", "a") + std::string(6, '\x01') + "\x01", 3,
       {{"", ""}, {"A", "a"}, {"", ""}, {"", ""}}, {1}, true},
      {"nonblank record 0 kept, never listed", Header(1) + Record("zero", "z") + Record("one", "o"), 1,
       {{"zero", "z"}, {"one", "o"}}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file_);
    if (c.file) Write(file_, *c.file);
    const Vault vault = LoadVault(file_);
    // The expected LastIndex is always the entry count minus one, because record 0 is counted.
    EXPECT_EQ(vault.LastIndex(), c.lastIndex);
    ASSERT_EQ(vault.Entries.size(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(vault.Entries[i].Title, c.entries[i].title) << "entry " << i;
      EXPECT_EQ(vault.Entries[i].SealedRaster, c.entries[i].sealed) << "entry " << i;
    }
    // Only records from index 1 with a nonempty title are listed; "empty title with sealed field"
    // lists only record 2.
    EXPECT_EQ(ListTitles(vault).RowMap, c.rowMap);
    EXPECT_EQ(LiveEntryCount(vault), c.rowMap.size());
    EXPECT_EQ(vault.CutShort, c.cutShort);
    EXPECT_EQ(vault.NotAVault, c.notAVault);
    // Whatever holds no record beyond record 0, or is damaged, may have cost the backup's entries.
    EXPECT_EQ(IsEmptyOrDamaged(vault), c.lastIndex == 0 || c.cutShort || c.notAVault);
    // Loading never changes the file; a missing one is created empty.
    EXPECT_EQ(Read(file_), c.file.value_or(std::string()));
    // The in-memory parser must give the same shape; for "no file" it parses the empty string.
    EXPECT_EQ(ParseVault(c.file.value_or(std::string()), "x").Entries.size(), c.entries.size());
  }
}

TEST_F(VaultTest, FirstAddOnAnEmptyVault) {
  Vault vault = LoadVault(file_);
  EXPECT_EQ(fs::file_size(file_), 0u) << "the file stays empty until the first save";
  // The title is 8 bytes, so the expected size below is 7 + 4 + 10 + 2458 = 2479.
  const std::string title = "Mail \xe2\x82\xac";
  const std::string sealed(2456, '\0');
  vault.Entries.push_back({title, sealed});
  SaveVault(file_, vault);
  EXPECT_EQ(vault.LastIndex(), 1);
  EXPECT_EQ(fs::file_size(file_), 7u + 4u + (2u + title.size()) + (2u + sealed.size()));
  EXPECT_EQ(Read(file_), Header(1) + kTombstone + Record(title, sealed));
  // Only data.mn remains in the folder.
  EXPECT_EQ(EntriesInDir(), 1u) << "no temporary file may stay behind";
}

TEST_F(VaultTest, SaveWritesTheLayout) {
  struct SaveCase {
    const char* name;
    Vault vault;
    std::string bytes;
    std::int32_t lastIndex;
  };
  // Stands for a vault loaded from a file with the wrong tag; saving writes the right tag and
  // clears the flag.
  Vault loadedNotAVault;  // the tag is written back
  loadedNotAVault.NotAVault = true;
  loadedNotAVault.Entries.push_back({"A", "a"});
  Vault noEntries;
  // Even record 0 is removed, yet SaveVault writes it and puts it back, so Entries ends with size
  // 1.
  noEntries.Entries.clear();
  Vault withTombstone;
  // Entries 0 and 2 are default entries and are written as tombstones; entry 3 has an empty title
  // but its sealed field is kept in full.
  withTombstone.Entries = {{}, {"A", "a"}, {}, {"", "kept"}};
  const SaveCase cases[] = {
      {"fresh vault", Vault{}, Header(0) + kTombstone, 0},
      {"tag always written back", loadedNotAVault, Header(1) + kTombstone + Record("A", "a"), 1},
      {"record 0 always written", noEntries, Header(0) + kTombstone, 0},
      {"tombstone and empty title", withTombstone,
       Header(3) + kTombstone + Record("A", "a") + kTombstone + Record("", "kept"), 3},
  };
  // This is a copy, because the cases are const and SaveVault changes the vault it saves: it
  // clears NotAVault and restores a missing record 0, as the checks below expect.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    SaveVault(file_, c.vault);
    EXPECT_EQ(Read(file_), c.bytes);
    EXPECT_EQ(VaultBytes(c.vault, "x"), c.bytes);
    EXPECT_EQ(c.vault.LastIndex(), c.lastIndex);
    EXPECT_FALSE(c.vault.NotAVault);
    EXPECT_EQ(c.vault.Entries.size(), static_cast<std::size_t>(c.lastIndex) + 1);
  }
}

TEST_F(VaultTest, LoadThenSaveReproducesTheFile) {
  // The third file keeps a nonblank record 0 and two fields of 65,534 bytes, the largest length
  // that still saves, since 65,535 is refused.
  const std::string files[] = {
      Header(0) + kTombstone,
      Header(3) + kTombstone + Record("A", AllBytes()) + kTombstone + Record("", "sealed, no title"),
      Header(2) + Record("zero", "0") + Record(std::string(65534, 't'), std::string(65534, 's')) + Record("B", ""),
  };
  for (const auto& bytes : files) {
    Write(file_, bytes);
    Vault vault = LoadVault(file_);
    SaveVault(file_, vault);
    EXPECT_EQ(Read(file_), bytes);
  }
}

TEST_F(VaultTest, LargeVaultsLoadWholeAndCutAnywhere) {
  // Several hundred kilobytes, so fields straddle the reader's internal chunks.
  Vault vault;
  // A fixed seed gives the same field sizes and bytes on every run.
  std::mt19937 rng(6);
  for (int i = 1; i <= 120; ++i) {
    // Each sealed field stays below kVaultFieldLimit, so the save cannot overflow.
    std::string sealed(rng() % kVaultFieldLimit, '\0');
    for (auto& c : sealed) c = static_cast<char>(rng());
    // Every ninth entry has an empty title.
    vault.Entries.push_back({i % 9 == 0 ? "" : "Entry " + std::to_string(i), std::move(sealed)});
  }
  SaveVault(file_, vault);
  const std::string bytes = Read(file_);
  ASSERT_GT(bytes.size(), 1u << 20);
  const Vault loaded = LoadVault(file_);
  ASSERT_EQ(loaded.Entries.size(), vault.Entries.size());
  for (std::size_t i = 0; i < vault.Entries.size(); ++i) {
    EXPECT_EQ(loaded.Entries[i].Title, vault.Entries[i].Title) << i;
    EXPECT_EQ(loaded.Entries[i].SealedRaster, vault.Entries[i].SealedRaster) << i;
  }
  // Cut at any point, the file loads as far as it goes, exactly as its bytes read in memory.
  for (const std::size_t cut : {std::size_t{7 + 4 * 120}, std::size_t{(1u << 18) + 1}, bytes.size() / 2, bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    Write(file_, bytes.substr(0, cut));
    const Vault cutVault = LoadVault(file_);
    const Vault inMemory = ParseVault(bytes.substr(0, cut), "x");
    // Cutting the file never drops records; those past the cut come back blank.
    ASSERT_EQ(cutVault.Entries.size(), vault.Entries.size());
    std::size_t whole = 0;
    for (std::size_t i = 0; i < vault.Entries.size(); ++i) {
      EXPECT_EQ(cutVault.Entries[i].Title, inMemory.Entries[i].Title) << i;
      EXPECT_EQ(cutVault.Entries[i].SealedRaster, inMemory.Entries[i].SealedRaster) << i;
      if (cutVault.Entries[i].SealedRaster == vault.Entries[i].SealedRaster) ++whole;
    }
    // Walks the record ends: 7 header bytes, then 4 length bytes plus both fields per record.
    // Record 0 is empty, so it ends at 11, and a record counts as complete only if it ends at or
    // before the cut.
    std::size_t end = 7;
    std::size_t complete = 0;  // records that end before the cut
    for (const auto& entry : vault.Entries) {
      end += 4 + entry.Title.size() + entry.SealedRaster.size();
      if (end <= cut) ++complete;
    }
    EXPECT_EQ(whole, complete) << "the cut record and those after it stay blank";
  }
}

TEST_F(VaultTest, DeleteKeepsTheRecordAndDropsTheOldBytes) {
  Vault vault;
  vault.Entries = {{}, {"A", std::string(100, 'a')}, {"B", std::string(100, 'b')}, {"C", "c"}};
  SaveVault(file_, vault);
  vault = LoadVault(file_);
  // A default entry is saved as a tombstone, so LastIndex stays 3 while entry 2's 100 bytes leave
  // the file.
  vault.Entries[2] = VaultEntry{};
  SaveVault(file_, vault);
  // The file holds exactly the new content: no sealed bytes of entry 2 remain.
  const std::string expected = Header(3) + kTombstone + Record("A", std::string(100, 'a')) + kTombstone + Record("C", "c");
  EXPECT_EQ(Read(file_), expected);
  vault = LoadVault(file_);
  EXPECT_EQ(vault.LastIndex(), 3);
  EXPECT_EQ(ListTitles(vault).Titles, (std::vector<std::string>{"A", "C"}));
}

TEST_F(VaultTest, RowMapSkipsRecordZeroAndTombstones) {
  Vault vault;
  // Thirteen entries: record 0 plus records 1 to 12, of which 3 and 7 are not listed.
  vault.Entries.resize(13);
  vault.Entries[0].Title = "never listed";
  for (int i = 1; i <= 12; ++i) {
    if (i != 3 && i != 7) vault.Entries[i] = {"T" + std::to_string(i), "s"};
  }
  vault.Entries[7].SealedRaster = "an empty title hides a sealed field";
  SaveVault(file_, vault);
  const TitleList list = ListTitles(LoadVault(file_));
  EXPECT_EQ(list.RowMap, (std::vector<std::int32_t>{1, 2, 4, 5, 6, 8, 9, 10, 11, 12}));
  ASSERT_EQ(list.Titles.size(), 10u);
  for (std::size_t r = 0; r < list.Titles.size(); ++r) {
    // Each listed row maps back to its record index, for example row 2 to record 4.
    EXPECT_EQ(list.Titles[r], "T" + std::to_string(list.RowMap[r]));
  }
  EXPECT_TRUE(ListTitles(Vault{}).Titles.empty());
}

TEST_F(VaultTest, DamagedFilesAreRefusedAndLeftAlone) {
  // Records 1..LastIndex take at least four bytes each.
  const std::string body = kTombstone + Record("A", "a") + kTombstone;  // 3 records, 14 bytes
  struct DamagedCase {
    const char* name;
    std::string bytes;
    const char* what;
  };
  const DamagedCase cases[] = {
      {"1 byte", "M", "ends inside its 7-byte header"},
      {"6 bytes", std::string("MN\0\x01\0\0", 6), "ends inside its 7-byte header"},
      {"negative", Header(-1) + body, "negative LastIndex (-1)"},
      {"most negative", Header(INT32_MIN) + body, "negative LastIndex"},
      {"one more than fits", Header(4) + body, "LastIndex 4, but its 21 bytes can hold at most 3 records"},
      {"huge", Header(INT32_MAX) + body, "LastIndex 2147483647"},
      {"header only with entries", Header(1), "LastIndex 1, but its 7 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(file_, c.bytes);
    try {
      (void)LoadVault(file_);
      ADD_FAILURE() << "loaded";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), kErrBadFileFormat);
      EXPECT_EQ(e.Source(), "LoadVault");
      EXPECT_NE(e.Description().find(file_.string()), std::string::npos) << e.Description();
      EXPECT_NE(e.Description().find("damaged"), std::string::npos) << e.Description();
      EXPECT_NE(e.Description().find(c.what), std::string::npos) << e.Description();
    }
    // A refused file is left byte for byte as it was.
    EXPECT_EQ(Read(file_), c.bytes);
    EXPECT_THROW((void)ParseVault(c.bytes, "x"), Error);
  }
  // Without the tag it was never a vault: said so, not as an absurd header.
  for (const std::string notes : {std::string("Shopping: milk, bread, eggs\n"), std::string("ab")}) {
    Write(file_, notes);
    try {
      (void)LoadVault(file_);
      ADD_FAILURE() << "loaded";
    } catch (const Error& e) {
      EXPECT_EQ(e.Description(), "'" + file_.string() + "' is not a vault file");
    }
  }
  // The largest LastIndex the length allows loads, the records past the end blank.
  Write(file_, Header(3) + body.substr(0, 12));  // 19 bytes: room for records 1 to 3
  const Vault vault = LoadVault(file_);
  EXPECT_EQ(vault.LastIndex(), 3);
  EXPECT_EQ(vault.Entries[1].Title, "A");
  EXPECT_EQ(vault.Entries[3].Title, "");
}

TEST_F(VaultTest, FieldsTooLongForTheirLengthAreRefusedBeforeWriting) {
  struct LongCase {
    const char* name;
    VaultEntry entry;
    const char* what;
  };
  // 65,535 is refused even though it fits in two length bytes.
  const LongCase cases[] = {
      {"title", {std::string(65535, 't'), "s"}, "the title of entry 1 is 65535 bytes"},
      {"sealed field", {"T", std::string(65535, 's')}, "the sealed field of entry 1 is 65535 bytes"},
      {"far too long", {"T", std::string(70000, 's')}, "70000 bytes"},
  };
  const std::string old = Header(0) + kTombstone;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(file_, old);
    Vault vault;
    vault.Entries.push_back(c.entry);
    try {
      SaveVault(file_, vault);
      ADD_FAILURE() << "saved";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), kErrOverflow);
      EXPECT_EQ(e.Source(), "SaveVault");
      EXPECT_NE(e.Description().find(c.what), std::string::npos) << e.Description();
      EXPECT_NE(e.Description().find(file_.string()), std::string::npos) << e.Description();
    }
    // The error comes before anything is written: the old file stays, and no temporary file
    // appears.
    EXPECT_EQ(Read(file_), old);
    EXPECT_EQ(EntriesInDir(), 1u);
  }
}

TEST_F(VaultTest, FailedSaveLeavesTheOldFileWhole) {
  Vault vault;
  vault.Entries = {{}, {"A", std::string(2456, 'a')}};
  SaveVault(file_, vault);
  const std::string old = Read(file_);
  // Six hundred entries of about 2.5 KB each make a file far larger than the 64 KiB limit set
  // below.
  for (int i = 0; i < 600; ++i) vault.Entries.push_back({"E" + std::to_string(i), std::string(2456, 'e')});
  {
    // The limit lasts only for this block, so the checks after it can read the file back.
    const FileSizeLimit full(64 << 10);  // the disk fills inside the new file
    if (!full.Active()) GTEST_SKIP() << "no way to fill the disk here";
    EXPECT_THROW(SaveVault(file_, vault), Error);
  }
  EXPECT_EQ(Read(file_), old);
  EXPECT_EQ(EntriesInDir(), 1u) << "the temporary file is removed";
  EXPECT_EQ(LoadVault(file_).Entries.size(), 2u);
}


TEST_F(VaultTest, FilesThatCannotBeOpenedOrCreated) {
  struct OpenCase {
    const char* name;
    // Uses std::function so that LoadVault and ReadExistingVault fit the same row type.
    std::function<Vault(const fs::path&)> load;
    fs::path path;
    std::int32_t number;
  };
  fs::create_directories(dir_ / "folder");
  // LoadVault creates a missing file, but not inside a missing folder; ReadExistingVault never
  // creates one.
  const OpenCase cases[] = {
      {"load into a missing folder", LoadVault, dir_ / "missing" / "data.mn", kErrPathFileAccess},
      {"read a missing file", ReadExistingVault, dir_ / "data.mn", kErrFileNotFound},
      {"load a folder", LoadVault, dir_ / "folder", kErrPathFileAccess},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)c.load(c.path);
      ADD_FAILURE() << "loaded";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), c.number);
      EXPECT_NE(e.Description().find(c.path.string()), std::string::npos) << e.Description();
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "data.mn")) << "reading never creates the file";
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace mnemora
