/*
 * Builds the tool's failure and warning texts on standard error. CannotText forwards to
 * FileFailure, and Quoted wraps escaped text in single quotes. WarnOfBetterBackup opens the
 * VaultStore beside the vault only when the loaded vault looks empty or damaged. ReportFailure
 * parks first while a stop is under way.
 */
#include "tools/Messages.h"

#include <cstdio>

#include "common/FileIo.h"
#include "common/Text.h"
#include "tools/Command.h"
#include "tools/Stops.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace mnemora::tool {

std::string CannotText(std::string_view what, const std::filesystem::path& path, int err) {
  return FileFailure(what, path, err);
}

std::string CannotText(std::string_view what, const std::filesystem::path& path, std::string_view reason) {
  return FileFailure(what, path, reason);
}

std::string Quoted(std::string_view text) { return "'" + EscapeForTerminal(text) + "'"; }

void WarnOfBetterBackup(std::string_view command, const std::filesystem::path& file, const Vault& vault) {
  // Only a file read as a vault with no live entries counts as empty; a NotAVault file is reported
  // as damaged instead.
  const bool empty = LiveEntryCount(vault) == 0 && !vault.NotAVault;
  // A whole vault with entries returns here, before the backup is ever opened.
  if (!empty && !vault.CutShort && !vault.NotAVault) return;
  const VaultStore store(file);
  const std::size_t kept = store.BackupEntryCount();
  // A backup with no entries is no better, so nothing is said.
  if (kept == 0) return;
  // A count of 1 gives "entry"; any other count gives "entries".
  std::fprintf(stderr,
               "mnemora-tool %.*s: warning: the vault file '%s' is %s, but its backup '%s' holds %zu entr%s; the "
               "program offers to restore it at its next start\n",
               static_cast<int>(command.size()), command.data(), file.string().c_str(), empty ? "empty" : "damaged",
               store.BackupFile().string().c_str(), kept, kept == 1 ? "y" : "ies");
}

int ReportFailure(std::string_view command, std::string_view text) {
  ParkIfStopping();  // a failure caused by the stop is not reported
  std::fprintf(stderr, "mnemora-tool %.*s: %.*s\n", static_cast<int>(command.size()), command.data(),
               static_cast<int>(text.size()), text.data());
  return kExitFailed;
}

}  // namespace mnemora::tool
