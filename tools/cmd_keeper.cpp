// mnemora-tool key-export / verify / rekey / show: the way out when the machine
// key changes (a firmware update, a new system volume, a new machine), and a
// look at a password without the window.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/FileIo.h"
#include "common/Secrets.h"
#include "common/System.h"
#include "common/Text.h"
#include "core/MachineKey.h"
#include "core/Recovery.h"
#include "core/Sealer.h"
#include "machine/MachinePlatform.h"
#include "picture/Braille.h"
#include "tools/Command.h"
#include "tools/Console.h"
#include "tools/Messages.h"
#include "tools/Stops.h"

namespace mnemora::tool {
namespace {

namespace fs = std::filesystem;

// The width `show` folds to when standard output is not a terminal.
constexpr int kDefaultWidth = 80;

// The per-user vault unless --vault names another. Nothing is created here.
fs::path VaultOf(const Arguments& args) {
  // --vault wins; otherwise the per-user data folder joined with kVaultFileName.
  const auto vault = args.Value("--vault");
  return vault ? fs::path(*vault) : PerUserDataFolder() / kVaultFileName;
}

// An existing vault read as the program reads it; a folder, FIFO or device is refused.
Vault ReadVault(const fs::path& file, const std::string& command) {
  // A folder, FIFO or device is refused here, before ReadExistingVault opens anything.
  RequireRegularFile(file, "mnemora-tool " + command);
  return ReadExistingVault(file);
}

// Derived anew on every call from the running platform, so each caller holds its own copy to wipe.
std::string ThisMachinesKey() { return DeriveMachineKey(SystemPlatform()); }

// With a key file its key is used, otherwise this machine's. The command name becomes the error's
// source.
std::string KeyOf(const std::optional<std::string>& keyFile, const std::string& command) {
  return keyFile ? ReadMachineKeyFile(*keyFile, "mnemora-tool " + command) : ThisMachinesKey();
}

// "1 entry" or "3 entries".
std::string EntryCount(std::size_t count) {
  // 1 gives "1 entry"; 0 and 2 give "0 entries" and "2 entries".
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

int RunKeyExport(const Arguments& args) {
  const fs::path file = args.Operands()[0];
  // The trailing newline is written into the file, as the machine key file format allows one line
  // end.
  std::string key = ThisMachinesKey() + "\n";
  {
    // The block scopes the StopWait to the write alone, so a stop waits for WriteNewFile (up to
    // the settle time) and no longer.
    const StopWait wait;  // a stop never leaves a half-written key
    WriteNewFile(file, key, "mnemora-tool key-export");
  }
  // Wiped only after the block, once the file is written or the write has thrown.
  Wipe(key);
  std::fprintf(stderr,
               "mnemora-tool key-export: '%s' now holds this machine's key. It opens every entry of this machine's "
               "vault: keep it somewhere safe and private. After a firmware update or on a new machine, "
               "'mnemora-tool rekey --from-key-file %s' seals the vault under the new key.\n",
               file.string().c_str(), file.string().c_str());
  return kExitOk;
}

// Reads the key first, so a bad key file fails before the vault is touched.
int RunVerify(const Arguments& args) {
  std::string key = KeyOf(args.Value("--key-file"), "verify");
  const fs::path file = VaultOf(args);
  const Vault vault = ReadVault(file, "verify");
  // A cut-short vault is reported but still listed; the exit status below counts it as a failure.
  if (vault.CutShort) {
    std::fprintf(stderr,
                 "mnemora-tool verify: '%s' is cut short: the entries past the cut are lost and not listed\n",
                 file.string().c_str());
  }
  WarnOfBetterBackup("verify", file, vault);
  // The key is wiped right after the checks, before anything is printed.
  const std::vector<EntryCheck> checks = VerifyEntries(vault, key);
  Wipe(key);
  sys::BinaryStandardStreams();
  bool allOpen = true;
  for (const EntryCheck& check : checks) {
    const std::string title = EscapeForTerminal(check.Title);
    // Tab-separated: index, "ok" or "fails", escaped title, one line per check in the order
    // VerifyEntries returns them.
    std::printf("%d\t%s\t%s\n", static_cast<int>(check.Index), check.Opens ? "ok" : "fails", title.c_str());
    allOpen = allOpen && check.Opens;
  }
  // A failed flush (a full disk, a closed pipe) makes the status 1 even when every entry opened.
  if (std::fflush(stdout) != 0) return kExitFailed;
  return allOpen && !vault.CutShort ? kExitOk : kExitFailed;
}

int RunRekey(const Arguments& args) {
  // The old key always comes from a file. The new key is read as OLD is when --to-key-file is
  // given, otherwise it is this machine's.
  std::string oldKey = ReadMachineKeyFile(*args.Value("--from-key-file"), "mnemora-tool rekey");
  std::string newKey = KeyOf(args.Value("--to-key-file"), "rekey");
  const fs::path vault = VaultOf(args);
  // Refuses a folder, FIFO or device before RekeyVault is entered.
  RequireRegularFile(vault, "mnemora-tool rekey");
  RekeyOutcome outcome;
  {
    const StopWait wait;  // a stop lets the locked update end: it then saves nothing
    // RekeyVault gets StopRequested to poll and kVaultLockWait for taking the vault's lock.
    outcome = RekeyVault(vault, oldKey, newKey, kVaultLockWait, StopRequested);
  }
  Wipe(oldKey);
  Wipe(newKey);
  // Both keys are wiped before this point. When a stop came, the thread waits here, so no outcome
  // is reported.
  ParkIfStopping();
  const std::string name = vault.string();
  // A cut-short vault is reported before failing entries, and nothing was written in either case.
  if (outcome.CutShort) {
    return ReportFailure("rekey", "nothing was written: '" + name +
                                      "' is cut short, so the entries past the cut are lost; put a whole copy (its "
                                      "backup, say) in its place first");
  }
  // Each failing entry is listed with its index and escaped title on standard error.
  if (!outcome.Failing.empty()) {
    const std::size_t count = outcome.Failing.size();
    std::fprintf(stderr,
                 "mnemora-tool rekey: nothing was written: %s of '%s' %s not open under the old key or the new one:\n",
                 EntryCount(count).c_str(), name.c_str(), count == 1 ? "does" : "do");
    for (const EntryCheck& check : outcome.Failing) {
      std::fprintf(stderr, "  %d\t%s\n", static_cast<int>(check.Index), EscapeForTerminal(check.Title).c_str());
    }
    return kExitFailed;
  }
  // Example: AlreadyUnderNewKey 1 gives " (1 entry already under it, kept as it was)"; 0 gives an
  // empty string.
  const std::string kept =
      outcome.AlreadyUnderNewKey == 0
          ? ""
          : " (" + EntryCount(static_cast<std::size_t>(outcome.AlreadyUnderNewKey)) + " already under it, kept as " +
                (outcome.AlreadyUnderNewKey == 1 ? "it was" : "they were") + ")";
  // With no failures and nothing saved, every entry already opened under the new key, and this
  // counts as success.
  if (!outcome.Saved) {
    std::fprintf(stderr, "mnemora-tool rekey: nothing to do: every entry of '%s' already opens under the new key\n",
                 name.c_str());
    return kExitOk;
  }
  // The backup is named after the resolved path, so through a link the real file's .bak is given.
  std::fprintf(stderr, "mnemora-tool rekey: %s of '%s' sealed under the new key%s; the previous file is '%s.bak'\n",
               EntryCount(static_cast<std::size_t>(outcome.Resealed)).c_str(), name.c_str(), kept.c_str(),
               ResolveLinks(vault, "mnemora-tool rekey").string().c_str());
  return kExitOk;
}

// One line from standard input, without echo when it is a terminal (and the
// echo back if a stop comes while it waits).
std::string ReadAccessCode() {
  // undo is declared after echoOff, so it is unregistered before echoOff is destroyed. A stop
  // therefore never calls Restore on a destroyed object.
  EchoOff echoOff;
  const StopUndo undo([&echoOff] { echoOff.Restore(); });
  // The prompt appears only when echo was turned off, so piped input gets no prompt.
  if (echoOff.Active()) std::fputs("Access code: ", stderr);
  std::string line;
  std::getline(std::cin, line);
  // A trailing CR is dropped, so a line typed with CR LF matches the same code as LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Enter was not echoed, so the newline is printed to move past the prompt.
  if (echoOff.Active()) std::fputc('\n', stderr);
  return line;
}

// ASCII letters only; every other byte, UTF-8 included, is kept as it is.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A title as a person remembers it: letter case and repeated spaces do not count.
std::string Loosely(const std::string& title) {
  // Example: "  My  Bank " becomes "my bank".
  std::string out;
  for (char c : Lower(title)) {
    // Skips leading spaces and every space after another, so runs collapse to one.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  // At most one trailing space can remain after the loop; it is removed here.
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Edit distance over bytes, keeping a single row. diagonal carries the previous row's value at j-1
// before it is overwritten. "cat" against "cut" gives 1; a multi-byte character counts as several
// bytes.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Up to three live entries whose titles come nearest `title`: those equal to it
// but for case and repeated spaces, else those a few edits away.
std::vector<std::int32_t> NearestTitles(const TitleList& list, const std::string& title) {
  const std::string wanted = Loosely(title);
  // The allowed distance is at least 2, or a third of the loose title: 12 characters allow 4.
  const std::size_t reach = std::max<std::size_t>(2, wanted.size() / 3);
  std::vector<std::pair<std::size_t, std::int32_t>> near;
  for (std::size_t row = 0; row < list.Titles.size(); ++row) {
    const std::size_t distance = EditDistance(Loosely(list.Titles[row]), wanted);
    // RowMap turns a list row into the entry's number in vault.Entries.
    if (distance <= reach) near.emplace_back(distance, list.RowMap[row]);
  }
  // Stable, so titles at the same distance keep their list order.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::int32_t> nearest;
  for (const auto& [distance, index] : near) {
    // Only titles at the smallest distance are kept, at most three. Distances 1, 1, 2 give two
    // entries.
    if (nearest.size() == 3 || distance > near.front().first) break;
    nearest.push_back(index);
  }
  return nearest;
}

// Names vault-list with the same --vault, escaped, so the suggestion can be run as shown.
std::string ListPointer(const Arguments& args) {
  const auto vault = args.Value("--vault");
  return "'mnemora-tool vault-list" + (vault ? " " + EscapeForTerminal(*vault) : std::string()) +
         "' lists every entry.";
}

// The entry `show` is asked for: by --index, by title, or both (they must agree).
// Nothing, after saying why on standard error, when there is not exactly one.
std::optional<std::int32_t> ChooseEntry(const Vault& vault, const Arguments& args, std::optional<std::int32_t> index) {
  // With an index the title is only checked. Without one a title is present, since RunShow refuses
  // a call with neither.
  const TitleList list = ListTitles(vault);
  const std::optional<std::string> title =
      args.Operands().empty() ? std::nullopt : std::optional<std::string>(args.Operands()[0]);
  if (index) {
    // The index must be one of the listed entries; any other number is refused with the pointer to
    // vault-list.
    const auto row = std::find(list.RowMap.begin(), list.RowMap.end(), *index);
    if (row == list.RowMap.end()) {
      ReportFailure("show", "there is no entry " + std::to_string(*index) + "; " + ListPointer(args));
      return std::nullopt;
    }
    const std::string& held = list.Titles[static_cast<std::size_t>(row - list.RowMap.begin())];
    // Compared byte for byte; loose matching is used only for suggestions.
    if (title && held != *title) {
      ReportFailure("show", "entry " + std::to_string(*index) + " is titled " + Quoted(held) + ", not " +
                                Quoted(*title));
      return std::nullopt;
    }
    return *index;
  }
  std::vector<std::int32_t> matches;
  for (std::size_t row = 0; row < list.Titles.size(); ++row) {
    // Exact byte equality; case or spacing differences match nothing here.
    if (list.Titles[row] == *title) matches.push_back(list.RowMap[row]);
  }
  if (matches.size() == 1) return matches[0];
  // i is an entry number from RowMap, so it indexes vault.Entries directly.
  const auto titleOf = [&](std::int32_t i) {
    return EscapeForTerminal(vault.Entries[static_cast<std::size_t>(i)].Title);
  };
  if (matches.empty()) {
    const std::vector<std::int32_t> nearest = NearestTitles(list, *title);
    if (nearest.empty()) {
      ReportFailure("show", "no entry is titled " + Quoted(*title) + ". " + ListPointer(args));
      return std::nullopt;
    }
    ReportFailure("show", "no entry is titled " + Quoted(*title) + "; the nearest:");
    for (std::int32_t i : nearest) std::fprintf(stderr, "  %d\t%s\n", static_cast<int>(i), titleOf(i).c_str());
    std::fprintf(stderr, "%s\n", ListPointer(args).c_str());
    return std::nullopt;
  }
  // Two or more exact matches: all are listed and none is chosen.
  ReportFailure("show", EntryCount(matches.size()) + " are titled " + Quoted(*title) +
                            "; choose one with --index N:");
  for (std::int32_t i : matches) std::fprintf(stderr, "  %d\t%s\n", static_cast<int>(i), titleOf(i).c_str());
  return std::nullopt;
}

// A whole number from 1 up in an option's value; nothing when it is not one.
std::optional<std::int32_t> Counting(const std::optional<std::string>& value) {
  // from_chars must consume the whole value: "", "12x", "+5", "0", "-3" and numbers past the
  // 32-bit range all give nothing.
  if (!value) return std::nullopt;
  std::int32_t n = 0;
  const char* end = value->data() + value->size();
  const auto [at, err] = std::from_chars(value->data(), end, n);
  if (err != std::errc() || at != end || n < 1) return std::nullopt;
  return n;
}

int RunShow(const Arguments& args) {
  const auto index = Counting(args.Value("--index"));
  // Telling an absent option from a bad value, so only a bad value is a usage problem.
  if (args.Has("--index") && !index) {
    return UsageProblem("show", "--index needs an entry's number (1 or more), not " + Quoted(*args.Value("--index")));
  }
  const auto width = Counting(args.Value("--width"));
  if (args.Has("--width") && !width) {
    return UsageProblem("show", "--width needs a number of columns (1 or more), not " + Quoted(*args.Value("--width")));
  }
  // Neither a title nor an index: there is nothing to look up.
  if (args.Operands().empty() && !index) return UsageProblem("show", "missing the title (or --index N)");

  const fs::path vaultFile = VaultOf(args);
  const Vault vault = ReadVault(vaultFile, "show");
  const auto chosen = ChooseEntry(vault, args, index);
  if (!chosen) return kExitFailed;
  // chosen is a checked entry number, so it indexes Entries.
  const VaultEntry& entry = vault.Entries[static_cast<std::size_t>(*chosen)];

  std::string key;
  // With a key file no access code is asked for.
  if (const auto keyFile = args.Value("--key-file")) {
    key = ReadMachineKeyFile(*keyFile, "mnemora-tool show");
  } else {
    key = ThisMachinesKey();
    // The login box's own check.
    std::string answer = ReadAccessCode();
    // The answer is wiped before the result is acted on; on refusal the key is wiped too.
    const bool refused = !AccessCodeMatches(answer, key);
    Wipe(answer);
    if (refused) {
      Wipe(key);
      return ReportFailure("show", "wrong access code");
    }
  }
  // Open gives nothing when the entry does not open under this key.
  std::optional<std::string> raster = Sealer(key).Open(entry.SealedRaster);
  Wipe(key);
  if (!raster) {
    return ReportFailure("show", "entry " + std::to_string(*chosen) + " (" + Quoted(entry.Title) +
                                     ") does not open under " +
                                     (args.Has("--key-file") ? "the key in that file" : "this machine's key") +
                                     ": it was sealed under another key (after a firmware update or a move, see "
                                     "'mnemora-tool rekey --help')");
  }
  // --width wins. Otherwise the terminal's columns are used when known (above 0), else
  // kDefaultWidth.
  const int columns = width ? *width : TerminalColumns() > 0 ? TerminalColumns() : kDefaultWidth;
  std::string picture = RasterToBraille(*raster, columns);
  Wipe(*raster);
  // An empty picture is refused, so no blank output is taken for a password.
  if (picture.empty()) {
    return ReportFailure("show", "the picture of " + Quoted(entry.Title) + " holds no ink (an empty password?)");
  }
  sys::BinaryStandardStreams();  // the cells go out as UTF-8
  // The picture is wiped after writing; the exit status then rests on the flush.
  std::fwrite(picture.data(), 1, picture.size(), stdout);
  Wipe(picture);
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// Shared by --key-file and --from-key-file, so both describe the same format.
const char kMachineKeyFileText[] =
    "exactly 64 hexadecimal digits (either case) and at most one line end, as key-export writes it; a byte-order "
    "mark, a second line or any other text is refused.";
const Option kKeyFileOption{"--key-file", "KEYFILE",
                            std::string("The key to use instead of this machine's, from KEYFILE: ") +
                                kMachineKeyFileText};
const Option kVaultOption{"--vault", "PATH", "The vault file to work on instead of the per-user one."};

// An empty option list and a single FILE operand; RunKeyExport reads Operands()[0].
const bool registeredKeyExport = RegisterCommand(
    {"key-export", "write this machine's key to the new file FILE (0600)", RunKeyExport,
     "Writes this machine's key, 64 lower-case hexadecimal digits and a newline, to the new file FILE, readable "
     "and writable by its owner alone. An existing FILE of any kind is refused.\n"
     "\n"
     "The key opens every entry of this machine's vault: keep the file somewhere safe and private. Export it "
     "before a firmware update or a move to a new machine, and give it to rekey afterwards.",
     {},
     {{"FILE", "the file to write the key to"}}});
// --key-file and --vault are the only options; RunVerify reads both.
const bool registeredVerify = RegisterCommand(
    {"verify", "tell which entries open under this machine's key", RunVerify,
     "Unseals every entry of the vault under this machine's key (or KEYFILE's) and prints one line per entry, "
     "deleted entries left out: its index, a tab, \"ok\" or \"fails\", a tab, and its title, escaped as "
     "vault-list does. A vault cut short is reported on standard error. The exit status is 0 when the vault is "
     "whole and every entry opens, 1 otherwise.",
     {kKeyFileOption, kVaultOption}});
// --from-key-file carries the true flag that the other two options lack; RunRekey reads its value
// directly.
const bool registeredRekey = RegisterCommand(
    {"rekey", "seal every entry under a new key once all open", RunRekey,
     "Opens every entry of the vault: one that already opens under the key in NEW (this machine's key by "
     "default) is kept as it is; any other must open under the key in OLD. Only when every entry opened does it "
     "seal those of OLD under NEW and save the vault once, atomically, under its lock, keeping the previous file "
     "as data.mn.bak beside it.\n"
     "\n"
     "When an entry opens under neither key, or the vault is cut short, nothing is written and the reason is "
     "given (the failing entries named). Titles, deleted entries and their order stay as they are.",
     {{"--from-key-file", "OLD",
       std::string("The key the entries are sealed under now, from the file OLD: ") + kMachineKeyFileText, true},
      {"--to-key-file", "NEW", "The key to seal them under instead of this machine's, read as OLD is."},
      kVaultOption}});
// TITLE carries the true flag; RunShow still accepts --index N without it.
const bool registeredShow = RegisterCommand(
    {"show", "draw an entry's password picture in the terminal", RunShow,
     "Draws the password picture of the entry titled TITLE (or of entry N) with Unicode braille cells, each "
     "covering 2 columns and 4 rows of the picture's grid, cropped to the ink; so a password can be read over a "
     "remote shell. A picture wider than the terminal is folded into bands, one under the other, cut between "
     "characters.\n"
     "\n"
     "When several entries hold TITLE, they are listed with their numbers and none is shown: choose one with "
     "--index. A title that matches nothing names the nearest titles.\n"
     "\n"
     "Without --key-file it first asks for the access code, as the window's login does: without echo on a "
     "terminal, one line from standard input otherwise. A wrong code is told on standard error and exits with "
     "status 1.",
     {kKeyFileOption, kVaultOption,
      {"--index", "N", "The entry numbered N (as vault-list and the list of same titles number them); with TITLE "
                       "too, entry N must hold that title."},
      {"--width", "N", "Fold the picture to N columns instead of the terminal's width (80 when standard output "
                       "is not a terminal)."}},
     {{"TITLE", "the title", true}}});

}  // namespace
}  // namespace mnemora::tool
