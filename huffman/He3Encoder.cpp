// The HE3 encoder, in its phases: count the bytes, build the code tree by the
// format's own tie rules and give every byte value its code, choose the packed or
// the stored form, then write the header and code table and the data bits.

#include <algorithm>
#include <cstring>
#include <new>

#include "common/Error.h"
#include "common/LargeBuffer.h"
#include "huffman/He3Bits.h"
#include "huffman/He3Block.h"

namespace mnemora::he3 {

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

// A code longer than one Put allows, in pieces.
void PutLong(BitWriter& writer, const Code& code) {
  constexpr unsigned kPiece = 48;
  static_assert(kPiece <= kMaxPut);
  unsigned done = 0;
  while (done < code.length) {
    const unsigned take = std::min(kPiece, code.length - done);
    const unsigned word = done >> 6, shift = done & 63u;
    std::uint64_t bits = code.words[word] >> shift;
    if (shift != 0 && word + 1 < 4) bits |= code.words[word + 1] << (64 - shift);
    writer.PutLow(bits, take);
    writer.Flush();
    done += take;
  }
}

// K codes per Flush; every code is short enough that K of them fit in one Put.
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

// Phase 1: the occurrence counts, a progress point after every 1000th byte.
void CountBytes(const std::uint8_t* data, std::int32_t byteLen, Progress& progress, std::int32_t (&counts)[256]) {
  // Eight sets of counters, so that runs of one value do not wait on one counter.
  std::uint32_t partial[8][256] = {};
  for (std::int32_t from = 0; from < byteLen; from += kCountPointEvery) {
    const std::int32_t to = std::min(byteLen, from + kCountPointEvery);
    std::int32_t i = from;
    for (; i + 8 <= to; i += 8) {
      ++partial[0][data[i]];
      ++partial[1][data[i + 1]];
      ++partial[2][data[i + 2]];
      ++partial[3][data[i + 3]];
      ++partial[4][data[i + 4]];
      ++partial[5][data[i + 5]];
      ++partial[6][data[i + 6]];
      ++partial[7][data[i + 7]];
    }
    for (; i < to; ++i) ++partial[0][data[i]];
    progress.Point(CountPoint(from, byteLen));
  }
  for (int v = 0; v < 256; ++v) {
    std::uint32_t sum = 0;
    for (const auto& set : partial) sum += set[v];
    counts[v] = static_cast<std::int32_t>(sum);
  }
}

// Phase 2: the tree, merged by the format's tie rules, and each value's code.
void BuildCodes(const std::int32_t (&counts)[256], Code (&codes)[256]) {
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
  if (used < 2) return;  // a lone leaf keeps a code of length 0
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

  // Codes: zero branch first, then one branch.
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

// Phase 3: packed or stored. Only the data run is weighed against the input.
void ChooseForm(EncodePlan& plan) {
  std::int64_t dataBits = 0;
  std::int64_t codeBits = 0;
  for (int v = 0; v < 256; ++v) {
    const unsigned length = plan.codes[v].length;
    dataBits += static_cast<std::int64_t>(plan.counts[v]) * length;
    codeBits += length;
    if (length > 0) ++plan.tableEntries;
    plan.longest = std::max(plan.longest, length);
  }
  if (dataBits > INT32_MAX) throw Error(kErrOverflow, kSrcEncodeByte, "The data is too large for an HE3 block");
  const std::int64_t dataBytes = (dataBits + 7) / 8;
  plan.stored = dataBytes > plan.byteLen || dataBytes == 0;
  plan.blockSize = plan.stored ? static_cast<std::size_t>(plan.byteLen) + 4
                               : static_cast<std::size_t>(kHeaderSize + 2 * plan.tableEntries) +
                                     static_cast<std::size_t>((codeBits + 7) / 8) +
                                     static_cast<std::size_t>(dataBytes);
}

// Phase 4: header, code table and code bits; returns where the data run starts.
std::uint8_t* WriteHeaderAndTable(const EncodePlan& plan, std::uint8_t* out, Progress& progress) {
  // The checksum comes from the counts: a value seen an odd number of times.
  std::uint8_t checksum = 0;
  for (int v = 0; v < 256; ++v) {
    if (plan.counts[v] & 1) checksum ^= static_cast<std::uint8_t>(v);
  }
  for (std::int32_t i = 0; i < plan.byteLen; i += kChecksumPointEvery) {
    progress.Point(ChecksumPoint(i, plan.byteLen));
  }
  out[0] = kIdH;
  out[1] = kIdE;
  out[2] = kIdPacked;
  out[3] = kIdCr;
  out[4] = checksum;
  const auto length = static_cast<std::uint32_t>(plan.byteLen);
  for (int i = 0; i < 4; ++i) out[5 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  out[9] = static_cast<std::uint8_t>(plan.tableEntries);
  out[10] = static_cast<std::uint8_t>(plan.tableEntries >> 8);
  std::uint8_t* at = out + kHeaderSize;
  for (int v = 0; v < 256; ++v) {
    if (plan.codes[v].length == 0) continue;
    *at++ = static_cast<std::uint8_t>(v);
    *at++ = static_cast<std::uint8_t>(plan.codes[v].length);
  }
  BitWriter writer(at);
  for (const Code& code : plan.codes) {
    if (code.length > 0) PutLong(writer, code);
  }
  return writer.Finish();
}

// Phase 5: the data bits, a progress point after every 10000th byte.
void WriteData(const EncodePlan& plan, const std::uint8_t* data, std::uint8_t* run, Progress& progress) {
  BitWriter writer(run);
  std::uint64_t shortBits[256];
  std::uint8_t shortLengths[256];
  for (int v = 0; v < 256; ++v) {
    shortBits[v] = plan.codes[v].words[0];
    shortLengths[v] = static_cast<std::uint8_t>(plan.codes[v].length);
  }
  const std::int32_t byteLen = plan.byteLen;
  // As many codes per Flush as the longest code allows.
  const unsigned perFlush = plan.longest == 0 ? 0 : kMaxPut / plan.longest;
  for (std::int32_t i = 0; i < byteLen; i += kDataPointEvery) {
    const std::int32_t end = std::min(byteLen, i + kDataPointEvery);
    const auto put = [&]<int K>() { PutData<K>(writer, data, i, end, shortBits, shortLengths); };
    if (perFlush >= 8) {
      put.template operator()<8>();
    } else if (perFlush >= 4) {
      put.template operator()<4>();
    } else if (perFlush == 3) {
      put.template operator()<3>();
    } else if (perFlush == 2) {
      put.template operator()<2>();
    } else if (perFlush == 1) {
      put.template operator()<1>();
    } else {
      for (std::int32_t k = i; k < end; ++k) PutLong(writer, plan.codes[data[k]]);
    }
    progress.Point(DataPoint(i, byteLen));
  }
  writer.Finish();
}

}  // namespace

EncodePlan PlanBlock(const std::uint8_t* data, std::int32_t byteLen, Progress& progress) {
  EncodePlan plan;
  plan.byteLen = byteLen;
  if (byteLen == 0) return plan;  // the empty stored block, no notification
  CountBytes(data, byteLen, progress, plan.counts);
  BuildCodes(plan.counts, plan.codes);
  ChooseForm(plan);
  return plan;
}

void WritePackedBlock(const EncodePlan& plan, const std::uint8_t* data, std::uint8_t* out, Progress& progress) {
  WriteData(plan, data, WriteHeaderAndTable(plan, out, progress), progress);
}

std::vector<std::uint8_t> Encode(const std::uint8_t* data, std::int32_t byteLen, Progress& progress) {
  const EncodePlan plan = PlanBlock(data, byteLen, progress);
  std::vector<std::uint8_t> block;
  if (plan.stored) {
    block.reserve(plan.blockSize);
    block.assign(std::begin(kStoredHeader), std::end(kStoredHeader));
    block.insert(block.end(), data, data + byteLen);
    return block;
  }
  block.reserve(plan.blockSize + kWriteSlack);
  PreferHugePages(block.data(), plan.blockSize + kWriteSlack);
  block.resize(plan.blockSize + kWriteSlack);
  WritePackedBlock(plan, data, block.data(), progress);
  block.resize(plan.blockSize);  // drops the slack the writer's stores needed
  return block;
}

}  // namespace mnemora::he3
