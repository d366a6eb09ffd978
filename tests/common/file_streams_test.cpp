// Reading an input in pieces and publishing a private output without replacing
// what may not be replaced.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/Error.h"
#include "common/FileIo.h"
#include "tests/support/ScratchFolder.h"


namespace mnemora {
namespace {
namespace fs = std::filesystem;

using FileStreamsTest = ScratchFolderTest;

// Runs `run` and returns the Error it throws, so a test can compare the number and description. If
// nothing is thrown, the failure is recorded and an Error with number 0 and empty texts is
// returned, so the caller can go on.
template <class Run>
Error CaughtError(Run run) {
  try {
    run();
  } catch (const Error& e) {
    return e;
  }
  ADD_FAILURE() << "no error was raised";
  return Error(0, "", "");
}

// The name stays absent until Publish, however much has been written.
TEST_F(FileStreamsTest, AnOutputAppearsOnlyWhenPublished) {
  {
    OutputFile out(At("out"), OutputFile::Existing::kRefuse, "test");
    out.Write("hello ", 6);
    out.Write("world", 5);
    EXPECT_FALSE(fs::exists(At("out")));
    out.Publish();
  }
  EXPECT_EQ(Read(At("out")), "hello world");
  EXPECT_EQ(EntriesInDir(), 1u);
  {
    // Destroyed without Publish, this OutputFile must remove its temporary, so the folder again
    // holds only "out".
    OutputFile abandoned(At("other"), OutputFile::Existing::kRefuse, "test");
    abandoned.Write("x", 1);
  }
  EXPECT_EQ(EntriesInDir(), 1u) << "an output never published leaves nothing behind";
}

// kRefuse looks at the name again at publish time: a file that appeared after construction is
// reported as EEXIST and keeps its content. kReplaceRegular also refuses when a folder has taken
// the name.
TEST_F(FileStreamsTest, WhatAppearsMeanwhileIsNeverReplaced) {
  OutputFile out(At("out"), OutputFile::Existing::kRefuse, "test");
  out.Write("new", 3);
  Write(At("out"), "someone else's");
  const Error e = CaughtError([&] { out.Publish(); });
  EXPECT_EQ(e.Number(), kErrFileAlreadyExists);
  EXPECT_EQ(e.Description(), FileFailure("Cannot write", At("out"), EEXIST));
  EXPECT_EQ(Read(At("out")), "someone else's");

  OutputFile replacing(At("file"), OutputFile::Existing::kReplaceRegular, "test");
  fs::create_directory(At("file"));
  EXPECT_THROW(replacing.Publish(), Error);
  EXPECT_TRUE(fs::is_directory(At("file")));
}

TEST_F(FileStreamsTest, AReplacedRegularFileTakesTheNewContent) {
  Write(At("out"), std::string(5000, 'o'));
  OutputFile out(At("out"), OutputFile::Existing::kReplaceRegular, "test");
  out.Write("short", 5);
  out.Publish();
  EXPECT_EQ(Read(At("out")), "short");
  EXPECT_EQ(EntriesInDir(), 1u);
}


// The size is fixed when the file is opened. If the file grows afterwards, ExpectEnd fails; if it
// shrinks, a read of the full original size fails. Rewind returns to the first byte.
TEST_F(FileStreamsTest, AnInputIsReadWholeOrNotAtAll) {
  Write(At("in"), "0123456789");
  {
    InputFile in(At("in"), "test");
    ASSERT_EQ(in.Size(), 10u);
    char bytes[10];
    in.Read(bytes, 4);
    in.Read(bytes + 4, 6);
    EXPECT_EQ(std::string(bytes, 10), "0123456789");
    EXPECT_NO_THROW(in.ExpectEnd());
    in.Rewind();
    in.Read(bytes, 2);
    EXPECT_EQ(std::string(bytes, 2), "01");
  }
  {
    InputFile grows(At("in"), "test");
    std::ofstream(At("in"), std::ios::app) << "more";
    char bytes[10];
    grows.Read(bytes, 10);
    EXPECT_THROW(grows.ExpectEnd(), Error);
  }
  {
    InputFile shrinks(At("in"), "test");
    std::ofstream(At("in"), std::ios::trunc) << "0123";
    char bytes[14];
    // The file was cut to 4 bytes, and reading 14 (the 10 seen at opening plus 4 more) must throw
    // instead of returning short.
    EXPECT_THROW(shrinks.Read(bytes, 14), Error);
  }
  const Error missing = CaughtError([&] { InputFile in(At("missing"), "Reader"); });
  EXPECT_EQ(missing.Source(), "Reader");
  EXPECT_EQ(missing.Description(), FileFailure("Cannot read", At("missing"), ENOENT));
  // A folder cannot be opened as an input.
  EXPECT_THROW(InputFile(dir_, "test"), Error) << "a folder is no input";
}

}  // namespace
}  // namespace mnemora
