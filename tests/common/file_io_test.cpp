/*
 * Tests the whole-file helpers. ReplaceFile must leave exactly the new bytes and no temporary file
 * behind, and it must keep the old file whole when the write fails for lack of space. Missing
 * folders and missing files are errors that carry the caller's source text, and PathExists is
 * checked on both a present and a missing name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/Error.h"
#include "common/FileIo.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScratchFolder.h"


namespace mnemora {
namespace {
namespace fs = std::filesystem;

using FileIoTest = ScratchFolderTest;

TEST_F(FileIoTest, ReplaceWritesExactlyTheNewContent) {
  const fs::path target = dir_ / "data.bin";
  Write(target, std::string(1000, 'x'));
  // The length 9 keeps the embedded NUL; built from the bare literal, the string would stop after
  // "new".
  const std::string content("new\0bytes", 9);
  ReplaceFile(target, content, "test");
  EXPECT_EQ(ReadFileBytes(target, "test"), content);
  // One entry means the target alone, so whatever ReplaceFile wrote before renaming is gone.
  EXPECT_EQ(EntriesInDir(), 1u) << "no temporary file may stay behind";
  ReplaceFile(dir_ / "fresh.bin", "", "test");
  EXPECT_EQ(fs::file_size(dir_ / "fresh.bin"), 0u);
}

TEST_F(FileIoTest, FailedWriteLeavesTheOldFileWhole) {
  const fs::path target = dir_ / "data.bin";
  Write(target, "old content");
  try {
    // The limit of 1 MiB makes the 3 MiB write (3 << 20) fail partway, as a full disk would; where
    // no limit can be set, the test is skipped.
    const FileSizeLimit full(1 << 20);  // the disk fills after the first MiB
    if (!full.Active()) GTEST_SKIP() << "no way to fill the disk here";
    ReplaceFile(target, std::string(3 << 20, 'n'), "Saver.Save()");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Source(), "Saver.Save()");
    EXPECT_NE(e.Description().find("data.bin"), std::string::npos) << e.Description();
  }
  // The old content survives the failed replace, and the single entry shows that the half-written
  // file was removed.
  EXPECT_EQ(ReadFileBytes(target, "test"), "old content");
  EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(FileIoTest, MissingFolderAndMissingFileAreErrors) {
  EXPECT_THROW(ReplaceFile(dir_ / "no-such-folder" / "f", "x", "test"), Error);
  try {
    ReadFileBytes(dir_ / "missing", "Reader");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), kErrFileNotFound);
    EXPECT_EQ(e.Source(), "Reader");
  }
  EXPECT_FALSE(PathExists(dir_ / "missing"));
  Write(dir_ / "present", "");
  EXPECT_TRUE(PathExists(dir_ / "present"));
}


}  // namespace
}  // namespace mnemora
