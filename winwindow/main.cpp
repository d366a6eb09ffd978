// mnemora.exe: the password keeper's window on Windows. The vault file is chosen
// by the vault store once the login has succeeded.

#include <windows.h>

#include <commctrl.h>

#include <filesystem>
#include <string>

#include "common/Error.h"
#include "common/Secrets.h"
#include "core/KeeperPresenter.h"
#include "machine/MachinePlatform.h"
#include "vault/VaultStore.h"
#include "winwindow/Dialogs.h"
#include "winwindow/KeeperWindow.h"
#include "winwindow/PictureFont.h"
#include "winwindow/RegistrySettings.h"
#include "winwindow/WideText.h"

namespace {

// Locals are destroyed in reverse order, so the presenter goes first and the dialogs outlive the
// window, as the window requires. The font is loaded before the window asks for its face name.
int Run(HINSTANCE instance) {
  mnemora::win::PictureFont font;
  mnemora::win::SystemDialogs dialogs(instance);
  mnemora::win::KeeperWindow window(instance, font.FaceName(), dialogs);
  mnemora::win::RegistrySettings settings;
  const std::filesystem::path programFolder = mnemora::ProgramFolder();
  // The machine facts are this machine's own (no platform given).
  mnemora::KeeperPresenter presenter(window, settings, nullptr,
                                     [programFolder] { return mnemora::ChooseVaultFile(programFolder); });
  // Attached before Start, so the events Start may raise reach the presenter.
  window.Attach(presenter);
  // When the start fails, the window is never shown and the presenter's code is returned.
  if (!presenter.Start()) return presenter.ExitCode();
  window.Show();
  const int status = window.Run();
  // A nonzero exit code from the presenter wins over the message loop's status.
  return presenter.ExitCode() != 0 ? presenter.ExitCode() : status;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Done before any secret is held in memory.
  mnemora::DisableCoreDumps();
  // Registers the standard control classes the window's children are made from.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  // An error escaping Run is shown in a stop box with no owner, since the window is destroyed
  // during unwinding, and the program exits with 1.
  try {
    return Run(instance);
  } catch (const mnemora::Error& error) {
    mnemora::win::MessageBoxOk(nullptr, mnemora::win::ToWide(error.Description()), L"Mnemora",
                               mnemora::win::BoxIcon::Stop);
  } catch (const std::exception& error) {
    mnemora::win::MessageBoxOk(nullptr, mnemora::win::ToWide(error.what()), L"Mnemora",
                               mnemora::win::BoxIcon::Stop);
  }
  return 1;
}
