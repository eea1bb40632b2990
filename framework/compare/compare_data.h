// The comparison model: one compared spectrum (CCompareData: its curve style, arrays and
// analysis result) and the entries of one data kind with that kind's cursors and graph
// settings (CCompareViewData). The manager owns one view data per kind; the comparison
// window draws and tabulates them. Used on the user-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/graph_parameter.h"
#include "framework/numeric/cursor_analysis.h"
#include "framework/viewdata/view_data.h"
#include "orvex/wintypes.h"

namespace orvex::framework {

using WORD = uint16_t;
using BYTE = uint8_t;

// The cursor record (tagSOVMES_CURSOR_ATTRIB), the curve style (tagSOVMES_PLOT_ATTRIB) and
// InitLineStyle are those of the view settings.

class CCompareData {
 public:
  CCompareData();
  virtual ~CCompareData();
  CCompareData(const CCompareData&) = delete;
  CCompareData& operator=(const CCompareData&) = delete;

  // Peak indices between index1 and index2 (either order), up to maxCount, by descending
  // y; only values not below threshold. Equal indices give that index when it lies on
  // the points and its y reaches the threshold, nothing when it lies outside. 0 without
  // x values or with fewer than 3 points.
  virtual BOOL FindPeaks(std::vector<int>& out, int maxCount, int index1, int index2, double threshold);
  // The mirror image: trough indices by ascending y, only values not above threshold.
  virtual BOOL FindTroughs(std::vector<int>& out, int maxCount, int index1, int index2, double threshold);
  virtual BOOL SetY(const double* y, int count);
  virtual BOOL CopyArrays(const std::vector<double>& x, const std::vector<double>& y);
  virtual void Reset(BOOL full);
  virtual void SetFlags(int flags) { flags_ = flags; }
  virtual BOOL GetLineStyle(tagSOVMES_PLOT_ATTRIB* out) const;
  virtual BOOL SetLineStyle(const tagSOVMES_PLOT_ATTRIB* in);
  virtual void SetLineColor(COLORREF c) { style_.crColor = c; }
  virtual COLORREF GetLineColor() const { return style_.crColor; }

  int flags() const { return flags_; }
  int curveId = -1;
  std::vector<double> x, y;
  double point[3] = {0, 0, 0};
  tagSOVMES_RANGE_ANALYSIS analysis{};
  // The two-range analysis of a four-cursor comparison (its quantumYield set by the
  // quantum-yield table).
  tagSOVMES_RANGE_RESULT ranges{};

 private:
  int flags_ = 0;
  tagSOVMES_PLOT_ATTRIB style_{};
};

// Comparison kinds (view kinds) and their cursor-attribute colours.
constexpr COLORREF kCompareCursorColor0 = kCursorColour0;
constexpr COLORREF kCompareCursorColor1 = kCursorColour1;
constexpr COLORREF kCompareCursorColor2 = kCursorColour2;

// The four-cursor comparison: cursors 1 and 2 (range 1) red, cursors 3 and 4 (range 2) blue;
// the stored point indexes of cursors 1 to 4 by default.
constexpr COLORREF kFourCursorColour12 = RGB(255, 0, 0);
constexpr COLORREF kFourCursorColour34 = RGB(0, 0, 255);
constexpr int kCursorPosDefaults[4] = {358, 665, 400, 760};

class CCompareViewData {
 public:
  CCompareViewData();
  virtual ~CCompareViewData();
  CCompareViewData(const CCompareViewData&) = delete;
  CCompareViewData& operator=(const CCompareViewData&) = delete;

  using EntryList = std::vector<std::unique_ptr<CCompareData>>;

  // 1. With destroy every entry is deleted; without it every entry keeps its place and
  // line style but loses its arrays and its curve id.
  virtual int ClearDataList(EntryList* list, BOOL destroy);
  // 2. Kind 1, cursor defaults (three elements at least), line style, graph parameters.
  // With four cursors: five elements at least, every id -1 and the four-cursor colours
  // (index and position kept), and the stored cursor indexes back to their defaults.
  virtual void Reset();
  // Makes this a four-cursor view data (before its first use) and resets it.
  void SetFourCursors();
  bool FourCursors() const { return cursorCount == 4; }
  // 3, 4. The cursor-information keys in section "GraphSetup_<n>_<kind %02x>" of the ini
  // file given by SetIniPath; nothing for kinds of 256 and above.
  virtual int ReadSettings(int n);
  virtual int WriteSettings(int n);
  virtual int Prepare() { return 1; }
  virtual CCompareData* GetEntry(int index) const;
  virtual tagSOVMES_CURSOR_ATTRIB* GetCursorAttrib(tagSOVMES_CURSOR_ATTRIB* out, int index) const;
  virtual int SetCursorAttrib(int index, const tagSOVMES_CURSOR_ATTRIB* in);
  // 9 - 20: the three further attribute lists (which = 0, 1, 2).
  virtual int GetListCount(int which) const;
  virtual tagSOVMES_CURSOR_ATTRIB* GetListAt(int which, tagSOVMES_CURSOR_ATTRIB* out, int index) const;
  virtual int SetListAt(int which, int index, const tagSOVMES_CURSOR_ATTRIB* in);
  virtual BOOL RemoveListAt(int which, int index);
  virtual BOOL RemoveEntry(int index);
  virtual BOOL AddEntry(const std::vector<double>* x, const std::vector<double>* y);
  virtual BOOL SetEntryData(int index, const std::vector<double>* x, const std::vector<double>* y);
  virtual int GetEntryCount() const { return static_cast<int>(entries.size()); }
  virtual int SetEntryLineColor(int index, COLORREF c);
  virtual BOOL GetFirstEntryValue(BOOL second, double* out) const;
  // x of cursor 1 to 4 (cursor 0 to 3) in the first entry's two-range result; 0 without an
  // entry; a cursor above 3 leaves out unchanged and answers 1.
  virtual BOOL GetFirstEntryPosition(int cursor, double* out) const;

  void SetIniPath(std::string path) { ini_ = std::move(path); }

  WORD kind = 1;
  int calibrated = 0;
  int drag = 0;
  std::vector<tagSOVMES_CURSOR_ATTRIB> cursors;
  std::vector<tagSOVMES_CURSOR_ATTRIB> lists[3];
  tagSOVMES_PLOT_ATTRIB lineStyle{};
  EntryList entries;
  CSovMesGraphParameter param;
  // 2 (cursors 1 and 2) or 4 (cursors 1 to 4, two ranges).
  int cursorCount = 2;
  // Four cursors: place them at the stored point indexes at the next rebuild (once, until
  // the used-once flag is cleared), or keep them there on every rebuild; the stored indexes.
  int nCursorPosNextUse = 0, nCursorPosFix = 0;
  int nCursorPosVal[4] = {kCursorPosDefaults[0], kCursorPosDefaults[1], kCursorPosDefaults[2], kCursorPosDefaults[3]};
  int nCursorPosUsed = 0;

 private:
  std::string ini_;
};

}  // namespace orvex::framework
