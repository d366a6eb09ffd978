// The system seam on Linux and other POSIX systems.

#include <fcntl.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <thread>

#include "common/Error.h"
#include "common/FileIo.h"
#include "common/Secrets.h"
#include "common/System.h"

namespace mnemora {
namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer, from GCC's macro or Clang's __has_feature, DisableCoreDumps keeps the
// process dumpable.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A negative user means no owner was given, so the effective user stands in.
uid_t UserOf(const FileOwner& owner) { return owner.user < 0 ? ::geteuid() : static_cast<uid_t>(owner.user); }

}  // namespace

namespace sys {

int OpenForReading(const fs::path& p) { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC); }

long long ReadSome(int fd, char* to, std::size_t n) {
  for (;;) {
    // Capped at 1 GiB a call; a signal interrupting the read is retried rather than returned.
    const ssize_t got = ::read(fd, to, n > (1u << 30) ? (1u << 30) : n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Succeeds for any file type; both flags are false for something neither regular nor a folder.
bool Inspect(int fd, std::uint64_t& size, bool& regular, bool& folder) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  regular = S_ISREG(st.st_mode);
  folder = S_ISDIR(st.st_mode);
  return true;
}

// lseek returns the resulting offset, which is 0 only on success.
bool SeekToStart(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0; }

// O_EXCL never follows a link at the name; O_NOFOLLOW says so twice.
int OpenNew(const fs::path& p) {
  return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// O_APPEND puts every write at the end; the 0600 mode applies only when the file is created.
int OpenOrCreate(const fs::path& p) { return ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600); }

long long WriteSome(int fd, const char* data, std::size_t n) {
  for (;;) {
    const ssize_t done = ::write(fd, data, n > (1u << 30) ? (1u << 30) : n);
    if (done >= 0 || errno != EINTR) return done;
  }
}

bool SyncFile(int fd) { return ::fsync(fd) == 0; }
bool CloseFile(int fd) { return ::close(fd) == 0; }
bool RenameOver(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

// On failure errno is left for the caller. The hard link gives the file both names, and removing
// the old name completes the move.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
#endif
  // A file system without the flag: a hard link also fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}
bool MakePrivate(int fd) { return ::fchmod(fd, 0600) == 0; }

bool GiveTo(int fd, const FileOwner& owner) {
  // No user given means nothing to change; a negative group keeps the file's current group.
  if (owner.user < 0) return true;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const auto user = static_cast<uid_t>(owner.user);
  // The group only follows when the user changes too: with 0600 it grants nothing,
  // and a user may have left the vault's old group.
  if (st.st_uid == user) return true;
  return ::fchown(fd, user, owner.group < 0 ? st.st_gid : static_cast<gid_t>(owner.group)) == 0;
}

bool MakeFolder(const fs::path& folder) { return ::mkdir(folder.c_str(), 0700) == 0; }

std::string UnsafeReason(const fs::path& path, const FileOwner& owner) {
  struct stat st {};
  // lstat judges a link as itself; any failure, a missing path included, yields no reason.
  if (::lstat(path.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (st.st_uid != UserOf(owner)) return "belongs to another user";
  return {};
}

std::string ErrorText(int err) { return std::generic_category().message(err); }

bool SyncFolder(const fs::path& folder) {
  // Syncing the folder flushes its entries, so a rename within it survives a crash; the close
  // result does not affect the answer.
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  const bool ok = ::fsync(dfd) == 0;
  ::close(dfd);
  return ok;
}

std::tm LocalTime(std::time_t when) {
  std::tm parts{};
  // localtime_r fills the caller's struct instead of shared static storage.
  localtime_r(&when, &parts);
  return parts;
}

fs::path SystemDataFolder(const std::string&) { return {}; }

void BinaryStandardStreams() {}  // bytes pass unconverted here

}  // namespace sys

void DisableCoreDumps() noexcept {
  // Soft and hard limits are both 0, so the process cannot raise them again without privilege;
  // failures are ignored.
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  if (!kSanitized) ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

fs::path AccountHomeFolder() {
  const passwd* user = ::getpwuid(::getuid());
  // Looks up the real user's account entry; an empty path when there is none or it has no home
  // folder.
  return user && user->pw_dir ? fs::path(user->pw_dir) : fs::path();
}

FileOwner OwnerOf(const fs::path& path) noexcept {
  struct stat st {};
  // stat follows links; failure yields a default FileOwner.
  if (::stat(path.c_str(), &st) != 0) return {};
  return {static_cast<std::int64_t>(st.st_uid), static_cast<std::int64_t>(st.st_gid)};
}

bool MayActFor(const FileOwner& owner) noexcept {
  // Root (effective uid 0) may act for any owner.
  return owner.user < 0 || static_cast<uid_t>(owner.user) == ::geteuid() || ::geteuid() == 0;
}

bool IsPrivateToOwner(const fs::path& path) noexcept {
  struct stat st {};
  // 077 masks the group and other bits: 0600 passes, 0640 does not; a failed stat counts as not
  // private.
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) == 0;
}

FileLock::FileLock(const fs::path& lockFile, std::chrono::milliseconds wait, const std::string& source,
                   const std::string& busyText, const FileOwner& owner) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const auto refuse = [&](const std::string& why) {
    throw Error(kErrPathFileAccess, source, FileFailure("Cannot use the lock file", lockFile, "it " + why));
  };
  // Never through a link: a link planted under the lock's name in a folder others
  // may write would make us create or lock whatever it points at.
  bool created = false;
  // First opens an existing lock; only a missing one is created exclusively, and a lock created by
  // another process in between is opened again. `created` lets failures below remove only a file
  // made here. O_NONBLOCK keeps the open from waiting on a special file, which the regular-file
  // check then refuses.
  int fd = ::open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) {
    // With O_NOFOLLOW, ELOOP means the name itself is a symbolic link.
    if (errno == ELOOP) refuse("is a symbolic link");
    throw Error(kErrPathFileAccess, source, FileFailure("Cannot open the lock file", lockFile, errno));
  }
  const auto fail = [&](const std::string& why) {
    ::close(fd);
    if (created) ::unlink(lockFile.c_str());
    refuse(why);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(sys::ErrorText(errno));
  if (!S_ISREG(st.st_mode)) fail("is not a regular file");
  if (st.st_uid != UserOf(owner)) {
    // Ours but meant for the vault's owner: made just now, or left by root earlier.
    const bool ours = st.st_uid == ::geteuid();
    // Accepted only when it belongs to this process and can be handed to the owner, e.g. root
    // making the lock for a vault owned by user 1000.
    if (!ours || ::fchown(fd, UserOf(owner), owner.group < 0 ? st.st_gid : static_cast<gid_t>(owner.group)) != 0) {
      fail("belongs to another user");
    }
  }
  // Polls every 20 ms until the deadline; a wait of zero makes exactly one attempt before
  // reporting busy. Every failure path closes the descriptor itself.
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      const int err = errno;
      ::close(fd);
      throw Error(kErrPathFileAccess, source, FileFailure("Cannot lock", lockFile, err));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      throw Error(kErrVaultBusy, source, busyText);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The descriptor is kept only once the lock is held.
  handle_ = fd;
}

// Closing the descriptor releases the flock.
FileLock::~FileLock() { ::close(static_cast<int>(handle_)); }  // closing releases the lock

}  // namespace mnemora
