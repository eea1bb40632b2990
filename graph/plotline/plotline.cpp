// The GRPMOD_ entry points of Plotline, the 2-D graph module, and its graph registry.
#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "orvex/grpmod.h"
#include "graph/kit/control_kit.h"
#include "registry.h"

namespace orvex::plotline {

namespace {

// Exports the C interface of the 2-D graph module as thin wrappers around graph controls kept in
// one shared registry. A caller creates a graph, keeps the returned handle and passes it to the
// later calls; withGraph turns it back into a control and runs a small lambda on that control or
// its plot. Axis codes are cut to 16 bits, and several calls refuse codes other than 0 and 1
// before the plot is touched. After a change, some calls invalidate the whole control, cursor and
// mark moves repaint just the region the plot reports, and others request no repaint here.
const char kVersion[] = "Version 1.0.0";
const char kDate[] = "Fri Nov 30 14:08:31 JST 2001";

// The registry owns the controls; deleting one destroys its window. The controls still
// registered when the library is unloaded go with it while the application runs; without
// the application their widgets can no longer be deleted and are left to the process.
graphkit::Registry<GraphCtrl>& registry() {
  // Built on the first call, so no separate initialisation is needed, and shared by findGraph and
  // the create and destroy calls.
  static graphkit::Registry<GraphCtrl> list;
  return list;
}

// The low 16 bits of an axis code, scale type or mark side.
int code16(int v) { return v & 0xFFFF; }
// High bits do not count: 0x10001 is axis 1, while -1 becomes 0xFFFF and is refused. Code that
// passes this check must still hand on code16(axis), since the raw value may carry those bits.
bool isAxis(int axis) { return code16(axis) == 0 || code16(axis) == 1; }

}  // namespace

// Lets other files look up a control while the registry itself stays private to this one.
GraphCtrl* findGraph(HWND graph) { return registry().find(graph); }

}  // namespace orvex::plotline

using orvex::plotline::findGraph;
using orvex::plotline::GraphCtrl;

namespace {

// Calls fn with the graph's control, or answers unknown for a handle that names none.
template <typename R, typename Fn>
R withGraph(HWND graph, R unknown, Fn fn) {
  // R is deduced from unknown alone, and the result of fn is converted to it, so the literal a
  // caller passes also fixes the return type. fn does not run when the handle names no control.
  GraphCtrl* c = findGraph(graph);
  return c ? fn(*c) : unknown;
}

}  // namespace

extern "C" {

ORVEX_EXPORT int GRPMOD_GetModuleType(void) { return GRPMOD_TYPE_2D; }

ORVEX_EXPORT int GRPMOD_GetDLLVersion(char* buffer, int size) {
  return orvex::graphkit::copyVersionText(buffer, size, orvex::plotline::kVersion);
}

ORVEX_EXPORT int GRPMOD_GetDLLDate(char* buffer, int size) {
  return orvex::graphkit::copyVersionText(buffer, size, orvex::plotline::kDate);
}

// The unnamed last argument is ignored. The answer is 0 when no control could be created.
ORVEX_EXPORT HWND GRPMOD_CreateGraph(HWND parent, const RECT* rect, UINT id, int) {
  GraphCtrl* c = orvex::plotline::registry().create(parent, rect, id, parent);
  return c ? c->handle() : 0;
}

ORVEX_EXPORT BOOL GRPMOD_DestroyGraph(HWND graph) { return orvex::plotline::registry().destroy(graph) ? 1 : 0; }

// Resets the plot as a whole, where GRPMOD_DeleteAllGraph removes just the series.
ORVEX_EXPORT BOOL GRPMOD_ClearGraph(HWND graph) {
  return withGraph(graph, 0, [](GraphCtrl& c) { c.plot().reset(); return 1; });
}

ORVEX_EXPORT BOOL GRPMOD_DeleteAllGraph(HWND graph) {
  return withGraph(graph, 0, [](GraphCtrl& c) { c.plot().deleteAllSeries(); return 1; });
}

ORVEX_EXPORT BOOL GRPMOD_PrintGraph(HWND graph, GRPMOD_DC dc, int left, int top, int right, int bottom) {
  return withGraph(graph, 0, [&](GraphCtrl& c) {
    // The dc must be the address of a live QPainter, because isActive is already called through
    // it.
    auto* painter = reinterpret_cast<QPainter*>(dc);
    // With a null or inactive painter nothing is drawn, yet the answer stays 1; 0 is kept for an
    // unknown graph.
    if (painter && painter->isActive()) c.plot().print(*painter, RECT{left, top, right, bottom});
    return 1;
  });
}

// A 0 can mean an unknown graph or a move that the control reported as not done.
ORVEX_EXPORT BOOL GRPMOD_UpdateGraph(HWND graph, int left, int top, int right, int bottom) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { return c.moveTo(left, top, right, bottom) ? 1 : 0; });
}

// Any non-zero show counts as true. The flag is stored before the control is invalidated, so the
// next paint sees the new state.
ORVEX_EXPORT BOOL GRPMOD_SetShowGraphs(HWND graph, BOOL show) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { c.plot().setShowGraphs(show != 0); c.invalidate(); return 1; });
}

ORVEX_EXPORT BOOL GRPMOD_SetShowScales(HWND graph, BOOL show) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { c.plot().setShowScales(show != 0); c.invalidate(); return 1; });
}

ORVEX_EXPORT BOOL GRPMOD_SetShowLabels(HWND graph, BOOL show) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { c.plot().setShowLabels(show != 0); c.invalidate(); return 1; });
}

// A null text is replaced here, so the plot is not handed a null pointer.
ORVEX_EXPORT BOOL GRPMOD_SetTitle(HWND graph, const char* text) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { c.plot().setTitle(text ? text : ""); return 1; });
}

ORVEX_EXPORT BOOL GRPMOD_SetUnit(HWND graph, int axis, const char* text) {
  return withGraph(graph, 0, [&](GraphCtrl& c) {
    c.plot().setUnit(orvex::plotline::code16(axis), text ? text : "");
    return 1;
  });
}

// which is cut to 16 bits but not checked with isAxis, so codes other than 0 and 1 reach the plot
// as well.
ORVEX_EXPORT BOOL GRPMOD_SetLabel(HWND graph, int which, const char* text) {
  return withGraph(graph, 0, [&](GraphCtrl& c) {
    c.plot().setLabel(orvex::plotline::code16(which), text ? text : "");
    c.invalidate();
    return 1;
  });
}

// Answers 1 for a known graph whatever seriesId is, because no result of the plot is examined.
ORVEX_EXPORT BOOL GRPMOD_SetGraphStyle(HWND graph, int seriesId, int penStyle, int width, COLORREF colour) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { c.plot().setSeriesStyle(seriesId, penStyle, width, colour); return 1; });
}

ORVEX_EXPORT BOOL GRPMOD_SetAutoScale(HWND graph, int axis, BOOL automatic) {
  return withGraph(graph, 0, [&](GraphCtrl& c) {
    if (!orvex::plotline::isAxis(axis)) return 0;
    c.plot().setAutoScale(orvex::plotline::code16(axis), automatic != 0);
    c.invalidate();
    return 1;
  });
}

ORVEX_EXPORT BOOL GRPMOD_GetAutoScale(HWND graph, int axis) {
  return withGraph(graph, 0, [&](GraphCtrl& c) {
    // The && binds tighter than the ?:, so 0 covers three cases: an unknown graph, a code that is
    // no axis, and an axis whose automatic scaling is off.
    return orvex::plotline::isAxis(axis) && c.plot().autoScale(orvex::plotline::code16(axis)) ? 1 : 0;
  });
}

// a and b go on in the order given; no check here compares them.
ORVEX_EXPORT BOOL GRPMOD_SetFixedScale(HWND graph, int axis, double a, double b) {
  return withGraph(graph, 0, [&](GraphCtrl& c) {
    if (!orvex::plotline::isAxis(axis)) return 0;
    c.plot().setFixedScale(orvex::plotline::code16(axis), a, b);
    return 1;
  });
}

ORVEX_EXPORT BOOL GRPMOD_GetFixedScale(HWND graph, int axis, double* minimum, double* maximum) {
  return withGraph(graph, 0, [&](GraphCtrl& c) {
    // Leaves before the plot sees the two pointers, so the caller's variables keep their old
    // values, as they do for an unknown graph.
    if (!orvex::plotline::isAxis(axis)) return 0;
    return c.plot().getFixedScale(orvex::plotline::code16(axis), minimum, maximum) ? 1 : 0;
  });
}

// Accepted without effect; there is no graph handle and the value is not read.
ORVEX_EXPORT BOOL GRPMOD_SetJapanese(BOOL) { return 1; }

ORVEX_EXPORT int GRPMOD_AddGraph(HWND graph, const double* x, const double* y, int n) {
  return withGraph(graph, -1, [&](GraphCtrl& c) { return c.plot().addSeries(x, y, n); });
}

ORVEX_EXPORT BOOL GRPMOD_DeleteGraph(HWND graph, int seriesId) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { c.plot().deleteSeries(seriesId); return 1; });
}

ORVEX_EXPORT int GRPMOD_AddCursor(HWND graph, int seriesId, int axis, double position) {
  return withGraph(graph, -1, [&](GraphCtrl& c) {
    // The failure value here is -1, the same as for an unknown graph, not the 0 used by the BOOL
    // calls.
    if (!orvex::plotline::isAxis(axis)) return -1;
    // Starts empty and is filled by the plot with what the change touched. The repaint must come
    // after the plot call, or the region would still be empty.
    QRegion dirty;
    int id = c.plot().addCursor(seriesId, orvex::plotline::code16(axis), position, true, &dirty);
    c.repaintOverlay(dirty);
    return id;
  });
}

ORVEX_EXPORT BOOL GRPMOD_UpdateCursorPosition(HWND graph, int cursorId, double position) {
  return withGraph(graph, 0, [&](GraphCtrl& c) {
    QRegion dirty;
    c.plot().setCursorPosition(cursorId, position, &dirty);
    c.repaintOverlay(dirty);
    return 1;
  });
}

// Works like GRPMOD_UpdateCursorPosition but places the cursor by index. Both answer 1 for a known
// graph without testing whether cursorId exists.
ORVEX_EXPORT BOOL GRPMOD_UpdateCursorIndex(HWND graph, int cursorId, int index) {
  return withGraph(graph, 0, [&](GraphCtrl& c) {
    QRegion dirty;
    c.plot().setCursorIndex(cursorId, index, &dirty);
    c.repaintOverlay(dirty);
    return 1;
  });
}

// Reports whether the plot deleted the cursor, unlike GRPMOD_DeleteGraph and GRPMOD_DeleteMark,
// which answer 1 for any id.
ORVEX_EXPORT BOOL GRPMOD_DeleteCursor(HWND graph, int cursorId) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { return c.plot().deleteCursor(cursorId) ? 1 : 0; });
}

ORVEX_EXPORT BOOL GRPMOD_DeleteAllCursor(HWND graph) {
  return withGraph(graph, 0, [](GraphCtrl& c) { c.plot().deleteAllCursors(); return 1; });
}

ORVEX_EXPORT int GRPMOD_AddMark(HWND graph, int side, double x, double y) {
  return withGraph(graph, -1, [&](GraphCtrl& c) { return c.plot().addMark(side, x, y); });
}

ORVEX_EXPORT BOOL GRPMOD_UpdateMarkPosition(HWND graph, int markId, double x, double y) {
  return withGraph(graph, 0, [&](GraphCtrl& c) {
    QRegion dirty;
    int drawn = c.plot().moveMark(markId, x, y, &dirty);
    c.repaintOverlay(dirty);
    // Only a result of exactly 1 counts as success; any other value becomes 0, though the reported
    // region has been repainted by then.
    return drawn == 1 ? 1 : 0;
  });
}

ORVEX_EXPORT BOOL GRPMOD_DeleteMark(HWND graph, int markId) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { c.plot().deleteMark(markId); c.invalidate(); return 1; });
}

ORVEX_EXPORT BOOL GRPMOD_DeleteAllMark(HWND graph) {
  return withGraph(graph, 0, [](GraphCtrl& c) { c.plot().deleteAllMarks(); c.invalidate(); return 1; });
}

ORVEX_EXPORT BOOL GRPMOD_SetShowGrid(HWND graph, BOOL show) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { c.plot().setShowGrid(show != 0); c.invalidate(); return 1; });
}

ORVEX_EXPORT BOOL GRPMOD_SetShowCursors(HWND graph, BOOL show) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { c.plot().setShowCursors(show != 0); c.invalidate(); return 1; });
}

// The flag is ignored, so the answer tells only whether the handle names a graph.
// GRPMOD_SetMarkStyle behaves the same way.
ORVEX_EXPORT BOOL GRPMOD_SetShowMarks(HWND graph, BOOL) {
  return withGraph(graph, 0, [](GraphCtrl&) { return 1; });
}

// An unknown graph and one without series both give 0.
ORVEX_EXPORT int GRPMOD_GetGraphCount(HWND graph) {
  return withGraph(graph, 0, [](GraphCtrl& c) { return c.plot().seriesCount(); });
}

ORVEX_EXPORT int GRPMOD_GetCursorCount(HWND graph) {
  return withGraph(graph, 0, [](GraphCtrl& c) { return c.plot().cursorCount(); });
}

ORVEX_EXPORT BOOL GRPMOD_SetScaleType(HWND graph, int axis, int type) {
  return withGraph(graph, 0, [&](GraphCtrl& c) {
    if (!orvex::plotline::isAxis(axis)) return 0;
    // The type is cut like the axis, so 0x10001 arrives as 1; whether it is acceptable is left to
    // the plot, whose answer is returned.
    return c.plot().setScaleType(orvex::plotline::code16(axis), orvex::plotline::code16(type)) ? 1 : 0;
  });
}

ORVEX_EXPORT BOOL GRPMOD_ReverseScale(HWND graph, int axis, BOOL reversed) {
  return withGraph(graph, 0, [&](GraphCtrl& c) {
    // Another axis code is skipped silently and still answers 1, unlike in GRPMOD_SetAutoScale.
    if (orvex::plotline::isAxis(axis)) c.plot().reverse(orvex::plotline::code16(axis), reversed != 0);
    return 1;
  });
}

ORVEX_EXPORT BOOL GRPMOD_SetCursorStyle(HWND graph, int cursorId, int penStyle, int width, COLORREF colour) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { c.plot().setCursorStyle(cursorId, penStyle, width, colour); return 1; });
}

ORVEX_EXPORT BOOL GRPMOD_SetMarkStyle(HWND graph, int, int, int, int) {
  return withGraph(graph, 0, [](GraphCtrl&) { return 1; });
}

ORVEX_EXPORT int GRPMOD_GetOnCursor(HWND graph, int x, int y) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { return c.plot().cursorAt(x, y); });
}

ORVEX_EXPORT double GRPMOD_GetCursorPosition(HWND graph, int cursorId) {
  // The 0.0 makes withGraph return a double; with a plain 0 a position of 2.75 would come back as
  // 2.
  return withGraph(graph, 0.0, [&](GraphCtrl& c) { return c.plot().cursorPosition(cursorId); });
}

ORVEX_EXPORT int GRPMOD_GetCursorIndex(HWND graph, int cursorId) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { return c.plot().cursorIndex(cursorId); });
}

// This mode belongs to the control, not to its plot.
ORVEX_EXPORT BOOL GRPMOD_SetZoomTracker(HWND graph, BOOL on) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { c.setZoomTracker(on != 0); return 1; });
}

// The text is passed on unchanged, null included, so the plot has to deal with a null label
// itself.
ORVEX_EXPORT BOOL GRPMOD_SetMarkLabel(HWND graph, int markId, const char* text) {
  return withGraph(graph, 0, [&](GraphCtrl& c) { return c.plot().setMarkLabel(markId, text) ? 1 : 0; });
}

}  // extern "C"
