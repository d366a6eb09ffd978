// Recovery beyond the plain move from one key to another: a vault holding
// entries under both keys, a vault cut short, a stop before the save, and the
// machine-key files rekey, verify and show read.

#include <gtest/gtest.h>

#include <string>

#include "common/Error.h"
#include "core/Keeper.h"
#include "core/Recovery.h"
#include "tests/support/FakeSurface.h"
#include "tests/support/ScratchFolder.h"

namespace mnemora {
namespace {

// Two different 64-character keys, one old and one new.
const std::string kOld(64, 'a');
const std::string kNew(64, 'b');

class RecoveryTest : public ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    file_ = At("data.mn");
  }
  // Each call opens a fresh Keeper over the file and loads it first, so the entries of earlier
  // calls stay; the ASSERT ends only this helper, not the test.
  void Add(const std::string& key, const std::string& title, const std::string& password) {
    Keeper keeper(file_, key);
    keeper.Load();
    ASSERT_TRUE(keeper.Add(title, password, surface_).saved);
  }

  std::filesystem::path file_;
  testing::FakeSurface surface_;
};

TEST_F(RecoveryTest, EntriesAlreadyUnderTheNewKeyAreKeptAsTheyAreAndCounted) {
  Add(kOld, "mail", "Alpha");
  // The vault now mixes entries under both keys.
  Add(kNew, "bank", "Beta");  // added after the move
  const Vault before = ReadExistingVault(file_);

  // Resealed counts entries moved from the old key; AlreadyUnderNewKey counts those that already
  // open under the new one.
  const RekeyOutcome outcome = RekeyVault(file_, kOld, kNew);
  EXPECT_TRUE(outcome.Saved);
  EXPECT_EQ(outcome.Resealed, 1);
  EXPECT_EQ(outcome.AlreadyUnderNewKey, 1);
  const Vault after = ReadExistingVault(file_);
  // The entry already under the new key keeps its exact bytes, while the first entry is sealed
  // anew.
  EXPECT_EQ(after.Entries[2].SealedRaster, before.Entries[2].SealedRaster);
  EXPECT_NE(after.Entries[1].SealedRaster, before.Entries[1].SealedRaster);
  for (const EntryCheck& check : VerifyEntries(after, kNew)) EXPECT_TRUE(check.Opens) << check.Index;

  // Again: nothing left to do, nothing written.
  const std::string bytes = Read(file_);
  // On a second run both entries are already under the new key, so nothing is saved and the bytes
  // stay.
  const RekeyOutcome again = RekeyVault(file_, kOld, kNew);
  EXPECT_FALSE(again.Saved);
  EXPECT_EQ(again.AlreadyUnderNewKey, 2);
  EXPECT_EQ(Read(file_), bytes);
}

TEST_F(RecoveryTest, AVaultCutShortOrAStopBeforeTheSaveWritesNothing) {
  Add(kOld, "mail", "Alpha");
  Add(kOld, "bank", "Beta");
  const std::string whole = Read(file_);
  // Removing the backup lets the last check show that a failed rekey makes no backup.
  std::filesystem::remove(VaultStore(file_).BackupFile());

  // The stop callback answers true, so the rekey stops before the save.
  const RekeyOutcome stopped = RekeyVault(file_, kOld, kNew, kVaultLockWait, [] { return true; });
  EXPECT_TRUE(stopped.Stopped);
  EXPECT_FALSE(stopped.Saved);
  EXPECT_EQ(Read(file_), whole);

  // Dropping the last 100 bytes cuts inside the last entry.
  Write(file_, whole.substr(0, whole.size() - 100));  // inside the last entry
  const RekeyOutcome cut = RekeyVault(file_, kOld, kNew);
  EXPECT_TRUE(cut.CutShort);
  EXPECT_FALSE(cut.Saved);
  EXPECT_EQ(Read(file_), whole.substr(0, whole.size() - 100));
  // Neither failed run made a backup.
  EXPECT_FALSE(std::filesystem::exists(VaultStore(file_).BackupFile()));
}

TEST_F(RecoveryTest, AMachineKeyFileHoldsSixtyFourHexDigitsOnOneLine) {
  // Mixed-case digits are accepted and returned in lower case.
  const std::string hex = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef";
  const std::string lower = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  struct Case {
    const char* name;
    std::string bytes;
    const char* fault;  // nullptr: read as `lower`
  };
  // One LF or CR LF may close the line. Byte positions count from 1: in "correct horse" the 'c' is
  // a hex digit and the 'o' at byte 2 is not; a lone CR sits at byte 65.
  const Case cases[] = {
      {"bare", hex, nullptr},
      {"LF", hex + "\n", nullptr},
      {"CR LF", hex + "\r\n", nullptr},
      {"byte-order mark", "\xEF\xBB\xBF" + hex + "\n", "byte-order mark"},
      {"second line", hex + "\n" + hex + "\n", "more than one line"},
      {"blank second line", hex + "\n\n", "more than one line"},
      {"63 digits", hex.substr(1) + "\n", "63 hexadecimal digits, not 64"},
      {"65 digits", hex + "0\n", "65 hexadecimal digits, not 64"},
      {"lone CR", hex + "\r", "not a hexadecimal digit (byte 65)"},
      {"space", " " + hex, "not a hexadecimal digit (byte 1)"},
      {"text", "correct horse\n", "not a hexadecimal digit (byte 2)"},
      {"empty", "", "it is empty"},
  };
  for (const Case& c : cases) {
    Write(At("key"), c.bytes);
    if (!c.fault) {
      EXPECT_EQ(ReadMachineKeyFile(At("key"), "test"), lower) << c.name;
      continue;
    }
    try {
      ReadMachineKeyFile(At("key"), "test");
      ADD_FAILURE() << c.name << " was taken for a key";
    } catch (const Error& e) {
      EXPECT_NE(e.Description().find(c.fault), std::string::npos) << c.name << ": " << e.Description();
      // The message quotes the file path.
      EXPECT_NE(e.Description().find("'" + At("key").string() + "'"), std::string::npos) << c.name;
    }
  }
}

TEST_F(RecoveryTest, KeyFilesAreRegularFilesOfAFewBytes) {
  // Exactly kKeyFileLimit bytes are read; one byte more throws.
  Write(At("key"), std::string(kKeyFileLimit, 'k'));
  EXPECT_EQ(ReadKeyFile(At("key"), "test").size(), kKeyFileLimit);
  Write(At("key"), std::string(kKeyFileLimit + 1, 'k'));
  EXPECT_THROW(ReadKeyFile(At("key"), "test"), Error);
  // A folder is refused by both readers.
  std::filesystem::create_directory(At("folder"));
  EXPECT_THROW(ReadKeyFile(At("folder"), "test"), Error);
  EXPECT_THROW(ReadMachineKeyFile(At("folder"), "test"), Error);
}

}  // namespace
}  // namespace mnemora
