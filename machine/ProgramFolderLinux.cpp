// The program's folder on Linux: the link the kernel keeps to the running file,
// read as bytes, so that no name is converted on the way.

#include <unistd.h>

#include <string>

#include "machine/MachinePlatform.h"

namespace mnemora {

std::filesystem::path ProgramFolder() {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", target.data(), target.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      break;
    }
    target.resize(target.size() * 2);  // it may have been cut: try with more room
  }
  return std::filesystem::path(target).parent_path();
}

}  // namespace mnemora
