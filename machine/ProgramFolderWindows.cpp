// The program's folder on Windows: the module's file name in UTF-16, as the
// system keeps it, so that no name is converted on the way.

#include <windows.h>

#include <string>

#include "machine/MachinePlatform.h"

namespace mnemora {

std::filesystem::path ProgramFolder() {
  std::wstring name(260, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(name.size() * 2);  // cut to the buffer: try with more room
  }
  return std::filesystem::path(name).parent_path();
}

}  // namespace mnemora
