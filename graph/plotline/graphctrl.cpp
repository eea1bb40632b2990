/*
 * Runs the window of one graph: paintEvent draws the plot into a cached image when it has to and
 * lays cursors, marks and the zoom band over it. A left press either starts a band or tries to
 * grab a cursor, and later moves and the release act on whichever is under way. Changes of the
 * overlay go through repaintOverlay, whose pending region lets the next paint reuse the cached
 * image. Mouse messages go to the parent handle in the parent's coordinates; while a band is drawn
 * they are held back, and its press is posted at the end.
 */
#include "graphctrl.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "graph/kit/control_kit.h"
#include "platform/window.h"

namespace orvex::plotline {

namespace plat = orvex::platform;

// Bands smaller than this in either direction are not zoomed into.
constexpr int kMinBand = 10;

WPARAM keyFlags(const QMouseEvent* e) {
  WPARAM f = 0;
  // buttons() is the state after the event: a press includes its own button, a release no longer
  // does.
  Qt::MouseButtons b = e->buttons();
  if (b & Qt::LeftButton) f |= GRPMOD_MK_LBUTTON;
  if (b & Qt::RightButton) f |= GRPMOD_MK_RBUTTON;
  if (b & Qt::MiddleButton) f |= GRPMOD_MK_MBUTTON;
  if (e->modifiers() & Qt::ShiftModifier) f |= GRPMOD_MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) f |= GRPMOD_MK_CONTROL;
  return f;
}

GraphCtrl::GraphCtrl(QWidget* parent, UINT id, HWND parentHandle) : QWidget(parent), parent_(parentHandle) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt reports moves only while a button is down, and the pointer shape could
  // not change over a cursor line.
  setMouseTracking(true);
  setProperty("controlId", id);
  hwnd_ = plat::registerWindow(this, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
}

GraphCtrl::~GraphCtrl() {
  plot_.reset();
  if (hwnd_) plat::unregisterWindow(hwnd_);
}

void GraphCtrl::invalidate() { update(); }

void GraphCtrl::repaintOverlay(const QRegion& r) {
  // repaint() paints before it returns, so that paint uses up the region recorded here. A hidden
  // window gets no paint, and the region would stay behind.
  if (r.isEmpty() || !isVisible()) return;
  overlayPending_ += r;
  repaint(r);
}

bool GraphCtrl::moveTo(int left, int top, int right, int bottom) {
  setGeometry(left, top, right - left, bottom - top);
  update();
  return true;
}

void GraphCtrl::paintEvent(QPaintEvent* e) {
  QSize size = this->size();
  if (size.isEmpty()) return;
  // A pixel to paint outside the pending overlay means a request for more than the overlay, such
  // as update(), so the picture is drawn again. Otherwise the cached one serves, which keeps drags
  // quick.
  bool full = cache_.size() != size || !(e->region() - overlayPending_).isEmpty();
  overlayPending_ = QRegion();
  if (full) {
    if (cache_.size() != size) cache_ = QImage(size, QImage::Format_RGB32);
    plot_.drawScreen(cache_);
    ++renders_;
  }
  QPainter p(this);
  p.drawImage(0, 0, cache_);
  plot_.drawOverlay(p);
  if (banding_) {
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 0, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bandRect());
  }
}

QRect GraphCtrl::bandRect() const { return QRect(bandStart_, bandEnd_).normalized(); }

void GraphCtrl::post(UINT msg, WPARAM flags, QPoint pos) {
  QPoint q = mapToParent(pos);
  plat::postMessage(parent_, msg, flags, graphkit::packPoint(q.x(), q.y()));
}

void GraphCtrl::setPointer(int axis) {
  setCursor(axis == 0 ? Qt::SizeHorCursor : (axis == 1 ? Qt::SizeVerCursor : Qt::ArrowCursor));
}

void GraphCtrl::mousePressEvent(QMouseEvent* e) {
  QPoint pt = e->position().toPoint();
  switch (e->button()) {
    case Qt::LeftButton:
      if (zoomTracker_) {
        // The band follows the mouse until the release, which ends it (endBand).
        banding_ = true;
        bandStart_ = bandEnd_ = pt;
        // Kept because the delayed press message must carry the keys held at the press, not those
        // at the release.
        bandFlags_ = keyFlags(e);
        return;
      }
      grabbed_ = plot_.cursorAt(pt.x(), pt.y());
      if (const Cursor* c = plot_.cursor(grabbed_)) setPointer(c->axis);
      post(WM_GRPMOD_LBUTTONDOWN, keyFlags(e), pt);
      break;
    case Qt::RightButton: post(WM_GRPMOD_RBUTTONDOWN, keyFlags(e), pt); break;
    case Qt::MiddleButton: post(WM_GRPMOD_MBUTTONDOWN, keyFlags(e), pt); break;
    default: break;
  }
}

void GraphCtrl::endBand(QPoint pos) {
  QRect old = bandRect().adjusted(-1, -1, 1, 1);
  // Cleared before the repaint, which runs paintEvent at once and would draw the band again.
  banding_ = false;
  repaintOverlay(old);
  QRect b = bandRect();
  int width = std::abs(bandEnd_.x() - bandStart_.x()), height = std::abs(bandEnd_.y() - bandStart_.y());
  if (width > 0 && height > 0) {
    // A band of 10 by 10 pixels is the smallest that zooms. A click without movement has no width
    // or height and skips this block.
    if (width < kMinBand || height < kMinBand) {
      invalidate();
    } else {
      RECT band{b.left(), b.top(), b.left() + width, b.top() + height};
      bool zoomed = plot_.zoomToRect(band);
      invalidate();
      if (zoomed) plat::postMessage(parent_, WM_GRPMOD_ZOOM, 0, static_cast<LPARAM>(hwnd_));
    }
  }
  // The press is reported once the band is over, at the position of its last message.
  post(WM_GRPMOD_LBUTTONDOWN, bandFlags_, pos);
}

void GraphCtrl::mouseReleaseEvent(QMouseEvent* e) {
  QPoint pt = e->position().toPoint();
  switch (e->button()) {
    case Qt::LeftButton:
      if (banding_) {
        bandEnd_ = pt;
        endBand(pt);
        return;
      }
      grabbed_ = -1;
      setPointer(-1);
      post(WM_GRPMOD_LBUTTONUP, keyFlags(e), pt);
      break;
    case Qt::RightButton: post(WM_GRPMOD_RBUTTONUP, keyFlags(e), pt); break;
    case Qt::MiddleButton: post(WM_GRPMOD_MBUTTONUP, keyFlags(e), pt); break;
    default: break;
  }
}

void GraphCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
  QPoint pt = e->position().toPoint();
  switch (e->button()) {
    case Qt::LeftButton: post(WM_GRPMOD_LBUTTONDBLCLK, keyFlags(e), pt); break;
    case Qt::RightButton: post(WM_GRPMOD_RBUTTONDBLCLK, keyFlags(e), pt); break;
    case Qt::MiddleButton: post(WM_GRPMOD_MBUTTONDBLCLK, keyFlags(e), pt); break;
    default: break;
  }
}

void GraphCtrl::mouseMoveEvent(QMouseEvent* e) {
  QPoint pt = e->position().toPoint();
  if (banding_) {
    // The old outline and the new one are both repainted, so that the cached picture covers the
    // band's last place.
    QRegion dirty = bandRect().adjusted(-1, -1, 1, 1);
    bandEnd_ = pt;
    dirty += bandRect().adjusted(-1, -1, 1, 1);
    repaintOverlay(dirty);
    return;
  }
  if (grabbed_ != -1 && !(e->buttons() & Qt::LeftButton)) {
    grabbed_ = -1;  // the button came up unseen: the drag is over
    setPointer(-1);
  }
  // Qt keeps sending moves to the pressed widget when the mouse has left it. Leaving the window
  // ends a cursor drag, and the cursor stays at its last place.
  bool inside = pt.x() >= 0 && pt.y() >= 0 && pt.x() < width() && pt.y() < height();
  if (inside) {
    if (grabbed_ != -1) {
      QRegion dirty;
      plot_.dragCursor(grabbed_, pt.x(), pt.y(), &dirty);
      repaintOverlay(dirty);
      const Cursor* c = plot_.cursor(grabbed_);
      setPointer(c ? c->axis : -1);
    } else {
      const Cursor* c = plot_.cursor(plot_.cursorAt(pt.x(), pt.y()));
      setPointer(c ? c->axis : -1);
    }
  } else if (grabbed_ != -1) {
    grabbed_ = -1;
    setPointer(-1);
  }
  post(WM_GRPMOD_MOUSEMOVE, keyFlags(e), pt);
}

}  // namespace orvex::plotline
