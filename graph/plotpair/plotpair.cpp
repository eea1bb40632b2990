// libPlotpair.so: the graph module of XY and chromaticity diagrams (GRPMOD_TYPE_XY).
#include "orvex/plotpair.h"

#include <QPainter>

#include "kit/control_kit.h"
#include "xy_control.h"

namespace {

using orvex::plotpair::Axis;
using orvex::plotpair::XYGraphCtrl;
namespace kit = orvex::graphkit;

kit::Registry<XYGraphCtrl>& registry() {
  static kit::Registry<XYGraphCtrl> list;
  return list;
}

XYGraphCtrl* find(HWND graph) { return registry().find(graph); }

}  // namespace

extern "C" {

ORVEX_EXPORT int GRPMOD_GetModuleType(void) { return GRPMOD_TYPE_XY; }

ORVEX_EXPORT int GRPMOD_GetDLLVersion(char* buffer, int size) {
  return kit::copyVersionText(buffer, size, "Version 1.0.0");
}

ORVEX_EXPORT int GRPMOD_GetDLLDate(char* buffer, int size) {
  return kit::copyVersionText(buffer, size, "Fri Nov 30 14:08:31 JST 2001");
}

ORVEX_EXPORT HWND GRPMOD_CreateGraph(HWND parent, const RECT* rect, UINT id, int diagram) {
  XYGraphCtrl* c = registry().create(parent, rect);
  if (!c) return 0;
  c->plot().setInitialDiagram(diagram);
  return c->handle();
}

ORVEX_EXPORT BOOL GRPMOD_DestroyGraph(HWND graph) { return registry().destroy(graph) ? 1 : 0; }

ORVEX_EXPORT BOOL GRPMOD_ClearGraph(HWND graph) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  c->plot().reset();
  return 1;
}

ORVEX_EXPORT BOOL GRPMOD_DeleteAllGraph(HWND graph) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  c->plot().deleteAll();
  return 1;
}

ORVEX_EXPORT BOOL GRPMOD_PrintGraph(HWND graph, GRPMOD_DC dc, int left, int top, int right, int bottom) {
  XYGraphCtrl* c = find(graph);
  auto* painter = reinterpret_cast<QPainter*>(dc);
  if (!c || !painter || !painter->isActive()) return 0;
  c->plot().draw(*painter, RECT{left, top, right, bottom}, true);
  return 1;
}

ORVEX_EXPORT BOOL GRPMOD_UpdateGraph(HWND graph, int left, int top, int right, int bottom) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  c->plot().mark();
  c->setGeometry(left, top, right - left, bottom - top);
  c->update();
  return 1;
}

ORVEX_EXPORT BOOL GRPMOD_SetShowGraphs(HWND graph, BOOL show) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  c->plot().setAllVisible(show != 0);
  c->markAndRepaint();
  return 1;
}

ORVEX_EXPORT BOOL GRPMOD_SetShowScales(HWND graph, BOOL show) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  c->plot().setShowScales(show != 0);
  c->markAndRepaint();
  return 1;
}

ORVEX_EXPORT BOOL GRPMOD_SetShowLabels(HWND graph, BOOL show) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  c->plot().setShowLabels(show != 0);
  c->markAndRepaint();
  return 1;
}

ORVEX_EXPORT BOOL GRPMOD_SetTitle(HWND graph, const char* text) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  c->plot().setTitle(kit::textFrom(text));
  return 1;
}

ORVEX_EXPORT BOOL GRPMOD_SetUnit(HWND graph, int axis, const char* text) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  return c->plot().setUnit(axis, kit::textFrom(text)) ? 1 : 0;
}

ORVEX_EXPORT BOOL GRPMOD_SetLabel(HWND graph, int axis, const char* text) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  return c->plot().setLabel(axis, kit::textFrom(text)) ? 1 : 0;
}

ORVEX_EXPORT BOOL GRPMOD_SetGraphStyle(HWND graph, int id, int penStyle, int width, COLORREF colour) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  return c->plot().setEntryPen(id, penStyle, width, colour) ? 1 : 0;
}

ORVEX_EXPORT BOOL GRPMOD_SetAutoScale(HWND graph, int axis, BOOL on) {
  if (on != 1) return 0;
  XYGraphCtrl* c = find(graph);
  if (!c || orvex::plotpair::axisFromCode(c->plot().diagram(), axis) == Axis::None) return 0;
  c->markAndRepaint();  // the automatic flags are always set
  return 1;
}

ORVEX_EXPORT BOOL GRPMOD_GetAutoScale(HWND graph, int axis) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  return orvex::plotpair::axisFromCode(c->plot().diagram(), axis) == Axis::None ? 0 : 1;
}

ORVEX_EXPORT BOOL GRPMOD_SetFixedScale(HWND, int, double, double) { return 0; }

ORVEX_EXPORT BOOL GRPMOD_GetFixedScale(HWND, int, double*, double*) { return 0; }

ORVEX_EXPORT BOOL GRPMOD_SetJapanese(BOOL) { return 1; }

ORVEX_EXPORT int GRPMOD_AddXYGraph(HWND graph, double x, double y) {
  XYGraphCtrl* c = find(graph);
  if (!c) return -1;
  int id = c->plot().addPoint(x, y);
  if (id >= 0) c->markAndRepaint();
  return id;
}

ORVEX_EXPORT int GRPMOD_AddLuvGraph(HWND graph, double lightness, double x, double y) {
  XYGraphCtrl* c = find(graph);
  if (!c) return -1;
  int id = c->plot().addLightnessPair(lightness, x, y);
  if (id >= 0) c->markAndRepaint();
  return id;
}

ORVEX_EXPORT BOOL GRPMOD_DeleteGraph(HWND graph, int id) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  c->plot().deleteEntry(id);
  c->markAndRepaint();
  return 1;
}

ORVEX_EXPORT BOOL GRPMOD_SetShowGrid(HWND graph, BOOL show) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  c->plot().setShowGrid(show != 0);
  c->markAndRepaint();
  return 1;
}

ORVEX_EXPORT BOOL GRPMOD_SetXYGraphStyle(HWND graph, int diagram, int observer) {
  XYGraphCtrl* c = find(graph);
  if (!c) return 0;
  return c->plot().setDiagram(diagram, observer) ? 1 : 0;
}

}  // extern "C"
