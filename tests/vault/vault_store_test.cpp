// The vault's safe keeping: modes, links, read-only files, the lock, the backup,
// the damaged copy, stale temporary files and where the vault lives.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/FileIo.h"
#include "tests/support/ScratchFolder.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace mnemora {
namespace {
namespace fs = std::filesystem;

class VaultStoreTest : public ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    file_ = At("data.mn");
  }

  // One Add as a command does it: append an entry under the lock.
  static VaultUpdate Append(const VaultStore& store, const std::string& title, std::string sealed = "sealed") {
    Vault vault;
    return store.Update(vault, [&](Vault& v) {
      v.Entries.push_back({title, sealed});
      return true;
    });
  }
  static std::vector<std::string> Titles(const Vault& vault) {
    std::vector<std::string> titles;
    for (std::size_t i = 1; i < vault.Entries.size(); ++i) titles.push_back(vault.Entries[i].Title);
    return titles;
  }

  fs::path file_;
};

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

#ifndef _WIN32
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets a umask for the test's life.
struct Umask {
  explicit Umask(mode_t mask) : old(::umask(mask)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

TEST_F(VaultStoreTest, VaultBackupAndLockArePrivateFromTheFirstByte) {
  const Umask usual(022);
  const VaultStore store(file_);
  store.Load();
  EXPECT_EQ(ModeOf(file_), 0600u);
  Append(store, "Mail");
  Append(store, "Bank");
  EXPECT_EQ(ModeOf(file_), 0600u);
  EXPECT_EQ(ModeOf(store.BackupFile()), 0600u);
  EXPECT_EQ(ModeOf(store.LockFile()), 0600u);
}

TEST_F(VaultStoreTest, AVaultOpenToOthersLosesTheirBitsAndKeepsTheGroupsAtTheNextSave) {
  const Umask usual(022);
  const VaultStore store(file_);
  Append(store, "Mail");
  ASSERT_EQ(::chmod(file_.c_str(), 0664), 0);
  const std::string before = Read(file_);
  Append(store, "Bank");
  EXPECT_EQ(ModeOf(file_), 0660u);
  // The backup is a private copy, not a second name for the open file.
  EXPECT_EQ(ModeOf(store.BackupFile()), 0600u);
  EXPECT_EQ(Read(store.BackupFile()), before);
}

TEST_F(VaultStoreTest, ALinkedVaultUpdatesItsTargetAndStaysALink) {
  fs::create_directory(At("synced"));
  const fs::path target = At("synced") / "vault.mn";
  const VaultStore atTarget(target);
  Append(atTarget, "Mail");
  fs::create_symlink(fs::path("synced") / "vault.mn", file_);

  const VaultStore store(file_);
  Append(store, "Bank");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file_)));
  EXPECT_EQ(Titles(ReadExistingVault(target)), (std::vector<std::string>{"Mail", "Bank"}));
  EXPECT_EQ(store.BackupFile(), At("synced") / "vault.mn.bak");
  EXPECT_TRUE(SomethingAt(store.BackupFile()));
  EXPECT_FALSE(SomethingAt(At("data.mn.bak")));
}

TEST_F(VaultStoreTest, AReadOnlyVaultIsRefusedAndLeftUntouched) {
  const VaultStore store(file_);
  Append(store, "Mail");
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  const std::string before = Read(file_);
  try {
    Append(store, "Bank");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.Description().find("data.mn' is read-only"), std::string::npos) << e.Description();
  }
  EXPECT_EQ(Read(file_), before);
  EXPECT_EQ(ModeOf(file_), 0444u);
}

TEST_F(VaultStoreTest, TwoProcessesAddingAtOnceBothKeepTheirEntries) {
  const VaultStore store(file_);
  store.Load();
  constexpr int kEach = 20;
  std::vector<pid_t> children;
  for (const char* who : {"left", "right"}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        for (int i = 0; i < kEach; ++i) Append(store, who + std::to_string(i));
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<std::string> titles = Titles(ReadExistingVault(file_));
  EXPECT_EQ(titles.size(), 2u * kEach);
  for (int i = 0; i < kEach; ++i) {
    for (const char* who : {"left", "right"}) {
      EXPECT_EQ(std::count(titles.begin(), titles.end(), who + std::to_string(i)), 1) << who << i;
    }
  }
}

TEST_F(VaultStoreTest, ThePerUserFolderFollowsTheDataHomeRules) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/me", "/home/me", "/data/me/Mnemora"},
      {nullptr, "/home/me", "/home/me/.local/share/Mnemora"},
      {"", "/home/me", "/home/me/.local/share/Mnemora"},
      {"relative/path", "/home/me", "/home/me/.local/share/Mnemora"},
  };
  for (const Case& c : cases) EXPECT_EQ(PerUserDataFolder(c.xdg, c.home), fs::path(c.expected)) << c.expected;
}

TEST_F(VaultStoreTest, APortableVaultBesideTheProgramWinsOverThePerUserOne) {
  const Umask usual(022);
  const fs::path program = At("program");
  fs::create_directory(program);
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", At("data").c_str(), 1);

  EXPECT_EQ(ChooseVaultFile(program), At("data") / "Mnemora" / "data.mn");
  EXPECT_EQ(ModeOf(At("data") / "Mnemora"), 0700u);
  Write(program / "data.mn", "");  // an empty file beside the program opts in
  EXPECT_EQ(ChooseVaultFile(program), program / "data.mn");

  if (old) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}
#endif

}  // namespace
}  // namespace mnemora
