// Cross-check against OpenSSL's SHA-256 on random Latin-1 texts.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <random>
#include <string>

#include "sha256/clsSHA256.h"

namespace mnemora {
namespace {

// 400 rounds, each with a fixed seed and a length from 0 to 300. The same random bytes go to
// clsSHA256 as code units 0–255 and to OpenSSL as raw bytes. OpenSSL's digest is written out as
// lowercase hex for comparison, and the loop stops at the first mismatch.
TEST(Sha256OpenSsl, AgreesOnRandomLatin1Texts) {
  clsSHA256 sha;
  std::mt19937 rng(20261215);
  for (int round = 0; round < 400; ++round) {
    const std::size_t length = rng() % 301;
    std::u16string text;
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
      const auto c = static_cast<unsigned char>(rng());
      text.push_back(c);
      bytes.push_back(static_cast<char>(c));
    }
    unsigned char digest[SHA256_DIGEST_LENGTH];
    ::SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string expected;
    char hex[3];
    for (unsigned char b : digest) {
      // Two hex digits plus the terminating zero need all three bytes of `hex`.
      std::snprintf(hex, sizeof hex, "%02x", b);
      expected += hex;
    }
    ASSERT_EQ(sha.SHA256(text), expected) << "length " << length;
  }
}

}  // namespace
}  // namespace mnemora
