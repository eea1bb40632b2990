// The binding of one graph module (Plotline, Plotpair or Plotstack): the library is
// loaded by its Windows-form name from the folder of the deliverable that carries this
// code (platform/binding.h), its GRPMOD_ entry points are looked up by name, and each has
// one thin wrapper that passes the arguments on unchanged.
//
// A module that lacks one of the first GRPMOD_REQUIRED_ENTRIES names, or reports a
// negative module type, is rejected and released. The other names are optional: a
// wrapper whose entry point is missing (or that runs while nothing is bound) does not
// call anything and answers its failure value: -1 for GetModuleType, GetDLLVersion,
// GetDLLDate, GetAutoScale, AddGraph, AddCursor, GetOnCursor, Add3DGraph, AddXYGraph and
// AddLuvGraph; 0.0 for GetCursorPosition; 0 for every other one.
//
// All wrappers run on the user-interface thread, which owns every graph window. The x and
// y arrays given to AddGraph and Add3DGraph are borrowed by the graph: they must stay
// alive, and may be overwritten in place, until the series is removed.
#pragma once

#include <memory>

#include "orvex/grpmod.h"
#include "orvex/wintypes.h"

namespace orvex::platform {
class Library;
}

namespace orvex::framework {

class CSovMesSbGraph {
 public:
  CSovMesSbGraph();
  virtual ~CSovMesSbGraph();
  CSovMesSbGraph(const CSovMesSbGraph&) = delete;
  CSovMesSbGraph& operator=(const CSovMesSbGraph&) = delete;

  // Binds the graph module fileName ("Plotline.dll"). While a module is bound, answers
  // its stored type and does nothing else, whatever the name. -1 for a null name, a file
  // that cannot be loaded, a missing required entry point or a negative type (the
  // library is then released and the binding stays unbound); otherwise the module type.
  int Load(const char* fileName);
  // Releases the module when bound and clears every entry point; always 0.
  int Free();
  BOOL IsLoaded() const;
  // The type stored by Load, -1 while unbound.
  int ModuleType() const { return type_; }

  int GetModuleType();
  int GetDLLVersion(char* buffer, int size);
  int GetDLLDate(char* buffer, int size);
  HWND CreateGraph(HWND parent, const RECT* rect, UINT id, int reserved);
  BOOL DestroyGraph(HWND graph);
  BOOL ClearGraph(HWND graph);
  BOOL DeleteAllGraph(HWND graph);
  BOOL PrintGraph(HWND graph, GRPMOD_DC dc, RECT rect);
  BOOL UpdateGraph(HWND graph, RECT rect);
  BOOL SetShowGraphs(HWND graph, BOOL show);
  BOOL SetShowScales(HWND graph, BOOL show);
  BOOL SetShowLabels(HWND graph, BOOL show);
  BOOL SetLabel(HWND graph, int which, const char* text);
  BOOL SetTitle(HWND graph, const char* text);
  BOOL SetUnit(HWND graph, int axis, const char* text);
  BOOL SetGraphStyle(HWND graph, int seriesId, int penStyle, int width, COLORREF colour);
  BOOL SetAutoScale(HWND graph, int axis, BOOL automatic);
  BOOL GetAutoScale(HWND graph, int axis);
  BOOL SetFixedScale(HWND graph, int axis, double a, double b);
  BOOL GetFixedScale(HWND graph, int axis, double* minimum, double* maximum);
  BOOL SetJapanese(BOOL japanese);

  int AddGraph(HWND graph, const double* x, const double* y, int n);
  BOOL DeleteGraph(HWND graph, int seriesId);
  int AddCursor(HWND graph, int seriesId, int axis, double position);
  BOOL UpdateCursorPosition(HWND graph, int cursorId, double position);
  BOOL UpdateCursorIndex(HWND graph, int cursorId, int index);
  BOOL DeleteCursor(HWND graph, int cursorId);
  BOOL DeleteAllCursor(HWND graph);
  int AddMark(HWND graph, int side, double x, double y);
  BOOL UpdateMarkPosition(HWND graph, int markId, double x, double y);
  BOOL DeleteMark(HWND graph, int markId);
  BOOL DeleteAllMark(HWND graph);
  BOOL SetShowGrid(HWND graph, BOOL show);
  BOOL SetShowCursors(HWND graph, BOOL show);
  BOOL SetShowMarks(HWND graph, BOOL show);
  int GetGraphCount(HWND graph);
  int GetCursorCount(HWND graph);
  BOOL SetScaleType(HWND graph, int axis, int type);
  BOOL ReverseScale(HWND graph, int axis, BOOL reversed);
  BOOL SetCursorStyle(HWND graph, int cursorId, int penStyle, int width, COLORREF colour);
  BOOL SetMarkStyle(HWND graph, int markId, int a, int b, int c);
  int GetOnCursor(HWND graph, int x, int y);
  double GetCursorPosition(HWND graph, int cursorId);
  int GetCursorIndex(HWND graph, int cursorId);
  BOOL SetZoomTracker(HWND graph, BOOL on);
  BOOL SetMarkLabel(HWND graph, int markId, const char* text);
  int Add3DGraph(HWND graph, const double* x, const double* y, int n, double depth);
  int AddXYGraph(HWND graph, double x, double y);
  int AddLuvGraph(HWND graph, double lightness, double first, double second);
  BOOL SetXYGraphStyle(HWND graph, int diagram, int observer);

 private:
  // Calls the entry point at position index of grpmodEntryNames as Fn, or answers
  // failure when it is not resolved.
  template <typename Fn, typename R, typename... Args>
  R call(int index, R failure, Args... args) const {
    Fn fn = reinterpret_cast<Fn>(entries_[index]);
    return fn ? fn(args...) : failure;
  }
  void clear();

  std::unique_ptr<platform::Library> library_;
  int type_ = -1;
  void* entries_[GRPMOD_ENTRY_COUNT] = {};
};

}  // namespace orvex::framework
