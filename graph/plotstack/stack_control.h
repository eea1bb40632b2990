// The Plotstack graph control: a child window that owns one StackPlot and paints it.
#pragma once

#include "graph/kit/control_kit.h"
#include "stack_plot.h"

namespace orvex::plotstack {

class StackGraphCtrl : public orvex::graphkit::GraphControl {
 public:
  explicit StackGraphCtrl(QWidget* parent) : GraphControl(parent) {}
  StackPlot& plot() { return plot_; }

 protected:
  void paintGraph(QPainter& painter, const QRect& client) override {
    plot_.draw(painter, RECT{client.left(), client.top(), client.right() + 1, client.bottom() + 1}, false);
  }

 private:
  StackPlot plot_;
};

}  // namespace orvex::plotstack
