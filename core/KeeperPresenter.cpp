#include "core/KeeperPresenter.h"

#include <cstdio>
#include <exception>
#include <new>
#include <utility>

#include "common/Error.h"
#include "common/Secrets.h"
#include "common/Text.h"
#include "core/Keeper.h"
#include "core/MachineKey.h"
#include "machine/MachinePlatform.h"
#include "picture/PasswordRaster.h"
#include "picture/PictureSurface.h"

namespace mnemora {

namespace {

constexpr char kCodeBoxTitle[] = "CONFIDENCIAL INFO";
constexpr char kTitleTaken[] = "Password with this description is already used";
constexpr char kSelectFirst[] = "Select a title in the list first.";
constexpr char kTitleEmpty[] = "The title cannot be empty: an entry without a title is no longer listed.";
constexpr char kChangedElsewhere[] =
    "The entry was changed or deleted by another window or program since the list was filled, so nothing was "
    "changed. The list now shows the vault as it is.";
constexpr char kMovingSection[] =
    "See \"Moving to a new machine, or after a firmware update\" in the README for the way to carry the vault "
    "across.";

std::string TooLong(int fitting) {
  return "The password is too long for the picture: at most " + std::to_string(fitting) + " characters fit.";
}

// Names the character as 'パ' (U+30D1); a control character or a byte that is
// not UTF-8 only by its number.
std::string Undrawable(char32_t character) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  const bool printable = (character >= 0x20 && character < 0x7F) || (character >= 0xA0 && character != 0xFFFD && !(character >= 0xD800 && character <= 0xDFFF));
  std::string name = code;
  if (printable) {
    std::u16string units;
    if (character >= 0x10000) {
      units = {static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10)),
               static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF))};
    } else {
      units = {static_cast<char16_t>(character)};
    }
    name = "'" + Utf16ToUtf8(units) + "' (" + name + ")";
  }
  return "The password holds the character " + name +
         ", which the picture cannot draw: it would be stored as an empty box. Use other characters.";
}

// A typed password, wiped when it goes out of scope.
struct TypedPassword {
  explicit TypedPassword(const KeeperView& view) : text(view.PasswordText()) {}
  ~TypedPassword() { Wipe(text); }
  TypedPassword(const TypedPassword&) = delete;
  TypedPassword& operator=(const TypedPassword&) = delete;
  std::string text;
};

}  // namespace

KeeperPresenter::KeeperPresenter(KeeperView& view, SettingsStore& settings, MachinePlatform* platform,
                                 std::function<std::filesystem::path()> chooseVaultFile,
                                 std::chrono::milliseconds lockWait)
    : view_(view),
      settings_(settings),
      platform_(platform),
      chooseVaultFile_(std::move(chooseVaultFile)),
      lockWait_(lockWait) {}

KeeperPresenter::~KeeperPresenter() = default;

// Every event runs inside this edge: an error is shown and ends the program.
template <class Body>
void KeeperPresenter::Guarded(Body&& body) noexcept {
  if (ended_) return;
  try {
    body();
  } catch (const Error& error) {
    std::string description = error.Description();
    if (description.empty()) description = "Error " + std::to_string(error.Number());
    EndWithError(description);
  } catch (const std::bad_alloc&) {
    EndWithError("Out of memory");
  } catch (const std::exception& error) {
    EndWithError(error.what());
  } catch (...) {
    EndWithError("Unexpected error");
  }
}

bool KeeperPresenter::Start() {
  Guarded([this] { StartUp(); });
  return !ended_;
}

void KeeperPresenter::Add() {
  Guarded([this] { DoAdd(); });
}

void KeeperPresenter::Change() {
  Guarded([this] { DoChange(); });
}

void KeeperPresenter::Delete() {
  Guarded([this] { DoDelete(); });
}

void KeeperPresenter::Select() {
  Guarded([this] { DoSelect(); });
}

void KeeperPresenter::Exit() {
  // Nothing to save: every command has saved already.
  End(0);
}

// The command's own button is off while it runs. A busy or read-only vault has
// changed nothing: it is told, and the user can press the button again. Any
// other error goes on to the edge with the button still off.
template <class Body>
void KeeperPresenter::RunCommand(KeeperCommand command, Body&& body) {
  view_.SetCommandEnabled(command, false);
  try {
    body();
  } catch (const Error& error) {
    if (error.Number() != kErrVaultBusy && error.Number() != kErrVaultReadOnly) throw;
    Warn(error.Description());
  }
  view_.SetCommandEnabled(command, true);
}

void KeeperPresenter::StartUp() {
  std::string key = DeriveMachineKey(platform_ ? *platform_ : SystemPlatform());
  if (!Login(key)) {
    Wipe(key);
    End(0);
    return;
  }
  // Only now is anything created: a refused start leaves no folder or file behind.
  keeper_ = std::make_unique<Keeper>(chooseVaultFile_(), std::move(key), lockWait_);
  keeper_->Load();
  OfferBackup();
  FillList();
  TellWhenNoEntryOpens();
}

bool KeeperPresenter::Login(const std::string& key) {
  if (settings_.Get(kMarkerApplication, kMarkerSection, kMarkerKey).empty()) {
    const std::string code = AccessCode(key);
    view_.ShowMessage("Your password for this program is '" + code +
                          "'. Please save this info!!! This text is VERY CONFIDENCIAL",
                      kCodeBoxTitle, MessageIcon::Warning);
    view_.ShowMessage("YOU PASS IS: '" + code + "'. SAVE IT PLEASE!!!", kCodeBoxTitle, MessageIcon::Warning);
    if (!settings_.Save(kMarkerApplication, kMarkerSection, kMarkerKey, "1")) {
      // The program goes on; the user only has to know why the code comes again.
      Warn("The settings folder cannot be written, so the program cannot note that the access code has been "
           "shown: it will be shown again at the next start.");
    }
    return true;
  }
  std::string answer = view_.AskText("Please insert you confidencial password:", "Login", true);
  // Cancel answers "", which never matches.
  const bool accepted = AccessCodeMatches(answer, key);
  Wipe(answer);
  return accepted;
}

void KeeperPresenter::OfferBackup() {
  const Vault& vault = keeper_->State();
  if (!IsEmptyOrDamaged(vault)) return;
  const VaultStore& store = keeper_->Store();
  const std::size_t kept = store.BackupEntryCount();
  if (kept == 0) return;
  const bool empty = !vault.CutShort && !vault.NotAVault;
  const std::string question = "The vault file '" + store.File().string() + "' is " + (empty ? "empty" : "damaged") +
                               ", but its backup '" + store.BackupFile().string() + "' holds " +
                               std::to_string(kept) + (kept == 1 ? " entry" : " entries") +
                               ". Restore the backup? The current file is kept beside it.";
  if (!view_.AskYesNo(question, kProgramTitle)) return;
  const std::filesystem::path damaged = store.RestoreBackup();
  keeper_->Load();
  if (!damaged.empty()) Warn("The backup was restored. The file it replaced is kept in '" + damaged.string() + "'.");
}

void KeeperPresenter::TellWhenNoEntryOpens() {
  if (keeper_->AnyLiveEntryOpens()) return;
  Warn("None of the entries in the vault opens under this machine's key: they were sealed under another machine "
       "key (before a firmware update, or on another machine), so their pictures cannot be shown here. " +
       std::string(kMovingSection));
}

void KeeperPresenter::DoAdd() {
  const std::string title = view_.TitleText();
  if (!keeper_->IsTitleFree(title)) {
    Refuse(kTitleTaken);
    return;
  }
  RunCommand(KeeperCommand::Add, [&] {
    const TypedPassword password(view_);
    const CommandOutcome outcome = keeper_->Add(title, password.text, view_.Picture());
    if (RefusedUpFront(outcome)) return;
    AfterCommand(outcome);
    // Another window took the title since this one last loaded.
    if (outcome.titleTaken) Refuse(kTitleTaken);
  });
}

void KeeperPresenter::DoChange() {
  const int row = view_.SelectedRow();
  if (row < 0) {
    Warn(kSelectFirst);
    return;
  }
  const std::int32_t index = rowMap_.at(static_cast<std::size_t>(row));
  // A title left as the selection put it keeps its stored bytes, UTF-8 or not.
  const std::string typed = view_.TitleText();
  const std::string title =
      typed == view_.RowText(row) ? keeper_->State().Entries[static_cast<std::size_t>(index)].Title : typed;
  RunCommand(KeeperCommand::Change, [&] {
    // An empty box keeps the stored picture: only the title changes.
    const TypedPassword password(view_);
    const CommandOutcome outcome = keeper_->Change(index, title, password.text, view_.Picture());
    if (RefusedUpFront(outcome)) return;
    AfterCommand(outcome);
  });
}

void KeeperPresenter::DoDelete() {
  const int row = view_.SelectedRow();
  if (row < 0) {
    Warn(kSelectFirst);
    return;
  }
  const std::int32_t index = rowMap_.at(static_cast<std::size_t>(row));
  RunCommand(KeeperCommand::Delete, [&] { AfterCommand(keeper_->Delete(index)); });
}

void KeeperPresenter::DoSelect() {
  const int row = view_.SelectedRow();
  if (row < 0) return;
  view_.SetTitleText(view_.RowText(row));
  PictureSurface& picture = view_.Picture();
  std::optional<std::string> raster = keeper_->OpenEntry(rowMap_.at(static_cast<std::size_t>(row)));
  if (!raster) {
    // A blank picture: nothing that could be misread as this entry's password.
    picture.SetBackgroundPicture(nullptr);
    picture.SetBackColor(kColorWhite);
    picture.Clear();
    Warn("This entry was sealed under another machine key (before a firmware update, or on another machine), "
         "or is damaged, so its picture cannot be shown here. " +
         std::string(kMovingSection));
    return;
  }
  DrawPasswordRaster(picture, *raster);
  Wipe(*raster);
}

bool KeeperPresenter::RefusedUpFront(const CommandOutcome& outcome) {
  if (outcome.undrawable) {
    Refuse(Undrawable(*outcome.undrawable));
  } else if (outcome.passwordTooWide) {
    Refuse(TooLong(MaxPasswordCharacters(view_.Picture())));
  } else if (outcome.titleEmpty) {
    Refuse(kTitleEmpty);
  } else {
    return false;
  }
  return true;
}

void KeeperPresenter::AfterCommand(const CommandOutcome& outcome) {
  // The list always shows the vault as the command found it, saved or not.
  FillList();
  if (outcome.saved) view_.ClearPasswordText();
  if (outcome.changedElsewhere) Warn(kChangedElsewhere);
  if (!outcome.damagedCopy.empty()) {
    Warn("The vault file was cut short or damaged, so the entries past the damage could not be read. Its original "
         "bytes are kept in '" +
         outcome.damagedCopy.string() + "'.");
  }
}

void KeeperPresenter::FillList() {
  TitleList list = keeper_->Titles();
  view_.SetRows(list.Titles);
  rowMap_ = std::move(list.RowMap);
}

void KeeperPresenter::Refuse(const std::string& text) { view_.ShowMessage(text, kProgramTitle, MessageIcon::Stop); }

void KeeperPresenter::Warn(const std::string& text) { view_.ShowMessage(text, kProgramTitle, MessageIcon::Warning); }

void KeeperPresenter::EndWithError(const std::string& description) noexcept {
  // Mark the end first, so that nothing the message box lets through runs a handler.
  ended_ = true;
  exitCode_ = 1;
  try {
    view_.ShowMessage(description, kProgramTitle, MessageIcon::Stop);
  } catch (...) {
  }
  End(1);
}

void KeeperPresenter::End(int exitCode) noexcept {
  ended_ = true;
  exitCode_ = exitCode;
  try {
    view_.Close(exitCode);
  } catch (...) {
  }
}

}  // namespace mnemora
