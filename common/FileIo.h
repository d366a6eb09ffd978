#pragma once
// The program's one file-system layer: whole-file reading, atomic whole-file
// replacement, exclusive creation, links, modes, owners and an advisory lock.
// The calls that differ per system live in FileIoPosix.cpp and FileIoWindows.cpp.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mnemora {

// The home folder the system's account database gives this user; empty when
// there is none (and on Windows, where folders come from elsewhere).
std::filesystem::path AccountHomeFolder();

// Whom a file belongs to. On POSIX a user and a group id; -1 stands for whoever
// runs the program. On Windows always -1: files there belong to the user who
// runs the program, and nothing is given away.
struct FileOwner {
  std::int64_t user = -1;
  std::int64_t group = -1;
};

// The owner of the file at `path` (links followed); -1s when there is none.
FileOwner OwnerOf(const std::filesystem::path& path) noexcept;

// Raises Error (kErrPathFileAccess, with `source`) when something stands at
// `path` that the program must not write through or replace: a symbolic link
// (or another reparse point), anything but a regular file, or a file belonging to
// another user than `owner`. `what` names it in the message ("The lock file").
// Nothing at `path` is fine.
void RefuseUnsafeName(const std::filesystem::path& path, const FileOwner& owner, const std::string& what,
                      const std::string& source);

// True when this process may write files for `owner`: it runs as that user, or
// may give files away (root).
bool MayActFor(const FileOwner& owner) noexcept;

// True when the length of the file at `path` can be queried; false on any failure.
bool PathExists(const std::filesystem::path& path) noexcept;

// True when something (a dangling symbolic link included) stands at `path`.
bool SomethingAt(const std::filesystem::path& path) noexcept;

// All bytes of the file, unconverted. Raises Error (with `source`) when the file
// cannot be opened or read; a missing file gives kErrFileNotFound.
std::string ReadFileBytes(const std::filesystem::path& path, const std::string& source);

// Reads a file from start to end through one buffer small enough to stay in the
// cache, copying each piece once into its destination. For files read in many
// small fields (the vault), without holding the whole file twice.
class FileReader {
 public:
  // Raises Error (with `source`; kErrFileNotFound for a missing file) when the
  // file cannot be opened or is a folder.
  FileReader(const std::filesystem::path& path, std::string source);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  std::uint64_t Length() const { return length_; }
  // Moves up to `n` bytes to `to`; fewer only at the end of the file.
  std::size_t Read(char* to, std::size_t n);
  // `out` becomes the next `n` bytes; false (and `out` empty) when fewer are left.
  bool Take(std::string& out, std::size_t n);

 private:
  bool Refill();

  std::filesystem::path path_;
  std::string source_;
  std::unique_ptr<char[]> buffer_;
  int fd_ = -1;
  std::uint64_t length_ = 0;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

struct ReplaceOptions {
  // fsync the new file before the rename and the folder after it.
  bool durable = false;
  // Test seam: writes one chunk to the temporary file and answers false on failure
  // (a full disk, say). Empty means the real write.
  std::function<bool(int fd, const char* data, std::size_t size)> write;
};

// The folder holding `file` ("." for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& file);
// A fresh name beside `target` for the temporary file of a replacement:
// "<name>.tmp-" and 16 random hexadecimal digits.
std::filesystem::path TemporarySibling(const std::filesystem::path& target);
// Makes a rename inside `folder` durable; false when the folder cannot be synced.
bool SyncFolder(const std::filesystem::path& folder);

// Makes `target` hold exactly `content`: the bytes go to a temporary file in the
// target's folder (private to the user from its first byte), which is then
// renamed over the target. A failure at any step, a mode that cannot be set and a
// folder that cannot be synced included, raises Error (with `source`), removes the
// temporary file and leaves the target as it was. The new file is always private
// (0600 on POSIX, an owner-only access list on Windows), whatever the old one's
// mode, and belongs to the old one's owner (given before the rename; when that
// cannot be done, nothing is replaced).
void ReplaceFile(const std::filesystem::path& target, std::string_view content, const std::string& source,
                 const ReplaceOptions& options = {});

// Creates `path` holding `content`, private from its first byte (0600; owner-only
// on Windows), given to `owner` and synced, and never replaces anything already
// there (an existing path of any kind raises Error with kErrPathFileAccess and
// "already exists"). On a failure nothing is left at `path`.
void WriteNewFile(const std::filesystem::path& path, std::string_view content, const std::string& source,
                  const FileOwner& owner = {});

// Creates an empty private file at `path` unless one is there; never cuts one.
void CreateEmptyFile(const std::filesystem::path& path, const std::string& source);

// Creates the folder and any missing parents; the last one 0700 when it is new.
void CreatePrivateFolder(const std::filesystem::path& folder, const std::string& source);

// The file that `path` finally names once every symbolic link on the way to it is
// followed (the path itself when it is not a link). A dangling link gives the
// path it points at. Raises Error for a loop.
std::filesystem::path ResolveLinks(const std::filesystem::path& path, const std::string& source);

// True when a file is at `path` and its owner may not write it (the mode bits
// say so, whoever runs the program).
bool IsReadOnlyForOwner(const std::filesystem::path& path);

// True when only the file's owner may open it (mode 0600 or narrower on POSIX).
// On Windows, where the answer would take reading its access list, false: callers
// then copy rather than link.
bool IsPrivateToOwner(const std::filesystem::path& path) noexcept;

// A second name for the same file, made without copying. False when the file
// system cannot do it (the caller then copies).
bool MakeHardLink(const std::filesystem::path& existing, const std::filesystem::path& link) noexcept;

// Removes a file; a missing one is fine. False on any other failure.
bool RemoveFile(const std::filesystem::path& path) noexcept;

// Renames `from` over `to` (replacing whatever file is there) and makes the
// rename durable. Raises Error (with `source`) on a failure; `from` then stays.
void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& source);

// The names of the entries of `folder` that begin with `prefix` (none when the
// folder cannot be read).
std::vector<std::string> NamesStartingWith(const std::filesystem::path& folder, std::string_view prefix);

// The suffix ReplaceFile gives its temporary files: ".tmp-" and 16 hex digits.
bool IsTemporarySuffix(std::string_view suffix) noexcept;

// An exclusive lock held on a lock file for the object's life. Other holders in
// this or another process wait for it. The lock file is created private and given
// to `owner` when missing; it is never opened through a symbolic link.
class FileLock {
 public:
  // Tries for up to `wait`; raises Error (kErrVaultBusy, with `busyText` as the
  // description) when the lock stays taken, and Error (kErrPathFileAccess) naming
  // the lock file when it cannot be opened, is a link or anything but a regular
  // file, or belongs to another user than `owner`.
  FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait, const std::string& source,
           const std::string& busyText, const FileOwner& owner = {});
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  std::intptr_t handle_ = -1;
};

}  // namespace mnemora
