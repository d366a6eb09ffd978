#include "blowfish/clsBlowfish.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>

#include "common/Error.h"
#include "common/FileIo.h"

namespace mnemora {

namespace {

constexpr std::size_t kPrefixBytes = 8;      // two random words
constexpr std::size_t kHeaderBytes = 12;     // random words and size descriptor
constexpr std::size_t kMinSpare = 12;        // N - L for a sound frame ...
constexpr std::size_t kMaxSpare = 19;        // ... header plus up to 7 padding bytes
constexpr int kDecipherLanes = 4;            // blocks deciphered side by side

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

std::vector<std::uint8_t> ToBytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string ToText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

// Percentages of a running byte operation over a frame of `length` bytes.
struct clsBlowfish::ProgressState {
  explicit ProgressState(std::size_t n) : length(n) {}
  std::size_t length;
  std::int32_t percent = 0;
  std::int64_t next = 0;  // the byte offset that raises the next notification
};

std::size_t CipherFrameLength(std::size_t dataLength) {
  constexpr auto kLimit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  if (dataLength > kLimit - kMaxSpare) {
    throw Error(kErrOverflow, "clsBlowfish.EncryptByte()", "Overflow");
  }
  return (dataLength + kHeaderBytes + 7) / 8 * 8;
}

clsBlowfish::clsBlowfish() { BufferClear(); }

void clsBlowfish::Key(const std::string& New_Value) {
  if (New_Value == CurrentKey) return;
  CurrentKey = New_Value;
  // The old subkeys stay; with CurrentKey now empty, the next key is always scheduled.
  if (New_Value.empty()) throw Error(kErrSubscriptOutOfRange, "clsBlowfish.Key", "Subscript out of range");
  Tables.Schedule(reinterpret_cast<const std::uint8_t*>(New_Value.data()), New_Value.size());
}

void clsBlowfish::ApplyKey(const std::string& New_Value) {
  if (!New_Value.empty()) Key(New_Value);
}

void clsBlowfish::ReadBlockWord(std::uint32_t& Word, const std::vector<std::uint8_t>& Bytes, std::size_t Offset) {
  const std::uint8_t* at = Bytes.data() + Offset;
  Word = (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

void clsBlowfish::WriteBlockWord(std::uint32_t Word, std::vector<std::uint8_t>& Bytes, std::size_t Offset) {
  std::uint8_t* at = Bytes.data() + Offset;
  at[0] = static_cast<std::uint8_t>(Word >> 24);
  at[1] = static_cast<std::uint8_t>(Word >> 16);
  at[2] = static_cast<std::uint8_t>(Word >> 8);
  at[3] = static_cast<std::uint8_t>(Word);
}

void clsBlowfish::RaiseProgress(std::int32_t& Percent) {
  if (Progress_) Progress_(Percent);
}

// One progress step for the block at `Offset`. A listener's write to the percentage
// lands in the operation's own variable, which the closing comparison reads.
void clsBlowfish::ProgressStep(ProgressState& progress, std::size_t Offset) {
  if (static_cast<std::int64_t>(Offset) < progress.next) return;
  const double n = static_cast<double>(progress.length);
  progress.percent = static_cast<std::int32_t>(std::floor(static_cast<double>(Offset) / n * 100));
  // nearbyint rounds a value exactly halfway to the even integer.
  progress.next = static_cast<std::int64_t>(std::nearbyint(n * ((progress.percent + 1) / 100.0) + 1));
  RaiseProgress(progress.percent);
}

// The closing notification, unless a listener already set the operation's own
// percentage to 100; it passes a separate variable.
void clsBlowfish::ProgressDone(const ProgressState& progress) {
  if (progress.percent == 100) return;
  std::int32_t done = 100;
  RaiseProgress(done);
}

// Frame word m (four bytes, read big-endian) is Head0, Head1, Head2 for m = 0 to 2
// and the caller's data word m - 3 after that: the data move up by 12 bytes as the
// pass goes, each word read before its place is written, so no separate move of the
// whole sequence is needed.
void clsBlowfish::EncipherChain(std::vector<std::uint8_t>& Bytes, std::uint32_t Head0, std::uint32_t Head1,
                                std::uint32_t Head2, ProgressState& progress) {
  std::uint32_t a = Head0, b = Head1, c = Head2;
  Tables.EncipherChain(
      Bytes.size() / 8,
      [&](std::size_t k, std::uint32_t& left, std::uint32_t& right) {
        left = a;
        right = b;
        a = c;
        ReadBlockWord(b, Bytes, 8 * k);
        ReadBlockWord(c, Bytes, 8 * k + 4);
      },
      [&](std::size_t k, std::uint32_t left, std::uint32_t right) {
        WriteBlockWord(left, Bytes, 8 * k);
        WriteBlockWord(right, Bytes, 8 * k + 4);
        ProgressStep(progress, 8 * k);
      });
}

void clsBlowfish::DecipherChain(std::vector<std::uint8_t>& Bytes, std::size_t Blocks, ProgressState& progress) {
  // Each block's deciphering needs only ciphertext, so runs of blocks between two
  // notifications are deciphered several at a time; a listener still sees exactly
  // the blocks up to the notifying one deciphered.
  std::uint32_t prevL = 0, prevR = 0;
  std::size_t b = 0;
  while (b < Blocks) {
    const auto due = progress.next <= 0 ? std::size_t{0} : static_cast<std::size_t>((progress.next + 7) / 8);
    const std::size_t end = due < Blocks ? std::max(due, b) + 1 : Blocks;
    for (; end - b >= kDecipherLanes; b += kDecipherLanes) {
      std::uint32_t cl[kDecipherLanes], cr[kDecipherLanes], l[kDecipherLanes], r[kDecipherLanes];
      for (int j = 0; j < kDecipherLanes; ++j) {
        ReadBlockWord(cl[j], Bytes, 8 * (b + j));
        ReadBlockWord(cr[j], Bytes, 8 * (b + j) + 4);
        l[j] = cl[j];
        r[j] = cr[j];
      }
      Tables.DecipherBlocks<kDecipherLanes>(l, r);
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
    ProgressStep(progress, 8 * (end - 1));
  }
}

void clsBlowfish::EncryptByte(std::vector<std::uint8_t>& byteArray, const std::string& Key) {
  ApplyKey(Key);
  const std::size_t length = byteArray.size();
  const std::size_t frame = CipherFrameLength(length);
  byteArray.resize(frame);  // the new bytes, zero, end as the padding
  // The first block hides the rest of the chain, so it comes from the system's
  // secure source, not a clock-seeded generator; below 2^31 as the frame expects.
  // The header's fields are little-endian; the block words read them big-endian.
  std::random_device random;
  const std::uint32_t first = random() & 0x7FFFFFFFu;
  const std::uint32_t second = random() & 0x7FFFFFFFu;
  ProgressState progress(frame);
  EncipherChain(byteArray, SwapBytes(first), SwapBytes(second), SwapBytes(static_cast<std::uint32_t>(length)),
                progress);
  ProgressDone(progress);
}

void clsBlowfish::DecryptByte(std::vector<std::uint8_t>& byteArray, const std::string& Key) {
  ApplyKey(Key);
  const std::size_t frame = byteArray.size();
  ProgressState progress(frame);
  DecipherChain(byteArray, frame / 8, progress);
  // A damaged or wrongly keyed frame is not an error here: a partial last block, a
  // frame too short for its size descriptor or a descriptor out of range ends the
  // operation with the blocks deciphered so far in place and the full length kept.
  // A negative descriptor is refused the same way rather than cutting to it.
  if (frame % 8 != 0 || frame < kHeaderBytes) return;
  const std::int32_t length = ReadLittleEndian(byteArray.data() + kPrefixBytes);
  const std::int64_t spare = static_cast<std::int64_t>(frame) - length;
  if (length < 0 || spare < static_cast<std::int64_t>(kMinSpare) || spare > static_cast<std::int64_t>(kMaxSpare)) {
    return;
  }
  const auto kept = static_cast<std::size_t>(length);
  if (kept > 0) std::memmove(byteArray.data(), byteArray.data() + kHeaderBytes, kept);
  byteArray.resize(kept);
  ProgressDone(progress);
}

std::string clsBlowfish::EncryptString(const std::string& Text, const std::string& Key, bool OutputInHex) {
  auto bytes = ToBytes(Text);
  EncryptByte(bytes, Key);
  std::string result = ToText(bytes);
  return OutputInHex ? TextToHex(result) : result;
}

std::string clsBlowfish::DecryptString(std::string& Text, const std::string& Key, bool IsTextInHex) {
  if (IsTextInHex) Text = HexToText(Text);
  auto bytes = ToBytes(Text);
  DecryptByte(bytes, Key);
  return ToText(bytes);
}

namespace {

// Reads, transforms and atomically writes a whole file; any failure answers false.
template <class Transform>
bool TransformFile(const std::filesystem::path& InFile, const std::filesystem::path& OutFile, bool Overwrite,
                   const char* source, Transform transform) noexcept {
  try {
    if (!PathExists(InFile)) return false;
    if (PathExists(OutFile) && !Overwrite) return false;
    std::vector<std::uint8_t> bytes;
    {
      const std::string raw = ReadFileBytes(InFile, source);
      if (raw.empty()) return false;
      bytes.assign(raw.begin(), raw.end());
    }
    transform(bytes);
    // A temporary file renamed over OutFile: a failure part-way leaves the old
    // output whole instead of deleted or half-written.
    ReplaceFile(OutFile, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), source);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool clsBlowfish::EncryptFile(const std::filesystem::path& InFile, const std::filesystem::path& OutFile,
                              bool Overwrite, const std::string& Key) {
  return TransformFile(InFile, OutFile, Overwrite, "clsBlowfish.EncryptFile()",
                       [&](std::vector<std::uint8_t>& bytes) { EncryptByte(bytes, Key); });
}

bool clsBlowfish::DecryptFile(const std::filesystem::path& InFile, const std::filesystem::path& OutFile,
                              bool Overwrite, const std::string& Key) {
  return TransformFile(InFile, OutFile, Overwrite, "clsBlowfish.DecryptFile()",
                       [&](std::vector<std::uint8_t>& bytes) { DecryptByte(bytes, Key); });
}

std::string clsBlowfish::TextToHex(const std::string& Text) {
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

std::string clsBlowfish::HexToText(const std::string& Text) {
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

void clsBlowfish::BufferClear() {
  TextBufferUsed = 0;
  TextBufferBound = 1024;
  TextBuffer.assign(static_cast<std::size_t>(TextBufferBound) + 1, '\0');
}

void clsBlowfish::BufferAppend(std::string_view Text, std::int32_t Length) {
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

std::string clsBlowfish::BufferText() const { return TextBuffer.substr(0, static_cast<std::size_t>(TextBufferUsed)); }

}  // namespace mnemora
