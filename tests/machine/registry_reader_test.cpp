// The registry value reader over the in-memory platform: every type, the
// two-query path, failures answering the default and the key closed once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/BiosMod.h"
#include "tests/support/MemoryPlatform.h"

namespace mnemora {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

constexpr RegistryKey kRoot = kHkeyLocalMachine;
const std::string kKey = "Software\\Test";

// One row of the type table: stored type and bytes, the variant the reader must return, and the
// buffer size passed to each query in order.
struct ReadCase {
  const char* name;
  std::uint32_t type;
  std::string data;
  RegistryValue expected;
  std::vector<std::uint32_t> querySizes;  // buffer size of each query
  // Makes gtest print only the case name for a failing parameter.
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

// Values over 2,048 bytes force a second query sized to what the first reported; exactly 2,048
// bytes fit the first buffer.
std::vector<ReadCase> ReadCases() {
  const std::string long2049(2049, 'x');
  const std::string exact2048(2048, 'y');
  // 2,048 characters plus the terminator make 2,049 bytes, one past the first buffer.
  const std::string text2048 = std::string(2048, 'z') + '\0';  // 2,049 bytes with its terminator
  std::string binary;
  // A 2,100-byte run of varied bytes, past the first buffer, so a misplaced or short copy would
  // differ.
  for (int i = 0; i < 2100; ++i) binary.push_back(static_cast<char>(i * 7));
  // Strings come back as UTF-16 without their terminator, multi-strings keep inner zeros, DWORDs
  // read little-endian as signed (FE FF FF FF is -2), and binary keeps exactly the reported size.
  return {
      {"sz", kRegSz, "hello world\0"s, u"hello world"s, {2048}},
      {"sz_keeps_spaces", kRegSz, " a b \r\n\0"s, u" a b \r\n"s, {2048}},
      {"expand_sz_unexpanded", kRegExpandSz, "%SystemRoot%\\x\0"s, u"%SystemRoot%\\x"s, {2048}},
      {"multi_sz_two", kRegMultiSz, "A\0B\0\0"s, u"A\0B"s, {2048}},
      {"multi_sz_one", kRegMultiSz, "only\0\0"s, u"only"s, {2048}},
      {"dword_one", kRegDword, "\x01\x00\x00\x00"s, std::int32_t{1}, {2048}},
      {"dword_negative", kRegDword, "\xFE\xFF\xFF\xFF"s, std::int32_t{-2}, {2048}},
      {"dword_little_endian", kRegDword, "\x78\x56\x34\x12"s, std::int32_t{0x12345678}, {2048}},
      {"binary_cut_to_size", kRegBinary, "\x00\x01\xFF"s, Bytes{0x00, 0x01, 0xFF}, {2048}},
      {"binary_2049_second_query", kRegBinary, long2049, Bytes(long2049.begin(), long2049.end()), {2048, 2049}},
      {"binary_2100_second_query", kRegBinary, binary, Bytes(binary.begin(), binary.end()), {2048, 2100}},
      {"binary_exactly_2048_one_query", kRegBinary, exact2048, Bytes(exact2048.begin(), exact2048.end()), {2048}},
      {"sz_2049_second_query", kRegSz, text2048, std::u16string(2048, u'z'), {2048, 2049}},
      // Shorter than their terminators: the empty text.
      {"sz_empty", kRegSz, "", u""s, {2048}},
      {"expand_sz_empty", kRegExpandSz, "", u""s, {2048}},
      {"multi_sz_empty", kRegMultiSz, "", u""s, {2048}},
      {"multi_sz_one_byte", kRegMultiSz, "\0"s, u""s, {2048}},
      {"binary_empty", kRegBinary, "", Bytes{}, {2048}},
      // A string stored without its terminator loses its last byte, as the size says.
      {"sz_without_terminator", kRegSz, "abc", u"ab"s, {2048}},
  };
}

class ReadRegistryValueTest : public ::testing::TestWithParam<ReadCase> {};

// Each case reads once and checks that the key was opened and closed exactly once, with no close
// of a bad handle.
TEST_P(ReadRegistryValueTest, ReadsTheValueAndClosesTheKeyOnce) {
  const ReadCase& c = GetParam();
  MemoryPlatform platform;
  platform.SetValue(kRoot, kKey, "Value", c.type, c.data);

  const RegistryValue value = BiosMod::ReadRegistryValue(platform, kRoot, u"Software\\Test", u"Value");

  EXPECT_EQ(value, c.expected);
  // QuerySizes records the buffer size of each query: one query for short values, two for long
  // ones.
  EXPECT_EQ(platform.QuerySizes(), c.querySizes);
  EXPECT_EQ(platform.OpenedKeys(), 1);
  EXPECT_EQ(platform.ClosedKeys(), 1);
  EXPECT_EQ(platform.KeysStillOpen(), 0);
  EXPECT_EQ(platform.BadCloses(), 0);
}

// Each case's name becomes its gtest parameter name, so it must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(Types, ReadRegistryValueTest, ::testing::ValuesIn(ReadCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A failure case: with the key, the value or a supported type missing, the reader must return
// whatever default it was given.
struct DefaultCase {
  const char* name;
  bool addKey;
  bool addValue;
  std::uint32_t type;
  friend void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }
};

class DefaultAnswerTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultAnswerTest, AnswersTheCallersDefault) {
  const DefaultCase& c = GetParam();
  MemoryPlatform platform;
  if (c.addKey) platform.AddKey(kRoot, kKey);
  if (c.addValue) platform.SetValue(kRoot, kKey, "Value", c.type, "\x01\x02\x03\x04\0"s);

  // A default of each alternative, including the empty RegistryValue, must come back unchanged.
  const std::vector<RegistryValue> defaults = {RegistryValue{}, RegistryValue{u"fallback"s},
                                               RegistryValue{std::int32_t{-7}}, RegistryValue{Bytes{9, 8}}};
  for (const auto& fallback : defaults) {
    EXPECT_EQ(BiosMod::ReadRegistryValue(platform, kRoot, u"Software\\Test", u"Value", fallback), fallback);
  }
  // Without a default argument the answer is an empty RegistryValue.
  EXPECT_EQ(BiosMod::ReadRegistryValue(platform, kRoot, u"Software\\Test", u"Value"), RegistryValue{});

  // Four defaulted reads plus the one without a default; each opens the key only when it exists.
  const int reads = static_cast<int>(defaults.size()) + 1;
  EXPECT_EQ(platform.OpenedKeys(), c.addKey ? reads : 0);
  EXPECT_EQ(platform.ClosedKeys(), platform.OpenedKeys());
  EXPECT_EQ(platform.KeysStillOpen(), 0);
  EXPECT_EQ(platform.BadCloses(), 0);
  // With no key, no value query is made at all.
  if (!c.addKey) {
    EXPECT_TRUE(platform.QuerySizes().empty());
  }
}

// Every type listed here is unsupported by the reader and gives the default.
INSTANTIATE_TEST_SUITE_P(Failures, DefaultAnswerTest,
                         ::testing::Values(DefaultCase{"missing_key", false, false, 0},
                                           DefaultCase{"missing_value", true, false, 0},
                                           DefaultCase{"type_none", true, true, kRegNone},
                                           DefaultCase{"type_dword_big_endian", true, true, kRegDwordBigEndian},
                                           DefaultCase{"type_link", true, true, kRegLink},
                                           DefaultCase{"type_resource_list", true, true, 8},
                                           DefaultCase{"type_qword", true, true, kRegQword}),
                         [](const auto& param) { return std::string(param.param.name); });

// Key and value names match regardless of letter case.
TEST(ReadRegistryValue, KeyAndValueNamesIgnoreLetterCase) {
  MemoryPlatform platform;
  platform.SetValue(kRoot, "HARDWARE\\DESCRIPTION\\SYSTEM", "SYSTEMBIOSDATE", kRegSz, "01/01/01\0"s);
  EXPECT_EQ(BiosMod::ReadRegistryValue(platform, kRoot, u"Hardware\\Description\\System", u"SystemBiosDate"),
            RegistryValue{u"01/01/01"s});
}

// The same path under another root is a separate key.
TEST(ReadRegistryValue, OtherRootIsAnotherKey) {
  MemoryPlatform platform;
  platform.SetValue(kHkeyCurrentUser, kKey, "Value", kRegSz, "user\0"s);
  EXPECT_EQ(BiosMod::ReadRegistryValue(platform, kRoot, u"Software\\Test", u"Value"), RegistryValue{});
  EXPECT_EQ(BiosMod::ReadRegistryValue(platform, kHkeyCurrentUser, u"Software\\Test", u"Value"),
            RegistryValue{u"user"s});
}

// The value grows to 5,000 bytes after the first query reported 3,000; the second buffer is sized
// from that report, so 3,000 bytes come back.
TEST(ReadRegistryValue, ValueThatGrowsBetweenTheQueriesIsNotReadPastTheBuffer) {
  MemoryPlatform platform;
  platform.SetValue(kRoot, kKey, "Value", kRegBinary, std::string(3000, 'a'));
  platform.OnQuery([&](int query) {
    if (query == 1) platform.SetValue(kRoot, kKey, "Value", kRegBinary, std::string(5000, 'b'));
  });

  const RegistryValue value = BiosMod::ReadRegistryValue(platform, kRoot, u"Software\\Test", u"Value");

  // The second query's buffer holds 3,000 bytes; the grown value does not fit.
  ASSERT_TRUE(std::holds_alternative<Bytes>(value));
  EXPECT_EQ(std::get<Bytes>(value).size(), 3000u);
  EXPECT_EQ(platform.QuerySizes(), (std::vector<std::uint32_t>{2048, 3000}));
  EXPECT_EQ(platform.ClosedKeys(), 1);
  EXPECT_EQ(platform.KeysStillOpen(), 0);
}

// When the type changes between the queries, the second query's type decides the conversion:
// binary became a string, so text is returned.
TEST(ReadRegistryValue, TypeOfTheSecondQueryDecides) {
  MemoryPlatform platform;
  platform.SetValue(kRoot, kKey, "Value", kRegBinary, std::string(2500, 'a'));
  platform.OnQuery([&](int query) {
    if (query == 1) platform.SetValue(kRoot, kKey, "Value", kRegSz, "short\0"s);
  });
  EXPECT_EQ(BiosMod::ReadRegistryValue(platform, kRoot, u"Software\\Test", u"Value"), RegistryValue{u"short"s});
  EXPECT_EQ(platform.ClosedKeys(), 1);
}

// Cuts at the first zero character; text without one is kept whole, and a leading zero gives
// empty.
TEST(CutAtNull, CutsAtTheFirstZero) {
  const struct {
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {u"", u""}, {u"abc", u"abc"}, {u"a\0b"s, u"a"}, {u"\0abc"s, u""}, {u"ab\0\0c"s, u"ab"}, {u" \r\n", u" \r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(BiosMod::CutAtNull(c.in), c.out);
}

// Only a successful query with platform id 2 counts as NT; a failed query is not NT even when the
// id is 2.
TEST(DetectNtFamily, TrueOnlyForASuccessfulQueryReportingNt) {
  const struct {
    bool succeeds;
    std::uint32_t platformId;
    bool nt;
  } cases[] = {{true, 2, true}, {true, 1, false}, {true, 0, false}, {true, 3, false}, {false, 2, false}};
  for (const auto& c : cases) {
    MemoryPlatform platform;
    platform.SetOsVersion(c.succeeds, c.platformId);
    EXPECT_EQ(BiosMod::DetectNtFamily(platform), c.nt) << c.succeeds << " " << c.platformId;
  }
}

// Reads bytes from the address up to the first zero; an address with nothing stored gives empty
// text.
TEST(ReadMemoryString, ReadsUpToTheFirstZeroByte) {
  MemoryPlatform platform;
  platform.SetMemory(0xFE061, "BIOS 1.0 \r\n\0garbage"s);
  EXPECT_EQ(BiosMod::ReadMemoryString(platform, 0xFE061), u"BIOS 1.0 \r\n");
  EXPECT_EQ(BiosMod::ReadMemoryString(platform, 0xFE091), u"");
}

}  // namespace
}  // namespace mnemora
