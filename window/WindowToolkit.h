#pragma once
// What the window needs of its toolkit beyond its own widgets: modal message and
// input boxes and the per-user settings store. The window talks to them only
// through this seam, so tests can answer the dialogs and a sandboxed settings
// folder stands in for the user's own.

#include <QString>

#include "core/KeeperView.h"

class QWidget;

namespace mnemora {

class WindowToolkit {
 public:
  virtual ~WindowToolkit() = default;

  // Modal, one OK button; returns when closed. An empty title shows kProgramTitle.
  virtual void ShowMessageBox(QWidget* parent, const QString& text, const QString& title, MessageIcon icon) = 0;
  // Modal, Yes and No, Yes the default; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text, const QString& title) = 0;
  // Modal, with an empty default answer: OK answers the typed text, Cancel an
  // empty text. `masked` hides what is typed, as for a password.
  virtual QString ShowInputBox(QWidget* parent, const QString& prompt, const QString& title, bool masked) = 0;

  // The per-user settings store: text values by application, section and key.
  // A missing value reads as an empty text.
  virtual QString GetSetting(const QString& application, const QString& section, const QString& key) = 0;
  // False when the value could not be stored (an unwritable settings folder).
  virtual bool SaveSetting(const QString& application, const QString& section, const QString& key,
                           const QString& value) = 0;
};

// The real toolkit: QMessageBox, QInputDialog and QSettings. Settings live in the
// user's configuration folder under organization and application `application`,
// group `section`.
class QtToolkit : public WindowToolkit {
 public:
  void ShowMessageBox(QWidget* parent, const QString& text, const QString& title, MessageIcon icon) override;
  QString ShowInputBox(QWidget* parent, const QString& prompt, const QString& title, bool masked) override;
  bool AskYesNo(QWidget* parent, const QString& text, const QString& title) override;
  QString GetSetting(const QString& application, const QString& section, const QString& key) override;
  bool SaveSetting(const QString& application, const QString& section, const QString& key,
                   const QString& value) override;
};

}  // namespace mnemora
