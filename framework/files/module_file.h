// The module data file: a measured window as one binary file of the module's own type.
//
// Layout, all numbers little-endian and nothing padded: the tag and version "%s%04d" (8
// bytes), the comment and the information text "%04d%s%04d%s", the parameter record
// (settings texts, UseDefault flag, display mask, measure unit, judge set, group number,
// window size, reserved int, view records) and the group section (group information,
// items 7, 8 and 9, then every block of kinds 10 to 16). A record text is an int32 byte
// count and the bytes without terminator.
//
// Save lays the whole file out in one buffer of the size the size operations compute and
// puts it in place through a new file renamed over the target, so a failed save never
// leaves a partial target. Load reads the file into one buffer and parses it from a byte
// span whose end every read checks: counts and lengths that reach past the end, a judge
// set of more than three conditions and window or view counts beyond the bytes left stop
// the read before anything is allocated for them.
//
// Texts are UTF-8 in this system; a header text is cut to at most 9999 bytes (its four
// digits) at a character boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/graph_parameter.h"
#include "framework/core/model.h"
#include "framework/numeric/judge.h"
#include "orvex/datapool.h"
#include "orvex/wintypes.h"

namespace orvex::framework {

class CSovMesControl;

class CSovMesGrpViewData;
class CSovMesSbMem;

// Results of Save and Load.
constexpr int kSaveDone = 0;
constexpr int kSaveBadArgument = -1;
constexpr int kSaveNoGroupOrTag = -2;
constexpr int kSaveBadPath = -3;
constexpr int kSaveReadWrite = -4;
constexpr int kSaveNoMemory = -5;

// The graph settings of one view as the file stores them: the graph parameter without its
// two lists, plus reserved fields of its own. 268 fixed bytes and five texts.
class CSovSaveGraphParameter {
 public:
  CSovSaveGraphParameter() { Reset(); }
  virtual ~CSovSaveGraphParameter() = default;
  CSovSaveGraphParameter(const CSovSaveGraphParameter&) = default;
  CSovSaveGraphParameter& operator=(const CSovSaveGraphParameter&) = default;

  virtual void Reset();
  virtual int CopyFrom(const CSovMesGraphParameter* from);
  virtual int CopyTo(CSovMesGraphParameter* to) const;

  int32_t nZoomTracker, nInfoPanel, nLabels, nGrid, nCursors, nDeltaLambda;
  int32_t nScaleFixedX, nScaleFixedY;
  double dScaleFixedMinX, dScaleFixedMaxX, dScaleFixedMinY, dScaleFixedMaxY;
  int32_t nSmoothing;
  double dSmoothingCoef;
  int32_t nDifferential;
  double dDifferentialCoef;
  int32_t nAutoDeltaTime, nDeltaTimeCount;
  int32_t nInfPeakCnt, nInfPeakWavLen, nInfPeakFWHM, nInfArea, nInfTroughCnt, nInfTroughWavLen, nInfTroughFWHM,
      nInfWavLenAt, nInfWavLenVal;
  int32_t nLblPeakCnt, nLblPeakWavLen, nLblTroughCnt, nLblTroughWavLen, nLblPeakNumMax, nLblFilterCoef,
      nLblThreshold;
  std::string strLabelX;
  int32_t nUnitTypeX2, nUnitTypeX, nReverseX;
  double dShiftExX;
  int32_t nReservedX;
  double dReservedX1, dReservedX2;
  std::string strLabelY;
  int32_t nStoredY, nUnitTypeY, nNormalizeY, nNormModeY, nNormRefObj, nNormVal;
  int32_t nReservedY;
  double dReservedY1, dReservedY2;
  int32_t nAxisModeY;
  std::string strLabelZ;
  int32_t nUnitTypeZ;
  std::string strTitle, strComment;
  int32_t nCursorPosNextUse, nCursorPosFix, nCursorPosVal1, nCursorPosVal2;
};

// One view of the window: its display kind and graph settings. 14 fixed bytes, a text and
// the graph record.
class CSovSaveViewParameter {
 public:
  CSovSaveViewParameter() { Reset(); }
  virtual ~CSovSaveViewParameter() = default;
  CSovSaveViewParameter(const CSovSaveViewParameter&) = default;
  CSovSaveViewParameter& operator=(const CSovSaveViewParameter&) = default;

  virtual void Reset();
  // The view kind and the graph record from or to the view data's graph parameter.
  virtual int CopyFrom(const CSovMesGrpViewData* view);
  virtual int CopyTo(CSovMesGrpViewData* view) const;

  uint16_t wKind;
  int32_t nReserved1;
  std::string strReserved;
  CSovSaveGraphParameter graph;
  int32_t nReserved2, nReserved3;
};

// The measurement frame's rectangle in screen coordinates and the client height of each
// of its panes, top to bottom. 16 + 4 + 4 m bytes.
class CSovWindowSize {
 public:
  CSovWindowSize() { Reset(); }
  virtual ~CSovWindowSize() = default;
  CSovWindowSize(const CSovWindowSize&) = default;
  CSovWindowSize& operator=(const CSovWindowSize&) = default;
  virtual void Reset() {
    rect = RECT{0, 0, 0, 0};
    heights.clear();
  }
  RECT rect;
  std::vector<int32_t> heights;
};

// Everything stored of a window besides its group.
class CSovSaveParameter {
 public:
  CSovSaveParameter() { Reset(); }
  virtual ~CSovSaveParameter() { Reset(); }
  CSovSaveParameter(const CSovSaveParameter&) = delete;
  CSovSaveParameter& operator=(const CSovSaveParameter&) = delete;

  // Version 0, settings texts empty, flag and mask 0, group 1, reserved 0, every view
  // record deleted, the judge set cleared; the path, the header texts and the unit record
  // stay.
  virtual void Reset();
  virtual int GetViewCount() const { return static_cast<int>(views.size()); }
  // The index of the new view record; -1 for a null view or when memory runs out.
  virtual int AddView(const CSovMesGrpViewData* view);
  virtual BOOL CopyViewFrom(int index, const CSovMesGrpViewData* view);
  virtual BOOL CopyViewTo(int index, CSovMesGrpViewData* view) const;
  virtual int RemoveView(int index);
  // Reset, then the window's place, its control's flag, mask, unit and texts, the settings'
  // judge set and texts (when there are settings) and the group; the view records are the
  // caller's.
  void FillFrom(const CSovWindowSize& size, CSovMesControl& control, const CSovMesSettingParam* setting, int group);

  uint16_t wVersion;          // set by Load
  std::string strSetting1;    // the module settings' save folder
  std::string strSetting2;    // the module settings' sample name
  std::string strPath;        // set by Load
  std::string strText1;       // header text 1: the window's comment
  std::string strText2;       // header text 2: the window's information text
  int32_t nUseDefault;
  uint16_t wDisplayMask;
  CMeasUnit unit;
  CSovMesJudgeData judge;
  int32_t nGroup;
  CSovWindowSize windowSize;
  int32_t nReserved;
  std::vector<std::unique_ptr<CSovSaveViewParameter>> views;
};

// A block of bytes for a whole file, not cleared. Large blocks ask the system for huge
// pages: a file of many frames is tens of megabytes, and touching that many fresh small
// pages costs more than the copy itself.
struct CSovFileBytes {
  struct Free {
    void operator()(uint8_t* p) const;
  };
  // Null when there is no memory.
  static std::unique_ptr<uint8_t[], Free> Allocate(size_t bytes);
};

// The bytes of a file being laid out: a buffer of a fixed capacity; a write past it fails.
class CSovSaveBuffer {
 public:
  // Throws std::bad_alloc when there is no memory.
  explicit CSovSaveBuffer(size_t capacity);
  bool put(const void* data, size_t bytes);
  bool putInt(int32_t v) { return put(&v, 4); }
  bool putWord(uint16_t v) { return put(&v, 2); }
  bool putDouble(double v) { return put(&v, 8); }
  uint8_t* reserve(size_t bytes);  // the next bytes to fill in place; null past the end
  size_t size() const { return used_; }
  size_t capacity() const { return capacity_; }
  const uint8_t* data() const { return bytes_.get(); }

 private:
  std::unique_ptr<uint8_t[], CSovFileBytes::Free> bytes_;  // every byte is written before use
  size_t capacity_ = 0;
  size_t used_ = 0;
};

// A byte span being read: every read checks the end and moves past what it read.
struct CSovSaveCursor {
  const uint8_t* pos = nullptr;
  const uint8_t* end = nullptr;
  size_t left() const { return pos && end > pos ? static_cast<size_t>(end - pos) : 0; }
  bool take(void* out, size_t bytes);
  bool takeInt(int32_t* v) { return take(v, 4); }
  bool takeWord(uint16_t* v) { return take(v, 2); }
  bool takeDouble(double* v) { return take(v, 8); }
  bool skip(size_t bytes);
};

class CSovSave {
 public:
  CSovSave() = default;
  virtual ~CSovSave() = default;

  virtual const char* GetFileTag() = 0;
  virtual int GetFileVersion() = 0;

  // Bytes each record takes in the file; 0 for a null record. The group section's size
  // comes from its information.
  virtual size_t SizeOfGroupInfo(const tagGROUPINFO* info);
  virtual size_t SizeOfSaveParameter(const CSovSaveParameter* p);
  virtual size_t SizeOfWindowSize(const CSovWindowSize* w);
  virtual size_t SizeOfViewParameter(const CSovSaveViewParameter* v);
  virtual size_t SizeOfGraphParameter(const CSovSaveGraphParameter* g);
  virtual size_t SizeOfJudgeData(const CSovMesJudgeData* j);
  virtual size_t SizeOfJudgeCondition(const CSovMesJudgeCondition* c);
  virtual size_t SizeOfMeasUnit(const CMeasUnit* u);
  virtual size_t SizeOfRect(const RECT* r);
  virtual size_t SizeOfString(const std::string* s);

  // Each appends its fields to out, stops at the first that does not fit and answers
  // FALSE; the bytes it wrote go to *written on success (written may be null).
  virtual BOOL WriteGroup(CSovSaveBuffer& out, CSovMesSbMem* pool, int group, uint32_t* written);
  virtual BOOL WriteSaveParameter(CSovSaveBuffer& out, const CSovSaveParameter* p, uint32_t* written);
  virtual BOOL WriteWindowSize(CSovSaveBuffer& out, const CSovWindowSize* w, uint32_t* written);
  virtual BOOL WriteViewParameter(CSovSaveBuffer& out, const CSovSaveViewParameter* v, uint32_t* written);
  virtual BOOL WriteGraphParameter(CSovSaveBuffer& out, const CSovSaveGraphParameter* g, uint32_t* written);
  virtual BOOL WriteJudgeData(CSovSaveBuffer& out, const CSovMesJudgeData* j, uint32_t* written);
  virtual BOOL WriteJudgeCondition(CSovSaveBuffer& out, const CSovMesJudgeCondition* c, uint32_t* written);
  virtual BOOL WriteMeasUnit(CSovSaveBuffer& out, const CMeasUnit* u, uint32_t* written);
  virtual BOOL WriteRect(CSovSaveBuffer& out, const RECT* r, uint32_t* written);
  virtual BOOL WriteString(CSovSaveBuffer& out, const std::string* s, uint32_t* written);

  // Each reads its fields into the record and moves the cursor past them; FALSE (the
  // cursor then anywhere inside the span) when the span ends early or a count is out of
  // bounds.
  virtual BOOL ReadGroup(CSovSaveCursor& in, CSovMesSbMem* pool, int* group);
  virtual BOOL ReadSaveParameter(CSovSaveCursor& in, CSovSaveParameter* p);
  virtual BOOL ReadWindowSize(CSovSaveCursor& in, CSovWindowSize* w);
  virtual BOOL ReadViewParameter(CSovSaveCursor& in, CSovSaveViewParameter* v);
  virtual BOOL ReadGraphParameter(CSovSaveCursor& in, CSovSaveGraphParameter* g);
  virtual BOOL ReadJudgeData(CSovSaveCursor& in, CSovMesJudgeData* j);
  virtual BOOL ReadJudgeCondition(CSovSaveCursor& in, CSovMesJudgeCondition* c);
  virtual BOOL ReadMeasUnit(CSovSaveCursor& in, CMeasUnit* u);
  virtual BOOL ReadRect(CSovSaveCursor& in, RECT* r);
  virtual BOOL ReadString(CSovSaveCursor& in, std::string* s);

  // 0 done; -1 a null argument (or a derived class whose tag is not four characters or
  // whose version is outside 0 to 9999); -2 no group information for the record's group;
  // -3 a path that is not absolute or has no file name (the older build: too little free
  // space); -4 an item or block the data pool cannot give, or the file could not be
  // written (an existing file then stays as it was).
  virtual int Save(const char* path, CSovSaveParameter* record, CSovMesSbMem* pool);
  // 0 done (record->nGroup the new group); -1 a null argument; -2 another tag, or a version
  // above GetFileVersion (a later build's file); -4 the file cannot be read (not a regular
  // file, above kMaxFileBytes, empty), or its records or group do not parse (a file cut
  // short among them); -5 no memory. On every answer but 0 and -1 record->nGroup is -1, no
  // group is left in the data pool, LoadError says why and the refusal is noted for the
  // caller's message (platform::noteFileRefused). The tag is compared without regard to
  // case; files of versions below 110 have no header texts.
  virtual int Load(const char* path, CSovSaveParameter* record, CSovMesSbMem* pool);
  // Load's work on bytes already in memory (path only stored in the record; nothing noted).
  virtual int Parse(const uint8_t* bytes, size_t size, const char* path, CSovSaveParameter* record,
                    CSovMesSbMem* pool);
  // Why the last Load or Parse failed; empty after one that did not.
  const std::string& LoadError() const { return loadError_; }
  // The file's bytes as Save writes them: the same layout without touching the disk.
  // Results as Save's, without -3.
  virtual int Compose(CSovSaveParameter* record, CSovMesSbMem* pool, std::vector<uint8_t>* bytes);

  // The older build checks the free space where the file goes before writing.
  bool bCheckFreeSpace = false;

  // The largest file Load reads: the file helpers measure a file in an int.
  static constexpr size_t kMaxFileBytes = 0x7FFFFFFF;

  // The most bytes a header text keeps: its four digits.
  static constexpr size_t kMaxHeaderText = 9999;
  // text cut to at most limit bytes without splitting a UTF-8 character.
  static std::string CutText(const std::string& text, size_t limit);

 protected:
  // A derived reader that refuses a section of its own says why here.
  std::string loadError_;

 private:
  // Lays the file out in out (allocated here at the computed size); a result code.
  int Layout(CSovSaveParameter* record, CSovMesSbMem* pool, std::unique_ptr<CSovSaveBuffer>* out,
             bool checkPath, const char* path);
};

}  // namespace orvex::framework
