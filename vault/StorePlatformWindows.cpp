// The vault store on Windows: the per-user folder is %LOCALAPPDATA%\Mnemora.

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <ctime>

#include "common/Error.h"
#include "vault/StorePlatform.h"
#include "vault/VaultStore.h"

namespace mnemora {
namespace fs = std::filesystem;

fs::path PerUserDataFolder() {
  // The variable first, as on Linux, so that it can point elsewhere; a relative
  // one is ignored.
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local && fs::path(local).is_absolute()) {
    return fs::path(local) / "Mnemora";
  }
  wchar_t known[MAX_PATH] = {};
  fs::path base;
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, known) == S_OK) base = known;
  if (base.empty()) {
    throw Error(kErrPathFileAccess, "ChooseVaultFile", "Cannot find the local application data folder to keep the vault in");
  }
  return base / "Mnemora";
}

namespace store {

std::string LocalTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_s(&parts, &now);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

}  // namespace store
}  // namespace mnemora
