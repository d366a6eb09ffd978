// mnemora: the password keeper's window. The vault is data.mn in the per-user
// data folder, or beside this program when one is there (portable use).

#include <QApplication>
#include <QFile>

#include "common/Secrets.h"
#include "vault/VaultStore.h"
#include "window/WindowToolkit.h"
#include "window/frmMain.h"

int main(int argc, char* argv[]) {
  mnemora::DisableCoreDumps();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(mnemora::kProgramTitle));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.mnemora.Mnemora"));

  mnemora::QtToolkit toolkit;
  const std::filesystem::path programFolder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  // The vault's place is chosen (and its folder made) only once the login has succeeded.
  mnemora::frmMain window([programFolder] { return mnemora::ChooseVaultFile(programFolder); }, toolkit);
  if (!window.Load()) return window.ExitCode();
  window.show();
  const int status = QApplication::exec();
  return window.ExitCode() != 0 ? window.ExitCode() : status;
}
