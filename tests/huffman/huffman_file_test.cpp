/*
 * Drives clsHuffman's file operations in a scratch folder and checks them against the byte and
 * text operations. Each test writes its sources with the fixture's Write, runs EncodeFile or
 * DecodeFile, and reads the results back with Read. Listing then shows that no extra file stayed
 * in the folder. Every failing run must leave an existing destination, and the source, byte for
 * byte as they were.
 */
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
  // Names of everything directly in the scratch folder, sorted so that a test can compare the
  // whole listing with one vector literal.
  std::vector<fs::path> Listing() const {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  clsHuffman codec_;
};

// The destination starts at 5000 bytes, longer than the block, so equality with EncodeString shows
// that the old tail is gone rather than left after the new bytes.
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
  // An empty file gives just the four identification bytes of a stored block.
  EXPECT_EQ(Read(At("block")), std::string("HE0\r"));
  codec_.DecodeFile(At("block"), At("out"));
  // Decoding those four bytes still creates the destination, as an empty file.
  EXPECT_TRUE(fs::exists(At("out")));
  EXPECT_EQ(Read(At("out")), "");
}

TEST_F(He3Files, SamePathForSourceAndDestination) {
  const std::string text(3000, 'q');
  std::string mixed = text + "rstuvw";
  Write(At("one"), mixed);
  // Source and destination are one path, so each operation must read the whole file before its
  // result replaces it.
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
  // The three cases fail at different stages, as the error source shows: the identification check,
  // the checksum comparison and the code table. The checksum case is the abc block with its last
  // data byte changed from 0D to 0C.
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
    // Both files are checked after every case, so a failed decode may neither touch the
    // destination nor rewrite its source.
    EXPECT_EQ(Read(At("dst")), "keep me");
    EXPECT_EQ(Read(At("src")), c.source);
  }
}

TEST_F(He3Files, UnwritableDestinationFailsAndKeepsWhatWasThere) {
  Write(At("src"), "some text to compress, some text to compress");
  // A destination in a folder that does not exist.
  EXPECT_THROW(codec_.EncodeFile(At("src"), At("missing") / "dst"), Error);
  // The failed encode must not create the missing folder either.
  EXPECT_FALSE(fs::exists(At("missing")));
  // A destination that is a folder holding a file: nothing in it is lost.
  fs::create_directory(At("folder"));
  Write(At("folder") / "inside", "kept");
  EXPECT_THROW(codec_.EncodeFile(At("src"), At("folder")), Error);
  EXPECT_EQ(Read(At("folder") / "inside"), "kept");
  // Only the two entries the test made remain, so the failed writes left no temporary file behind.
  EXPECT_EQ(Listing(), (std::vector<fs::path>{"folder", "src"}));
}

TEST_F(He3Files, LengthZeroBlockIsCopied) {
  // A packed identification with an announced length of 0; the decoder hands such a block back
  // whole, so the decoded file equals the source.
  const std::string block("\x48\x45\x33\x0D\x00\x00\x00\x00\x00\x01", 10);
  Write(At("src"), block);
  codec_.DecodeFile(At("src"), At("dst"));
  EXPECT_EQ(Read(At("dst")), block);
}

// The file operations work on the file's bytes where they were read and send
// their result straight to the destination; everything they give must be what
// the byte operations give on the whole file.
TEST_F(He3Files, FileOperationsMatchTheByteOperations) {
  std::mt19937 rng(11);
  std::vector<std::pair<std::string, test::Bytes>> inputs;
  for (const std::size_t size : {0u, 1u, 7u, 8u, 9u, 2442u, 2456u, (1u << 20) + 3}) {
    inputs.emplace_back("skewed " + std::to_string(size), test::RandomBytes(rng, size, 200, 0.97));
    inputs.emplace_back("one value " + std::to_string(size), test::Bytes(size, 'x'));
    inputs.emplace_back("flat " + std::to_string(size), test::RandomBytes(rng, size, 256, 1.0));
  }
  // Blocks to decode beside the sound ones: cut, damaged, announcing no data.
  std::vector<std::pair<std::string, test::Bytes>> blocks;
  // Runs one operation on a fresh codec with its own progress record. Outcome compares bytes,
  // error parts and progress values, so equal outcomes mean the file path also raised the same
  // notifications as the byte path.
  const auto run = [&](auto operation, const test::Bytes& bytes) {
    test::Outcome outcome;
    clsHuffman codec;
    codec.SetProgressHandler([&](std::int16_t& p) { outcome.progress.push_back(p); });
    try {
      outcome.bytes = operation(codec, bytes);
    } catch (const Error& e) {
      outcome.Fail(e);
    }
    return outcome;
  };
  const auto byBytes = [](bool encode) {
    return [encode](clsHuffman& codec, const test::Bytes& bytes) {
      // EncodeByte and DecodeByte rewrite their sequence in place, so each run works on a copy.
      test::Bytes work = bytes;
      if (encode) {
        codec.EncodeByte(work, static_cast<std::int32_t>(work.size()));
      } else {
        codec.DecodeByte(work, static_cast<std::int32_t>(work.size()));
      }
      return work;
    };
  };
  const auto byFile = [this](bool encode) {
    return [this, encode](clsHuffman& codec, const test::Bytes& bytes) {
      Write(At("src"), std::string(bytes.begin(), bytes.end()));
      // The destination is reset to a known text before every run, so the check below can tell
      // whether a failed decode touched it.
      Write(At("dst"), "keep me");
      if (encode) {
        codec.EncodeFile(At("src"), At("dst"));
      } else {
        codec.DecodeFile(At("src"), At("dst"));
      }
      const std::string out = Read(At("dst"));
      return test::Bytes(out.begin(), out.end());
    };
  };
  for (const auto& [what, input] : inputs) {
    SCOPED_TRACE(what);
    const auto expected = run(byBytes(true), input);
    ASSERT_FALSE(expected.failed);
    EXPECT_EQ(run(byFile(true), input), expected);
    const test::Bytes& block = expected.bytes;
    blocks.emplace_back(what, block);
    // For blocks over 12 bytes, index size / 2 + 6 stays inside the block: at 13 bytes it is 12,
    // the last one.
    if (block.size() > 12) {
      blocks.emplace_back(what + ", cut", test::Bytes(block.begin(), block.end() - 1));
      test::Bytes flipped = block;
      flipped[block.size() / 2 + 6] ^= 0x10;
      blocks.emplace_back(what + ", a bit flipped", flipped);
    }
  }
  blocks.emplace_back("no identification", test::FromText("plain text"));
  // The packed identification with length 0, which decodes to the block itself.
  blocks.emplace_back("announces no data", test::FromHex("48 45 33 0D 00 00 00 00 00 01"));
  for (const auto& [what, block] : blocks) {
    SCOPED_TRACE(what);
    const auto expected = run(byBytes(false), block);
    EXPECT_EQ(run(byFile(false), block), expected);
    if (expected.failed) {
      // Read sees what the file run just left, since byFile was the last to write dst.
      EXPECT_EQ(Read(At("dst")), "keep me") << "an error leaves the destination as it was";
    }
  }
  EXPECT_EQ(Listing(), (std::vector<fs::path>{"dst", "src"})) << "no temporary files are left behind";
}

TEST_F(He3Files, WithoutOverwriteAnExistingDestinationIsRefused) {
  Write(At("src"), "abracadabra");
  Write(At("dst"), "keep me");
  for (const bool encode : {true, false}) {
    try {
      encode ? codec_.EncodeFile(At("src"), At("dst"), false) : codec_.DecodeFile(At("src"), At("dst"), false);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), kErrFileAlreadyExists);
      EXPECT_EQ(e.Description(), FileFailure("Cannot write", At("dst"), EEXIST));
    }
    EXPECT_EQ(Read(At("dst")), "keep me");
  }
  codec_.EncodeFile(At("src"), At("new"), false);
  EXPECT_EQ(Read(At("new")), codec_.EncodeString("abracadabra"));
}

}  // namespace
}  // namespace mnemora
