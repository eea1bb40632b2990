// A graph module with only the required entry points, built in variants that break one
// rule each: GRAPH_STUB_NO_JAPANESE leaves out GRPMOD_SetJapanese, GRAPH_STUB_TYPE sets
// the module type it reports.
#include "orvex/grpmod.h"

#ifndef GRAPH_STUB_TYPE
// A build may define this beforehand. The value decides whether Load accepts the module: a
// negative one makes Load answer -1, while the default lets it bind.
#define GRAPH_STUB_TYPE GRPMOD_TYPE_XY
#endif

extern "C" {
// C linkage keeps the exported names unmangled, so they can be looked up by their plain text. Load
// hands this return value back to its caller.
ORVEX_EXPORT int GRPMOD_GetModuleType(void) { return GRAPH_STUB_TYPE; }
ORVEX_EXPORT int GRPMOD_GetDLLVersion(char*, int) { return 0; }
ORVEX_EXPORT int GRPMOD_GetDLLDate(char*, int) { return 0; }
// Zero is the null window handle, so the stub never creates a graph.
ORVEX_EXPORT HWND GRPMOD_CreateGraph(HWND, const RECT*, UINT, int) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_DestroyGraph(HWND) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_ClearGraph(HWND) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_DeleteAllGraph(HWND) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_PrintGraph(HWND, GRPMOD_DC, int, int, int, int) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_UpdateGraph(HWND, int, int, int, int) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_SetShowGraphs(HWND, BOOL) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_SetShowScales(HWND, BOOL) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_SetShowLabels(HWND, BOOL) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_SetTitle(HWND, const char*) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_SetUnit(HWND, int, const char*) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_SetLabel(HWND, int, const char*) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_SetGraphStyle(HWND, int, int, int, COLORREF) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_SetAutoScale(HWND, int, BOOL) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_GetAutoScale(HWND, int) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_SetFixedScale(HWND, int, double, double) { return 0; }
ORVEX_EXPORT BOOL GRPMOD_GetFixedScale(HWND, int, double*, double*) { return 0; }
#ifndef GRAPH_STUB_NO_JAPANESE
// Returns 1 while the other BOOL entry points return 0. An unbound wrapper also answers 0, so only
// this result proves that a call reached the module.
ORVEX_EXPORT BOOL GRPMOD_SetJapanese(BOOL) { return 1; }
#endif
}
