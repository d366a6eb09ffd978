/*
 * Pins the HE3 block format with worked examples: exact blocks for known inputs, the progress
 * values raised while encoding and decoding, and the decoder's answers to damaged or odd blocks.
 * The hand-built blocks fix the layout: four identification bytes, a checksum that is the XOR of
 * all output bytes, a 4-byte length and a 2-byte code count (both lowest byte first), value and
 * code-length pairs, the code bits, then the data bits, lowest bit of each byte first. The empty
 * and single-value inputs here come out as stored blocks, "HE0\r" followed by the bytes.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "he3_test_util.h"

#ifdef __linux__
#include <sys/resource.h>
#endif

namespace mnemora {
namespace {

using test::Bytes;
using test::FromHex;
using test::FromText;

// A raster text of 19,406 "0"/"1" characters holding both.
std::string Raster() {
  // A character is '0' where (i*i + 3*i) % 7 is below 3: i = 0 gives 0 and '0', i = 1 gives 4 and
  // '1', i = 4 gives 28 % 7 = 0 and '0'.
  std::string raster(19406, '1');
  for (std::size_t i = 0; i < raster.size(); ++i) {
    if ((i * i + 3 * i) % 7 < 3) raster[i] = '0';
  }
  return raster;
}

// The block of a two-character raster: codes 0 for "0" and 1 for "1", so the data
// bits are the characters themselves, eight to a byte, first in the lowest bit.
Bytes RasterBlock(const std::string& raster) {
  std::uint8_t checksum = 0;
  for (char c : raster) checksum ^= static_cast<std::uint8_t>(c);
  // Identification and checksum, then the length in four bytes, lowest first.
  Bytes block{0x48, 0x45, 0x33, 0x0D, checksum};
  const auto n = static_cast<std::uint32_t>(raster.size());
  for (int i = 0; i < 4; ++i) block.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  // Two codes, '0' (0x30) and '1' (0x31), each one bit long; their code bits, 0 then 1, pack into
  // 0x02.
  block.insert(block.end(), {0x02, 0x00, 0x30, 0x01, 0x31, 0x01, 0x02});
  // The 19,406 characters fill 2426 bytes, the last one holding six; with the 16 header and table
  // bytes the block is 2442 bytes.
  for (std::size_t i = 0; i < raster.size(); i += 8) {
    std::uint8_t byte = 0;
    for (std::size_t k = 0; k < 8 && i + k < raster.size(); ++k) {
      if (raster[i + k] == '1') byte |= static_cast<std::uint8_t>(1u << k);
    }
    block.push_back(byte);
  }
  return block;
}

std::uint8_t Reverse(std::uint8_t v) {
  std::uint8_t r = 0;
  // Moves bit i to bit 7 - i, so a code given highest bit first lands in a byte that is read
  // lowest bit first.
  for (int i = 0; i < 8; ++i) r |= static_cast<std::uint8_t>(((v >> i) & 1) << (7 - i));
  return r;
}

// All 256 values once: every code is the value's 8 bits, highest first.
Bytes AllValues() {
  Bytes input(256);
  // Since 7 is odd, i * 7 + 3 modulo 256 hits each value exactly once.
  for (int i = 0; i < 256; ++i) input[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + 3) & 255);
  return input;
}

Bytes AllValuesBlock(const Bytes& input) {
  // Checksum 0, since the XOR of all 256 values is 0; the length 256 as 00 01 00 00 and the count
  // of 256 codes as 00 01.
  Bytes block{0x48, 0x45, 0x33, 0x0D, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01};
  // Each value gets an 8-bit code, so the block holds 11 + 512 + 256 + 256 = 1035 bytes.
  for (int v = 0; v < 256; ++v) block.insert(block.end(), {static_cast<std::uint8_t>(v), 8});
  for (int v = 0; v < 256; ++v) block.push_back(Reverse(static_cast<std::uint8_t>(v)));
  for (auto b : input) block.push_back(Reverse(b));
  return block;
}

struct Example {
  const char* name;
  Bytes input;
  Bytes block;
  std::vector<int> encodeProgress;
  std::vector<int> decodeProgress;
};

std::vector<Example> Examples() {
  const std::string raster = Raster();
  const Bytes all = AllValues();
  // For ab the checksum is 0x61 ^ 0x62 = 03 and the codes are a = 0 and b = 1, so both the code
  // bits and the data byte are 02. In abc each value occurs once and in table order, so its data
  // byte 0D repeats its code byte.
  return {
      {"empty", {}, FromHex("48 45 30 0D"), {}, {}},
      {"aaa", FromText("aaa"), FromHex("48 45 30 0D 61 61 61"), {}, {}},
      {"ab", FromText("ab"), FromHex("48 45 33 0D 03 02 00 00 00 02 00 61 01 62 01 02 02"), {7, 12, 100}, {89, 100}},
      {"abc", FromText("abc"), FromHex("48 45 33 0D 60 03 00 00 00 03 00 61 02 62 02 63 01 0D 0D"), {7, 12, 100},
       {89, 100}},
      {"abracadabra", FromText("abracadabra"),
       FromHex("48 45 33 0D 66 0B 00 00 00 05 00 61 01 62 03 63 03 64 03 72 03 BA 07 1A 73 0D"), {7, 12, 100},
       {89, 100}},
      {"raster", FromText(raster), RasterBlock(raster), {1, 2, 3, 4, 5, 6, 7, 10, 12, 57, 100}, {89, 95, 100}},
      {"raster of ones", Bytes(19406, '1'), [] {
         // The ones raster has one value and comes back as a stored block of 19,406 + 4 bytes; its
         // encode raises only 1 to 7 and its decode raises nothing.
         Bytes b = FromHex("48 45 30 0D");
         b.insert(b.end(), 19406, '1');
         return b;
       }(),
       {1, 2, 3, 4, 5, 6, 7}, {}},
      {"all 256 values", all, AllValuesBlock(all), {7, 12, 100}, {89, 100}},
  };
}

TEST(He3, WorkedExamplesEncodeAndDecodeByteForByte) {
  for (const auto& ex : Examples()) {
    SCOPED_TRACE(ex.name);
    clsHuffman codec;
    std::vector<int> seen;
    codec.SetProgressHandler([&](std::int16_t& p) { seen.push_back(p); });

    Bytes data = ex.input;
    const std::int32_t len = static_cast<std::int32_t>(data.size());
    codec.EncodeByte(data, len);
    EXPECT_EQ(data, ex.block);
    EXPECT_EQ(seen, ex.encodeProgress);
    EXPECT_EQ(len, static_cast<std::int32_t>(ex.input.size()));

    seen.clear();
    const std::int32_t blockLen = static_cast<std::int32_t>(data.size());
    codec.DecodeByte(data, blockLen);
    EXPECT_EQ(data, ex.input);
    EXPECT_EQ(seen, ex.decodeProgress);

    // The text operations on the same codec must give the same block and the same text as the byte
    // operations.
    const std::string text(ex.input.begin(), ex.input.end());
    const std::string block = codec.EncodeString(text);
    EXPECT_EQ(Bytes(block.begin(), block.end()), ex.block);
    EXPECT_EQ(codec.DecodeString(block), text);
  }
}

TEST(He3, BlockSizesOfTheRasters) {
  clsHuffman codec;
  EXPECT_EQ(codec.EncodeString(Raster()).size(), 2442u);
  EXPECT_EQ(codec.EncodeString(std::string(19406, '1')).size(), 19410u);
  const Bytes all = AllValues();
  EXPECT_EQ(codec.EncodeString(std::string(all.begin(), all.end())).size(), 1035u);
}

TEST(He3, EncodeUsesOnlyTheFirstByteLenBytes) {
  clsHuffman codec;
  Bytes data = FromText("abracadabraXYZ");
  // Only the first 11 bytes are encoded, and the three left over are gone from the result.
  codec.EncodeByte(data, 11);
  EXPECT_EQ(data, FromHex("48 45 33 0D 66 0B 00 00 00 05 00 61 01 62 03 63 03 64 03 72 03 BA 07 1A 73 0D"));
}

TEST(He3, ProgressHandlerSetsTheCurrentValue) {
  const std::string raster = Raster();
  struct Case {
    const char* name;
    std::int16_t written;  // what the handler writes back; -1 leaves it alone
    std::vector<int> encode;
    std::vector<int> decode;
  };
  // The "reset to 0" list shows every point the encoder reaches. When the handler leaves the value
  // alone, a point equal to the value last raised is dropped, which is why the repeated 1s, 2s and
  // so on vanish from the first list.
  const Case cases[] = {
      {"left alone", -1, {1, 2, 3, 4, 5, 6, 7, 10, 12, 57, 100}, {89, 95, 100}},
      // Every point differs from the written 0, so each is raised, repeats too.
      {"reset to 0", 0, {1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 10, 12, 57, 100}, {89, 95, 100}},
      // The closing 100 is skipped when the current value already is 100.
      {"set to 100", 100, {1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 10, 12, 57}, {89, 95}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clsHuffman codec;
    std::vector<int> seen;
    codec.SetProgressHandler([&](std::int16_t& p) {
      seen.push_back(p);
      if (c.written >= 0) p = c.written;
    });
    Bytes data = FromText(raster);
    const std::int32_t len = static_cast<std::int32_t>(data.size());
    codec.EncodeByte(data, len);
    EXPECT_EQ(seen, c.encode);
    seen.clear();
    const std::int32_t blockLen = static_cast<std::int32_t>(data.size());
    codec.DecodeByte(data, blockLen);
    EXPECT_EQ(seen, c.decode);
    EXPECT_EQ(data, FromText(raster));
  }
}

// Descriptions of the identification and checksum errors; range errors are checked by number and
// source only.
const std::string kIdText =
    "The data either was not compressed with HE3 or is corrupt (identification string not found)";
const std::string kSumText = "The data might be corrupted (checksum did not match expected value)";

struct DecodeCase {
  const char* name;
  Bytes block;
  std::int32_t number;  // 0: decodes to `expected`
  std::string source;
  Bytes expected;
};

std::vector<DecodeCase> DecodeCases() {
  const Bytes ab = FromHex("48 45 33 0D 03 02 00 00 00 02 00 61 01 62 01 02 02");
  const Bytes abc = FromHex("48 45 33 0D 60 03 00 00 00 03 00 61 02 62 02 63 01 0D 0D");
  const Bytes abra = FromHex("48 45 33 0D 66 0B 00 00 00 05 00 61 01 62 03 63 03 64 03 72 03 BA 07 1A 73 0D");
  Bytes abcChanged = abc;
  // Data 0D becomes 0C: with codes c = 0, a = 10 and b = 11, the bits 0, 0, 1, 1 now read c, c, b,
  // which is why the fixed checksum is 'c' ^ 'c' ^ 'b'.
  abcChanged.back() = 0x0C;
  Bytes abcChangedSum = abcChanged;
  abcChangedSum[4] = 'c' ^ 'c' ^ 'b';
  // Dropping the last data byte leaves 16 bits, exactly a b r a c a d a (1 + 3 + 3 + 1 + 3 + 1 + 3
  // + 1 bits), so the cut block decodes once its checksum is recomputed.
  Bytes abraCut(abra.begin(), abra.end() - 1);
  Bytes abraCutSum = abraCut;
  abraCutSum[4] = 0;
  for (char c : std::string("abracada")) abraCutSum[4] ^= static_cast<std::uint8_t>(c);
  Bytes abTrailing = ab;
  abTrailing.insert(abTrailing.end(), {0xFF, 0x00, 0x48});
  Bytes lengthZero = FromHex("48 45 33 0D 00 00 00 00 00 FF FF 01 02 03");
  Bytes hugeLength = ab;
  // Length 0x7FFFFFFF with the ab block's one data byte 02: its eight bits decode to a b a a a a a
  // a, then the run ends, and the XOR of those letters is still 03.
  hugeLength[5] = hugeLength[6] = hugeLength[7] = 0xFF;
  hugeLength[8] = 0x7F;
  Bytes negativeLength = ab;
  // Setting the top byte to 0x80 makes the 32-bit length negative.
  negativeLength[8] = 0x80;
  Bytes negativeCount = ab;
  // A high count byte of 0xFF makes the 2-byte code count negative.
  negativeCount[10] = 0xFF;
  Bytes zeroLength = ab;
  // Byte 14 is b's code length.
  zeroLength[14] = 0;
  // The table stops before b's code length.
  Bytes tableCut(ab.begin(), ab.begin() + 14);
  // Codes of 9 and 8 bits take three bytes; with no data run, removing the last byte leaves the
  // code bits short.
  Bytes codeBitsCut = test::BuildBlock(0, 1, {{0x61, std::vector<int>(9, 0)}, {0x62, std::vector<int>(8, 1)}}, {});
  codeBitsCut.pop_back();
  // "0" and "1" both get code 0; a 1 bit has nowhere to go.
  Bytes missingChild = test::BuildBlock(0x01, 2, {{0x30, {0}}, {0x31, {0}}}, {0x02});
  // 256 codes of 9 bits, all different in their first 8, need 511 + 256 nodes.
  std::vector<std::pair<int, std::vector<int>>> many;
  for (int v = 0; v < 256; ++v) many.push_back({v, {v & 1, (v >> 1) & 1, (v >> 2) & 1, (v >> 3) & 1, (v >> 4) & 1, (v >> 5) & 1, (v >> 6) & 1, (v >> 7) & 1, 1}});
  Bytes tooManyNodes = test::BuildBlock(0, 1, many, {0xFF, 0xFF});
  // Length 5 and no data bits: with checksum 0 the empty output matches the sum and the short run
  // is the error; with checksum 1 the checksum comparison fails instead.
  Bytes noDataSum0 = test::BuildBlock(0x00, 5, {{0x61, {0}}, {0x62, {1}}}, {});
  Bytes noDataSum1 = test::BuildBlock(0x01, 5, {{0x61, {0}}, {0x62, {1}}}, {});
  Bytes shortHeader = FromHex("48 45 33 0D 00 01 00 00");
  Bytes noCount = FromHex("48 45 33 0D 00 01 00 00 00 01");
  // A later table entry for a value overrides the earlier one.
  Bytes overridden = FromHex("48 45 33 0D 03 02 00 00 00 03 00 61 03 61 01 62 01 02 02");

  const std::string range = "clsHuffman.DecodeByte()";
  return {
      {"stored, empty", FromHex("48 45 30 0D"), 0, "", {}},
      {"stored, one byte", FromHex("48 45 30 0D 61"), 0, "", {0x61}},
      {"stored, trailing bytes are data", FromHex("48 45 30 0D 48 45 33 0D 00"), 0, "", FromHex("48 45 33 0D 00")},
      {"packed, trailing bytes ignored", abTrailing, 0, "", FromText("ab")},
      {"abc changed: checksum", abcChanged, kErrComponent, "clsHuffman.Decode()", {}},
      {"abc changed decodes to ccb", abcChangedSum, 0, "", FromText("ccb")},
      {"abracadabra cut: checksum", abraCut, kErrComponent, "clsHuffman.Decode()", {}},
      {"abracadabra cut decodes to abracada", abraCutSum, 0, "", FromText("abracada")},
      {"huge length: the run decides", hugeLength, 0, "", FromText("abaaaaaa")},
      {"later entry overrides", overridden, 0, "", FromText("ab")},
      {"no block", {}, kErrComponent, "HuffmanDecode()", {}},
      {"three bytes", FromHex("48 45 33"), kErrComponent, "HuffmanDecode()", {}},
      {"byte 0", FromHex("49 45 30 0D"), kErrComponent, "HuffmanDecode()", {}},
      {"byte 1", FromHex("48 44 30 0D"), kErrComponent, "HuffmanDecode()", {}},
      {"byte 2", FromHex("48 45 31 0D"), kErrComponent, "HuffmanDecode()", {}},
      {"byte 3", FromHex("48 45 30 0A"), kErrComponent, "HuffmanDecode()", {}},
      {"lower case", FromHex("68 65 33 0D 00"), kErrComponent, "HuffmanDecode()", {}},
      {"header cut before L", shortHeader, kErrSubscriptOutOfRange, range, {}},
      {"header cut before N", noCount, kErrSubscriptOutOfRange, range, {}},
      {"negative length", negativeLength, kErrSubscriptOutOfRange, range, {}},
      {"negative table size", negativeCount, kErrSubscriptOutOfRange, range, {}},
      {"code length 0", zeroLength, kErrSubscriptOutOfRange, range, {}},
      {"table cut", tableCut, kErrSubscriptOutOfRange, range, {}},
      {"code bits cut", codeBitsCut, kErrSubscriptOutOfRange, range, {}},
      {"missing child", missingChild, kErrSubscriptOutOfRange, range, {}},
      {"more than 512 nodes", tooManyNodes, kErrSubscriptOutOfRange, range, {}},
      {"no data, checksum 0", noDataSum0, kErrSubscriptOutOfRange, range, {}},
      {"no data, checksum not 0", noDataSum1, kErrComponent, "clsHuffman.Decode()", {}},
  };
}

TEST(He3, DecoderEdgeCasesAndErrors) {
  for (const auto& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    for (const std::int32_t extra : {0, 3}) {
      // Bytes past ByteLen are never part of the block.
      Bytes data = c.block;
      // Three 0x5A bytes past ByteLen: a successful decode must drop them from the result, and a
      // failing one must keep them with everything else.
      data.insert(data.end(), static_cast<std::size_t>(extra), 0x5A);
      const Bytes before = data;
      const std::int32_t len = static_cast<std::int32_t>(c.block.size());
      clsHuffman codec;
      if (c.number == 0) {
        codec.DecodeByte(data, len);
        EXPECT_EQ(data, c.expected);
        continue;
      }
      // Only the identification and checksum errors are checked by their description as well.
      test::ExpectError([&] { codec.DecodeByte(data, len); }, c.number, c.source,
                  c.source == "HuffmanDecode()"       ? kIdText
                  : c.source == "clsHuffman.Decode()" ? kSumText
                                                      : "");
      EXPECT_EQ(data, before);
      // The text operation passes the same error through unchanged.
      test::ExpectError([&] { codec.DecodeString(std::string(c.block.begin(), c.block.end())); }, c.number, c.source);
    }
  }
}

TEST(He3, LengthZeroLeavesTheBytesAsTheyWere) {
  clsHuffman codec;
  int notifications = 0;
  codec.SetProgressHandler([&](std::int16_t&) { ++notifications; });
  // Length 0 after the identification: everything that follows, and the byte past ByteLen, stays
  // as it was, and no progress is raised.
  const Bytes block = FromHex("48 45 33 0D 7F 00 00 00 00 01 02 03 04 05");
  Bytes data = block;
  data.push_back(0xEE);
  const Bytes before = data;
  codec.DecodeByte(data, static_cast<std::int32_t>(block.size()));
  EXPECT_EQ(data, before);
  EXPECT_EQ(codec.DecodeString(std::string(block.begin(), block.end())), std::string(block.begin(), block.end()));
  EXPECT_EQ(notifications, 0);
}

TEST(He3, ByteLenOutsideTheSequenceIsARangeError) {
  clsHuffman codec;
  // -1 and INT32_MIN are negative, and 4 is one past the three bytes.
  for (const std::int32_t len : {-1, 4, INT32_MIN}) {
    Bytes data = FromText("abc");
    test::ExpectError([&] { codec.EncodeByte(data, len); }, kErrSubscriptOutOfRange, "clsHuffman.EncodeByte()");
    EXPECT_EQ(data, FromText("abc"));
    test::ExpectError([&] { codec.DecodeByte(data, len); }, kErrSubscriptOutOfRange, "clsHuffman.DecodeByte()");
    EXPECT_EQ(data, FromText("abc"));
  }
}

TEST(He3, HugeAnnouncedLengthDoesNotReserveIt) {
  // 20 bytes announcing 2 GiB: the data run bounds the output.
  clsHuffman codec;
  // Data AA AA AA AA is 32 bits alternating 0 and 1, so the run yields 32 letters a b a b ..., and
  // the 16 a's and 16 b's XOR to the checksum 00.
  Bytes data = FromHex("48 45 33 0D 00 FF FF FF 7F 02 00 61 01 62 01 02 AA AA AA AA");
  const std::int32_t len = static_cast<std::int32_t>(data.size());
  codec.DecodeByte(data, len);
  EXPECT_EQ(data.size(), 32u);
#ifdef __linux__
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss counts KiB on Linux, so the limit is 1 GiB.
  EXPECT_LT(usage.ru_maxrss, 1024L * 1024);  // KiB: well below the 2 GiB asked for
#endif
}

TEST(He3, StringsCarryEveryByteValue) {
  std::string text;
  for (int round = 0; round < 3; ++round) {
    for (int v = 0; v < 256; ++v) text.push_back(static_cast<char>(v));
  }
  // Every byte value three times, then 500 NULs, so the text path must keep embedded zero bytes.
  text += std::string(500, '\0');
  clsHuffman codec;
  const std::string block = codec.EncodeString(text);
  EXPECT_EQ(block.substr(0, 4), std::string("HE3\r"));
  EXPECT_EQ(codec.DecodeString(block), text);
}

TEST(He3, RoundTripOverRandomInputs) {
  std::mt19937 rng(20261215);
  clsHuffman codec;
  for (int round = 0; round < 60; ++round) {
    // Round 0 is the empty input; odd rounds draw flat values, even ones a geometric law with a
    // ratio from 0.5 to 0.95.
    const std::size_t size = round == 0 ? 0 : std::uniform_int_distribution<std::size_t>(1, 70000)(rng);
    const int distinct = std::uniform_int_distribution<int>(1, 256)(rng);
    const double ratio = round % 2 ? 1.0 : std::uniform_real_distribution<double>(0.5, 0.95)(rng);
    const Bytes input = test::RandomBytes(rng, size, distinct, ratio);
    SCOPED_TRACE("size " + std::to_string(size) + " distinct " + std::to_string(distinct));
    Bytes data = input;
    codec.EncodeByte(data, static_cast<std::int32_t>(data.size()));
    ASSERT_GE(data.size(), 4u);
    // The bound adds to the input size the 11 header bytes, two table bytes per value for 256
    // values, 256 codes of at most 255 bits each (a code length is one byte), and one byte more.
    EXPECT_LE(data.size(), input.size() + 11 + 2 * 256 + 256 * 255 / 8 + 1);
    codec.DecodeByte(data, static_cast<std::int32_t>(data.size()));
    ASSERT_EQ(data, input);
  }
}

}  // namespace
}  // namespace mnemora
