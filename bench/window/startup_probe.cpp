// Started by bench_window: shows either the program's window (over the vault in
// a given folder, login answered) or a bare window of the same size, and exits
// once the first paint is done, so that its run time is start-up to first paint.
//   window_startup_probe window FOLDER CODE
//   window_startup_probe bare | text   (text: the bare window with one label)

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/ScriptedToolkit.h"
#include "vault/VaultStore.h"
#include "window/frmMain.h"

namespace {

class ExitOnPaint : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Leave once the paint has been done, not when it is asked for.
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, [] { std::_Exit(0); });
    return false;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  ExitOnPaint exitOnPaint;
  if (argc == 4 && std::strcmp(argv[1], "window") == 0) {
    mnemora::testing::ScriptedToolkit toolkit;
    toolkit.answers = {QString::fromUtf8(argv[3])};
    const std::filesystem::path folder = QFile::encodeName(QString::fromLocal8Bit(argv[2])).toStdString();
    mnemora::frmMain window([folder] { return folder / mnemora::kVaultFileName; }, toolkit);
    window.installEventFilter(&exitOnPaint);
    if (!window.Load()) return 3;
    window.show();
    return QApplication::exec();
  }
  if (argc == 2 && (std::strcmp(argv[1], "bare") == 0 || std::strcmp(argv[1], "text") == 0)) {
    QWidget window;
    window.setFixedSize(mnemora::TwipsToPixels(6510), mnemora::TwipsToPixels(3270));
    if (std::strcmp(argv[1], "text") == 0) new QLabel(QStringLiteral("Password:"), &window);
    window.installEventFilter(&exitOnPaint);
    window.show();
    return QApplication::exec();
  }
  std::fprintf(stderr, "usage: window_startup_probe window FOLDER CODE | bare | text\n");
  return 2;
}
