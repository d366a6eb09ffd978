#pragma once
// Helpers shared by the HE3 tests.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/Error.h"
#include "huffman/He3DecodeWalks.h"
#include "huffman/clsHuffman.h"

#include <gtest/gtest.h>

namespace mnemora::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes FromHex(const std::string& hex) {
  Bytes out;
  std::istringstream in(hex);
  std::string pair;
  while (in >> pair) out.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
  return out;
}

// What a decode or encode ends in: the bytes, or the error's three parts, and
// every progress value raised on the way.
struct Outcome {
  bool failed = false;
  bool unchanged = false;
  Bytes bytes;
  std::int32_t number = 0;
  std::string source;
  std::string description;
  std::vector<int> progress;

  // The operation ended with `e`.
  void Fail(const Error& e) {
    failed = true;
    number = e.Number();
    source = e.Source();
    description = e.Description();
  }

  bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  if (o.failed) return os << "error " << o.number << " " << o.source << ": " << o.description;
  return os << (o.unchanged ? "unchanged" : "bytes") << " (" << o.bytes.size() << ")";
}

inline Outcome RunDecode(const Bytes& block, he3::DataWalk walk) {
  Outcome outcome;
  clsHuffman::ProgressHandler handler = [&](std::int16_t& p) { outcome.progress.push_back(p); };
  he3::Progress progress(&handler);
  try {
    auto result = he3::Decode(block.data(), static_cast<std::int32_t>(block.size()), progress, walk);
    outcome.unchanged = result.unchanged;
    outcome.bytes = std::move(result.bytes);
  } catch (const Error& e) {
    outcome.Fail(e);
  }
  return outcome;
}

// Writes codes bit by bit, lowest bit of each byte first.
class TestBitWriter {
 public:
  void Put(const std::vector<int>& bits) {
    for (int b : bits) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if (b) bytes_.back() |= static_cast<std::uint8_t>(1u << (used_ % 8));
      ++used_;
    }
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  std::size_t used_ = 0;
};

// A packed block built by hand from codes given as bit lists.
inline Bytes BuildBlock(std::uint8_t checksum, std::int32_t length,
                        const std::vector<std::pair<int, std::vector<int>>>& codes, const Bytes& dataRun) {
  Bytes block{0x48, 0x45, 0x33, 0x0D, checksum};
  for (int i = 0; i < 4; ++i) block.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(length) >> (8 * i)));
  block.push_back(static_cast<std::uint8_t>(codes.size()));
  block.push_back(static_cast<std::uint8_t>(codes.size() >> 8));
  TestBitWriter bits;
  for (const auto& [value, code] : codes) {
    block.push_back(static_cast<std::uint8_t>(value));
    block.push_back(static_cast<std::uint8_t>(code.size()));
  }
  for (const auto& [value, code] : codes) bits.Put(code);
  block.insert(block.end(), bits.bytes().begin(), bits.bytes().end());
  block.insert(block.end(), dataRun.begin(), dataRun.end());
  return block;
}

// Bytes whose values follow a geometric law over `distinct` values (ratio < 1),
// or a flat one (ratio 1).
inline Bytes RandomBytes(std::mt19937& rng, std::size_t size, int distinct, double ratio) {
  std::vector<double> weights(static_cast<std::size_t>(distinct));
  double w = 1;
  for (auto& x : weights) {
    x = w;
    w *= ratio;
  }
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  // Spread the values over 0..255 so that tables are not always 0, 1, 2, ...
  std::vector<std::uint8_t> values(256);
  for (int i = 0; i < 256; ++i) values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::shuffle(values.begin(), values.end(), rng);
  Bytes out(size);
  for (auto& b : out) b = values[static_cast<std::size_t>(pick(rng))];
  return out;
}

// Runs `run` and checks the error it must raise.
inline void ExpectError(const std::function<void()>& run, std::int32_t number, const std::string& source,
                        const std::string& description = {}) {
  try {
    run();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), number);
    EXPECT_EQ(e.Source(), source);
    if (!description.empty()) {
      EXPECT_EQ(e.Description(), description);
    }
  }
}

}  // namespace mnemora::test
