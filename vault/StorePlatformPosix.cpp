// The vault store on Linux: the per-user folder follows the XDG data-home rules.

#include <cstdlib>
#include <ctime>

#include "vault/StorePlatform.h"
#include "vault/VaultStore.h"

namespace mnemora {

std::filesystem::path PerUserDataFolder() { return PerUserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

namespace store {

std::string LocalTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

}  // namespace store
}  // namespace mnemora
