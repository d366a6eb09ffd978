#include "vault/VaultStore.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/Error.h"
#include "common/FileIo.h"
#include "common/System.h"
#include "vault/VaultParse.h"

namespace mnemora {
namespace fs = std::filesystem;

namespace {

constexpr char kSource[] = "SaveVault";
constexpr char kRestoreSource[] = "RestoreBackup";

// The one way a vault is written: `bytes` are VaultBytes(vault), made before
// anything else was written.
void WriteVault(const fs::path& file, const std::string& bytes, Vault& vault) {
  ReplaceFile(file, bytes, kSource);
  if (vault.Entries.empty()) vault.Entries.resize(1);
  vault.CutShort = false;
  vault.NotAVault = false;
}

// The local date and time as "YYYYMMDD-HHMMSS".
std::string LocalTimeStamp() {
  const std::tm parts = sys::LocalTime(std::time(nullptr));
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

fs::path Sibling(const fs::path& file, std::string_view suffix) {
  fs::path name = file.filename();
  name += std::string(suffix);
  return file.parent_path() / name;
}

// What a save of the vault at `target` stands on, checked under the lock: the
// vault's owner, the lock itself, and a backup name that may be replaced.
class SaveGround {
 public:
  SaveGround(const fs::path& shown, const fs::path& target, std::chrono::milliseconds wait, const char* source)
      : owner_(Owner(shown, target, source)),
        lock_(Sibling(target, ".lock"), wait, source,
              "The vault file '" + shown.string() +
                  "' is being changed by another window or program; try again in a moment.",
              owner_) {
    RefuseUnsafeName(Sibling(target, ".bak"), owner_, "The backup file", source);
    RemoveStaleTemporaries(target, source);
  }
  const FileOwner& VaultOwner() const { return owner_; }

 private:
  // Only root may save a vault of another user, and then leaves it theirs.
  static FileOwner Owner(const fs::path& shown, const fs::path& target, const char* source) {
    const FileOwner owner = OwnerOf(target);
    if (!MayActFor(owner)) {
      throw Error(kErrPathFileAccess, source,
                  "Cannot save: the vault file '" + shown.string() + "' belongs to another user");
    }
    return owner;
  }

  // Temporary files of our own naming (the vault's and its backup's) are only
  // ever open under the lock, so any found while holding it were left by a save
  // that was cut off.
  void RemoveStaleTemporaries(const fs::path& target, const char* source) const {
    for (const fs::path& of : {target, Sibling(target, ".bak")}) {
      const std::string stem = of.filename().string();
      for (const std::string& name : NamesStartingWith(of.parent_path(), stem)) {
        if (!IsTemporarySuffix(std::string_view(name).substr(stem.size()))) continue;
        const fs::path stale = of.parent_path() / name;
        RefuseUnsafeName(stale, owner_, "The temporary file", source);
        RemoveFile(stale);
      }
    }
  }

  FileOwner owner_;
  FileLock lock_;
};

void RefuseReadOnly(const fs::path& shown, const fs::path& target, const char* source) {
  if (IsReadOnlyForOwner(target)) {
    throw Error(kErrVaultReadOnly, source, "Cannot save: the vault file '" + shown.string() + "' is read-only");
  }
}

// The bytes of a damaged file, kept under a name of their own before the first
// save over them.
fs::path KeepDamagedCopy(const fs::path& file, const std::string& bytes, const FileOwner& owner, const char* source) {
  const fs::path base = Sibling(file, ".damaged-" + LocalTimeStamp());
  fs::path copy = base;
  for (int n = 2; SomethingAt(copy); ++n) {
    copy = base;
    copy += "-" + std::to_string(n);
  }
  WriteNewFile(copy, bytes, source, owner);
  return copy;
}

// The backup as a vault, or none when it is missing, not a regular file, or
// cannot be read as one.
std::optional<Vault> ReadBackup(const fs::path& backup) {
  std::error_code ec;
  if (fs::symlink_status(backup, ec).type() != fs::file_type::regular) return std::nullopt;
  try {
    return ReadExistingVault(backup);
  } catch (const Error&) {
    return std::nullopt;
  }
}

// The backup's LastIndex as its header gives it; -1 when it has none.
std::int32_t BackupLastIndex(const fs::path& backup) {
  std::error_code ec;
  if (fs::symlink_status(backup, ec).type() != fs::file_type::regular) return -1;
  try {
    FileReader reader(backup, kSource);
    unsigned char header[kVaultHeaderSize];
    if (reader.Read(reinterpret_cast<char*>(header), sizeof header) != sizeof header) return -1;
    return HeaderLastIndex(header);
  } catch (const Error&) {
    return -1;
  }
}

// A backup that holds entries stays when the vault about to be saved did not
// grow from it: the vault loaded empty or damaged, or holds fewer records than
// the backup (records are only ever appended, so a successor never holds fewer).
// Without that rule, an empty or zero-filled vault would cost the backup, the
// only good copy, its entries at the first save.
bool KeepsOldBackup(const fs::path& backup, bool loadedEmptyOrDamaged, std::size_t records) {
  if (!loadedEmptyOrDamaged) {
    const std::int32_t last = BackupLastIndex(backup);
    if (last < 0 || static_cast<std::size_t>(last) + 1 <= records) return false;
  }
  const std::optional<Vault> old = ReadBackup(backup);
  return old && LiveEntryCount(*old) > 0;
}

// The previous file's bytes staged to become the backup once the new vault is
// in place: a second name for the file when it is private already (the rename
// then leaves the old content there alone), an unpublished output otherwise.
// Removed unless published.
class StagedBackup {
 public:
  template <class Bytes>
  StagedBackup(const fs::path& target, const fs::path& backup, const FileOwner& owner, const Bytes& bytes)
      : backup_(backup) {
    const fs::path link = TemporarySibling(target);
    if (IsPrivateToOwner(target) && MakeHardLink(target, link)) {
      link_ = link;
      return;
    }
    copy_.emplace(backup, OutputFile::Existing::kReplaceRegular, kSource, owner);
    const std::string content = bytes();
    copy_->Write(content.data(), content.size());
  }
  ~StagedBackup() {
    if (!link_.empty()) RemoveFile(link_);
  }
  StagedBackup(const StagedBackup&) = delete;
  StagedBackup& operator=(const StagedBackup&) = delete;

  void Publish() {
    try {
      if (copy_) {
        copy_->Publish();
      } else {
        RenameDurably(link_, backup_, kSource);
      }
    } catch (const Error& e) {
      throw Error(e.Number(), kSource, "The vault was saved, but its backup was not replaced: " + e.Description());
    }
    link_.clear();
  }

 private:
  fs::path backup_;
  fs::path link_;
  std::optional<OutputFile> copy_;
};

}  // namespace

Vault ReadExistingVault(const fs::path& file) {
  FileReader source(file, "LoadVault");  // piece by piece: a large vault is never held twice
  return vault_format::Parse(source, file.string());
}

Vault LoadVault(const fs::path& file) {
  std::error_code ec;
  if (fs::status(file, ec).type() == fs::file_type::not_found) CreateEmptyFile(file, "LoadVault");
  return ReadExistingVault(file);
}

void SaveVault(const fs::path& file, Vault& vault) {
  WriteVault(file, VaultBytes(vault, file.string()), vault);
}

fs::path PerUserDataFolder(const char* xdgDataHome, const char* home) {
  if (xdgDataHome && *xdgDataHome && fs::path(xdgDataHome).is_absolute()) return fs::path(xdgDataHome) / "Mnemora";
  // A relative HOME would put the vault wherever the program was started.
  const fs::path base = home && *home && fs::path(home).is_absolute() ? fs::path(home) : AccountHomeFolder();
  if (base.empty()) {
    throw Error(kErrPathFileAccess, "ChooseVaultFile", "Cannot find the home folder to keep the vault in");
  }
  return base / ".local" / "share" / "Mnemora";
}

fs::path PerUserDataFolder() {
  const fs::path system = sys::SystemDataFolder("ChooseVaultFile");
  if (!system.empty()) return system / "Mnemora";
  return PerUserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

fs::path PerUserVaultFile() {
  const fs::path folder = PerUserDataFolder();
  CreatePrivateFolder(folder, "ChooseVaultFile");
  return folder / kVaultFileName;
}

fs::path ChooseVaultFile(const fs::path& programFolder) {
  const fs::path portable = programFolder / kVaultFileName;
  if (SomethingAt(portable)) return portable;
  return PerUserVaultFile();
}

VaultStore::VaultStore(fs::path file, std::chrono::milliseconds lockWait)
    : file_(std::move(file)), lockWait_(lockWait) {}

Vault VaultStore::Load() const { return LoadVault(file_); }

fs::path VaultStore::BackupFile() const { return Sibling(ResolveLinks(file_, kSource), ".bak"); }

fs::path VaultStore::LockFile() const { return Sibling(ResolveLinks(file_, kSource), ".lock"); }

VaultUpdate VaultStore::Update(Vault& vault, const std::function<bool(Vault&)>& change) const {
  // A link is followed: the new content replaces its target, and the link stays.
  const fs::path target = ResolveLinks(file_, kSource);
  const SaveGround ground(file_, target, lockWait_, kSource);
  const fs::path backup = Sibling(target, ".bak");

  const bool existed = PathExists(target);
  vault = existed ? ReadExistingVault(target) : Vault{};
  // The file as it was found decides the damaged copy and the backup.
  const bool damaged = vault.CutShort || vault.NotAVault;
  const bool emptyOrDamaged = !existed || IsEmptyOrDamaged(vault);
  const std::size_t records = vault.Entries.size();

  VaultUpdate update;
  if (!change(vault)) return update;

  RefuseReadOnly(file_, target, kSource);
  const std::string after = VaultBytes(vault, target.string());
  // The previous bytes are read again only when they have to be copied (rare).
  const auto before = [&] { return ReadFileBytes(target, kSource); };
  if (damaged) update.damagedCopy = KeepDamagedCopy(target, before(), ground.VaultOwner(), kSource);
  std::optional<StagedBackup> staged;
  if (existed && !KeepsOldBackup(backup, emptyOrDamaged, records)) staged.emplace(target, backup, ground.VaultOwner(), before);

  // The old backup stays until the new vault is durably in place: a save that
  // fails (a full disk) leaves both files as they were.
  WriteVault(target, after, vault);
  update.saved = true;
  if (staged) staged->Publish();
  return update;
}

std::size_t VaultStore::BackupEntryCount() const {
  try {
    const std::optional<Vault> old = ReadBackup(BackupFile());
    return old ? LiveEntryCount(*old) : 0;
  } catch (const Error&) {  // a link loop on the way to the vault
    return 0;
  }
}

fs::path VaultStore::RestoreBackup() const {
  const fs::path target = ResolveLinks(file_, kRestoreSource);
  const SaveGround ground(file_, target, lockWait_, kRestoreSource);
  const fs::path backup = Sibling(target, ".bak");

  const std::string bytes = ReadFileBytes(backup, kRestoreSource);
  (void)ParseVault(bytes, backup.string());  // a damaged backup raises here, before anything is written
  RefuseReadOnly(file_, target, kRestoreSource);
  std::error_code ec;
  fs::path kept;
  if (PathExists(target) && fs::file_size(target, ec) > 0 && !ec) {
    kept = KeepDamagedCopy(target, ReadFileBytes(target, kRestoreSource), ground.VaultOwner(), kRestoreSource);
  }
  ReplaceFile(target, bytes, kRestoreSource);
  return kept;
}

std::string BackupWarning(const VaultStore& store, const Vault& loaded) {
  if (!IsEmptyOrDamaged(loaded)) return {};
  const std::size_t held = store.BackupEntryCount();
  if (held == 0) return {};
  const char* state = loaded.NotAVault ? "is damaged (it does not start as a vault file does)"
                      : loaded.CutShort ? "is damaged (cut short)"
                                        : "is empty";
  std::string backup;
  try {
    backup = store.BackupFile().string();
  } catch (const Error&) {
    return {};
  }
  return "The vault file '" + store.File().string() + "' " + state + ", but its backup '" + backup + "' holds " +
         std::to_string(held) + (held == 1 ? " entry" : " entries") +
         "; copy the backup over the vault to restore them.";
}

}  // namespace mnemora
