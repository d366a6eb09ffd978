// The HE3 encoder: counts, merges the code tree by the format's own tie rules,
// then writes the header, the code table, the code bits and the data bits.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "common/Error.h"
#include "huffman/He3Block.h"

namespace mnemora::he3 {

void Progress::Point(double value) {
  // Half-way values go to the even neighbour, whatever the FPU's rounding mode.
  double whole = std::floor(value);
  const double rest = value - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  const auto rounded = static_cast<std::int16_t>(whole);
  if (rounded == current_) return;
  current_ = rounded;
  if (handler_ && *handler_) (*handler_)(current_);
}

void Progress::Finish() {
  if (current_ == 100) return;
  std::int16_t hundred = 100;
  if (handler_ && *handler_) (*handler_)(hundred);
}

void RangeError(const char* source, const std::string& what) {
  throw Error(kErrSubscriptOutOfRange, source, what);
}

namespace {

struct EncodeNode {
  std::int16_t parent;
  std::int16_t oneChild;
  std::int16_t zeroChild;
  std::int16_t symbol;
  std::int32_t weight;
};

// A code of up to 255 bits, first bit in bit 0 of word 0.
struct Code {
  std::array<std::uint64_t, 4> words{};
  unsigned length = 0;
};

void Store64(std::uint8_t* at, std::uint64_t value) {
  // The block is little-endian whatever the host is.
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Bits fill each byte from its lowest bit up. Each Flush stores 8 bytes, so the
// buffer needs 8 bytes to spare behind the last one written.
class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* out) : out_(out) {}

  // At most 56 bits since the last Flush.
  void Put(std::uint64_t bits, unsigned count) {
    acc_ |= bits << used_;
    used_ += count;
  }
  void Flush() {
    Store64(out_, acc_);
    const unsigned whole = used_ & ~7u;
    out_ += whole >> 3;
    acc_ = whole == 64 ? 0 : acc_ >> whole;
    used_ &= 7u;
  }
  void PutLong(const Code& code) {
    unsigned done = 0;
    while (done < code.length) {
      const unsigned take = std::min(48u, code.length - done);
      const unsigned word = done >> 6, shift = done & 63u;
      std::uint64_t bits = code.words[word] >> shift;
      if (shift != 0 && word + 1 < code.words.size()) bits |= code.words[word + 1] << (64 - shift);
      Put(bits & ((std::uint64_t{1} << take) - 1), take);
      Flush();
      done += take;
    }
  }
  // Ends the run: a partly filled last byte is kept, its high bits 0.
  std::uint8_t* Finish() {
    Flush();
    if (used_ != 0) ++out_;
    acc_ = 0;
    used_ = 0;
    return out_;
  }

 private:
  std::uint8_t* out_;
  std::uint64_t acc_ = 0;
  unsigned used_ = 0;
};

// K codes per Flush; every code is short enough that K of them fit in 56 bits.
template <int K>
void PutData(BitWriter& writer, const std::uint8_t* data, std::int32_t from, std::int32_t to,
             const std::uint64_t* bits, const std::uint8_t* lengths) {
  std::int32_t i = from;
  for (; i + K <= to; i += K) {
    for (int k = 0; k < K; ++k) writer.Put(bits[data[i + k]], lengths[data[i + k]]);
    writer.Flush();
  }
  for (; i < to; ++i) {
    writer.Put(bits[data[i]], lengths[data[i]]);
    writer.Flush();
  }
}

void Count(const std::uint8_t* data, std::int32_t from, std::int32_t to, std::uint32_t (&counts)[4][256]) {
  std::int32_t i = from;
  for (; i + 4 <= to; i += 4) {
    ++counts[0][data[i]];
    ++counts[1][data[i + 1]];
    ++counts[2][data[i + 2]];
    ++counts[3][data[i + 3]];
  }
  for (; i < to; ++i) ++counts[0][data[i]];
}

}  // namespace

std::vector<std::uint8_t> Encode(const std::uint8_t* data, std::int32_t byteLen, Progress& progress) {
  if (byteLen == 0) return {kIdH, kIdE, kIdStored, kIdCr};

  // Counting, with a progress point after every 1000th byte.
  std::uint32_t partial[4][256] = {};
  for (std::int32_t i = 0; i < byteLen; i += 1000) {
    Count(data, i, std::min(byteLen, i + 1000), partial);
    progress.Point(static_cast<double>(i) / byteLen * 7);
  }
  std::int32_t counts[256];
  for (int v = 0; v < 256; ++v) {
    counts[v] = static_cast<std::int32_t>(partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v]);
  }

  // Leaves in ascending byte order, then the merges. Only parentless nodes take
  // part in a scan, and they stay in ascending index order.
  EncodeNode nodes[kMaxNodes];
  int used = 0;
  int active[kMaxNodes];
  int activeCount = 0;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] == 0) continue;
    nodes[used] = {-1, -1, -1, static_cast<std::int16_t>(v), counts[v]};
    active[activeCount++] = used++;
  }
  const int leaves = used;
  while (activeCount >= 2) {
    int a = 0, b = 1;  // positions in `active`
    for (int k = 2; k < activeCount; ++k) {
      const std::int32_t w = nodes[active[k]].weight;
      if (nodes[active[a]].weight >= nodes[active[b]].weight) {
        if (w < nodes[active[a]].weight) a = k;
      } else if (w < nodes[active[b]].weight) {
        b = k;
      }
    }
    const int na = active[a], nb = active[b];
    nodes[used] = {-1, static_cast<std::int16_t>(nb), static_cast<std::int16_t>(na), -1,
                   nodes[na].weight + nodes[nb].weight};
    nodes[na].parent = nodes[nb].parent = static_cast<std::int16_t>(used);
    const int lo = std::min(a, b), hi = std::max(a, b);
    std::memmove(active + hi, active + hi + 1, sizeof(int) * static_cast<std::size_t>(activeCount - hi - 1));
    std::memmove(active + lo, active + lo + 1, sizeof(int) * static_cast<std::size_t>(activeCount - lo - 2));
    activeCount -= 2;
    active[activeCount++] = used++;
  }

  // Codes: zero branch first, then one branch. A lone leaf keeps length 0.
  Code codes[256];
  if (leaves > 1) {
    struct Visit {
      int node;
      Code code;
    };
    std::vector<Visit> stack;
    stack.push_back({used - 1, Code{}});
    while (!stack.empty()) {
      Visit visit = stack.back();
      stack.pop_back();
      const EncodeNode& node = nodes[visit.node];
      if (node.symbol >= 0) {
        codes[node.symbol] = visit.code;
        continue;
      }
      // Pushed one branch first so that the zero branch is walked first.
      for (int bit = 1; bit >= 0; --bit) {
        const int child = bit ? node.oneChild : node.zeroChild;
        if (child < 0) continue;
        Visit next{child, visit.code};
        if (bit) next.code.words[next.code.length >> 6] |= std::uint64_t{1} << (next.code.length & 63);
        ++next.code.length;
        stack.push_back(next);
      }
    }
  }

  // Size decision: the data run against the input alone.
  std::int64_t dataBits = 0;
  std::int64_t codeBits = 0;
  int tableEntries = 0;
  for (int v = 0; v < 256; ++v) {
    dataBits += static_cast<std::int64_t>(counts[v]) * codes[v].length;
    codeBits += codes[v].length;
    if (codes[v].length > 0) ++tableEntries;
  }
  if (dataBits > INT32_MAX) throw Error(kErrOverflow, kSrcEncodeByte, "The data is too large for an HE3 block");
  const std::int64_t dataBytes = (dataBits + 7) / 8;
  if (dataBytes > byteLen || dataBytes == 0) {
    std::vector<std::uint8_t> block(static_cast<std::size_t>(byteLen) + 4);
    block[0] = kIdH;
    block[1] = kIdE;
    block[2] = kIdStored;
    block[3] = kIdCr;
    std::memcpy(block.data() + 4, data, static_cast<std::size_t>(byteLen));
    return block;
  }

  // The checksum comes from the counts: a value seen an odd number of times.
  std::uint8_t checksum = 0;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] & 1) checksum ^= static_cast<std::uint8_t>(v);
  }
  for (std::int32_t i = 0; i < byteLen; i += 10000) progress.Point(static_cast<double>(i) / byteLen * 5 + 7);

  const std::size_t blockSize = static_cast<std::size_t>(kHeaderSize + 2 * tableEntries) +
                                static_cast<std::size_t>((codeBits + 7) / 8) + static_cast<std::size_t>(dataBytes);
  std::vector<std::uint8_t> block(blockSize + 8);
  std::uint8_t* out = block.data();
  out[0] = kIdH;
  out[1] = kIdE;
  out[2] = kIdPacked;
  out[3] = kIdCr;
  out[4] = checksum;
  for (int i = 0; i < 4; ++i) out[5 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(byteLen) >> (8 * i));
  out[9] = static_cast<std::uint8_t>(tableEntries);
  out[10] = static_cast<std::uint8_t>(tableEntries >> 8);
  std::uint8_t* at = out + kHeaderSize;
  for (int v = 0; v < 256; ++v) {
    if (codes[v].length == 0) continue;
    *at++ = static_cast<std::uint8_t>(v);
    *at++ = static_cast<std::uint8_t>(codes[v].length);
  }

  BitWriter writer(at);
  unsigned longest = 0;
  for (int v = 0; v < 256; ++v) {
    if (codes[v].length > 0) writer.PutLong(codes[v]);
    longest = std::max(longest, codes[v].length);
  }
  writer = BitWriter(writer.Finish());

  // Data bits, a progress point after every 10000th byte.
  std::uint64_t shortBits[256];
  std::uint8_t shortLengths[256];
  for (int v = 0; v < 256; ++v) {
    shortBits[v] = codes[v].words[0];
    shortLengths[v] = static_cast<std::uint8_t>(codes[v].length);
  }
  for (std::int32_t i = 0; i < byteLen; i += 10000) {
    const std::int32_t end = std::min(byteLen, i + 10000);
    if (longest <= 7) {
      PutData<8>(writer, data, i, end, shortBits, shortLengths);
    } else if (longest <= 14) {
      PutData<4>(writer, data, i, end, shortBits, shortLengths);
    } else if (longest <= 28) {
      PutData<2>(writer, data, i, end, shortBits, shortLengths);
    } else if (longest <= 56) {
      PutData<1>(writer, data, i, end, shortBits, shortLengths);
    } else {
      for (std::int32_t k = i; k < end; ++k) writer.PutLong(codes[data[k]]);
    }
    progress.Point(static_cast<double>(i) / byteLen * 88 + 12);
  }
  writer.Finish();
  block.resize(blockSize);  // drops the 8 spare bytes the writer's stores needed
  return block;
}

}  // namespace mnemora::he3
