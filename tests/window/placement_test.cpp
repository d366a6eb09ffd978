// Centring a framed window: the frame, margins included, is what gets centred.

#include <gtest/gtest.h>

#include <cstdlib>

#include "window/WindowPlacement.h"

namespace mnemora {
namespace {

TEST(CentredFramePosition, CentresTheFrameAndKeepsItInsideTheArea) {
  const QSize client(434, 218);
  // A typical frame: a 4-pixel border and a 24-pixel title bar.
  const QMargins framed(4, 24, 4, 4);
  const struct {
    const char* name;
    QRect available;
    QSize client;
    QMargins frame;
    QPoint expected;
  } cases[] = {
      {"no frame", {0, 0, 1920, 1080}, client, {}, {743, 431}},
      {"framed", {0, 0, 1920, 1080}, client, framed, {739, 417}},
      // The frame is 442 x 246: equal gaps on both sides, the odd pixel right and below.
      {"framed, odd room", {0, 0, 1025, 769}, client, framed, {291, 261}},
      {"area beside a panel on the left and one at the top", {64, 30, 1856, 1050}, client, framed, {771, 432}},
      {"area on a second screen", {1920, -200, 1280, 1024}, client, framed, {2339, 189}},
      {"exactly as large as the frame", {10, 20, 442, 246}, client, framed, {10, 20}},
      {"too narrow: both sides overhang alike", {0, 0, 400, 600}, client, framed, {-21, 177}},
      {"too low: the title bar stays on screen", {0, 30, 1024, 200}, client, framed, {291, 30}},
      {"too narrow and too low", {50, 30, 400, 200}, client, framed, {29, 30}},
      {"uneven frame", {0, 0, 800, 600}, client, QMargins(1, 30, 9, 2), {178, 175}},
  };
  for (const auto& c : cases) {
    const QPoint at = CentredFramePosition(c.available, c.client, c.frame);
    EXPECT_EQ(at, c.expected) << c.name;
    const QRect frame(at, c.client.grownBy(c.frame));
    const QRect& area = c.available;
    // Gaps between the frame and the area's edges; negative where the frame overhangs.
    const int left = frame.left() - area.left(), right = area.right() - frame.right();
    const int top = frame.top() - area.top(), bottom = area.bottom() - frame.bottom();
    EXPECT_LE(std::abs(left - right), 1) << c.name;
    EXPECT_GE(top, 0) << c.name << ": the title bar is inside the area";
    if (frame.height() <= area.height()) {
      EXPECT_LE(std::abs(top - bottom), 1) << c.name;
    } else {
      EXPECT_EQ(top, 0) << c.name;
    }
    if (frame.width() <= area.width() && frame.height() <= area.height()) {
      EXPECT_TRUE(area.contains(frame)) << c.name;
    }
  }
}

TEST(CentredFramePosition, TheClientAreaSitsBelowTheTitleBarNotAtTheCentre) {
  // What the window shows (its client area) lies off-centre by exactly the frame's
  // unevenness: half the title bar less half the bottom border lower, no sideways
  // shift for equal side borders.
  const QRect screen(0, 0, 1920, 1080);
  const QSize client(434, 218);
  const QMargins frame(4, 24, 4, 4);
  const QPoint at = CentredFramePosition(screen, client, frame);
  const QRect clientArea(at + QPoint(frame.left(), frame.top()), client);
  EXPECT_EQ(clientArea.center().x(), screen.center().x());
  EXPECT_EQ(clientArea.center().y(), screen.center().y() + (frame.top() - frame.bottom()) / 2);
}

}  // namespace
}  // namespace mnemora
