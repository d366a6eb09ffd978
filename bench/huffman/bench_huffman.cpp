// HE3 encode/decode speed against zlib's Huffman-only deflate and inflate on the
// same 16 MiB inputs, and one raster round trip.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/support/SampleInputs.h"
#include "huffman/clsHuffman.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kSize = 16u << 20;

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// All three inputs are built together on the first call and kept for the process. which must be
// 0–2, the same index used by kNames and by DenseRange(0, 2).
const Bytes& Input(int which) {
  static const Bytes inputs[] = {AsBytes(mnemora::bench::Skewed(kSize)), AsBytes(mnemora::bench::English(kSize)),
                                 AsBytes(mnemora::bench::Binary10(kSize))};
  return inputs[which];
}

const char* const kNames[] = {"geometric", "english", "binary10"};

// kIsRate divides the counter by the measured time, and with UseRealTime that is wall time.
// 16,777,216 bytes × 10 iterations in 1 s gives 167.8 decimal MB/s.
void Rate(benchmark::State& state, std::size_t bytes) {
  state.SetLabel(kNames[state.range(0)]);
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_He3EncodeByte(benchmark::State& state) {
  const Bytes& input = Input(static_cast<int>(state.range(0)));
  mnemora::clsHuffman codec;
  Bytes data;
  std::size_t blockSize = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // EncodeByte replaces the buffer's contents with the encoded block, so the input is copied
    // back with the clock paused.
    data = input;
    state.ResumeTiming();
    codec.EncodeByte(data, static_cast<std::int32_t>(data.size()));
    blockSize = data.size();
  }
  // Encoded size over input size from the last pass, e.g. 8 MiB out of 16 MiB gives 0.5; lower
  // means better compression.
  state.counters["ratio"] = static_cast<double>(blockSize) / static_cast<double>(input.size());
  Rate(state, input.size());
}

void BM_He3DecodeByte(benchmark::State& state) {
  const Bytes& input = Input(static_cast<int>(state.range(0)));
  mnemora::clsHuffman codec;
  Bytes block = input;
  // Encoded once, outside the timing; every iteration decodes a fresh copy because DecodeByte also
  // works in place.
  codec.EncodeByte(block, static_cast<std::int32_t>(block.size()));
  Bytes data;
  for (auto _ : state) {
    state.PauseTiming();
    data = block;
    state.ResumeTiming();
    codec.DecodeByte(data, static_cast<std::int32_t>(data.size()));
  }
  // data holds the last decode, so a mismatch means HE3 did not round-trip this input.
  if (data != input) state.SkipWithError("round trip failed");
  Rate(state, input.size());
}

// Z_HUFFMAN_ONLY turns off string matching, so deflate does only Huffman coding and is comparable
// with HE3. windowBits 15 gives a zlib-wrapped stream, which inflateInit expects.
Bytes ZlibHuffmanOnly(const Bytes& input) {
  z_stream s{};
  deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_HUFFMAN_ONLY);
  // deflateBound is the worst-case output size, so the single Z_FINISH call below can finish the
  // whole stream in one pass; the buffer is then cut to total_out.
  Bytes out(deflateBound(&s, static_cast<uLong>(input.size())));
  s.next_in = const_cast<Bytes::value_type*>(input.data());
  s.avail_in = static_cast<uInt>(input.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

void BM_ZlibHuffmanDeflate(benchmark::State& state) {
  const Bytes& input = Input(static_cast<int>(state.range(0)));
  std::size_t size = 0;
  for (auto _ : state) {
    // Stream setup, buffer allocation and teardown all fall inside the timed loop, as they do for
    // a whole deflate call.
    const Bytes out = ZlibHuffmanOnly(input);
    size = out.size();
  }
  state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(input.size());
  Rate(state, input.size());
}

void BM_ZlibInflate(benchmark::State& state) {
  const Bytes& input = Input(static_cast<int>(state.range(0)));
  const Bytes packed = ZlibHuffmanOnly(input);
  // Sized exactly to the original, the amount the packed stream expands back to.
  Bytes out(input.size());
  for (auto _ : state) {
    z_stream s{};
    inflateInit(&s);
    s.next_in = const_cast<Bytes::value_type*>(packed.data());
    s.avail_in = static_cast<uInt>(packed.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    inflate(&s, Z_FINISH);
    inflateEnd(&s);
    benchmark::DoNotOptimize(out.data());
  }
  // out holds the last inflate, so this confirms zlib round-tripped the input.
  if (out != input) state.SkipWithError("inflate round trip failed");
  Rate(state, input.size());
}

// A password raster: 19,406 "0"/"1" characters, mostly "1" with strokes of "0".
void BM_He3RasterRoundTrip(benchmark::State& state) {
  std::string raster(19406, '1');
  std::mt19937 rng(4);
  for (std::size_t i = 0; i < raster.size(); ++i) {
    // Only positions 21–39 of each 62-character stretch can turn to "0", each with a one-in-three
    // chance. Seed 4 makes the raster the same on every run.
    if ((i % 62) > 20 && (i % 62) < 40 && rng() % 3 == 0) raster[i] = '0';
  }
  mnemora::clsHuffman codec;
  for (auto _ : state) {
    const std::string block = codec.EncodeString(raster);
    benchmark::DoNotOptimize(codec.DecodeString(block));
  }
}

}  // namespace

// Each input's four rates side by side.
BENCHMARK(BM_He3EncodeByte)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZlibHuffmanDeflate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_He3DecodeByte)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZlibInflate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// A single small raster, so it is reported in microseconds on CPU time rather than in MB/s.
BENCHMARK(BM_He3RasterRoundTrip)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
