#include "common/Secrets.h"

// DisableCoreDumps() is a system call: it lives with the system seam (System*.cpp).

#include <cstring>

namespace mnemora {

void Wipe(std::string& secret) noexcept {
  std::memset(secret.data(), 0, secret.size());
  // The compiler must assume the zeroed bytes are read, so the memset stays.
  asm volatile("" : : "r"(secret.data()) : "memory");
  secret.clear();
}

}  // namespace mnemora
