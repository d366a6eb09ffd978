// The cipher's own code, built with the published S-box layout, against OpenSSL's
// Blowfish: the rounds, the final swap and the key expansion are the published ones.

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "blowfish/BlowfishCore.h"

namespace mnemora::blowfish_detail {
namespace {

using PublishedCore = BlowfishCore<PublishedSBoxes, BigEndianPacking>;
using PublishedLayoutOurPacking = BlowfishCore<PublishedSBoxes, OrPacking>;

std::vector<std::uint8_t> RandomKey(std::mt19937& rng) {
  std::vector<std::uint8_t> key(1 + rng() % 72);
  for (auto& b : key) b = static_cast<std::uint8_t>(rng());
  return key;
}

template <class Core>
void ExpectAgreesWithReference(const Core& core, const BF_KEY& reference, std::mt19937& rng) {
  for (int i = 0; i < 4; ++i) {
    BF_LONG block[2] = {static_cast<BF_LONG>(rng()), static_cast<BF_LONG>(rng())};
    std::uint32_t l = block[0], r = block[1];
    core.EncipherBlock(l, r);
    BF_encrypt(block, &reference);
    ASSERT_EQ(l, block[0]);
    ASSERT_EQ(r, block[1]);
    core.DecipherBlock(l, r);
    BF_decrypt(block, &reference);
    ASSERT_EQ(l, block[0]);
    ASSERT_EQ(r, block[1]);
  }
}

TEST(BlowfishReference, PublishedLayoutAndPackingAgreeWithOpenSsl) {
  std::mt19937 rng(20261215);
  for (int n = 0; n < 300; ++n) {
    const auto key = RandomKey(rng);
    PublishedCore core;
    core.Schedule(key.data(), key.size());
    BF_KEY reference;
    BF_set_key(&reference, static_cast<int>(key.size()), key.data());
    ASSERT_NO_FATAL_FAILURE(ExpectAgreesWithReference(core, reference, rng)) << "key length " << key.size();
  }
}

// Our packing equals the published one on a 72-byte key whose byte 4i + j is the OR
// of key bytes 4i to 4i + j: OpenSSL on that key checks the packing independently.
TEST(BlowfishReference, OurPackingIsThePublishedOneOnOrAccumulatedBytes) {
  std::mt19937 rng(4);
  for (int n = 0; n < 300; ++n) {
    const auto key = RandomKey(rng);
    std::vector<std::uint8_t> accumulated(72);
    for (std::size_t i = 0; i < 72; ++i) {
      const std::uint8_t byte = key[i % key.size()];
      accumulated[i] = (i % 4 == 0) ? byte : static_cast<std::uint8_t>(accumulated[i - 1] | byte);
    }
    PublishedLayoutOurPacking core;
    core.Schedule(key.data(), key.size());
    BF_KEY reference;
    BF_set_key(&reference, 72, accumulated.data());
    ASSERT_NO_FATAL_FAILURE(ExpectAgreesWithReference(core, reference, rng)) << "key length " << key.size();
  }
}

}  // namespace
}  // namespace mnemora::blowfish_detail
