// The file layer on POSIX systems: modes, owners and links as the system keeps them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/Error.h"
#include "common/FileIo.h"
#include "tests/support/ScratchFolder.h"

namespace mnemora {
namespace {
namespace fs = std::filesystem;

using FileIoTest = ScratchFolderTest;
using FileStreamsTest = ScratchFolderTest;

// Uses stat, so links are followed, and keeps the permission bits plus setuid, setgid and sticky
// (07777) while dropping the file-type bits, so the result compares directly with octal modes such
// as 0600; if stat fails, the failure is recorded and the zeroed struct yields 0.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST_F(FileIoTest, ReplacedAndNewFilesArePrivateWhateverTheOldMode) {
  // Under umask 022 a plainly created file would get 0644, so a 0600 result shows that the file
  // layer sets the mode itself.
  const mode_t old = ::umask(022);
  struct Case {
    mode_t before;  // 0: no file yet
    mode_t after;
  };
  // The cases narrow (0640 and 0666 lose group and other bits) and widen (0400 gains owner write);
  // each must end at exactly 0600, so the old mode is never carried over.
  const Case cases[] = {{0, 0600}, {0640, 0600}, {0666, 0600}, {0604, 0600}, {0600, 0600}, {0400, 0600}};
  for (const Case& c : cases) {
    const fs::path target = dir_ / "data.bin";
    // Each case starts from its own before state; on a missing path fs::remove returns false
    // instead of throwing.
    fs::remove(target);
    if (c.before != 0) {
      Write(target, "old");
      ASSERT_EQ(::chmod(target.c_str(), c.before), 0);
    }
    ReplaceFile(target, "new", "test");
    EXPECT_EQ(ModeOf(target), c.after) << std::oct << c.before;
  }
  // Files created from nothing by WriteNewFile and CreateEmptyFile face the same 022 umask and
  // must also come out 0600.
  WriteNewFile(dir_ / "fresh", "x", "test");
  EXPECT_EQ(ModeOf(dir_ / "fresh"), 0600u);
  CreateEmptyFile(dir_ / "empty", "test");
  EXPECT_EQ(ModeOf(dir_ / "empty"), 0600u);
  ::umask(old);
}

TEST_F(FileIoTest, WriteNewFileNeverReplacesAnything) {
  Write(dir_ / "file", "old");
  // A dangling link occupies the name even though the path it names does not exist; WriteNewFile
  // must refuse it and must not create 'nowhere' through it.
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  fs::create_directory(dir_ / "folder");
  for (const char* name : {"file", "dangling", "folder"}) {
    try {
      WriteNewFile(dir_ / name, "new", "test");
      ADD_FAILURE() << name << ": no error";
    } catch (const Error& e) {
      // The same "already exists" wording is expected whether a file, a dangling link or a folder
      // holds the name.
      EXPECT_NE(e.Description().find("already exists"), std::string::npos) << e.Description();
    }
  }
  EXPECT_EQ(Read(dir_ / "file"), "old");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

// A relative link target is read against the link's own folder: chain points to rel, rel holds
// "real/f", so two hops end at real/f. A plain file resolves to itself.
TEST_F(FileIoTest, LinksAreFollowedToTheFileTheyName) {
  fs::create_directory(dir_ / "real");
  Write(dir_ / "real" / "f", "x");
  fs::create_symlink("real/f", dir_ / "rel");
  fs::create_symlink(dir_ / "rel", dir_ / "chain");
  fs::create_symlink("missing", dir_ / "dangling");
  // The link "loop" names itself, so following it never reaches a file.
  fs::create_symlink("loop", dir_ / "loop");
  EXPECT_EQ(ResolveLinks(dir_ / "chain", "test"), dir_ / "real" / "f");
  EXPECT_EQ(ResolveLinks(dir_ / "real" / "f", "test"), dir_ / "real" / "f");
  // The dangling link resolves to the path it names although nothing is there, so ResolveLinks
  // does not require the final file to exist.
  EXPECT_EQ(ResolveLinks(dir_ / "dangling", "test"), dir_ / "missing");
  EXPECT_THROW(ResolveLinks(dir_ / "loop", "test"), Error);
}

// An owner that is not whoever runs the tests (root here, so files can be given away).
constexpr uid_t kOtherUser = 4242;
// Files given away must carry this group together with kOtherUser; kOtherUser + 1 later serves as
// a third user in the same group.
constexpr gid_t kOtherGroup = 4343;

// Uses lstat, so a link is described as itself rather than as its target; a failed call is
// recorded and leaves st zeroed.
struct Stat {
  explicit Stat(const fs::path& path) { EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path; }
  struct stat st {};
};

// Each refusal must be one exact sentence with the caller's label, the full path and the reason.
// Neither the victim the link points to nor the dangling link's target may be touched.
TEST_F(FileIoTest, UnsafeNamesAreRefusedWithTheirNameAndLeftAlone) {
  Write(dir_ / "victim", "precious");
  fs::create_symlink(dir_ / "victim", dir_ / "link");
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  fs::create_directory(dir_ / "folder");
  Write(dir_ / "mine", "");
  struct Case {
    const char* name;
    const char* why;  // nullptr: accepted
  };
  // A missing name is accepted, since only something already at the name can be unsafe; an empty
  // file of the runner's own also passes.
  const Case cases[] = {{"link", "is a symbolic link"},       {"dangling", "is a symbolic link"},
                        {"folder", "is not a regular file"},   {"mine", nullptr},
                        {"missing", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      RefuseUnsafeName(dir_ / c.name, FileOwner{}, "The backup file", "test");
      EXPECT_EQ(c.why, nullptr) << "accepted";
    } catch (const Error& e) {
      ASSERT_NE(c.why, nullptr) << e.Description();
      // For "folder" the expected text is: The backup file '<scratch>/folder' is not a regular
      // file; it is left alone.
      EXPECT_EQ(e.Description(), "The backup file '" + (dir_ / c.name).string() + "' " + c.why + "; it is left alone");
    }
  }
  EXPECT_EQ(Read(dir_ / "victim"), "precious");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

// Both a link to an existing file and a dangling link must be refused; opening through the
// dangling one would have created 'created'.
TEST_F(FileIoTest, ALockFileIsNeverOpenedThroughALink) {
  Write(dir_ / "victim", "precious");
  fs::create_symlink(dir_ / "victim", dir_ / "to-file.lock");
  fs::create_symlink(dir_ / "created", dir_ / "dangling.lock");
  for (const char* name : {"to-file.lock", "dangling.lock"}) {
    try {
      // A zero wait means the constructor locks or fails at once; here every name must fail.
      const FileLock lock(dir_ / name, std::chrono::milliseconds(0), "test", "busy");
      ADD_FAILURE() << name << ": locked";
    } catch (const Error& e) {
      EXPECT_EQ(e.Description(), "Cannot use the lock file '" + (dir_ / name).string() + "': it is a symbolic link");
    }
  }
  EXPECT_EQ(Read(dir_ / "victim"), "precious");
  EXPECT_FALSE(SomethingAt(dir_ / "created")) << "nothing is created through a link";
}

// Root may act for another user: what it writes for them is theirs.
TEST_F(FileIoTest, RootWritesAnotherUsersFilesAsTheirs) {
  // Only an effective uid of 0 may chown files to another user, so elsewhere the test is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files away";
  const FileOwner other{kOtherUser, kOtherGroup};
  const fs::path target = dir_ / "data.bin";
  Write(target, "old");
  ASSERT_EQ(::chown(target.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // ReplaceFile gets no owner here, yet data.bin must still belong to kOtherUser afterwards, with
  // its mode going from 0640 to 0600: the replacement keeps the owner of the file it replaces.
  ReplaceFile(target, "new", "test");
  // WriteNewFile and FileLock receive the owner explicitly, because their names held nothing whose
  // owner could be kept.
  WriteNewFile(dir_ / "copy", "x", "test", other);
  { const FileLock lock(dir_ / "data.lock", std::chrono::milliseconds(0), "test", "busy", other); }
  // All three files must belong to the other user and group and be 0600; lstat ensures that none
  // of them passes as a link.
  for (const char* name : {"data.bin", "copy", "data.lock"}) {
    const Stat s(dir_ / name);
    EXPECT_EQ(s.st.st_uid, kOtherUser) << name;
    EXPECT_EQ(s.st.st_gid, kOtherGroup) << name;
    EXPECT_EQ(s.st.st_mode & 07777, 0600u) << name;
  }
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(OwnerOf(target).user, kOtherUser);

  // A lock root left behind earlier is given back; one of a third user is refused.
  const FileOwner third{kOtherUser + 1, kOtherGroup};
  // Root creates root.lock itself. Locking it for "other" hands the file over to that user. The
  // same lock asked for "third" then finds a file owned by someone else and is refused.
  Write(dir_ / "root.lock", "");
  { const FileLock lock(dir_ / "root.lock", std::chrono::milliseconds(0), "test", "busy", other); }
  EXPECT_EQ(Stat(dir_ / "root.lock").st.st_uid, kOtherUser);
  try {
    const FileLock lock(dir_ / "root.lock", std::chrono::milliseconds(0), "test", "busy", third);
    ADD_FAILURE() << "locked";
  } catch (const Error& e) {
    EXPECT_NE(e.Description().find("root.lock': it belongs to another user"), std::string::npos) << e.Description();
  }
  // The same data.bin is refused for "third" and accepted for "other", its real owner.
  EXPECT_THROW(RefuseUnsafeName(target, third, "The backup file", "test"), Error);
  EXPECT_NO_THROW(RefuseUnsafeName(target, other, "The backup file", "test"));
}

// The temporary file must already be 0600 before the first byte is written, and the published name
// must be 0600 too, even when it replaces a shared 0644 file.
TEST_F(FileStreamsTest, OutputsArePrivateFromTheirFirstByte) {
  const mode_t old = ::umask(022);
  Write(At("shared"), "old");
  ::chmod(At("shared").c_str(), 0644);
  // Both ways of publishing: a new name with kRefuse, and an existing 0644 file with
  // kReplaceRegular.
  for (const auto& [name, existing] : {std::pair{"new", OutputFile::Existing::kRefuse},
                                       std::pair{"shared", OutputFile::Existing::kReplaceRegular}}) {
    OutputFile out(At(name), existing, "test");
    // Temporary files are recognised by ".tmp-" in their name; the scan runs straight after
    // construction, before Write, so the mode is seen at its earliest.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename().string().find(".tmp-") == std::string::npos) continue;
      struct stat st {};
      ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << "the temporary file";
    }
    out.Write("secret", 6);
    out.Publish();
    struct stat st {};
    ASSERT_EQ(::stat(At(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  ::umask(old);
}

}  // namespace
}  // namespace mnemora
