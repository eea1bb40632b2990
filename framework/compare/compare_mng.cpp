/*
 * Keeps a set of spectra for comparison: the raw values lie in one group of a memory pool, and
 * view data for each display kind hold the entries derived from them. AddGroup copies a spectrum
 * into the group, and UpdateViewData smooths, differentiates and normalises copies of the raw
 * values into entries. Block i, entry i and name i must stand for the same spectrum, so AddGroup
 * and DeleteEntry change them together. Saving composes a text in a CCompareFile; loading fills a
 * new group and swaps it in after the whole text was read. Init has to supply the pool first.
 */
#include "framework/compare/compare_mng.h"

#include <QCoreApplication>
#include <algorithm>
#include <charconv>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/numeric/judge.h"
#include "framework/numeric/spectrum.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::framework {

// PickFreeColor tries these in order, so the order decides which colours the first entries get,
// starting with blue.
const COLORREF kComparePalette[10] = {RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(128, 128, 0), RGB(255, 0, 255),
                                      RGB(255, 0, 0),   RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
                                      RGB(128, 0, 128), RGB(128, 0, 0)};

namespace {

// The kinds that InitViewData creates and UpdateAll refreshes. Others, such as 1024 or 2048, come
// into being through CreateViewData and are not part of those loops.
constexpr WORD kKinds[] = {1, 2, 4, 8, 16, 32, 64};
// The order is also the layout of a group image: CreateGroupFromImage passes the first seven kinds
// to SetBlock and the last six to SetBlockData. Reordering would change how images are read.
constexpr int kBlockKinds[] = {10, 11, 12, 13, 14, 15, 16, 100, 101, 102, 103, 104, 105};

// The pointer leads into info, so it serves for reading and writing and lives no longer than info.
// Kinds 100 to 105 are wExtraCount[0] to [5]. Other numbers give null, but each kind in
// kBlockKinds has a slot, so loops over that list may dereference without a test.
uint16_t* countSlot(tagGROUPINFO& info, int kind) {
  switch (kind) {
    case 10: return &info.wSampleCount;
    case 11: return &info.wResultCount;
    case 12: return &info.wReferenceCount;
    case 13: return &info.wResult2Count;
    case 14: return &info.wResult3Count;
    case 15: return &info.wEmissionCount;
    case 16: return &info.wDarkCount;
    default:
      if (kind >= 100 && kind <= 105) return &info.wExtraCount[kind - 100];
      return nullptr;
  }
}

// Works on a copy because countSlot needs a record it could write to. AddGroup uses the result as
// the index of the next block.
int largestCount(const tagGROUPINFO& info) {
  tagGROUPINFO copy = info;
  int m = 0;
  for (int k : kBlockKinds) m = std::max<int>(m, *countSlot(copy, k));
  return m;
}

// The next field of a line: the text up to the next TAB (or the end). False when the line
// is already used up.
bool nextField(const std::string& line, size_t& pos, std::string& field) {
  // A final TAB closes the last field and does not open another: "a\tb\t" gives a, b and then
  // false, while "a\t\tb" has an empty field in the middle.
  if (pos >= line.size()) return false;
  size_t tab = line.find('\t', pos);
  if (tab == std::string::npos) tab = line.size();
  field.assign(line, pos, tab - pos);
  // After a field closed by a final TAB pos equals the line's size; after one closed by the line's
  // end it is size + 1. The table readers use the difference to recognise an empty last name.
  pos = tab + 1;
  return true;
}
// The same without a copy: the field's start and length.
bool nextFieldView(const std::string& line, size_t& pos, const char*& start, size_t& length) {
  // start points into line, so the field is valid until line changes. Taking no copy matters in a
  // table with many thousands of values.
  if (pos >= line.size()) return false;
  size_t tab = line.find('\t', pos);
  if (tab == std::string::npos) tab = line.size();
  start = line.data() + pos;
  length = tab - pos;
  pos = tab + 1;
  return true;
}

// "%lf" of a value (the exact decimal rounding, as the C library gives it) and a TAB.
void appendValue(std::string& out, double v) {
  // The largest double has 309 digits before the point; with sign, point and six decimals that
  // makes 317 characters, so 400 are enough.
  char buffer[400];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
  if (r.ec == std::errc()) out.append(buffer, r.ptr);
  else platform::appendFixedC(out, v, 6);
  out += '\t';
}

// atof of a field: the plain decimal at once, anything else (blanks, signs, trailing text)
// the C library's way.
double fieldValue(const char* start, size_t length) {
  double v = 0.0;
  auto r = std::from_chars(start, start + length, v);
  if (r.ec == std::errc() && r.ptr == start + length) return v;
  return platform::toDoubleC(start, length);
}

// atoi of a field, kept as a long long so that a count beyond an int is seen as such.
long long fieldCount(const std::string& field) {
  long v = platform::parseLongC(field.c_str());
  return v;
}

}  // namespace

// ---- CCompareFile

bool CCompareFile::Open(const char* path, std::string* why) {
  // The old text goes before anything can fail, so a refused path cannot leave the former file
  // readable.
  text_.clear();
  pos_ = 0;
  if (!path) {
    if (why) *why = "no file name given";
    return false;
  }
  return platform::readRegularFile(path, text_, why, kMaxBytes);
}

bool CCompareFile::Save(const char* path) const {
  if (!path) return false;
  return platform::replaceFileContents(path, text_.data(), text_.size());
}

// Takes LF as well as CR LF. A last line without LF still counts, and a text that ends in LF gives
// no extra empty line.
bool CCompareFile::ReadLine(std::string& line) {
  if (pos_ >= text_.size()) return false;
  size_t lf = text_.find('\n', pos_);
  size_t end = lf == std::string::npos ? text_.size() : lf;
  size_t stop = end;
  // Without the stop > pos_ test, an empty line would look at a character in front of its own
  // start.
  if (stop > pos_ && text_[stop - 1] == '\r') --stop;
  line.assign(text_, pos_, stop - pos_);
  pos_ = lf == std::string::npos ? text_.size() : lf + 1;
  return true;
}

void CCompareFile::WriteLine(const std::string& line) {
  text_ += line;
  text_ += "\r\n";
}

// ---- CCompareMng

CCompareMng::CCompareMng() = default;

// The manager does not own the pool but gives its group back through it, so the pool must outlive
// the manager.
CCompareMng::~CCompareMng() {
  RemoveAllViewData();
  DeleteMemGroup();
}

void CCompareMng::checkThread() {
  // Only the user-interface thread uses the manager (or any thread while no application runs).
  assert(!QCoreApplication::instance() || platform::isUiThread());
}

// CreateViewData returns view data that exist already, so a second call keeps the entries and
// parameters of the first.
void CCompareMng::InitViewData() {
  for (WORD k : kKinds) CreateViewData(k);
}

void CCompareMng::RemoveAllViewData() {
  while (!viewData_.empty()) RemoveViewData(0);
}

// Sets unit types and axis labels from the kind, which must be stored in vd beforehand. A
// four-cursor profile has 1 in the kind's high byte: 0x105 passes code 5. Kinds 8, 32 and 64 set
// the y unit alone and keep x and z as they were. nUnitTypeY matters beyond the label, as
// ProcessValues passes it on to the calculation.
void CCompareMng::SetDefaultAxes(CCompareViewData* vd) const {
  CSovMesGraphParameter& p = vd->param;
  // A four-cursor time profile (its quantity code in the kind's low byte).
  if (fourCursors_ && (vd->kind & 0xFF00) == 0x100)
    TwoRangeProfileUnits(vd->kind & 0xFF, timeForCursorsThreeAndFour_, &p.nUnitTypeX, &p.nUnitTypeY, &p.nUnitTypeZ);
  else switch (vd->kind) {
    case 1: case 2: p.nUnitTypeX = 3; p.nUnitTypeY = 6; p.nUnitTypeZ = 0; break;
    case 4: p.nUnitTypeX = 3; p.nUnitTypeY = 10; p.nUnitTypeZ = 0; break;
    case 8: p.nUnitTypeY = 10; break;
    case 16: p.nUnitTypeX = 3; p.nUnitTypeY = 8; p.nUnitTypeZ = 0; break;
    case 32: case 64: p.nUnitTypeY = 0; break;
    case 1024: p.nUnitTypeX = 13; p.nUnitTypeY = 14; p.nUnitTypeZ = 0; break;
    case 2048: p.nUnitTypeX = 19; p.nUnitTypeY = 20; p.nUnitTypeZ = 18; break;
    default: break;
  }
  // A unit without a label becomes an empty text, since a std::string cannot be made from a null
  // pointer.
  auto label = [](int unit) {
    const char* s = GetUnitLabel(static_cast<UINT>(unit));
    return std::string(s ? s : "");
  };
  p.strLabelX = label(p.nUnitTypeX);
  p.strLabelY = label(p.nUnitTypeY);
  p.strLabelZ = label(p.nUnitTypeZ);
}

// One view data per kind: a repeated request gets the present object. The list holds pointers, so
// an object stays where it is when further kinds are added. If memory runs out the result is null
// and the list is unchanged.
CCompareViewData* CCompareMng::CreateViewData(WORD kind) {
  for (auto& vd : viewData_)
    if (vd->kind == kind) return vd.get();
  try {
    auto vd = std::make_unique<CCompareViewData>();
    if (fourCursors_) vd->SetFourCursors();
    vd->Reset();
    vd->kind = kind;
    SetDefaultAxes(vd.get());
    viewData_.push_back(std::move(vd));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return viewData_.back().get();
}

// Destroys the view data, so a pane that still holds its pointer must be given another one first.
BOOL CCompareMng::RemoveViewData(int index) {
  if (index < 0 || index >= static_cast<int>(viewData_.size())) return FALSE;
  viewData_.erase(viewData_.begin() + index);
  return TRUE;
}

// Refuses 0 and masks with more than one bit. Kinds below 256 are matched against the low byte,
// larger ones against the high byte, so view data of kind 0x101 answer to 1 and to 256 alike. With
// several matches the first one created wins.
CCompareViewData* CCompareMng::FindViewData(WORD kind) const {
  if (kind == 0 || (kind & (kind - 1)) != 0) return nullptr;
  for (const auto& vd : viewData_) {
    bool match = kind < 256 ? (vd->kind & 0xFF) == kind : (vd->kind >> 8) == (kind >> 8);
    if (match) return vd.get();
  }
  return nullptr;
}

CCompareViewData* CCompareMng::GetViewDataAt(int index) const {
  if (index < 0 || index >= static_cast<int>(viewData_.size())) return nullptr;
  return viewData_[static_cast<size_t>(index)].get();
}

// A kind that cannot be refreshed does not stop the others, and the result is 1 either way.
int CCompareMng::UpdateAll(BOOL all, int reference) {
  for (WORD k : kKinds) UpdateViewData(k, all, reference);
  return 1;
}

// Derives one kind's entries from the pool in two passes: the first processes and stores the y
// values, the second normalises them. With all false and no normalisation, existing entries stay:
// 3 entries and 5 blocks mean that entries 3 and 4 are built. Entries beyond the group's count are
// not removed here; that is up to DeleteEntry or a reset.
BOOL CCompareMng::UpdateViewData(WORD kind, BOOL all, int reference) {
  checkThread();
  tagGROUPINFO info{};
  if (!pool_ || group_ <= 0 || !pool_->GetGroupInformation(group_, &info)) return FALSE;
  CCompareViewData* vd = FindViewData(kind);
  if (!vd) return FALSE;
  const int points = info.wPoints;
  const double* xs = pool_->GetGroupDataPtr(group_, GROUPITEM_XAXIS);
  // A missing axis is replaced by zeros, so that x and y keep the same length.
  std::vector<double> x = xs && points > 0 ? std::vector<double>(xs, xs + points) : std::vector<double>(points, 0.0);
  const int block = KindToBlock(kind);
  tagGROUPINFO copy = info;
  uint16_t* slot = countSlot(copy, block);
  const int n = slot ? *slot : 0;
  vd->calibrated = GetGroupInfo();

  const CSovMesGraphParameter& p = vd->param;
  const bool normalise = p.nNormalizeY != 0;
  // With normalisation every entry is built again: scaling an older entry a second time
  // would compound its factor.
  const int first = (all || normalise) ? 0 : std::min(vd->GetEntryCount(), n);
  const int c1 = vd->cursors.size() > 1 ? vd->cursors[1].nPoint : 0;
  const int c2 = vd->cursors.size() > 2 ? vd->cursors[2].nPoint : 0;
  // -1 stands for "no reference point"; an entry that still has it in the second pass is left as
  // it is.
  std::vector<int> refPoint(static_cast<size_t>(n), -1);
  int overallPoint = -1;
  double overallValue = 0.0;
  for (int i = first; i < n; ++i) {
    const double* src = pool_->GetBlockDataPtr(group_, i, block);
    std::vector<double> y;
    // A block that is missing or cannot be processed becomes a flat zero entry instead of being
    // skipped, since skipping would shift later entries against their blocks.
    if (!src || !ProcessValues(&p, src, points, y)) y.assign(static_cast<size_t>(points), 0.0);
    SetEntryData(kind, i, x, y);
    if (!normalise) continue;
    const int mode = p.nNormModeY;
    if (mode == 0 || mode == 1) {
      // A cursor 1 that stands on no point leaves the entry unnormalised.
      if (c1 < 0 || c1 >= points) continue;
      // The search runs from cursor 1 to cursor 2 and stays inside the data. With 1024 points, c1
      // = 100 and c2 = 2000 it ends at 1023; with c2 = 40 it ends at 100, so just point 100
      // counts. Mode 0 looks for the largest value, mode 1 for the smallest, and the first of
      // equal values wins.
      int last = std::min(std::max(c2, c1), points - 1);
      int best = c1;
      for (int j = c1 + 1; j <= last; ++j)
        if (mode == 0 ? y[j] > y[best] : y[j] < y[best]) best = j;
      refPoint[static_cast<size_t>(i)] = best;
    } else if (mode == 2 && points > 0) {
      // Mode 2 seeks the highest value in the whole set. Only its point is carried over, and the
      // second pass normalises every entry there.
      int best = static_cast<int>(std::max_element(y.begin(), y.end()) - y.begin());
      if (overallPoint < 0 || y[best] > overallValue) {
        overallPoint = best;
        overallValue = y[best];
      }
    }
  }
  // A pass of its own, because a reference entry or the overall peak may lie behind the entry
  // being scaled.
  if (normalise && n > 0) {
    const double target = p.nNormVal;
    // A reference of -1 becomes entry 0, one past the end the last entry. n > 0 is required here,
    // as std::clamp needs an upper bound that is not below the lower one.
    const int ref = std::clamp(reference, 0, n - 1);
    for (int j = 0; j < n; ++j) {
      CCompareData* e = vd->GetEntry(j);
      if (!e) continue;
      int at = -1;
      switch (p.nNormModeY) {
        // With nNormRefObj set and ref = 2, every entry is normalised at the point found in entry
        // 2; otherwise each uses its own point.
        case 0: case 1: at = refPoint[static_cast<size_t>(p.nNormRefObj ? ref : j)]; break;
        case 2: at = overallPoint; break;
        case 3: at = c1; break;
        case 4: at = c2; break;
        default: continue;
      }
      NormalizeAt(e->y.data(), static_cast<int>(e->y.size()), at, target);  // refuses a point outside
    }
  }
  return TRUE;
}

// An index below the count overwrites that entry; any other appends at the end, whatever its
// number, so a caller has to go upwards without gaps.
BOOL CCompareMng::SetEntryData(WORD kind, int index, const std::vector<double>& x, const std::vector<double>& y) {
  CCompareViewData* vd = FindViewData(kind);
  if (!vd) return FALSE;
  if (index < vd->GetEntryCount()) return vd->SetEntryData(index, &x, &y);
  // Picked before the entry is added, so that the new entry's initial colour does not count as
  // taken.
  COLORREF c = PickFreeColor(vd);
  if (!vd->AddEntry(&x, &y)) return FALSE;
  vd->SetEntryLineColor(vd->GetEntryCount() - 1, c);
  return TRUE;
}

int CCompareMng::ResetViewData(WORD kind) {
  if (CCompareViewData* vd = FindViewData(kind)) vd->ClearDataList(&vd->entries, TRUE);
  return 1;
}

int CCompareMng::ResetAll() {
  for (auto& vd : viewData_) vd->ClearDataList(&vd->entries, TRUE);
  return 1;
}

BOOL CCompareMng::RemoveEntry(WORD kind, int index) {
  CCompareViewData* vd = FindViewData(kind);
  return vd ? vd->RemoveEntry(index) : FALSE;
}

// Clears the spectrum from the view data of the kinds in kKinds, but leaves its pool block and
// name; DeleteEntry handles all three.
int CCompareMng::RemoveData(int index) {
  for (WORD k : kKinds) RemoveEntry(k, index);
  return 1;
}

// Appends one block of the source group to the comparison. The first spectrum fixes the point
// count and flags of the comparison group, and later ones must have the same number of points. On
// failure the group is put back and neither names nor views change.
BOOL CCompareMng::AddGroup(int sourceGroup, int blockIndex) {
  checkThread();
  tagGROUPINFO src{}, cmp{};
  if (!pool_ || group_ <= 0 || !pool_->GetGroupInformation(sourceGroup, &src) ||
      !pool_->GetGroupInformation(group_, &cmp))
    return FALSE;
  const int points = src.wPoints;
  if (points < 1) return FALSE;
  const bool first = pool_->GetBlockMaxCount(group_) < 1;
  // The shape the comparison group will have: a new one, or the present counts.
  tagGROUPINFO shape{};
  if (first) {
    shape.wPoints = src.wPoints;
    shape.bDark = src.bDark;
    shape.bSensitivity = src.bSensitivity;
    shape.bDeltaLambda = src.bDeltaLambda;
    shape.bWavelength = src.bWavelength;
    // SetGroupCounts decides which kinds the group holds; the one in this file asks for the sample
    // block alone.
    SetGroupCounts(&shape, 1);
  } else {
    if (src.wPoints != cmp.wPoints) return FALSE;
    shape = cmp;
  }
  // Everything is checked before the comparison group changes: the source's x axis and,
  // per compared kind, its block (a kind it lacks gets a zero block, so that block i stays
  // entry i in every kind).
  const double* x = pool_->GetGroupDataPtr(sourceGroup, GROUPITEM_XAXIS);
  if (!x) return FALSE;
  std::vector<int> kinds;
  std::vector<const double*> blocks;
  bool any = false;
  for (int k : kBlockKinds) {
    if (*countSlot(shape, k) == 0) continue;
    const double* b = pool_->GetBlockDataPtr(sourceGroup, blockIndex, k);
    kinds.push_back(k);
    blocks.push_back(b);
    any = any || b;
  }
  // A source with none of the wanted blocks would add a spectrum of pure zeros, so it is refused.
  if (!any) return FALSE;
  // Blocks are appended, so the new index is the former largest count: a group of three gets block
  // 3.
  const int newIndex = first ? 0 : largestCount(cmp);
  if (first) {
    if (!pool_->AllocGroup(group_, &shape)) return FALSE;
  } else if (!pool_->AddBlockCount(group_, 1)) {
    return FALSE;
  }
  // A failed first spectrum takes the whole group with it, a later one just the block added for
  // it.
  auto undo = [&] {
    if (first) pool_->ClearGroup(group_);
    else pool_->DeleteBlockData(group_, newIndex);
  };
  // Sizes are given in bytes, 8 for a double. This runs for each added spectrum, so the group
  // carries the axis of the latest one.
  if (!pool_->SetGroupData(group_, GROUPITEM_XAXIS, x, points * 8)) {
    undo();
    return FALSE;
  }
  const std::vector<double> zeros(static_cast<size_t>(points), 0.0);
  for (size_t i = 0; i < kinds.size(); ++i) {
    const double* b = blocks[i] ? blocks[i] : zeros.data();
    // With -1 the pool chooses the place. Any index other than newIndex would mean that the kinds
    // are out of step, so the addition is undone.
    if (pool_->SetBlockData(group_, -1, b, points * 8, kinds[i]) != newIndex) {
      undo();
      return FALSE;
    }
  }
  // The default name is the running number, "4" after three names. Deletions can bring a number up
  // again, so names are not unique keys.
  names_.push_back(std::to_string(names_.size() + 1));
  UpdateAll(0, 0);
  return TRUE;
}

// Takes the spectrum out of the views, the pool group and the names, so the indexes stay aligned.
// Later spectra move down by one, which a caller deleting several must allow for. Curves drawn
// from the entries have to be cleared beforehand.
int CCompareMng::DeleteEntry(int index) {
  checkThread();
  RemoveData(index);
  if (pool_ && group_ > 0) pool_->DeleteBlockData(group_, index);
  if (index >= 0 && index < static_cast<int>(names_.size())) {
    names_.erase(names_.begin() + index);
    names_.shrink_to_fit();
  }
  return 1;
}

BOOL CCompareMng::GetEntryAttrib(int index, tagSOVMES_PLOT_ATTRIB* out) const {
  if (!out || index < 0) return FALSE;
  // Asks each single-bit kind in turn, and the first that has the entry answers. The variable is
  // wider than a WORD on purpose: after 32768 it reaches 65536 and the loop ends, where 16 bits
  // would wrap to 0.
  for (unsigned bit = 1; bit <= 32768; bit <<= 1) {
    CCompareViewData* vd = FindViewData(static_cast<WORD>(bit));
    if (vd && vd->GetEntry(index)) return vd->GetEntry(index)->GetLineStyle(out);
  }
  return FALSE;
}

// Gives the spectrum one style in all view data, including kinds outside kKinds. TRUE does not
// mean that an entry was found.
BOOL CCompareMng::SetEntryAttrib(int index, const tagSOVMES_PLOT_ATTRIB* in) {
  if (!in || index < 0) return FALSE;
  for (auto& vd : viewData_)
    if (CCompareData* e = vd->GetEntry(index)) e->SetLineStyle(in);
  return TRUE;
}

// Once all ten palette colours are in use, further entries get 0, which is black.
COLORREF CCompareMng::PickFreeColor(const CCompareViewData* vd) const {
  for (COLORREF c : kComparePalette)
    if (!IsColorUsed(vd, c)) return c;
  return 0;
}

BOOL CCompareMng::IsColorUsed(const CCompareViewData* vd, COLORREF c) const {
  if (!vd) return FALSE;
  for (const auto& e : vd->entries)
    if (e->GetLineColor() == c) return TRUE;
  return FALSE;
}

// The pool is borrowed, not owned. When no group can be had the user is told, and pool_ returns to
// null so that later calls stop at their pool test.
BOOL CCompareMng::Init(CSovMesSbMem* pool) {
  checkThread();
  if (!pool) return FALSE;
  pool_ = pool;
  if (PrepareGroup()) {
    InitViewData();
    return TRUE;
  }
  platform::messageBox(0, "Error! MemGroup", "", platform::MB_OK);
  pool_ = nullptr;
  return FALSE;
}

// A group that exists already is emptied and keeps its id; otherwise a new id is drawn. group_ is
// -1 when there is none.
BOOL CCompareMng::PrepareGroup() {
  if (!pool_) return FALSE;
  if (group_ > 0) {
    pool_->ClearGroup(group_);
    return TRUE;
  }
  group_ = pool_->CreateGroupID();
  if (group_ <= 0) {
    group_ = -1;
    return FALSE;
  }
  return TRUE;
}

// Setting group_ to -1 makes a repeated call harmless. Entries and names stay, so the caller has
// to deal with them, as load does.
BOOL CCompareMng::DeleteMemGroup() {
  if (!pool_) return FALSE;
  if (group_ > 0) pool_->DeleteGroupID(group_);
  group_ = -1;
  return TRUE;
}

// The result is a single flag, the group's bWavelength, and also 0 when there is no group.
int CCompareMng::GetGroupInfo() const {
  tagGROUPINFO info{};
  if (!pool_ || group_ <= 0 || !pool_->GetGroupInformation(group_, &info)) return 0;
  return info.bWavelength;
}

CSovMesGraphParameter* CCompareMng::GetGraphParameter(WORD kind) const {
  CCompareViewData* vd = FindViewData(kind);
  return vd ? &vd->param : nullptr;
}

BOOL CCompareMng::CopyValues(const double* src, int count, std::vector<double>& out) const {
  if (!src || count <= 0) return FALSE;
  out.assign(src, src + count);
  return TRUE;
}

// Works on a copy, so the pool keeps its raw values and switching smoothing on and off does not
// add up. The coefficients are cut to whole numbers, 2.9 to 2. out changes only on success.
BOOL CCompareMng::ProcessValues(const CSovMesGraphParameter* p, const double* src, int count,
                                std::vector<double>& out) const {
  if (!p || !src || count <= 0) return FALSE;
  std::vector<double> y(src, src + count);
  ProcessYValues(y.data(), count, p->nUnitTypeY, p->nSmoothing, static_cast<int>(p->dSmoothingCoef), p->nDifferential,
                 static_cast<int>(p->dDifferentialCoef), factor_);
  out = std::move(y);
  return TRUE;
}

// The numbers cross over: kind 2 is block 12 and kind 4 is block 11. Kinds not listed, 32 and 64
// among them, use the sample block 10.
int CCompareMng::KindToBlock(WORD kind) const {
  switch (kind) {
    case 1: return 10;
    case 2: return 12;
    case 4: return 11;
    case 8: return 13;
    case 16: return 14;
    default: return 10;
  }
}

WORD CCompareMng::BlockToKind(int block) const {
  switch (block) {
    case 11: return 4;
    case 12: return 2;
    case 13: return 8;
    case 14: return 16;
    default: return 1;
  }
}

void CCompareMng::SetGroupCounts(tagGROUPINFO* info, int n) const {
  if (info) info->wSampleCount = static_cast<uint16_t>(n);
}

double CCompareMng::GetCursorPosition(BOOL second) const {
  CCompareViewData* vd = FindViewData(displayKind_);
  if (!vd) return 0.0;
  tagSOVMES_CURSOR_ATTRIB a{};
  vd->GetCursorAttrib(&a, second ? 2 : 1);
  return a.dPosition;
}

// The cursor's attributes are read first and written back with the new position, so its other
// settings survive.
int CCompareMng::SetCursorPosition(BOOL second, double position) {
  CCompareViewData* vd = FindViewData(displayKind_);
  if (!vd) return 1;
  tagSOVMES_CURSOR_ATTRIB a{};
  vd->GetCursorAttrib(&a, second ? 2 : 1);
  a.dPosition = position;
  vd->SetCursorAttrib(second ? 2 : 1, &a);
  return 1;
}

// cursor counts from 0 while the attributes count from 1: cursor 0 is the one
// GetCursorPosition(FALSE) reads. Numbers outside 0 to 3 give 0.0.
double CCompareMng::GetCursorPositionOf(WORD kind, int cursor) const {
  CCompareViewData* vd = FindViewData(kind);
  if (!vd || cursor < 0 || cursor > 3) return 0.0;
  tagSOVMES_CURSOR_ATTRIB a{};
  vd->GetCursorAttrib(&a, cursor + 1);
  return a.dPosition;
}

std::string CCompareMng::GetName(int index) const {
  if (index < 0 || index >= static_cast<int>(names_.size())) return {};
  return names_[static_cast<size_t>(index)];
}

// Names are stored as fields of TAB-separated lines, where a name with a TAB would come back as
// two, so the separators become blanks.
BOOL CCompareMng::SetName(int index, const std::string& name) {
  if (index < 0 || index >= static_cast<int>(names_.size())) return FALSE;
  std::string clean = name;
  for (char& c : clean)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  names_[static_cast<size_t>(index)] = clean;
  return TRUE;
}

// ---- Files

BOOL CCompareMng::WriteFileInfo(CCompareFile& f, const CCompareSaveInfo& info) {
  f.WriteLine(info.type);
  f.WriteLine(info.version);
  return TRUE;
}

BOOL CCompareMng::WriteHeader(CCompareFile& f, const CCompareSaveHeader& h) {
  f.WriteLine(platform::strformatC("%d\t%d\t%d\t%d\t%d\t%d\t%lf\t%lf\t", h.blockCount, h.pointCount, h.dark,
                                   h.sensitivity, h.deltaLambda, h.calibrated, h.cursor1, h.cursor2));
  return TRUE;
}

BOOL CCompareMng::WriteData(CCompareFile&, const CCompareSaveHeader&, const CCompareSaveInfo&) { return TRUE; }

// The type must match info.type exactly. The version is handed back in info and not judged here.
BOOL CCompareMng::ReadFileInfo(CCompareFile& f, CCompareSaveInfo& info) {
  std::string line, field;
  size_t pos = 0;
  if (!f.ReadLine(line) || !nextField(line, pos, field) || field != info.type) return FALSE;
  pos = 0;
  if (!f.ReadLine(line) || !nextField(line, pos, field)) return FALSE;
  info.version = field;
  return TRUE;
}

BOOL CCompareMng::ReadHeader(CCompareFile& f, CCompareSaveHeader& h) {
  std::string line, field[8];
  if (!f.ReadLine(line)) return FALSE;
  size_t pos = 0;
  for (auto& fd : field)
    if (!nextField(line, pos, fd)) return FALSE;
  long long blocks = fieldCount(field[0]), points = fieldCount(field[1]);
  // Counts the group cannot have, or more values than the rest of the file can hold (each
  // value takes at least a digit and a TAB), are refused before anything is allocated.
  if (blocks < 0 || blocks > 65535 || points < 1 || points > 65535) return FALSE;
  // Three blocks of 1024 points need at least 3 * 1024 * 2 = 6144 more bytes. The 64-bit product
  // cannot overflow with both counts limited to 65535.
  if (static_cast<unsigned long long>(blocks) * static_cast<unsigned long long>(points) * 2 > f.Remaining())
    return FALSE;
  h.blockCount = static_cast<int>(blocks);
  h.pointCount = static_cast<int>(points);
  int* flags[4] = {&h.dark, &h.sensitivity, &h.deltaLambda, &h.calibrated};
  // Fields 2 to 5; any non-zero number is stored as 1.
  for (int i = 0; i < 4; ++i) *flags[i] = fieldCount(field[2 + i]) != 0 ? 1 : 0;
  h.cursor1 = platform::parseDoubleC(field[6].c_str());
  h.cursor2 = platform::parseDoubleC(field[7].c_str());
  return TRUE;
}

BOOL CCompareMng::ReadData(CCompareFile&, CCompareSaveHeader&, const CCompareSaveInfo&) { return TRUE; }

// Fills the header from the pool group and the display kind's first two cursors, then writes the
// parts in the order load reads them. The first part that fails ends the rest.
BOOL CCompareMng::save(CCompareFile& f) {
  checkThread();
  tagGROUPINFO info{};
  if (!pool_ || group_ <= 0 || !pool_->GetGroupInformation(group_, &info)) return FALSE;
  CCompareSaveHeader h;
  h.blockCount = info.wSampleCount;
  h.pointCount = info.wPoints;
  h.dark = info.bDark;
  h.sensitivity = info.bSensitivity;
  h.deltaLambda = info.bDeltaLambda;
  h.calibrated = info.bWavelength;
  h.cursor1 = GetCursorPosition(FALSE);
  h.cursor2 = GetCursorPosition(TRUE);
  h.names = names_;
  CCompareSaveInfo si;
  si.group = group_;
  si.type = type_;
  si.version = version_;
  // Every block needs a name; surplus names pass here, though WriteSpectrumSection asks for
  // exactly as many names as blocks.
  if (static_cast<int>(names_.size()) < h.blockCount) return FALSE;
  bool ok = WriteFileInfo(f, si);
  ok = ok && WriteHeader(f, h);
  ok = ok && WriteData(f, h, si);
  return ok;
}

BOOL CCompareMng::SaveText(std::string& text) {
  CCompareFile f;
  if (!save(f)) return FALSE;
  text = f.Text();
  return TRUE;
}

// The text is composed in memory first, so a comparison that cannot be written leaves the file at
// path untouched.
BOOL CCompareMng::SaveFile(const char* path) {
  CCompareFile f;
  if (!path || !save(f)) return FALSE;
  return f.Save(path);
}

// A new pool group for a read file's spectra: the counts given, the header's points and
// flags. 0 with the cause when the pool has no group or cannot hold them.
int CCompareMng::allocReadGroup(tagGROUPINFO info, const CCompareSaveHeader& h, const char** cause) {
  const int id = pool_->CreateGroupID();
  if (id <= 0) {
    *cause = "the data pool has no group for it";
    return 0;
  }
  // The caller supplies the block counts. The cast loses nothing, because both header readers
  // refuse more than 65535 points.
  info.wPoints = static_cast<uint16_t>(h.pointCount);
  info.bDark = h.dark;
  info.bSensitivity = h.sensitivity;
  info.bDeltaLambda = h.deltaLambda;
  info.bWavelength = h.calibrated;
  if (!pool_->AllocGroup(id, &info)) {
    pool_->DeleteGroupID(id);
    *cause = "the data pool cannot hold its spectra";
    return 0;
  }
  return id;
}

// Reads into a group of its own and leaves the present comparison alone until the data section was
// read, so a damaged file costs the user nothing.
BOOL CCompareMng::load(CCompareFile& f, std::string* why) {
  checkThread();
  auto refuse = [why](const char* cause) {
    // The cause is copied at once, which matters for the call that passes c_str() of a temporary
    // string.
    if (why) *why = cause;
    return FALSE;
  };
  if (!pool_) return refuse("the comparison has no data pool");
  CCompareSaveInfo si;
  si.type = type_;
  if (!ReadFileInfo(f, si)) return refuse(("not a comparison file of type \"" + type_ + "\"").c_str());
  CCompareSaveHeader h;
  if (!ReadHeader(f, h)) return refuse("the file is cut short or damaged in its header line");
  tagGROUPINFO info{};
  SetGroupCounts(&info, h.blockCount);
  const char* cause = nullptr;
  const int id = allocReadGroup(info, h, &cause);
  if (id <= 0) return refuse(cause);
  si.group = id;
  if (!ReadData(f, h, si)) {
    pool_->DeleteGroupID(id);
    return refuse("the file is cut short or damaged in its data section");
  }
  // From here on nothing can be refused: the old group goes and the new one takes its place.
  DeleteMemGroup();
  group_ = id;
  // The entries came from the old group. They are not rebuilt here; it takes UpdateAll to fill the
  // views again.
  ResetAll();
  names_ = h.names;
  return TRUE;
}

BOOL CCompareMng::LoadText(const std::string& text) {
  CCompareFile f;
  f.SetText(text);
  return load(f, nullptr);
}

// Open and load report through the same text, so the note carries the cause of whichever step
// failed.
BOOL CCompareMng::LoadFile(const char* path) {
  CCompareFile f;
  std::string why;
  if (f.Open(path, &why) && load(f, &why)) return TRUE;
  if (path) platform::noteFileRefused(path, why);
  return FALSE;
}

// ---- The spectrum section

namespace {
const char* const kSectionWords[5] = {"Wavelength", "Calibration", "Data", "Reference", "Result"};
// Column order of the table, matching words 2 to 4: data 10, reference 12, then result 11.
constexpr int kSectionKinds[3] = {10, 12, 11};
}  // namespace

// Writes a name line, a title line and one line per point with 2 + 3 * n columns. For n = 2 the
// titles are Wavelength, Calibration, Data-1, Data-2, Reference-1, Reference-2, Result-1 and
// Result-2.
BOOL CCompareMng::WriteSpectrumSection(CCompareFile& f, const CCompareSaveHeader& h, const CCompareSaveInfo& info) {
  const int n = h.blockCount, p = h.pointCount;
  if (static_cast<int>(h.names.size()) != n || !pool_) return FALSE;
  const double* x = pool_->GetGroupDataPtr(info.group, GROUPITEM_XAXIS);
  const double* calib = pool_->GetGroupDataPtr(info.group, GROUPITEM_CALIB);
  if (!x || !calib) return FALSE;
  // Room for the point lines at once (about 12 characters a value).
  f.Reserve(f.Text().size() + static_cast<size_t>(p) * static_cast<size_t>(2 + 3 * n) * 12 + 4096);
  std::string line = "\t\t";
  for (int rep = 0; rep < 3; ++rep)
    for (int i = 0; i < n; ++i) {
      line += h.names[static_cast<size_t>(i)];
      if (!(rep == 2 && i == n - 1)) line += '\t';
    }
  f.WriteLine(line);
  line = std::string(kSectionWords[0]) + "\t" + kSectionWords[1] + "\t";
  for (int w = 2; w < 5; ++w)
    for (int k = 1; k <= n; ++k) line += platform::strformatC("%s%c%d\t", kSectionWords[w], '-', k);
  f.WriteLine(line);
  std::vector<const double*> blocks;
  for (int kind : kSectionKinds)
    for (int i = 0; i < n; ++i) blocks.push_back(pool_->GetBlockDataPtr(info.group, i, kind));
  for (int j = 0; j < p; ++j) {
    line.clear();
    appendValue(line, x[j]);
    appendValue(line, calib[j]);
    // A block the group lacks is written as zeros, so the number of columns stays the same on each
    // line.
    for (const double* b : blocks) appendValue(line, b ? b[j] : 0.0);
    f.WriteLine(line);
  }
  return TRUE;
}

// The axis and calibration go straight into the group while the lines are read, so a failure
// leaves it half filled; load then deletes that group.
BOOL CCompareMng::ReadSpectrumSection(CCompareFile& f, CCompareSaveHeader& h, const CCompareSaveInfo& info) {
  const int n = h.blockCount, p = h.pointCount;
  if (!pool_) return FALSE;
  double* x = pool_->GetGroupDataPtr(info.group, GROUPITEM_XAXIS);
  double* calib = pool_->GetGroupDataPtr(info.group, GROUPITEM_CALIB);
  if (!x || !calib) return FALSE;
  std::string line, field;
  size_t pos = 0;
  if (!f.ReadLine(line)) return FALSE;
  for (int k = 0; k < 2; ++k)
    if (!nextField(line, pos, field)) return FALSE;
  std::vector<std::string> names;
  // The name line repeats the names for each of the three kinds; the first n are enough.
  for (int i = 0; i < n; ++i) {
    // An empty last name leaves the line ending in its TAB.
    if (!nextField(line, pos, field)) {
      if (i != n - 1 || pos != line.size() || line.back() != '\t') return FALSE;
      field.clear();
    }
    names.push_back(field);
  }
  if (!f.ReadLine(line)) return FALSE;  // the titles
  std::vector<double> values(static_cast<size_t>(3 * n) * static_cast<size_t>(p));
  for (int j = 0; j < p; ++j) {
    if (!f.ReadLine(line)) return FALSE;
    pos = 0;
    const char* start;
    size_t length;
    if (!nextFieldView(line, pos, start, length)) return FALSE;
    x[j] = fieldValue(start, length);
    if (!nextFieldView(line, pos, start, length)) return FALSE;
    calib[j] = fieldValue(start, length);
    for (int c = 0; c < 3 * n; ++c) {
      if (!nextFieldView(line, pos, start, length)) return FALSE;
      values[static_cast<size_t>(c) * static_cast<size_t>(p) + static_cast<size_t>(j)] = fieldValue(start, length);
    }
  }
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < n; ++i) {
      const double* b = values.data() + static_cast<size_t>(k * n + i) * static_cast<size_t>(p);
      // A block at any place other than i would no longer match its name.
      if (pool_->SetBlockData(info.group, -1, b, p * 8, kSectionKinds[k]) != i) return FALSE;
    }
  h.names = std::move(names);
  return TRUE;
}

// ---- The quantum-yield set

namespace {
// A field as a whole finite decimal (blanks around it allowed).
bool decimalField(const std::string& field, double& v) { return platform::parseFiniteDecimalC(field, v); }
// Accepts 12 or 12.0 and refuses 12.5. The range test comes before the cast, which is undefined
// for a double that does not fit.
bool integerField(const std::string& field, long long& v) {
  double d = 0.0;
  if (!decimalField(field, d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) return false;
  v = static_cast<long long>(d);
  return true;
}
// A text as one field of a line: TAB, CR and LF become blanks.
std::string oneField(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}
}  // namespace

BOOL CCompareMng::WriteQuantumYieldLine(CCompareFile& f, const CCompareSaveHeader& h) {
  f.WriteLine(platform::strformatC("%d\t%d\t%d\t%d\t%d\t%d\t%lf\t%lf\t%lf\t%lf\t%s\t", h.blockCount, h.pointCount,
                                   h.dark, h.sensitivity, h.deltaLambda, h.calibrated, h.cursor1, h.cursor2, h.cursor3,
                                   h.cursor4, oneField(h.comment).c_str()));
  return TRUE;
}

// Stricter than ReadHeader: a field must be a number as a whole, and a set needs at least one
// entry. The comment that ends the line is not read back.
BOOL CCompareMng::ReadQuantumYieldLine(CCompareFile& f, CCompareSaveHeader& h) {
  std::string line, field;
  if (!f.ReadLine(line)) return FALSE;
  size_t pos = 0;
  long long counts[6] = {0, 0, 0, 0, 0, 0};
  double cursor[4] = {0, 0, 0, 0};
  for (auto& c : counts)
    if (!nextField(line, pos, field) || !integerField(field, c)) return FALSE;
  for (auto& c : cursor)
    if (!nextField(line, pos, field) || !decimalField(field, c)) return FALSE;
  // Counts the group cannot have, or more values than the rest of the file can hold (each
  // value takes at least a digit and a TAB), are refused before anything is allocated.
  const long long entries = counts[0], points = counts[1];
  if (entries < 1 || entries > 65535 || points < 1 || points > 65535) return FALSE;
  // The extra 1 stands for the wavelength column: 2 entries of 1000 points need at least 3 * 1000
  // * 2 = 6000 bytes.
  if (static_cast<unsigned long long>(entries + 1) * static_cast<unsigned long long>(points) * 2 > f.Remaining())
    return FALSE;
  h.blockCount = static_cast<int>(entries);
  h.pointCount = static_cast<int>(points);
  int* flags[4] = {&h.dark, &h.sensitivity, &h.deltaLambda, &h.calibrated};
  for (int i = 0; i < 4; ++i) *flags[i] = counts[2 + i] != 0 ? 1 : 0;
  h.cursor1 = cursor[0];
  h.cursor2 = cursor[1];
  h.cursor3 = cursor[2];
  h.cursor4 = cursor[3];
  return TRUE;
}

BOOL CCompareMng::WriteSpectraTable(CCompareFile&, const CCompareSaveHeader&, const CCompareSaveInfo&) { return TRUE; }
BOOL CCompareMng::ReadSpectraTable(CCompareFile&, CCompareSaveHeader&, const CCompareSaveInfo&) { return TRUE; }

BOOL CCompareMng::WriteSampleTable(CCompareFile& f, const CCompareSaveHeader& h, const CCompareSaveInfo& info) {
  tagGROUPINFO gi{};
  if (!pool_ || info.group <= 0 || !pool_->GetGroupInformation(info.group, &gi)) return FALSE;
  const int n = h.blockCount, p = h.pointCount;
  const double* x = pool_->GetGroupDataPtr(info.group, GROUPITEM_XAXIS);
  // A set without entries could not be read again.
  if (n < 1 || !x || !pool_->GetGroupDataPtr(info.group, GROUPITEM_CALIB) || static_cast<int>(h.names.size()) != n)
    return FALSE;
  f.Reserve(f.Text().size() + static_cast<size_t>(p) * static_cast<size_t>(n + 1) * 12 + 4096);
  // The name line: the names without their quantum yields (entry 0 whole).
  std::string line = "\t\t" + h.names[0];
  for (int i = 1; i < n; ++i) {
    const std::string& name = h.names[static_cast<size_t>(i)];
    line += '\t';
    // "B(QY=0.500000)" becomes "B" here and stays whole in the title line below. A name without a
    // bracket is kept as it is, since find then gives npos.
    line += name.substr(0, name.find('('));
  }
  if (n == 1) line += '\t';
  f.WriteLine(line);
  line = "Wavelength\t";
  for (const auto& name : h.names) line += name + "\t";
  f.WriteLine(line);
  std::vector<const double*> blocks;
  for (int i = 0; i < n; ++i) blocks.push_back(pool_->GetBlockDataPtr(info.group, i, BLOCKKIND_SAMPLE));
  for (int j = 0; j < p; ++j) {
    line.clear();
    appendValue(line, x[j]);
    for (const double* b : blocks) {
      if (!b) break;  // an entry without its block ends the line
      appendValue(line, b[j]);
    }
    f.WriteLine(line);
  }
  return TRUE;
}

// Values are gathered in local arrays and reach the group only after every line was read. Unlike
// in ReadSpectrumSection, text behind a number makes the file refused.
BOOL CCompareMng::ReadSampleTable(CCompareFile& f, CCompareSaveHeader& h, const CCompareSaveInfo& info) {
  const int n = h.blockCount, p = h.pointCount;
  if (!pool_) return FALSE;
  double* x = pool_->GetGroupDataPtr(info.group, GROUPITEM_XAXIS);
  if (!x || !pool_->GetGroupDataPtr(info.group, GROUPITEM_CALIB)) return FALSE;
  std::string line, field;
  size_t pos = 0;
  if (!f.ReadLine(line)) return FALSE;
  for (int k = 0; k < 2; ++k)
    if (!nextField(line, pos, field)) return FALSE;
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    // An empty last name leaves the line ending in its TAB.
    if (!nextField(line, pos, field)) {
      if (i != n - 1 || pos != line.size() || line.back() != '\t') return FALSE;
      field.clear();
    }
    names.push_back(field);
  }
  if (!f.ReadLine(line)) return FALSE;  // the titles
  std::vector<double> axis(static_cast<size_t>(p)), values(static_cast<size_t>(n) * static_cast<size_t>(p));
  for (int j = 0; j < p; ++j) {
    if (!f.ReadLine(line)) return FALSE;
    pos = 0;
    if (!nextField(line, pos, field) || !decimalField(field, axis[static_cast<size_t>(j)])) return FALSE;
    for (int i = 0; i < n; ++i) {
      double v = 0.0;
      if (!nextField(line, pos, field) || !decimalField(field, v)) return FALSE;
      values[static_cast<size_t>(i) * static_cast<size_t>(p) + static_cast<size_t>(j)] = v;
    }
  }
  for (int i = 0; i < n; ++i)
    if (pool_->SetBlockData(info.group, -1, values.data() + static_cast<size_t>(i) * static_cast<size_t>(p), p * 8,
                            BLOCKKIND_SAMPLE) != i)
      return FALSE;
  // Fetched again, so that the copy does not rely on a pointer taken before the pool stored the
  // blocks.
  x = pool_->GetGroupDataPtr(info.group, GROUPITEM_XAXIS);
  if (!x) return FALSE;
  std::copy(axis.begin(), axis.end(), x);
  h.names = std::move(names);
  return TRUE;
}

// Like save, but with four cursors, a comment and the quantum yields built into the names. Yields
// come from the Data view whatever kind is on display, the cursors from the displayed kind.
BOOL CCompareMng::saveQuantumYield(CCompareFile& f, const std::string& text) {
  checkThread();
  tagGROUPINFO info{};
  if (!pool_ || group_ <= 0 || !pool_->GetGroupInformation(group_, &info)) return FALSE;
  CCompareSaveHeader h;
  h.blockCount = info.wSampleCount;
  h.pointCount = info.wPoints;
  h.dark = info.bDark;
  h.sensitivity = info.bSensitivity;
  h.deltaLambda = info.bDeltaLambda;
  h.calibrated = info.bWavelength;
  h.cursor1 = GetCursorPositionOf(displayKind_, 0);
  h.cursor2 = GetCursorPositionOf(displayKind_, 1);
  h.cursor3 = GetCursorPositionOf(displayKind_, 2);
  h.cursor4 = GetCursorPositionOf(displayKind_, 3);
  h.comment = text;
  if (static_cast<int>(names_.size()) < h.blockCount) return FALSE;
  // Entry i > 0 carries the quantum yield of the Data view's entry i; a missing entry
  // leaves an empty name.
  const CCompareViewData* data = FindViewData(1);
  for (int i = 0; i < h.blockCount; ++i) {
    const std::string& name = names_[static_cast<size_t>(i)];
    if (i == 0) {
      h.names.push_back(name);
    } else if (const CCompareData* e = data ? data->GetEntry(i) : nullptr) {
      // A name "B" with a yield of 0.5 becomes "B(QY=0.500000)".
      h.names.push_back(name + platform::strformatC("(QY=%f)", e->ranges.quantumYield));  // the whole name
    } else {
      h.names.emplace_back();
    }
  }
  CCompareSaveInfo si;
  si.group = group_;
  si.type = type_;
  si.version = version_;
  return WriteFileInfo(f, si) && WriteQuantumYieldLine(f, h) && WriteSpectraTable(f, h, si);
}

BOOL CCompareMng::SaveQuantumYieldText(std::string& out, const std::string& text) {
  CCompareFile f;
  if (!saveQuantumYield(f, text)) return FALSE;
  out = f.Text();
  return TRUE;
}

BOOL CCompareMng::SaveQuantumYield(const char* path, const std::string& text) {
  CCompareFile f;
  if (!path || !saveQuantumYield(f, text)) return FALSE;
  return f.Save(path);
}

// Follows the same scheme as load: a new group is filled first and replaces the old one only after
// the table was read. The views are left empty.
BOOL CCompareMng::loadQuantumYield(CCompareFile& f, std::string* why) {
  checkThread();
  auto refuse = [why](const char* cause) {
    if (why) *why = cause;
    return FALSE;
  };
  if (!pool_) return refuse("the comparison has no data pool");
  CCompareSaveInfo si;
  si.type = type_;
  if (!ReadFileInfo(f, si)) return refuse(("not a quantum-yield set of type \"" + type_ + "\"").c_str());
  CCompareSaveHeader h;
  if (!ReadQuantumYieldLine(f, h)) return refuse("the file is cut short or damaged in its set line");
  tagGROUPINFO info{};
  info.wSampleCount = static_cast<uint16_t>(h.blockCount);
  const char* cause = nullptr;
  const int id = allocReadGroup(info, h, &cause);
  if (id <= 0) return refuse(cause);
  si.group = id;
  if (!ReadSpectraTable(f, h, si)) {
    pool_->DeleteGroupID(id);
    return refuse("the file is cut short or damaged in its spectra table");
  }
  DeleteMemGroup();
  group_ = id;
  ResetAll();
  names_ = h.names;
  // If the table reader leaves fewer names than entries, the rest become empty, so name i exists
  // for each entry.
  names_.resize(static_cast<size_t>(h.blockCount));
  if (CCompareViewData* data = FindViewData(1)) {
    // The set's cursor positions are x values: the nearest points of the loaded axis.
    const double* x = pool_->GetGroupDataPtr(id, GROUPITEM_XAXIS);
    const int p = h.pointCount;
    const double at[4] = {h.cursor1, h.cursor2, h.cursor3, h.cursor4};
    for (int c = 0; c < 4; ++c) {
      int index = x ? FindNearestIndex(p, x, at[c], nullptr) : -1;
      // Without a nearest index the closer end of the axis is taken. On an axis from 200 to 800, a
      // position of 850 is 50 away from the last point and 650 from the first, so the last one is
      // chosen. With no axis the index is 0.
      if (index < 0) index = x && p > 1 && std::fabs(at[c] - x[p - 1]) < std::fabs(at[c] - x[0]) ? p - 1 : 0;
      // The upper bound is at least 0, because the set line is refused with fewer than one point.
      data->nCursorPosVal[c] = std::clamp(index, 0, p - 1);
    }
    data->nCursorPosUsed = 0;
  }
  return TRUE;
}

BOOL CCompareMng::LoadQuantumYieldText(const std::string& text) {
  CCompareFile f;
  f.SetText(text);
  return loadQuantumYield(f, nullptr);
}

BOOL CCompareMng::LoadQuantumYield(const char* path) {
  CCompareFile f;
  std::string why;
  if (f.Open(path, &why) && loadQuantumYield(f, &why)) return TRUE;
  if (path) platform::noteFileRefused(path, why);
  return FALSE;
}

// ---- Group image

int CCompareMng::CreateGroupFromImage(const BYTE** cursor, size_t size) {
  // Gives the id of the new group, -1 for an unusable image or a missing pool, and 0 when the pool
  // refuses. *cursor moves past the image on success alone, so a caller can read the next one from
  // there.
  if (!cursor || !*cursor || !pool_) return -1;
  const BYTE* at = *cursor;
  if (size < sizeof(tagGROUPINFO)) return -1;
  tagGROUPINFO info;
  std::memcpy(&info, at, sizeof info);
  const size_t points = info.wPoints;
  const size_t largest = static_cast<size_t>(largestCount(info));
  // Layout after the record: calibration, x axis, one value per block index, then the blocks of
  // each kind. With 1024 points, 2 samples and 1 reference that is 2 * 1024 + 2 + 3 * 1024 = 5122
  // doubles.
  size_t doubles = 2 * points + largest;
  for (int k : kBlockKinds) doubles += static_cast<size_t>(*countSlot(info, k)) * points;
  // Dividing the remaining size, instead of multiplying the count, leaves no room for overflow;
  // the size test above keeps the subtraction from going below zero.
  if ((size - sizeof info) / 8 < doubles) return -1;  // the image does not lie inside
  const double* d = reinterpret_cast<const double*>(at + sizeof info);
  std::vector<double> all(d, d + doubles);  // aligned copy
  const double* calib = all.data();
  const double* x = calib + points;
  const double* times = x + points;
  const double* next = times + largest;
  const double* kindStart[13];
  // A kind with no blocks moves next by nothing and so takes no room in the image.
  for (int s = 0; s < 13; ++s) {
    kindStart[s] = next;
    next += static_cast<size_t>(*countSlot(info, kBlockKinds[s])) * points;
  }
  int id = pool_->CreateGroupID();
  if (id <= 0) return 0;
  if (!pool_->AllocGroup(id, &info)) {
    pool_->DeleteGroupID(id);
    return 0;
  }
  const int p = static_cast<int>(points);
  for (size_t i = 0; i < largest; ++i) {
    // SetBlock takes one block index across the first seven kinds. A kind with fewer blocks passes
    // null: with 2 samples and 1 reference, i = 1 has a sample and a null reference.
    const double* frame[7];
    for (int s = 0; s < 7; ++s)
      frame[s] = i < *countSlot(info, kBlockKinds[s]) ? kindStart[s] + i * points : nullptr;
    pool_->SetBlock(id, static_cast<int>(i), p, frame[0], frame[1], frame[2], frame[3], frame[4], frame[5], frame[6],
                    times[i]);
  }
  for (int s = 7; s < 13; ++s)
    for (size_t i = 0; i < *countSlot(info, kBlockKinds[s]); ++i)
      pool_->SetBlockData(id, -1, kindStart[s] + i * points, p * 8, kBlockKinds[s]);
  if (points) {
    pool_->SetGroupData(id, GROUPITEM_CALIB, calib, p * 8);
    pool_->SetGroupData(id, GROUPITEM_XAXIS, x, p * 8);
  }
  if (largest) pool_->SetGroupData(id, GROUPITEM_BLOCKVALUES, times, static_cast<int>(largest * 8));
  *cursor = at + sizeof info + doubles * 8;
  tagGROUPINFO now{};
  if (pool_->GetGroupInformation(id, &now)) {
    // The three flags are set whatever the image's own record says.
    now.bDark = now.bSensitivity = now.bWavelength = 1;
    pool_->SetGroupInformation(id, &now);
  }
  return id;
}

}  // namespace orvex::framework
