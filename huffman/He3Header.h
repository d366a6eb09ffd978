#pragma once
// The decoder's first part: a block's identification, its header, its code table
// and code bits, and the decoding tree they describe. Internal to huffman/.

#include <cstdint>

#include "huffman/He3Block.h"

namespace mnemora::he3 {

enum class BlockForm { kStored, kPacked };

// The form the identification names; raises the identification error.
BlockForm Identify(const std::uint8_t* block, std::int32_t byteLen);

// A packed block's stored checksum and announced length L.
struct PackedHeader {
  std::uint8_t checksum = 0;
  std::int32_t length = 0;  // 0: the block announces nothing and is left as it is
};

// Raises a range error for a header cut short or a negative L; a block that
// announces no data is not read further.
PackedHeader ReadPackedHeader(const std::uint8_t* block, std::int32_t byteLen);

// The codes of a packed block, and where its data run starts.
struct CodeTable {
  Code codes[256];
  std::int32_t runStart = 0;  // the first byte after the code bits
  unsigned shortest = 255;    // the shortest code's length
};

// Reads the code table and the code bits (a packed block announcing data);
// raises a range error where they run past the block or hold a length of 0.
CodeTable ReadCodeTable(const std::uint8_t* block, std::int32_t byteLen);

// The decoding tree: node 0 is the root; -1 marks a missing child or no symbol.
struct Tree {
  std::int16_t oneChild[kMaxNodes];
  std::int16_t zeroChild[kMaxNodes];
  std::int16_t symbol[kMaxNodes];
  int used = 0;
};

// The tree of the codes, each value's code inserted in ascending order of value;
// raises a range error when it needs more than kMaxNodes nodes.
void BuildTree(const Code (&codes)[256], Tree& tree);

}  // namespace mnemora::he3
