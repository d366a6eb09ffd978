// The system seam on Windows. Files that may hold sealed data are
// created with an access list of their own that lets in their user alone, since
// the one a folder hands down (portable use beside the program, say) may admit
// every user of the machine.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// <windows.h> renames ReplaceFile to ReplaceFileA; ours is a different function.
#undef ReplaceFile
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <system_error>
#include <thread>

#include "common/Error.h"
#include "common/FileIo.h"
#include "common/Secrets.h"
#include "common/System.h"

namespace mnemora {
namespace fs = std::filesystem;

namespace {

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return EIO;
  }
}

// The token information of this process's user; empty on failure.
std::unique_ptr<char[]> TokenInfo(TOKEN_INFORMATION_CLASS what) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, what, nullptr, 0, &size);
  std::unique_ptr<char[]> info;
  if (size > 0) {
    info = std::make_unique<char[]>(size);
    if (!GetTokenInformation(token, what, info.get(), size, &size)) info.reset();
  }
  CloseHandle(token);
  return info;
}

// An access list that gives this user every right and no one else any, not
// widened by what the folder hands down; for a folder, handed down to what it holds.
class PrivateSecurity {
 public:
  explicit PrivateSecurity(bool folder) {
    const std::unique_ptr<char[]> user = TokenInfo(TokenUser);
    if (!user) return;
    wchar_t* sid = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, &sid)) return;
    const std::wstring text = std::wstring(folder ? L"D:P(A;OICI;FA;;;" : L"D:P(A;;FA;;;") + sid + L")";
    LocalFree(sid);
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor_, nullptr)) {
      attributes_.nLength = sizeof attributes_;
      attributes_.lpSecurityDescriptor = descriptor_;
      attributes_.bInheritHandle = FALSE;
    }
  }
  ~PrivateSecurity() {
    if (descriptor_) LocalFree(descriptor_);
  }
  PrivateSecurity(const PrivateSecurity&) = delete;
  PrivateSecurity& operator=(const PrivateSecurity&) = delete;

  // Nothing is created without it: a file open to everyone is worse than none.
  SECURITY_ATTRIBUTES* Attributes() {
    if (!descriptor_) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    return &attributes_;
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

SECURITY_ATTRIBUTES* PrivateFile() {
  static PrivateSecurity security(false);
  return security.Attributes();
}

SECURITY_ATTRIBUTES* PrivateFolder() {
  static PrivateSecurity security(true);
  return security.Attributes();
}

int DescriptorOf(HANDLE h, int flags) {
  if (h == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    errno = EIO;
  }
  return fd;
}

// True when `sid` is this process's user, or the owner its new files are given.
bool IsThisUser(PSID sid) {
  for (const TOKEN_INFORMATION_CLASS what : {TokenUser, TokenOwner}) {
    const std::unique_ptr<char[]> info = TokenInfo(what);
    if (!info) continue;
    PSID mine = what == TokenUser ? reinterpret_cast<TOKEN_USER*>(info.get())->User.Sid
                                  : reinterpret_cast<TOKEN_OWNER*>(info.get())->Owner;
    if (EqualSid(sid, mine)) return true;
  }
  return false;
}

}  // namespace

namespace sys {

int OpenForReading(const fs::path& p) { return _wopen(p.c_str(), _O_RDONLY | _O_BINARY); }

long long ReadSome(int fd, char* to, std::size_t n) {
  return _read(fd, to, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}

bool Inspect(int fd, std::uint64_t& size, bool& regular, bool& folder) {
  struct _stat64 st {};
  if (_fstat64(fd, &st) != 0) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  regular = (st.st_mode & _S_IFMT) == _S_IFREG;
  folder = (st.st_mode & _S_IFMT) == _S_IFDIR;
  return true;
}

bool SeekToStart(int fd) { return _lseeki64(fd, 0, SEEK_SET) == 0; }

int OpenNew(const fs::path& p) {
  SECURITY_ATTRIBUTES* security = PrivateFile();
  if (!security) return DescriptorOf(INVALID_HANDLE_VALUE, 0);
  // CREATE_NEW fails on any name already taken, a link included.
  return DescriptorOf(CreateFileW(p.c_str(), GENERIC_WRITE, 0, security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
                      _O_WRONLY);
}

int OpenOrCreate(const fs::path& p) {
  SECURITY_ATTRIBUTES* security = PrivateFile();
  if (!security) return DescriptorOf(INVALID_HANDLE_VALUE, 0);
  return DescriptorOf(CreateFileW(p.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, security,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                      _O_WRONLY | _O_APPEND);
}

long long WriteSome(int fd, const char* data, std::size_t n) {
  return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}

bool SyncFile(int fd) { return _commit(fd) == 0; }
bool CloseFile(int fd) { return _close(fd) == 0; }

bool RenameOver(const fs::path& from, const fs::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  errno = ErrnoOf(GetLastError());
  return false;
}

bool RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  errno = ErrnoOf(GetLastError());
  return false;
}

bool MakePrivate(int) { return true; }  // created with its own access list
bool GiveTo(int, const FileOwner&) { return true; }

bool MakeFolder(const fs::path& folder) {
  SECURITY_ATTRIBUTES* security = PrivateFolder();
  if (security && CreateDirectoryW(folder.c_str(), security)) return true;
  errno = ErrnoOf(GetLastError());
  return false;
}

std::string UnsafeReason(const fs::path& path, const FileOwner&) {
  // The folder's own entry for the name, a link's included: asking the file
  // itself may follow the link.
  WIN32_FIND_DATAW entry{};
  const HANDLE found = FindFirstFileW(path.c_str(), &entry);
  if (found == INVALID_HANDLE_VALUE) return {};
  FindClose(found);
  const DWORD attributes = entry.dwFileAttributes;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "is a symbolic link";
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return "is not a regular file";
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // A file system that keeps no owners (FAT) cannot tell; it then counts as ours.
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  const bool mine = owner == nullptr || IsThisUser(owner);
  LocalFree(descriptor);
  return mine ? std::string() : std::string("belongs to another user");
}

std::string ErrorText(int err) { return std::generic_category().message(err); }

bool SyncFolder(const fs::path&) { return true; }  // MOVEFILE_WRITE_THROUGH already waits for the rename

std::tm LocalTime(std::time_t when) {
  std::tm parts{};
  localtime_s(&parts, &when);
  return parts;
}

fs::path SystemDataFolder(const std::string& source) {
  // The variable first, so that it can point elsewhere; a relative one is ignored.
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local && fs::path(local).is_absolute()) {
    return fs::path(local);
  }
  wchar_t known[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, known) == S_OK && known[0]) {
    return fs::path(known);
  }
  throw Error(kErrPathFileAccess, source, "Cannot find the local application data folder to keep the vault in");
}

void BinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace sys

void DisableCoreDumps() noexcept {}  // no core files here

fs::path AccountHomeFolder() { return {}; }

FileOwner OwnerOf(const fs::path&) noexcept { return {}; }

bool MayActFor(const FileOwner&) noexcept { return true; }

bool IsPrivateToOwner(const fs::path&) noexcept { return false; }

FileLock::FileLock(const fs::path& lockFile, std::chrono::milliseconds wait, const std::string& source,
                   const std::string& busyText, const FileOwner& owner) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const auto refuse = [&](const std::string& why) {
    throw Error(kErrPathFileAccess, source, FileFailure("Cannot use the lock file", lockFile, "it " + why));
  };
  if (const std::string why = sys::UnsafeReason(lockFile, owner); !why.empty()) refuse(why);
  SECURITY_ATTRIBUTES* security = PrivateFile();
  // FILE_FLAG_OPEN_REPARSE_POINT: a link that appeared since the check is opened
  // as itself, never followed, and refused below.
  HANDLE h = security ? CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    security, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
                       : INVALID_HANDLE_VALUE;
  if (h == INVALID_HANDLE_VALUE) {
    throw Error(kErrPathFileAccess, source,
                FileFailure("Cannot open the lock file", lockFile, ErrnoOf(GetLastError())));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(h);
    refuse("is a symbolic link");
  }
  for (;;) {
    OVERLAPPED at{};
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      CloseHandle(h);
      throw Error(kErrVaultBusy, source, busyText);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
}

FileLock::~FileLock() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }  // closing releases the lock

}  // namespace mnemora
