#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "common/FileIo.h"
#include "he3_test_util.h"

namespace mnemora {
namespace {

namespace fs = std::filesystem;

class He3Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("he3-files-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path Path(const char* name) const { return dir_ / name; }
  static void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string Read(const fs::path& p) { return ReadFileBytes(p, "test"); }
  std::vector<fs::path> Listing() const {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  clsHuffman codec_;
};

TEST_F(He3Files, EncodeThenDecodeReplacesAnOlderLongerDestination) {
  const std::string text = "abracadabra, abracadabra, and once more abracadabra";
  Write(Path("src"), text);
  Write(Path("dst"), std::string(5000, 'x'));
  codec_.EncodeFile(Path("src"), Path("dst"));
  EXPECT_EQ(Read(Path("dst")), codec_.EncodeString(text));
  codec_.DecodeFile(Path("dst"), Path("back"));
  EXPECT_EQ(Read(Path("back")), text);
  EXPECT_EQ(Listing(), (std::vector<fs::path>{"back", "dst", "src"}));  // no temporary files left
}

TEST_F(He3Files, EmptySourceFiles) {
  Write(Path("empty"), "");
  codec_.EncodeFile(Path("empty"), Path("block"));
  EXPECT_EQ(Read(Path("block")), std::string("HE0\r"));
  codec_.DecodeFile(Path("block"), Path("out"));
  EXPECT_TRUE(fs::exists(Path("out")));
  EXPECT_EQ(Read(Path("out")), "");
}

TEST_F(He3Files, SamePathForSourceAndDestination) {
  const std::string text(3000, 'q');
  std::string mixed = text + "rstuvw";
  Write(Path("one"), mixed);
  codec_.EncodeFile(Path("one"), Path("one"));
  EXPECT_EQ(Read(Path("one")), codec_.EncodeString(mixed));
  codec_.DecodeFile(Path("one"), Path("one"));
  EXPECT_EQ(Read(Path("one")), mixed);
}

TEST_F(He3Files, MissingSourceLeavesTheDestination) {
  Write(Path("dst"), "keep me");
  test::ExpectError([&] { codec_.EncodeFile(Path("nope"), Path("dst")); }, kErrComponent, "clsHuffman.EncodeFile()",
              "Source file does not exist");
  test::ExpectError([&] { codec_.DecodeFile(Path("nope"), Path("dst")); }, kErrComponent, "clsHuffman.DecodeFile()",
              "Source file does not exist");
  // A folder has no file length: it is no source either.
  test::ExpectError([&] { codec_.EncodeFile(dir_, Path("dst")); }, kErrComponent, "clsHuffman.EncodeFile()",
              "Source file does not exist");
  EXPECT_EQ(Read(Path("dst")), "keep me");
}

TEST_F(He3Files, DecodeErrorsLeaveTheDestination) {
  Write(Path("dst"), "keep me");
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
    Write(Path("src"), c.source);
    try {
      codec_.DecodeFile(Path("src"), Path("dst"));
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Source(), c.errorSource);
    }
    EXPECT_EQ(Read(Path("dst")), "keep me");
    EXPECT_EQ(Read(Path("src")), c.source);
  }
}

TEST_F(He3Files, UnwritableDestinationFailsAndKeepsWhatWasThere) {
  Write(Path("src"), "some text to compress, some text to compress");
  // A destination in a folder that does not exist.
  EXPECT_THROW(codec_.EncodeFile(Path("src"), Path("missing") / "dst"), Error);
  EXPECT_FALSE(fs::exists(Path("missing")));
  // A destination that is a folder holding a file: nothing in it is lost.
  fs::create_directory(Path("folder"));
  Write(Path("folder") / "inside", "kept");
  EXPECT_THROW(codec_.EncodeFile(Path("src"), Path("folder")), Error);
  EXPECT_EQ(Read(Path("folder") / "inside"), "kept");
  EXPECT_EQ(Listing(), (std::vector<fs::path>{"folder", "src"}));
}

TEST_F(He3Files, LengthZeroBlockIsCopied) {
  const std::string block("\x48\x45\x33\x0D\x00\x00\x00\x00\x00\x01", 10);
  Write(Path("src"), block);
  codec_.DecodeFile(Path("src"), Path("dst"));
  EXPECT_EQ(Read(Path("dst")), block);
}

}  // namespace
}  // namespace mnemora
