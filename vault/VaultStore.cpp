#include "vault/VaultStore.h"

#include <cstdlib>
#include <ctime>
#include <string_view>

#include "common/Error.h"
#include "common/FileIo.h"

namespace mnemora {
namespace fs = std::filesystem;

namespace {

constexpr char kSource[] = "SaveVault";

fs::path Sibling(const fs::path& file, std::string_view suffix) {
  fs::path name = file.filename();
  name += std::string(suffix);
  return file.parent_path() / name;
}

std::string LocalTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &now);
#else
  localtime_r(&now, &parts);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

// Temporary files of our own naming are only ever open under the lock, so any
// found while holding it were left by a save that was cut off.
void RemoveStaleTemporaries(const fs::path& file) {
  const std::string stem = file.filename().string();
  for (const std::string& name : NamesStartingWith(file.parent_path(), stem)) {
    if (IsTemporarySuffix(std::string_view(name).substr(stem.size()))) RemoveFile(file.parent_path() / name);
  }
}

// The bytes of a cut-short file, kept under a name of their own before the
// first save over them.
fs::path KeepDamagedCopy(const fs::path& file, const std::string& bytes) {
  const fs::path base = Sibling(file, ".damaged-" + LocalTimeStamp());
  fs::path copy = base;
  for (int n = 2; SomethingAt(copy); ++n) {
    copy = base;
    copy += "-" + std::to_string(n);
  }
  WriteNewFile(copy, bytes, kSource);
  return copy;
}

// The previous file becomes the backup: a second name for it when it is private
// already (the rename then leaves the old content there alone), a 0600 copy
// otherwise.
template <class Bytes>
void KeepBackup(const fs::path& file, const fs::path& backup, const Bytes& bytes) {
  if (!RemoveFile(backup)) {
    throw Error(kErrPathFileAccess, kSource, "Cannot replace the backup '" + backup.string() + "'");
  }
  if (GroupAndOtherBits(file) == 0 && MakeHardLink(file, backup)) return;
  WriteNewFile(backup, bytes(), kSource);
}

}  // namespace

fs::path PerUserDataFolder(const char* xdgDataHome, const char* home) {
  if (xdgDataHome && *xdgDataHome && fs::path(xdgDataHome).is_absolute()) return fs::path(xdgDataHome) / "Mnemora";
  const fs::path base = home && *home ? fs::path(home) : AccountHomeFolder();
  if (base.empty()) {
    throw Error(kErrPathFileAccess, "ChooseVaultFile", "Cannot find the home folder to keep the vault in");
  }
  return base / ".local" / "share" / "Mnemora";
}

fs::path PerUserDataFolder() { return PerUserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

fs::path PerUserVaultFile() {
  const fs::path folder = PerUserDataFolder();
  CreatePrivateFolder(folder, "ChooseVaultFile");
  return folder / kVaultFileName;
}

fs::path ChooseVaultFile(const fs::path& programFolder) {
  const fs::path portable = programFolder / kVaultFileName;
#ifdef _WIN32
  return portable;
#else
  if (SomethingAt(portable)) return portable;
  return PerUserVaultFile();
#endif
}

VaultStore::VaultStore(fs::path file, std::chrono::milliseconds lockWait)
    : file_(std::move(file)), lockWait_(lockWait) {}

Vault VaultStore::Load() const { return LoadVault(file_); }

fs::path VaultStore::BackupFile() const { return Sibling(ResolveLinks(file_, kSource), ".bak"); }

fs::path VaultStore::LockFile() const { return Sibling(ResolveLinks(file_, kSource), ".lock"); }

VaultUpdate VaultStore::Update(Vault& vault, const std::function<bool(Vault&)>& change) const {
  // A link is followed: the new content replaces its target, and the link stays.
  const fs::path target = ResolveLinks(file_, kSource);
  const FileLock lock(Sibling(target, ".lock"), lockWait_, kSource,
                      "The vault file '" + file_.string() +
                          "' is being changed by another window or program; try again in a moment.");
  RemoveStaleTemporaries(target);

  const bool existed = PathExists(target);
  vault = existed ? ReadExistingVault(target) : Vault{};

  VaultUpdate update;
  if (!change(vault)) return update;

  if (vault.Entries.empty()) vault.Entries.resize(1);
  if (IsReadOnlyForOwner(target)) {
    throw Error(kErrVaultReadOnly, kSource, "Cannot save: the vault file '" + file_.string() + "' is read-only");
  }
  const std::string after = VaultBytes(vault, target.string());
  // The previous bytes are read again only when they have to be copied (rare).
  const auto before = [&] { return ReadFileBytes(target, kSource); };
  if (vault.CutShort) update.damagedCopy = KeepDamagedCopy(target, before());
  if (existed) KeepBackup(target, Sibling(target, ".bak"), before);

  ReplaceOptions durable;
  durable.durable = true;
  ReplaceFile(target, after, kSource, durable);
  vault.CutShort = false;
  vault.Header.Magic = std::string("MN\0", 3);
  vault.Header.LastIndex = static_cast<std::int32_t>(vault.Entries.size() - 1);
  update.saved = true;
  return update;
}

std::size_t VaultStore::BackupEntryCount() const {
  try {
    return LiveEntryCount(ReadExistingVault(BackupFile()));
  } catch (const Error&) {
    return 0;
  }
}

fs::path VaultStore::RestoreBackup() const {
  const fs::path target = ResolveLinks(file_, kSource);
  const FileLock lock(Sibling(target, ".lock"), lockWait_, kSource,
                      "The vault file '" + file_.string() +
                          "' is being changed by another window or program; try again in a moment.");
  const std::string backup = ReadFileBytes(Sibling(target, ".bak"), kSource);
  fs::path damaged;
  if (PathExists(target)) {
    const std::string current = ReadFileBytes(target, kSource);
    if (!current.empty()) damaged = KeepDamagedCopy(target, current);
  }
  ReplaceOptions durable;
  durable.durable = true;
  ReplaceFile(target, backup, kSource, durable);
  return damaged;
}

}  // namespace mnemora
