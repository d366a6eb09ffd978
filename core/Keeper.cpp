#include "core/Keeper.h"

#include <utility>

#include "blowfish/clsBlowfish.h"
#include "common/Error.h"
#include "common/Secrets.h"
#include "huffman/clsHuffman.h"
#include "picture/PasswordRaster.h"

namespace mnemora {

namespace {

bool IsTitleFreeIn(const Vault& vault, const std::string& title) {
  if (title.empty()) return false;
  for (std::size_t i = 1; i < vault.Entries.size(); ++i) {
    if (vault.Entries[i].Title == title) return false;
  }
  return true;
}

CommandOutcome Outcome(const VaultUpdate& update) {
  CommandOutcome outcome;
  outcome.saved = update.saved;
  outcome.damagedCopy = update.damagedCopy;
  return outcome;
}

CommandOutcome Refused(bool CommandOutcome::*reason) {
  CommandOutcome outcome;
  outcome.*reason = true;
  return outcome;
}

}  // namespace

Keeper::Keeper(std::filesystem::path vaultFile, std::string machineKey, std::chrono::milliseconds lockWait)
    : store_(std::move(vaultFile), lockWait), key_(std::move(machineKey)) {}

Keeper::~Keeper() = default;

void Keeper::Load() { vault_ = store_.Load(); }

bool Keeper::IsTitleFree(const std::string& title) const { return IsTitleFreeIn(vault_, title); }

std::string Keeper::ReadEntryRaster(const std::string& title) {
  for (std::size_t i = 1; i < vault_.Entries.size(); ++i) {
    if (vault_.Entries[i].Title == title) return Unseal(vault_.Entries[i].SealedRaster);
  }
  return {};
}

CommandOutcome Keeper::Add(const std::string& title, const std::string& password, PictureSurface& surface) {
  if (!FitsDrawingArea(surface, password)) return Refused(&CommandOutcome::passwordTooWide);
  bool taken = false;
  CommandOutcome outcome = Outcome(store_.Update(vault_, [&](Vault& vault) {
    // Another window may have taken the title since this one last loaded.
    if (!IsTitleFreeIn(vault, title)) {
      taken = true;
      return false;
    }
    std::string sealed = SampleAndSeal(password, surface);
    vault.Entries.push_back(VaultEntry{title, std::move(sealed)});
    return true;
  }));
  outcome.titleTaken = taken;
  return outcome;
}

CommandOutcome Keeper::Change(std::int32_t index, const std::string& title, const std::string& password,
                              PictureSurface& surface) {
  if (title.empty()) return Refused(&CommandOutcome::titleEmpty);
  if (!FitsDrawingArea(surface, password)) return Refused(&CommandOutcome::passwordTooWide);
  return Outcome(store_.Update(vault_, [&](Vault&) {
    VaultEntry& entry = EntryAt(index);
    std::string sealed = SampleAndSeal(password, surface);
    entry.Title = title;
    entry.SealedRaster = std::move(sealed);
    return true;
  }));
}

CommandOutcome Keeper::Delete(std::int32_t index) {
  return Outcome(store_.Update(vault_, [&](Vault&) {
    VaultEntry& entry = EntryAt(index);
    entry.Title.clear();
    entry.SealedRaster.clear();
    return true;
  }));
}

VaultEntry& Keeper::EntryAt(std::int32_t index) {
  // The file may have been cut short by someone else since the list was filled.
  if (index < 1 || static_cast<std::size_t>(index) >= vault_.Entries.size()) {
    throw Error(kErrSubscriptOutOfRange, "Keeper", "The vault file no longer holds the entry of the selected row.");
  }
  return vault_.Entries[static_cast<std::size_t>(index)];
}

std::string Keeper::SampleAndSeal(const std::string& password, PictureSurface& surface) {
  std::string raster = SamplePasswordRaster(surface, password);
  std::string sealed = Seal(raster);
  Wipe(raster);
  return sealed;
}

std::string Keeper::Seal(const std::string& raster) {
  std::string block = Huffman().EncodeString(raster);
  std::string sealed = Blowfish().EncryptString(block, key_, false);
  Wipe(block);
  return sealed;
}

std::string Keeper::Unseal(const std::string& sealed) {
  std::string text = sealed;
  std::string block = Blowfish().DecryptString(text, key_, false);
  std::string raster = Huffman().DecodeString(block);
  Wipe(block);
  return raster;
}

clsHuffman& Keeper::Huffman() {
  if (!huffman_) huffman_ = std::make_unique<clsHuffman>();
  return *huffman_;
}

clsBlowfish& Keeper::Blowfish() {
  if (!blowfish_) blowfish_ = std::make_unique<clsBlowfish>();
  return *blowfish_;
}

}  // namespace mnemora
