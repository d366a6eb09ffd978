// The vault store on POSIX systems: modes, owners, links and signals as the
// system keeps them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/FileIo.h"
#include "tests/vault/VaultStoreTest.h"

namespace mnemora {
namespace {
namespace fs = std::filesystem;

// Uses lstat, so a symbolic link is reported as itself; the 07777 mask keeps the setuid, setgid
// and sticky bits along with the permissions. EXPECT is used because gtest's ASSERT macros work
// only in functions that return void.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets a umask for the test's life.
struct Umask {
  // umask returns the mask it replaces, and the destructor puts that mask back.
  explicit Umask(mode_t mask) : old(::umask(mask)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

TEST_F(VaultStoreTest, VaultBackupAndLockArePrivateFromTheFirstByte) {
  // Under a 022 mask, a file created 0666 would get 0644, so seeing 0600 shows the store sets the
  // mode itself.
  const Umask usual(022);
  const VaultStore store(file_);
  // Load alone creates the missing vault, and it is already 0600.
  store.Load();
  EXPECT_EQ(ModeOf(file_), 0600u);
  Append(store, "Mail");
  Append(store, "Bank");
  EXPECT_EQ(ModeOf(file_), 0600u);
  EXPECT_EQ(ModeOf(store.BackupFile()), 0600u);
  EXPECT_EQ(ModeOf(store.LockFile()), 0600u);
}

TEST_F(VaultStoreTest, AVaultOpenToGroupOrOthersBecomesPrivateAtTheNextSave) {
  const Umask usual(022);
  const VaultStore store(file_);
  // Each pass first saves so that the file and its backup exist, then opens the vault to group or
  // others before the next save.
  for (const mode_t mode : {0640u, 0664u}) {
    Append(store, "Mail");
    ASSERT_EQ(::chmod(file_.c_str(), mode), 0);
    const std::string before = Read(file_);
    Append(store, "Bank");
    EXPECT_EQ(ModeOf(file_), 0600u) << std::oct << mode;
    // The backup is a private copy, not a second name for the open file.
    EXPECT_EQ(ModeOf(store.BackupFile()), 0600u) << std::oct << mode;
    // The backup holds exactly the vault's bytes from before the second save.
    EXPECT_EQ(Read(store.BackupFile()), before);
  }
}

// A write that fails as on a full disk: a child process with a file-size limit
// below the new vault's size.
TEST_F(VaultStoreTest, AFailedSaveKeepsBothTheVaultAndItsBackup) {
  const VaultStore store(file_);
  Append(store, "Mail");
  Append(store, "Bank");
  const std::string backup = Read(store.BackupFile());
  // Counted before the child runs, so the last check can show that no temporary file stayed
  // behind.
  const std::size_t entries = EntriesInDir();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
    // The first save writes about 60 KB, which fits under 64 KiB; the second would write about 120
    // KB, and its write fails.
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      // _exit ends the child without running exit handlers or destructors it shares with the
      // parent's copy of the test.
      Append(store, "Shop", std::string(60000, 'x'));
      Append(store, "Post", std::string(60000, 'y'));
    } catch (const Error&) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // 0 would mean both saves went through; 3 means an Error was thrown.
  EXPECT_EQ(WEXITSTATUS(status), 3) << "the second save must fail";
  // The first save went through; the failed second one changed nothing after it.
  const Vault after = ReadExistingVault(file_);
  EXPECT_EQ(Titles(after), (std::vector<std::string>{"Mail", "Bank", "Shop"}));
  EXPECT_EQ(Titles(ReadExistingVault(store.BackupFile())), (std::vector<std::string>{"Mail", "Bank"}));
  // The backup changed, because the child's first save replaced it with the two-entry vault.
  EXPECT_NE(Read(store.BackupFile()), backup);
  EXPECT_EQ(EntriesInDir(), entries) << "no temporary file stays";
}

// Names another user could plant beside a vault in a folder they may write.
TEST_F(VaultStoreTest, PlantedLinksAtTheStoresNamesAreRefusedAndNothingIsCreatedThroughThem) {
  const VaultStore store(file_);
  Append(store, "Mail");
  Write(At("victim"), "precious");
  struct Case {
    const char* name;
    const char* message;
  };
  // Each '%' in a message is replaced below with the full path of the planted name.
  const Case cases[] = {
      {"data.mn.lock", "Cannot use the lock file '%': it is a symbolic link"},
      {"data.mn.bak", "The backup file '%' is a symbolic link; it is left alone"},
      {"data.mn.tmp-0123456789abcdef", "The temporary file '%' is a symbolic link; it is left alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each name is linked once to an existing file and once to a path that does not exist.
    for (const fs::path& to : {At("victim"), At("nowhere")}) {
      // Each pass starts with no backup, and at most one planted link.
      fs::remove(At("data.mn.bak"));
      fs::remove(At(c.name));
      fs::create_symlink(to, At(c.name));
      const std::string before = Read(file_);
      std::string expected = c.message;
      expected.replace(expected.find('%'), 1, At(c.name).string());
      try {
        Append(store, "Bank");
        ADD_FAILURE() << "saved";
      } catch (const Error& e) {
        EXPECT_EQ(e.Description(), expected);
      }
      // Restoring must refuse too, whichever name is planted.
      EXPECT_THROW(store.RestoreBackup(), Error);
      EXPECT_EQ(Read(file_), before);
      EXPECT_EQ(Read(At("victim")), "precious");
      // No save or restore creates a file through a dangling link.
      EXPECT_FALSE(SomethingAt(At("nowhere")));
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(At(c.name)))) << "left alone";
      fs::remove(At(c.name));
    }
  }
}

// The sandbox the tests run in is root; elsewhere these are skipped.
constexpr uid_t kOwner = 4242;
// Ids that no account on the test machine is expected to hold.
constexpr gid_t kOwnersGroup = 4343;

TEST_F(VaultStoreTest, NamesBelongingToAnotherUserAreRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of another user";
  const VaultStore store(file_);
  Append(store, "Mail");
  const std::string before = Read(file_);
  for (const char* name : {"data.mn.lock", "data.mn.bak", "data.mn.tmp-0123456789abcdef"}) {
    SCOPED_TRACE(name);
    // Removes the lock the last save left, which belongs to root, so that only `name` belongs to
    // the other user.
    fs::remove(At("data.mn.lock"));
    Write(At(name), "");
    ASSERT_EQ(::chown(At(name).c_str(), kOwner, kOwnersGroup), 0);
    try {
      Append(store, "Bank");
      ADD_FAILURE() << "saved";
    } catch (const Error& e) {
      EXPECT_NE(e.Description().find("'" + At(name).string() + "'"), std::string::npos) << e.Description();
      EXPECT_NE(e.Description().find("belongs to another user"), std::string::npos) << e.Description();
    }
    EXPECT_EQ(Read(file_), before);
    fs::remove(At(name));
  }
}

TEST_F(VaultStoreTest, RootSavingAnotherUsersVaultLeavesEveryFileTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can save another user's vault";
  const Umask usual(022);
  // 20 bytes is too short to be a whole vault, so the first save keeps a damaged copy, one more
  // file whose owner is checked.
  Write(file_, VaultOf({"Mail"}).substr(0, 20));  // cut short: a damaged copy is kept too
  ASSERT_EQ(::chown(file_.c_str(), kOwner, kOwnersGroup), 0);
  ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
  const VaultStore store(file_);
  const VaultUpdate first = Append(store, "Bank");
  Append(store, "Shop");
  ASSERT_FALSE(first.damagedCopy.empty());
  // RestoreBackup returns the path where it set the current vault aside.
  const fs::path restoredOver = store.RestoreBackup();
  for (const fs::path& path : {file_, store.BackupFile(), store.LockFile(), first.damagedCopy, restoredOver}) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_uid, kOwner) << path;
    EXPECT_EQ(st.st_gid, kOwnersGroup) << path;
    // 0600 even though the original vault was 0640 and the umask is 022.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
  }
  // The backup held the vault as it was before "Shop" was added.
  EXPECT_EQ(Titles(store.Load()), (std::vector<std::string>{"Mail", "Bank"}));
}

TEST_F(VaultStoreTest, AnotherUsersVaultIsRefusedToAUserWhoIsNotRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play two users";
  const VaultStore store(file_);
  Append(store, "Mail");
  ASSERT_EQ(::chown(file_.c_str(), kOwner, kOwnersGroup), 0);
  // The folder is opened to all, so a refusal must come from the vault's owner and not from the
  // folder's mode.
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);  // a folder both may write
  const std::string before = Read(file_);
  const std::size_t entries = EntriesInDir();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group is changed first, because once the process is no longer root, setgid is no longer
    // allowed; 2 reports that the change failed.
    if (::setgid(kOwnersGroup + 1) != 0 || ::setuid(kOwner + 1) != 0) ::_exit(2);
    try {
      Append(store, "Bank");
    } catch (const Error& e) {
      ::_exit(e.Description() == "Cannot save: the vault file '" + file_.string() + "' belongs to another user" ? 3 : 4);
    }
    ::_exit(0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::chmod(dir_.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(Read(file_), before);
  EXPECT_EQ(EntriesInDir(), entries) << "nothing written, no lock made";
}

TEST_F(VaultStoreTest, ALinkedVaultUpdatesItsTargetAndStaysALink) {
  fs::create_directory(At("synced"));
  const fs::path target = At("synced") / "vault.mn";
  const VaultStore atTarget(target);
  Append(atTarget, "Mail");
  // The link's target is relative, so it resolves against the folder that holds the link.
  fs::create_symlink(fs::path("synced") / "vault.mn", file_);

  const VaultStore store(file_);
  Append(store, "Bank");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file_)));
  EXPECT_EQ(Titles(ReadExistingVault(target)), (std::vector<std::string>{"Mail", "Bank"}));
  // The backup lives beside the target, not beside the link.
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
  // The refusal does not chmod the file.
  EXPECT_EQ(ModeOf(file_), 0444u);
}

TEST_F(VaultStoreTest, TwoProcessesAddingAtOnceBothKeepTheirEntries) {
  const VaultStore store(file_);
  // The vault exists before either child starts.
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
  // Forty titles, each exactly once: neither child's update overwrote the other's.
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
  // An absolute XDG_DATA_HOME is used as is; when it is unset, empty or relative,
  // HOME/.local/share is used instead.
  const Case cases[] = {
      {"/data/me", "/home/me", "/data/me/Mnemora"},
      {nullptr, "/home/me", "/home/me/.local/share/Mnemora"},
      {"", "/home/me", "/home/me/.local/share/Mnemora"},
      {"relative/path", "/home/me", "/home/me/.local/share/Mnemora"},
  };
  for (const Case& c : cases) EXPECT_EQ(PerUserDataFolder(c.xdg, c.home), fs::path(c.expected)) << c.expected;
  // A relative or empty HOME is passed over for the account's home folder.
  if (!AccountHomeFolder().empty()) {
    for (const char* home : {"relative/home", "", static_cast<const char*>(nullptr)}) {
      EXPECT_EQ(PerUserDataFolder(nullptr, home), AccountHomeFolder() / ".local" / "share" / "Mnemora");
    }
  }
}

TEST_F(VaultStoreTest, APortableVaultBesideTheProgramWinsOverThePerUserOne) {
  const Umask usual(022);
  const fs::path program = At("program");
  fs::create_directory(program);
  const char* old = std::getenv("XDG_DATA_HOME");
  // Saved so that the variable can be put back, or unset, at the end.
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", At("data").c_str(), 1);

  EXPECT_EQ(ChooseVaultFile(program), At("data") / "Mnemora" / "data.mn");
  // The folder made for the vault is 0700 despite the 022 mask.
  EXPECT_EQ(ModeOf(At("data") / "Mnemora"), 0700u);
  Write(program / "data.mn", "");  // an empty file beside the program opts in
  EXPECT_EQ(ChooseVaultFile(program), program / "data.mn");
  // A folder name that is not UTF-8 keeps its bytes.
  const fs::path odd = At("prog-\xff\xfe-\xe9");
  fs::create_directory(odd);
  Write(odd / "data.mn", "");
  // Compares native byte strings, so no text conversion happens along the way.
  EXPECT_EQ(ChooseVaultFile(odd).native(), odd.native() + "/data.mn");

  if (old) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace mnemora
