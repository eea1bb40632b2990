/*
 * Writes and reads a module's measurement file: a tag and version, two header texts, the settings
 * record with its views, and one group of the data pool. Save and Compose go through Layout, which
 * works out the exact size, fills a buffer of that capacity in file order and accepts the result
 * only when the buffer is exactly full. Load hands the file's bytes to Parse, which walks a
 * bounded cursor in the same order and creates a new pool group. The size, write and read
 * functions of a record therefore belong together and must change together.
 */
#include "framework/files/module_file.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/core/control.h"
#include "framework/core/sbmem.h"
#include "framework/core/utility.h"
#include "framework/viewdata/view_data.h"
#include "platform/files.h"

namespace orvex::framework {

namespace {

// The position in this table ties a kind to its count in blockCount, to its place in the file and
// to its argument of SetBlock. Reordering one without the others would mix up the arrays.
constexpr int kBlockKinds[7] = {BLOCKKIND_SAMPLE, 11, BLOCKKIND_REFERENCE, 13, 14, 15, 16};
// The numbers and flags of graphFields without its five texts: 45 ints of 4 bytes and 11 doubles
// of 8, 180 + 88 = 268. A field added there must be added here, or Layout's size check fails.
constexpr size_t kGraphFixed = 268;
// One 2-byte word and three ints: 2 + 12.
constexpr size_t kViewFixed = 14;
// Five ints and two words: 20 + 4. The three texts are counted apart.
constexpr size_t kUnitFixed = 24;
// Five ints and three doubles: 20 + 24.
constexpr size_t kConditionBytes = 44;
constexpr size_t kHeaderBytes = 8;
// The smallest a view record can be: fixed bytes, an empty reserved text, the graph
// record's fixed bytes and five empty texts.
constexpr size_t kMinViewBytes = kViewFixed + 4 + kGraphFixed + 5 * 4;

uint16_t blockCount(const tagGROUPINFO& info, int k) {
  // The order must match kBlockKinds, as k indexes both.
  const uint16_t counts[7] = {info.wSampleCount,  info.wResultCount,   info.wReferenceCount, info.wResult2Count,
                              info.wResult3Count, info.wEmissionCount, info.wDarkCount};
  return counts[k];
}

struct GroupShape {
  size_t points = 0, frames = 0, blocks = 0;
  // After the information come two arrays of one double per point, one time per frame, and one
  // array of points per block. With 1000 points, 3 sample blocks and 1 reference block there are 3
  // frames and 4 blocks, so 8 * (3 + 1000 * 6) = 48024 bytes follow it.
  size_t bytes() const { return sizeof(tagGROUPINFO) + 8 * (frames + points * (2 + blocks)); }
};

GroupShape shapeOf(const tagGROUPINFO& info) {
  GroupShape s;
  s.points = info.wPoints;
  for (int k = 0; k < 7; ++k) {
    // The kinds share their frames, so the longest kind sets the number of frames, while blocks
    // adds all kinds up.
    s.frames = std::max<size_t>(s.frames, blockCount(info, k));
    s.blocks += blockCount(info, k);
  }
  return s;
}

// The length of a header text from its four characters: 1 to 16383 when all four are
// digits, else 0 (an empty text).
size_t headerLength(const uint8_t* digits) {
  // "0012" gives 12, while "0000" and "00x2" give 0. The caller steps over the four characters in
  // either case.
  size_t n = 0;
  for (int i = 0; i < 4; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return 0;
    n = n * 10 + (digits[i] - '0');
  }
  return n >= 1 && n <= 16383 ? n : 0;
}

bool writeHeaderText(CSovSaveBuffer& out, const std::string& text) {
  char digits[8];
  // Just four characters are stored, so the length must fit four digits; Layout cuts the texts
  // before they come here. No terminator is written.
  std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(text.size()));
  return out.put(digits, 4) && out.put(text.data(), text.size());
}

bool sameTag(const uint8_t* file, const char* tag) {
  // Letter case is folded for A to Z only, independent of the locale. Both sides must have four
  // bytes, which Parse checks before the call.
  for (int i = 0; i < 4; ++i) {
    unsigned char a = file[i], b = static_cast<unsigned char>(tag[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Four characters exactly, because tag and four version digits must fill the 8 header bytes.
bool validTag(const char* tag) { return tag && std::strlen(tag) == 4; }

}  // namespace

// ---- records ----

void CSovSaveGraphParameter::Reset() {
  // The reserved fields get their values only here or from a file, since copyGraphFields leaves
  // them out, yet they are written with the rest.
  nZoomTracker = 0;
  nInfoPanel = nLabels = nGrid = 1;
  nCursors = 0;
  nDeltaLambda = 0;
  nScaleFixedX = nScaleFixedY = 0;
  dScaleFixedMinX = 0.0;
  dScaleFixedMaxX = 1.0;
  dScaleFixedMinY = 0.0;
  dScaleFixedMaxY = 1.0;
  nSmoothing = 0;
  dSmoothingCoef = 1.0;
  nDifferential = 0;
  dDifferentialCoef = 1.0;
  nAutoDeltaTime = 1;
  nDeltaTimeCount = 50;
  nInfPeakCnt = nInfPeakWavLen = nInfPeakFWHM = 1;
  nInfArea = nInfTroughCnt = nInfTroughWavLen = nInfTroughFWHM = nInfWavLenAt = 0;
  nInfWavLenVal = 50;
  nLblPeakCnt = nLblPeakWavLen = nLblTroughCnt = nLblTroughWavLen = 0;
  nLblPeakNumMax = nLblFilterCoef = 1;
  nLblThreshold = 0;
  strLabelX.clear();
  nUnitTypeX2 = nUnitTypeX = nReverseX = 0;
  dShiftExX = 0.0;
  nReservedX = 0;
  dReservedX1 = 0.0;
  dReservedX2 = 1000.0;
  strLabelY.clear();
  nStoredY = nUnitTypeY = nNormalizeY = nNormModeY = nNormRefObj = nNormVal = 0;
  nReservedY = 0;
  dReservedY1 = dReservedY2 = 0.0;
  nAxisModeY = 0;
  strLabelZ.clear();
  nUnitTypeZ = 0;
  strTitle.clear();
  strComment.clear();
  nCursorPosNextUse = nCursorPosFix = 0;
  nCursorPosVal1 = 358;
  nCursorPosVal2 = 665;
}

// The stored fields, in file order, shared by both copy directions.
template <typename A, typename B>
static void copyGraphFields(A& to, const B& from) {
  // The reserved fields are missing on purpose of the copy: a record keeps its own through
  // CopyFrom, and CopyTo does not hand them on. A new stored field belongs here, in Reset, in
  // graphFields and in kGraphFixed.
  to.nZoomTracker = from.nZoomTracker;
  to.nInfoPanel = from.nInfoPanel;
  to.nLabels = from.nLabels;
  to.nGrid = from.nGrid;
  to.nCursors = from.nCursors;
  to.nDeltaLambda = from.nDeltaLambda;
  to.nScaleFixedX = from.nScaleFixedX;
  to.nScaleFixedY = from.nScaleFixedY;
  to.dScaleFixedMinX = from.dScaleFixedMinX;
  to.dScaleFixedMaxX = from.dScaleFixedMaxX;
  to.dScaleFixedMinY = from.dScaleFixedMinY;
  to.dScaleFixedMaxY = from.dScaleFixedMaxY;
  to.nSmoothing = from.nSmoothing;
  to.dSmoothingCoef = from.dSmoothingCoef;
  to.nDifferential = from.nDifferential;
  to.dDifferentialCoef = from.dDifferentialCoef;
  to.nAutoDeltaTime = from.nAutoDeltaTime;
  to.nDeltaTimeCount = from.nDeltaTimeCount;
  to.nInfPeakCnt = from.nInfPeakCnt;
  to.nInfPeakWavLen = from.nInfPeakWavLen;
  to.nInfPeakFWHM = from.nInfPeakFWHM;
  to.nInfArea = from.nInfArea;
  to.nInfTroughCnt = from.nInfTroughCnt;
  to.nInfTroughWavLen = from.nInfTroughWavLen;
  to.nInfTroughFWHM = from.nInfTroughFWHM;
  to.nInfWavLenAt = from.nInfWavLenAt;
  to.nInfWavLenVal = from.nInfWavLenVal;
  to.nLblPeakCnt = from.nLblPeakCnt;
  to.nLblPeakWavLen = from.nLblPeakWavLen;
  to.nLblTroughCnt = from.nLblTroughCnt;
  to.nLblTroughWavLen = from.nLblTroughWavLen;
  to.nLblPeakNumMax = from.nLblPeakNumMax;
  to.nLblFilterCoef = from.nLblFilterCoef;
  to.nLblThreshold = from.nLblThreshold;
  to.strLabelX = from.strLabelX;
  to.nUnitTypeX2 = from.nUnitTypeX2;
  to.nUnitTypeX = from.nUnitTypeX;
  to.nReverseX = from.nReverseX;
  to.dShiftExX = from.dShiftExX;
  to.strLabelY = from.strLabelY;
  to.nStoredY = from.nStoredY;
  to.nUnitTypeY = from.nUnitTypeY;
  to.nNormalizeY = from.nNormalizeY;
  to.nNormModeY = from.nNormModeY;
  to.nNormRefObj = from.nNormRefObj;
  to.nNormVal = from.nNormVal;
  to.nAxisModeY = from.nAxisModeY;
  to.strLabelZ = from.strLabelZ;
  to.nUnitTypeZ = from.nUnitTypeZ;
  to.strTitle = from.strTitle;
  to.strComment = from.strComment;
  to.nCursorPosNextUse = from.nCursorPosNextUse;
  to.nCursorPosFix = from.nCursorPosFix;
  to.nCursorPosVal1 = from.nCursorPosVal1;
  to.nCursorPosVal2 = from.nCursorPosVal2;
}

int CSovSaveGraphParameter::CopyFrom(const CSovMesGraphParameter* from) {
  if (!from) return 0;
  copyGraphFields(*this, *from);
  return 1;
}

int CSovSaveGraphParameter::CopyTo(CSovMesGraphParameter* to) const {
  if (!to) return 0;
  copyGraphFields(*to, *this);
  return 1;
}

void CSovSaveViewParameter::Reset() {
  wKind = 0;
  nReserved1 = 0;
  strReserved.clear();
  graph.Reset();
  nReserved2 = nReserved3 = 0;
}

int CSovSaveViewParameter::CopyFrom(const CSovMesGrpViewData* view) {
  if (!view) return 0;
  // Only the kind and the graph settings come from the view; the reserved values of the record
  // stay.
  wKind = view->wKind;
  return graph.CopyFrom(&view->param);
}

int CSovSaveViewParameter::CopyTo(CSovMesGrpViewData* view) const {
  if (!view) return 0;
  view->wKind = wKind;
  return graph.CopyTo(&view->param);
}

void CSovSaveParameter::FillFrom(const CSovWindowSize& size, CSovMesControl& control, const CSovMesSettingParam* setting,
                                 int group) {
  // Reset empties the view list, so views are added after this call, not before. It does not touch
  // the measuring unit: when the control has none, the record keeps the unit it had.
  Reset();
  windowSize = size;
  nUseDefault = control.bUseDefault;
  wDisplayMask = control.wDisplayMask;
  if (control.MeasUnit()) unit.Copy(*control.MeasUnit());
  strText1 = control.strComment;
  strText2 = control.strInformation;
  // Without settings the judge set stays reset and both setting texts stay empty.
  if (setting) {
    judge.Copy(setting->judge);
    strSetting1 = setting->strSaveDirectory;
    strSetting2 = setting->strSampleName;
  }
  nReserved = 0;
  nGroup = group;
}

void CSovSaveParameter::Reset() {
  // The measuring unit, the window size, the two header texts and the path are not cleared here.
  wVersion = 0;
  strSetting1.clear();
  strSetting2.clear();
  nUseDefault = 0;
  wDisplayMask = 0;
  nGroup = 1;
  nReserved = 0;
  views.clear();
  judge.Reset();
}

int CSovSaveParameter::AddView(const CSovMesGrpViewData* view) {
  if (!view) return -1;
  try {
    // The record is filled before it joins the list, so a failure leaves the list as it was. The
    // result is the new view's position, or -1 for a null view or lack of memory.
    auto record = std::make_unique<CSovSaveViewParameter>();
    if (!record->CopyFrom(view)) return -1;
    views.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<int>(views.size()) - 1;
}

BOOL CSovSaveParameter::CopyViewFrom(int index, const CSovMesGrpViewData* view) {
  if (index < 0 || static_cast<size_t>(index) >= views.size() || !view) return 0;
  return views[static_cast<size_t>(index)]->CopyFrom(view);
}

BOOL CSovSaveParameter::CopyViewTo(int index, CSovMesGrpViewData* view) const {
  if (index < 0 || static_cast<size_t>(index) >= views.size() || !view) return 0;
  return views[static_cast<size_t>(index)]->CopyTo(view);
}

int CSovSaveParameter::RemoveView(int index) {
  if (index < 0 || static_cast<size_t>(index) >= views.size()) return 0;
  // The views behind the removed one move down by one, so positions a caller has kept beyond it
  // are no longer right.
  views.erase(views.begin() + index);
  return 1;
}

// ---- bytes ----

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}  // namespace

// Both malloc and aligned_alloc memory is released by free; the default array delete would not
// match.
void CSovFileBytes::Free::operator()(uint8_t* p) const { std::free(p); }

std::unique_ptr<uint8_t[], CSovFileBytes::Free> CSovFileBytes::Allocate(size_t bytes) {
  // Below 4 MiB plain malloc is used. A request for 0 bytes asks for 1, so a null result means a
  // lack of memory and nothing else.
  if (bytes < 2 * kHugePage) return std::unique_ptr<uint8_t[], Free>(static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1)));
  // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
  // whole 2 MiB pages: 5 MiB becomes 6 MiB. The madvise call is only a hint, and its result does
  // not matter.
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  auto* p = static_cast<uint8_t*>(std::aligned_alloc(kHugePage, rounded));
  if (p) ::madvise(p, rounded, MADV_HUGEPAGE);
  return std::unique_ptr<uint8_t[], Free>(p);
}

CSovSaveBuffer::CSovSaveBuffer(size_t capacity) : bytes_(CSovFileBytes::Allocate(capacity)), capacity_(capacity) {
  // Allocate answers null, but the buffer throws instead, so one that exists has its memory.
  // Layout turns the exception into kSaveNoMemory.
  if (!bytes_) throw std::bad_alloc();
}

bool CSovSaveBuffer::put(const void* data, size_t bytes) {
  uint8_t* at = reserve(bytes);
  if (!at) return false;
  // An empty text or list may come with a null pointer, which memcpy must not get even for 0
  // bytes.
  if (bytes) std::memcpy(at, data, bytes);
  return true;
}

uint8_t* CSovSaveBuffer::reserve(size_t bytes) {
  // used_ never exceeds capacity_, so the subtraction cannot wrap, while used_ + bytes could. The
  // buffer does not grow, so pointers handed out earlier stay valid.
  if (bytes > capacity_ - used_) return nullptr;
  uint8_t* at = bytes_.get() + used_;
  // The space counts as written from here on; the caller has to fill it.
  used_ += bytes;
  return at;
}

bool CSovSaveCursor::take(void* out, size_t bytes) {
  // All or nothing: when too few bytes are left, the position does not move.
  if (bytes > left()) return false;
  if (bytes) std::memcpy(out, pos, bytes);
  pos += bytes;
  return true;
}

bool CSovSaveCursor::skip(size_t bytes) {
  if (bytes > left()) return false;
  pos += bytes;
  return true;
}

std::string CSovSave::CutText(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  // The cut moves back over UTF-8 continuation bytes (10xxxxxx) so that no character is split.
  // With limit 4, "abc" followed by a three-byte character is cut at 3 and gives "abc". Since the
  // text is longer than the limit, text[cut] exists.
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

// ---- sizes ----

size_t CSovSave::SizeOfGroupInfo(const tagGROUPINFO* info) { return info ? shapeOf(*info).bytes() : 0; }

size_t CSovSave::SizeOfSaveParameter(const CSovSaveParameter* p) {
  if (!p) return 0;
  // The 20 are five ints: the default flag, the display mask, the group, the reserved value and
  // the view count. The two header texts are not part of this record; Layout adds them.
  size_t n = SizeOfString(&p->strSetting1) + SizeOfString(&p->strSetting2) + SizeOfMeasUnit(&p->unit) +
             SizeOfJudgeData(&p->judge) + SizeOfWindowSize(&p->windowSize) + 20;
  for (const auto& v : p->views) n += SizeOfViewParameter(v.get());
  return n;
}

// The rectangle, the count and 4 bytes per height: three heights take 16 + 4 + 12 = 32.
size_t CSovSave::SizeOfWindowSize(const CSovWindowSize* w) { return w ? 16 + 4 + 4 * w->heights.size() : 0; }

size_t CSovSave::SizeOfViewParameter(const CSovSaveViewParameter* v) {
  return v ? kViewFixed + SizeOfString(&v->strReserved) + SizeOfGraphParameter(&v->graph) : 0;
}

size_t CSovSave::SizeOfGraphParameter(const CSovSaveGraphParameter* g) {
  if (!g) return 0;
  return kGraphFixed + SizeOfString(&g->strLabelX) + SizeOfString(&g->strLabelY) + SizeOfString(&g->strLabelZ) +
         SizeOfString(&g->strTitle) + SizeOfString(&g->strComment);
}

size_t CSovSave::SizeOfJudgeData(const CSovMesJudgeData* j) {
  if (!j) return 0;
  // The count is clamped just as in WriteJudgeData, so that size and bytes agree. Two conditions
  // with the comment "abc" take 4 + 7 + 88 = 99 bytes.
  const int c = std::clamp(j->nCount, 0, CSovMesJudgeData::kMaxConditions);
  return 4 + SizeOfString(&j->strComment) + static_cast<size_t>(c) * SizeOfJudgeCondition(&j->conditions[0]);
}

size_t CSovSave::SizeOfJudgeCondition(const CSovMesJudgeCondition* c) { return c ? kConditionBytes : 0; }

size_t CSovSave::SizeOfMeasUnit(const CMeasUnit* u) {
  if (!u) return 0;
  return kUnitFixed + SizeOfString(&u->strFirstFile) + SizeOfString(&u->strSecondFile) +
         SizeOfString(&u->strCalibrationFile);
}

size_t CSovSave::SizeOfRect(const RECT* r) { return r ? 16 : 0; }

// A 4-byte length and the bytes without a terminator, so an empty text still takes 4.
size_t CSovSave::SizeOfString(const std::string* s) { return s ? 4 + s->size() : 0; }

// ---- writes ----

namespace {
// Runs the writes of one record and reports the bytes they took.
template <typename Fn>
BOOL written(CSovSaveBuffer& out, uint32_t* count, Fn&& body) {
  // The count is set only on success. After a failure the bytes already written stay in the
  // buffer, which is why Layout's result must then be thrown away whole.
  const size_t before = out.size();
  if (!body()) return 0;
  if (count) *count = static_cast<uint32_t>(out.size() - before);
  return 1;
}
}  // namespace

BOOL CSovSave::WriteString(CSovSaveBuffer& out, const std::string* s, uint32_t* count) {
  // The length is stored as a signed 32-bit number, so a longer text is refused.
  if (!s || s->size() > static_cast<size_t>(INT32_MAX)) return 0;
  return written(out, count, [&] { return out.putInt(static_cast<int32_t>(s->size())) && out.put(s->data(), s->size()); });
}

BOOL CSovSave::WriteRect(CSovSaveBuffer& out, const RECT* r, uint32_t* count) {
  if (!r) return 0;
  return written(out, count,
                 [&] { return out.putInt(r->left) && out.putInt(r->top) && out.putInt(r->right) && out.putInt(r->bottom); });
}

BOOL CSovSave::WriteMeasUnit(CSovSaveBuffer& out, const CMeasUnit* u, uint32_t* count) {
  if (!u) return 0;
  return written(out, count, [&] {
    return out.putInt(u->nFirstUnit) && WriteString(out, &u->strFirstFile, nullptr) && out.putInt(u->nFirstIndex) &&
           out.putWord(u->wFirstValue) && out.putInt(u->nSecondUnit) && WriteString(out, &u->strSecondFile, nullptr) &&
           out.putInt(u->nSecondIndex) && out.putWord(u->wSecondValue) && out.putInt(u->nCalibration) &&
           WriteString(out, &u->strCalibrationFile, nullptr);
  });
}

BOOL CSovSave::WriteJudgeCondition(CSovSaveBuffer& out, const CSovMesJudgeCondition* c, uint32_t* count) {
  if (!c) return 0;
  return written(out, count, [&] {
    return out.putInt(c->nEnabled) && out.putInt(c->nType) && out.putInt(c->nCase) && out.putInt(c->nSign) &&
           out.putInt(c->nDevice) && out.putDouble(c->dCursor1) && out.putDouble(c->dCursor2) &&
           out.putDouble(c->dValue);
  });
}

BOOL CSovSave::WriteJudgeData(CSovSaveBuffer& out, const CSovMesJudgeData* j, uint32_t* count) {
  if (!j) return 0;
  return written(out, count, [&] {
    const int c = std::clamp(j->nCount, 0, CSovMesJudgeData::kMaxConditions);
    if (!out.putInt(c) || !WriteString(out, &j->strComment, nullptr)) return false;
    for (int i = 0; i < c; ++i)
      if (!WriteJudgeCondition(out, &j->conditions[i], nullptr)) return false;
    return true;
  });
}

namespace {

// The graph record's fields in their stored order; i, d and s take an int, a double and a
// text, each answering whether it went well.
template <class G, class I, class D, class S>
bool graphFields(G* g, I i, D d, S s) {
  // Reading and writing both run through this one chain, which keeps their order the same. The &&
  // operators work from left to right and stop at the first failure, so moving a term changes the
  // file layout.
  return i(g->nZoomTracker) && i(g->nInfoPanel) && i(g->nLabels) && i(g->nGrid) && i(g->nCursors) &&
         i(g->nDeltaLambda) && i(g->nScaleFixedX) && i(g->nScaleFixedY) && d(g->dScaleFixedMinX) &&
         d(g->dScaleFixedMaxX) && d(g->dScaleFixedMinY) && d(g->dScaleFixedMaxY) && i(g->nSmoothing) &&
         d(g->dSmoothingCoef) && i(g->nDifferential) && d(g->dDifferentialCoef) && i(g->nAutoDeltaTime) &&
         i(g->nDeltaTimeCount) && i(g->nInfPeakCnt) && i(g->nInfPeakWavLen) && i(g->nInfPeakFWHM) &&
         i(g->nInfArea) && i(g->nInfTroughCnt) && i(g->nInfTroughWavLen) && i(g->nInfTroughFWHM) &&
         i(g->nInfWavLenAt) && i(g->nInfWavLenVal) && i(g->nLblPeakCnt) && i(g->nLblPeakWavLen) &&
         i(g->nLblTroughCnt) && i(g->nLblTroughWavLen) && i(g->nLblPeakNumMax) && i(g->nLblFilterCoef) &&
         i(g->nLblThreshold) && s(g->strLabelX) && i(g->nUnitTypeX2) && i(g->nUnitTypeX) && i(g->nReverseX) &&
         d(g->dShiftExX) && i(g->nReservedX) && d(g->dReservedX1) && d(g->dReservedX2) && s(g->strLabelY) &&
         i(g->nStoredY) && i(g->nUnitTypeY) && i(g->nNormalizeY) && i(g->nNormModeY) && i(g->nNormRefObj) &&
         i(g->nNormVal) && i(g->nReservedY) && d(g->dReservedY1) && d(g->dReservedY2) && i(g->nAxisModeY) &&
         s(g->strLabelZ) && i(g->nUnitTypeZ) && s(g->strTitle) && s(g->strComment) && i(g->nCursorPosNextUse) &&
         i(g->nCursorPosFix) && i(g->nCursorPosVal1) && i(g->nCursorPosVal2);
}

}  // namespace

BOOL CSovSave::WriteGraphParameter(CSovSaveBuffer& out, const CSovSaveGraphParameter* g, uint32_t* count) {
  if (!g) return 0;
  return written(out, count, [&] {
    auto i = [&](int32_t v) { return out.putInt(v); };
    auto d = [&](double v) { return out.putDouble(v); };
    auto s = [&](const std::string& v) { return WriteString(out, &v, nullptr) != 0; };
    return graphFields(g, i, d, s);
  });
}

BOOL CSovSave::WriteViewParameter(CSovSaveBuffer& out, const CSovSaveViewParameter* v, uint32_t* count) {
  if (!v) return 0;
  return written(out, count, [&] {
    return out.putWord(v->wKind) && out.putInt(v->nReserved1) && WriteString(out, &v->strReserved, nullptr) &&
           WriteGraphParameter(out, &v->graph, nullptr) && out.putInt(v->nReserved2) && out.putInt(v->nReserved3);
  });
}

BOOL CSovSave::WriteWindowSize(CSovSaveBuffer& out, const CSovWindowSize* w, uint32_t* count) {
  if (!w || w->heights.size() > static_cast<size_t>(INT32_MAX)) return 0;
  return written(out, count, [&] {
    if (!WriteRect(out, &w->rect, nullptr) || !out.putInt(static_cast<int32_t>(w->heights.size()))) return false;
    // The heights go out as one run of 4-byte elements in memory order, and ReadWindowSize takes
    // them back the same way.
    return out.put(w->heights.data(), 4 * w->heights.size());
  });
}

BOOL CSovSave::WriteSaveParameter(CSovSaveBuffer& out, const CSovSaveParameter* p, uint32_t* count) {
  if (!p) return 0;
  return written(out, count, [&] {
    // The 16-bit display mask is stored as a full int. The view count comes last, directly before
    // the views it counts.
    if (!WriteString(out, &p->strSetting1, nullptr) || !WriteString(out, &p->strSetting2, nullptr) ||
        !out.putInt(p->nUseDefault) || !out.putInt(p->wDisplayMask) || !WriteMeasUnit(out, &p->unit, nullptr) ||
        !WriteJudgeData(out, &p->judge, nullptr) || !out.putInt(p->nGroup) ||
        !WriteWindowSize(out, &p->windowSize, nullptr) || !out.putInt(p->nReserved) ||
        !out.putInt(static_cast<int32_t>(p->views.size())))
      return false;
    for (const auto& v : p->views)
      if (!WriteViewParameter(out, v.get(), nullptr)) return false;
    return true;
  });
}

BOOL CSovSave::WriteGroup(CSovSaveBuffer& out, CSovMesSbMem* pool, int group, uint32_t* count) {
  if (!pool) return 0;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  // Layout sized the buffer from an earlier look at the same information. If the group changes
  // shape in between, the writes no longer fill the buffer exactly and the save fails.
  const GroupShape shape = shapeOf(info);
  return written(out, count, [&] {
    if (!out.put(&info, sizeof info)) return false;
    const size_t pointBytes = shape.points * 8;
    // An item or block the data pool gives no pointer for is copied out instead, so the
    // section always holds every array its information counts.
    auto item = [&](int which, size_t doubles) {
      if (doubles == 0) return true;
      // The place is reserved first, and then filled either from the pool's own pointer or from a
      // copy.
      uint8_t* at = out.reserve(doubles * 8);
      if (!at) return false;
      if (const double* p = pool->GetGroupDataPtr(group, which)) {
        std::memcpy(at, p, doubles * 8);
        return true;
      }
      // The copy wants room for the whole array, which for the frame times may be longer.
      size_t room = doubles;
      // The pool may hold more frame times than the blocks counted here. The temporary copy has
      // room for all of them, but only the first doubles values go into the file.
      if (which == GROUPITEM_BLOCKVALUES) room = std::max<size_t>(room, std::max(0, pool->GetBlockMaxCount(group)));
      std::vector<double> copy(room);
      if (!pool->GetGroupData(group, copy.data(), static_cast<int>(room * 8), which)) return false;
      std::memcpy(at, copy.data(), doubles * 8);
      return true;
    };
    if (!item(GROUPITEM_CALIB, shape.points) || !item(GROUPITEM_XAXIS, shape.points) ||
        !item(GROUPITEM_BLOCKVALUES, shape.frames))
      return false;
    for (int k = 0; k < 7; ++k) {
      for (int b = 0; b < blockCount(info, k); ++b) {
        // A group without points has nothing to store for its blocks, and shapeOf counts no bytes
        // for them either.
        if (pointBytes == 0) continue;
        uint8_t* at = out.reserve(pointBytes);
        if (!at) return false;
        if (const double* p = pool->GetBlockDataPtr(group, b, kBlockKinds[k]))
          std::memcpy(at, p, pointBytes);
        else if (!pool->GetBlockData(group, b, at, static_cast<int>(pointBytes), kBlockKinds[k]))
          return false;
      }
    }
    return true;
  });
}

// ---- reads ----

BOOL CSovSave::ReadString(CSovSaveCursor& in, std::string* s) {
  if (!s) return 0;
  int32_t n = 0;
  if (!in.takeInt(&n)) return 0;
  // A zero or negative length is an empty text: only the 4 length bytes are used up and reading
  // goes on.
  if (n < 1) {
    s->clear();
    return 1;
  }
  // The length is checked against the bytes present before the text is assigned, so a damaged
  // length cannot cause a huge allocation.
  if (static_cast<size_t>(n) > in.left()) return 0;
  s->assign(reinterpret_cast<const char*>(in.pos), static_cast<size_t>(n));
  in.pos += n;
  return 1;
}

BOOL CSovSave::ReadRect(CSovSaveCursor& in, RECT* r) {
  if (!r) return 0;
  return in.takeInt(&r->left) && in.takeInt(&r->top) && in.takeInt(&r->right) && in.takeInt(&r->bottom);
}

BOOL CSovSave::ReadMeasUnit(CSovSaveCursor& in, CMeasUnit* u) {
  if (!u) return 0;
  // Everything is read into locals first, so the unit changes only when its whole record was read.
  int32_t first = 0, firstIndex = 0, second = 0, secondIndex = 0, calibration = 0;
  uint16_t firstValue = 0, secondValue = 0;
  std::string firstFile, secondFile, calibrationFile;
  if (!in.takeInt(&first) || !ReadString(in, &firstFile) || !in.takeInt(&firstIndex) || !in.takeWord(&firstValue) ||
      !in.takeInt(&second) || !ReadString(in, &secondFile) || !in.takeInt(&secondIndex) ||
      !in.takeWord(&secondValue) || !in.takeInt(&calibration) || !ReadString(in, &calibrationFile))
    return 0;
  u->nFirstUnit = first;
  u->strFirstFile = std::move(firstFile);
  u->nFirstIndex = firstIndex;
  u->wFirstValue = firstValue;
  u->nSecondUnit = second;
  u->strSecondFile = std::move(secondFile);
  u->nSecondIndex = secondIndex;
  u->wSecondValue = secondValue;
  u->nCalibration = calibration;
  u->strCalibrationFile = std::move(calibrationFile);
  return 1;
}

BOOL CSovSave::ReadJudgeCondition(CSovSaveCursor& in, CSovMesJudgeCondition* c) {
  if (!c) return 0;
  return in.takeInt(&c->nEnabled) && in.takeInt(&c->nType) && in.takeInt(&c->nCase) && in.takeInt(&c->nSign) &&
         in.takeInt(&c->nDevice) && in.takeDouble(&c->dCursor1) && in.takeDouble(&c->dCursor2) &&
         in.takeDouble(&c->dValue);
}

BOOL CSovSave::ReadJudgeData(CSovSaveCursor& in, CSovMesJudgeData* j) {
  if (!j) return 0;
  int32_t c = 0;
  // Unlike the writer, which clamps, the reader refuses a count out of range, because the bytes
  // that follow could not be matched to it.
  if (!in.takeInt(&c) || c < 0 || c > CSovMesJudgeData::kMaxConditions) return 0;
  if (!ReadString(in, &j->strComment)) return 0;
  if (static_cast<size_t>(c) * kConditionBytes > in.left()) return 0;
  for (int i = 0; i < c; ++i)
    if (!ReadJudgeCondition(in, &j->conditions[i])) return 0;
  // The count is set last. After a failed read the old count stands, though the comment and some
  // conditions may already be new.
  j->nCount = c;
  return 1;
}

BOOL CSovSave::ReadGraphParameter(CSovSaveCursor& in, CSovSaveGraphParameter* g) {
  if (!g) return 0;
  // The callbacks take references here, so the chain that writes the fields also fills them.
  auto i = [&](int32_t& v) { return in.takeInt(&v); };
  auto d = [&](double& v) { return in.takeDouble(&v); };
  auto s = [&](std::string& v) { return ReadString(in, &v) != 0; };
  return graphFields(g, i, d, s);
}

BOOL CSovSave::ReadViewParameter(CSovSaveCursor& in, CSovSaveViewParameter* v) {
  if (!v) return 0;
  return in.takeWord(&v->wKind) && in.takeInt(&v->nReserved1) && ReadString(in, &v->strReserved) &&
         ReadGraphParameter(in, &v->graph) && in.takeInt(&v->nReserved2) && in.takeInt(&v->nReserved3);
}

BOOL CSovSave::ReadWindowSize(CSovSaveCursor& in, CSovWindowSize* w) {
  if (!w) return 0;
  int32_t m = 0;
  if (!ReadRect(in, &w->rect) || !in.takeInt(&m)) return 0;
  // Dividing the bytes left avoids an overflow and bounds the resize: with 40 bytes left at most
  // 10 heights are accepted.
  if (m < 0 || static_cast<size_t>(m) > in.left() / 4) return 0;
  w->heights.resize(static_cast<size_t>(m));
  return in.take(w->heights.data(), 4 * static_cast<size_t>(m));
}

BOOL CSovSave::ReadSaveParameter(CSovSaveCursor& in, CSovSaveParameter* p) {
  if (!p) return 0;
  int32_t mask = 0, n = 0;
  if (!ReadString(in, &p->strSetting1) || !ReadString(in, &p->strSetting2) || !in.takeInt(&p->nUseDefault) ||
      !in.takeInt(&mask) || !ReadMeasUnit(in, &p->unit) || !ReadJudgeData(in, &p->judge) || !in.takeInt(&p->nGroup) ||
      !ReadWindowSize(in, &p->windowSize) || !in.takeInt(&p->nReserved) || !in.takeInt(&n))
    return 0;
  // Only the low 16 bits of the stored int are the mask.
  p->wDisplayMask = static_cast<uint16_t>(mask & 0xFFFF);
  // A view takes at least 14 + 4 + 268 + 20 = 306 bytes, so 1000 bytes left allow no more than 3
  // views. A damaged count is refused before the loop starts.
  if (n < 0 || static_cast<size_t>(n) > in.left() / kMinViewBytes) return 0;
  try {
    for (int32_t i = 0; i < n; ++i) {
      CSovSaveViewParameter scratch;
      if (!ReadViewParameter(in, &scratch)) return 0;
      // Views are added to those the record already holds, so a record used again needs a Reset
      // first. Those read before a failure stay in the list.
      p->views.push_back(std::make_unique<CSovSaveViewParameter>(scratch));
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

BOOL CSovSave::ReadGroup(CSovSaveCursor& in, CSovMesSbMem* pool, int* group) {
  if (!pool || !group) return 0;
  tagGROUPINFO stored{};
  if (!in.take(&stored, sizeof stored)) return 0;
  const GroupShape shape = shapeOf(stored);
  // The whole section must be there before anything is created for it.
  if (shape.bytes() - sizeof stored > in.left()) return 0;
  // The kinds 100 to 105 are not stored, but the data pool allocates what their counts
  // say: counts above the frames of the file would make a few bytes allocate gigabytes.
  for (uint16_t extra : stored.wExtraCount)
    if (extra > shape.frames) return 0;
  // From here the arrays are found by address rather than through the cursor; the checks above
  // have made sure that all of them lie inside the remaining bytes.
  const uint8_t* items = in.pos;
  const uint8_t* calib = items;
  const uint8_t* xaxis = calib + shape.points * 8;
  const uint8_t* times = xaxis + shape.points * 8;
  const uint8_t* blocks = times + shape.frames * 8;
  const uint8_t* kindStart[7];
  const uint8_t* at = blocks;
  for (int k = 0; k < 7; ++k) {
    // Each kind starts where the blocks of the kinds before it end: with 100 points and 3 sample
    // blocks the second kind starts 2400 bytes after the first.
    kindStart[k] = at;
    at += static_cast<size_t>(blockCount(stored, k)) * shape.points * 8;
  }

  const int id = pool->CreateGroupID();
  if (id <= 0) return 0;
  // From the moment the id exists, each failure has to go through here, or a half-filled group
  // would stay in the pool.
  auto fail = [&] {
    pool->DeleteGroupID(id);
    return 0;
  };
  if (!pool->AllocGroup(id, &stored)) return fail();
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(id, &info)) return fail();
  // The data pool copies from these pointers byte by byte, so they need no alignment.
  const size_t pointBytes = shape.points * 8;
  // The file stores the blocks kind by kind, but the pool takes them frame by frame. With 3 sample
  // blocks and 1 reference block, frame 0 passes both and frames 1 and 2 pass the sample with null
  // for the reference.
  for (size_t i = 0; i < shape.frames; ++i) {
    const double* frame[7];
    for (int k = 0; k < 7; ++k)
      frame[k] = i < blockCount(stored, k) ? reinterpret_cast<const double*>(kindStart[k] + i * pointBytes) : nullptr;
    double time = 0.0;
    // The time may lie at an unaligned address in the file bytes, so it is copied out rather than
    // read through a double pointer.
    std::memcpy(&time, times + i * 8, 8);
    if (pool->SetBlock(id, -1, static_cast<int>(shape.points), frame[0], frame[1], frame[2], frame[3], frame[4],
                       frame[5], frame[6], time) < 0)
      return fail();
  }
  auto item = [&](int which, const uint8_t* from, size_t doubles) {
    if (doubles == 0) return true;
    // The array is written in place when the pool gives a pointer, else passed through
    // SetGroupData, where 0 means failure.
    if (double* p = pool->GetGroupDataPtr(id, which)) {
      std::memcpy(p, from, doubles * 8);
      return true;
    }
    return pool->SetGroupData(id, which, from, static_cast<int>(doubles * 8)) != 0;
  };
  if (!item(GROUPITEM_CALIB, calib, shape.points) || !item(GROUPITEM_XAXIS, xaxis, shape.points) ||
      !item(GROUPITEM_BLOCKVALUES, times, shape.frames))
    return fail();
  // The information is fetched again after the blocks and arrays are in, so that writing it back
  // does not undo what the pool has changed in it.
  if (!pool->GetGroupInformation(id, &info)) return fail();
  info.bDark = 1;
  info.bSensitivity = 1;
  info.bWavelength = 1;
  const int32_t one = 1;
  // This writes at a fixed byte offset, so tagGROUPINFO must keep its layout and at least 308
  // bytes.
  std::memcpy(reinterpret_cast<uint8_t*>(&info) + 304, &one, 4);
  if (!pool->SetGroupInformation(id, &info)) return fail();
  // The cursor moves and the group number is handed out only once everything has succeeded.
  in.pos += shape.bytes() - sizeof stored;
  *group = id;
  return 1;
}

// ---- whole files ----

int CSovSave::Layout(CSovSaveParameter* record, CSovMesSbMem* pool, std::unique_ptr<CSovSaveBuffer>* out,
                     bool checkPath, const char* path) {
  const char* tag = GetFileTag();
  const int version = GetFileVersion();
  // The version has to fit the four digits of the header.
  if (!validTag(tag) || version < 0 || version > 9999) return kSaveBadArgument;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(record->nGroup, &info)) return kSaveNoGroupOrTag;
  // The cut texts are local copies; the record keeps its full texts.
  const std::string text1 = CutText(record->strText1, kMaxHeaderText);
  const std::string text2 = CutText(record->strText2, kMaxHeaderText);
  // The 16 are the 8 header bytes and the two 4-digit text lengths.
  const size_t size = SizeOfSaveParameter(record) + text1.size() + text2.size() + 16 + SizeOfGroupInfo(&info);
  // Only Save asks for this check, which comes before the buffer is allocated. The size is capped
  // because CheckSavePath takes 32 bits.
  if (checkPath && !CheckSavePath(path, static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX)), bCheckFreeSpace))
    return kSaveBadPath;
  try {
    *out = std::make_unique<CSovSaveBuffer>(size);
  } catch (const std::bad_alloc&) {
    return kSaveNoMemory;
  }
  CSovSaveBuffer& b = **out;
  char head[16];
  // A tag "ABCD" with version 110 gives "ABCD0110"; the terminator is not stored.
  std::snprintf(head, sizeof head, "%s%04d", tag, version);
  // The last test compares the bytes written with the size worked out before, so a size function
  // that disagrees with its writer ends in an error instead of a damaged file.
  if (!b.put(head, kHeaderBytes) || !writeHeaderText(b, text1) || !writeHeaderText(b, text2) ||
      !WriteSaveParameter(b, record, nullptr) || !WriteGroup(b, pool, record->nGroup, nullptr) ||
      b.size() != b.capacity())
    return kSaveReadWrite;
  return kSaveDone;
}

int CSovSave::Compose(CSovSaveParameter* record, CSovMesSbMem* pool, std::vector<uint8_t>* bytes) {
  if (!record || !pool || !bytes) return kSaveBadArgument;
  std::unique_ptr<CSovSaveBuffer> out;
  // No path is checked here, because the bytes stay in memory.
  const int result = Layout(record, pool, &out, false, nullptr);
  if (result != kSaveDone) return result;
  try {
    bytes->assign(out->data(), out->data() + out->size());
  } catch (const std::bad_alloc&) {
    return kSaveNoMemory;
  }
  return kSaveDone;
}

int CSovSave::Save(const char* path, CSovSaveParameter* record, CSovMesSbMem* pool) {
  if (!path || !record || !pool) return kSaveBadArgument;
  std::unique_ptr<CSovSaveBuffer> out;
  const int result = Layout(record, pool, &out, true, path);
  // Save reports a lack of memory as a read/write error, while Compose passes kSaveNoMemory on.
  if (result == kSaveNoMemory) return kSaveReadWrite;
  if (result != kSaveDone) return result;
  // A new file renamed over the target: the old file stays whole until the new one is.
  return platform::replaceFileContents(path, out->data(), out->size()) ? kSaveDone : kSaveReadWrite;
}

int CSovSave::Load(const char* path, CSovSaveParameter* record, CSovMesSbMem* pool) {
  if (!path || !record || !pool) return kSaveBadArgument;
  record->nGroup = -1;
  loadError_.clear();
  // Only a regular file no larger than the format holds is read: a folder, a FIFO, a device,
  // a loop of symbolic links or an oversized file is refused before anything is read.
  std::unique_ptr<uint8_t[], CSovFileBytes::Free> bytes;
  bool noMemory = false;
  auto allocate = [&](size_t size) -> void* {
    // The memory is owned here and only lent to the reader. The flag later tells a failed
    // allocation from a failed read.
    bytes = CSovFileBytes::Allocate(size);
    noMemory = !bytes;
    return bytes.get();
  };
  size_t read = 0;
  // This is also the result for an empty file, whose branch sets only the text.
  int result = kSaveReadWrite;
  if (!platform::readRegularFileInto(platform::resolveNoCase(path), kMaxFileBytes, allocate, read, &loadError_))
    result = noMemory ? kSaveNoMemory : kSaveReadWrite;
  else if (read == 0)
    loadError_ = "the file is empty";
  else
    result = Parse(bytes.get(), read, path, record, pool);
  if (result != kSaveDone) platform::noteFileRefused(path, loadError_);
  return result;
}

int CSovSave::Parse(const uint8_t* bytes, size_t size, const char* path, CSovSaveParameter* record,
                    CSovMesSbMem* pool) {
  if (!record || !pool || !path) return kSaveBadArgument;
  const char* tag = GetFileTag();
  if (!validTag(tag)) return kSaveBadArgument;
  loadError_.clear();
  auto refuse = [&](int result, std::string why) {
    // A load that fails never leaves a group number that looks like one.
    record->nGroup = -1;
    // The first reason is kept, so a more exact one set earlier is not replaced.
    if (loadError_.empty()) loadError_ = std::move(why);
    return result;
  };
  record->nGroup = -1;
  if (!bytes || size < 4) return refuse(kSaveReadWrite, "the file is cut short in its header");
  if (!sameTag(bytes, tag)) return refuse(kSaveNoGroupOrTag, std::string("not a \"") + tag + "\" file");
  if (size < kHeaderBytes) return refuse(kSaveReadWrite, "the file is cut short in its header");
  int version = 0;
  // Reading stops at the first character that is not a digit, so "01x0" counts as version 1.
  for (int i = 4; i < 8 && bytes[i] >= '0' && bytes[i] <= '9'; ++i) version = version * 10 + (bytes[i] - '0');
  // A later build's file may lay its records out otherwise: not read as this build's.
  if (version > GetFileVersion())
    return refuse(kSaveNoGroupOrTag, "version " + std::to_string(version) + " is not known (this program reads up to " +
                                         std::to_string(GetFileVersion()) + ")");
  record->wVersion = static_cast<uint16_t>(version);
  record->strPath = path;
  CSovSaveCursor in{bytes + kHeaderBytes, bytes + size};
  // Files before version 110 have no header texts and go on directly with the settings record. The
  // record's two texts then stay as they were.
  if (version >= 110) {
    for (std::string* text : {&record->strText1, &record->strText2}) {
      if (in.left() < 4) return refuse(kSaveReadWrite, "the file is cut short in its header texts");
      const size_t n = headerLength(in.pos);
      in.pos += 4;
      // The length counts bytes that must all be present. An unreadable length has become 0 and
      // gives an empty text.
      if (n > in.left()) return refuse(kSaveReadWrite, "the file is cut short or damaged in its header texts");
      text->assign(reinterpret_cast<const char*>(in.pos), n);
      in.pos += n;
    }
  }
  if (!ReadSaveParameter(in, record))
    return refuse(kSaveReadWrite, "the file is cut short or damaged in its settings record");
  // The group goes into a local first, so that nGroup stays -1 until the data section is complete.
  // Bytes after that section are ignored.
  int group = -1;
  if (!ReadGroup(in, pool, &group)) return refuse(kSaveReadWrite, "the file is cut short or damaged in its data section");
  // The group now stays in the pool under this number until it is deleted there; the record holds
  // only the number.
  record->nGroup = group;
  return kSaveDone;
}

}  // namespace orvex::framework
