// The codec's bit I/O: what BitWriter puts, BitReader gives back, field by field
// and from any bit it seeks to, never reading outside its bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "huffman/He3Bits.h"

namespace mnemora::he3 {
namespace {

std::uint64_t Low(std::uint64_t value, unsigned count) { return value & ((std::uint64_t{1} << count) - 1); }

struct Field {
  std::uint64_t bits;
  unsigned count;
  std::uint64_t at;  // its first bit
};

TEST(He3Bits, FieldsComeBackAsPut) {
  std::mt19937_64 rng(9);
  std::vector<Field> fields;
  std::vector<std::uint8_t> buffer(40000 + kWriteSlack, 0xAA);
  BitWriter writer(buffer.data());
  std::uint64_t total = 0;
  unsigned sinceFlush = 0;
  for (int i = 0; i < 4000; ++i) {
    const unsigned count = 1 + static_cast<unsigned>(rng() % kMaxPut);
    if (sinceFlush + count > kMaxPut) {
      writer.Flush();
      sinceFlush = 0;
    }
    // PutLow leaves out whatever lies above the field; Put takes a clean one.
    const std::uint64_t noisy = rng();
    if (i % 2 == 0) {
      writer.PutLow(noisy, count);
    } else {
      writer.Put(Low(noisy, count), count);
    }
    fields.push_back({Low(noisy, count), count, total});
    total += count;
    sinceFlush += count;
  }
  const std::uint8_t* const end = writer.Finish();
  const std::uint8_t* const begin = buffer.data();
  ASSERT_EQ(static_cast<std::uint64_t>(end - begin), (total + 7) / 8);
  if (total % 8 != 0) EXPECT_EQ(end[-1] >> (total % 8), 0) << "the last byte's high bits are 0";

  // The reader gets exactly the run's bytes, so a read past them is a fault.
  const std::vector<std::uint8_t> run(begin, end);
  BitReader reader(run.data(), run.data() + run.size());
  for (const Field& f : fields) {
    if (reader.Held() < f.count) reader.Refill();
    ASSERT_GE(reader.Held(), f.count);
    ASSERT_EQ(Low(reader.Look(), f.count), f.bits) << "field at bit " << f.at;
    reader.Skip(f.count);
  }
  EXPECT_EQ(reader.Position(), total);
  reader.Refill();
  EXPECT_EQ(reader.Held(), (8 - total % 8) % 8) << "only the last byte's padding is left";

  for (int i = 0; i < 500; ++i) {
    const Field& f = fields[rng() % fields.size()];
    reader.Seek(f.at);
    EXPECT_EQ(reader.Position(), f.at);
    if (reader.Held() < f.count) reader.Refill();
    ASSERT_EQ(Low(reader.Look(), f.count), f.bits) << "after seeking to bit " << f.at;
  }
}

}  // namespace
}  // namespace mnemora::he3
