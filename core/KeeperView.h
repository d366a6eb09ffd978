#pragma once
// What the keeper's presenter needs of a window, whatever toolkit draws it: the
// two text boxes, the title list, the command buttons, the picture surface and
// modal dialogs. Texts are UTF-8. A window implements it with widgets and
// dialogs only; every step of the workflow is the presenter's.

#include <string>
#include <vector>

namespace mnemora {

class PictureSurface;

// The window's caption, and the title of its message boxes.
inline constexpr char kCaption[] = "Mnemora by Velkor Software";
inline constexpr char kProgramTitle[] = "Mnemora";

// The first-run marker in the per-user settings store.
inline constexpr char kMarkerApplication[] = "Mnemora";
inline constexpr char kMarkerSection[] = "Pass";
inline constexpr char kMarkerKey[] = "Value";

enum class MessageIcon { Warning, Stop };

enum class KeeperCommand { Add, Change, Delete };

class KeeperView {
 public:
  virtual ~KeeperView() = default;

  virtual std::string TitleText() const = 0;
  virtual void SetTitleText(const std::string& text) = 0;
  // What the masked password box holds; the caller wipes its copy once used.
  virtual std::string PasswordText() const = 0;
  virtual void ClearPasswordText() = 0;

  // Replaces the list's rows (stored title bytes, shown as the window can);
  // afterwards no row is selected.
  virtual void SetRows(const std::vector<std::string>& titles) = 0;
  // The selected row counting from 0, or -1 when none is.
  virtual int SelectedRow() const = 0;
  // The text the window shows for a row, as UTF-8: what the title box holds
  // after the row was selected.
  virtual std::string RowText(int row) const = 0;

  virtual void SetCommandEnabled(KeeperCommand command, bool enabled) = 0;

  virtual PictureSurface& Picture() = 0;

  // Modal, one OK button (Enter answers it). Before the window is first shown
  // the dialogs stand on their own.
  virtual void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) = 0;
  // Modal, with a focused, empty text field: OK (or Enter) answers the typed
  // text, Cancel an empty one. `masked` hides what is typed.
  virtual std::string AskText(const std::string& prompt, const std::string& title, bool masked) = 0;
  // Modal, Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& title) = 0;

  // Closes the window; the program ends with `exitCode`.
  virtual void Close(int exitCode) = 0;
};

// The per-user settings store: text values by application, section and key.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // A missing value reads as an empty text.
  virtual std::string Get(const std::string& application, const std::string& section, const std::string& key) = 0;
  // False when the value could not be stored.
  virtual bool Save(const std::string& application, const std::string& section, const std::string& key,
                    const std::string& value) = 0;
};

}  // namespace mnemora
