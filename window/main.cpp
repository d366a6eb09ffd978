// mnemora: the password keeper's window. The vault is data.mn in the per-user
// data folder, or beside this program when one is there (portable use).

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "common/Secrets.h"
#include "machine/MachinePlatform.h"
#include "vault/VaultStore.h"
#include "window/WindowToolkit.h"
#include "window/frmMain.h"

namespace {

constexpr std::string_view kUsage =
    "usage: mnemora [--help | --version] [TOOLKIT OPTIONS]\n"
    "\n"
    "Mnemora keeps passwords, each under a title, as pictures sealed under this\n"
    "machine's key. It takes no arguments: start it and use its window.\n"
    "\n"
    "options:\n"
    "  -h, --help     Print this help and exit.\n"
    "  --version      Print the version and exit.\n"
    "\n"
    "The toolkit's own options are accepted, such as -platform NAME,\n"
    "-display DISPLAY and -style NAME. mnemora-tool works with the vault from a\n"
    "terminal. See mnemora(1).\n";

constexpr std::string_view kVersion =
    "mnemora " MNEMORA_VERSION "\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Options QApplication takes out of argv itself: those followed by a value
// (or joined to it by '='), and those that stand alone.
constexpr std::string_view kToolkitValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowicon",
    "icon", "qwindowtitle", "title", "display", "name", "session", "style", "stylesheet", "qmljsdebugger",
    "visual", "ncols", "cmap"};
constexpr std::string_view kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

int Print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  return std::fflush(stream) == 0 && !std::ferror(stream) ? 0 : 1;
}

int UsageError(const char* what, std::string_view arg) {
  std::fprintf(stderr, "mnemora: %s '%.*s'\n\n", what, static_cast<int>(arg.size()), arg.data());
  Print(stderr, kUsage);
  return 2;
}

// Answers --help, --version and anything the program does not take, before a
// display is needed; nothing when the window should start.
std::optional<int> AnswerCommandLine(int argc, char* argv[]) {
  const auto among = [](const auto& names, std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return Print(stdout, kUsage);
    if (arg == "--version") return Print(stdout, kVersion);
    if (arg == "--") {
      if (i + 1 < argc) return UsageError("unexpected argument", argv[i + 1]);
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') return UsageError("unexpected argument", arg);
    // The toolkit takes its options with one dash or two.
    std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
    const bool joined = name.find('=') != std::string_view::npos;
    name = name.substr(0, name.find('='));
    if (among(kToolkitValueOptions, name)) {
      if (!joined && ++i == argc) return UsageError("missing the value of", arg);
    } else if (joined || !among(kToolkitFlags, name)) {
      return UsageError("unknown option", arg);
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const auto status = AnswerCommandLine(argc, argv)) return *status;
  mnemora::DisableCoreDumps();
  QApplication app(argc, argv);
  // Dialogs take the window's font: on a system whose only fonts are the
  // Liberation ones, the desktop's default sans-serif is the fixed-width face.
  QApplication::setFont(mnemora::frmMain::WindowFont());
  QApplication::setApplicationName(QString::fromUtf8(mnemora::kProgramTitle));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.mnemora.Mnemora"));

  mnemora::QtToolkit toolkit;
  // The folder's own bytes, whatever their encoding: portable use depends on them.
  const std::filesystem::path programFolder = mnemora::ProgramFolder();
  // The vault's place is chosen (and its folder made) only once the login has succeeded.
  mnemora::frmMain window([programFolder] { return mnemora::ChooseVaultFile(programFolder); }, toolkit);
  if (!window.Load()) return window.ExitCode();
  window.show();
  const int status = QApplication::exec();
  return window.ExitCode() != 0 ? window.ExitCode() : status;
}
