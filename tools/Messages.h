#pragma once
// One style for every failure the tool reports: the command, what failed on which
// file, and the system's reason, as in
//   mnemora-tool encrypt: Cannot write 'out.enc': No such file or directory

#include <filesystem>
#include <string>
#include <string_view>

namespace mnemora {
struct Vault;
}

namespace mnemora::tool {

// "Cannot read 'notes.txt': No such file or directory" for the error number `err`.
std::string CannotText(std::string_view what, const std::filesystem::path& path, int err);
// The same with a reason of the tool's own ("the file is empty").
std::string CannotText(std::string_view what, const std::filesystem::path& path, std::string_view reason);

// A title, a path or an argument in quotes, escaped: it can hold any byte.
std::string Quoted(std::string_view text);

// When `vault`, as loaded from `file`, is empty or damaged while the backup
// beside it holds entries, says so on standard error (the window offers to
// restore the backup at its next start).
void WarnOfBetterBackup(std::string_view command, const std::filesystem::path& file, const Vault& vault);

// Prints "mnemora-tool COMMAND: TEXT" on standard error and returns kExitFailed
// (or, when a stop is under way, waits for it to end the process).
int ReportFailure(std::string_view command, std::string_view text);

}  // namespace mnemora::tool
