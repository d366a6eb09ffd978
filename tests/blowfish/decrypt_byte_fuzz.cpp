// DecryptByte on arbitrary frames never fails: it returns either the whole input,
// deciphered, or the data a sound frame carries. Inputs whose first byte is odd are
// first sealed by EncryptByte, must come back whole, and are then cut short by the
// second byte to reach the partial-block and short-frame paths.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "blowfish/clsBlowfish.h"

namespace {

void CheckDecrypt(mnemora::clsBlowfish& cipher, std::vector<std::uint8_t> frame) {
  const std::size_t size = frame.size();
  cipher.DecryptByte(frame);
  if (frame.size() == size) return;
  if (size % 8 != 0 || frame.size() + 12 > size || frame.size() + 19 < size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // What a frame does depends on its length modulo 8, its descriptor and, for the
  // notifications, on having at least 100 blocks: 1 KiB covers all of it, and
  // every block more only costs time.
  if (size > 1024) return 0;
  static mnemora::clsBlowfish cipher = [] {
    mnemora::clsBlowfish c;
    c.Key("fuzz key");
    return c;
  }();
  if (size < 2 || (data[0] & 1) == 0) {
    CheckDecrypt(cipher, std::vector<std::uint8_t>(data, data + size));
    return 0;
  }
  const std::vector<std::uint8_t> plain(data + 2, data + size);
  std::vector<std::uint8_t> frame = plain;
  cipher.EncryptByte(frame);
  std::vector<std::uint8_t> back = frame;
  cipher.DecryptByte(back);
  if (back != plain) std::abort();
  frame.resize(frame.size() - std::min<std::size_t>(data[1] % 24, frame.size()));
  CheckDecrypt(cipher, frame);
  return 0;
}
