// DecryptByte on arbitrary input: it never fails, returns either the whole input
// length or the data a sound frame carries, and that data encrypts and decrypts
// back to itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "blowfish/clsBlowfish.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static mnemora::clsBlowfish cipher;
  std::vector<std::uint8_t> bytes(data, data + size);
  cipher.DecryptByte(bytes, "fuzz key");
  if (bytes.size() != size) {
    if (size % 8 != 0 || bytes.size() + 12 > size || bytes.size() + 19 < size) std::abort();
    const std::vector<std::uint8_t> kept = bytes;
    cipher.EncryptByte(bytes);
    if (bytes.size() != size) std::abort();
    cipher.DecryptByte(bytes);
    if (bytes != kept) std::abort();
  }
  return 0;
}
