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

// Deciphers `frame` in place and checks what came back.
void CheckDecrypt(mnemora::clsBlowfish& cipher, std::vector<std::uint8_t>& frame) {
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
    std::vector<std::uint8_t> frame(data, data + size);
    CheckDecrypt(cipher, frame);
    return 0;
  }
  // Each buffer is allocated once at its final size, so the sanitizer's bounds
  // sit right at its end.
  const std::uint8_t* const plain = data + 2;
  const std::size_t plainSize = size - 2;
  std::vector<std::uint8_t> frame;
  frame.reserve(mnemora::CipherFrameLength(plainSize));
  frame.assign(plain, plain + plainSize);
  cipher.EncryptByte(frame);
  // The cut copy is taken before the round trip deciphers the frame in place.
  const std::size_t cutBy = std::min<std::size_t>(data[1] % 24, frame.size());
  std::vector<std::uint8_t> cut(frame.begin(), frame.end() - static_cast<std::ptrdiff_t>(cutBy));
  cipher.DecryptByte(frame);
  if (!std::equal(frame.begin(), frame.end(), plain, plain + plainSize)) std::abort();
  CheckDecrypt(cipher, cut);
  return 0;
}
