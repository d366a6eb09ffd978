// The vault's safe keeping: modes, links, read-only files, the lock, the backup,
// the damaged copy, stale temporary files and where the vault lives.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/FileIo.h"
#include "tests/vault/VaultStoreTest.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace mnemora {
namespace {
namespace fs = std::filesystem;

TEST_F(VaultStoreTest, AnUpdateLoadsAfreshSavesAndKeepsThePreviousFileAsBackup) {
  const VaultStore store(file_);
  store.Load();
  EXPECT_FALSE(Append(store, "Mail").damagedCopy.has_filename());
  const std::string afterFirst = Read(file_);
  // Another writer's entry appears in the file between two commands of ours.
  Vault other = ReadExistingVault(file_);
  other.Entries.push_back({"Bank", "x"});
  SaveVault(file_, other);
  const std::string beforeSecond = Read(file_);

  Append(store, "Shop");
  EXPECT_EQ(Titles(ReadExistingVault(file_)), (std::vector<std::string>{"Mail", "Bank", "Shop"}));
  EXPECT_EQ(Read(store.BackupFile()), beforeSecond);
  EXPECT_NE(afterFirst, beforeSecond);

  // A change that declines leaves every file as it was.
  Vault vault;
  EXPECT_FALSE(store.Update(vault, [](Vault&) { return false; }).saved);
  EXPECT_EQ(Titles(vault), (std::vector<std::string>{"Mail", "Bank", "Shop"}));
  EXPECT_EQ(Read(store.BackupFile()), beforeSecond);
}

TEST_F(VaultStoreTest, CutShortFileIsKeptAsADamagedCopyBeforeTheFirstSave) {
  // LastIndex 2, but the file ends inside record 2.
  Vault whole;
  whole.Entries.push_back({"Mail", std::string(50, 's')});
  whole.Entries.push_back({"Bank", std::string(50, 't')});
  const std::string full = VaultBytes(whole, "x");
  const std::string cut = full.substr(0, full.size() - 10);
  Write(file_, cut);
  const VaultStore store(file_);
  EXPECT_TRUE(store.Load().CutShort);

  const VaultUpdate first = Append(store, "Shop");
  ASSERT_TRUE(first.damagedCopy.has_filename());
  EXPECT_EQ(first.damagedCopy.parent_path(), dir_);
  EXPECT_EQ(first.damagedCopy.filename().string().rfind("data.mn.damaged-", 0), 0u) << first.damagedCopy;
  EXPECT_EQ(Read(first.damagedCopy), cut);
  EXPECT_FALSE(store.Load().CutShort);
  // The next save finds a whole file and keeps no further copy.
  EXPECT_FALSE(Append(store, "Post").damagedCopy.has_filename());
  EXPECT_EQ(NamesStartingWith(dir_, "data.mn.damaged-").size(), 1u);
}

// What a crash or a full disk may leave as the vault, beside a good backup.
struct LostVaultCase {
  const char* name;
  std::optional<std::string> bytes;  // nullopt: no file
  bool damaged;                      // kept as a damaged copy before the save
  const char* state;                 // as the warning says it
};

TEST_F(VaultStoreTest, AnEmptyOrDamagedVaultNeverCostsTheBackupItsEntries) {
  const std::string good = VaultOf({"Mail", "Bank", "Shop"});
  const LostVaultCase cases[] = {
      {"missing", std::nullopt, false, "is empty"},
      {"empty", std::string(), false, "is empty"},
      {"header only", std::string("MN\0\0\0\0\0\0\0\0\0", 11), false, "is empty"},
      {"zero-filled", std::string(good.size(), '\0'), true, "is damaged (it does not start as a vault file does)"},
      {"cut short", good.substr(0, good.size() - 20), true, "is damaged (cut short)"},
  };
  for (const LostVaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : NamesStartingWith(dir_, "data.mn")) fs::remove(At(name));
    Write(At("data.mn.bak"), good);
    if (c.bytes) Write(file_, *c.bytes);
    const VaultStore store(file_);
    const Vault loaded = store.Load();
    EXPECT_TRUE(IsEmptyOrDamaged(loaded));
    EXPECT_EQ(store.BackupEntryCount(), 3u);
    EXPECT_EQ(BackupWarning(store, loaded), "The vault file '" + file_.string() + "' " + c.state + ", but its backup '" +
                                                At("data.mn.bak").string() +
                                                "' holds 3 entries; copy the backup over the vault to restore them.");

    const VaultUpdate update = Append(store, "Post");
    EXPECT_EQ(Read(store.BackupFile()), good) << "the backup keeps its entries";
    EXPECT_EQ(update.damagedCopy.empty(), !c.damaged);
    if (c.damaged) {
      EXPECT_EQ(Read(update.damagedCopy), *c.bytes);
    }
    EXPECT_EQ(Titles(store.Load()).back(), "Post");
    EXPECT_EQ(BackupWarning(store, store.Load()), "") << "a vault with entries raises no warning";
  }
}

TEST_F(VaultStoreTest, AVaultStartedAfreshKeepsTheOldBackupUntilItOutgrowsIt) {
  const std::string good = VaultOf({"Mail", "Bank"});
  Write(At("data.mn.bak"), good);
  const VaultStore store(file_);
  store.Load();  // the vault was lost: it starts empty
  Append(store, "One");
  Append(store, "Two");  // a vault with as many records as the backup may replace it
  EXPECT_EQ(Read(store.BackupFile()), good);
  const std::string withTwo = Read(file_);
  Append(store, "Three");
  EXPECT_EQ(Read(store.BackupFile()), withTwo);
}

TEST_F(VaultStoreTest, ABackupWithoutEntriesIsReplacedAsUsual) {
  const VaultStore store(file_);
  // Backups that count no entries: none, empty, only deleted ones, not a vault at all.
  const std::optional<std::string> backups[] = {std::nullopt, std::string(), VaultOf({""}), std::string(40, '\x7f')};
  for (const auto& backup : backups) {
    fs::remove(store.BackupFile());
    if (backup) Write(store.BackupFile(), *backup);
    EXPECT_EQ(store.BackupEntryCount(), 0u);
    Write(file_, "");
    EXPECT_EQ(BackupWarning(store, store.Load()), "");
    Append(store, "Mail");
    EXPECT_EQ(Read(store.BackupFile()), "") << "the empty vault became the backup";
  }
}

TEST_F(VaultStoreTest, RestoringTheBackupKeepsTheDamagedVaultAside) {
  const std::string good = VaultOf({"Mail", "Bank"});
  const std::string zeros(good.size(), '\0');
  Write(At("data.mn.bak"), good);
  Write(file_, zeros);
  const VaultStore store(file_);
  const fs::path kept = store.RestoreBackup();
  EXPECT_EQ(kept.parent_path(), dir_);
  EXPECT_EQ(kept.filename().string().rfind("data.mn.damaged-", 0), 0u) << kept;
  EXPECT_EQ(Read(kept), zeros);
  EXPECT_EQ(Read(file_), good);
  EXPECT_EQ(Read(store.BackupFile()), good) << "the backup stays";
  EXPECT_EQ(BackupWarning(store, store.Load()), "");

  // An empty vault has nothing worth keeping.
  Write(file_, "");
  EXPECT_TRUE(store.RestoreBackup().empty());
  EXPECT_EQ(Read(file_), good);
  EXPECT_EQ(NamesStartingWith(dir_, "data.mn.damaged-").size(), 1u);
}

TEST_F(VaultStoreTest, AMissingOrDamagedBackupIsNotRestored) {
  const VaultStore store(file_);
  Write(file_, "");
  struct Case {
    const char* name;
    std::optional<std::string> backup;
    std::int32_t number;
  };
  const std::string good = VaultOf({"Mail"});
  const Case cases[] = {
      {"missing", std::nullopt, kErrFileNotFound},
      {"ends inside its header", good.substr(0, 5), kErrBadFileFormat},
      {"LastIndex beyond its length", good.substr(0, 7), kErrBadFileFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(store.BackupFile());
    if (c.backup) Write(store.BackupFile(), *c.backup);
    try {
      store.RestoreBackup();
      ADD_FAILURE() << "restored";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), c.number) << e.Description();
      EXPECT_NE(e.Description().find("data.mn.bak"), std::string::npos) << e.Description();
    }
    EXPECT_EQ(Read(file_), "");
    EXPECT_TRUE(NamesStartingWith(dir_, "data.mn.damaged-").empty());
  }
}

TEST_F(VaultStoreTest, StaleTemporaryFilesOfOurNamingGoAtTheNextSave) {
  const VaultStore store(file_);
  Append(store, "Mail");
  const std::string whole = Read(file_);
  // What a save killed before its rename leaves: a full copy under a temporary name.
  Write(At("data.mn.tmp-0123456789abcdef"), whole);
  Write(At("data.mn.tmp-notours"), "keep");
  Write(At("other.tmp-0123456789abcdef"), "keep");
  EXPECT_EQ(Read(file_), whole);
  Append(store, "Bank");
  EXPECT_FALSE(SomethingAt(At("data.mn.tmp-0123456789abcdef")));
  EXPECT_TRUE(SomethingAt(At("data.mn.tmp-notours")));
  EXPECT_TRUE(SomethingAt(At("other.tmp-0123456789abcdef")));
}

TEST_F(VaultStoreTest, ASecondHolderOfTheLockWaitsABoundedTimeThenGetsAClearError) {
  const VaultStore store(file_, std::chrono::milliseconds(100));
  Append(store, "Mail");
  const std::string before = Read(file_);
  const FileLock held(store.LockFile(), std::chrono::milliseconds(0), "test", "busy");
  try {
    Append(store, "Bank");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.Description().find("is being changed by another window or program"), std::string::npos)
        << e.Description();
  }
  EXPECT_EQ(Read(file_), before);
}

}  // namespace
}  // namespace mnemora
