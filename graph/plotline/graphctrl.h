// The window of one 2-D graph: a child widget that shows the plot from a cached picture
// with cursors, marks and the zoom band drawn over it, turns the mouse into cursor drags
// and zooms, and posts every mouse event to its parent window.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include "orvex/grpmod.h"
#include "plot.h"

class QMouseEvent;
class QPaintEvent;

namespace orvex::plotline {

// The control is its window: the module's registry (graphkit::Registry) creates it as a
// child of the caller's window and forgets it once its parent has destroyed it.
class GraphCtrl : public QWidget {
 public:
  // parentHandle: the caller's window that parent stands for; the notifications go there.
  GraphCtrl(QWidget* parent, UINT id, HWND parentHandle);
  ~GraphCtrl() override;
  GraphCtrl(const GraphCtrl&) = delete;
  GraphCtrl& operator=(const GraphCtrl&) = delete;

  HWND handle() const { return hwnd_; }
  QWidget* widget() { return this; }
  GraphPlot& plot() { return plot_; }

  // The whole window is drawn anew by the next paint.
  void invalidate();
  // Repaints only the given pixels from the cached picture with the overlay over it.
  void repaintOverlay(const QRegion& r);
  bool moveTo(int left, int top, int right, int bottom);
  void setZoomTracker(bool on) { zoomTracker_ = on; }
  // How many times the picture itself (frame, scales, series) was drawn.
  int renderCount() const { return renders_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void post(UINT msg, WPARAM flags, QPoint pos);
  void setPointer(int axis);
  void endBand(QPoint pos);
  QRect bandRect() const;

  GraphPlot plot_;
  HWND parent_ = 0;
  HWND hwnd_ = 0;
  int grabbed_ = -1;
  bool zoomTracker_ = false;
  bool banding_ = false;
  QPoint bandStart_, bandEnd_;
  WPARAM bandFlags_ = 0;
  QImage cache_;
  QRegion overlayPending_;
  int renders_ = 0;
};

// The key flags of a mouse event as MK_ bits.
WPARAM keyFlags(const QMouseEvent* e);

}  // namespace orvex::plotline
