// The table decoder, in one lane and in two, against the plain tree walk: same
// bytes, same errors, same progress points, on valid blocks and on damaged ones.

#include <gtest/gtest.h>

#include <random>

#include "he3_test_util.h"

namespace mnemora {
namespace {

using test::Bytes;

void ExpectSameOutcome(const Bytes& block, const std::string& what) {
  const auto walk = test::RunDecode(block, he3::DataWalk::kTreeWalk);
  const auto tables = test::RunDecode(block, he3::DataWalk::kTables);
  ASSERT_EQ(tables, walk) << what << ": tables " << tables << ", tree walk " << walk;
  const auto twoLanes = test::RunDecode(block, he3::DataWalk::kTwoLanes);
  ASSERT_EQ(twoLanes, walk) << what << ": two lanes " << twoLanes << ", tree walk " << walk;
}

Bytes Encoded(const Bytes& input) {
  Bytes block = input;
  clsHuffman().EncodeByte(block, static_cast<std::int32_t>(block.size()));
  return block;
}

// Damage of the kinds a bad key or a broken file gives.
Bytes Damage(std::mt19937& rng, Bytes block) {
  auto at = [&](std::size_t lo) { return std::uniform_int_distribution<std::size_t>(lo, block.size() - 1)(rng); };
  switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0:  // a flipped bit anywhere after the identification
      if (block.size() > 4) block[at(4)] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
      break;
    case 1:  // cut short
      block.resize(std::uniform_int_distribution<std::size_t>(0, block.size())(rng));
      break;
    case 2:  // a random byte in the header or table
      if (block.size() > 4) block[std::min<std::size_t>(block.size() - 1, 4 + rng() % 40)] = static_cast<std::uint8_t>(rng());
      break;
    case 3:  // a random tail
      for (std::size_t i = block.size() / 2; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(rng());
      break;
    case 4:  // extra bytes after the block
      for (int i = 0; i < 20; ++i) block.push_back(static_cast<std::uint8_t>(rng()));
      break;
    default:  // a different announced length
      if (block.size() > 8) block[5 + rng() % 4] = static_cast<std::uint8_t>(rng());
      break;
  }
  return block;
}

TEST(He3Crosscheck, ValidAndDamagedBlocks) {
  std::mt19937 rng(7);
  for (int round = 0; round < 150; ++round) {
    // Some inputs cross several 10000-byte progress points; some take the
    // decoder's largest table (runs of 64 KiB and more).
    const std::size_t most = round % 25 == 0 ? 250000 : round % 5 == 0 ? 90000 : 3000;
    const std::size_t size = std::uniform_int_distribution<std::size_t>(round % 25 == 0 ? 100000 : 0, most)(rng);
    const int distinct = std::uniform_int_distribution<int>(1, 256)(rng);
    const double ratio = std::uniform_real_distribution<double>(0.3, 1.0)(rng);
    const Bytes block = Encoded(test::RandomBytes(rng, size, distinct, ratio));
    ExpectSameOutcome(block, "valid round " + std::to_string(round));
    for (int k = 0; k < 6; ++k) ExpectSameOutcome(Damage(rng, block), "damaged round " + std::to_string(round));
  }
}

// Runs of 64 KiB and more, with long codes and with codes of one or two bits:
// the decoder's large tables.
TEST(He3Crosscheck, LongRuns) {
  std::mt19937 rng(5);
  struct Case {
    const char* name;
    std::size_t size;
    int distinct;
    double ratio;
  };
  const Case cases[] = {
      {"flat, 8-bit codes", 120000, 256, 1.0},
      {"skewed, long codes", 150000, 256, 0.9},
      {"four values, 1-3 bit codes", 700000, 4, 0.3},
  };
  for (const auto& c : cases) {
    const Bytes input = test::RandomBytes(rng, c.size, c.distinct, c.ratio);
    const Bytes block = Encoded(input);
    ASSERT_GT(block.size(), 65536u + 600u) << c.name;
    const auto outcome = test::RunDecode(block, he3::DataWalk::kTables);
    EXPECT_EQ(outcome.bytes, input) << c.name;
    ExpectSameOutcome(block, c.name);
    for (int k = 0; k < 4; ++k) ExpectSameOutcome(Damage(rng, block), std::string("damaged ") + c.name);
  }
}

// Where the second lane cannot simply be taken: it never falls into step (all
// codes 3 bits long, a middle that is no multiple of 3), or L ends inside its
// part (a block announcing fewer bytes than it holds), or the run ends in damage
// past the middle. The side lane then gives way and the first lane goes on alone.
TEST(He3Crosscheck, SecondLaneGivesWay) {
  std::vector<std::pair<int, std::vector<int>>> threeBit;
  for (int v = 0; v < 8; ++v) threeBit.push_back({'a' + v, {v & 1, (v >> 1) & 1, (v >> 2) & 1}});
  std::mt19937 rng(13);
  for (const std::size_t symbols : {std::size_t{8}, std::size_t{1000}, std::size_t{25000}, std::size_t{200000}}) {
    Bytes input;
    test::TestBitWriter data;
    std::uint8_t checksum = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
      const auto v = static_cast<std::size_t>(rng() % 8);
      input.push_back(static_cast<std::uint8_t>('a' + v));
      checksum ^= input.back();
      data.Put(threeBit[v].second);
    }
    Bytes run = data.bytes();
    // Half the run in bits, a multiple of 8, must not be one of 3.
    while ((run.size() / 2) % 3 == 0) run.push_back(0);
    const auto length = static_cast<std::int32_t>(symbols);
    const Bytes block = test::BuildBlock(checksum, length, threeBit, run);
    const auto outcome = test::RunDecode(block, he3::DataWalk::kTwoLanes);
    ASSERT_FALSE(outcome.failed) << outcome;
    EXPECT_EQ(outcome.bytes, input);
    ExpectSameOutcome(block, "never in step, " + std::to_string(symbols));
  }

  const Bytes input = test::RandomBytes(rng, 300000, 40, 0.8);
  const Bytes block = Encoded(input);
  for (const double share : {0.1, 0.5, 0.6, 0.999}) {
    Bytes shorter = block;
    const auto length = static_cast<std::uint32_t>(static_cast<double>(input.size()) * share);
    for (int i = 0; i < 4; ++i) shorter[5 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    ExpectSameOutcome(shorter, "announcing " + std::to_string(length));
  }
  for (const std::size_t from : {block.size() / 2 + 1, block.size() * 3 / 4, block.size() - 9}) {
    Bytes damaged = block;
    for (std::size_t i = from; i < damaged.size(); ++i) damaged[i] = static_cast<std::uint8_t>(rng());
    ExpectSameOutcome(damaged, "random from " + std::to_string(from));
  }
}

// Codes longer than the lookup tables: a comb whose code k is k ones and a zero,
// up to 255 bits, 511 nodes in all.
TEST(He3Crosscheck, CodesUpTo255Bits) {
  std::vector<std::pair<int, std::vector<int>>> codes;
  for (int v = 0; v < 256; ++v) {
    std::vector<int> code(static_cast<std::size_t>(std::min(v + 1, 255)), 1);
    if (v < 255) code.back() = 0;
    codes.push_back({v, code});
  }
  std::mt19937 rng(11);
  for (int round = 0; round < 20; ++round) {
    Bytes input;
    test::TestBitWriter data;
    std::uint8_t checksum = 0;
    const int symbols = std::uniform_int_distribution<int>(1, 4000)(rng);
    for (int i = 0; i < symbols; ++i) {
      // Mostly short codes, now and then a long one.
      const int v = rng() % 8 == 0 ? static_cast<int>(rng() % 256) : static_cast<int>(rng() % 12);
      input.push_back(static_cast<std::uint8_t>(v));
      checksum ^= static_cast<std::uint8_t>(v);
      data.Put(codes[static_cast<std::size_t>(v)].second);
    }
    const Bytes block = test::BuildBlock(checksum, symbols, codes, data.bytes());
    const auto outcome = test::RunDecode(block, he3::DataWalk::kTables);
    ASSERT_FALSE(outcome.failed) << outcome;
    EXPECT_EQ(outcome.bytes, input);
    ExpectSameOutcome(block, "comb");
    for (int k = 0; k < 10; ++k) ExpectSameOutcome(Damage(rng, block), "damaged comb");
  }
}

// Incomplete and overlapping code tables: missing children and codes that are
// prefixes of others, where only the tree walk's exact rules tell the result.
TEST(He3Crosscheck, IrregularCodeTables) {
  std::mt19937 rng(3);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::pair<int, std::vector<int>>> codes;
    const int count = std::uniform_int_distribution<int>(1, 40)(rng);
    const int longest = round % 4 == 0 ? 30 : 6;
    for (int i = 0; i < count; ++i) {
      std::vector<int> code(static_cast<std::size_t>(std::uniform_int_distribution<int>(1, longest)(rng)));
      for (auto& b : code) b = static_cast<int>(rng() & 1);
      codes.push_back({static_cast<int>(rng() % 256), code});
    }
    std::sort(codes.begin(), codes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    codes.erase(std::unique(codes.begin(), codes.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                codes.end());
    Bytes run(std::uniform_int_distribution<std::size_t>(0, 30000)(rng));
    for (auto& b : run) b = static_cast<std::uint8_t>(rng() & rng());
    const auto length = static_cast<std::int32_t>(std::uniform_int_distribution<int>(1, 200000)(rng));
    const Bytes block = test::BuildBlock(static_cast<std::uint8_t>(rng()), length, codes, run);
    ExpectSameOutcome(block, "irregular round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace mnemora
