// The file operations stream their frames piece by piece; every output byte,
// return value and notification must be that of the byte operations on the whole
// file. Also: a listener's failure inside DecryptByte, and the key argument of the
// file operations taking effect before anything can answer false.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/FileIo.h"
#include "tests/blowfish/ChainHelpers.h"
#include "tests/support/ScratchFolder.h"

namespace mnemora {
namespace {

namespace fs = std::filesystem;
using test::FrameCipher;
using Bytes = std::vector<std::uint8_t>;

Bytes Sample(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 151 + 3);
  return b;
}

std::string AsText(const Bytes& b) { return {b.begin(), b.end()}; }
Bytes AsBytes(const std::string& s) { return {s.begin(), s.end()}; }

// A listener that records every value and, when asked, fails at the first value
// of at least `failAt`.
struct Listener {
  std::vector<std::int32_t> seen;
  int failAt = -1;
  clsBlowfish::ProgressHandler Handler() {
    return [this](std::int32_t& p) {
      seen.push_back(p);
      if (failAt >= 0 && p >= failAt) throw std::runtime_error("listener gave up");
    };
  }
};

class BlowfishStream : public ScratchFolderTest {};

constexpr std::size_t kSizes[] = {0, 1, 7, 8, 9, 2442, 2456, (1u << 20) + 3};

TEST_F(BlowfishStream, EncryptFileMatchesEncryptByte) {
  for (const std::size_t size : kSizes) {
    const Bytes data = Sample(size);
    Write(At("plain"), AsText(data));
    FrameCipher byBytes, byFile;
    Listener bytesListener, fileListener;
    byBytes.SetProgressHandler(bytesListener.Handler());
    byFile.SetProgressHandler(fileListener.Handler());

    Bytes memory = data;
    byBytes.EncryptByte(memory, "stream key");
    const bool ok = byFile.EncryptFile(At("plain"), At("sealed"), true, "stream key");
    if (size == 0) {
      // An empty input is refused before anything is written.
      EXPECT_FALSE(ok);
      EXPECT_FALSE(fs::exists(At("sealed")));
      continue;
    }
    ASSERT_TRUE(ok) << size;
    Bytes file = AsBytes(Read(At("sealed")));
    ASSERT_EQ(file.size(), memory.size()) << size;
    EXPECT_EQ(fileListener.seen, bytesListener.seen) << size;
    // The random first block differs; everything behind it is the same frame.
    test::ChainDecipher(byFile, file);
    test::ChainDecipher(byBytes, memory);
    EXPECT_TRUE(std::equal(file.begin() + 8, file.end(), memory.begin() + 8)) << size;
    EXPECT_LT(file[3], 0x80) << "the prefix words stay below 2^31";
  }
}

TEST_F(BlowfishStream, DecryptFileMatchesDecryptByte) {
  FrameCipher sealer;
  sealer.Key("stream key");
  struct Case {
    std::string what;
    Bytes input;
    int failAt;
  };
  std::vector<Case> cases;
  for (const std::size_t size : kSizes) {
    Bytes frame = Sample(size);
    sealer.EncryptByte(frame);
    cases.push_back({"sound frame of " + std::to_string(size), frame, -1});
    Bytes cut(frame.begin(), frame.end() - 8);
    cases.push_back({"frame of " + std::to_string(size) + " cut by a block", cut, -1});
    Bytes ragged(frame.begin(), frame.end() - 3);
    cases.push_back({"frame of " + std::to_string(size) + " cut inside a block", ragged, -1});
    cases.push_back({"junk of " + std::to_string(size), Sample(size), -1});
  }
  // A 32-byte frame takes descriptors 13 to 20 (N - L from 12 to 19); the ones
  // just outside, a negative one and a huge one leave it whole.
  for (const std::int32_t descriptor : {-1, 12, 13, 20, 21, 1 << 30}) {
    Bytes plain = Sample(32);
    for (int i = 0; i < 4; ++i) plain[8 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(descriptor) >> (8 * i));
    test::ChainEncipher(sealer, plain);
    cases.push_back({"descriptor " + std::to_string(descriptor), plain, -1});
  }
  // A listener that fails early (first piece) and late (a later piece), in a
  // sound frame and in one whose descriptor is out of range.
  Bytes big = Sample((1u << 20) + 3);
  sealer.EncryptByte(big);
  Bytes bigJunk = Sample((1u << 20) + 5);
  for (const int failAt : {0, 10, 60, 99, 100}) {
    cases.push_back({"listener fails at " + std::to_string(failAt), big, failAt});
    cases.push_back({"listener fails at " + std::to_string(failAt) + " in junk", bigJunk, failAt});
  }

  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    FrameCipher byBytes, byFile;
    Listener bytesListener, fileListener;
    bytesListener.failAt = fileListener.failAt = k.failAt;
    byBytes.SetProgressHandler(bytesListener.Handler());
    byFile.SetProgressHandler(fileListener.Handler());
    Write(At("in"), AsText(k.input));
    Bytes memory = k.input;
    byBytes.DecryptByte(memory, "stream key");
    const bool ok = byFile.DecryptFile(At("in"), At("out"), true, "stream key");
    if (k.input.empty()) {
      EXPECT_FALSE(ok);
      continue;
    }
    ASSERT_TRUE(ok) << (byFile.LastFileError() ? byFile.LastFileError()->Description() : "");
    EXPECT_EQ(byFile.LastFileError(), nullptr);
    EXPECT_TRUE(AsBytes(Read(At("out"))) == memory);
    EXPECT_EQ(fileListener.seen, bytesListener.seen);
  }
  EXPECT_EQ(EntriesInDir(), 2u) << "no temporary files are left behind";
}

TEST(BlowfishListener, AFailingListenerEndsDecryptByteQuietly) {
  FrameCipher c;
  c.Key("listener");
  const Bytes data = Sample(5000);
  Bytes frame = data;
  c.EncryptByte(frame);
  Bytes plain = frame;
  test::ChainDecipher(c, plain);

  Listener listener;
  listener.failAt = 10;
  c.SetProgressHandler(listener.Handler());
  Bytes work = frame;
  EXPECT_NO_THROW(c.DecryptByte(work));
  // Deciphered up to the block that notified 10, the rest as it was, full length.
  const std::size_t cut = static_cast<std::size_t>(std::ceil(frame.size() * 0.10 / 8)) * 8 + 8;
  ASSERT_EQ(work.size(), frame.size());
  EXPECT_TRUE(std::equal(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(cut), plain.begin()));
  EXPECT_TRUE(std::equal(work.begin() + static_cast<std::ptrdiff_t>(cut), work.end(),
                         frame.begin() + static_cast<std::ptrdiff_t>(cut)));
  EXPECT_EQ(listener.seen.back(), 10) << "no closing 100";

  std::string text = AsText(frame);
  std::string result;
  EXPECT_NO_THROW(result = c.DecryptString(text));
  EXPECT_EQ(result, AsText(work));
}

TEST_F(BlowfishStream, TheKeyTakesEffectEvenWhenAFileOperationAnswersFalse) {
  Write(At("plain"), "some text");
  Write(At("empty"), "");
  Write(At("taken"), "keep me");
  fs::create_directory(At("folder"));
  struct Case {
    const char* what;
    const char* in;
    const char* out;
    bool overwrite;
  };
  const Case cases[] = {
      {"missing input", "missing", "out", false},
      {"empty input", "empty", "out", false},
      {"existing output", "plain", "taken", false},
      {"input that cannot be read", "folder", "out", true},
  };
  for (const auto& k : cases) {
    for (const bool encrypt : {true, false}) {
      SCOPED_TRACE(std::string(k.what) + (encrypt ? " (encrypt)" : " (decrypt)"));
      FrameCipher c;
      c.Key("old key");
      const bool ok = encrypt ? c.EncryptFile(At(k.in), At(k.out), k.overwrite, "new key")
                              : c.DecryptFile(At(k.in), At(k.out), k.overwrite, "new key");
      EXPECT_FALSE(ok);
      ASSERT_NE(c.LastFileError(), nullptr);
      EXPECT_NE(c.LastFileError()->Description().find(At(k.in == std::string("plain") ? k.out : k.in).string()),
                std::string::npos)
          << c.LastFileError()->Description();
      EXPECT_EQ(c.CurrentKey(), "new key");
      Bytes sealed = Sample(40);
      c.EncryptByte(sealed);
      FrameCipher fresh;
      fresh.DecryptByte(sealed, "new key");
      EXPECT_EQ(sealed, Sample(40)) << "sealed under the new key";
    }
  }
  EXPECT_EQ(Read(At("taken")), "keep me");
}

}  // namespace
}  // namespace mnemora
