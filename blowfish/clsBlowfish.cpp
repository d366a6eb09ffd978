#include "blowfish/clsBlowfish.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string_view>

#include "blowfish/FrameCipher.h"
#include "common/Error.h"
#include "common/FileIo.h"

namespace mnemora {

namespace {

constexpr std::size_t kPrefixBytes = 8;      // two random words
constexpr std::size_t kHeaderBytes = 12;     // random words and size descriptor
constexpr std::size_t kMinSpare = 12;        // N - L for a sound frame ...
constexpr std::size_t kMaxSpare = 19;        // ... header plus up to 7 padding bytes
constexpr int kDecipherLanes = 4;            // blocks deciphered side by side
constexpr std::size_t kPieceBytes = 256 * 1024;  // a file goes through the cipher this much at a time
constexpr std::uint64_t kLargestData = std::numeric_limits<std::int32_t>::max() - kMaxSpare;

std::uint32_t SwapBytes(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

std::int32_t ReadLittleEndian(const std::uint8_t* at) {
  const std::uint32_t v = at[0] | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
                          (std::uint32_t{at[3]} << 24);
  return static_cast<std::int32_t>(v);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void WriteLittleEndian(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The two words of the first block. It hides the rest of the chain, so it comes
// from the system's secure source, not a clock-seeded generator; below 2^31 as
// the frame expects. One source per thread: opening it is far dearer than
// drawing two words from it.
std::array<std::uint32_t, 2> RandomPrefix() {
  static thread_local std::random_device random;
  const std::uint32_t first = random() & 0x7FFFFFFFu;
  const std::uint32_t second = random() & 0x7FFFFFFFu;
  return {first, second};
}

// The number of data bytes a deciphered frame of `frame` bytes carries, or none
// when its size descriptor is out of range or the frame cannot hold one (a
// partial last block, too short). A negative descriptor is refused the same way
// rather than cutting to it.
std::optional<std::size_t> CarriedLength(const std::uint8_t* bytes, std::size_t frame) {
  if (frame % 8 != 0 || frame < kHeaderBytes) return std::nullopt;
  const std::int32_t length = ReadLittleEndian(bytes + kPrefixBytes);
  const std::int64_t spare = static_cast<std::int64_t>(frame) - length;
  if (length < 0 || spare < static_cast<std::int64_t>(kMinSpare) || spare > static_cast<std::int64_t>(kMaxSpare)) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(length);
}

std::vector<std::uint8_t> ToBytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string ToText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

std::size_t CipherFrameLength(std::size_t dataLength) {
  constexpr auto kLimit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  if (dataLength > kLimit - kMaxSpare) {
    throw Error(kErrOverflow, "clsBlowfish.EncryptByte()", "Overflow");
  }
  return (dataLength + kHeaderBytes + 7) / 8 * 8;
}

namespace blowfish_detail {

// Percentages of a running byte operation over a frame of `length` bytes.
struct FrameCipher::ProgressState {
  explicit ProgressState(std::size_t n) : length(n) {}
  std::size_t length;
  std::int32_t percent = 0;
  std::int64_t next = 0;  // the byte offset that raises the next notification
  std::size_t raisedAt = 0;  // the offset of the block that raised the last one
  bool silent = false;       // a second pass over blocks already reported
};

FrameCipher::FrameCipher() { BufferClear(); }

void FrameCipher::Key(const std::string& New_Value) {
  if (New_Value == CurrentKey_) return;
  CurrentKey_ = New_Value;
  // The old subkeys stay; with the current key now empty, the next key is always scheduled.
  if (New_Value.empty()) throw Error(kErrSubscriptOutOfRange, "clsBlowfish.Key", "Subscript out of range");
  Tables_.Schedule(reinterpret_cast<const std::uint8_t*>(New_Value.data()), New_Value.size());
}

void FrameCipher::ApplyKey(const std::string& New_Value) {
  if (!New_Value.empty()) Key(New_Value);
}

void FrameCipher::ReadBlockWord(std::uint32_t& Word, const std::uint8_t* Bytes, std::size_t Offset) {
  const std::uint8_t* at = Bytes + Offset;
  Word = (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

void FrameCipher::WriteBlockWord(std::uint32_t Word, std::uint8_t* Bytes, std::size_t Offset) {
  std::uint8_t* at = Bytes + Offset;
  at[0] = static_cast<std::uint8_t>(Word >> 24);
  at[1] = static_cast<std::uint8_t>(Word >> 16);
  at[2] = static_cast<std::uint8_t>(Word >> 8);
  at[3] = static_cast<std::uint8_t>(Word);
}

void FrameCipher::RaiseProgress(std::int32_t& Percent) {
  if (Progress_) Progress_(Percent);
}

// One progress step for the block at `Offset`. A listener's write to the percentage
// lands in the operation's own variable, which the closing comparison reads.
void FrameCipher::ProgressStep(ProgressState& progress, std::size_t Offset) {
  if (progress.silent || static_cast<std::int64_t>(Offset) < progress.next) return;
  const double n = static_cast<double>(progress.length);
  progress.percent = static_cast<std::int32_t>(std::floor(static_cast<double>(Offset) / n * 100));
  // nearbyint rounds a value exactly halfway to the even integer.
  progress.next = static_cast<std::int64_t>(std::nearbyint(n * ((progress.percent + 1) / 100.0) + 1));
  progress.raisedAt = Offset;
  RaiseProgress(progress.percent);
}

// The closing notification, unless a listener already set the operation's own
// percentage to 100; it passes a separate variable.
void FrameCipher::ProgressDone(const ProgressState& progress) {
  if (progress.percent == 100) return;
  std::int32_t done = 100;
  RaiseProgress(done);
}

// Frame word m (four bytes, read big-endian) is Head0, Head1, Head2 for m = 0 to 2
// and the caller's data word m - 3 after that: the data move up by 12 bytes as the
// pass goes, each word read before its place is written, so no separate move of the
// whole sequence is needed.
void FrameCipher::EncipherChain(std::vector<std::uint8_t>& Bytes, std::uint32_t Head0, std::uint32_t Head1,
                                std::uint32_t Head2, ProgressState& progress) {
  std::uint32_t a = Head0, b = Head1, c = Head2;
  std::uint8_t* const bytes = Bytes.data();
  Tables_.EncipherChain(
      Bytes.size() / 8,
      [&](std::size_t k, std::uint32_t& left, std::uint32_t& right) {
        left = a;
        right = b;
        a = c;
        ReadBlockWord(b, bytes, 8 * k);
        ReadBlockWord(c, bytes, 8 * k + 4);
      },
      [&](std::size_t k, std::uint32_t left, std::uint32_t right) {
        WriteBlockWord(left, bytes, 8 * k);
        WriteBlockWord(right, bytes, 8 * k + 4);
        ProgressStep(progress, 8 * k);
      });
}

// A piece of a frame laid out in place, whose first block sits at `FirstOffset`
// of the frame; the carry links it to the piece before.
void FrameCipher::EncipherPiece(std::uint8_t* Bytes, std::size_t Blocks, std::size_t FirstOffset,
                                VariantCore::ChainCarry& carry, ProgressState& progress) {
  Tables_.EncipherChain(
      Blocks,
      [&](std::size_t k, std::uint32_t& left, std::uint32_t& right) {
        ReadBlockWord(left, Bytes, 8 * k);
        ReadBlockWord(right, Bytes, 8 * k + 4);
      },
      [&](std::size_t k, std::uint32_t left, std::uint32_t right) {
        WriteBlockWord(left, Bytes, 8 * k);
        WriteBlockWord(right, Bytes, 8 * k + 4);
        ProgressStep(progress, FirstOffset + 8 * k);
      },
      carry);
}

// Deciphers `Blocks` whole blocks in place, the first at `FirstOffset` of the
// frame; `previous` holds the ciphertext block before them (zero at the start).
void FrameCipher::DecipherPiece(std::uint8_t* Bytes, std::size_t Blocks, std::size_t FirstOffset,
                                std::uint32_t (&previous)[2], ProgressState& progress) {
  // Each block's deciphering needs only ciphertext, so runs of blocks between two
  // notifications are deciphered several at a time; a listener still sees exactly
  // the blocks up to the notifying one deciphered.
  const std::size_t firstBlock = FirstOffset / 8;
  std::uint32_t prevL = previous[0], prevR = previous[1];
  std::size_t b = 0;
  while (b < Blocks) {
    const auto dueInFrame = progress.next <= 0 ? std::size_t{0} : static_cast<std::size_t>((progress.next + 7) / 8);
    const std::size_t due = progress.silent ? Blocks : dueInFrame > firstBlock ? dueInFrame - firstBlock : 0;
    const std::size_t end = due < Blocks ? std::max(due, b) + 1 : Blocks;
    for (; end - b >= kDecipherLanes; b += kDecipherLanes) {
      std::uint32_t cl[kDecipherLanes], cr[kDecipherLanes], l[kDecipherLanes], r[kDecipherLanes];
      for (int j = 0; j < kDecipherLanes; ++j) {
        ReadBlockWord(cl[j], Bytes, 8 * (b + j));
        ReadBlockWord(cr[j], Bytes, 8 * (b + j) + 4);
        l[j] = cl[j];
        r[j] = cr[j];
      }
      Tables_.DecipherBlocks<kDecipherLanes>(l, r);
      for (int j = 0; j < kDecipherLanes; ++j) {
        WriteBlockWord(l[j] ^ prevL, Bytes, 8 * (b + j));
        WriteBlockWord(r[j] ^ prevR, Bytes, 8 * (b + j) + 4);
        prevL = cl[j];
        prevR = cr[j];
      }
    }
    for (; b < end; ++b) {
      std::uint32_t cl, cr;
      ReadBlockWord(cl, Bytes, 8 * b);
      ReadBlockWord(cr, Bytes, 8 * b + 4);
      std::uint32_t l = cl, r = cr;
      DecipherBlock(l, r);
      WriteBlockWord(l ^ prevL, Bytes, 8 * b);
      WriteBlockWord(r ^ prevR, Bytes, 8 * b + 4);
      prevL = cl;
      prevR = cr;
    }
    previous[0] = prevL;
    previous[1] = prevR;
    ProgressStep(progress, FirstOffset + 8 * (end - 1));
  }
}

void FrameCipher::EncryptByte(std::vector<std::uint8_t>& byteArray, const std::string& Key) {
  ApplyKey(Key);
  const std::size_t length = byteArray.size();
  const std::size_t frame = CipherFrameLength(length);
  byteArray.resize(frame);  // the new bytes, zero, end as the padding
  const auto prefix = RandomPrefix();
  ProgressState progress(frame);
  // The header's fields are little-endian; the block words read them big-endian.
  EncipherChain(byteArray, SwapBytes(prefix[0]), SwapBytes(prefix[1]), SwapBytes(static_cast<std::uint32_t>(length)),
                progress);
  ProgressDone(progress);
}

void FrameCipher::DecryptByte(std::vector<std::uint8_t>& byteArray, const std::string& Key) {
  // Nothing fails out of here: a listener's failure ends the operation like a
  // damaged frame does, with the blocks deciphered so far in place.
  try {
    ApplyKey(Key);
    const std::size_t frame = byteArray.size();
    ProgressState progress(frame);
    std::uint32_t previous[2] = {0, 0};
    DecipherPiece(byteArray.data(), frame / 8, 0, previous, progress);
    const auto kept = CarriedLength(byteArray.data(), frame);
    if (!kept) return;
    if (*kept > 0) std::memmove(byteArray.data(), byteArray.data() + kHeaderBytes, *kept);
    byteArray.resize(*kept);
    ProgressDone(progress);
  } catch (...) {
  }
}

std::string FrameCipher::EncryptString(const std::string& Text, const std::string& Key, bool OutputInHex) {
  auto bytes = ToBytes(Text);
  EncryptByte(bytes, Key);
  std::string result = ToText(bytes);
  return OutputInHex ? TextToHex(result) : result;
}

std::string FrameCipher::DecryptString(std::string& Text, const std::string& Key, bool IsTextInHex) {
  if (IsTextInHex) Text = HexToText(Text);
  auto bytes = ToBytes(Text);
  DecryptByte(bytes, Key);
  return ToText(bytes);
}

// The file operations stream: one piece of the frame at a time goes from the
// input through the cipher to the output, so memory does not grow with the file.
// Outputs are durable, as the codec's: synced before the rename publishes them.
// Every output byte, return value and notification is that of reading the whole
// file, running the byte operation and writing the result.

void FrameCipher::EncryptStream(InputFile& in, OutputFile& out) {
  const std::size_t length = static_cast<std::size_t>(in.Size());
  const std::size_t frame = CipherFrameLength(length);
  const std::size_t pieceSize = std::min(kPieceBytes, frame);
  const auto piece = std::make_unique_for_overwrite<std::uint8_t[]>(pieceSize);
  const auto prefix = RandomPrefix();
  WriteLittleEndian(piece.get(), prefix[0]);
  WriteLittleEndian(piece.get() + 4, prefix[1]);
  WriteLittleEndian(piece.get() + kPrefixBytes, static_cast<std::uint32_t>(length));
  ProgressState progress(frame);
  VariantCore::ChainCarry carry;
  const std::size_t dataEnd = kHeaderBytes + length;
  for (std::size_t offset = 0; offset < frame; offset += pieceSize) {
    const std::size_t size = std::min(pieceSize, frame - offset);
    const std::size_t dataFrom = std::max(offset, kHeaderBytes);
    const std::size_t dataTo = std::min(offset + size, dataEnd);
    if (dataTo > dataFrom) in.Read(piece.get() + (dataFrom - offset), dataTo - dataFrom);
    const std::size_t padFrom = std::max(offset, dataEnd);
    if (padFrom < offset + size) std::memset(piece.get() + (padFrom - offset), 0, offset + size - padFrom);
    EncipherPiece(piece.get(), size / 8, offset, carry, progress);
    out.Write(piece.get(), size);
  }
  in.ExpectEnd();
  ProgressDone(progress);
}

// What one pass of DecryptFile deciphers, and what it found.
struct FrameCipher::DecryptPass {
  ProgressState* progress;
  std::size_t decipherBlocks;  // blocks after these pass through as they are
  bool mayCut;                 // false: the whole frame is written
  bool cut = false;            // the frame's data alone is written
  bool stopped = false;        // a listener failed ...
  std::size_t stoppedAfter = 0;  // ... after this block was deciphered
};

void FrameCipher::RunDecryptPass(InputFile& in, OutputFile& out, DecryptPass& pass) {
  const std::size_t frame = static_cast<std::size_t>(in.Size());
  const std::size_t pieceSize = std::min(kPieceBytes, frame);
  const auto piece = std::make_unique_for_overwrite<std::uint8_t[]>(pieceSize);
  std::uint32_t previous[2] = {0, 0};
  std::size_t keepFrom = 0, keepTo = frame;  // the frame bytes written
  for (std::size_t offset = 0; offset < frame; offset += pieceSize) {
    const std::size_t size = std::min(pieceSize, frame - offset);
    in.Read(piece.get(), size);
    const std::size_t firstBlock = offset / 8;
    const std::size_t blocks = pass.stopped || pass.decipherBlocks <= firstBlock
                                   ? 0
                                   : std::min(size / 8, pass.decipherBlocks - firstBlock);
    try {
      DecipherPiece(piece.get(), blocks, offset, previous, *pass.progress);
    } catch (...) {
      pass.stopped = true;
      pass.stoppedAfter = pass.progress->raisedAt / 8;
    }
    // The first piece holds the size descriptor; a pass that runs to its end
    // keeps only the data when the descriptor is sound.
    if (offset == 0 && pass.mayCut && !pass.stopped) {
      if (const auto kept = CarriedLength(piece.get(), frame)) {
        pass.cut = true;
        keepFrom = kHeaderBytes;
        keepTo = kHeaderBytes + *kept;
      }
    }
    if (pass.stopped && pass.cut) return;  // the caller starts over
    const std::size_t from = std::max(keepFrom, offset), to = std::min(keepTo, offset + size);
    if (to > from) out.Write(piece.get() + (from - offset), to - from);
  }
  in.ExpectEnd();
}

void FrameCipher::DecryptStream(InputFile& in, const std::filesystem::path& OutFile, bool Overwrite,
                                const char* source) {
  const auto existing = Overwrite ? OutputFile::Existing::kReplaceRegular : OutputFile::Existing::kRefuse;
  ProgressState progress(static_cast<std::size_t>(in.Size()));
  DecryptPass pass{&progress, SIZE_MAX, true};
  {
    OutputFile out(OutFile, existing, source);
    if (in.Size() == 0) throw Error(kErrPathFileAccess, source, FileFailure("Cannot decrypt", in.Path(), "the file is empty"));
    RunDecryptPass(in, out, pass);
    if (!(pass.stopped && pass.cut)) {
      if (pass.cut) {
        try {
          ProgressDone(progress);
        } catch (...) {
        }
      }
      in.Close();
      out.Publish();
      return;
    }
  }
  // A listener failed after the data had begun to go out without the header: the
  // result is the whole frame, deciphered up to the block that notified it.
  in.Rewind();
  OutputFile out(OutFile, existing, source);
  ProgressState silent(static_cast<std::size_t>(in.Size()));
  silent.silent = true;
  DecryptPass redo{&silent, pass.stoppedAfter + 1, false};
  RunDecryptPass(in, out, redo);
  in.Close();
  out.Publish();
}

bool FrameCipher::RunFileOperation(const std::filesystem::path& InFile, const std::filesystem::path& OutFile,
                                   bool Overwrite, const std::string& Key, bool encrypt) {
  const char* const source = encrypt ? "clsBlowfish.EncryptFile()" : "clsBlowfish.DecryptFile()";
  FileError_.reset();
  try {
    ApplyKey(Key);  // before anything can answer false
    InputFile in(InFile, source);
    if (!encrypt) {
      DecryptStream(in, OutFile, Overwrite, source);
      return true;
    }
    OutputFile out(OutFile, Overwrite ? OutputFile::Existing::kReplaceRegular : OutputFile::Existing::kRefuse, source);
    if (in.Size() == 0) throw Error(kErrPathFileAccess, source, FileFailure("Cannot encrypt", InFile, "the file is empty"));
    if (in.Size() > kLargestData) {
      throw Error(kErrOverflow, source, FileFailure("Cannot encrypt", InFile, "the file is larger than 2 GiB"));
    }
    EncryptStream(in, out);
    in.Close();
    out.Publish();
    return true;
  } catch (const Error& e) {
    FileError_ = e;
  } catch (const std::bad_alloc&) {
    FileError_ = Error(kErrOutOfMemory, source, "Out of memory");
  } catch (...) {
    FileError_ = Error(kErrComponent, source, "The progress listener failed");
  }
  return false;
}

bool FrameCipher::EncryptFile(const std::filesystem::path& InFile, const std::filesystem::path& OutFile,
                              bool Overwrite, const std::string& Key) {
  return RunFileOperation(InFile, OutFile, Overwrite, Key, true);
}

bool FrameCipher::DecryptFile(const std::filesystem::path& InFile, const std::filesystem::path& OutFile,
                              bool Overwrite, const std::string& Key) {
  return RunFileOperation(InFile, OutFile, Overwrite, Key, false);
}

std::string FrameCipher::TextToHex(const std::string& Text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  BufferClear();
  for (const char c : Text) {
    const auto code = static_cast<unsigned char>(c);
    const char pair[2] = {kDigits[code >> 4], kDigits[code & 15]};
    BufferAppend(std::string_view(pair, 2), 2);
  }
  std::string result = BufferText();
  BufferClear();
  return result;
}

std::string FrameCipher::HexToText(const std::string& Text) {
  BufferClear();
  for (std::size_t i = 0; i < Text.size(); i += 2) {
    // Digits of either case; the pair ends at its first non-digit, and the last
    // pair of an odd-length text is one character.
    unsigned value = 0;
    for (std::size_t j = i; j < std::min(i + 2, Text.size()); ++j) {
      const int digit = HexDigitValue(Text[j]);
      if (digit < 0) break;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    const char c = static_cast<char>(value);
    BufferAppend(std::string_view(&c, 1), 1);
  }
  std::string result = BufferText();
  BufferClear();
  return result;
}

void FrameCipher::BufferClear() {
  TextBufferUsed = 0;
  TextBufferBound = 1024;
  TextBuffer.assign(static_cast<std::size_t>(TextBufferBound) + 1, '\0');
}

void FrameCipher::BufferAppend(std::string_view Text, std::int32_t Length) {
  if (Length <= 0) {
    if (Text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw Error(kErrOverflow, "clsBlowfish", "Overflow");
    }
    Length = static_cast<std::int32_t>(Text.size());
  }
  Length = std::min(Length, static_cast<std::int32_t>(Text.size()));
  const std::int64_t needed = std::int64_t{TextBufferUsed} + Length;
  if (needed > std::numeric_limits<std::int32_t>::max()) throw Error(kErrOverflow, "clsBlowfish", "Overflow");
  if (needed > TextBufferBound) {
    // Grows by at least 1,024 and at least doubles, so a long text costs linear time.
    std::int64_t bound =
        std::max<std::int64_t>(std::int64_t{TextBufferBound} + 1024, 2 * std::int64_t{TextBufferBound});
    bound = std::min<std::int64_t>(std::max(bound, needed), std::numeric_limits<std::int32_t>::max() - 1);
    TextBufferBound = static_cast<std::int32_t>(bound);
    TextBuffer.resize(static_cast<std::size_t>(TextBufferBound) + 1);
  }
  std::memcpy(TextBuffer.data() + TextBufferUsed, Text.data(), static_cast<std::size_t>(Length));
  TextBufferUsed += Length;
}

std::string FrameCipher::BufferText() const { return TextBuffer.substr(0, static_cast<std::size_t>(TextBufferUsed)); }

}  // namespace blowfish_detail

// clsBlowfish: each operation is its FrameCipher's.

clsBlowfish::clsBlowfish() : Cipher_(std::make_unique<blowfish_detail::FrameCipher>()) {}
clsBlowfish::~clsBlowfish() = default;
clsBlowfish::clsBlowfish(clsBlowfish&&) noexcept = default;
clsBlowfish& clsBlowfish::operator=(clsBlowfish&&) noexcept = default;

void clsBlowfish::SetProgressHandler(ProgressHandler handler) { Cipher_->SetProgressHandler(std::move(handler)); }

void clsBlowfish::Key(const std::string& New_Value) { Cipher_->Key(New_Value); }

void clsBlowfish::EncryptByte(std::vector<std::uint8_t>& byteArray, const std::string& Key) {
  Cipher_->EncryptByte(byteArray, Key);
}

void clsBlowfish::DecryptByte(std::vector<std::uint8_t>& byteArray, const std::string& Key) {
  Cipher_->DecryptByte(byteArray, Key);
}

std::string clsBlowfish::EncryptString(const std::string& Text, const std::string& Key, bool OutputInHex) {
  return Cipher_->EncryptString(Text, Key, OutputInHex);
}

std::string clsBlowfish::DecryptString(std::string& Text, const std::string& Key, bool IsTextInHex) {
  return Cipher_->DecryptString(Text, Key, IsTextInHex);
}

bool clsBlowfish::EncryptFile(const std::filesystem::path& InFile, const std::filesystem::path& OutFile,
                              bool Overwrite, const std::string& Key) {
  return Cipher_->EncryptFile(InFile, OutFile, Overwrite, Key);
}

bool clsBlowfish::DecryptFile(const std::filesystem::path& InFile, const std::filesystem::path& OutFile,
                              bool Overwrite, const std::string& Key) {
  return Cipher_->DecryptFile(InFile, OutFile, Overwrite, Key);
}

const Error* clsBlowfish::LastFileError() const { return Cipher_->LastFileError(); }

}  // namespace mnemora
