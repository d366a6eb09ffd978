// mnemora-tool vault-list: the records of a vault file as the program loads them.

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/System.h"
#include "common/Text.h"
#include "core/Recovery.h"
#include "tools/Command.h"
#include "tools/Console.h"
#include "tools/Messages.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace mnemora::tool {
namespace {

int RunVaultList(const Arguments& args) {
  const std::filesystem::path path =
      args.Operands().empty() ? PerUserDataFolder() / kVaultFileName : std::filesystem::path(args.Operands()[0]);
  RequireRegularFile(path, "mnemora-tool vault-list");
  // Never creates the file: looking at a vault must not leave one behind. A
  // missing or damaged file reaches the dispatcher as an error (exit status 1).
  const Vault vault = ReadExistingVault(path);
  if (vault.CutShort) {
    std::fprintf(stderr,
                 "mnemora-tool vault-list: warning: '%s' is cut short; the records past the cut are listed blank\n",
                 path.string().c_str());
  }
  WarnOfBetterBackup("vault-list", path, vault);
  sys::BinaryStandardStreams();  // titles go out as their (escaped) bytes
  std::printf("LastIndex=%d\n", static_cast<int>(vault.LastIndex()));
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
    {"vault-list", "list a vault file's records: index, sealed length, title", RunVaultList,
     "Loads the vault file PATH (by default the per-user vault, as verify and show use it) as the program "
     "does, but never creates one, and prints LastIndex=N followed by one line per record, record 0 and deleted "
     "entries included: INDEX, a tab, SEALED_LENGTH (the length of the sealed password in bytes), a tab, and the "
     "title.\n"
     "\n"
     "In a title every byte below 0x20, 0x7F, every byte that is not part of valid UTF-8, the C1 controls "
     "(U+0080 to U+009F) and the invisible direction and line marks (U+200E, U+200F, U+2028, U+2029, U+202A to "
     "U+202E, U+2066 to U+2069) are printed as \\xNN, byte by byte, and a backslash as \\\\, so a title can "
     "neither forge a line nor drive or reorder the terminal. A vault that is cut short is listed as far as it "
     "goes, with a warning on standard error, and so is one that is empty or damaged while its backup holds "
     "entries; a missing file, one whose header is damaged, and a folder, FIFO or device are errors.",
     {},
     {{"PATH", "the vault file", true}}});

}  // namespace
}  // namespace mnemora::tool
