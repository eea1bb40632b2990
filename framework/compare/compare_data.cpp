/*
 * Holds the curves of a comparison with their cursors and graph settings, and keeps part of those
 * settings in an ini file. A view data owns its entries and hands out plain pointers to them. The
 * cursor count decides what Reset prepares and whether the cursor keys are read and written.
 * Reading and writing share one key table and one section name built from the kind, so kind and
 * ini path must be set before either call.
 */
#include "framework/compare/compare_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/core/utility.h"

namespace orvex::framework {

// ---- CCompareData

CCompareData::CCompareData() { Reset(TRUE); }

CCompareData::~CCompareData() { Reset(TRUE); }

// The last argument picks the search, true for peaks here and false in FindTroughs, so both pass
// through the same function.
BOOL CCompareData::FindPeaks(std::vector<int>& out, int maxCount, int index1, int index2, double threshold) {
  return FindExtremes(x, y, out, maxCount, index1, index2, threshold, true);
}

BOOL CCompareData::FindTroughs(std::vector<int>& out, int maxCount, int index1, int index2, double threshold) {
  return FindExtremes(x, y, out, maxCount, index1, index2, threshold, false);
}

// Copies the values, so the caller keeps its buffer. A null pointer or a count below 1 is refused
// and the old y stays; x is not touched.
BOOL CCompareData::SetY(const double* values, int count) {
  if (!values || count <= 0) return FALSE;
  y.assign(values, values + count);
  return TRUE;
}

BOOL CCompareData::CopyArrays(const std::vector<double>& xs, const std::vector<double>& ys) {
  x = xs;
  y = ys;
  return TRUE;
}

// x survives even a full reset, while y, the points and the analysis results go. Line style and
// flags return to their defaults only with full set, so a partial reset keeps the curve's look.
void CCompareData::Reset(BOOL full) {
  curveId = -1;
  y.clear();
  point[0] = point[1] = point[2] = 0.0;
  // Both results are cleared as raw bytes, so their structs must stay plain data, without strings,
  // vectors or virtual methods.
  std::memset(&analysis, 0, sizeof analysis);
  std::memset(&ranges, 0, sizeof ranges);
  if (full) {
    InitLineStyle(&style_);
    flags_ = 0;
  }
}

BOOL CCompareData::GetLineStyle(tagSOVMES_PLOT_ATTRIB* out) const {
  if (!out) return FALSE;
  *out = style_;
  return TRUE;
}

BOOL CCompareData::SetLineStyle(const tagSOVMES_PLOT_ATTRIB* in) {
  if (!in) return FALSE;
  style_ = *in;
  return TRUE;
}

// ---- CCompareViewData

CCompareViewData::CCompareViewData() { Reset(); }

// Virtual calls made here run this class's own versions, because any derived part is already
// destroyed.
CCompareViewData::~CCompareViewData() {
  Reset();
  ClearDataList(&entries, TRUE);
}

// Only the destroying form makes pointers from GetEntry invalid. The other form leaves the entry
// count and the analysis results as they are.
int CCompareViewData::ClearDataList(EntryList* list, BOOL destroy) {
  if (!list) return 1;
  if (destroy) {
    for (auto& e : *list) e->Reset(TRUE);
    list->clear();
    return 1;
  }
  for (auto& e : *list) {
    e->x.clear();
    e->y.clear();
    e->curveId = -1;
  }
  return 1;
}

// The count must change first because Reset branches on it. The constructor has already made three
// cursors, which Reset now grows to five and recolours. Kind and graph parameters also return to
// defaults, so set them afterwards.
void CCompareViewData::SetFourCursors() {
  cursorCount = 4;
  Reset();
}

void CCompareViewData::Reset() {
  kind = 1;
  if (cursorCount == 4) {
    // Cursor n sits at index n and element 0 is extra, hence five elements for four cursors.
    if (cursors.size() < 5) cursors.resize(5, tagSOVMES_CURSOR_ATTRIB{0, 0, 0.0, 0});
    const COLORREF colours[5] = {kCompareCursorColor0, kFourCursorColour12, kFourCursorColour12, kFourCursorColour34,
                                 kFourCursorColour34};
    for (int i = 0; i < 5; ++i) {
      cursors[static_cast<size_t>(i)].nID = -1;
      cursors[static_cast<size_t>(i)].crColor = colours[i];
    }
    nCursorPosNextUse = nCursorPosFix = 0;
    for (int i = 0; i < 4; ++i) nCursorPosVal[i] = kCursorPosDefaults[i];
  } else if (cursors.size() < 3) {
    // Runs only while there are fewer than three cursors, so a later Reset of a two-cursor view
    // leaves their ids and colours alone.
    cursors.resize(3, tagSOVMES_CURSOR_ATTRIB{0, 0, 0.0, 0});
    const COLORREF colours[3] = {kCompareCursorColor0, kCompareCursorColor1, kCompareCursorColor2};
    for (int i = 0; i < 3; ++i) {
      cursors[i].nID = -1;
      cursors[i].crColor = colours[i];
    }
  }
  InitLineStyle(&lineStyle);
  param.SetDefault();
}

namespace {
// Ties an ini key to the graph parameter it stores. ReadSettings and WriteSettings both walk the
// table, so one new row is enough to have a parameter read and written; boolean selects the flag
// or the integer form.
struct InfKey {
  const char* key;
  int CSovMesGraphParameter::*field;
  bool boolean;
};
const InfKey kInfKeys[] = {
    {"InfPeakCnt", &CSovMesGraphParameter::nInfPeakCnt, true},
    {"InfPeakWavLen", &CSovMesGraphParameter::nInfPeakWavLen, true},
    {"InfPeakFWHM", &CSovMesGraphParameter::nInfPeakFWHM, true},
    {"InfArea", &CSovMesGraphParameter::nInfArea, true},
    {"InfTroughCnt", &CSovMesGraphParameter::nInfTroughCnt, true},
    {"InfTroughWavLen", &CSovMesGraphParameter::nInfTroughWavLen, true},
    {"InfTroughFWHM", &CSovMesGraphParameter::nInfTroughFWHM, true},
    {"InfWavLenAt", &CSovMesGraphParameter::nInfWavLenAt, true},
    {"InfWavLenVal", &CSovMesGraphParameter::nInfWavLenVal, false},
};
// n = 2 with kind 1 gives "GraphSetup_2_01". The longest result has 27 characters, well within the
// buffer.
std::string sectionName(int n, WORD kind) {
  char s[64];
  std::snprintf(s, sizeof s, "%s_%d_%02x", "GraphSetup", n, static_cast<unsigned>(kind));
  return s;
}
}  // namespace

int CCompareViewData::ReadSettings(int n) {
  if (kind >= 256 || ini_.empty()) return 1;
  // The four-cursor views read only the kinds whose low byte is at most 4.
  if (FourCursors() && (kind & 0xFF) > 4) return 1;
  std::string section = sectionName(n, kind);
  for (const auto& k : kInfKeys) {
    // v refers into param itself, so a value read takes effect at once; flags are reduced to 0 or
    // 1.
    int& v = param.*(k.field);
    v = k.boolean ? (ReadProfileBool(section.c_str(), k.key, v, ini_) ? 1 : 0)
                  : ReadProfileInteger(section.c_str(), k.key, v, ini_);
  }
  if (FourCursors()) {
    nCursorPosNextUse = ReadProfileBool(section.c_str(), "CursorPosNextUse", nCursorPosNextUse, ini_) ? 1 : 0;
    nCursorPosFix = ReadProfileBool(section.c_str(), "CursorPosFix", nCursorPosFix, ini_) ? 1 : 0;
    // c counts from 0 and the keys from 1, so c = 0 reads CursorPosVal1. Only the stored indexes
    // change here; the cursors do not move.
    for (int c = 0; c < 4; ++c) {
      const std::string key = "CursorPosVal" + std::to_string(c + 1);
      nCursorPosVal[c] = ReadProfileInteger(section.c_str(), key.c_str(), nCursorPosVal[c], ini_);
    }
  }
  return 1;
}

int CCompareViewData::WriteSettings(int n) {
  if (kind >= 256 || ini_.empty()) return 1;
  std::string section = sectionName(n, kind);
  for (const auto& k : kInfKeys) {
    int v = param.*(k.field);
    if (k.boolean) WriteProfileBool(section.c_str(), k.key, v, ini_);
    else WriteProfileInteger(section.c_str(), k.key, v, ini_);
  }
  if (FourCursors()) {
    WriteProfileBool(section.c_str(), "CursorPosNextUse", nCursorPosNextUse, ini_);
    WriteProfileBool(section.c_str(), "CursorPosFix", nCursorPosFix, ini_);
    for (int c = 0; c < 4; ++c) {
      // A cursor on the graph gives its present index; otherwise the stored one again.
      const tagSOVMES_CURSOR_ATTRIB* a =
          static_cast<size_t>(c + 1) < cursors.size() ? &cursors[static_cast<size_t>(c + 1)] : nullptr;
      // After Reset the ids are -1, so the stored indexes are written unchanged. A placed cursor
      // also updates the index in memory: cursor 1 at point 412 replaces the default 358.
      if (a && a->nID >= 0 && a->nPoint >= 0) nCursorPosVal[c] = a->nPoint;
      const std::string key = "CursorPosVal" + std::to_string(c + 1);
      WriteProfileInteger(section.c_str(), key.c_str(), nCursorPosVal[c], ini_);
    }
  }
  return 1;
}

// The list keeps ownership. Adding entries leaves the pointer valid; removing this entry ends it.
CCompareData* CCompareViewData::GetEntry(int index) const {
  if (index < 0 || index >= GetEntryCount()) return nullptr;
  return entries[static_cast<size_t>(index)].get();
}

namespace {
// An index out of range gives a record with id -1 rather than a null pointer, so callers must test
// nID. The result is null only when out is null.
tagSOVMES_CURSOR_ATTRIB* getAttrib(const std::vector<tagSOVMES_CURSOR_ATTRIB>& list, tagSOVMES_CURSOR_ATTRIB* out,
                                   int index) {
  if (!out) return out;
  if (index >= 0 && index < static_cast<int>(list.size())) *out = list[static_cast<size_t>(index)];
  else *out = tagSOVMES_CURSOR_ATTRIB{-1, 0, 0.0, 0};
  return out;
}
// An index at or past the end appends and leaves no gap: in a list of 3, index 7 becomes element
// 3. Negative indexes and a null record are ignored, and the answer is still 1.
int setAttrib(std::vector<tagSOVMES_CURSOR_ATTRIB>& list, int index, const tagSOVMES_CURSOR_ATTRIB* in) {
  if (!in) return 1;
  if (index >= 0 && index < static_cast<int>(list.size())) list[static_cast<size_t>(index)] = *in;
  else if (index >= 0) list.push_back(*in);
  return 1;
}
}  // namespace

tagSOVMES_CURSOR_ATTRIB* CCompareViewData::GetCursorAttrib(tagSOVMES_CURSOR_ATTRIB* out, int index) const {
  return getAttrib(cursors, out, index);
}

int CCompareViewData::SetCursorAttrib(int index, const tagSOVMES_CURSOR_ATTRIB* in) {
  return setAttrib(cursors, index, in);
}

int CCompareViewData::GetListCount(int which) const {
  return which >= 0 && which < 3 ? static_cast<int>(lists[which].size()) : 0;
}

tagSOVMES_CURSOR_ATTRIB* CCompareViewData::GetListAt(int which, tagSOVMES_CURSOR_ATTRIB* out, int index) const {
  // A list number outside 0 to 2 reads from this empty list and so ends in the same id -1 record.
  static const std::vector<tagSOVMES_CURSOR_ATTRIB> none;
  return getAttrib(which >= 0 && which < 3 ? lists[which] : none, out, index);
}

int CCompareViewData::SetListAt(int which, int index, const tagSOVMES_CURSOR_ATTRIB* in) {
  if (which < 0 || which >= 3) return 1;
  return setAttrib(lists[which], index, in);
}

BOOL CCompareViewData::RemoveListAt(int which, int index) {
  if (which < 0 || which >= 3 || index < 0 || index >= static_cast<int>(lists[which].size())) return FALSE;
  lists[which].erase(lists[which].begin() + index);
  return TRUE;
}

// Later entries move down by one, so after removing entry 1 the former entry 2 answers to index 1.
BOOL CCompareViewData::RemoveEntry(int index) {
  if (index < 0 || index >= GetEntryCount()) return FALSE;
  entries.erase(entries.begin() + index);
  return TRUE;
}

BOOL CCompareViewData::AddEntry(const std::vector<double>* xs, const std::vector<double>* ys) {
  if (!xs || !ys) return FALSE;
  try {
    // The entry is complete before it joins the list, so running out of memory leaves the list as
    // it was.
    auto e = std::make_unique<CCompareData>();
    e->Reset(TRUE);
    e->CopyArrays(*xs, *ys);
    entries.push_back(std::move(e));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

BOOL CCompareViewData::SetEntryData(int index, const std::vector<double>* xs, const std::vector<double>* ys) {
  CCompareData* e = GetEntry(index);
  if (!xs || !ys || !e) return FALSE;
  e->CopyArrays(*xs, *ys);
  return TRUE;
}

int CCompareViewData::SetEntryLineColor(int index, COLORREF c) {
  if (CCompareData* e = GetEntry(index)) e->SetLineColor(c);
  return 1;
}

// TRUE only says that a first entry exists: with a null out or a cursor outside 0 to 3 nothing is
// written. Cursor 2, for example, gives ranges.x3.
BOOL CCompareViewData::GetFirstEntryPosition(int cursor, double* out) const {
  CCompareData* e = GetEntry(0);
  if (!e) return FALSE;
  if (!out || cursor < 0 || cursor > 3) return TRUE;
  const double at[4] = {e->ranges.x1, e->ranges.x2, e->ranges.x3, e->ranges.x4};
  *out = at[cursor];
  return TRUE;
}

// Reads the single-range analysis, not the two-range result used by GetFirstEntryPosition. A null
// out makes it a plain test for a first entry.
BOOL CCompareViewData::GetFirstEntryValue(BOOL second, double* out) const {
  CCompareData* e = GetEntry(0);
  if (!e) return FALSE;
  if (out) *out = second ? e->analysis.x2 : e->analysis.x1;
  return TRUE;
}

}  // namespace orvex::framework
