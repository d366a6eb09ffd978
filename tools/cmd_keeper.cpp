// mnemora-tool key-export / verify / rekey / show: the way out when the machine
// key changes (a firmware update, a new system volume, a new machine), and a
// look at a password without the window.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/FileIo.h"
#include "common/Secrets.h"
#include "common/Text.h"
#include "core/Sealer.h"
#include "core/MachineKey.h"
#include "core/Recovery.h"
#include "machine/MachinePlatform.h"
#include "picture/Braille.h"
#include "tools/Command.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace mnemora::tool {
namespace {

namespace fs = std::filesystem;

// Options shared by the commands: --key-file, --vault, and the rest as operands.
struct Options {
  std::optional<std::string> keyFile;
  std::optional<std::string> toKeyFile;
  std::optional<std::string> fromKeyFile;
  std::optional<std::string> vault;
  std::vector<std::string> operands;
};

// Parses "--name VALUE" and "--name=VALUE" for the options in `allowed`.
std::optional<Options> Parse(const std::vector<std::string>& args, const std::vector<std::string>& allowed) {
  Options options;
  bool optionsDone = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsDone || a.size() < 2 || a[0] != '-') {
      options.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsDone = true;
      continue;
    }
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) return std::nullopt;
    std::string value;
    if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else if (++i < args.size()) {
      value = args[i];
    } else {
      return std::nullopt;
    }
    if (value.empty()) return std::nullopt;
    std::optional<std::string>& slot = name == "--key-file"        ? options.keyFile
                                       : name == "--to-key-file"   ? options.toKeyFile
                                       : name == "--from-key-file" ? options.fromKeyFile
                                                                   : options.vault;
    if (slot) return std::nullopt;  // given twice
    slot = value;
  }
  return options;
}

// The per-user vault unless --vault names another. Nothing is created here.
fs::path VaultOf(const Options& options) {
  return options.vault ? fs::path(*options.vault) : PerUserDataFolder() / kVaultFileName;
}

std::string ThisMachinesKey() { return DeriveMachineKey(SystemPlatform()); }

std::string KeyOf(const std::optional<std::string>& keyFile, const std::string& command) {
  return keyFile ? ReadKeyFile(*keyFile, "mnemora-tool " + command) : ThisMachinesKey();
}

int RunKeyExport(const std::vector<std::string>& args) {
  const auto options = Parse(args, {});
  if (!options || options->operands.size() != 1) return UsageError("key-export");
  const fs::path file = options->operands[0];
  std::string key = ThisMachinesKey() + "\n";
  WriteNewFile(file, key, "mnemora-tool key-export");
  Wipe(key);
  std::fprintf(stderr,
               "mnemora-tool key-export: '%s' now holds this machine's key. It opens every entry of this machine's "
               "vault: keep it somewhere safe and private. After a firmware update or on a new machine, "
               "'mnemora-tool rekey --from-key-file %s' seals the vault under the new key.\n",
               file.string().c_str(), file.string().c_str());
  return kExitOk;
}

int RunVerify(const std::vector<std::string>& args) {
  const auto options = Parse(args, {"--key-file", "--vault"});
  if (!options || !options->operands.empty()) return UsageError("verify");
  std::string key = KeyOf(options->keyFile, "verify");
  const Vault vault = ReadExistingVault(VaultOf(*options));
  const std::vector<EntryCheck> checks = VerifyEntries(vault, key);
  Wipe(key);
  bool allOpen = true;
  for (const EntryCheck& check : checks) {
    const std::string title = EscapeForTerminal(check.Title);
    std::printf("%d\t%s\t%s\n", static_cast<int>(check.Index), check.Opens ? "ok" : "fails", title.c_str());
    allOpen = allOpen && check.Opens;
  }
  if (std::fflush(stdout) != 0) return kExitFailed;
  return allOpen ? kExitOk : kExitFailed;
}

int RunRekey(const std::vector<std::string>& args) {
  const auto options = Parse(args, {"--from-key-file", "--to-key-file", "--vault"});
  if (!options || !options->operands.empty() || !options->fromKeyFile) return UsageError("rekey");
  std::string oldKey = ReadKeyFile(*options->fromKeyFile, "mnemora-tool rekey");
  std::string newKey = KeyOf(options->toKeyFile, "rekey");
  const fs::path vault = VaultOf(*options);
  const RekeyOutcome outcome = RekeyVault(vault, oldKey, newKey);
  Wipe(oldKey);
  Wipe(newKey);
  if (!outcome.Failing.empty()) {
    std::fprintf(stderr, "mnemora-tool rekey: nothing was written: %zu entr%s of '%s' do not open under the old key:\n",
                 outcome.Failing.size(), outcome.Failing.size() == 1 ? "y" : "ies", vault.string().c_str());
    for (const EntryCheck& check : outcome.Failing) {
      std::fprintf(stderr, "  %d\t%s\n", static_cast<int>(check.Index), EscapeForTerminal(check.Title).c_str());
    }
    return kExitFailed;
  }
  std::fprintf(stderr, "mnemora-tool rekey: %d entr%s of '%s' sealed under the new key; the previous file is '%s.bak'\n",
               outcome.Resealed, outcome.Resealed == 1 ? "y" : "ies", vault.string().c_str(),
               ResolveLinks(vault, "mnemora-tool rekey").string().c_str());
  return kExitOk;
}

// One line from standard input, without echo when it is a terminal.
std::string ReadAccessCode() {
#ifdef _WIN32
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  const bool console = GetConsoleMode(input, &mode) != 0;
  if (console) {
    std::fputs("Please insert you confidencial password: ", stderr);
    SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  }
#else
  termios saved{};
  const bool console = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (console) {
    std::fputs("Please insert you confidencial password: ", stderr);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
#endif
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (console) {
#ifdef _WIN32
    SetConsoleMode(input, mode);
#else
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
#endif
    std::fputc('\n', stderr);
  }
  return line;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

int RunShow(const std::vector<std::string>& args) {
  const auto options = Parse(args, {"--key-file", "--vault"});
  if (!options || options->operands.size() != 1) return UsageError("show");
  const std::string& title = options->operands[0];
  std::string key;
  if (options->keyFile) {
    key = ReadKeyFile(*options->keyFile, "mnemora-tool show");
  } else {
    key = ThisMachinesKey();
    // As the login box: letter case does not matter, spaces do; a wrong code ends silently.
    std::string answer = ReadAccessCode();
    const bool refused = Lower(answer) != AccessCode(key);
    Wipe(answer);
    if (refused) {
      Wipe(key);
      return kExitFailed;
    }
  }
  const fs::path vaultFile = VaultOf(*options);
  const Vault vault = ReadExistingVault(vaultFile);
  Sealer sealer(key);
  Wipe(key);
  std::string raster;
  bool found = false;
  for (std::size_t i = 1; i < vault.Entries.size() && !found; ++i) {
    if (vault.Entries[i].Title != title) continue;
    found = true;
    std::optional<std::string> opened = sealer.Open(vault.Entries[i].SealedRaster);
    if (!opened) {
      std::fprintf(stderr, "mnemora-tool show: the entry '%s' does not open under this key\n",
                   EscapeForTerminal(title).c_str());
      return kExitFailed;
    }
    raster = std::move(*opened);
  }
  if (!found) {
    std::fprintf(stderr, "mnemora-tool show: no entry is titled '%s'\n", EscapeForTerminal(title).c_str());
    return kExitFailed;
  }
  std::string picture = RasterToBraille(raster);
  Wipe(raster);
  if (picture.empty()) {
    std::fprintf(stderr, "mnemora-tool show: the picture of '%s' holds no ink (an empty password?)\n",
                 EscapeForTerminal(title).c_str());
    return kExitFailed;
  }
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the cells go out as UTF-8
#endif
  std::fwrite(picture.data(), 1, picture.size(), stdout);
  Wipe(picture);
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

const OptionHelp kKeyFileHelp{"--key-file KEYFILE",
                               "The key to use instead of this machine's: the bytes of KEYFILE, one trailing line end "
                               "removed (a file written by key-export, say)."};
const OptionHelp kVaultHelp{"--vault PATH", "The vault file to work on instead of the per-user one."};

const bool registeredKeyExport = RegisterCommand(
    {"key-export", "FILE", "write this machine's key to the new file FILE (0600)", RunKeyExport,
     "Writes this machine's key, 64 lower-case hexadecimal digits and a newline, to the new file FILE, readable "
     "and writable by its owner alone. An existing FILE of any kind is refused.\n"
     "\n"
     "The key opens every entry of this machine's vault: keep the file somewhere safe and private. Export it "
     "before a firmware update or a move to a new machine, and give it to rekey afterwards."});
const bool registeredVerify = RegisterCommand(
    {"verify", "[--key-file KEYFILE] [--vault PATH]", "tell which entries open under this machine's key", RunVerify,
     "Unseals every entry of the vault under this machine's key (or KEYFILE's) and prints one line per entry, "
     "deleted entries left out: its index, a tab, \"ok\" or \"fails\", a tab, and its title, escaped as "
     "vault-list does. The exit status is 0 when every entry opens, 1 otherwise.",
     {kKeyFileHelp, kVaultHelp}});
const bool registeredRekey = RegisterCommand(
    {"rekey", "--from-key-file OLD [--to-key-file NEW] [--vault PATH]",
     "seal every entry under a new key once all open under the old", RunRekey,
     "Unseals every entry of the vault under the key in OLD and checks that each is a password picture; only "
     "then seals each under the key in NEW (this machine's key by default) and saves the vault once, "
     "atomically, under its lock, keeping the previous file as data.mn.bak beside it.\n"
     "\n"
     "When any entry does not open under OLD, nothing is written and the failing entries are named. Titles, "
     "deleted entries and their order stay as they are.",
     {{"--from-key-file OLD", "The key the entries are sealed under now, read as --key-file reads its file."},
      {"--to-key-file NEW", "The key to seal them under instead of this machine's."},
      kVaultHelp}});
const bool registeredShow = RegisterCommand(
    {"show", "[--key-file KEYFILE] [--vault PATH] TITLE", "draw an entry's password picture in the terminal",
     RunShow,
     "Draws the password picture of the first entry titled TITLE with Unicode braille cells, each covering 2 "
     "columns and 4 rows of the picture's grid, cropped to the ink; so a password can be read over a remote "
     "shell.\n"
     "\n"
     "Without --key-file it first asks for the access code, as the window's login does: without echo on a "
     "terminal, one line from standard input otherwise. A wrong code prints nothing and exits with status 1.",
     {kKeyFileHelp, kVaultHelp}});

}  // namespace
}  // namespace mnemora::tool
