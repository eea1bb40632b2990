// The view settings the measurement window reads and writes, and where it finds them.
//
// The window uses the per-kind view settings of its control (CSovMesGrpViewData with its
// curve records CGrpLineData and cursor records tagSOVMES_CURSOR_ATTRIB) only through the
// declarations and the few functions of this header, so that the window depends on
// nothing else of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/control.h"
#include "framework/core/graph_parameter.h"
#include "orvex/wintypes.h"

namespace orvex::framework {

// One graph cursor or mark.
struct tagSOVMES_CURSOR_ATTRIB {
  int id = -1;
  int point = 0;
  double position = 0.0;
  COLORREF colour = 0;
};

// The plot attribute of a curve: pen style, width, colour, flag.
struct tagSOVMES_PLOT_ATTRIB {
  int nStyle = 0;
  int nWidth = 1;
  COLORREF colour = RGB(0, 128, 0);
  int nFlag = 0;
};
void InitLineStyle(tagSOVMES_PLOT_ATTRIB* style);

// One curve of a view.
class CGrpLineData {
 public:
  void Clear(BOOL all);
  int nFrameFlags = 0;
  tagSOVMES_PLOT_ATTRIB style;
  int nIndex = -1;
  std::vector<double> x, y;
  double values[3] = {0, 0, 0};
};

class CSovMesGrpViewData {
 public:
  CSovMesGrpViewData() { Reset(); }
  virtual ~CSovMesGrpViewData() = default;
  virtual void Reset();
  virtual BOOL SetSize(int lines, int frames);
  virtual CGrpLineData* GetFrameData(int index);
  virtual CGrpLineData* GetLine(int index);
  virtual tagSOVMES_CURSOR_ATTRIB* GetCursorAttrib(tagSOVMES_CURSOR_ATTRIB* out, int index);
  virtual int SetCursorAttrib(int index, const tagSOVMES_CURSOR_ATTRIB* attrib);
  virtual int ReadSettings(int n) { return 1; }
  virtual int WriteSettings(int n) { return 1; }
  int LineCount() const { return static_cast<int>(lines.size()); }
  int FrameCount() const { return static_cast<int>(frames.size()); }
  // Records of the frame list lose their values (curve index -1, empty arrays).
  void EmptyFrameValues();
  void DeleteLines() { lines.clear(); }

  uint16_t wKind = 1;
  int bCursorDrag = 0;
  int nWord = 0xFF00;
  std::vector<tagSOVMES_CURSOR_ATTRIB> cursors, timeMarks, peakMarks, troughMarks;
  tagSOVMES_PLOT_ATTRIB style;
  std::vector<std::unique_ptr<CGrpLineData>> lines, frames;
  int nIndex = -1;
  int nSelectedQuantity = 0;
  CSovMesGraphParameter param;
  int nSliceLimit = 300;
  int bUpdated = 0;
  int bFixedApplied = 0;
  std::vector<int> yUnits{6};
};

// The control's entries of the view settings.
CSovMesGrpViewData* FindViewData(CSovMesControl* control, uint16_t kind);
CSovMesGrpViewData* GetViewDataAt(CSovMesControl* control, int index);
uint16_t CreateViewData(CSovMesControl* control, uint16_t kind);
BOOL GetAxisInfo(CSovMesControl* control, uint16_t kind, int* x, int* y, int* z, std::string* xName,
                 std::string* yName, std::string* zName);
int GetFrameFlags(CSovMesControl* control, int frame);
void SetFrameFlags(CSovMesControl* control, int frame, int value);
BOOL GetFrameStyle(CSovMesControl* control, int frame, tagSOVMES_PLOT_ATTRIB* style);
// Forgets every entry of the control (when its window goes).
void ReleaseViewData(CSovMesControl* control);

}  // namespace orvex::framework
