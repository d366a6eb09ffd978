#include "window/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace mnemora {
namespace {

// The start of a span of `length` centred in [start, start + room): inside when it
// fits, overhanging both ends alike when it does not.
int CentredStart(int start, int room, int length) { return start + (room - length) / 2; }

// Centres the window with the frame it has now; false when it has none yet.
bool PlaceWithCurrentFrame(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return true;
  const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
  window.move(CentredFramePosition(screen->availableGeometry(), window.size(), frame));
  return !frame.isNull();
}

// Waits for the window's first exposure, when a window manager has framed it, and
// centres it once more. Only that once: later the user may have moved it.
class CentreWhenFramed final : public QObject {
 public:
  CentreWhenFramed(QWidget& window, QWindow& handle) : QObject(&handle), window_(&window) {
    handle.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      if (window_) PlaceWithCurrentFrame(*window_);
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

QPoint CentredFramePosition(const QRect& available, const QSize& clientSize, const QMargins& frameMargins) {
  const QSize frame = clientSize.grownBy(frameMargins);
  // Too tall a frame hangs below the area, never above it: the title bar stays reachable.
  return {CentredStart(available.left(), available.width(), frame.width()),
          std::max(available.top(), CentredStart(available.top(), available.height(), frame.height()))};
}

void CentreOnScreen(QWidget& window) {
  if (PlaceWithCurrentFrame(window)) return;
  if (QWindow* handle = window.windowHandle()) new CentreWhenFramed(window, *handle);
}

}  // namespace mnemora
