// mnemora: the password keeper's window. The vault file lives beside this program.

#include <QApplication>
#include <QFile>

#include "window/WindowToolkit.h"
#include "window/frmMain.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(mnemora::kProgramTitle);
  QGuiApplication::setDesktopFileName(QStringLiteral("org.mnemora.Mnemora"));

  mnemora::QtToolkit toolkit;
  const std::filesystem::path folder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  mnemora::frmMain window(folder, toolkit);
  if (!window.Load()) return window.ExitCode();
  window.show();
  const int status = QApplication::exec();
  return window.ExitCode() != 0 ? window.ExitCode() : status;
}
