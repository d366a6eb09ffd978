#include "common/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#include "common/Error.h"
#include "common/FileIoSystem.h"

namespace mnemora {
namespace fs = std::filesystem;
using namespace sys;

namespace {

std::string Describe(const std::string& what, const fs::path& path, int err) {
  return what + " '" + path.string() + "': " + ErrorText(err);
}

}  // namespace

fs::path FolderOf(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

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

bool PathExists(const fs::path& path) noexcept {
  std::error_code ec;
  (void)fs::file_size(path, ec);
  return !ec;
}

bool SomethingAt(const fs::path& path) noexcept {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  return !ec && status.type() != fs::file_type::not_found;
}

std::string ReadFileBytes(const fs::path& path, const std::string& source) {
  std::error_code ec;
  // A folder opens for reading here and reads as nothing; it is no file.
  if (fs::is_directory(path, ec)) throw Error(kErrPathFileAccess, source, Describe("Cannot read", path, EISDIR));
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw Error(errno == ENOENT ? kErrFileNotFound : kErrPathFileAccess, source,
                Describe("Cannot open", path, errno ? errno : EIO));
  }
  std::string bytes;
  const auto size = fs::file_size(path, ec);
  if (!ec) bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) throw Error(kErrDeviceIo, source, Describe("Cannot read", path, errno ? errno : EIO));
  return bytes;
}

namespace {
constexpr std::size_t kReaderBuffer = 1 << 18;
}  // namespace

FileReader::FileReader(const fs::path& path, std::string source)
    : path_(path), source_(std::move(source)), buffer_(std::make_unique_for_overwrite<char[]>(kReaderBuffer)) {
  std::error_code ec;
  // Some systems open a folder for reading and fail only at the first read.
  if (fs::is_directory(path, ec)) throw Error(kErrPathFileAccess, source_, Describe("Cannot open", path, EISDIR));
  errno = 0;
  fd_ = OpenForReading(path);
  if (fd_ < 0) {
    const int err = errno ? errno : EIO;
    throw Error(err == ENOENT ? kErrFileNotFound : kErrPathFileAccess, source_, Describe("Cannot open", path, err));
  }
  const long long length = LengthOf(fd_);
  if (length < 0) {
    const int err = errno ? errno : EIO;
    CloseFile(fd_);
    throw Error(kErrDeviceIo, source_, Describe("Cannot read", path, err));
  }
  length_ = static_cast<std::uint64_t>(length);
}

FileReader::~FileReader() { CloseFile(fd_); }

std::size_t FileReader::Read(char* to, std::size_t n) {
  if (end_ - at_ >= n) {  // the usual case: a small field inside the buffer
    std::memcpy(to, buffer_.get() + at_, n);
    at_ += n;
    return n;
  }
  std::size_t done = 0;
  while (done < n) {
    if (at_ == end_ && !Refill()) break;
    const std::size_t part = std::min(n - done, end_ - at_);
    std::memcpy(to + done, buffer_.get() + at_, part);
    at_ += part;
    done += part;
  }
  return done;
}

bool FileReader::Take(std::string& out, std::size_t n) {
  if (end_ - at_ >= n) {
    out.assign(buffer_.get() + at_, n);
    at_ += n;
    return true;
  }
  out.reserve(n);
  out.assign(buffer_.get() + at_, end_ - at_);
  at_ = end_;
  while (out.size() < n && Refill()) {
    const std::size_t part = std::min(n - out.size(), end_ - at_);
    out.append(buffer_.get() + at_, part);
    at_ += part;
  }
  if (out.size() == n) return true;
  out.clear();
  return false;
}

bool FileReader::Refill() {
  errno = 0;
  const long long got = ReadSome(fd_, buffer_.get(), kReaderBuffer);
  if (got < 0) throw Error(kErrDeviceIo, source_, Describe("Cannot read", path_, errno ? errno : EIO));
  at_ = 0;
  end_ = static_cast<std::size_t>(got);
  return got > 0;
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

  // Private whatever the umask, and whatever the replaced file allowed: the
  // group bits of an earlier build's vault are not carried over.
  if (!MakePrivate(fd)) fail("Cannot set the permissions of the file replacing", errno);
  // Root saving another user's file leaves it theirs.
  if (!GiveTo(fd, OwnerOf(target))) fail("Cannot change the owner of the file replacing", errno);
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
  // The new content is in place; only its durability is in doubt now.
  if (options.durable && !SyncFolder(FolderOf(target))) {
    throw Error(kErrDeviceIo, source, Describe("Cannot sync the folder of", target, errno ? errno : EIO));
  }
}

void WriteNewFile(const fs::path& path, std::string_view content, const std::string& source,
                  const FileOwner& owner) {
  errno = 0;
  int fd = OpenNew(path);
  if (fd < 0) {
    const int err = errno;
    if (err == EEXIST || SomethingAt(path)) {
      throw Error(kErrPathFileAccess, source, "'" + path.string() + "' already exists");
    }
    throw Error(kErrPathFileAccess, source, Describe("Cannot create", path, err));
  }
  const auto fail = [&](const char* what, int err) {
    if (fd >= 0) CloseFile(fd);
    RemoveFile(path);
    throw Error(kErrDeviceIo, source, Describe(what, path, err ? err : EIO));
  };
  if (!MakePrivate(fd)) fail("Cannot set the permissions of", errno);
  if (!GiveTo(fd, owner)) fail("Cannot change the owner of", errno);
  errno = 0;
  if (!WriteAll(fd, content.data(), content.size())) fail("Cannot write", errno);
  if (!SyncFile(fd)) fail("Cannot flush", errno);
  const int closing = fd;
  fd = -1;
  if (!CloseFile(closing)) fail("Cannot write", errno);
  if (!SyncFolder(FolderOf(path))) throw Error(kErrDeviceIo, source, Describe("Cannot sync the folder of", path, errno));
}

void CreateEmptyFile(const fs::path& path, const std::string& source) {
  errno = 0;
  const int fd = OpenOrCreate(path);
  if (fd < 0) throw Error(kErrPathFileAccess, source, Describe("Cannot create", path, errno ? errno : EIO));
  CloseFile(fd);
}

void CreatePrivateFolder(const fs::path& folder, const std::string& source) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return;
  if (!folder.parent_path().empty()) fs::create_directories(folder.parent_path(), ec);
  const bool made = MakeFolder(folder);
  if (!made && !(errno == EEXIST && fs::is_directory(folder, ec))) {
    throw Error(kErrPathFileAccess, source, Describe("Cannot create the folder", folder, errno ? errno : EIO));
  }
}

fs::path ResolveLinks(const fs::path& path, const std::string& source) {
  fs::path at = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
    const fs::path next = fs::read_symlink(at, ec);
    if (ec) throw Error(kErrPathFileAccess, source, Describe("Cannot follow the link", at, ec.value()));
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  throw Error(kErrPathFileAccess, source, Describe("Cannot follow the link", path, ELOOP));
}

bool IsReadOnlyForOwner(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || status.type() != fs::file_type::regular) return false;
  return (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

void RefuseUnsafeName(const fs::path& path, const FileOwner& owner, const std::string& what,
                      const std::string& source) {
  const std::string why = UnsafeReason(path, owner);
  if (!why.empty()) throw Error(kErrPathFileAccess, source, what + " '" + path.string() + "' " + why + "; it is left alone");
}

void RenameDurably(const fs::path& from, const fs::path& to, const std::string& source) {
  if (!RenameOver(from, to)) throw Error(kErrPathFileAccess, source, Describe("Cannot replace", to, errno ? errno : EIO));
  if (!SyncFolder(FolderOf(to))) {
    throw Error(kErrDeviceIo, source, Describe("Cannot sync the folder of", to, errno ? errno : EIO));
  }
}

bool MakeHardLink(const fs::path& existing, const fs::path& link) noexcept {
  std::error_code ec;
  fs::create_hard_link(existing, link, ec);
  return !ec;
}

bool RemoveFile(const fs::path& path) noexcept {
  std::error_code ec;
  fs::remove(path, ec);
  return !ec;
}

std::vector<std::string> NamesStartingWith(const fs::path& folder, std::string_view prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(std::move(name));
  }
  return names;
}

bool IsTemporarySuffix(std::string_view suffix) noexcept {
  if (suffix.size() != 5 + 16 || suffix.substr(0, 5) != ".tmp-") return false;
  for (char c : suffix.substr(5)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace mnemora
