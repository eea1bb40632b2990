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

class GraphCtrl;

class GraphWidget : public QWidget {
 public:
  GraphWidget(GraphCtrl* ctrl, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  GraphCtrl* ctrl_;
};

class GraphCtrl {
 public:
  GraphCtrl() = default;
  ~GraphCtrl();
  GraphCtrl(const GraphCtrl&) = delete;
  GraphCtrl& operator=(const GraphCtrl&) = delete;

  // Creates the window as a child of the parent window at r (parent client coordinates).
  bool create(HWND parent, const RECT& r, UINT id);
  HWND handle() const { return hwnd_; }
  bool hasWindow() const { return !widget_.isNull(); }
  QWidget* widget() const { return widget_.data(); }
  GraphPlot& plot() { return plot_; }

  // The whole window is drawn anew by the next paint.
  void invalidate();
  // Repaints only the given pixels from the cached picture with the overlay over it.
  void repaintOverlay(const QRegion& r);
  bool moveTo(int left, int top, int right, int bottom);
  void setZoomTracker(bool on) { zoomTracker_ = on; }
  // How many times the picture itself (frame, scales, series) was drawn.
  int renderCount() const { return renders_; }

  // Event handling of the window.
  void paint(QWidget* w, QPaintEvent* e);
  void press(QMouseEvent* e);
  void release(QMouseEvent* e);
  void doubleClick(QMouseEvent* e);
  void move(QMouseEvent* e);

 private:
  void post(UINT msg, WPARAM flags, QPoint pos);
  void setPointer(int axis);
  void endBand(QPoint pos);
  QRect bandRect() const;

  GraphPlot plot_;
  QPointer<GraphWidget> widget_;
  HWND hwnd_ = 0;
  HWND parent_ = 0;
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
