/* The graph-module interface: the GRPMOD_ entry points that every graph module (Plotline,
 * Plotpair, Plotstack) exports, their constants, the records they take and the
 * notifications a graph control posts to its parent window.
 *
 * A caller binds a graph module at run time by file name ("Plotline.dll" ->
 * libPlotline.so, platform/binding.h) and entry-point name; it never links against one.
 * grpmodEntryNames lists the 50 names a binder looks up, in its fixed order; the first
 * GRPMOD_REQUIRED_ENTRIES of them are exported by every graph module, a module missing
 * one of them is rejected. The other names are exported as each module needs them.
 *
 * Every entry point must be called on the user-interface thread. The x and y arrays given
 * to GRPMOD_AddGraph are borrowed: the graph reads them at every paint and never copies
 * or frees them, so a caller removes the series before it frees or shortens the arrays.
 * Texts passed in are copied.
 *
 * Device contexts: where the entry points of the Windows form took an HDC, they take a
 * QPainter* passed as the pointer-width argument GRPMOD_DC (the painter must be active;
 * the graph draws into it and leaves it active, with its state restored). */
#ifndef ORVEX_GRPMOD_H
#define ORVEX_GRPMOD_H

#include <stdint.h>

#include "orvex/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* COLORREF and RGB come from orvex/wintypes.h. */

/* A painter (QPainter*) where the Windows form took a device context. */
typedef uintptr_t GRPMOD_DC;

/* Module types, answered by GRPMOD_GetModuleType. */
#define GRPMOD_TYPE_2D 0 /* Plotline */
#define GRPMOD_TYPE_3D 1 /* Plotstack */
#define GRPMOD_TYPE_XY 2 /* Plotpair */

/* Axis codes (only the low 16 bits are examined). */
#define GRPMOD_AXIS_X 0 /* X axis; a vertical cursor line at an X value */
#define GRPMOD_AXIS_Y 1 /* Y axis; a horizontal cursor line at a Y value */
#define GRPMOD_AXIS_Z 2 /* GRPMOD_SetLabel: the third label; Plotstack: the depth axis */

/* Scale types of GRPMOD_SetScaleType. */
#define GRPMOD_SCALE_LINEAR 0
#define GRPMOD_SCALE_LOG10 1 /* common logarithm */
#define GRPMOD_SCALE_LN 2    /* natural logarithm */
#define GRPMOD_SCALE_LOG2 3  /* binary logarithm */

/* Mark sides of GRPMOD_AddMark: where the triangle lies relative to the marked point. */
#define GRPMOD_MARK_RIGHT 0 /* right of the point, pointing left at it */
#define GRPMOD_MARK_BELOW 1 /* below the point, pointing up; label below the triangle */
#define GRPMOD_MARK_LEFT 2  /* left of the point, pointing right at it */
#define GRPMOD_MARK_ABOVE 3 /* above the point, pointing down; label above the triangle */

/* Windows pen styles taken by GRPMOD_SetGraphStyle and GRPMOD_SetCursorStyle. */
#define GRPMOD_PS_SOLID 0
#define GRPMOD_PS_DASH 1
#define GRPMOD_PS_DOT 2
#define GRPMOD_PS_DASHDOT 3
#define GRPMOD_PS_DASHDOTDOT 4
#define GRPMOD_PS_NULL 5

/* Notifications posted by a graph control to its parent window (WM_USER + 1001 .. 1010,
 * WM_USER + 1021). For 2025 to 2034: wParam = the key flags below, lParam = the mouse
 * position in the parent's client coordinates, x in the low 16 bits and y in the high 16
 * bits, each modulo 65536. For 2045: wParam = 0, lParam = the graph handle. When a press
 * leads to a zoom, WM_GRPMOD_ZOOM is posted before WM_GRPMOD_LBUTTONDOWN. */
#define WM_GRPMOD_LBUTTONDOWN 2025
#define WM_GRPMOD_RBUTTONDOWN 2026
#define WM_GRPMOD_MBUTTONDOWN 2027
#define WM_GRPMOD_LBUTTONDBLCLK 2028
#define WM_GRPMOD_RBUTTONDBLCLK 2029
#define WM_GRPMOD_MBUTTONDBLCLK 2030
#define WM_GRPMOD_LBUTTONUP 2031
#define WM_GRPMOD_RBUTTONUP 2032
#define WM_GRPMOD_MBUTTONUP 2033
#define WM_GRPMOD_MOUSEMOVE 2034
#define WM_GRPMOD_ZOOM 2045

/* Key flags in wParam of 2025 to 2034. */
#define GRPMOD_MK_LBUTTON 0x0001
#define GRPMOD_MK_RBUTTON 0x0002
#define GRPMOD_MK_SHIFT 0x0004
#define GRPMOD_MK_CONTROL 0x0008
#define GRPMOD_MK_MBUTTON 0x0010

/* The names a binder looks up, in its order; the first GRPMOD_REQUIRED_ENTRIES are
 * required of every graph module. */
#define GRPMOD_ENTRY_COUNT 50
#define GRPMOD_REQUIRED_ENTRIES 21
__attribute__((unused)) static const char* const grpmodEntryNames[GRPMOD_ENTRY_COUNT] = {
    /* required */
    "GRPMOD_GetModuleType", "GRPMOD_GetDLLVersion", "GRPMOD_GetDLLDate", "GRPMOD_CreateGraph",
    "GRPMOD_DestroyGraph", "GRPMOD_ClearGraph", "GRPMOD_DeleteAllGraph", "GRPMOD_PrintGraph",
    "GRPMOD_UpdateGraph", "GRPMOD_SetShowGraphs", "GRPMOD_SetShowScales", "GRPMOD_SetShowLabels",
    "GRPMOD_SetLabel", "GRPMOD_SetTitle", "GRPMOD_SetUnit", "GRPMOD_SetGraphStyle",
    "GRPMOD_SetAutoScale", "GRPMOD_GetAutoScale", "GRPMOD_SetFixedScale", "GRPMOD_GetFixedScale",
    "GRPMOD_SetJapanese",
    /* optional */
    "GRPMOD_AddGraph", "GRPMOD_DeleteGraph", "GRPMOD_AddCursor", "GRPMOD_UpdateCursorPosition",
    "GRPMOD_UpdateCursorIndex", "GRPMOD_DeleteCursor", "GRPMOD_DeleteAllCursor", "GRPMOD_AddMark",
    "GRPMOD_UpdateMarkPosition", "GRPMOD_DeleteMark", "GRPMOD_DeleteAllMark", "GRPMOD_SetShowGrid",
    "GRPMOD_SetShowCursors", "GRPMOD_SetShowMarks", "GRPMOD_GetGraphCount", "GRPMOD_GetCursorCount",
    "GRPMOD_SetScaleType", "GRPMOD_ReverseScale", "GRPMOD_SetCursorStyle", "GRPMOD_SetMarkStyle",
    "GRPMOD_GetOnCursor", "GRPMOD_GetCursorPosition", "GRPMOD_GetCursorIndex", "GRPMOD_SetZoomTracker",
    "GRPMOD_SetMarkLabel", "GRPMOD_Add3DGraph", "GRPMOD_AddXYGraph", "GRPMOD_AddLuvGraph",
    "GRPMOD_SetXYGraphStyle"};

/* Pointer types of the entry points, for binders. "Unknown graph" below means a handle
 * that names no graph of the module. */
typedef int (*PFN_GRPMOD_GetModuleType)(void);
typedef int (*PFN_GRPMOD_GetDLLVersion)(char* buffer, int size);
typedef int (*PFN_GRPMOD_GetDLLDate)(char* buffer, int size);
typedef HWND (*PFN_GRPMOD_CreateGraph)(HWND parent, const RECT* rect, UINT id, int reserved);
typedef BOOL (*PFN_GRPMOD_DestroyGraph)(HWND graph);
typedef BOOL (*PFN_GRPMOD_ClearGraph)(HWND graph);
typedef BOOL (*PFN_GRPMOD_DeleteAllGraph)(HWND graph);
typedef BOOL (*PFN_GRPMOD_PrintGraph)(HWND graph, GRPMOD_DC dc, int left, int top, int right, int bottom);
typedef BOOL (*PFN_GRPMOD_UpdateGraph)(HWND graph, int left, int top, int right, int bottom);
typedef BOOL (*PFN_GRPMOD_SetShowGraphs)(HWND graph, BOOL show);
typedef BOOL (*PFN_GRPMOD_SetShowScales)(HWND graph, BOOL show);
typedef BOOL (*PFN_GRPMOD_SetShowLabels)(HWND graph, BOOL show);
typedef BOOL (*PFN_GRPMOD_SetTitle)(HWND graph, const char* text);
typedef BOOL (*PFN_GRPMOD_SetUnit)(HWND graph, int axis, const char* text);
typedef BOOL (*PFN_GRPMOD_SetLabel)(HWND graph, int which, const char* text);
typedef BOOL (*PFN_GRPMOD_SetGraphStyle)(HWND graph, int seriesId, int penStyle, int width, COLORREF colour);
typedef BOOL (*PFN_GRPMOD_SetAutoScale)(HWND graph, int axis, BOOL automatic);
typedef BOOL (*PFN_GRPMOD_GetAutoScale)(HWND graph, int axis);
typedef BOOL (*PFN_GRPMOD_SetFixedScale)(HWND graph, int axis, double a, double b);
typedef BOOL (*PFN_GRPMOD_GetFixedScale)(HWND graph, int axis, double* minimum, double* maximum);
typedef BOOL (*PFN_GRPMOD_SetJapanese)(BOOL japanese);
typedef int (*PFN_GRPMOD_AddGraph)(HWND graph, const double* x, const double* y, int n);
typedef BOOL (*PFN_GRPMOD_DeleteGraph)(HWND graph, int seriesId);
typedef int (*PFN_GRPMOD_AddCursor)(HWND graph, int seriesId, int axis, double position);
typedef BOOL (*PFN_GRPMOD_UpdateCursorPosition)(HWND graph, int cursorId, double position);
typedef BOOL (*PFN_GRPMOD_UpdateCursorIndex)(HWND graph, int cursorId, int index);
typedef BOOL (*PFN_GRPMOD_DeleteCursor)(HWND graph, int cursorId);
typedef BOOL (*PFN_GRPMOD_DeleteAllCursor)(HWND graph);
typedef int (*PFN_GRPMOD_AddMark)(HWND graph, int side, double x, double y);
typedef BOOL (*PFN_GRPMOD_UpdateMarkPosition)(HWND graph, int markId, double x, double y);
typedef BOOL (*PFN_GRPMOD_DeleteMark)(HWND graph, int markId);
typedef BOOL (*PFN_GRPMOD_DeleteAllMark)(HWND graph);
typedef BOOL (*PFN_GRPMOD_SetShowGrid)(HWND graph, BOOL show);
typedef BOOL (*PFN_GRPMOD_SetShowCursors)(HWND graph, BOOL show);
typedef BOOL (*PFN_GRPMOD_SetShowMarks)(HWND graph, BOOL show);
typedef int (*PFN_GRPMOD_GetGraphCount)(HWND graph);
typedef int (*PFN_GRPMOD_GetCursorCount)(HWND graph);
typedef BOOL (*PFN_GRPMOD_SetScaleType)(HWND graph, int axis, int type);
typedef BOOL (*PFN_GRPMOD_ReverseScale)(HWND graph, int axis, BOOL reversed);
typedef BOOL (*PFN_GRPMOD_SetCursorStyle)(HWND graph, int cursorId, int penStyle, int width, COLORREF colour);
typedef BOOL (*PFN_GRPMOD_SetMarkStyle)(HWND graph, int markId, int a, int b, int c);
typedef int (*PFN_GRPMOD_GetOnCursor)(HWND graph, int x, int y);
typedef double (*PFN_GRPMOD_GetCursorPosition)(HWND graph, int cursorId);
typedef int (*PFN_GRPMOD_GetCursorIndex)(HWND graph, int cursorId);
typedef BOOL (*PFN_GRPMOD_SetZoomTracker)(HWND graph, BOOL on);
typedef BOOL (*PFN_GRPMOD_SetMarkLabel)(HWND graph, int markId, const char* text);
/* Plotstack only. */
typedef int (*PFN_GRPMOD_Add3DGraph)(HWND graph, const double* x, const double* y, int n, double depth);
/* Plotpair only. */
typedef int (*PFN_GRPMOD_AddXYGraph)(HWND graph, double x, double y);
typedef int (*PFN_GRPMOD_AddLuvGraph)(HWND graph, double lightness, double first, double second);
typedef BOOL (*PFN_GRPMOD_SetXYGraphStyle)(HWND graph, int diagram, int observer);

/* Plotline's entry points (libPlotline.so), in export order. */
ORVEX_EXPORT int GRPMOD_GetModuleType(void);                 /* GRPMOD_TYPE_2D */
ORVEX_EXPORT int GRPMOD_GetDLLVersion(char* buffer, int size); /* chars placed; -1: null or size < 1 */
ORVEX_EXPORT int GRPMOD_GetDLLDate(char* buffer, int size);
/* A child control of parent at rect (parent client coordinates); 0 on failure. */
ORVEX_EXPORT HWND GRPMOD_CreateGraph(HWND parent, const RECT* rect, UINT id, int reserved);
ORVEX_EXPORT BOOL GRPMOD_DestroyGraph(HWND graph);
/* Removes every series, cursor and mark and returns every setting to its initial value. */
ORVEX_EXPORT BOOL GRPMOD_ClearGraph(HWND graph);
/* Removes every series and every cursor bound to a series. */
ORVEX_EXPORT BOOL GRPMOD_DeleteAllGraph(HWND graph);
/* Draws the graph into the painter dc (a QPainter*) within the rectangle, on a white plot
 * area with a font scaled to the rectangle. */
ORVEX_EXPORT BOOL GRPMOD_PrintGraph(HWND graph, GRPMOD_DC dc, int left, int top, int right, int bottom);
ORVEX_EXPORT BOOL GRPMOD_UpdateGraph(HWND graph, int left, int top, int right, int bottom);
ORVEX_EXPORT BOOL GRPMOD_SetShowGraphs(HWND graph, BOOL show);
ORVEX_EXPORT BOOL GRPMOD_SetShowScales(HWND graph, BOOL show);
ORVEX_EXPORT BOOL GRPMOD_SetShowLabels(HWND graph, BOOL show);
ORVEX_EXPORT BOOL GRPMOD_SetTitle(HWND graph, const char* text);
ORVEX_EXPORT BOOL GRPMOD_SetUnit(HWND graph, int axis, const char* text);
ORVEX_EXPORT BOOL GRPMOD_SetLabel(HWND graph, int which, const char* text);
ORVEX_EXPORT BOOL GRPMOD_SetGraphStyle(HWND graph, int seriesId, int penStyle, int width, COLORREF colour);
ORVEX_EXPORT BOOL GRPMOD_SetAutoScale(HWND graph, int axis, BOOL automatic);
ORVEX_EXPORT BOOL GRPMOD_GetAutoScale(HWND graph, int axis);
ORVEX_EXPORT BOOL GRPMOD_SetFixedScale(HWND graph, int axis, double a, double b);
/* The range as drawn (automatic or fixed); 0 when the axis has no range. */
ORVEX_EXPORT BOOL GRPMOD_GetFixedScale(HWND graph, int axis, double* minimum, double* maximum);
ORVEX_EXPORT BOOL GRPMOD_SetJapanese(BOOL japanese);
/* Borrows x and y (n points, x monotonic); the series id or -1 when refused. */
ORVEX_EXPORT int GRPMOD_AddGraph(HWND graph, const double* x, const double* y, int n);
ORVEX_EXPORT BOOL GRPMOD_DeleteGraph(HWND graph, int seriesId);
/* seriesId -1 (or unknown): a free cursor; axis GRPMOD_AXIS_X or GRPMOD_AXIS_Y. */
ORVEX_EXPORT int GRPMOD_AddCursor(HWND graph, int seriesId, int axis, double position);
ORVEX_EXPORT BOOL GRPMOD_UpdateCursorPosition(HWND graph, int cursorId, double position);
ORVEX_EXPORT BOOL GRPMOD_UpdateCursorIndex(HWND graph, int cursorId, int index);
ORVEX_EXPORT BOOL GRPMOD_DeleteCursor(HWND graph, int cursorId);
ORVEX_EXPORT BOOL GRPMOD_DeleteAllCursor(HWND graph);
ORVEX_EXPORT int GRPMOD_AddMark(HWND graph, int side, double x, double y);
ORVEX_EXPORT BOOL GRPMOD_UpdateMarkPosition(HWND graph, int markId, double x, double y);
ORVEX_EXPORT BOOL GRPMOD_DeleteMark(HWND graph, int markId);
ORVEX_EXPORT BOOL GRPMOD_DeleteAllMark(HWND graph);
ORVEX_EXPORT BOOL GRPMOD_SetShowGrid(HWND graph, BOOL show);
ORVEX_EXPORT BOOL GRPMOD_SetShowCursors(HWND graph, BOOL show);
ORVEX_EXPORT BOOL GRPMOD_SetShowMarks(HWND graph, BOOL show);
ORVEX_EXPORT int GRPMOD_GetGraphCount(HWND graph);
ORVEX_EXPORT int GRPMOD_GetCursorCount(HWND graph);
/* 1 when the type (GRPMOD_SCALE_) was set, 0 for an unknown graph, axis or type. */
ORVEX_EXPORT BOOL GRPMOD_SetScaleType(HWND graph, int axis, int type);
ORVEX_EXPORT BOOL GRPMOD_ReverseScale(HWND graph, int axis, BOOL reversed);
ORVEX_EXPORT BOOL GRPMOD_SetCursorStyle(HWND graph, int cursorId, int penStyle, int width, COLORREF colour);
ORVEX_EXPORT BOOL GRPMOD_SetMarkStyle(HWND graph, int markId, int a, int b, int c);
/* The cursor whose line passes through the graph client point, -1 when none. */
ORVEX_EXPORT int GRPMOD_GetOnCursor(HWND graph, int x, int y);
ORVEX_EXPORT double GRPMOD_GetCursorPosition(HWND graph, int cursorId);
ORVEX_EXPORT int GRPMOD_GetCursorIndex(HWND graph, int cursorId);
/* On: a left-button drag zooms to a rubber band; off: a left press grabs cursors. */
ORVEX_EXPORT BOOL GRPMOD_SetZoomTracker(HWND graph, BOOL on);
ORVEX_EXPORT BOOL GRPMOD_SetMarkLabel(HWND graph, int markId, const char* text);

#ifdef __cplusplus
}
#endif

#endif
