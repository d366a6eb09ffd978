// The cipher's byte operations on 16 MiB beside OpenSSL's Blowfish in CBC mode on
// the same data, and the key schedule.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "blowfish/clsBlowfish.h"

#ifdef MNEMORA_BENCH_OPENSSL
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#endif

namespace {

// 16 << 20 = 16,777,216 bytes, a multiple of Blowfish's 8-byte block, so the OpenSSL CBC run below
// has no partial block.
constexpr std::size_t kSize = 16u << 20;
// Both the codec's Key() and OpenSSL's BF_set_key get these same characters, so the two sides run
// under the same key material.
const std::string kKey = "3f8a1c0e9b7d4a2f6e5c8b1a0d9f7e3c2b4a6d8f0e1c3a5b7d9f2e4c6a8b0d1f";  // 64 characters

// Generated once, on the first call: a function-local static is initialised exactly once, even
// across threads. Seed 1 makes the 16 MiB the same on every run, and each byte keeps the low 8
// bits of one 32-bit draw.
const std::vector<std::uint8_t>& Data() {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> d(kSize);
    std::mt19937 rng(1);
    for (auto& b : d) b = static_cast<std::uint8_t>(rng());
    return d;
  }();
  return data;
}

void BM_EncryptByte(benchmark::State& state) {
  mnemora::clsBlowfish cipher;
  cipher.Key(kKey);
  // Room for the frame's 16 extra bytes, as a caller reusing its buffer has: the
  // one-off enlargement of a full buffer (a copy and fresh pages) is not the cipher.
  std::vector<std::uint8_t> work;
  work.reserve(kSize + 16);
  for (auto _ : state) {
    state.PauseTiming();
    // EncryptByte works in place on its buffer, so every iteration restores the plaintext with the
    // clock paused and only the encryption is timed.
    work = Data();
    state.ResumeTiming();
    cipher.EncryptByte(work);
    benchmark::DoNotOptimize(work.data());
  }
  // Counts plaintext bytes, not the larger encrypted frame; 10 iterations report 167,772,160
  // bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_EncryptByte)->Unit(benchmark::kMillisecond);

void BM_DecryptByte(benchmark::State& state) {
  mnemora::clsBlowfish cipher;
  cipher.Key(kKey);
  // Encrypted once, outside the timing; each iteration decrypts a fresh copy of this frame,
  // because DecryptByte also works in place.
  std::vector<std::uint8_t> frame = Data();
  cipher.EncryptByte(frame);
  std::vector<std::uint8_t> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = frame;
    state.ResumeTiming();
    cipher.DecryptByte(work);
    benchmark::DoNotOptimize(work.data());
  }
  // work holds the last decryption, so this checks that a full encrypt-then-decrypt gives back the
  // original 16 MiB.
  if (work != Data()) state.SkipWithError("round trip failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_DecryptByte)->Unit(benchmark::kMillisecond);

void BM_KeySchedule(benchmark::State& state) {
  mnemora::clsBlowfish cipher;
  // The second key is the first shifted left by one character with "x" appended, so both keep 64
  // characters and only their content differs.
  const std::string keys[2] = {kKey, kKey.substr(1) + "x"};
  std::size_t n = 0;
  for (auto _ : state) cipher.Key(keys[n++ & 1]);  // a different key every time
}
BENCHMARK(BM_KeySchedule)->Unit(benchmark::kMicrosecond);

// Sets the same key again and again; set beside BM_KeySchedule, it shows what Key() costs when the
// key does not change.
void BM_KeyRepeated(benchmark::State& state) {
  mnemora::clsBlowfish cipher;
  cipher.Key(kKey);
  for (auto _ : state) cipher.Key(kKey);
}
BENCHMARK(BM_KeyRepeated)->Unit(benchmark::kMicrosecond);

#ifdef MNEMORA_BENCH_OPENSSL
// Out-of-place CBC over the same 16 MiB, so no per-iteration copy is needed; for decryption the
// plaintext is simply treated as ciphertext and the output is not checked.
void OpenSslCbc(benchmark::State& state, int direction) {
  BF_KEY key;
  BF_set_key(&key, static_cast<int>(kKey.size()), reinterpret_cast<const unsigned char*>(kKey.data()));
  std::vector<std::uint8_t> in = Data(), out(kSize);
  for (auto _ : state) {
    // BF_cbc_encrypt writes the chaining value back into iv, so it is reset to zeros on every pass
    // to make each iteration identical.
    unsigned char iv[8] = {};
    BF_cbc_encrypt(in.data(), out.data(), static_cast<long>(kSize), &key, iv, direction);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
void BM_OpenSslCbcEncrypt(benchmark::State& state) { OpenSslCbc(state, BF_ENCRYPT); }
void BM_OpenSslCbcDecrypt(benchmark::State& state) { OpenSslCbc(state, BF_DECRYPT); }
BENCHMARK(BM_OpenSslCbcEncrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslCbcDecrypt)->Unit(benchmark::kMillisecond);

void BM_OpenSslSetKey(benchmark::State& state) {
  BF_KEY key;
  for (auto _ : state) {
    BF_set_key(&key, static_cast<int>(kKey.size()), reinterpret_cast<const unsigned char*>(kKey.data()));
    benchmark::DoNotOptimize(&key);
  }
}
BENCHMARK(BM_OpenSslSetKey)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
