// The view settings of one display kind of a measurement window (CSovMesGrpViewData), its
// curve records (CGrpLineData) and the cursor and mark record shared by the views, the
// comparison and the modules.
//
// The settings own their curve records and arrays; the window's control owns the settings
// and the views only borrow them. A graph control borrows the y arrays of the records: the
// records live behind stable pointers, and a record's arrays are only rewritten in place
// or replaced after its curve has left the graph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/graph_parameter.h"
#include "orvex/wintypes.h"

namespace orvex::framework {

// One graph cursor or mark.
struct tagSOVMES_CURSOR_ATTRIB {
  int32_t nID;         // id in the graph control; -1 while it has not been created
  int32_t nPoint;      // data point index (the time view's frame marker: the frame index)
  double dPosition;    // x value
  COLORREF crColor;    // drawing colour
};
static_assert(sizeof(tagSOVMES_CURSOR_ATTRIB) == 24, "a cursor record is 24 bytes");
static_assert(offsetof(tagSOVMES_CURSOR_ATTRIB, nPoint) == 4);
static_assert(offsetof(tagSOVMES_CURSOR_ATTRIB, dPosition) == 8);
static_assert(offsetof(tagSOVMES_CURSOR_ATTRIB, crColor) == 16);

// How one curve is drawn.
struct tagSOVMES_PLOT_ATTRIB {
  int32_t nPenStyle;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
  int32_t nWidth;     // pixels
  COLORREF crColor;
  int32_t nFlag;
};
static_assert(sizeof(tagSOVMES_PLOT_ATTRIB) == 16, "a plot attribute is 16 bytes");

// The default curve style: solid, 1 pixel, RGB(0,128,0), flag 0.
void InitLineStyle(tagSOVMES_PLOT_ATTRIB* style);

// Colours of the time marker and the two cursors after a reset.
constexpr COLORREF kCursorColour0 = RGB(0, 255, 255);
constexpr COLORREF kCursorColour1 = RGB(255, 0, 0);
constexpr COLORREF kCursorColour2 = RGB(0, 0, 255);

// One curve of a view: the current spectrum, a further line, or a stored frame.
class CGrpLineData {
 public:
  CGrpLineData();
  virtual ~CGrpLineData();
  CGrpLineData(const CGrpLineData&) = default;
  CGrpLineData& operator=(const CGrpLineData&) = default;

  // Index -1, both arrays emptied, the three values 0; with all also the style back to
  // its default and the frame flags 0.
  virtual void Clear(BOOL all);

  int nFrameFlags = 0;  // a frame record's selection flag
  tagSOVMES_PLOT_ATTRIB style{};
  int nIndex = -1;  // curve index in the graph control; -1 while not in the graph
  std::vector<double> x, y;
  double dValue[3] = {0.0, 0.0, 0.0};
};

using CGrpLineList = std::vector<std::unique_ptr<CGrpLineData>>;

// Sets element i to i (channel numbers as x values); FALSE for an empty array.
BOOL FillWithIndex(std::vector<double>& values);

class CSovMesGrpViewData {
 public:
  CSovMesGrpViewData();
  virtual ~CSovMesGrpViewData();
  CSovMesGrpViewData(const CSovMesGrpViewData&) = delete;
  CSovMesGrpViewData& operator=(const CSovMesGrpViewData&) = delete;

  // At least three cursor entries (0 the time marker, 1 and 2 the cursors); the default
  // style, selection 0, kind 1, drag flag 0, the word after it 0xFF00, default graph
  // parameters.
  virtual void Reset();
  // With remove every record is cleared, deleted and taken out; without, each record only
  // loses its values (both arrays empty, index -1). 1.
  virtual int DeleteList(CGrpLineList& list, BOOL remove);
  // The "GraphSetup" keys of this kind in the module's ini file (the application's);
  // nothing for kinds of 0x100 and above or with a low byte above 4. 1.
  virtual int ReadSettings(int n);
  virtual int WriteSettings(int n);
  // The same in the given ini file.
  virtual int ReadSettingsFrom(int n, const std::string& ini);
  virtual int WriteSettingsTo(int n, const std::string& ini);
  // lines line records and frames frame records; FALSE (line records also deleted) when
  // the second fails; FALSE for negative arguments.
  virtual BOOL SetSize(int lines, int frames);
  virtual CGrpLineData* GetFrameData(int index);
  virtual CGrpLineData* GetLine(int index);
  // A copy of entry index; {-1, 0, 0.0, 0} beyond the array.
  virtual tagSOVMES_CURSOR_ATTRIB* GetCursorAttrib(tagSOVMES_CURSOR_ATTRIB* out, int index);
  // Overwrites entry index; an index at or beyond the end appends one entry. A negative
  // index changes nothing (0).
  virtual int SetCursorAttrib(int index, const tagSOVMES_CURSOR_ATTRIB* attrib);
  virtual int GetTimeMarkCount();
  virtual tagSOVMES_CURSOR_ATTRIB* GetTimeMark(tagSOVMES_CURSOR_ATTRIB* out, int index);
  virtual int SetTimeMark(int index, const tagSOVMES_CURSOR_ATTRIB* attrib);
  virtual BOOL RemoveTimeMark(int index);
  virtual int GetPeakMarkCount();
  virtual tagSOVMES_CURSOR_ATTRIB* GetPeakMark(tagSOVMES_CURSOR_ATTRIB* out, int index);
  virtual int SetPeakMark(int index, const tagSOVMES_CURSOR_ATTRIB* attrib);
  virtual BOOL RemovePeakMark(int index);
  virtual int GetTroughMarkCount();
  virtual tagSOVMES_CURSOR_ATTRIB* GetTroughMark(tagSOVMES_CURSOR_ATTRIB* out, int index);
  virtual int SetTroughMark(int index, const tagSOVMES_CURSOR_ATTRIB* attrib);
  virtual BOOL RemoveTroughMark(int index);
  // Deletes the frame record at index; FALSE for a negative index or none.
  virtual BOOL RemoveFrame(int index);
  // count records, see the source; FALSE for a negative count or when memory runs out
  // (the list is then empty).
  virtual BOOL ResizeList(CGrpLineList& list, int count);
  // Deletes every record and empties the list.
  virtual void ClearList(CGrpLineList& list);

  // The ini section of this kind for control n ("GraphSetup_%d_%02x").
  std::string SectionName(int n) const;
  // Whether this kind keeps settings in the ini file.
  bool KeepsSettings() const;

  uint16_t wKind = 1;
  int nCursorDrag = 0;
  int nWord = 0xFF00;
  std::vector<tagSOVMES_CURSOR_ATTRIB> cursors;
  std::vector<tagSOVMES_CURSOR_ATTRIB> timeMarks;
  std::vector<tagSOVMES_CURSOR_ATTRIB> peakMarks;
  std::vector<tagSOVMES_CURSOR_ATTRIB> troughMarks;
  tagSOVMES_PLOT_ATTRIB style{};
  CGrpLineList lines;
  CGrpLineList frames;
  int nIndex = -1;  // the modules' views use it
  int nSelected = 0;  // position in the time view's analysis list
  CSovMesGraphParameter param;
  int nSliceLimit = 300;
  int nUpdated = 0;
  int nFixedApplied = 0;
};

}  // namespace orvex::framework
