/*
 * Puts the window's dialogs and settings onto Qt. Each dialog is built on the stack and run
 * modally with exec(), and an empty title falls back to kProgramTitle. Each settings call opens
 * its own QSettings in the native format for the user, with `application` as both organization and
 * application name, inside group `section`.
 */
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>

#include "window/WindowToolkit.h"

namespace mnemora {

void QtToolkit::ShowMessageBox(QWidget* parent, const QString& text, const QString& title, MessageIcon icon) {
  // Stop becomes Critical, and every other icon shows as a warning.
  QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::Warning,
                  title.isEmpty() ? QString::fromUtf8(kProgramTitle) : title, text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtToolkit::AskYesNo(QWidget* parent, const QString& text, const QString& title) {
  QMessageBox box(QMessageBox::Question, title.isEmpty() ? QString::fromUtf8(kProgramTitle) : title, text,
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

QString QtToolkit::ShowInputBox(QWidget* parent, const QString& prompt, const QString& title, bool masked) {
  QInputDialog dialog(parent);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
  dialog.setWindowTitle(title.isEmpty() ? QString::fromUtf8(kProgramTitle) : title);
  dialog.setLabelText(prompt);
  dialog.setTextValue(QString());
  // Cancel or closing the dialog answers an empty text, just as OK on an empty answer does.
  if (dialog.exec() != QDialog::Accepted) return QString();
  return dialog.textValue();
}

QString QtToolkit::GetSetting(const QString& application, const QString& section, const QString& key) {
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, application, application);
  settings.beginGroup(section);
  return settings.value(key, QString()).toString();
}

bool QtToolkit::SaveSetting(const QString& application, const QString& section, const QString& key,
                            const QString& value) {
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, application, application);
  settings.beginGroup(section);
  settings.setValue(key, value);
  settings.endGroup();
  // Syncing before reading the status makes a failed write show up as false rather than being lost
  // later.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace mnemora
