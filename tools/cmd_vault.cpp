// mnemora-tool vault-list: the records of a vault file as the program loads them.

#include <cstdio>
#include <string>
#include <vector>

#include "common/Text.h"
#include "tools/Command.h"
#include "vault/Vault.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace mnemora::tool {
namespace {

int RunVaultList(const std::vector<std::string>& args) {
  const auto operands = OperandsOnly(args);
  if (!operands || operands->size() != 1) return UsageError("vault-list");
  const std::string& path = operands->front();
  // Never creates the file: looking at a vault must not leave one behind. A
  // missing or damaged file reaches the dispatcher as an error (exit status 1).
  const Vault vault = ReadExistingVault(std::filesystem::path(path));
  if (vault.CutShort) {
    std::fprintf(stderr,
                 "mnemora-tool vault-list: warning: '%s' is cut short; the records past the cut are listed blank\n",
                 path.c_str());
  }
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // titles go out as their (escaped) bytes
#endif
  std::printf("LastIndex=%d\n", static_cast<int>(vault.Header.LastIndex));
  for (std::size_t i = 0; i < vault.Entries.size(); ++i) {
    const auto& entry = vault.Entries[i];
    // A title can hold any byte: escaped, it can neither forge a line nor drive the terminal.
    const std::string title = EscapeForTerminal(entry.Title);
    std::printf("%zu\t%zu\t", i, entry.SealedRaster.size());
    std::fwrite(title.data(), 1, title.size(), stdout);
    std::fputc('\n', stdout);
  }
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

const bool registered = RegisterCommand(
    {"vault-list", "PATH", "list a vault file's records: index, sealed length, title", RunVaultList,
     "Loads the vault file PATH as the program does, but never creates one, and prints LastIndex=N followed by "
     "one line per record, record 0 and deleted entries included: INDEX, a tab, SEALED_LENGTH (the length of the "
     "sealed password in bytes), a tab, and the title.\n"
     "\n"
     "In a title every byte below 0x20, 0x7F and every byte that is not part of valid UTF-8 is printed as \\xNN, "
     "and a backslash as \\\\, so a title can neither forge a line nor drive the terminal. A vault that is cut "
     "short is listed as far as it goes, with a warning on standard error; a missing file, or one whose header "
     "is damaged, is an error."});

}  // namespace
}  // namespace mnemora::tool
