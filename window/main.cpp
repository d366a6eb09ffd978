// mnemora: the password keeper's window. The vault is data.mn in the per-user
// data folder, or beside this program when one is there (portable use).

#include <QApplication>
#include <QFile>

#include "common/Error.h"
#include "common/Secrets.h"
#include "vault/VaultStore.h"
#include "window/WindowToolkit.h"
#include "window/frmMain.h"

int main(int argc, char* argv[]) {
  mnemora::DisableCoreDumps();
  QApplication app(argc, argv);
  QApplication::setApplicationName(mnemora::kProgramTitle);
  QGuiApplication::setDesktopFileName(QStringLiteral("org.mnemora.Mnemora"));

  mnemora::QtToolkit toolkit;
  const std::filesystem::path programFolder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  std::filesystem::path vaultFile;
  try {
    vaultFile = mnemora::ChooseVaultFile(programFolder);
  } catch (const mnemora::Error& error) {
    toolkit.ShowMessageBox(nullptr, QString::fromStdString(error.Description()), mnemora::kProgramTitle,
                           mnemora::MessageIcon::Stop);
    return 1;
  }
  mnemora::frmMain window(vaultFile.parent_path(), toolkit);
  if (!window.Load()) return window.ExitCode();
  window.show();
  const int status = QApplication::exec();
  return window.ExitCode() != 0 ? window.ExitCode() : status;
}
