/*
 * Implements the file layer declared in FileIo.h on top of the per-system calls from System.h.
 * Reading goes through InputFile, which opens the file, checks that it is a regular file and loops
 * over short reads. FileReader and ReadFileBytes build on InputFile. Writing goes through
 * OutputFile: it checks the target, creates a temporary sibling and writes into it. Publish then
 * syncs and closes that file, checks the target again, renames the file onto it and syncs the
 * folder. Every failure becomes an Error carrying a number, the caller's `source` and a
 * FileFailure description.
 */
#include "common/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "common/Error.h"
#include "common/System.h"

namespace mnemora {
namespace fs = std::filesystem;
using namespace sys;

namespace {

// All of it; a write that makes no progress sets ENOSPC.
bool WriteAll(int fd, const char* data, std::size_t size) {
  // WriteSome may write only part of the buffer, so the loop advances and repeats: for 10 bytes
  // with 6 written, the next call gets the last 4. A negative `n` leaves errno as WriteSome set
  // it.
  while (size > 0) {
    const long long n = WriteSome(fd, data, size);
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string Describe(std::string_view what, const fs::path& path, int err) { return FileFailure(what, path, err); }

// Only reached from RequireRegularFile, after regular files, missing files and folders are
// handled, so only the remaining kinds need a word.
std::string KindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::character:
    case fs::file_type::block:
      return "a device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "something else";
  }
}

}  // namespace

std::string FileFailure(std::string_view what, const fs::path& path, int err) {
  return FileFailure(what, path, ErrorText(err));
}

std::string FileFailure(std::string_view what, const fs::path& path, std::string_view reason) {
  std::string text(what);
  text += " '";
  text += path.string();
  text += "': ";
  text += reason;
  return text;
}

void RequireRegularFile(const fs::path& file, const std::string& source) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  // `fs::status` follows links, so a link to a regular file passes here, and so does a dangling
  // one (as not_found).
  if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular) return;
  if (ec) return;  // opening it names the reason
  if (status.type() == fs::file_type::directory) {
    throw Error(kErrPathFileAccess, source, Describe("Cannot read", file, EISDIR));  // as opening one says
  }
  throw Error(kErrPathFileAccess, source,
              FileFailure("Cannot read", file, "it is " + KindOf(status.type()) + ", not a regular file"));
}

// A bare name such as "notes.txt" has an empty parent_path, so "." is used to give SyncFolder a
// real folder.
fs::path FolderOf(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

fs::path TemporarySibling(const fs::path& target) {
  // One generator per thread, seeded once, so threads never share its state.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[17];
  const auto n = rng();
  // Each hex digit comes from four bits, least significant first: a number ending in 0x2f gives a
  // suffix starting "f2".
  for (int i = 0; i < 16; ++i) suffix[i] = "0123456789abcdef"[(n >> (4 * i)) & 15];
  suffix[16] = '\0';
  fs::path name = target.filename();
  name += ".tmp-";
  name += suffix;
  return target.parent_path() / name;
}

bool PathExists(const fs::path& path) noexcept {
  // `file_size` also fails on folders and other non-regular files, so only a readable regular file
  // (links followed) counts.
  std::error_code ec;
  (void)fs::file_size(path, ec);
  return !ec;
}

bool SomethingAt(const fs::path& path) noexcept {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  return !ec && status.type() != fs::file_type::not_found;
}

InputFile::InputFile(const fs::path& path, std::string source, std::string_view opening)
    : path_(path), source_(std::move(source)) {
  // Cleared so that a failure which sets no errno is reported as EIO rather than as a stale value.
  errno = 0;
  fd_ = OpenForReading(path_);
  if (fd_ < 0) {
    const int err = errno ? errno : EIO;
    throw Error(err == ENOENT ? kErrFileNotFound : kErrPathFileAccess, source_, Describe(opening, path_, err));
  }
  bool regular = false;
  bool folder = false;
  // Inspect fills `size_` and the two flags. A folder is reported as EISDIR. The descriptor is
  // closed here because a throwing constructor gets no destructor call.
  if (!Inspect(fd_, size_, regular, folder) || !regular) {
    const int err = folder ? EISDIR : errno ? errno : EINVAL;
    Close();
    throw Error(kErrPathFileAccess, source_, Describe("Cannot read", path_, err));
  }
}

InputFile::~InputFile() { Close(); }

// Leaves `fd_` at -1, so an early Close followed by the destructor closes only once.
void InputFile::Close() {
  if (fd_ >= 0) CloseFile(fd_);
  fd_ = -1;
}

std::size_t InputFile::ReadUpTo(void* into, std::size_t size) {
  auto* at = static_cast<char*>(into);
  std::size_t done = 0;
  // ReadSome may return fewer bytes than asked, so the loop repeats until `size` bytes are read or
  // the end of the file (n == 0) is reached. Asking for 10 with 6 left returns 6.
  while (done < size) {
    const long long n = ReadSome(fd_, at + done, size - done);
    if (n < 0) throw Error(kErrDeviceIo, source_, Describe("Cannot read", path_, errno ? errno : EIO));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void InputFile::Read(void* into, std::size_t size) {
  if (ReadUpTo(into, size) != size) {
    throw Error(kErrDeviceIo, source_, FileFailure("Cannot read", path_, "the file shrank while it was read"));
  }
}

void InputFile::ExpectEnd() {
  char probe;
  // Asks for one byte past the expected end; getting any byte means the file is longer than when
  // it was read.
  if (ReadUpTo(&probe, 1) > 0) {
    throw Error(kErrDeviceIo, source_, FileFailure("Cannot read", path_, "the file grew while it was read"));
  }
}

void InputFile::Rewind() {
  if (!SeekToStart(fd_)) throw Error(kErrDeviceIo, source_, Describe("Cannot read", path_, errno ? errno : EIO));
}

std::string ReadFileBytes(const fs::path& path, const std::string& source) {
  InputFile in(path, source);
  std::string bytes(static_cast<std::size_t>(in.Size()), '\0');
  // Trims the string when the file turned out shorter than the size reported at opening.
  bytes.resize(in.ReadUpTo(bytes.data(), bytes.size()));
  // On to the end, past the size given: system files give none.
  char more[1 << 12];
  while (const std::size_t got = in.ReadUpTo(more, sizeof more)) bytes.append(more, got);
  return bytes;
}

namespace {
// 256 KiB, the size of each refill.
constexpr std::size_t kReaderBuffer = 1 << 18;
}  // namespace

FileReader::FileReader(const fs::path& path, std::string source)
    : file_(path, std::move(source), "Cannot open"), buffer_(std::make_unique_for_overwrite<char[]>(kReaderBuffer)) {}

std::size_t FileReader::Read(char* to, std::size_t n) {
  // `at_` never exceeds `end_`, so this subtraction cannot wrap.
  if (end_ - at_ >= n) {  // the usual case: a small field inside the buffer
    std::memcpy(to, buffer_.get() + at_, n);
    at_ += n;
    return n;
  }
  std::size_t done = 0;
  while (done < n) {
    // When the buffer is used up it is refilled; a refill of zero bytes means the end of the file
    // and a short count. For n = 10 with 4 bytes buffered, 4 are copied, the buffer is refilled,
    // then 6 more are copied.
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
  // Bytes already consumed stay consumed; only `out` is emptied.
  out.clear();
  return false;
}

bool FileReader::Refill() {
  // `at_` is reset first, so at the end of the file `end_` = 0 leaves the buffer empty and
  // consistent.
  at_ = 0;
  end_ = file_.ReadUpTo(buffer_.get(), kReaderBuffer);
  return end_ > 0;
}

OutputFile::OutputFile(const fs::path& target, Existing existing, std::string source, const FileOwner& owner)
    : target_(target), existing_(existing), source_(std::move(source)) {
  CheckTarget();
  // A new random name is tried only when the name is already taken (EEXIST). Any other error ends
  // the loop, and after 16 collisions the last EEXIST is reported.
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    temp_ = TemporarySibling(target_);
    // Private from its first byte, never through a link planted at the name.
    errno = 0;
    fd_ = OpenNew(temp_);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) throw Error(kErrPathFileAccess, source_, Describe("Cannot write", target_, errno ? errno : EIO));
  // Private whatever the umask; and root writing another user's file leaves it theirs.
  if (!MakePrivate(fd_)) Fail("Cannot set the permissions of the file written for", errno);
  if (!GiveTo(fd_, owner)) Fail("Cannot change the owner of the file written for", errno);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) CloseFile(fd_);
  // The temporary name is removed only while it still holds the unpublished output.
  if (!published_ && !temp_.empty()) RemoveFile(temp_);
}

// Links are judged as themselves, never by what they point at.
void OutputFile::CheckTarget() const {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(target_, ec);
  // The not_found test comes before the error test, so a missing target passes either way.
  if (st.type() == fs::file_type::not_found) return;
  if (ec) throw Error(kErrPathFileAccess, source_, FileFailure("Cannot write", target_, ec.message()));
  if (existing_ == Existing::kRefuse) {
    throw Error(kErrFileAlreadyExists, source_, Describe("Cannot write", target_, EEXIST));
  }
  if (st.type() == fs::file_type::directory) {
    throw Error(kErrPathFileAccess, source_, Describe("Cannot write", target_, EISDIR));
  }
  if (st.type() != fs::file_type::regular) {
    throw Error(kErrPathFileAccess, source_, FileFailure("Cannot write", target_, "not a regular file"));
  }
}

// The descriptor is closed and cleared before throwing, so the destructor does not close it again.
// EEXIST, as from a no-replace rename, maps to kErrFileAlreadyExists; an errno of 0 becomes EIO.
void OutputFile::Fail(std::string_view what, int err) {
  if (fd_ >= 0) CloseFile(fd_);
  fd_ = -1;
  throw Error(err == EEXIST ? kErrFileAlreadyExists : kErrDeviceIo, source_, Describe(what, target_, err ? err : EIO));
}

void OutputFile::Write(const void* data, std::size_t size) {
  errno = 0;
  if (!WriteAll(fd_, static_cast<const char*>(data), size)) Fail("Cannot write", errno);
}

void OutputFile::Publish() {
  if (!SyncFile(fd_)) Fail("Cannot write", errno);
  // `fd_` is cleared before the close, so a failing close is neither retried by Fail nor repeated
  // by the destructor.
  const int closing = fd_;
  fd_ = -1;
  if (!CloseFile(closing)) Fail("Cannot write", errno);
  CheckTarget();  // anything that appeared meanwhile and may not be replaced
  // For kRefuse, a name taken between the check and the rename makes the rename fail with EEXIST
  // instead of being overwritten.
  const bool renamed = existing_ == Existing::kRefuse ? RenameNoReplace(temp_, target_) : RenameOver(temp_, target_);
  if (!renamed) Fail("Cannot write", errno);
  // Set before the folder sync, so the destructor leaves the published name alone even when that
  // sync raises.
  published_ = true;
  // The new content is in place; only its durability is in doubt now.
  if (!SyncFolder(FolderOf(target_))) Fail("Cannot sync the folder of", errno);
}

void ReplaceFile(const fs::path& target, std::string_view content, const std::string& source) {
  // OwnerOf gives -1s for a missing target, so a new file goes to whoever runs the program.
  OutputFile out(target, OutputFile::Existing::kReplaceRegular, source, OwnerOf(target));
  out.Write(content.data(), content.size());
  out.Publish();
}

void WriteNewFile(const fs::path& path, std::string_view content, const std::string& source,
                  const FileOwner& owner) {
  // Reports an existing path of any kind as kErrPathFileAccess; kRefuse still catches a path that
  // appears after this check.
  if (SomethingAt(path)) throw Error(kErrPathFileAccess, source, "'" + path.string() + "' already exists");
  OutputFile out(path, OutputFile::Existing::kRefuse, source, owner);
  out.Write(content.data(), content.size());
  out.Publish();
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
  // Errors while making the parents are ignored; the MakeFolder call below then reports the
  // failure.
  if (!folder.parent_path().empty()) fs::create_directories(folder.parent_path(), ec);
  const bool made = MakeFolder(folder);
  // EEXIST with a folder now present means someone else created it in the meantime, which is
  // accepted.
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
    // A relative link target is taken from the link's own folder: "/a/b" pointing to "../c" gives
    // "/a/../c".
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
  // An empty reason means the path is acceptable.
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
  // A folder that cannot be opened, or an error while iterating, ends the loop quietly with the
  // names found so far.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(std::move(name));
  }
  return names;
}

bool IsTemporarySuffix(std::string_view suffix) noexcept {
  // Exactly 21 characters and lowercase digits only, the same form TemporarySibling produces.
  if (suffix.size() != 5 + 16 || suffix.substr(0, 5) != ".tmp-") return false;
  for (char c : suffix.substr(5)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace mnemora
