/*
 * Reads a whole regular file through a descriptor in pieces, and writes an output to a private
 * temporary file beside its target that is renamed onto the target only once complete. The
 * anonymous namespace wraps the per-system calls (open, stat, read and write capped at 1 GiB a
 * call, sync, close, and rename with or without replacing) that both classes share. InputFile
 * opens and checks the file in its constructor; Read, ExpectEnd and Rewind then use that one
 * descriptor. OutputFile checks the target and creates the temporary file when built, Write
 * appends to it, and Publish syncs, closes, checks the target again and renames; until then the
 * destructor deletes the temporary file.
 */
#include "common/FileStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "common/Error.h"
#include "common/FileIo.h"
#include "common/FileIoSystem.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace mnemora {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
int OpenForReading(const fs::path& p) { return _wopen(p.c_str(), _O_RDONLY | _O_BINARY); }
// Returns false both when fstat fails (errno set) and for anything not regular; InputFile tells
// these apart through `directory` and errno.
bool IsRegular(int fd, std::uint64_t& size, bool& directory) {
  struct _stat64 st {};
  if (_fstat64(fd, &st) != 0) return false;
  directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
  size = static_cast<std::uint64_t>(st.st_size);
  return (st.st_mode & _S_IFMT) == _S_IFREG;
}
// Each call moves at most 1 GiB (1 << 30) so the count fits `unsigned` and the result fits `long`;
// callers loop for the rest.
long ReadSome(int fd, void* into, std::size_t size) {
  return _read(fd, into, static_cast<unsigned>(size > (1u << 30) ? (1u << 30) : size));
}
long WriteSome(int fd, const void* data, std::size_t size) {
  return _write(fd, data, static_cast<unsigned>(size > (1u << 30) ? (1u << 30) : size));
}
bool SyncFile(int fd) { return _commit(fd) == 0; }
bool CloseFile(int fd) { return _close(fd) == 0; }
// Turns the Windows last error into an errno value so that Fail and FileFailure handle one kind of
// number; anything unlisted becomes EIO.
int ErrnoOfLastError() {
  switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}
// 0 or the error number.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists, which the table above
  // reports as EEXIST.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : ErrnoOfLastError();
}
int RenameOver(const fs::path& from, const fs::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : ErrnoOfLastError();
}
#else
int OpenForReading(const fs::path& p) { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC); }
bool IsRegular(int fd, std::uint64_t& size, bool& directory) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  directory = S_ISDIR(st.st_mode);
  size = static_cast<std::uint64_t>(st.st_size);
  return S_ISREG(st.st_mode);
}
// Retries when a signal interrupts the read, so EINTR never reaches the caller as a failure.
long ReadSome(int fd, void* into, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, into, size > (1u << 30) ? (1u << 30) : size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}
long WriteSome(int fd, const void* data, std::size_t size) {
  ssize_t n;
  do {
    n = ::write(fd, data, size > (1u << 30) ? (1u << 30) : size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}
bool SyncFile(int fd) { return ::fsync(fd) == 0; }
bool CloseFile(int fd) { return ::close(fd) == 0; }
// Returns 0 or the error number. EINVAL, ENOSYS and EOPNOTSUPP mean the call or flag is
// unsupported, so only those fall back to link; any other failure, EEXIST included, is returned as
// it is.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
#endif
  // A file system without the flag: a hard link also fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}
int RenameOver(const fs::path& from, const fs::path& to) {
  // rename replaces an existing target in one step.
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
#endif

}  // namespace

std::string FileFailure(std::string_view what, const fs::path& path, int err) {
  return FileFailure(what, path, std::generic_category().message(err));
}

std::string FileFailure(std::string_view what, const fs::path& path, std::string_view reason) {
  std::string text(what);
  text += " '";
  text += path.string();
  text += "': ";
  text += reason;
  return text;
}

// Rounds the start up and the end down to 2 MiB. Example: data at 1 MiB with size 5 MiB gives
// first = 2 MiB and last = 6 MiB, so 4 MiB is advised; a range holding no whole huge page is left
// alone.
void PreferHugePages(void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

LargeBuffer::LargeBuffer(std::size_t size, Use use) : size_(size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (size >= 4 * kHugePage) {
    // Over-allocated by a huge page so that the buffer can start on one.
    const std::size_t length = (size + 2 * kHugePage - 1) / kHugePage * kHugePage;
    void* area = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area != MAP_FAILED) {
      auto* base = static_cast<std::uint8_t*>(area);
      auto* aligned = reinterpret_cast<std::uint8_t*>(
          (reinterpret_cast<std::uintptr_t>(base) + kHugePage - 1) / kHugePage * kHugePage);
      // Only the unaligned head is unmapped; the tail stays mapped and is counted in mapped_, so
      // the destructor releases all of it.
      if (aligned != base) ::munmap(base, static_cast<std::size_t>(aligned - base));
      mapped_ = length - static_cast<std::size_t>(aligned - base);
      data_ = aligned;
      // Both are hints: without them the buffer is made of small pages, faulted in one by one.
      PreferHugePages(data_, mapped_);
#ifdef MADV_POPULATE_WRITE
      // Prefaults every page at once; for kPart the pages stay untouched until used.
      if (use == Use::kWhole) ::madvise(data_, mapped_, MADV_POPULATE_WRITE);
#endif
      return;
    }
  }
#endif
  (void)use;
  // The heap is used below 8 MiB, when mmap fails, or off Linux; a zero size still takes one byte
  // so data_ is never null, and mapped_ stays 0 so the destructor uses delete[].
  data_ = new std::uint8_t[size > 0 ? size : 1];
}

LargeBuffer::~LargeBuffer() {
#ifdef __linux__
  if (mapped_ > 0) {
    ::munmap(data_, mapped_);
    return;
  }
#endif
  delete[] data_;
}

InputFile::InputFile(const fs::path& path, std::string source) : path_(path), source_(std::move(source)) {
  fd_ = OpenForReading(path_);
  if (fd_ < 0) {
    const int err = errno;
    // errno is read before anything else can change it; only a missing file is reported as not
    // found.
    throw Error(err == ENOENT ? kErrFileNotFound : kErrPathFileAccess, source_, FileFailure("Cannot read", path_, err));
  }
  bool directory = false;
  if (!IsRegular(fd_, size_, directory)) {
    const int err = errno;
    // A constructor that throws never runs the destructor, so the descriptor is closed here.
    CloseFile(fd_);
    fd_ = -1;
    if (directory) throw Error(kErrPathFileAccess, source_, FileFailure("Cannot read", path_, EISDIR));
    // A non-regular file that is not a directory may leave errno at 0, so EINVAL is reported then.
    throw Error(kErrPathFileAccess, source_, FileFailure("Cannot read", path_, err ? err : EINVAL));
  }
}

InputFile::~InputFile() { Close(); }

void InputFile::Close() {
  // Resetting fd_ lets Close run again and keeps the destructor from closing twice.
  if (fd_ >= 0) CloseFile(fd_);
  fd_ = -1;
}

void InputFile::Read(void* into, std::size_t size) {
  auto* at = static_cast<char*>(into);
  while (size > 0) {
    const long n = ReadSome(fd_, at, size);
    if (n < 0) throw Error(kErrDeviceIo, source_, FileFailure("Cannot read", path_, errno));
    // A read of 0 bytes before `size` is filled means the file ended before the size measured when
    // it was opened.
    if (n == 0) throw Error(kErrDeviceIo, source_, FileFailure("Cannot read", path_, "the file shrank while it was read"));
    at += n;
    size -= static_cast<std::size_t>(n);
  }
}

void InputFile::ExpectEnd() {
  char probe;
  // Meant to follow reading Size() bytes: any byte read now means the file is longer than
  // measured.
  const long n = ReadSome(fd_, &probe, 1);
  if (n < 0) throw Error(kErrDeviceIo, source_, FileFailure("Cannot read", path_, errno));
  if (n > 0) throw Error(kErrDeviceIo, source_, FileFailure("Cannot read", path_, "the file grew while it was read"));
}

void InputFile::Rewind() {
#ifdef _WIN32
  const bool ok = _lseeki64(fd_, 0, SEEK_SET) == 0;
#else
  // lseek returns the new offset, so success is exactly 0.
  const bool ok = ::lseek(fd_, 0, SEEK_SET) == 0;
#endif
  if (!ok) throw Error(kErrDeviceIo, source_, FileFailure("Cannot read", path_, errno));
}

OutputFile::OutputFile(const fs::path& target, Existing existing, std::string source, bool durable)
    : target_(target), existing_(existing), source_(std::move(source)), durable_(durable) {
  // The target is checked first, so a refused target leaves no temporary file behind.
  CheckTarget();
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    temp_ = TemporarySibling(target_);
    // Private from its first byte, never through a link planted at the name.
    fd_ = sys::OpenNew(temp_);
    // Only a name already taken (EEXIST) earns another try with a new name, up to 16 in all; any
    // other error stops and is reported from errno.
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) throw Error(kErrPathFileAccess, source_, FileFailure("Cannot write", target_, errno));
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) CloseFile(fd_);
  // Fail closes the descriptor but leaves temp_ set, so a failed output is deleted here; removal
  // errors are ignored.
  if (!published_ && !temp_.empty()) {
    std::error_code ignored;
    fs::remove(temp_, ignored);
  }
}

// Links are judged as themselves, never by what they point at.
void OutputFile::CheckTarget() const {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(target_, ec);
  // A missing target returns before ec is read, so nothing there means the target is accepted.
  if (st.type() == fs::file_type::not_found) return;
  if (ec) throw Error(kErrPathFileAccess, source_, FileFailure("Cannot write", target_, ec.message()));
  // symlink_status reports a link as a link, so kRefuse refuses even a dangling one.
  if (existing_ == Existing::kRefuse) {
    throw Error(kErrFileAlreadyExists, source_, FileFailure("Cannot write", target_, EEXIST));
  }
  if (st.type() == fs::file_type::directory) {
    throw Error(kErrPathFileAccess, source_, FileFailure("Cannot write", target_, EISDIR));
  }
  // Under kReplaceRegular a link is refused too, even one pointing at a regular file.
  if (st.type() != fs::file_type::regular) {
    throw Error(kErrPathFileAccess, source_, FileFailure("Cannot write", target_, "not a regular file"));
  }
}

void OutputFile::Fail(std::string_view what, int err) {
  if (fd_ >= 0) CloseFile(fd_);
  fd_ = -1;
  // A taken name maps to kErrFileAlreadyExists and everything else to kErrDeviceIo; an errno of 0
  // is reported as EIO.
  throw Error(err == EEXIST ? kErrFileAlreadyExists : kErrDeviceIo, source_,
              FileFailure(what, target_, err ? err : EIO));
}

void OutputFile::Write(const void* data, std::size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    errno = 0;
    const long n = WriteSome(fd_, at, size);
    // A write that makes no progress (0 bytes) is reported as ENOSPC; errno was cleared so a
    // negative result reports only this call's error.
    if (n <= 0) Fail("Cannot write", n < 0 ? errno : ENOSPC);
    at += n;
    size -= static_cast<std::size_t>(n);
  }
}

void OutputFile::Publish() {
  if (durable_ && !SyncFile(fd_)) Fail("Cannot write", errno);
  // fd_ is cleared before closing so that neither Fail nor the destructor closes the descriptor a
  // second time.
  const int closing = fd_;
  fd_ = -1;
  if (!CloseFile(closing)) Fail("Cannot write", errno);
  CheckTarget();  // anything that appeared meanwhile and may not be replaced
  // With kRefuse the rename itself refuses a taken name, so a target that appears after
  // CheckTarget is still not overwritten.
  const int err = existing_ == Existing::kRefuse ? RenameNoReplace(temp_, target_) : RenameOver(temp_, target_);
  if (err != 0) Fail("Cannot write", err);
  // Set before the folder sync so that the destructor no longer deletes a file now living under
  // the target's name.
  published_ = true;
  if (durable_) SyncFolder(FolderOf(target_));
}

}  // namespace mnemora
