// Synthetic mouse input: notification sequences, cursor drags with snapping, zoom bands.
#include <QMouseEvent>

#include <cmath>

#include "graph_fixture.h"

namespace {

using orvex::test::GraphTest;

// Feeds synthetic mouse events into a graph's widget and checks two outcomes: the notifications
// queued for the parent window, and the resulting cursor position or axis range. The helpers work
// in widget coordinates and deliver events synchronously, so cursor state can be read right after
// a call, while notifications reach posted only once pump() has run. Tests that need data start
// from spectrum(), whose X values equal their indices, so a snapped cursor position is also a
// point number.
class Mouse : public GraphTest {
 protected:
  // As Qt defines them, button is the one that changed and state the set held after the event: a
  // press includes its button in state, a release leaves it out, and a move names no button.
  void send(HWND g, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons state,
            Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = ctrl(g)->widget();
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, state, mods);
    QCoreApplication::sendEvent(w, &e);
  }
  void press(HWND g, QPoint p) { send(g, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
  void moveHeld(HWND g, QPoint p) { send(g, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
  void release(HWND g, QPoint p) { send(g, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
  // Both halves are cut to 16 bits so that a negative x cannot spill into y: at(-5, 25) holds
  // 65531 in the low half and 25 in the high half.
  static LPARAM at(int x, int y) { return static_cast<LPARAM>((x & 0xFFFF) | ((y & 0xFFFF) << 16)); }

  // A graph with one ascending series 0..100 in steps of 1, painted.
  HWND spectrum() {
    HWND g = makeGraph(10, 20, 410, 320);
    for (int i = 0; i <= 100; ++i) {
      xs[i] = i;
      ys[i] = std::sin(i / 10.0);
    }
    GRPMOD_AddGraph(g, xs, ys, 101);
    // Painted here so that the plot rectangle and axis ranges the tests convert to pixels belong
    // to this series.
    paint(g);
    return g;
  }
  double xs[101], ys[101];
};

TEST_F(Mouse, ButtonNotificationsInParentCoordinates) {
  HWND g = makeGraph(10, 20, 410, 320);
  QPoint p(30, 40);
  press(g, p);
  release(g, p);
  send(g, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
  release(g, p);
  send(g, QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
  send(g, QEvent::MouseButtonDblClick, p, Qt::RightButton, Qt::RightButton);
  send(g, QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
  send(g, QEvent::MouseButtonPress, p, Qt::MiddleButton, Qt::MiddleButton, Qt::ControlModifier);
  send(g, QEvent::MouseButtonDblClick, p, Qt::MiddleButton, Qt::MiddleButton);
  send(g, QEvent::MouseButtonRelease, p, Qt::MiddleButton, Qt::NoButton);
  // A point 15 pixels left of the widget is still reported: -15 + 10 = -5 and 5 + 20 = 25 in the
  // parent.
  send(g, QEvent::MouseMove, QPoint(-15, 5), Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(posted.empty());  // posted, not sent
  pump();
  std::vector<UINT> expected = {WM_GRPMOD_LBUTTONDOWN, WM_GRPMOD_LBUTTONUP,   WM_GRPMOD_LBUTTONDBLCLK,
                                WM_GRPMOD_LBUTTONUP,   WM_GRPMOD_RBUTTONDOWN, WM_GRPMOD_RBUTTONDBLCLK,
                                WM_GRPMOD_RBUTTONUP,   WM_GRPMOD_MBUTTONDOWN, WM_GRPMOD_MBUTTONDBLCLK,
                                WM_GRPMOD_MBUTTONUP,   WM_GRPMOD_MOUSEMOVE};
  ASSERT_EQ(messages(), expected);
  // The graph sits at (10, 20) in its parent, so (30, 40) arrives as (40, 60). The last message is
  // left out because the move happened elsewhere.
  for (size_t i = 0; i + 1 < posted.size(); ++i) EXPECT_EQ(posted[i].l, at(40, 60)) << i;
  EXPECT_EQ(posted[10].l, at(-5, 25));  // x modulo 65536
  EXPECT_EQ(posted[0].w, WPARAM{GRPMOD_MK_LBUTTON});
  EXPECT_EQ(posted[1].w, WPARAM{0});
  EXPECT_EQ(posted[4].w, WPARAM{GRPMOD_MK_RBUTTON | GRPMOD_MK_SHIFT});
  EXPECT_EQ(posted[7].w, WPARAM{GRPMOD_MK_MBUTTON | GRPMOD_MK_CONTROL});
}

TEST_F(Mouse, DragMovesABoundCursorFromPointToPoint) {
  HWND g = spectrum();
  int c = GRPMOD_AddCursor(g, 0, GRPMOD_AXIS_X, 20);
  const RECT p = ctrl(g)->plot().plotRect();
  const int renders = ctrl(g)->renderCount();
  int mid = (p.top + p.bottom) / 2;
  int col = ctrl(g)->plot().cursor(c)->drawnPixel;
  press(g, QPoint(col + 1, mid));  // within one pixel of the line
  // Rounds to the nearest pixel column, relying on the X axis spanning exactly 0 to 100.
  auto pixelOf = [&](double v) { return p.left + static_cast<int>(std::floor(v * (p.right - p.left) / 100 + 0.5)); };
  // The cursor is bound to series 0, so it takes the nearest point's X: 50.3 gives 50, and 70.6
  // below gives 71.
  moveHeld(g, QPoint(pixelOf(50.3), mid + 30));
  EXPECT_DOUBLE_EQ(GRPMOD_GetCursorPosition(g, c), 50);
  moveHeld(g, QPoint(pixelOf(70.6), mid));
  EXPECT_DOUBLE_EQ(GRPMOD_GetCursorPosition(g, c), 71);
  EXPECT_EQ(GRPMOD_GetCursorIndex(g, c), 71);
  release(g, QPoint(pixelOf(70.6), mid));
  moveHeld(g, QPoint(pixelOf(10), mid));  // the drag ended with the release
  EXPECT_DOUBLE_EQ(GRPMOD_GetCursorPosition(g, c), 71);
  EXPECT_EQ(ctrl(g)->renderCount(), renders);  // the series were not drawn again
  pump();
  EXPECT_EQ(messages(), (std::vector<UINT>{WM_GRPMOD_LBUTTONDOWN, WM_GRPMOD_MOUSEMOVE, WM_GRPMOD_MOUSEMOVE,
                                           WM_GRPMOD_LBUTTONUP, WM_GRPMOD_MOUSEMOVE}));

  // A move without the left button ends a drag as the release does; a press away from
  // every cursor grabs nothing.
  press(g, QPoint(pixelOf(71), mid));
  // No button in the held state means the release was missed; the held move that follows must not
  // pick the cursor up again.
  send(g, QEvent::MouseMove, QPoint(pixelOf(30), mid), Qt::NoButton, Qt::NoButton);
  moveHeld(g, QPoint(pixelOf(40), mid));
  EXPECT_DOUBLE_EQ(GRPMOD_GetCursorPosition(g, c), 71);
  release(g, QPoint(pixelOf(40), mid));
  press(g, QPoint(pixelOf(5), mid));
  moveHeld(g, QPoint(pixelOf(6), mid));
  release(g, QPoint(pixelOf(6), mid));
  EXPECT_DOUBLE_EQ(GRPMOD_GetCursorPosition(g, c), 71);
  // Leaving the window while dragging releases the cursor.
  press(g, QPoint(pixelOf(71), mid));
  moveHeld(g, QPoint(-3, mid));
  moveHeld(g, QPoint(pixelOf(90), mid));
  EXPECT_DOUBLE_EQ(GRPMOD_GetCursorPosition(g, c), 71);
  release(g, QPoint(pixelOf(90), mid));
}

TEST_F(Mouse, HorizontalCursorDragsAlongY) {
  HWND g = spectrum();
  // Series -1 binds the cursor to no series, so the drag below follows the pixel row without
  // snapping to a point.
  int c = GRPMOD_AddCursor(g, -1, GRPMOD_AXIS_Y, 0.0);
  const RECT p = ctrl(g)->plot().plotRect();
  int row = ctrl(g)->plot().cursor(c)->drawnPixel;
  press(g, QPoint(100, row));
  moveHeld(g, QPoint(100, p.top + 1));
  release(g, QPoint(100, p.top + 1));
  double mn, mx;
  GRPMOD_GetFixedScale(g, 1, &mn, &mx);
  // Row top + 1 is height - 1 pixels above the bottom edge; in a plot 200 rows high that is
  // 199/200 of the range above mn.
  EXPECT_NEAR(GRPMOD_GetCursorPosition(g, c), mn + (p.bottom - p.top - 1) * (mx - mn) / (p.bottom - p.top), 1e-9);
}

TEST_F(Mouse, ZoomBands) {
  struct Case {
    const char* name;
    bool reverseY;
    int dx0, dy0, dx1, dy1;  // band corners relative to the plot's top-left corner
    bool zooms;
  } cases[] = {
      {"100 by 50 inside", false, 150, 80, 50, 30, true},  // drawn up and to the left
      {"5 by 40", false, 20, 20, 25, 60, false},
      {"crossing the frame", false, -5, 20, 100, 80, false},
      {"reversed Y near the top", true, 20, 5, 150, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one message list, so leftovers from the previous graph must go.
    posted.clear();
    HWND g = spectrum();
    GRPMOD_ReverseScale(g, 1, c.reverseY);
    paint(g);
    EXPECT_EQ(GRPMOD_SetZoomTracker(g, 1), 1);
    const RECT p = ctrl(g)->plot().plotRect();
    double x0, x1, y0, y1;
    // Taken before the drag, because the zoom replaces these ranges and the expected values are
    // computed from the old ones.
    GRPMOD_GetFixedScale(g, 0, &x0, &x1);
    GRPMOD_GetFixedScale(g, 1, &y0, &y1);
    QPoint a(p.left + c.dx0, p.top + c.dy0), b(p.left + c.dx1, p.top + c.dy1);
    press(g, a);
    moveHeld(g, (a + b) / 2);
    moveHeld(g, b);
    release(g, b);
    pump();
    const LPARAM releasedAt = at(b.x() + 10, b.y() + 20);
    if (c.zooms) {
      // While the tracker is on, the moves and the release post no messages of their own. The
      // button-down message follows the zoom message and carries the release point, not the press
      // point.
      ASSERT_EQ(messages(), (std::vector<UINT>{WM_GRPMOD_ZOOM, WM_GRPMOD_LBUTTONDOWN}));
      EXPECT_EQ(posted[0].w, WPARAM{0});
      EXPECT_EQ(posted[0].l, static_cast<LPARAM>(g));
      EXPECT_EQ(posted[1].l, releasedAt);
      EXPECT_EQ(GRPMOD_GetAutoScale(g, 0), 0);
      EXPECT_EQ(GRPMOD_GetAutoScale(g, 1), 0);
      QRect band = QRect(a, b).normalized();
      double w = p.right - p.left, h = p.bottom - p.top;
      double ex0 = x0 + (band.left() - p.left) * (x1 - x0) / w;
      // The far edge is the near edge plus the distance between the corners, 150 - 50 = 100 pixels
      // in the first case, which avoids depending on how QRect counts its edge pixels.
      double ex1 = x0 + (band.left() + std::abs(b.x() - a.x()) - p.left) * (x1 - x0) / w;
      int yTop = band.top(), yBottom = band.top() + std::abs(b.y() - a.y());
      auto valueY = [&](int y) { return y0 + (c.reverseY ? y - p.top : p.bottom - y) * (y1 - y0) / h; };
      double nx0, nx1, ny0, ny1;
      GRPMOD_GetFixedScale(g, 0, &nx0, &nx1);
      GRPMOD_GetFixedScale(g, 1, &ny0, &ny1);
      EXPECT_NEAR(nx0, ex0, 1e-9);
      EXPECT_NEAR(nx1, ex1, 1e-9);
      // The range is stored low value first whichever way the axis runs, hence min and max over
      // the two band edges.
      EXPECT_NEAR(ny0, std::min(valueY(yTop), valueY(yBottom)), 1e-9);
      EXPECT_NEAR(ny1, std::max(valueY(yTop), valueY(yBottom)), 1e-9);
      if (c.reverseY) {
        EXPECT_LT(ny1, (y0 + y1) / 2);  // the top of a reversed axis holds the low values
      }
    } else {
      EXPECT_EQ(messages(), (std::vector<UINT>{WM_GRPMOD_LBUTTONDOWN}));
      EXPECT_EQ(GRPMOD_GetAutoScale(g, 0), 1);
      EXPECT_EQ(GRPMOD_GetAutoScale(g, 1), 1);
    }
    GRPMOD_DestroyGraph(g);
  }
}

}  // namespace
