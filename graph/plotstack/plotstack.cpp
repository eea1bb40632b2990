// libPlotstack.so: the graph module of series of curves in an oblique projection
// (GRPMOD_TYPE_3D).
#include "orvex/plotstack.h"

#include <QPainter>

#include "graph/kit/control_kit.h"
#include "stack_control.h"

namespace {

using orvex::plotstack::StackGraphCtrl;
using orvex::plotstack::StackPlot;
namespace kit = orvex::graphkit;

// Built on first use; the exported calls create, find and destroy their graphs through this one
// list.
kit::Registry<StackGraphCtrl>& registry() {
  static kit::Registry<StackGraphCtrl> list;
  return list;
}

// Runs change on the plot of a live graph and invalidates the control: 1, or 0 for an
// unknown graph.
template <class Change>
BOOL changeGraph(HWND graph, Change change) {
  return registry().apply(graph, [&](StackGraphCtrl& c) {
    change(c.plot());
    c.update();
    return 1;
  });
}

}  // namespace

extern "C" {

ORVEX_EXPORT int GRPMOD_GetModuleType(void) { return GRPMOD_TYPE_3D; }

ORVEX_EXPORT int GRPMOD_GetDLLVersion(char* buffer, int size) { return kit::copyVersionText(buffer, size, "1.0"); }

ORVEX_EXPORT int GRPMOD_GetDLLDate(char* buffer, int size) { return kit::copyVersionText(buffer, size, "Oct 17 2005"); }

ORVEX_EXPORT HWND GRPMOD_CreateGraph(HWND parent, const RECT* rect, UINT id, int reserved) {
  StackGraphCtrl* c = registry().create(parent, rect);
  return c ? c->handle() : 0;
}

ORVEX_EXPORT BOOL GRPMOD_DestroyGraph(HWND graph) { return registry().destroy(graph) ? 1 : 0; }

// Drops the slices and also empties the units and titles; GRPMOD_DeleteAllGraph keeps those texts.
ORVEX_EXPORT BOOL GRPMOD_ClearGraph(HWND graph) {
  return changeGraph(graph, [](StackPlot& p) { p.clear(); });
}

ORVEX_EXPORT BOOL GRPMOD_DeleteAllGraph(HWND graph) {
  return changeGraph(graph, [](StackPlot& p) { p.deleteAll(); });
}

ORVEX_EXPORT BOOL GRPMOD_PrintGraph(HWND graph, GRPMOD_DC dc, int left, int top, int right, int bottom) {
  auto* painter = reinterpret_cast<QPainter*>(dc);
  // dc is the address of a QPainter that has already begun painting on its device.
  if (!painter || !painter->isActive()) return 0;
  return registry().apply(graph, [&](StackGraphCtrl& c) {
    // With printing set, the scene goes straight into this painter in its own coordinates, and the
    // font is sized from the rectangle.
    c.plot().draw(*painter, RECT{left, top, right, bottom}, true);
    return 1;
  });
}

ORVEX_EXPORT BOOL GRPMOD_UpdateGraph(HWND graph, int left, int top, int right, int bottom) {
  return registry().apply(graph, [&](StackGraphCtrl& c) {
    // right and bottom are one past the last pixel: 10 to 310 makes a control 300 wide.
    c.setGeometry(left, top, right - left, bottom - top);
    c.update();
    return 1;
  });
}

// Sets the flag on the slices present at the time of the call.
ORVEX_EXPORT BOOL GRPMOD_SetShowGraphs(HWND graph, BOOL show) {
  return changeGraph(graph, [&](StackPlot& p) { p.setShowSlices(show != 0); });
}

// The axis units go on and off together with the scales.
ORVEX_EXPORT BOOL GRPMOD_SetShowScales(HWND graph, BOOL show) {
  return changeGraph(graph, [&](StackPlot& p) { p.setShowScales(show != 0); });
}

ORVEX_EXPORT BOOL GRPMOD_SetShowLabels(HWND graph, BOOL show) {
  return changeGraph(graph, [&](StackPlot& p) { p.setShowLabels(show != 0); });
}

// A code the plot does not know changes no text, yet the result for a live graph is still 1.
ORVEX_EXPORT BOOL GRPMOD_SetLabel(HWND graph, int which, const char* text) {
  return changeGraph(graph, [&](StackPlot& p) { p.setLabel(which, kit::textFrom(text)); });
}

// The pen goes to the slices already present and to those added later.
ORVEX_EXPORT BOOL GRPMOD_SetGraphStyle(HWND graph, int, int penStyle, int width, COLORREF colour) {
  return changeGraph(graph, [&](StackPlot& p) { p.setSlicePen(penStyle, width, colour); });
}

ORVEX_EXPORT BOOL GRPMOD_SetAutoScale(HWND, int, BOOL) { return 0; }

// A live graph answers 1 because the ranges are worked out from the slices at each drawing.
ORVEX_EXPORT BOOL GRPMOD_GetAutoScale(HWND graph, int) { return registry().find(graph) ? 1 : 0; }

ORVEX_EXPORT BOOL GRPMOD_SetFixedScale(HWND, int, double, double) { return 0; }

ORVEX_EXPORT BOOL GRPMOD_GetFixedScale(HWND, int, double*, double*) { return 0; }

ORVEX_EXPORT BOOL GRPMOD_SetJapanese(BOOL) { return 1; }

// The plot keeps the two pointers, not the values, so x and y must stay valid until the slice is
// deleted. The result is the slice's id, or -1 for an unknown graph or a null array with n above
// 0. No repaint is requested here, so the slice shows with the next one.
ORVEX_EXPORT int GRPMOD_Add3DGraph(HWND graph, const double* x, const double* y, int n, double depth) {
  StackGraphCtrl* c = registry().find(graph);
  return c ? c->plot().addSlice(x, y, n, depth) : -1;
}

// Axis code 3 sets the same unit as GRPMOD_AXIS_X.
ORVEX_EXPORT BOOL GRPMOD_SetUnit(HWND graph, int axis, const char* text) {
  return changeGraph(graph, [&](StackPlot& p) { p.setUnit(axis, kit::textFrom(text)); });
}

ORVEX_EXPORT BOOL GRPMOD_SetTitle(HWND graph, const char* text) {
  return changeGraph(graph, [&](StackPlot& p) { p.setTitle(kit::textFrom(text)); });
}

}  // extern "C"
