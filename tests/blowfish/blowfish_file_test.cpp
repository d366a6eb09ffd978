// EncryptFile and DecryptFile.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "blowfish/clsBlowfish.h"
#include "tests/support/ScratchFolder.h"

namespace mnemora {
namespace {

namespace fs = std::filesystem;

using BlowfishFile = ScratchFolderTest;

// Byte i is i * 37 + 1 truncated to char, so a shifted or truncated copy does not compare equal.
std::string Content(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 37 + 1);
  return s;
}

TEST_F(BlowfishFile, RoundTrip) {
  clsBlowfish c;
  Write(At("plain"), Content(3000));
  // 3000 data bytes plus 12 header bytes round up to a 3016-byte file.
  ASSERT_TRUE(c.EncryptFile(At("plain"), At("sealed"), false, "file key"));
  EXPECT_EQ(Read(At("sealed")).size(), CipherFrameLength(3000));
  // A separate object reads the file, so the key has to come from the argument.
  clsBlowfish other;
  ASSERT_TRUE(other.DecryptFile(At("sealed"), At("back"), false, "file key"));
  EXPECT_EQ(Read(At("back")), Content(3000));
  EXPECT_EQ(EntriesInDir(), 3u) << "no temporary files are left behind";
}

TEST_F(BlowfishFile, AnExistingOutputNeedsOverwrite) {
  clsBlowfish c;
  Write(At("plain"), Content(10));
  Write(At("out"), "keep me");
  // With overwrite false, an existing output makes both calls return false and leaves it
  // untouched.
  EXPECT_FALSE(c.EncryptFile(At("plain"), At("out"), false, "k"));
  EXPECT_EQ(Read(At("out")), "keep me");
  EXPECT_FALSE(c.DecryptFile(At("plain"), At("out"), false, "k"));
  EXPECT_EQ(Read(At("out")), "keep me");
}

TEST_F(BlowfishFile, OverwriteReplacesALongerOutputWhole) {
  clsBlowfish c;
  Write(At("plain"), Content(10));
  Write(At("out"), std::string(5000, 'x'));
  ASSERT_TRUE(c.EncryptFile(At("plain"), At("out"), true, "k"));
  const std::string sealed = Read(At("out"));
  // 10 data bytes plus 12 round up to 24, so none of the 5000 old bytes remain.
  ASSERT_EQ(sealed.size(), 24u);

  Write(At("back"), std::string(5000, 'y'));
  ASSERT_TRUE(c.DecryptFile(At("out"), At("back"), true, "k"));
  EXPECT_EQ(Read(At("back")), Content(10));

  // Output over its own input.
  ASSERT_TRUE(c.EncryptFile(At("plain"), At("plain"), true, "k"));
  ASSERT_TRUE(c.DecryptFile(At("plain"), At("plain"), true, "k"));
  EXPECT_EQ(Read(At("plain")), Content(10));
  // Only plain, out and back exist: writing over the input left no extra file.
  EXPECT_EQ(EntriesInDir(), 3u);
}

TEST_F(BlowfishFile, MissingOrEmptyInputWritesNothing) {
  clsBlowfish c;
  Write(At("empty"), "");
  for (const char* in : {"missing", "empty"}) {
    // Overwrite is true, so the input alone causes the refusal, and no output file is created.
    EXPECT_FALSE(c.EncryptFile(At(in), At("out"), true, "k")) << in;
    EXPECT_FALSE(c.DecryptFile(At(in), At("out"), true, "k")) << in;
    EXPECT_FALSE(fs::exists(At("out"))) << in;
  }
  // A folder is not a file to read.
  fs::create_directory(At("folder"));
  EXPECT_FALSE(c.EncryptFile(At("folder"), At("out"), true, "k"));
  EXPECT_FALSE(fs::exists(At("out")));
}

TEST_F(BlowfishFile, AnUnwritableOutputAnswersFalse) {
  clsBlowfish c;
  Write(At("plain"), Content(10));
  // The output's parent folder does not exist.
  EXPECT_FALSE(c.EncryptFile(At("plain"), At("no-such-folder") / "out", true, "k"));
  fs::create_directory(At("folder"));
  EXPECT_FALSE(c.EncryptFile(At("plain"), At("folder"), true, "k"));
  EXPECT_TRUE(fs::is_directory(At("folder")));
  // Only plain and folder remain, so the failed writes left nothing behind.
  EXPECT_EQ(EntriesInDir(), 2u);
}

TEST_F(BlowfishFile, DamagedInputDecryptsToItsFullLength) {
  clsBlowfish c;
  Write(At("junk"), Content(21));
  // 21 bytes is not a valid frame, yet decryption succeeds and keeps all 21 bytes, matching the
  // damaged-frame rules in the frame tests.
  ASSERT_TRUE(c.DecryptFile(At("junk"), At("out"), false, "k"));
  EXPECT_EQ(Read(At("out")).size(), 21u);
}

}  // namespace
}  // namespace mnemora
