// The Plotpair graph control: a child window that owns one XYGraphPlot and paints it.
#pragma once

#include "graph/kit/control_kit.h"
#include "xy_plot.h"

namespace orvex::plotpair {

class XYGraphCtrl : public orvex::graphkit::GraphControl {
 public:
  explicit XYGraphCtrl(QWidget* parent) : GraphControl(parent) {}
  XYGraphPlot& plot() { return plot_; }
  // Marks the plot and invalidates the whole control.
  void markAndRepaint() {
    plot_.mark();
    update();
  }

 protected:
  void paintGraph(QPainter& painter, const QRect& client) override {
    plot_.draw(painter, RECT{client.left(), client.top(), client.right() + 1, client.bottom() + 1}, false);
  }

 private:
  XYGraphPlot plot_;
};

}  // namespace orvex::plotpair
