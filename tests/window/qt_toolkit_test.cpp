// The real toolkit: QMessageBox, QInputDialog and QSettings, driven as a person
// would, with the settings in a temporary folder.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "window/WindowToolkit.h"

namespace mnemora {
namespace {

// Runs `answer` on the first modal dialog that comes up.
void WhenDialogShows(std::function<void(QWidget*)> answer) {
  // The timer polls every 10 ms because the dialog call that follows blocks in its own modal event
  // loop, so the answer can only run from inside that loop; the timer must be started before the
  // blocking call and cleans itself up with deleteLater.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      // Stopping before answering keeps later ticks from answering the same dialog again while the
      // click is still closing it.
      timer->stop();
      timer->deleteLater();
      answer(dialog);
    }
  });
  timer->start();
}

TEST(QtToolkit, MessageBoxShowsTextTitleIconAndOneOk) {
  struct Case {
    MessageIcon icon;
    QString title;
    QMessageBox::Icon expectedIcon;
    QString expectedTitle;
  };
  const Case cases[] = {
      {MessageIcon::Warning, "CONFIDENCIAL INFO", QMessageBox::Warning, "CONFIDENCIAL INFO"},
      {MessageIcon::Stop, "Mnemora", QMessageBox::Critical, "Mnemora"},
      {MessageIcon::Stop, "", QMessageBox::Critical, "Mnemora"},
  };
  for (const Case& c : cases) {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // -1 means no dialog was seen, so the count check fails if the callback never ran.
    int buttons = -1;
    WhenDialogShows([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      // A failed ASSERT here returns only from the lambda, not from the test; the captured values
      // then keep their defaults and the checks below report it.
      ASSERT_NE(box, nullptr);
      text = box->text();
      title = box->windowTitle();
      icon = box->icon();
      buttons = static_cast<int>(box->buttons().size());
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QtToolkit().ShowMessageBox(nullptr, "some text", c.title, c.icon);
    EXPECT_EQ(text, "some text");
    EXPECT_EQ(title, c.expectedTitle);
    EXPECT_EQ(icon, c.expectedIcon);
    EXPECT_EQ(buttons, 1);
  }
}

TEST(QtToolkit, InputBoxAnswersTheTypedTextOrEmptyOnCancel) {
  struct Case {
    const char* typed;
    bool ok;
    const char* answer;
    bool masked;
  };
  // The cases cover a masked entry, surrounding spaces kept as typed, Cancel giving an empty
  // answer even after typing, and OK on an empty field.
  const Case cases[] = {{"1D64", true, "1D64", true},
                        {" ab ", true, " ab ", false},
                        {"typed", false, "", true},
                        {"", true, "", false}};
  for (const Case& c : cases) {
    QString prompt, title, initial;
    QLineEdit::EchoMode echo = QLineEdit::NoEcho;
    WhenDialogShows([&](QWidget* dialog) {
      auto* input = qobject_cast<QInputDialog*>(dialog);
      ASSERT_NE(input, nullptr);
      prompt = input->labelText();
      title = input->windowTitle();
      auto* edit = input->findChild<QLineEdit*>();
      ASSERT_NE(edit, nullptr);
      initial = edit->text();
      echo = edit->echoMode();
      // The keys go to the line edit one by one, as a person typing would send them.
      QTest::keyClicks(edit, c.typed);
      auto* box = input->findChild<QDialogButtonBox*>();
      ASSERT_NE(box, nullptr);
      QTest::mouseClick(box->button(c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    const QString answer =
        QtToolkit().ShowInputBox(nullptr, "Please insert you confidencial password:", "Login", c.masked);
    EXPECT_EQ(answer, c.answer) << c.typed;
    EXPECT_EQ(echo, c.masked ? QLineEdit::Password : QLineEdit::Normal) << c.typed;
    EXPECT_EQ(prompt, "Please insert you confidencial password:");
    EXPECT_EQ(title, "Login");
    EXPECT_TRUE(initial.isEmpty());
  }
}

TEST(QtToolkit, SettingsLiveUnderApplicationSectionAndKeyInTheUsersFolder) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The user-scope native settings path is pointed at the temporary folder before any setting is
  // read or written, so the test never touches the real user's settings.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
  QtToolkit toolkit;
  // A group or key that was never saved reads as an empty string, as the next checks show for both
  // an unknown group and an unknown key.
  EXPECT_TRUE(toolkit.GetSetting("Mnemora", "Pass", "Value").isEmpty()) << "missing reads as empty";
  EXPECT_TRUE(toolkit.SaveSetting("Mnemora", "Pass", "Value", "1"));
  EXPECT_EQ(toolkit.GetSetting("Mnemora", "Pass", "Value"), "1");
  EXPECT_TRUE(toolkit.GetSetting("Mnemora", "Other", "Value").isEmpty());
  EXPECT_TRUE(toolkit.GetSetting("Mnemora", "Pass", "Other").isEmpty());

  // Organization and application "Mnemora", group "Pass", key "Value".
  QFile file(folder.path() + "/Mnemora/Mnemora.conf");
  // The file name is printed with the failure so a missing settings file shows where it was looked
  // for.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  const QString content = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(content.contains("[Pass]\nValue=1")) << content.toStdString();
}

TEST(QtToolkit, ASettingThatCannotBeStoredIsReported) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // A file stands where the settings folder would be created: not even root can write there.
  QFile blocker(folder.path() + "/Mnemora");
  // Opening the file for writing creates it empty, and closing it leaves it in place for the rest
  // of the test.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
  // With the folder path taken by a file, saving is expected to report false rather than appear to
  // succeed.
  EXPECT_FALSE(QtToolkit().SaveSetting("Mnemora", "Pass", "Value", "1"));
}

}  // namespace
}  // namespace mnemora
