/*
 * Keeps the vault in memory and runs each command as an edit on a fresh load. Update hands the
 * edit to store_.Update and then takes the freshly loaded vault as vault_. UpdateEntry adds a
 * check that the entry still matches the copy shown in the list. Passwords are screened by
 * RefusePassword before any load, and the sampled raster is wiped once it is sealed.
 */
#include "core/Keeper.h"

#include <utility>

#include "common/Error.h"
#include "common/Secrets.h"
#include "picture/PasswordRaster.h"

namespace mnemora {

namespace {

// Entry 0 is never compared, matching EntryAt, which refuses index 0.
bool IsTitleFreeIn(const Vault& vault, const std::string& title) {
  if (title.empty()) return false;
  for (std::size_t i = 1; i < vault.Entries.size(); ++i) {
    if (vault.Entries[i].Title == title) return false;
  }
  return true;
}

bool SameEntry(const VaultEntry& a, const VaultEntry& b) {
  return a.Title == b.Title && a.SealedRaster == b.SealedRaster;
}

}  // namespace

Keeper::Keeper(std::filesystem::path vaultFile, std::string machineKey, std::chrono::milliseconds lockWait)
    : store_(std::move(vaultFile), lockWait), sealer_(std::move(machineKey)) {}

void Keeper::Load() { vault_ = store_.Load(); }

bool Keeper::IsTitleFree(const std::string& title) const { return IsTitleFreeIn(vault_, title); }

std::optional<std::string> Keeper::OpenEntry(std::int32_t index) { return sealer_.Open(EntryAt(index).SealedRaster); }

// Tombstones, with an empty title or raster, are skipped. The first entry that opens ends the
// search. A vault with no live entries counts as opening.
bool Keeper::AnyLiveEntryOpens() {
  bool anyLive = false;
  for (std::size_t i = 1; i < vault_.Entries.size(); ++i) {
    const VaultEntry& entry = vault_.Entries[i];
    if (entry.Title.empty() || entry.SealedRaster.empty()) continue;
    anyLive = true;
    std::optional<std::string> raster = sealer_.Open(entry.SealedRaster);
    if (raster) {
      Wipe(*raster);
      return true;
    }
  }
  return !anyLive;
}

std::optional<CommandOutcome> Keeper::RefusePassword(const std::string& password, const PictureSurface& surface) {
  CommandOutcome refused;
  if (const std::optional<char32_t> character = FirstUndrawableCharacter(surface, password)) {
    refused.undrawable = character;
    return refused;
  }
  if (!FitsDrawingArea(surface, password)) {
    refused.passwordTooWide = true;
    return refused;
  }
  return std::nullopt;
}

template <class Edit>
CommandOutcome Keeper::Update(Edit&& edit) {
  CommandOutcome outcome;
  Vault fresh;
  // The lambda returns what the edit returns, which is false when the edit refused (title taken,
  // or entry changed elsewhere). vault_ is replaced only after store_.Update returns, so an error
  // keeps the old vault in memory.
  const VaultUpdate update = store_.Update(fresh, [&](Vault& vault) { return edit(vault, outcome); });
  vault_ = std::move(fresh);
  outcome.saved = update.saved;
  outcome.damagedCopy = update.damagedCopy;
  return outcome;
}

template <class Edit>
CommandOutcome Keeper::UpdateEntry(std::int32_t index, Edit&& edit) {
  // This copy is taken before the fresh load so it can be compared with that load afterwards.
  // EntryAt throws for an index outside the vault in memory.
  const VaultEntry shown = EntryAt(index);
  return Update([&](Vault& vault, CommandOutcome& outcome) {
    const auto at = static_cast<std::size_t>(index);
    // Matching the title and sealed bytes catches a change or delete made elsewhere, since a
    // delete blanks both fields.
    if (at >= vault.Entries.size() || !SameEntry(vault.Entries[at], shown)) {
      outcome.changedElsewhere = true;
      return false;
    }
    edit(vault.Entries[at]);
    return true;
  });
}

CommandOutcome Keeper::Add(const std::string& title, const std::string& password, PictureSurface& surface) {
  if (auto refused = RefusePassword(password, surface)) return *refused;
  return Update([&](Vault& vault, CommandOutcome& outcome) {
    // Another window may have taken the title since this one last loaded.
    if (!IsTitleFreeIn(vault, title)) {
      outcome.titleTaken = true;
      return false;
    }
    // Sealing happens only after the title check on the fresh load, so a refused Add samples
    // nothing.
    std::string sealed = SampleAndSeal(password, surface);
    vault.Entries.push_back(VaultEntry{title, std::move(sealed)});
    return true;
  });
}

CommandOutcome Keeper::Change(std::int32_t index, const std::string& title, const std::string& password,
                              PictureSurface& surface) {
  // An empty title is refused before the password check and before any load.
  if (title.empty()) {
    CommandOutcome refused;
    refused.titleEmpty = true;
    return refused;
  }
  if (!password.empty()) {
    if (auto refused = RefusePassword(password, surface)) return *refused;
  }
  return UpdateEntry(index, [&](VaultEntry& entry) {
    // The title is set after sealing, so a throw while sealing leaves this fresh copy unchanged.
    if (!password.empty()) entry.SealedRaster = SampleAndSeal(password, surface);
    entry.Title = title;
  });
}

CommandOutcome Keeper::Delete(std::int32_t index) {
  // The record stays in place, so the indexes of later entries do not move.
  return UpdateEntry(index, [](VaultEntry& entry) {
    entry.Title.clear();
    entry.SealedRaster.clear();
  });
}

const VaultEntry& Keeper::EntryAt(std::int32_t index) const {
  // Rows come from the vault in memory, so a row's index is always inside it.
  if (index < 1 || static_cast<std::size_t>(index) >= vault_.Entries.size()) {
    throw Error(kErrSubscriptOutOfRange, "Keeper", "The vault holds no entry " + std::to_string(index) + ".");
  }
  return vault_.Entries[static_cast<std::size_t>(index)];
}

std::string Keeper::SampleAndSeal(const std::string& password, PictureSurface& surface) {
  std::string raster = SamplePasswordRaster(surface, password);
  std::string sealed = sealer_.Seal(raster);
  Wipe(raster);
  return sealed;
}

}  // namespace mnemora
