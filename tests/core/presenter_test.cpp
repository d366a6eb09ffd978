// The window workflow on a window held in memory: login, the commands and
// selection with their refusals and messages, what a busy, foreign or damaged
// vault does, and what stays unwritten. The vault is a real file in a scratch
// folder; the machine is held in memory.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/FileIo.h"
#include "core/KeeperPresenter.h"
#include "core/MachineKey.h"
#include "core/Sealer.h"
#include "picture/PasswordRaster.h"
#include "tests/support/FakeKeeperView.h"
#include "tests/support/MemoryPlatform.h"
#include "tests/support/ScratchFolder.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace mnemora {
namespace {

namespace fs = std::filesystem;
using testing::FakeKeeperView;
using testing::FakeSurface;
using testing::MemorySettings;
using Kind = testing::ViewDialog::Kind;

// Add shows this same text for an empty title as for a taken one; see
// AddRefusesATakenOrEmptyTitle.
constexpr char kTitleTaken[] = "Password with this description is already used";
// Given to every presenter and to the test's FileLock as the wait, so the busy-vault case gives up
// after a short time.
constexpr std::chrono::milliseconds kShortWait{50};

// Drawing on a fresh FakeSurface makes the raster depend on the password alone, giving the
// expected picture that the tests compare against.
std::string SampleAlone(const std::string& password) {
  FakeSurface surface;
  return SamplePasswordRaster(surface, password);
}

// What the surface shows, read back on the raster's grid.
std::string GridOf(const PictureSurface& surface) {
  // Each of the kRasterLength grid points becomes '0' where the surface reads 0 and '1' otherwise,
  // so a blank white surface reads as all '1'.
  std::string raster;
  for (int k = 0; k < kRasterLength; ++k) {
    const TwipPoint p = RasterGridPoint(k);
    raster.push_back(surface.ReadPoint(p.X, p.Y) == 0 ? '0' : '1');
  }
  return raster;
}

// One window: a view, its settings and a presenter on a machine.
struct Window {
  // The chooser lambda captures this and counts its calls in vaultChosen, showing whether the
  // presenter ever asked for the vault path; a Window must therefore stay at one address, which is
  // why Open hands it out through unique_ptr.
  Window(MemoryPlatform& machine, MemorySettings& settings, fs::path vault)
      : presenter(view, settings, &machine, [this, vault] {
          ++vaultChosen;
          return vault;
        }, kShortWait) {}

  // Type only fills the boxes; the caller presses the command.
  void Type(const std::string& title, const std::string& password) {
    view.title = title;
    view.password = password;
  }
  void Add(const std::string& title, const std::string& password) {
    Type(title, password);
    presenter.Add();
  }
  // Choose sets the selection in the view, then Select tells the presenter, as a click would.
  void Select(int row) {
    view.Choose(row);
    presenter.Select();
  }

  FakeKeeperView view;
  KeeperPresenter presenter;
  int vaultChosen = 0;
};

class PresenterTest : public ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    // The machines differ only in volume serial, which is enough to give them different keys, so
    // entries sealed under keyB_ do not open on machine A.
    machineA_.SetVolumeSerial(0x12345678u);
    machineB_.SetVolumeSerial(0xFFFFFFFFu);
    keyA_ = DeriveMachineKey(machineA_);
    keyB_ = DeriveMachineKey(machineB_);
  }

  fs::path Vault() const { return At("data.mn"); }
  mnemora::Vault Stored() const { return ReadExistingVault(Vault()); }

  // A later start on machine A with the right code; the window is open.
  // `yesNo` answers the Yes/No boxes of start-up.
  std::unique_ptr<Window> Open(MemoryPlatform* machine = nullptr, std::deque<bool> yesNo = {}) {
    // A null machine means machine A.
    MemoryPlatform& on = machine ? *machine : machineA_;
    // With the marker set, Start treats this as a later run and asks for the code, rather than
    // showing it as on a first run.
    settings_.values["Mnemora/Pass/Value"] = "1";
    auto window = std::make_unique<Window>(on, settings_, Vault());
    // The only login answer is the right code for this machine, so Start must succeed.
    window->view.answers = {AccessCode(DeriveMachineKey(on))};
    window->view.yesNo = std::move(yesNo);
    EXPECT_TRUE(window->presenter.Start());
    return window;
  }

  // A vault of these titles, each sealed under `key` with the picture of its password.
  void WriteVault(const fs::path& file, const std::string& key,
                  const std::vector<std::pair<std::string, std::string>>& entries) const {
    // Sealing here, without the presenter, lets a vault hold entries under another machine's key.
    Sealer sealer(key);
    mnemora::Vault vault;
    for (const auto& [title, password] : entries) {
      vault.Entries.push_back({title, sealer.Seal(SampleAlone(password))});
    }
    SaveVault(file, vault);
  }

  MemoryPlatform machineA_;
  MemoryPlatform machineB_;
  std::string keyA_;
  std::string keyB_;
  MemorySettings settings_;
};

TEST_F(PresenterTest, NothingIsCreatedBeforeTheLoginSucceeds) {
  const fs::path vault = Vault();
  struct Case {
    const char* name;
    std::vector<std::string> answers;  // none: Cancel
    bool opens;
  };
  // The capitalised code is tied to machine A's serial set in SetUp; a different serial gives a
  // different key and breaks this case. The spaced case shows that the answer is not trimmed.
  const Case cases[] = {
      {"cancel", {}, false},
      {"wrong code", {"zzzz"}, false},
      {"code with a space", {AccessCode(keyA_) + " "}, false},
      {"right code in capitals", {"1D64"}, true},
  };
  for (const Case& c : cases) {
    settings_.values["Mnemora/Pass/Value"] = "1";
    Window w(machineA_, settings_, vault);
    w.view.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(w.presenter.Start(), c.opens) << c.name;
    // On a failed login no other box follows, the vault path is never asked for, and the window
    // closes with 0.
    ASSERT_EQ(w.view.dialogs.size(), 1u) << c.name << ": only the login";
    EXPECT_EQ(w.view.Last().kind, Kind::Input);
    EXPECT_EQ(w.view.Last().title, "Login");
    EXPECT_TRUE(w.view.Last().masked);
    EXPECT_EQ(w.vaultChosen, c.opens ? 1 : 0) << c.name;
    EXPECT_EQ(fs::exists(vault), c.opens) << c.name;
    if (!c.opens) {
      EXPECT_TRUE(w.view.closed) << c.name;
      EXPECT_EQ(w.view.closedWith, 0) << c.name;
    }
  }
}

TEST_F(PresenterTest, TheFirstRunShowsTheCodeTwiceAndRecordsOnlyTheMarker) {
  // No marker is set yet, so this is a first run and no login is asked.
  Window w(machineA_, settings_, Vault());
  ASSERT_TRUE(w.presenter.Start());
  const std::string code = AccessCode(keyA_);
  ASSERT_EQ(w.view.dialogs.size(), 2u);
  EXPECT_EQ(w.view.dialogs[0].text,
            "Your password for this program is '" + code + "'. Please save this info!!! This text is VERY CONFIDENCIAL");
  EXPECT_EQ(w.view.dialogs[1].text, "YOU PASS IS: '" + code + "'. SAVE IT PLEASE!!!");
  for (const auto& box : w.view.dialogs) EXPECT_EQ(box.title, "CONFIDENCIAL INFO");
  // The settings gain only the marker; the code itself is never written there.
  EXPECT_EQ(settings_.values, (std::map<std::string, std::string>{{"Mnemora/Pass/Value", "1"}}));
  EXPECT_TRUE(w.view.rows.empty());
}

TEST_F(PresenterTest, EachRowShowsItsOwnEntryAlsoUnderOneTitle) {
  // Two entries share "mail", so rows must map to entries by position, not by title.
  WriteVault(Vault(), keyA_, {{"mail", "First"}, {"bank", "Second"}, {"mail", "Third"}});
  auto w = Open();
  ASSERT_EQ(w->view.rows, (std::vector<std::string>{"mail", "bank", "mail"}));
  // Row 2 must show the third entry's picture, not the first "mail" one.
  w->Select(2);
  EXPECT_EQ(w->view.title, "mail");
  EXPECT_EQ(GridOf(w->view.surface), SampleAlone("Third"));
  w->Select(0);
  EXPECT_EQ(GridOf(w->view.surface), SampleAlone("First"));
}

TEST_F(PresenterTest, ChangeWithAnEmptyBoxKeepsThePictureAndASavedPasswordLeavesItsBox) {
  auto w = Open();
  w->Add("x", "1");
  // A successful Add empties the password box.
  EXPECT_EQ(w->view.password, "") << "emptied after Add";
  w->Add("y", "2");
  // Select x and rename it with the box empty: its picture stays "1".
  w->Select(0);
  w->view.title = "x renamed";
  w->presenter.Change();
  mnemora::Vault stored = Stored();
  // Entries[1] and Entries[2] hold the first and second entries added, x and y.
  EXPECT_EQ(stored.Entries[1].Title, "x renamed");
  EXPECT_EQ(Sealer(keyA_).Open(stored.Entries[1].SealedRaster), SampleAlone("1"));
  EXPECT_EQ(Sealer(keyA_).Open(stored.Entries[2].SealedRaster), SampleAlone("2"));

  // A typed password replaces the picture, and leaves the box.
  w->Select(1);
  // Row 1 is y, stored as Entries[2].
  w->view.password = "3";
  w->presenter.Change();
  EXPECT_EQ(w->view.password, "");
  EXPECT_EQ(Sealer(keyA_).Open(Stored().Entries[2].SealedRaster), SampleAlone("3"));
  // None of these steps shows a message box.
  EXPECT_EQ(w->view.Messages(), 0);
}

TEST_F(PresenterTest, APasswordThePictureCannotHoldIsRefusedAndStays) {
  auto w = Open();
  w->Add("mail", "Alpha");
  // One byte more than the fake surface fits.
  const std::string tooLong(FakeSurface::kFittingBytes + 1, 'x');
  struct Case {
    const char* name;
    bool change;
    std::string password;
    std::string message;
  };
  // The non-UTF-8 case has no expected text, so only its Stop icon is checked.
  const Case cases[] = {
      {"Add, a character without a glyph", false, "ab\xE3\x83\x91",
       "The password holds the character '\xE3\x83\x91' (U+30D1), which the picture cannot draw: it would be "
       "stored as an empty box. Use other characters."},
      {"Change, a character without a glyph", true, "\xE3\x83\x91",
       "The password holds the character '\xE3\x83\x91' (U+30D1), which the picture cannot draw: it would be "
       "stored as an empty box. Use other characters."},
      {"Add, bytes that are not UTF-8", false, "a\xFF", ""},
      {"Add, too long", false, tooLong, "The password is too long for the picture: at most 69 characters fit."},
      {"Change, too long", true, tooLong, "The password is too long for the picture: at most 69 characters fit."},
  };
  for (const Case& c : cases) {
    // The file bytes and the print count are taken before each try, to show that a refusal neither
    // writes nor draws.
    const std::string before = Read(Vault());
    const int prints = w->view.surface.prints;
    // Change works on row 0, "mail"; Add runs with no selection (-1).
    w->view.Choose(c.change ? 0 : -1);
    w->Type(c.change ? "mail" : "bank", c.password);
    c.change ? w->presenter.Change() : w->presenter.Add();
    EXPECT_EQ(w->view.Last().icon, MessageIcon::Stop) << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(w->view.Last().text, c.message) << c.name;
    }
    EXPECT_TRUE(Read(Vault()) == before) << c.name;
    EXPECT_EQ(w->view.surface.prints, prints) << c.name << ": nothing printed";
    EXPECT_EQ(w->view.password, c.password) << c.name << ": the typed text stays";
    EXPECT_EQ(w->view.selected, c.change ? 0 : -1) << c.name << ": the selection stays";
    EXPECT_TRUE(w->view.enabled[c.change ? KeeperCommand::Change : KeeperCommand::Add]) << c.name;
    EXPECT_FALSE(w->presenter.Ended()) << c.name;
  }
}

TEST_F(PresenterTest, ABusyOrReadOnlyVaultIsToldAndTheCommandCanBePressedAgain) {
  auto w = Open();
  w->Add("kept", "pw");
  const std::string before = Read(Vault());
  {
    // Holding data.mn.lock for this block keeps the vault busy, so the presenter's lock wait runs
    // out.
    const FileLock held(At("data.mn.lock"), kShortWait, "test", "busy");
    bool addWasOff = false;
    // onDialog runs while the warning is shown, recording that Add is switched off during the
    // attempt; 352 then shows it switched on again.
    w->view.onDialog = [&](const testing::ViewDialog&) { addWasOff = !w->view.enabled[KeeperCommand::Add]; };
    w->Add("new", "secret");
    w->view.onDialog = nullptr;
    EXPECT_TRUE(addWasOff);
    EXPECT_EQ(w->view.Last().icon, MessageIcon::Warning);
    EXPECT_NE(w->view.Last().text.find("try again in a moment"), std::string::npos) << w->view.Last().text;
    EXPECT_EQ(w->view.password, "secret");
    EXPECT_EQ(w->view.rows, std::vector<std::string>{"kept"});
    EXPECT_TRUE(w->view.enabled[KeeperCommand::Add]);
    EXPECT_FALSE(w->presenter.Ended());
    EXPECT_TRUE(Read(Vault()) == before);
  }
  // The lock is free again: the same press goes through.
  w->presenter.Add();
  // The title and password were kept from the refused try, so pressing Add alone is enough.
  EXPECT_EQ(w->view.rows, (std::vector<std::string>{"kept", "new"}));

  // With only owner read permission, the save fails and Delete reports read-only.
  fs::permissions(Vault(), fs::perms::owner_read);
  const std::string readOnly = Read(Vault());
  w->view.Choose(0);
  w->presenter.Delete();
  EXPECT_NE(w->view.Last().text.find("read-only"), std::string::npos) << w->view.Last().text;
  EXPECT_FALSE(w->presenter.Ended());
  EXPECT_TRUE(Read(Vault()) == readOnly);
  // After the failed save the list still matches the file.
  EXPECT_EQ(w->view.rows, (std::vector<std::string>{"kept", "new"})) << "the list still shows the file";
}

TEST_F(PresenterTest, AnEntrySealedUnderAnotherKeyIsToldAndThePictureStaysBlank) {
  // A vault sealed wholly under machine B's key is opened on machine A.
  WriteVault(Vault(), keyB_, {{"old", "Secret"}});
  auto w = Open();
  // Start-up says once that nothing opens here.
  ASSERT_EQ(w->view.Messages(), 1);
  // The message starts with this sentence, checked through rfind at position 0.
  EXPECT_EQ(w->view.Last().text.rfind("None of the entries in the vault opens under this machine's key", 0), 0u)
      << w->view.Last().text;
  EXPECT_NE(w->view.Last().text.find("Moving to a new machine, or after a firmware update"), std::string::npos);

  // Opening the foreign entry adds a second message but does not end the program.
  w->Select(0);
  ASSERT_EQ(w->view.Messages(), 2);
  EXPECT_EQ(w->view.Last().text.rfind("This entry was sealed under another machine key", 0), 0u);
  // The point at (300, 300) must read white: the picture is cleared.
  EXPECT_EQ(w->view.surface.ReadPoint(300, 300), static_cast<std::int32_t>(kColorWhite)) << "blank, not wood";
  // Every raster point reads as drawn ink-free, matching a cleared surface.
  EXPECT_EQ(GridOf(w->view.surface), std::string(kRasterLength, '1'));
  EXPECT_FALSE(w->presenter.Ended());

  // One entry of this machine among them: nothing to say at start-up.
  w->Add("new", "Mine");
  // One entry now opens under machine A's key, so a new start has no notice to give.
  auto again = Open();
  EXPECT_EQ(again->view.Messages(), 0);
}

TEST_F(PresenterTest, AStaleRowChangesNothingAndTheListIsRefilled) {
  WriteVault(Vault(), keyA_, {{"one", "1"}, {"two", "2"}});
  // Both windows load the list of the same file at their start and keep it while the other window
  // writes.
  auto changing = Open();
  auto deleting = Open();
  // Another window deletes "one" and renames "two"; the first two still list both.
  auto other = Open();
  other->view.Choose(0);
  other->presenter.Delete();
  other->view.Choose(0);
  other->view.title = "two renamed";
  other->presenter.Change();
  const std::string afterOther = Read(Vault());

  // Row 0 is still "one" here, although the other window has deleted it.
  changing->view.Choose(0);
  changing->Type("from here", "A");
  changing->presenter.Change();
  // Row 1 is "two", which was renamed, so a renamed entry counts as stale too.
  deleting->view.Choose(1);
  deleting->presenter.Delete();
  // Each stale window shows the notice and reloads its list from the file.
  for (Window* w : {changing.get(), deleting.get()}) {
    EXPECT_EQ(w->view.Last().text.rfind("The entry was changed or deleted by another window or program", 0), 0u)
        << w->view.Last().text;
    EXPECT_EQ(w->view.rows, std::vector<std::string>{"two renamed"});
    EXPECT_FALSE(w->presenter.Ended());
  }
  // Neither stale command wrote the file.
  EXPECT_TRUE(Read(Vault()) == afterOther);
  EXPECT_EQ(changing->view.password, "A") << "nothing was saved, so the typed text stays";
}

TEST_F(PresenterTest, AnEmptyOrDamagedVaultBesideAGoodBackupOffersTheBackup) {
  struct Case {
    const char* name;
    std::string vault;  // the bytes data.mn holds
    bool restore;
  };
  const Case cases[] = {
      {"empty, restored", "", true},
      {"zero-filled, restored", std::string(64, '\0'), true},
      {"empty, declined", "", false},
  };
  for (const Case& c : cases) {
    // Recreating the folder for each case keeps damaged copies from an earlier case out of the
    // count.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteVault(At("data.mn.bak"), keyA_, {{"mail", "Alpha"}, {"bank", "Beta"}});
    const std::string backup = Read(At("data.mn.bak"));
    Write(Vault(), c.vault);
    // The single Yes/No answer is for the restore question.
    auto w = Open(nullptr, {c.restore});
    ASSERT_GE(w->view.dialogs.size(), 2u) << c.name;
    // Dialog 0 is the login; dialog 1 must be the restore question.
    const auto& question = w->view.dialogs[1];
    EXPECT_EQ(question.kind, Kind::Question) << c.name;
    EXPECT_NE(question.text.find("holds 2 entries"), std::string::npos) << question.text;
    EXPECT_NE(question.text.find(c.vault.empty() ? "is empty" : "is damaged"), std::string::npos) << question.text;
    EXPECT_TRUE(Read(At("data.mn.bak")) == backup) << c.name << ": the backup stays";
    if (c.restore) {
      EXPECT_EQ(w->view.rows, (std::vector<std::string>{"mail", "bank"})) << c.name;
      EXPECT_TRUE(Read(Vault()) == backup) << c.name;
    } else {
      EXPECT_TRUE(w->view.rows.empty()) << c.name;
      EXPECT_TRUE(Read(Vault()) == c.vault) << c.name;
    }
    // A damaged file's bytes are kept, and the user is told where.
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename().string().rfind("data.mn.damaged-", 0) == 0) copies.push_back(entry.path());
    }
    // A damaged copy is made only when a non-empty file is replaced by the backup; an empty file
    // or a declined restore leaves none.
    ASSERT_EQ(copies.size(), c.restore && !c.vault.empty() ? 1u : 0u) << c.name;
    if (!copies.empty()) {
      EXPECT_TRUE(Read(copies[0]) == c.vault);
      EXPECT_NE(w->view.Last().text.find(copies[0].string()), std::string::npos) << w->view.Last().text;
    }
  }
}

TEST_F(PresenterTest, AnyOtherErrorIsShownAndEndsTheProgram) {
  // A folder at the vault path gives an error that is neither busy, read-only nor damage, so Start
  // fails.
  fs::create_directory(Vault());  // a folder where the vault file should be
  settings_.values["Mnemora/Pass/Value"] = "1";
  Window w(machineA_, settings_, Vault());
  w.view.answers = {AccessCode(keyA_)};
  EXPECT_FALSE(w.presenter.Start());
  EXPECT_EQ(w.view.Last().icon, MessageIcon::Stop);
  EXPECT_FALSE(w.view.Last().text.empty());
  EXPECT_TRUE(w.view.closed);
  // The window closes with 1 and the presenter reports exit code 1.
  EXPECT_EQ(w.view.closedWith, 1);
  EXPECT_EQ(w.presenter.ExitCode(), 1);
  // After the end, events do nothing.
  const std::size_t shown = w.view.dialogs.size();
  // After the end, a command shows no box and has no effect.
  w.Add("x", "y");
  EXPECT_EQ(w.view.dialogs.size(), shown);
}

TEST_F(PresenterTest, AddRefusesATakenOrEmptyTitle) {
  auto w = Open();
  w->Add("Bank", "one");
  // The empty title gets the same refusal as the taken one, and the typed password stays.
  for (const std::string title : {"Bank", ""}) {
    w->Add(title, "two");
    EXPECT_EQ(w->view.Last().text, kTitleTaken);
    EXPECT_EQ(w->view.Last().icon, MessageIcon::Stop);
    EXPECT_EQ(w->view.password, "two");
  }
  // "bank" differs from "Bank" only in case and is accepted, so titles are compared
  // case-sensitively.
  w->Add("bank", "two");
  EXPECT_EQ(w->view.rows, (std::vector<std::string>{"Bank", "bank"}));
}

}  // namespace
}  // namespace mnemora
