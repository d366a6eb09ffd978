/*
 * Reads the front of an HE3 block for the decoder. Identify checks the four identification bytes
 * and tells a stored block from a packed one. ReadPackedHeader takes the checksum and the
 * announced length, and ReadCodeTable takes the (value, length) pairs, then the code bits packed
 * behind them, and reports where the data run starts. BuildTree turns those codes into a binary
 * tree rooted at node 0, with tables indexed by node.
 */
#include "huffman/He3Header.h"

#include <algorithm>

#include "common/Error.h"
#include "huffman/He3Bits.h"

namespace mnemora::he3 {
namespace {

// Appends a node with no children and no symbol and returns its index; the 513th node raises the
// range error.
int AddNode(Tree& tree) {
  if (tree.used == kMaxNodes) RangeError(kSrcDecodeByte, "The HE3 code table needs more than 512 tree nodes");
  tree.oneChild[tree.used] = tree.zeroChild[tree.used] = tree.symbol[tree.used] = -1;
  return tree.used++;
}

void InsertCode(Tree& tree, int value, const Code& code) {
  int node = 0;
  for (unsigned i = 0; i < code.length; ++i) {
    // Bit i of a code sits in word i/64 at position i%64, so bit 70 is bit 6 of word 1.
    const bool one = (code.words[i >> 6] >> (i & 63)) & 1u;
    std::int16_t& child = one ? tree.oneChild[node] : tree.zeroChild[node];
    if (child < 0) child = static_cast<std::int16_t>(AddNode(tree));
    node = child;
  }
  tree.symbol[node] = static_cast<std::int16_t>(value);
}

}  // namespace

BlockForm Identify(const std::uint8_t* block, std::int32_t byteLen) {
  if (byteLen < 4 || block[0] != kIdH || block[1] != kIdE || block[3] != kIdCr ||
      (block[2] != kIdStored && block[2] != kIdPacked)) {
    throw Error(kErrComponent, kSrcIdentification, kMsgIdentification);
  }
  return block[2] == kIdStored ? BlockForm::kStored : BlockForm::kPacked;
}

PackedHeader ReadPackedHeader(const std::uint8_t* block, std::int32_t byteLen) {
  if (byteLen < 9) RangeError(kSrcDecodeByte, "The HE3 block ends inside its header");
  PackedHeader header;
  header.checksum = block[4];
  // Little-endian: bytes 10 00 00 00 announce 16; any top byte of 0x80 or more makes the value
  // negative and is refused below.
  header.length = static_cast<std::int32_t>(static_cast<std::uint32_t>(block[5]) |
                                            static_cast<std::uint32_t>(block[6]) << 8 |
                                            static_cast<std::uint32_t>(block[7]) << 16 |
                                            static_cast<std::uint32_t>(block[8]) << 24);
  if (header.length < 0) RangeError(kSrcDecodeByte, "The HE3 block announces a negative length");
  return header;
}

CodeTable ReadCodeTable(const std::uint8_t* block, std::int32_t byteLen) {
  if (byteLen < kHeaderSize) RangeError(kSrcDecodeByte, "The HE3 block ends inside its header");
  // A second byte of 0x80 or more makes the count negative.
  const auto entries = static_cast<std::int16_t>(block[9] | block[10] << 8);
  if (entries < 0) RangeError(kSrcDecodeByte, "The HE3 block announces a negative number of codes");

  CodeTable table;
  Code (&codes)[256] = table.codes;
  for (int k = 0; k < entries; ++k) {
    const int at = kHeaderSize + 2 * k;
    // The pair's length byte, at at+1, must lie inside the block.
    if (at + 1 >= byteLen) RangeError(kSrcDecodeByte, "The HE3 code table runs past the end of the block");
    if (block[at + 1] == 0) RangeError(kSrcDecodeByte, "The HE3 code table holds a code length of 0");
    codes[block[at]].length = block[at + 1];
  }

  // The code bits, behind a bounds check per code, as many at a time as the
  // reader holds and the code's current word takes.
  const std::int32_t tableEnd = kHeaderSize + 2 * entries;
  BitReader codeBits(block + tableEnd, block + byteLen);
  const std::uint64_t available = 8 * static_cast<std::uint64_t>(byteLen - tableEnd);
  for (auto& code : codes) {
    if (code.length == 0) continue;
    if (codeBits.Position() + code.length > available) {
      RangeError(kSrcDecodeByte, "The HE3 code bits run past the end of the block");
    }
    // Each step stays within the code's current word: at i = 60, at most 4 bits are taken, so the
    // next step starts word 1 at shift 0.
    for (unsigned i = 0; i < code.length;) {
      if (codeBits.Held() < std::min(kMaxLook, code.length - i)) codeBits.Refill();
      const unsigned take = std::min({code.length - i, codeBits.Held(), 64 - (i & 63)});
      code.words[i >> 6] |= (codeBits.Look() & ((std::uint64_t{1} << take) - 1)) << (i & 63);
      codeBits.Skip(take);
      i += take;
    }
    table.shortest = std::min(table.shortest, code.length);
  }
  // The data run starts at the first whole byte after the code bits; 13 code bits take 2 bytes.
  table.runStart = static_cast<std::int32_t>(tableEnd + (codeBits.Position() + 7) / 8);
  return table;
}

void BuildTree(const Code (&codes)[256], Tree& tree) {
  tree.used = 0;
  AddNode(tree);
  // Codes go into the tree in ascending value order, the order in which their bits were read.
  for (int value = 0; value < 256; ++value) {
    if (codes[value].length > 0) InsertCode(tree, value, codes[value]);
  }
}

}  // namespace mnemora::he3
