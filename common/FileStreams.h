#pragma once
// Reading a whole input file in pieces, and writing an output that no one sees
// until it is complete: the file commands' way to the disk.
//
// An output is written to a private temporary file beside its target (0600 from
// its first byte) and published by a rename. Publishing never replaces anything
// unless replacing was asked for, and even then only a regular file; whatever
// appeared at the target meanwhile is left alone.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace mnemora {

// The number of an error raised because the output's path is already taken.
inline constexpr std::int32_t kErrFileAlreadyExists = 58;

// "Cannot read 'notes.txt': No such file or directory": what failed, on which
// file, and the system's reason for the error number `err`.
std::string FileFailure(std::string_view what, const std::filesystem::path& path, int err);
// The same with a reason of our own ("the file is empty").
std::string FileFailure(std::string_view what, const std::filesystem::path& path, std::string_view reason);

// Room for a whole file's bytes, uninitialised. Large buffers are asked for in
// huge pages where the system offers them, so that filling them does not stop at
// every small page, and taken in at once unless only part of them may be used.
class LargeBuffer {
 public:
  enum class Use { kWhole, kPart };
  // Raises std::bad_alloc when the memory cannot be had.
  explicit LargeBuffer(std::size_t size, Use use = Use::kWhole);
  ~LargeBuffer();
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped directly, 0 when from the heap
};

// Asks for huge pages behind the whole huge pages inside [data, data + size),
// memory the caller already holds and is about to fill: a hint, so that filling
// it does not stop at every small page. Does nothing where the system has none.
void PreferHugePages(void* data, std::size_t size);

// A regular file opened for reading, its size known from the start.
class InputFile {
 public:
  // Raises Error (with `source`) naming the file and the reason when it cannot be
  // opened or is not a regular file.
  InputFile(const std::filesystem::path& path, std::string source);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::uint64_t Size() const { return size_; }
  const std::filesystem::path& Path() const { return path_; }
  // Fills exactly `size` bytes; a file that ends early (it shrank while it was
  // read) or a read error raises Error.
  void Read(void* into, std::size_t size);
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

class OutputFile {
 public:
  enum class Existing {
    kRefuse,          // any existing path, even a dangling link, is refused
    kReplaceRegular,  // a regular file is replaced; anything else is refused
  };

  // Checks the target and creates the private temporary file. Raises Error (with
  // `source`) naming the target and the reason when the target is refused or the
  // file cannot be made.
  OutputFile(const std::filesystem::path& target, Existing existing, std::string source, bool durable = false);
  // Removes the temporary file unless it was published.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, std::size_t size);
  // Closes the file and gives it the target's name (syncing it first when
  // durable). Raises Error when that fails; the target is then as it was.
  void Publish();

 private:
  [[noreturn]] void Fail(std::string_view what, int err);
  void CheckTarget() const;

  std::filesystem::path target_;
  std::filesystem::path temp_;
  Existing existing_;
  std::string source_;
  bool durable_;
  int fd_ = -1;
  bool published_ = false;
};

}  // namespace mnemora
