// The core against vaults under known keys, on a fake surface and a machine held
// in memory: the machine key, Add / Change / Delete / lookup, and the recovery
// operations verify and rekey.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/FileIo.h"
#include "core/Keeper.h"
#include "core/MachineKey.h"
#include "core/Recovery.h"
#include "picture/PasswordRaster.h"
#include "tests/support/FakeSurface.h"
#include "tests/support/MemoryPlatform.h"
#include "tests/support/ScratchFolder.h"

namespace mnemora {
namespace {

using testing::FakeSurface;

// SHA-256 of "305419896" and of "-1": machines with an empty BIOS version and
// volume serials 0x12345678 and 0xFFFFFFFF (sha256sum as the reference).
constexpr char kKeyA[] = "1d643a2085ed365b60e2250cc3acb0e3c0bbc648dd6841e6267861084dfbc47b";
// The serial 0xFFFFFFFF read as a signed 32-bit number is -1, which is why this digest is of "-1".
constexpr char kKeyB[] = "1bad6b8cf97131fceab8543e81f7757195fbb1d36b376ee994ad1cf17699c464";

// This is the raster a keeper is expected to seal for `password`; it is drawn on a surface of its
// own, so surface_ and its print count stay unchanged.
std::string SampleAlone(const std::string& password) {
  FakeSurface surface;
  return SamplePasswordRaster(surface, password);
}

// The raster of the first entry titled `title`, as the keeper opens it; empty
// when there is none or it does not open.
std::string RasterOf(Keeper& keeper, const std::string& title) {
  // The loop starts at 1 because stored title lists begin with an empty title at index 0, which is
  // never looked up as an entry.
  const Vault& vault = keeper.State();
  for (std::size_t i = 1; i < vault.Entries.size(); ++i) {
    if (vault.Entries[i].Title == title) return keeper.OpenEntry(static_cast<std::int32_t>(i)).value_or("");
  }
  return "";
}

// Opens a sealed raster under `key`; an empty string means it did not open.
std::string Opened(const std::string& key, const std::string& sealed) { return Sealer(key).Open(sealed).value_or(""); }

class KeeperTest : public ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    file_ = At("data.mn");
  }
  // Reads data.mn straight from disk, index 0 included, so it shows what was saved rather than a
  // keeper's cached state.
  std::vector<std::string> StoredTitles() const {
    std::vector<std::string> titles;
    for (const auto& entry : ReadExistingVault(file_).Entries) titles.push_back(entry.Title);
    return titles;
  }
  // A vault under key A: mail, a tombstone, bank, and a second "mail" made by Change.
  void MakeMixedVault() {
    Keeper keeper(file_, kKeyA);
    keeper.Load();
    keeper.Add("mail", "Alpha", surface_);
    keeper.Add("gone", "Beta", surface_);
    keeper.Add("bank", "Gamma", surface_);
    keeper.Add("other", "Delta", surface_);
    // Trace: the four Adds take indexes 1 to 4. Delete(2) leaves a tombstone at 2. Change(4)
    // retitles "other" to "mail" with Epsilon. The saved titles become "", mail, "", bank, mail.
    keeper.Delete(2);
    keeper.Change(4, "mail", "Epsilon", surface_);
  }

  std::filesystem::path file_;
  FakeSurface surface_;
};

TEST(MachineKeyTest, TheKeyOfAMachineIsTheDigestOfItsFirmwareTextAndVolumeSerial) {
  struct Case {
    std::uint32_t serial;
    const char* key;
  };
  for (const Case& c : {Case{0x12345678u, kKeyA}, Case{0xFFFFFFFFu, kKeyB}}) {
    MemoryPlatform machine;
    machine.SetVolumeSerial(c.serial);
    // Each case sets only the volume serial, so the two keys differ only by that serial.
    EXPECT_EQ(DeriveMachineKey(machine), c.key);
    // AccessCode must be the first four characters of the derived key.
    EXPECT_EQ(AccessCode(DeriveMachineKey(machine)), std::string(c.key, 4));
  }
}

TEST_F(KeeperTest, AddStoresTheSampledRasterSealedUnderTheKeyAndLookupFindsIt) {
  Keeper keeper(file_, kKeyA);
  keeper.Load();
  EXPECT_TRUE(keeper.Add("mail", "Alpha", surface_).saved);
  EXPECT_TRUE(keeper.Add("bank", "Beta", surface_).saved);
  EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"", "mail", "bank"}));
  EXPECT_EQ(RasterOf(keeper, "bank"), SampleAlone("Beta"));
  EXPECT_NE(SampleAlone("Alpha"), SampleAlone("Beta"));
  EXPECT_EQ(RasterOf(keeper, "nothing"), "");
  // RowMap maps each row of the title list to its vault index; here rows 0 and 1 map to entries 1
  // and 2.
  EXPECT_EQ(keeper.Titles().RowMap, (std::vector<std::int32_t>{1, 2}));

  // What is stored opens under the key in another Keeper.
  Keeper reader(file_, kKeyA);
  // A second keeper on the same file and key opens what the first one saved.
  reader.Load();
  EXPECT_EQ(RasterOf(reader, "mail"), SampleAlone("Alpha"));
}

// Titles compare exactly: case and a trailing space make a title free, and the empty title is
// never free. Add checks the title against a fresh load of the file, not against the keeper's
// cached list.
TEST_F(KeeperTest, TheTitleRuleIsExactAndCheckedOnTheFreshLoad) {
  Keeper keeper(file_, kKeyA);
  keeper.Load();
  keeper.Add("Mail", "x", surface_);
  EXPECT_FALSE(keeper.IsTitleFree(""));
  EXPECT_FALSE(keeper.IsTitleFree("Mail"));
  EXPECT_TRUE(keeper.IsTitleFree("mail"));
  EXPECT_TRUE(keeper.IsTitleFree("Mail "));

  // Another keeper adds "Bank"; this one has not loaded since.
  Keeper other(file_, kKeyA);
  other.Load();
  other.Add("Bank", "y", surface_);
  const std::string before = Read(file_);
  // IsTitleFree answers from this keeper's state, which predates other's Add, so "Bank" still
  // looks free.
  EXPECT_TRUE(keeper.IsTitleFree("Bank"));
  const int printsBefore = surface_.prints;
  const CommandOutcome outcome = keeper.Add("Bank", "z", surface_);
  EXPECT_TRUE(outcome.titleTaken);
  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(surface_.prints, printsBefore) << "nothing sampled for a refused title";
  EXPECT_EQ(Read(file_), before);
  // After the refusal the titles include "Bank", which shows that the freshly loaded vault
  // replaced the keeper's old state.
  EXPECT_EQ(keeper.Titles().Titles, (std::vector<std::string>{"Mail", "Bank"})) << "the fresh load is kept";
}

TEST_F(KeeperTest, ChangeAndDeleteActOnTheirOwnEntryAndKeepTombstones) {
  MakeMixedVault();
  Keeper keeper(file_, kKeyA);
  keeper.Load();
  EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"", "mail", "", "bank", "mail"}));
  // A tombstone keeps its slot with an empty title and an empty sealed raster, so later indexes do
  // not shift.
  EXPECT_EQ(ReadExistingVault(file_).Entries[2].SealedRaster, "");
  // The tombstone has no row: rows 0, 1 and 2 map to entries 1, 3 and 4.
  EXPECT_EQ(keeper.Titles().RowMap, (std::vector<std::int32_t>{1, 3, 4}));
  // Two entries titled "mail": lookup finds the lower index.
  EXPECT_EQ(RasterOf(keeper, "mail"), SampleAlone("Alpha"));
  // A deleted title can be added again, at the end.
  keeper.Add("gone", "Zeta", surface_);
  // The re-added title takes index 5, after the last one; the tombstone at 2 is not reused.
  EXPECT_EQ(keeper.State().LastIndex(), 5);
  EXPECT_EQ(RasterOf(keeper, "gone"), SampleAlone("Zeta"));
  // An index the file no longer holds is an error that changes nothing.
  const std::string before = Read(file_);
  // 9 lies beyond the last index and 0 is the reserved first slot; both throw, and the file stays
  // byte-identical.
  EXPECT_THROW(keeper.Change(9, "x", "y", surface_), Error);
  EXPECT_THROW(keeper.Delete(0), Error);
  EXPECT_EQ(Read(file_), before);
}

TEST_F(KeeperTest, APasswordTooWideOrAnEmptyTitleForChangeIsRefusedWithoutTouchingTheFile) {
  Keeper keeper(file_, kKeyA);
  keeper.Load();
  ASSERT_TRUE(keeper.Add("mail", "Alpha", surface_).saved);
  // kFittingBytes bytes just fit the drawing area and one byte more does not, which the two
  // asserts confirm before the refusals rely on it.
  const std::string fits(FakeSurface::kFittingBytes, 'x');
  const std::string tooWide = fits + "y";
  ASSERT_TRUE(FitsDrawingArea(surface_, fits));
  ASSERT_FALSE(FitsDrawingArea(surface_, tooWide));

  const struct {
    const char* name;
    std::function<CommandOutcome()> command;
    // The flag the outcome must raise; when the title is empty and the password too wide, only
    // titleEmpty is reported.
    bool tooWideRefused;
    bool emptyTitleRefused;
  } refusals[] = {
      {"Add, one byte too wide", [&] { return keeper.Add("bank", tooWide, surface_); }, true, false},
      {"Add, far too wide", [&] { return keeper.Add("bank", std::string(5000, 'z'), surface_); }, true, false},
      {"Change, too wide", [&] { return keeper.Change(1, "mail", tooWide, surface_); }, true, false},
      {"Change to an empty title", [&] { return keeper.Change(1, "", "Beta", surface_); }, false, true},
      {"Change to an empty title, too wide", [&] { return keeper.Change(1, "", tooWide, surface_); }, false, true},
  };
  for (const auto& c : refusals) {
    const std::string before = Read(file_);
    const int printsBefore = surface_.prints;
    const CommandOutcome outcome = c.command();
    EXPECT_FALSE(outcome.saved) << c.name;
    EXPECT_EQ(outcome.passwordTooWide, c.tooWideRefused) << c.name;
    EXPECT_EQ(outcome.titleEmpty, c.emptyTitleRefused) << c.name;
    EXPECT_FALSE(outcome.titleTaken) << c.name;
    EXPECT_EQ(Read(file_), before) << c.name << ": the vault file is byte-identical";
    EXPECT_EQ(surface_.prints, printsBefore) << c.name << ": nothing printed";
    EXPECT_EQ(keeper.Titles().Titles, std::vector<std::string>{"mail"}) << c.name;
    EXPECT_EQ(RasterOf(keeper, "mail"), SampleAlone("Alpha")) << c.name;
  }

  // What fits is stored whole, and Change still allows a title another entry has.
  ASSERT_TRUE(keeper.Add("bank", fits, surface_).saved);
  EXPECT_EQ(RasterOf(keeper, "bank"), SampleAlone(fits));
  const std::string otherFit(FakeSurface::kFittingBytes, 'w');
  // Unlike Add, Change accepts a title that another entry (here entry 1) already holds.
  const CommandOutcome changed = keeper.Change(2, "mail", otherFit, surface_);
  EXPECT_TRUE(changed.saved);
  EXPECT_FALSE(changed.titleEmpty || changed.passwordTooWide);
  EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"", "mail", "mail"}));
  // The raster is read from disk and opened with key A, so the check covers what was actually
  // saved.
  EXPECT_EQ(Opened(kKeyA, ReadExistingVault(file_).Entries[2].SealedRaster), SampleAlone(otherFit));
}

// Entry 5 is sealed under B in a vault otherwise sealed under A, and each key must open exactly
// its own entries; tombstone 2 has nothing to open and gets no check.
TEST_F(KeeperTest, VerifyTellsWhichEntriesAKeyOpens) {
  MakeMixedVault();
  // One more entry, sealed under key B.
  {
    Keeper b(file_, kKeyB);
    b.Load();
    b.Add("foreign", "Eta", surface_);
  }
  const Vault vault = ReadExistingVault(file_);
  struct Case {
    const char* key;
    std::vector<bool> opens;  // entries 1, 3, 4, 5; the tombstone is not listed
  };
  for (const Case& c : {Case{kKeyA, {true, true, true, false}}, Case{kKeyB, {false, false, false, true}}}) {
    const std::vector<EntryCheck> checks = VerifyEntries(vault, c.key);
    ASSERT_EQ(checks.size(), 4u);
    const std::vector<std::int32_t> indexes{1, 3, 4, 5};
    for (std::size_t i = 0; i < checks.size(); ++i) {
      EXPECT_EQ(checks[i].Index, indexes[i]);
      EXPECT_EQ(checks[i].Opens, c.opens[i]) << c.key << " entry " << indexes[i];
    }
    EXPECT_EQ(checks[3].Title, "foreign");
  }
}

TEST_F(KeeperTest, RekeyMovesEveryEntryToTheNewKeyAndBack) {
  MakeMixedVault();
  const std::string before = Read(file_);
  const Vault original = ReadExistingVault(file_);

  const RekeyOutcome there = RekeyVault(file_, kKeyA, kKeyB);
  EXPECT_TRUE(there.Saved);
  // The three live entries 1, 3 and 4 are resealed, and the tombstone is not counted.
  EXPECT_EQ(there.Resealed, 3);
  EXPECT_TRUE(there.Failing.empty());
  // Before rewriting, the rekey leaves the file exactly as it was in the backup.
  EXPECT_EQ(Read(VaultStore(file_).BackupFile()), before);
  const Vault moved = ReadExistingVault(file_);
  ASSERT_EQ(moved.Entries.size(), original.Entries.size());
  EXPECT_EQ(moved.LastIndex(), original.LastIndex());
  for (std::size_t i = 0; i < moved.Entries.size(); ++i) {
    EXPECT_EQ(moved.Entries[i].Title, original.Entries[i].Title) << i;
    // Titles, tombstones and LastIndex stay as they were; only the sealed rasters change.
    EXPECT_EQ(moved.Entries[i].SealedRaster.empty(), original.Entries[i].SealedRaster.empty()) << i;
  }
  Keeper underB(file_, kKeyB);
  underB.Load();
  EXPECT_EQ(RasterOf(underB, "mail"), SampleAlone("Alpha"));
  EXPECT_EQ(RasterOf(underB, "bank"), SampleAlone("Gamma"));
  // Entry 4 is checked by index because RasterOf would find entry 1, the other "mail", first.
  EXPECT_EQ(Opened(kKeyB, moved.Entries[4].SealedRaster), SampleAlone("Epsilon"));

  // Swapping the keys moves every entry back under A.
  EXPECT_TRUE(RekeyVault(file_, kKeyB, kKeyA).Saved);
  Keeper underA(file_, kKeyA);
  underA.Load();
  EXPECT_EQ(RasterOf(underA, "bank"), SampleAlone("Gamma"));
}

TEST_F(KeeperTest, RekeyWithAWrongOldKeyNamesTheFailingEntriesAndWritesNothing) {
  MakeMixedVault();
  const std::string before = Read(file_);
  const std::string backup = Read(VaultStore(file_).BackupFile());
  // Neither the old key nor the new one opens them.
  const RekeyOutcome outcome = RekeyVault(file_, kKeyB, std::string(64, 'c'));
  // Key B opens none of the live entries, so all three fail in index order (1, 3, 4, which makes
  // "bank" the second); with any failure, neither the vault nor its backup is written.
  EXPECT_FALSE(outcome.Saved);
  EXPECT_EQ(outcome.Resealed, 0);
  ASSERT_EQ(outcome.Failing.size(), 3u);
  EXPECT_EQ(outcome.Failing[0].Index, 1);
  EXPECT_EQ(outcome.Failing[1].Title, "bank");
  EXPECT_EQ(Read(file_), before);
  EXPECT_EQ(Read(VaultStore(file_).BackupFile()), backup);
  // A missing vault is an error, not an empty vault to rekey.
  EXPECT_THROW(RekeyVault(At("missing.mn"), kKeyA, kKeyB), Error);
}

// Exactly one trailing LF or CRLF is removed: a lone CR stays, and of two LFs only the last one
// goes. A file holding nothing but a line end leaves an empty key and is an error, as is a missing
// file.
TEST_F(KeeperTest, AKeyFileHoldsTheKeyWithOneLineEndAllowed) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string key;
  };
  const Case cases[] = {
      {"bare", "abc", "abc"},         {"newline", "abc\n", "abc"},       {"crlf", "abc\r\n", "abc"},
      {"lone cr kept", "abc\r", "abc\r"}, {"one end only", "abc\n\n", "abc\n"},
  };
  for (const Case& c : cases) {
    Write(At("key"), c.bytes);
    EXPECT_EQ(ReadKeyFile(At("key"), "test"), c.key) << c.name;
  }
  Write(At("key"), "\n");
  EXPECT_THROW(ReadKeyFile(At("key"), "test"), Error);
  EXPECT_THROW(ReadKeyFile(At("none"), "test"), Error);
}

}  // namespace
}  // namespace mnemora
