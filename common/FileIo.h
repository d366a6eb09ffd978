#pragma once
// The program's one file-system layer: reading files, writing outputs that no
// one sees until they are complete, exclusive creation, links, modes, owners and
// an advisory lock. The calls that differ per system are behind System.h.
//
// An output is written to a private temporary file beside its target (0600 from
// its first byte, or an owner-only access list on Windows), synced, and
// published by a rename whose folder is then synced; a failure at any step,
// the folder's sync included, raises Error and leaves the target as it was
// (after the rename, as it now is). Publishing never replaces anything unless
// replacing was asked for, and even then only a regular file; whatever appeared
// at the target meanwhile is left alone.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mnemora {

// "Cannot read 'notes.txt': No such file or directory": what failed, on which
// file, and the system's reason for the error number `err`. Every file failure
// is described so.
std::string FileFailure(std::string_view what, const std::filesystem::path& path, int err);
// The same with a reason of our own ("the file shrank while it was read").
std::string FileFailure(std::string_view what, const std::filesystem::path& path, std::string_view reason);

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

// Raises Error (with `source`) naming the file unless `file` is a regular file
// (or a link to one): a folder, a FIFO, a device or a socket is refused before it
// is opened, so that nothing waits on a FIFO or reads an endless device. A
// missing file passes; opening it reports that.
void RequireRegularFile(const std::filesystem::path& file, const std::string& source);

// A regular file opened for reading, its size known from the start.
class InputFile {
 public:
  // Raises Error (with `source`) naming the file and the reason when it cannot be
  // opened (kErrFileNotFound when missing) or is not a regular file; `opening`
  // begins the description of a failure to open it.
  InputFile(const std::filesystem::path& path, std::string source, std::string_view opening = "Cannot read");
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::uint64_t Size() const { return size_; }
  const std::filesystem::path& Path() const { return path_; }
  // Fills exactly `size` bytes; a file that ends early (it shrank while it was
  // read) or a read error raises Error.
  void Read(void* into, std::size_t size);
  // Moves up to `size` bytes; fewer only at the end of the file. A read error
  // raises Error.
  std::size_t ReadUpTo(void* into, std::size_t size);
  // Raises Error unless the file ends here (it did not grow while it was read).
  void ExpectEnd();
  // Back to the first byte, for a second pass.
  void Rewind();
  // Closes the file early: some systems cannot rename over a file still open,
  // and the input may be the output's target.
  void Close();

 private:
  std::filesystem::path path_;
  std::string source_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Reads a file from start to end through one buffer small enough to stay in the
// cache, copying each piece once into its destination. For files read in many
// small fields (the vault), without holding the whole file twice.
class FileReader {
 public:
  // Raises as InputFile does, a failure to open described as "Cannot open".
  FileReader(const std::filesystem::path& path, std::string source);

  std::uint64_t Length() const { return file_.Size(); }
  // Moves up to `n` bytes to `to`; fewer only at the end of the file.
  std::size_t Read(char* to, std::size_t n);
  // `out` becomes the next `n` bytes; false (and `out` empty) when fewer are left.
  bool Take(std::string& out, std::size_t n);

 private:
  bool Refill();

  InputFile file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

// All bytes of the file, unconverted, as InputFile reads them.
std::string ReadFileBytes(const std::filesystem::path& path, const std::string& source);

// The folder holding `file` ("." for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& file);
// A fresh name beside `target` for the temporary file of an output:
// "<name>.tmp-" and 16 random hexadecimal digits.
std::filesystem::path TemporarySibling(const std::filesystem::path& target);

// The one way to write a file: see the top of this header.
class OutputFile {
 public:
  enum class Existing {
    kRefuse,          // any existing path, even a dangling link, is refused (kErrFileAlreadyExists)
    kReplaceRegular,  // a regular file is replaced; anything else is refused
  };

  // Checks the target and creates the private temporary file, given to `owner`
  // (-1s: whoever runs the program). Raises Error (with `source`) naming the
  // target and the reason when the target is refused or the file cannot be made.
  OutputFile(const std::filesystem::path& target, Existing existing, std::string source,
             const FileOwner& owner = {});
  // Removes the temporary file unless it was published.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, std::size_t size);
  // Syncs and closes the file, gives it the target's name and syncs the folder.
  // Raises Error when that fails.
  void Publish();

 private:
  [[noreturn]] void Fail(std::string_view what, int err);
  void CheckTarget() const;

  std::filesystem::path target_;
  std::filesystem::path temp_;
  Existing existing_;
  std::string source_;
  int fd_ = -1;
  bool published_ = false;
};

// Makes the regular file `target` (or a new one) hold exactly `content`, as an
// output that replaces it. The new file belongs to the old one's owner (when
// that cannot be done, nothing is replaced).
void ReplaceFile(const std::filesystem::path& target, std::string_view content, const std::string& source);

// Creates `path` holding `content` as an output given to `owner`, and never
// replaces anything already there (an existing path of any kind raises Error
// with kErrPathFileAccess and "already exists").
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

// The suffix OutputFile gives its temporary files: ".tmp-" and 16 hex digits.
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
