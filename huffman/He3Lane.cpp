#include "huffman/He3Lane.h"

#include "common/Error.h"

namespace mnemora::he3 {
namespace {

std::uint8_t XorAll(const std::uint8_t* data, std::size_t size) {
  std::uint64_t wide = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) wide ^= Load64(data + i);
  for (int shift = 32; shift >= 8; shift /= 2) wide ^= wide >> shift;
  auto result = static_cast<std::uint8_t>(wide);
  for (; i < size; ++i) result ^= data[i];
  return result;
}

}  // namespace

Lane::Lane(const Tree& tree, const std::uint8_t* run, const std::uint8_t* runEnd, std::int64_t wanted,
           std::int64_t most, ByteSink& sink, RunPoints points)
    : tree_(tree),
      run_(run),
      runEnd_(runEnd),
      reader_(run, runEnd),
      wanted_(wanted),
      sink_(&sink),
      // Never larger than the output can grow, so small blocks stay cheap.
      out_(chunk_.Get(static_cast<std::size_t>(std::min<std::int64_t>(kChunk, most) + kChunkSpare))),
      chunkLimit_(kChunk - kChunkSpare),
      points_(points) {}

// A side lane takes no progress points and hands nothing to the sink.
Lane::Lane(const Lane& main, std::uint64_t startBit, std::int64_t capacity)
    : tree_(main.tree_),
      run_(main.run_),
      runEnd_(main.runEnd_),
      reader_(main.run_, main.runEnd_),
      wanted_(capacity),
      sink_(nullptr),
      out_(SideBuffer(static_cast<std::size_t>(capacity + kChunkSpare))),
      chunkLimit_(std::numeric_limits<std::int64_t>::max()) {
  reader_.Seek(startBit);
}

std::uint8_t* Lane::SideBuffer(std::size_t size) {
  if (size <= kChunk + kChunkSpare) return chunk_.Get(size);
  sideBuffer_ = std::make_unique<LargeBuffer>(size, LargeBuffer::Use::kPart);
  return sideBuffer_->data();
}

void Lane::Flush() {
  const auto size = static_cast<std::size_t>(count_ - flushed_);
  checksum_ ^= XorAll(out_, size);
  if (size > 0) sink_->Take(out_, size);
  flushed_ = count_;
}

bool Lane::Walk(bool one) {
  const WalkEnd end = WalkBits(one);
  if (end == WalkEnd::kMissingChild) RangeError(kSrcDecodeByte, "The HE3 data bits lead to a missing tree node");
  return end == WalkEnd::kReachedL;
}

// A missing child ends the walk with the bit that led there consumed; only the
// main lane reports it.
Lane::WalkEnd Lane::WalkBits(bool one) {
  for (;;) {
    if (reader_.Held() == 0) {
      reader_.Refill();
      if (reader_.Held() == 0) return WalkEnd::kRunEnd;
    }
    const std::uint64_t position = reader_.Position();
    const auto bit = static_cast<unsigned>(reader_.Look() & 1u);
    reader_.Skip(1);
    const int child = bit ? tree_.oneChild[node_] : tree_.zeroChild[node_];
    if (child < 0) return WalkEnd::kMissingChild;
    node_ = child;
    bool emitted = false;
    if (tree_.symbol[node_] >= 0) {
      out_[count_++ - flushed_] = static_cast<std::uint8_t>(tree_.symbol[node_]);
      if (count_ - flushed_ == kChunk && sink_ != nullptr) Flush();
      node_ = 0;
      emitted = true;
      if (count_ == wanted_) return WalkEnd::kReachedL;
    }
    if (position == points_.DueAfter()) points_.Take();
    if (emitted && one) return WalkEnd::kSymbol;
  }
}

// One symbol of the side lane, from `node` after skipping `skip` bits. The side
// lane stops, where that symbol started, when it cannot finish it (a missing
// child, the end of the run) or has reached its capacity.
void Lane::SideStep(int node, unsigned skip) {
  const BitReader before = reader_;
  const std::int64_t countBefore = count_;
  reader_.Skip(skip);
  node_ = node;
  const WalkEnd end = WalkBits(true);
  if (end == WalkEnd::kSymbol) return;
  if (end == WalkEnd::kReachedL) {
    stopped_ = true;
    return;
  }
  reader_ = before;
  count_ = countBefore;
  node_ = 0;
  stopped_ = true;
}

void Lane::NoteStarts(SymbolStarts& starts, const FirstSymbol* first, unsigned tableBits) {
  const std::uint64_t until = reader_.Position() + kSyncWindowBits;
  const std::uint32_t mask = (1u << tableBits) - 1;
  starts.at[starts.size++] = {reader_.Position(), count_};
  while (!stopped_ && reader_.Position() < until) {
    // A symbol whose code fits the table comes from its first-symbol part.
    if (reader_.Held() < tableBits) reader_.Refill();
    const FirstSymbol& next = first[reader_.Look() & mask];
    if (reader_.Held() >= tableBits && next.symbol >= 0) {
      out_[count_++] = static_cast<std::uint8_t>(next.symbol);
      reader_.Skip(next.bits);
      if (count_ == wanted_) stopped_ = true;
    } else {
      SideStep(0, 0);
    }
    if (!stopped_) starts.at[starts.size++] = {reader_.Position(), count_};
  }
}

bool Lane::TakeOver(const Lane& side, const SymbolStart& from) {
  const std::int64_t taken = side.count_ - from.count;
  if (count_ + taken >= wanted_) return false;
  Flush();
  const std::uint8_t* const bytes = side.out_ + from.count;
  checksum_ ^= XorAll(bytes, static_cast<std::size_t>(taken));
  if (taken > 0) sink_->Take(bytes, static_cast<std::size_t>(taken));
  count_ += taken;
  flushed_ = count_;
  reader_ = side.reader_;
  node_ = 0;
  while (reader_.Position() > points_.DueAfter()) points_.Take();
  return true;
}

}  // namespace mnemora::he3
