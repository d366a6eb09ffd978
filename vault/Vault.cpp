#include "vault/Vault.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <system_error>

#include "common/Error.h"
#include "common/FileIo.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mnemora {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kHeaderSize = 7;
constexpr std::size_t kMinRecordSize = 4;  // two zero lengths: a tombstone
const std::string kMagic("MN\0", 3);

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

std::string Describe(const std::string& what, const fs::path& path, int err) {
  return what + " " + Quoted(path.string()) + ": " + std::generic_category().message(err ? err : EIO);
}

[[noreturn]] void Damaged(const std::string& source, const std::string& name, const std::string& what) {
  throw Error(kErrBadFileFormat, source, "The vault file " + Quoted(name) + " is damaged: " + what);
}

class MemorySource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Length() const { return bytes_.size(); }
  // Moves up to `n` bytes to `to`; fewer only at the end of the input.
  std::size_t Read(char* to, std::size_t n) {
    const std::size_t got = std::min(n, bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, got, to);
    at_ += got;
    return got;
  }
  // `out` becomes the next `n` bytes; false (and `out` empty) when fewer are left.
  bool Take(std::string& out, std::size_t n) {
    if (bytes_.size() - at_ < n) {
      out.clear();
      at_ = bytes_.size();
      return false;
    }
    out.assign(bytes_.data() + at_, n);
    at_ += n;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

#ifdef _WIN32
int OpenForReading(const fs::path& p) { return _wopen(p.c_str(), _O_RDONLY | _O_BINARY); }
long long ReadSome(int fd, char* to, std::size_t n) {
  return _read(fd, to, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
long long LengthOf(int fd) {
  const long long end = _lseeki64(fd, 0, SEEK_END);
  return end < 0 || _lseeki64(fd, 0, SEEK_SET) != 0 ? -1 : end;
}
void CloseFile(int fd) { _close(fd); }
#else
int OpenForReading(const fs::path& p) { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC); }
long long ReadSome(int fd, char* to, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, to, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}
long long LengthOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}
void CloseFile(int fd) { ::close(fd); }
#endif

// Reads through one buffer small enough to stay in the cache; each field is
// copied once from it into its string.
class FileSource {
 public:
  FileSource(const fs::path& path, const std::string& source)
      : path_(path), source_(source), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {
    errno = 0;
    fd_ = OpenForReading(path);
    if (fd_ < 0) {
      const int err = errno;
      throw Error(err == ENOENT ? kErrFileNotFound : kErrPathFileAccess, source, Describe("Cannot open", path, err));
    }
    const long long length = LengthOf(fd_);
    if (length < 0) {
      const int err = errno;
      CloseFile(fd_);
      throw Error(kErrDeviceIo, source, Describe("Cannot read", path, err));
    }
    length_ = static_cast<std::uint64_t>(length);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() { CloseFile(fd_); }

  std::uint64_t Length() const { return length_; }

  std::size_t Read(char* to, std::size_t n) {
    if (end_ - at_ >= n) {  // the usual case: a length field inside the buffer
      std::memcpy(to, buffer_.get() + at_, n);
      at_ += n;
      return n;
    }
    std::size_t done = 0;
    while (done < n) {
      if (at_ == end_ && !Refill()) break;
      const std::size_t part = std::min(n - done, end_ - at_);
      std::copy_n(buffer_.get() + at_, part, to + done);
      at_ += part;
      done += part;
    }
    return done;
  }

  bool Take(std::string& out, std::size_t n) {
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

 private:
  static constexpr std::size_t kBufferSize = 1 << 18;

  bool Refill() {
    const long long got = ReadSome(fd_, buffer_.get(), kBufferSize);
    if (got < 0) Fail();
    at_ = 0;
    end_ = static_cast<std::size_t>(got);
    return got > 0;
  }
  [[noreturn]] void Fail() { throw Error(kErrDeviceIo, source_, Describe("Cannot read", path_, errno)); }

  const fs::path& path_;
  const std::string& source_;
  std::unique_ptr<char[]> buffer_;
  int fd_ = -1;
  std::uint64_t length_ = 0;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

std::uint32_t Le(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Reads one length-prefixed field; false when the input ends before all of it,
// leaving the field blank (a cut field is not trusted in part).
template <class Source>
bool ReadField(Source& source, std::string& field) {
  unsigned char length[2];
  if (source.Read(reinterpret_cast<char*>(length), 2) != 2) return false;
  return source.Take(field, Le(length, 2));
}

// The input's length bounds LastIndex before anything is allocated, since
// every record after record 0 takes at least four bytes.
template <class Source>
Vault ReadRecords(Source& source, const std::string& name, const std::string& who) {
  const std::uint64_t length = source.Length();
  Vault vault;
  unsigned char header[kHeaderSize];
  const std::size_t got = source.Read(reinterpret_cast<char*>(header), kHeaderSize);
  if (got == 0) return vault;  // an empty file is an empty vault
  if (got < kHeaderSize) {
    Damaged(who, name, "it is " + std::to_string(got) + " bytes long and ends inside its 7-byte header");
  }
  const auto last = static_cast<std::int32_t>(Le(header + 3, 4));
  if (last < 0) Damaged(who, name, "its header gives a negative LastIndex (" + std::to_string(last) + ")");
  const std::uint64_t room = length < kHeaderSize ? 0 : (length - kHeaderSize) / kMinRecordSize;
  if (static_cast<std::uint64_t>(last) > room) {
    Damaged(who, name,
            "its header gives LastIndex " + std::to_string(last) + ", but its " + std::to_string(length) +
                " bytes can hold at most " + std::to_string(room) + " records after record 0");
  }
  vault.Header.LastIndex = last;
  vault.Entries.resize(static_cast<std::size_t>(last) + 1);
  for (auto& entry : vault.Entries) {
    if (!ReadField(source, entry.Title) || !ReadField(source, entry.SealedRaster)) break;
  }
  return vault;
}

Vault ReadVault(const fs::path& file, const std::string& who) {
  std::error_code ec;
  // Some systems open a folder for reading and fail only at the first read.
  if (fs::is_directory(file, ec)) throw Error(kErrPathFileAccess, who, Describe("Cannot open", file, EISDIR));
  FileSource source(file, who);
  return ReadRecords(source, file.string(), who);
}

void PutLe(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void CheckField(const std::string& field, const char* what, std::size_t index, const std::string& name) {
  if (field.size() < kVaultFieldLimit) return;
  throw Error(kErrOverflow, "SaveVault",
              "Cannot save " + Quoted(name) + ": the " + what + " of entry " + std::to_string(index) + " is " +
                  std::to_string(field.size()) + " bytes long, and a field holds at most " +
                  std::to_string(kVaultFieldLimit - 1) + " bytes");
}

}  // namespace

Vault ParseVault(std::string_view bytes, const std::string& name) {
  MemorySource source(bytes);
  return ReadRecords(source, name, "LoadVault");
}

Vault ReadVaultFile(const fs::path& file) { return ReadVault(file, "LoadVault"); }

Vault LoadVault(const fs::path& file) {
  std::error_code ec;
  if (fs::status(file, ec).type() == fs::file_type::not_found) {
    errno = 0;
    // Append mode creates the file empty and never cuts one that appeared meanwhile.
    std::ofstream create(file, std::ios::binary | std::ios::app);
    if (!create) throw Error(kErrPathFileAccess, "LoadVault", Describe("Cannot create", file, errno));
  }
  return ReadVault(file, "LoadVault");
}

std::string VaultBytes(const Vault& vault, const std::string& name) {
  // Record 0 always exists, so an empty array is written as one blank record.
  const std::size_t records = std::max<std::size_t>(vault.Entries.size(), 1);
  if (records - 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw Error(kErrOverflow, "SaveVault", "Cannot save " + Quoted(name) + ": too many entries");
  }
  std::size_t size = kHeaderSize + kMinRecordSize * records;
  for (std::size_t i = 0; i < vault.Entries.size(); ++i) {
    const auto& entry = vault.Entries[i];
    CheckField(entry.Title, "title", i, name);
    CheckField(entry.SealedRaster, "sealed field", i, name);
    size += entry.Title.size() + entry.SealedRaster.size();
  }
  std::string out;
  out.reserve(size);
  out += kMagic;
  PutLe(out, static_cast<std::uint32_t>(records - 1), 4);
  for (const auto& entry : vault.Entries) {
    PutLe(out, static_cast<std::uint32_t>(entry.Title.size()), 2);
    out += entry.Title;
    PutLe(out, static_cast<std::uint32_t>(entry.SealedRaster.size()), 2);
    out += entry.SealedRaster;
  }
  if (vault.Entries.empty()) out.append(kMinRecordSize, '\0');
  return out;
}

void SaveVault(const fs::path& file, Vault& vault, const ReplaceOptions& options) {
  const std::string bytes = VaultBytes(vault, file.string());
  if (vault.Entries.empty()) vault.Entries.resize(1);
  vault.Header.Magic = kMagic;
  vault.Header.LastIndex = static_cast<std::int32_t>(vault.Entries.size() - 1);
  ReplaceOptions durable = options;
  durable.durable = true;
  ReplaceFile(file, bytes, "SaveVault", durable);
}

void SaveVault(const fs::path& file, Vault& vault) { SaveVault(file, vault, ReplaceOptions{}); }

TitleList ListTitles(const Vault& vault) {
  // Bounded by the array as well, so a header out of step with it cannot read past the end.
  const std::size_t last =
      std::min(vault.Entries.empty() ? 0 : vault.Entries.size() - 1,
               static_cast<std::size_t>(std::max<std::int32_t>(vault.Header.LastIndex, 0)));
  TitleList list;
  for (std::size_t i = 1; i <= last; ++i) {
    if (vault.Entries[i].Title.empty()) continue;
    list.Titles.push_back(vault.Entries[i].Title);
    list.RowMap.push_back(static_cast<std::int32_t>(i));
  }
  return list;
}

}  // namespace mnemora
