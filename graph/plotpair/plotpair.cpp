// libPlotpair.so: the graph module of XY and chromaticity diagrams (GRPMOD_TYPE_XY).
#include "orvex/plotpair.h"

#include <QPainter>

#include "graph/kit/control_kit.h"
#include "xy_control.h"

namespace {

using orvex::plotpair::Axis;
using orvex::plotpair::XYGraphCtrl;
using orvex::plotpair::XYGraphPlot;
namespace kit = orvex::graphkit;

// Exports the C interface of the XY diagram module over one shared registry of controls. Calls
// find the control by its handle and act on its plot, with 0 as the usual answer for an unknown
// graph and -1 from the calls that add entries. Changes sent through markingChange or a successful
// addEntry mark the plot and repaint the control, while the remaining setters only store the value
// or return the plot's own answer. Scaling is automatic throughout, so the fixed-scale calls are
// refused.
kit::Registry<XYGraphCtrl>& registry() {
  static kit::Registry<XYGraphCtrl> list;
  return list;
}

// fn(control) for a live graph, 0 for an unknown one.
template <class Fn>
BOOL withGraph(HWND graph, Fn fn) {
  return registry().apply(graph, fn);
}

// Stores a change that marks the plot and repaints the control.
template <class Fn>
BOOL markingChange(HWND graph, Fn change) {
  // The change comes first, so the repaint finds the plot already updated and marked. A live graph
  // answers 1 even if the change had nothing to act on.
  return withGraph(graph, [&](XYGraphCtrl& c) {
    change(c.plot());
    c.markAndRepaint();
    return 1;
  });
}

// The id of a new entry, -1 for an unknown graph or an add in the wrong family.
template <class Add>
int addEntry(HWND graph, Add add) {
  // Uses find instead of withGraph, whose 0 for an unknown graph would look like a valid id here.
  XYGraphCtrl* c = registry().find(graph);
  if (!c) return -1;
  int id = add(c->plot());
  // An id of 0 is a success. A negative one means nothing was added, so the plot is neither marked
  // nor repainted.
  if (id >= 0) c->markAndRepaint();
  return id;
}

// Validity depends on the diagram the plot has at the moment, so a code has to be checked again
// after the diagram changes.
bool validCode(XYGraphCtrl& c, int axis) {
  return orvex::plotpair::axisFromCode(c.plot().diagram(), axis) != Axis::None;
}

}  // namespace

extern "C" {

ORVEX_EXPORT int GRPMOD_GetModuleType(void) { return GRPMOD_TYPE_XY; }

ORVEX_EXPORT int GRPMOD_GetDLLVersion(char* buffer, int size) {
  return kit::copyVersionText(buffer, size, "Version 1.0.0");
}

ORVEX_EXPORT int GRPMOD_GetDLLDate(char* buffer, int size) {
  return kit::copyVersionText(buffer, size, "Fri Nov 30 14:08:31 JST 2001");
}

// id is not used by this module.
ORVEX_EXPORT HWND GRPMOD_CreateGraph(HWND parent, const RECT* rect, UINT id, int diagram) {
  XYGraphCtrl* c = registry().create(parent, rect);
  if (!c) return 0;
  // Set before the handle is given out, so the caller's first call already meets the chosen
  // diagram.
  c->plot().setInitialDiagram(diagram);
  return c->handle();
}

ORVEX_EXPORT BOOL GRPMOD_DestroyGraph(HWND graph) { return registry().destroy(graph) ? 1 : 0; }

ORVEX_EXPORT BOOL GRPMOD_ClearGraph(HWND graph) {
  // The comma operator discards the result of reset and makes the lambda answer 1.
  return withGraph(graph, [](XYGraphCtrl& c) { return c.plot().reset(), 1; });
}

ORVEX_EXPORT BOOL GRPMOD_DeleteAllGraph(HWND graph) {
  return withGraph(graph, [](XYGraphCtrl& c) { return c.plot().deleteAll(), 1; });
}

ORVEX_EXPORT BOOL GRPMOD_PrintGraph(HWND graph, GRPMOD_DC dc, int left, int top, int right, int bottom) {
  auto* painter = reinterpret_cast<QPainter*>(dc);
  // Checked before the graph is looked up, so an unusable painter answers 0 even for a live graph.
  if (!painter || !painter->isActive()) return 0;
  return withGraph(graph, [&](XYGraphCtrl& c) {
    // The final true sets this drawing apart from the control's own painting, which passes false.
    return c.plot().draw(*painter, RECT{left, top, right, bottom}, true), 1;
  });
}

ORVEX_EXPORT BOOL GRPMOD_UpdateGraph(HWND graph, int left, int top, int right, int bottom) {
  return withGraph(graph, [&](XYGraphCtrl& c) {
    // right and bottom are exclusive: left 10 and right 110 give a width of 100, covering pixels
    // 10 to 109.
    c.setGeometry(left, top, right - left, bottom - top);
    c.markAndRepaint();
    return 1;
  });
}

ORVEX_EXPORT BOOL GRPMOD_SetShowGraphs(HWND graph, BOOL show) {
  return markingChange(graph, [&](XYGraphPlot& p) { p.setAllVisible(show != 0); });
}

ORVEX_EXPORT BOOL GRPMOD_SetShowScales(HWND graph, BOOL show) {
  return markingChange(graph, [&](XYGraphPlot& p) { p.setShowScales(show != 0); });
}

ORVEX_EXPORT BOOL GRPMOD_SetShowLabels(HWND graph, BOOL show) {
  return markingChange(graph, [&](XYGraphPlot& p) { p.setShowLabels(show != 0); });
}

ORVEX_EXPORT BOOL GRPMOD_SetTitle(HWND graph, const char* text) {
  return withGraph(graph, [&](XYGraphCtrl& c) { return c.plot().setTitle(kit::textFrom(text)), 1; });
}

ORVEX_EXPORT BOOL GRPMOD_SetUnit(HWND graph, int axis, const char* text) {
  // The raw axis code goes to the plot without validCode, and the plot's result is the answer.
  // GRPMOD_SetLabel does the same.
  return withGraph(graph, [&](XYGraphCtrl& c) { return c.plot().setUnit(axis, kit::textFrom(text)); });
}

ORVEX_EXPORT BOOL GRPMOD_SetLabel(HWND graph, int axis, const char* text) {
  return withGraph(graph, [&](XYGraphCtrl& c) { return c.plot().setLabel(axis, kit::textFrom(text)); });
}

ORVEX_EXPORT BOOL GRPMOD_SetGraphStyle(HWND graph, int id, int penStyle, int width, COLORREF colour) {
  return withGraph(graph, [&](XYGraphCtrl& c) { return c.plot().setEntryPen(id, penStyle, width, colour); });
}

ORVEX_EXPORT BOOL GRPMOD_SetAutoScale(HWND graph, int axis, BOOL on) {
  // Only exactly 1 is accepted; 0 is refused because automatic scaling cannot be turned off, and
  // so is another non-zero value such as 2.
  if (on != 1) return 0;
  return withGraph(graph, [&](XYGraphCtrl& c) {
    if (!validCode(c, axis)) return 0;
    c.markAndRepaint();  // the automatic flags are always set
    return 1;
  });
}

ORVEX_EXPORT BOOL GRPMOD_GetAutoScale(HWND graph, int axis) {
  // Any axis valid for the current diagram reports 1, as there is no manual state to tell apart.
  return withGraph(graph, [&](XYGraphCtrl& c) { return validCode(c, axis) ? 1 : 0; });
}

ORVEX_EXPORT BOOL GRPMOD_SetFixedScale(HWND, int, double, double) { return 0; }

// Neither pointer is written, so a caller must not read its variables after the 0.
ORVEX_EXPORT BOOL GRPMOD_GetFixedScale(HWND, int, double*, double*) { return 0; }

ORVEX_EXPORT BOOL GRPMOD_SetJapanese(BOOL) { return 1; }

ORVEX_EXPORT int GRPMOD_AddXYGraph(HWND graph, double x, double y) {
  return addEntry(graph, [&](XYGraphPlot& p) { return p.addPoint(x, y); });
}

ORVEX_EXPORT int GRPMOD_AddLuvGraph(HWND graph, double lightness, double x, double y) {
  return addEntry(graph, [&](XYGraphPlot& p) { return p.addLightnessPair(lightness, x, y); });
}

// Answers 1 and repaints for a live graph even when id names no entry.
ORVEX_EXPORT BOOL GRPMOD_DeleteGraph(HWND graph, int id) {
  return markingChange(graph, [&](XYGraphPlot& p) { p.deleteEntry(id); });
}

ORVEX_EXPORT BOOL GRPMOD_SetShowGrid(HWND graph, BOOL show) {
  return markingChange(graph, [&](XYGraphPlot& p) { p.setShowGrid(show != 0); });
}

// Returns the plot's answer and requests no repaint here. Later axis checks use the diagram the
// plot then holds.
ORVEX_EXPORT BOOL GRPMOD_SetXYGraphStyle(HWND graph, int diagram, int observer) {
  return withGraph(graph, [&](XYGraphCtrl& c) { return c.plot().setDiagram(diagram, observer); });
}

}  // extern "C"
