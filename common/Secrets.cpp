#include "common/Secrets.h"

#include <cstring>

#ifndef _WIN32
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace mnemora {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

}  // namespace

void DisableCoreDumps() noexcept {
#ifndef _WIN32
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  if (!kSanitized) ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

void Wipe(std::string& secret) noexcept {
  std::memset(secret.data(), 0, secret.size());
  // The compiler must assume the zeroed bytes are read, so the memset stays.
  asm volatile("" : : "r"(secret.data()) : "memory");
  secret.clear();
}

}  // namespace mnemora
