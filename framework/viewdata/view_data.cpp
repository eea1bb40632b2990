/*
 * Keeps the data behind a graph view: curve records for lines and frames, cursor and mark lists, a
 * default style, and graph parameters that are saved in an ini file. The curve records live on the
 * heap, owned by two lists, and are lent out as plain pointers, while cursors and marks are copied
 * in and out by value. Reading and writing the settings run through one shared list of keys. wKind
 * picks the ini section, so it has to be set before settings are read or written, and again after
 * Reset, which puts it back to 1.
 */
#include "framework/viewdata/view_data.h"

#include <new>

#include "framework/core/sovbaseapp.h"
#include "framework/core/utility.h"
#include "platform/cnumber.h"

namespace orvex::framework {

void InitLineStyle(tagSOVMES_PLOT_ATTRIB* style) {
  if (!style) return;
  style->nPenStyle = 0;
  style->nWidth = 1;
  style->crColor = RGB(0, 128, 0);
  style->nFlag = 0;
}

CGrpLineData::CGrpLineData() { InitLineStyle(&style); }
CGrpLineData::~CGrpLineData() { Clear(1); }

// With all at 0 the record gives up its data but keeps its pen, colour and frame flags, so new
// values can be drawn in the same look.
void CGrpLineData::Clear(BOOL all) {
  nIndex = -1;
  x.clear();
  y.clear();
  dValue[0] = dValue[1] = dValue[2] = 0.0;
  if (all) {
    InitLineStyle(&style);
    nFrameFlags = 0;
  }
}

// Three elements become 0, 1, 2; the caller sets the length beforehand, since only existing
// elements are overwritten.
BOOL FillWithIndex(std::vector<double>& values) {
  if (values.empty()) return 0;
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
  return 1;
}

namespace {

// Hands out a copy, so a change to *out reaches the list only through store. An index outside the
// list gives a record with nID -1, which a stored entry not yet created in the graph carries too.
tagSOVMES_CURSOR_ATTRIB* copyOut(const std::vector<tagSOVMES_CURSOR_ATTRIB>& from, tagSOVMES_CURSOR_ATTRIB* out,
                                 int index) {
  if (!out) return out;
  if (index >= 0 && static_cast<size_t>(index) < from.size())
    *out = from[static_cast<size_t>(index)];
  else
    *out = tagSOVMES_CURSOR_ATTRIB{-1, 0, 0.0, 0};
  return out;
}

// An index past the end does not leave a gap: with 3 entries, index 10 is appended as entry 3. The
// answer 1 does not tell the two cases apart, so a caller that needs the new position takes the
// count beforehand.
int store(std::vector<tagSOVMES_CURSOR_ATTRIB>& to, int index, const tagSOVMES_CURSOR_ATTRIB* attrib) {
  if (!attrib || index < 0) return 0;
  if (static_cast<size_t>(index) < to.size())
    to[static_cast<size_t>(index)] = *attrib;
  else
    to.push_back(*attrib);
  return 1;
}

// Later entries move down by one: after removing entry 1 of 4, the former entry 2 answers to index
// 1. Indices held elsewhere have to follow, and a loop that removes several should run from the
// end.
BOOL removeAt(std::vector<tagSOVMES_CURSOR_ATTRIB>& from, int index) {
  if (index < 0 || static_cast<size_t>(index) >= from.size()) return 0;
  from.erase(from.begin() + index);
  return 1;
}

}  // namespace

CSovMesGrpViewData::CSovMesGrpViewData() {
  InitLineStyle(&style);
  // A virtual call in a constructor stays in this class, so an override of Reset in a derived
  // class does not run here.
  Reset();
}

CSovMesGrpViewData::~CSovMesGrpViewData() {
  ClearList(lines);
  ClearList(frames);
}

void CSovMesGrpViewData::Reset() {
  // Only a list with fewer than three entries is seeded, so a later Reset keeps the ids, positions
  // and colours of existing cursors. WriteSettingsTo relies on entries 1 and 2 being the two
  // cursors.
  if (cursors.size() < 3) {
    cursors.resize(3, tagSOVMES_CURSOR_ATTRIB{-1, 0, 0.0, 0});
    const COLORREF colours[3] = {kCursorColour0, kCursorColour1, kCursorColour2};
    for (size_t i = 0; i < 3; ++i) {
      cursors[i].nID = -1;
      cursors[i].crColor = colours[i];
    }
  }
  InitLineStyle(&style);
  nSelected = 0;
  wKind = 1;
  nCursorDrag = 0;
  nWord = 0xFF00;
  param.SetDefault();
}

int CSovMesGrpViewData::DeleteList(CGrpLineList& list, BOOL remove) {
  if (remove) {
    ClearList(list);
    return 1;
  }
  // The records stay at their addresses, so pointers from GetLine and GetFrameData remain valid.
  // Style, frame flags and dValue are kept, whereas Clear would zero dValue even without all.
  for (auto& record : list) {
    if (!record) continue;
    record->x.clear();
    record->y.clear();
    record->nIndex = -1;
  }
  return 1;
}

// Both tests together leave the kinds 0 to 4: 5 fails on the low byte, and 0x103 fails the first
// test although its low byte is 3.
bool CSovMesGrpViewData::KeepsSettings() const { return wKind < 0x100 && (wKind & 0xFF) <= 4; }

// Control 2 with kind 1 gives "GraphSetup_2_01". The name is the key to settings already stored,
// so a change of format would lose them.
std::string CSovMesGrpViewData::SectionName(int n) const {
  return platform::strformatC("%s_%d_%02x", "GraphSetup", n, static_cast<unsigned>(wKind));
}

int CSovMesGrpViewData::ReadSettings(int n) {
  CSovBaseApp* app = GetSovBaseApp();
  if (!app) return 1;
  return ReadSettingsFrom(n, app->IniPath());
}

int CSovMesGrpViewData::WriteSettings(int n) {
  CSovBaseApp* app = GetSovBaseApp();
  if (!app) return 1;
  return WriteSettingsTo(n, app->IniPath());
}

namespace {

// The keys of a view's GraphSetup section, in the order they are stored; Io reads or
// writes each one.
template <class Io>
void exchangeGraphSetup(CSovMesGraphParameter& p, Io& io) {
  // One list serves both directions, so a key cannot be read under one name and written under
  // another. A new parameter needs one line here, with the Io method that matches its type;
  // renaming a key cuts it off from existing ini files.
  io.text("Title", p.strTitle);
  io.text("Comment", p.strComment);
  io.text("LabelX", p.strLabelX);
  io.integer("UnitTypeX", p.nUnitTypeX);
  io.boolean("ReverseX", p.nReverseX);
  io.real("ShiftExX", p.dShiftExX);
  io.boolean("ScaleFixedX", p.nScaleFixedX);
  io.real("ScaleFixedMinX", p.dScaleFixedMinX);
  io.real("ScaleFixedMaxX", p.dScaleFixedMaxX);
  io.text("LabelY", p.strLabelY);
  io.integer("UnitTypeY", p.nUnitTypeY);
  io.boolean("NormalizeY", p.nNormalizeY);
  io.integer("NormModeY", p.nNormModeY);
  io.integer("NormRefObj", p.nNormRefObj);
  io.integer("NormVal", p.nNormVal);
  io.boolean("ScaleFixedY", p.nScaleFixedY);
  io.real("ScaleFixedMinY", p.dScaleFixedMinY);
  io.real("ScaleFixedMaxY", p.dScaleFixedMaxY);
  io.integer("AxisModeY", p.nAxisModeY);
  io.boolean("LblPeakCnt", p.nLblPeakCnt);
  io.boolean("LblPeakWavLen", p.nLblPeakWavLen);
  io.boolean("LblTroughCnt", p.nLblTroughCnt);
  io.boolean("LblTroughWavLen", p.nLblTroughWavLen);
  io.integer("LblPeakNumMax", p.nLblPeakNumMax);
  io.integer("LblFilterCoef", p.nLblFilterCoef);
  io.integer("LblThreshold", p.nLblThreshold);
  io.boolean("InfPeakCnt", p.nInfPeakCnt);
  io.boolean("InfPeakWavLen", p.nInfPeakWavLen);
  io.boolean("InfPeakFWHM", p.nInfPeakFWHM);
  io.boolean("InfArea", p.nInfArea);
  io.boolean("InfTroughCnt", p.nInfTroughCnt);
  io.boolean("InfTroughWavLen", p.nInfTroughWavLen);
  io.boolean("InfTroughFWHM", p.nInfTroughFWHM);
  io.boolean("InfWavLenAt", p.nInfWavLenAt);
  io.integer("InfWavLenVal", p.nInfWavLenVal);
  io.boolean("CursorPosNextUse", p.nCursorPosNextUse);
  io.boolean("CursorPosFix", p.nCursorPosFix);
  io.integer("CursorPosVal1", p.nCursorPosVal1);
  io.integer("CursorPosVal2", p.nCursorPosVal2);
}

// Each read passes the field's present value as the default. Both members only borrow, so the
// section name and the ini path must outlive the reader.
struct GraphSetupReader {
  const char* s;
  const std::string& ini;
  void text(const char* key, std::string& value) {
    // Read into a separate string because value itself supplies the default text during the call.
    std::string read;
    ReadProfileString(s, key, value.c_str(), read, ini);
    value = read;
  }
  void integer(const char* key, int& value) { value = ReadProfileInteger(s, key, value, ini); }
  void boolean(const char* key, int& value) { value = ReadProfileBool(s, key, value, ini); }
  void real(const char* key, double& value) { value = ReadProfileDouble(s, key, value, ini); }
};

// Offers the same four method names as GraphSetupReader, which is all that exchangeGraphSetup asks
// of its Io.
struct GraphSetupWriter {
  const char* s;
  const std::string& ini;
  void text(const char* key, const std::string& value) { WriteProfileText(s, key, value, ini); }
  void integer(const char* key, int value) { WriteProfileInteger(s, key, value, ini); }
  void boolean(const char* key, int value) { WriteProfileBool(s, key, value, ini); }
  // "%g" keeps six significant digits: 1234.5678 is stored as 1234.57.
  void real(const char* key, double value) { WriteProfileDouble(s, key, value, ini, "%g"); }
};

}  // namespace

int CSovMesGrpViewData::ReadSettingsFrom(int n, const std::string& ini) {
  if (!KeepsSettings() || ini.empty()) return 1;
  const std::string name = SectionName(n);
  CSovMesGraphParameter& p = param;
  GraphSetupReader reader{name.c_str(), ini};
  exchangeGraphSetup(p, reader);
  // The time interval has a section of its own, "GraphSetup_0_100" for control 0, whatever wKind
  // is. All kinds of one control therefore share it, and the last one written wins.
  const std::string time = platform::strformatC("%s_%d_%02x", "GraphSetup", n, 0x100u);
  p.nAutoDeltaTime = ReadProfileInteger(time.c_str(), "AutoDeltaTime", p.nAutoDeltaTime, ini);
  return 1;
}

int CSovMesGrpViewData::WriteSettingsTo(int n, const std::string& ini) {
  if (!KeepsSettings() || ini.empty()) return 1;
  CSovMesGraphParameter& p = param;
  // The ini keeps the last cursor positions.
  if (cursors.size() > 1 && cursors[1].nID >= 0 && cursors[1].nPoint >= 0) p.nCursorPosVal1 = cursors[1].nPoint;
  // Copied into param before the exchange below, which writes param only. A cursor that is not in
  // the graph (nID -1) leaves the earlier stored position standing.
  if (cursors.size() > 2 && cursors[2].nID >= 0 && cursors[2].nPoint >= 0) p.nCursorPosVal2 = cursors[2].nPoint;
  const std::string name = SectionName(n);
  GraphSetupWriter writer{name.c_str(), ini};
  exchangeGraphSetup(p, writer);
  const std::string time = platform::strformatC("%s_%d_%02x", "GraphSetup", n, 0x100u);
  WriteProfileInteger(time.c_str(), "AutoDeltaTime", p.nAutoDeltaTime, ini);
  return 1;
}

// Both counts are checked before either list is touched. If the frames cannot be allocated the
// lines go too, so a failure there leaves two empty lists and not half a view.
BOOL CSovMesGrpViewData::SetSize(int lineCount, int frameCount) {
  if (lineCount < 0 || frameCount < 0) return 0;
  if (!ResizeList(lines, lineCount)) return 0;
  if (!ResizeList(frames, frameCount)) {
    ClearList(lines);
    return 0;
  }
  return 1;
}

// The pointer is borrowed: it ends when the record is removed, the list is emptied or ResizeList
// builds it anew for another count.
CGrpLineData* CSovMesGrpViewData::GetFrameData(int index) {
  if (index < 0 || static_cast<size_t>(index) >= frames.size()) return nullptr;
  return frames[static_cast<size_t>(index)].get();
}

CGrpLineData* CSovMesGrpViewData::GetLine(int index) {
  if (index < 0 || static_cast<size_t>(index) >= lines.size()) return nullptr;
  return lines[static_cast<size_t>(index)].get();
}

tagSOVMES_CURSOR_ATTRIB* CSovMesGrpViewData::GetCursorAttrib(tagSOVMES_CURSOR_ATTRIB* out, int index) {
  return copyOut(cursors, out, index);
}
int CSovMesGrpViewData::SetCursorAttrib(int index, const tagSOVMES_CURSOR_ATTRIB* attrib) {
  return store(cursors, index, attrib);
}

int CSovMesGrpViewData::GetTimeMarkCount() { return static_cast<int>(timeMarks.size()); }
tagSOVMES_CURSOR_ATTRIB* CSovMesGrpViewData::GetTimeMark(tagSOVMES_CURSOR_ATTRIB* out, int index) {
  return copyOut(timeMarks, out, index);
}
int CSovMesGrpViewData::SetTimeMark(int index, const tagSOVMES_CURSOR_ATTRIB* attrib) {
  return store(timeMarks, index, attrib);
}
BOOL CSovMesGrpViewData::RemoveTimeMark(int index) { return removeAt(timeMarks, index); }

int CSovMesGrpViewData::GetPeakMarkCount() { return static_cast<int>(peakMarks.size()); }
tagSOVMES_CURSOR_ATTRIB* CSovMesGrpViewData::GetPeakMark(tagSOVMES_CURSOR_ATTRIB* out, int index) {
  return copyOut(peakMarks, out, index);
}
int CSovMesGrpViewData::SetPeakMark(int index, const tagSOVMES_CURSOR_ATTRIB* attrib) {
  return store(peakMarks, index, attrib);
}
BOOL CSovMesGrpViewData::RemovePeakMark(int index) { return removeAt(peakMarks, index); }

int CSovMesGrpViewData::GetTroughMarkCount() { return static_cast<int>(troughMarks.size()); }
tagSOVMES_CURSOR_ATTRIB* CSovMesGrpViewData::GetTroughMark(tagSOVMES_CURSOR_ATTRIB* out, int index) {
  return copyOut(troughMarks, out, index);
}
int CSovMesGrpViewData::SetTroughMark(int index, const tagSOVMES_CURSOR_ATTRIB* attrib) {
  return store(troughMarks, index, attrib);
}
BOOL CSovMesGrpViewData::RemoveTroughMark(int index) { return removeAt(troughMarks, index); }

BOOL CSovMesGrpViewData::RemoveFrame(int index) {
  if (index < 0 || static_cast<size_t>(index) >= frames.size()) return 0;
  // Frees the record, so its curve must have left the graph by now. Later frames change their
  // index but not their address, as only the owning pointers move.
  frames.erase(frames.begin() + index);
  return 1;
}

// An equal count reuses the records with their styles; any other count rebuilds the whole list.
// Going from 3 to 4 therefore gives four default records and does not keep the first three.
BOOL CSovMesGrpViewData::ResizeList(CGrpLineList& list, int count) {
  if (count < 0) return 0;
  if (list.size() == static_cast<size_t>(count)) {
    DeleteList(list, 0);
    return 1;
  }
  ClearList(list);
  try {
    list.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      auto record = std::make_unique<CGrpLineData>();
      record->Clear(1);
      list.push_back(std::move(record));
    }
  } catch (const std::bad_alloc&) {
    // Records built before memory ran out are dropped, so the list is either complete or empty.
    ClearList(list);
    return 0;
  }
  return 1;
}

void CSovMesGrpViewData::ClearList(CGrpLineList& list) {
  for (auto& record : list)
    if (record) record->Clear(1);
  list.clear();
}

}  // namespace orvex::framework
