#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "common/FileIo.h"
#include "he3_test_util.h"
#include "tests/support/ScratchFolder.h"

namespace mnemora {
namespace {

namespace fs = std::filesystem;

class He3Files : public ScratchFolderTest {
 protected:
  std::vector<fs::path> Listing() const {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  clsHuffman codec_;
};

TEST_F(He3Files, EncodeThenDecodeReplacesAnOlderLongerDestination) {
  const std::string text = "abracadabra, abracadabra, and once more abracadabra";
  Write(At("src"), text);
  Write(At("dst"), std::string(5000, 'x'));
  codec_.EncodeFile(At("src"), At("dst"));
  EXPECT_EQ(Read(At("dst")), codec_.EncodeString(text));
  codec_.DecodeFile(At("dst"), At("back"));
  EXPECT_EQ(Read(At("back")), text);
  EXPECT_EQ(Listing(), (std::vector<fs::path>{"back", "dst", "src"}));  // no temporary files left
}

TEST_F(He3Files, EmptySourceFiles) {
  Write(At("empty"), "");
  codec_.EncodeFile(At("empty"), At("block"));
  EXPECT_EQ(Read(At("block")), std::string("HE0\r"));
  codec_.DecodeFile(At("block"), At("out"));
  EXPECT_TRUE(fs::exists(At("out")));
  EXPECT_EQ(Read(At("out")), "");
}

TEST_F(He3Files, SamePathForSourceAndDestination) {
  const std::string text(3000, 'q');
  std::string mixed = text + "rstuvw";
  Write(At("one"), mixed);
  codec_.EncodeFile(At("one"), At("one"));
  EXPECT_EQ(Read(At("one")), codec_.EncodeString(mixed));
  codec_.DecodeFile(At("one"), At("one"));
  EXPECT_EQ(Read(At("one")), mixed);
}

TEST_F(He3Files, MissingSourceLeavesTheDestination) {
  Write(At("dst"), "keep me");
  test::ExpectError([&] { codec_.EncodeFile(At("nope"), At("dst")); }, kErrComponent, "clsHuffman.EncodeFile()",
              "Source file does not exist");
  test::ExpectError([&] { codec_.DecodeFile(At("nope"), At("dst")); }, kErrComponent, "clsHuffman.DecodeFile()",
              "Source file does not exist");
  // A folder has no file length: it is no source either.
  test::ExpectError([&] { codec_.EncodeFile(dir_, At("dst")); }, kErrComponent, "clsHuffman.EncodeFile()",
              "Source file does not exist");
  EXPECT_EQ(Read(At("dst")), "keep me");
}

TEST_F(He3Files, DecodeErrorsLeaveTheDestination) {
  Write(At("dst"), "keep me");
  struct Case {
    const char* name;
    std::string source;
    const char* errorSource;
  };
  const Case cases[] = {
      {"not a block", "plain text", "HuffmanDecode()"},
      {"checksum", std::string("\x48\x45\x33\x0D\x61\x03\x00\x00\x00\x03\x00\x61\x02\x62\x02\x63\x01\x0D\x0C", 19),
       "clsHuffman.Decode()"},
      {"code length 0", std::string("\x48\x45\x33\x0D\x00\x01\x00\x00\x00\x01\x00\x61\x00", 13),
       "clsHuffman.DecodeByte()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(At("src"), c.source);
    try {
      codec_.DecodeFile(At("src"), At("dst"));
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Source(), c.errorSource);
    }
    EXPECT_EQ(Read(At("dst")), "keep me");
    EXPECT_EQ(Read(At("src")), c.source);
  }
}

TEST_F(He3Files, UnwritableDestinationFailsAndKeepsWhatWasThere) {
  Write(At("src"), "some text to compress, some text to compress");
  // A destination in a folder that does not exist.
  EXPECT_THROW(codec_.EncodeFile(At("src"), At("missing") / "dst"), Error);
  EXPECT_FALSE(fs::exists(At("missing")));
  // A destination that is a folder holding a file: nothing in it is lost.
  fs::create_directory(At("folder"));
  Write(At("folder") / "inside", "kept");
  EXPECT_THROW(codec_.EncodeFile(At("src"), At("folder")), Error);
  EXPECT_EQ(Read(At("folder") / "inside"), "kept");
  EXPECT_EQ(Listing(), (std::vector<fs::path>{"folder", "src"}));
}

TEST_F(He3Files, LengthZeroBlockIsCopied) {
  const std::string block("\x48\x45\x33\x0D\x00\x00\x00\x00\x00\x01", 10);
  Write(At("src"), block);
  codec_.DecodeFile(At("src"), At("dst"));
  EXPECT_EQ(Read(At("dst")), block);
}

}  // namespace
}  // namespace mnemora
