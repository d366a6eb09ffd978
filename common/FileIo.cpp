#include "common/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#include "common/Error.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
// <windows.h> renames ReplaceFile to ReplaceFileA; ours is a different function.
#undef ReplaceFile
#else
#include <unistd.h>
#endif

namespace mnemora {
namespace fs = std::filesystem;

namespace {

std::string Describe(const std::string& what, const fs::path& path, int err) {
  return what + " '" + path.string() + "': " + std::generic_category().message(err);
}

#ifdef _WIN32
int OpenNew(const fs::path& p) {
  return _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    const int n = _write(fd, data, chunk);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}
bool SyncFile(int fd) { return _commit(fd) == 0; }
bool CloseFile(int fd) { return _close(fd) == 0; }
bool RenameOver(const fs::path& from, const fs::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
void KeepMode(int, const fs::path&) {}
void SyncFolder(const fs::path&) {}  // MOVEFILE_WRITE_THROUGH already waits for the rename
#else
int OpenNew(const fs::path& p) { return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}
bool SyncFile(int fd) { return ::fsync(fd) == 0; }
bool CloseFile(int fd) { return ::close(fd) == 0; }
bool RenameOver(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0; }
void KeepMode(int fd, const fs::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
}
void SyncFolder(const fs::path& folder) {
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}
#endif

fs::path TemporarySibling(const fs::path& target) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[17];
  const auto n = rng();
  for (int i = 0; i < 16; ++i) suffix[i] = "0123456789abcdef"[(n >> (4 * i)) & 15];
  suffix[16] = '\0';
  fs::path name = target.filename();
  name += ".tmp-";
  name += suffix;
  return target.parent_path() / name;
}

}  // namespace

bool PathExists(const fs::path& path) noexcept {
  std::error_code ec;
  (void)fs::file_size(path, ec);
  return !ec;
}

std::string ReadFileBytes(const fs::path& path, const std::string& source) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw Error(errno == ENOENT ? kErrFileNotFound : kErrPathFileAccess, source,
                Describe("Cannot open", path, errno ? errno : EIO));
  }
  std::string bytes;
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (!ec) bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) throw Error(kErrDeviceIo, source, Describe("Cannot read", path, EIO));
  return bytes;
}

void ReplaceFile(const fs::path& target, std::string_view content, const std::string& source,
                 const ReplaceOptions& options) {
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = TemporarySibling(target);
    fd = OpenNew(temp);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw Error(kErrPathFileAccess, source, Describe("Cannot create a file beside", target, errno));

  const auto fail = [&](const char* what, int err) {
    if (fd >= 0) CloseFile(fd);
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw Error(kErrDeviceIo, source, Describe(what, target, err ? err : EIO));
  };

  KeepMode(fd, target);
  constexpr std::size_t kChunk = 1 << 20;
  for (std::size_t at = 0; at < content.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, content.size() - at);
    errno = 0;
    const bool ok = options.write ? options.write(fd, content.data() + at, n) : WriteAll(fd, content.data() + at, n);
    if (!ok) fail("Cannot write", errno);
  }
  if (options.durable && !SyncFile(fd)) fail("Cannot flush", errno);
  const int closing = fd;
  fd = -1;
  if (!CloseFile(closing)) fail("Cannot write", errno);
  if (!RenameOver(temp, target)) fail("Cannot replace", errno);
  if (options.durable) SyncFolder(target.parent_path().empty() ? fs::path(".") : target.parent_path());
}

}  // namespace mnemora
