#pragma once
// Where a top-level window goes on the screen. Moving a top-level window places
// its frame (title bar and borders included), so it is the frame that is centred.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace mnemora {

// The frame's top-left corner that centres a window of `clientSize`, framed by
// `frameMargins`, on `available`. A frame that fits stays wholly inside the area.
// One too wide overhangs both sides alike; one too tall starts at the area's top,
// so that its title bar stays reachable.
QPoint CentredFramePosition(const QRect& available, const QSize& clientSize, const QMargins& frameMargins);

// Centres a shown top-level window's frame on its screen's available area. Until a
// window manager has framed the window its frame's size is unknown; the window is
// then centred once more when it first appears on the screen, framed by then.
void CentreOnScreen(QWidget& window);

}  // namespace mnemora
