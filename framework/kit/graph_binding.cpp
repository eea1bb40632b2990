/*
 * Looks up the functions of a graph module loaded at run time and forwards graph calls to them.
 * Load fills entries_ and, once the module has passed its checks, takes over the library and its
 * type; Free undoes both. The wrappers pass a slot number, a failure value and their arguments to
 * call(), which reads the same table. Slot numbers, name table and PFN_ types have to agree,
 * because the pointers are kept as void* and cast back on use.
 */
#include "framework/kit/graph_binding.h"

#include "platform/binding.h"

namespace orvex::framework {
namespace {

// Positions in grpmodEntryNames.
enum Entry {
  // Each value is both an index into entries_ and the position of the name looked up for it, so a
  // new entry goes at the same place here and in grpmodEntryNames. Entries swapped in one list
  // only would still compile, and wrappers would call the wrong function.
  kGetModuleType,
  kGetDLLVersion,
  kGetDLLDate,
  kCreateGraph,
  kDestroyGraph,
  kClearGraph,
  kDeleteAllGraph,
  kPrintGraph,
  kUpdateGraph,
  kSetShowGraphs,
  kSetShowScales,
  kSetShowLabels,
  kSetLabel,
  kSetTitle,
  kSetUnit,
  kSetGraphStyle,
  kSetAutoScale,
  kGetAutoScale,
  kSetFixedScale,
  kGetFixedScale,
  kSetJapanese,
  // Optional entries start here, at position 21; a module without them still loads.
  kAddGraph,
  kDeleteGraph,
  kAddCursor,
  kUpdateCursorPosition,
  kUpdateCursorIndex,
  kDeleteCursor,
  kDeleteAllCursor,
  kAddMark,
  kUpdateMarkPosition,
  kDeleteMark,
  kDeleteAllMark,
  kSetShowGrid,
  kSetShowCursors,
  kSetShowMarks,
  kGetGraphCount,
  kGetCursorCount,
  kSetScaleType,
  kReverseScale,
  kSetCursorStyle,
  kSetMarkStyle,
  kGetOnCursor,
  kGetCursorPosition,
  kGetCursorIndex,
  kSetZoomTracker,
  kSetMarkLabel,
  kAdd3DGraph,
  kAddXYGraph,
  kAddLuvGraph,
  kSetXYGraphStyle,
  kEntryCount
};
static_assert(kEntryCount == GRPMOD_ENTRY_COUNT);
// kSetJapanese is at position 20, so Load insists on 21 names. Inserting an entry before it
// without raising the constant stops the build.
static_assert(kSetJapanese + 1 == GRPMOD_REQUIRED_ENTRIES);

// Used for its address, not its value: it lies in the binary this code is linked into, whose
// folder Load searches.
const char kMarker = 0;

}  // namespace

// Defined here, like the destructor, because the header only forward-declares platform::Library
// and std::unique_ptr needs the complete type to delete it.
CSovMesSbGraph::CSovMesSbGraph() = default;

CSovMesSbGraph::~CSovMesSbGraph() { Free(); }

void CSovMesSbGraph::clear() {
  type_ = -1;
  for (void*& e : entries_) e = nullptr;
}

int CSovMesSbGraph::Load(const char* fileName) {
  // To switch to another module, call Free first.
  if (library_) return type_;
  if (!fileName) return -1;
  // Held in a local until the checks have passed, so a failing return releases it and library_
  // stays null.
  auto library = platform::Library::load(platform::moduleFolderOf(&kMarker), fileName);
  if (!library) return -1;
  bool complete = true;
  // The loop goes on after a missing required name, and absent optional names leave null in their
  // slots, which call() tests for.
  for (int i = 0; i < GRPMOD_ENTRY_COUNT; ++i) {
    entries_[i] = library->entry(grpmodEntryNames[i]);
    if (i < GRPMOD_REQUIRED_ENTRIES && !entries_[i]) complete = false;
  }
  // The pointer is called only when complete is set, so it is not null here. A missing required
  // name takes the same path as a negative type.
  int type = complete ? reinterpret_cast<PFN_GRPMOD_GetModuleType>(entries_[kGetModuleType])() : -1;
  if (type < 0) {
    // call() tests the entry pointer, not library_, so pointers left here would lead into a
    // library that is no longer held.
    clear();
    return -1;  // the library is released as it goes out of scope
  }
  library_ = std::move(library);
  type_ = type;
  return type_;
}

// The table is emptied before the library goes, so no slot points into a released module. Calling
// this while unbound is harmless, and the destructor relies on that.
int CSovMesSbGraph::Free() {
  clear();
  library_.reset();
  return 0;
}

BOOL CSovMesSbGraph::IsLoaded() const { return library_ ? TRUE : FALSE; }

// Asks the module again, whereas ModuleType() returns the value stored by Load.
int CSovMesSbGraph::GetModuleType() { return call<PFN_GRPMOD_GetModuleType>(kGetModuleType, -1); }
// An unresolved entry leaves the buffer untouched, so check for -1 before reading it.
int CSovMesSbGraph::GetDLLVersion(char* buffer, int size) {
  return call<PFN_GRPMOD_GetDLLVersion>(kGetDLLVersion, -1, buffer, size);
}
int CSovMesSbGraph::GetDLLDate(char* buffer, int size) {
  return call<PFN_GRPMOD_GetDLLDate>(kGetDLLDate, -1, buffer, size);
}
// call() deduces its return type from the failure argument, hence HWND{0} and not a bare 0, which
// would make it int.
HWND CSovMesSbGraph::CreateGraph(HWND parent, const RECT* rect, UINT id, int reserved) {
  return call<PFN_GRPMOD_CreateGraph>(kCreateGraph, HWND{0}, parent, rect, id, reserved);
}
BOOL CSovMesSbGraph::DestroyGraph(HWND graph) { return call<PFN_GRPMOD_DestroyGraph>(kDestroyGraph, FALSE, graph); }
BOOL CSovMesSbGraph::ClearGraph(HWND graph) { return call<PFN_GRPMOD_ClearGraph>(kClearGraph, FALSE, graph); }
BOOL CSovMesSbGraph::DeleteAllGraph(HWND graph) {
  return call<PFN_GRPMOD_DeleteAllGraph>(kDeleteAllGraph, FALSE, graph);
}
BOOL CSovMesSbGraph::PrintGraph(HWND graph, GRPMOD_DC dc, RECT rect) {
  return call<PFN_GRPMOD_PrintGraph>(kPrintGraph, FALSE, graph, dc, rect.left, rect.top, rect.right, rect.bottom);
}
BOOL CSovMesSbGraph::UpdateGraph(HWND graph, RECT rect) {
  return call<PFN_GRPMOD_UpdateGraph>(kUpdateGraph, FALSE, graph, rect.left, rect.top, rect.right, rect.bottom);
}
BOOL CSovMesSbGraph::SetShowGraphs(HWND graph, BOOL show) {
  return call<PFN_GRPMOD_SetShowGraphs>(kSetShowGraphs, FALSE, graph, show);
}
BOOL CSovMesSbGraph::SetShowScales(HWND graph, BOOL show) {
  return call<PFN_GRPMOD_SetShowScales>(kSetShowScales, FALSE, graph, show);
}
BOOL CSovMesSbGraph::SetShowLabels(HWND graph, BOOL show) {
  return call<PFN_GRPMOD_SetShowLabels>(kSetShowLabels, FALSE, graph, show);
}
BOOL CSovMesSbGraph::SetLabel(HWND graph, int which, const char* text) {
  return call<PFN_GRPMOD_SetLabel>(kSetLabel, FALSE, graph, which, text);
}
BOOL CSovMesSbGraph::SetTitle(HWND graph, const char* text) {
  return call<PFN_GRPMOD_SetTitle>(kSetTitle, FALSE, graph, text);
}
BOOL CSovMesSbGraph::SetUnit(HWND graph, int axis, const char* text) {
  return call<PFN_GRPMOD_SetUnit>(kSetUnit, FALSE, graph, axis, text);
}
BOOL CSovMesSbGraph::SetGraphStyle(HWND graph, int seriesId, int penStyle, int width, COLORREF colour) {
  return call<PFN_GRPMOD_SetGraphStyle>(kSetGraphStyle, FALSE, graph, seriesId, penStyle, width, colour);
}
BOOL CSovMesSbGraph::SetAutoScale(HWND graph, int axis, BOOL automatic) {
  return call<PFN_GRPMOD_SetAutoScale>(kSetAutoScale, FALSE, graph, axis, automatic);
}
// -1 keeps a missing entry apart from FALSE, but it is nonzero, so a plain truth test would take
// it for automatic scaling.
BOOL CSovMesSbGraph::GetAutoScale(HWND graph, int axis) {
  return call<PFN_GRPMOD_GetAutoScale>(kGetAutoScale, BOOL{-1}, graph, axis);
}
BOOL CSovMesSbGraph::SetFixedScale(HWND graph, int axis, double a, double b) {
  return call<PFN_GRPMOD_SetFixedScale>(kSetFixedScale, FALSE, graph, axis, a, b);
}
// With an unresolved entry, minimum and maximum are not written; check the result before using
// them.
BOOL CSovMesSbGraph::GetFixedScale(HWND graph, int axis, double* minimum, double* maximum) {
  return call<PFN_GRPMOD_GetFixedScale>(kGetFixedScale, FALSE, graph, axis, minimum, maximum);
}
BOOL CSovMesSbGraph::SetJapanese(BOOL japanese) {
  return call<PFN_GRPMOD_SetJapanese>(kSetJapanese, FALSE, japanese);
}

// A bound module may still lack this entry, so -1 has to be handled even after a successful Load.
int CSovMesSbGraph::AddGraph(HWND graph, const double* x, const double* y, int n) {
  return call<PFN_GRPMOD_AddGraph>(kAddGraph, -1, graph, x, y, n);
}
BOOL CSovMesSbGraph::DeleteGraph(HWND graph, int seriesId) {
  return call<PFN_GRPMOD_DeleteGraph>(kDeleteGraph, FALSE, graph, seriesId);
}
int CSovMesSbGraph::AddCursor(HWND graph, int seriesId, int axis, double position) {
  return call<PFN_GRPMOD_AddCursor>(kAddCursor, -1, graph, seriesId, axis, position);
}
BOOL CSovMesSbGraph::UpdateCursorPosition(HWND graph, int cursorId, double position) {
  return call<PFN_GRPMOD_UpdateCursorPosition>(kUpdateCursorPosition, FALSE, graph, cursorId, position);
}
BOOL CSovMesSbGraph::UpdateCursorIndex(HWND graph, int cursorId, int index) {
  return call<PFN_GRPMOD_UpdateCursorIndex>(kUpdateCursorIndex, FALSE, graph, cursorId, index);
}
BOOL CSovMesSbGraph::DeleteCursor(HWND graph, int cursorId) {
  return call<PFN_GRPMOD_DeleteCursor>(kDeleteCursor, FALSE, graph, cursorId);
}
BOOL CSovMesSbGraph::DeleteAllCursor(HWND graph) {
  return call<PFN_GRPMOD_DeleteAllCursor>(kDeleteAllCursor, FALSE, graph);
}
// Failure is 0 here, not -1 as for AddGraph and AddCursor, so a shared test for negative ids would
// miss it.
int CSovMesSbGraph::AddMark(HWND graph, int side, double x, double y) {
  return call<PFN_GRPMOD_AddMark>(kAddMark, 0, graph, side, x, y);
}
BOOL CSovMesSbGraph::UpdateMarkPosition(HWND graph, int markId, double x, double y) {
  return call<PFN_GRPMOD_UpdateMarkPosition>(kUpdateMarkPosition, FALSE, graph, markId, x, y);
}
BOOL CSovMesSbGraph::DeleteMark(HWND graph, int markId) {
  return call<PFN_GRPMOD_DeleteMark>(kDeleteMark, FALSE, graph, markId);
}
BOOL CSovMesSbGraph::DeleteAllMark(HWND graph) { return call<PFN_GRPMOD_DeleteAllMark>(kDeleteAllMark, FALSE, graph); }
BOOL CSovMesSbGraph::SetShowGrid(HWND graph, BOOL show) {
  return call<PFN_GRPMOD_SetShowGrid>(kSetShowGrid, FALSE, graph, show);
}
BOOL CSovMesSbGraph::SetShowCursors(HWND graph, BOOL show) {
  return call<PFN_GRPMOD_SetShowCursors>(kSetShowCursors, FALSE, graph, show);
}
BOOL CSovMesSbGraph::SetShowMarks(HWND graph, BOOL show) {
  return call<PFN_GRPMOD_SetShowMarks>(kSetShowMarks, FALSE, graph, show);
}
// An unresolved entry also gives 0, so the result alone does not prove that the graph is empty.
int CSovMesSbGraph::GetGraphCount(HWND graph) { return call<PFN_GRPMOD_GetGraphCount>(kGetGraphCount, 0, graph); }
int CSovMesSbGraph::GetCursorCount(HWND graph) { return call<PFN_GRPMOD_GetCursorCount>(kGetCursorCount, 0, graph); }
BOOL CSovMesSbGraph::SetScaleType(HWND graph, int axis, int type) {
  return call<PFN_GRPMOD_SetScaleType>(kSetScaleType, FALSE, graph, axis, type);
}
BOOL CSovMesSbGraph::ReverseScale(HWND graph, int axis, BOOL reversed) {
  return call<PFN_GRPMOD_ReverseScale>(kReverseScale, FALSE, graph, axis, reversed);
}
BOOL CSovMesSbGraph::SetCursorStyle(HWND graph, int cursorId, int penStyle, int width, COLORREF colour) {
  return call<PFN_GRPMOD_SetCursorStyle>(kSetCursorStyle, FALSE, graph, cursorId, penStyle, width, colour);
}
BOOL CSovMesSbGraph::SetMarkStyle(HWND graph, int markId, int a, int b, int c) {
  return call<PFN_GRPMOD_SetMarkStyle>(kSetMarkStyle, FALSE, graph, markId, a, b, c);
}
int CSovMesSbGraph::GetOnCursor(HWND graph, int x, int y) {
  return call<PFN_GRPMOD_GetOnCursor>(kGetOnCursor, -1, graph, x, y);
}
// The failure value has to be 0.0: a plain 0 would make call() return int and cut off the fraction
// of the position.
double CSovMesSbGraph::GetCursorPosition(HWND graph, int cursorId) {
  return call<PFN_GRPMOD_GetCursorPosition>(kGetCursorPosition, 0.0, graph, cursorId);
}
int CSovMesSbGraph::GetCursorIndex(HWND graph, int cursorId) {
  return call<PFN_GRPMOD_GetCursorIndex>(kGetCursorIndex, 0, graph, cursorId);
}
BOOL CSovMesSbGraph::SetZoomTracker(HWND graph, BOOL on) {
  return call<PFN_GRPMOD_SetZoomTracker>(kSetZoomTracker, FALSE, graph, on);
}
BOOL CSovMesSbGraph::SetMarkLabel(HWND graph, int markId, const char* text) {
  return call<PFN_GRPMOD_SetMarkLabel>(kSetMarkLabel, FALSE, graph, markId, text);
}
int CSovMesSbGraph::Add3DGraph(HWND graph, const double* x, const double* y, int n, double depth) {
  return call<PFN_GRPMOD_Add3DGraph>(kAdd3DGraph, -1, graph, x, y, n, depth);
}
// The point is passed by value, so unlike AddGraph no caller's array has to stay alive.
int CSovMesSbGraph::AddXYGraph(HWND graph, double x, double y) {
  return call<PFN_GRPMOD_AddXYGraph>(kAddXYGraph, -1, graph, x, y);
}
int CSovMesSbGraph::AddLuvGraph(HWND graph, double lightness, double first, double second) {
  return call<PFN_GRPMOD_AddLuvGraph>(kAddLuvGraph, -1, graph, lightness, first, second);
}
BOOL CSovMesSbGraph::SetXYGraphStyle(HWND graph, int diagram, int observer) {
  return call<PFN_GRPMOD_SetXYGraphStyle>(kSetXYGraphStyle, FALSE, graph, diagram, observer);
}

}  // namespace orvex::framework
