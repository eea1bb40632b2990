/*
 * Keeps a comparison of measured spectra together with the colour values computed from them, and
 * the window that shows it. CColCompareMng extends the framework's manager with two colour views,
 * chromaticity and colour space, whose entries run parallel to the sample blocks of the comparison
 * group. UpdateAll lets the framework refresh its views, then computes colours from the pool's
 * blocks and stores them per entry and observer. CColourComparison owns the manager, opens and
 * closes the window, and passes calls between the module, the host and the manager.
 */
#include "modules/colour/compare/colour_compare.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <new>

#include "framework/numeric/spectrum.h"
#include "framework/core/sbmem.h"
#include "modules/colour/compare/colour_comparison_factory.h"
#include "modules/colour/compare/colour_compare_frm.h"
#include "platform/window.h"

namespace orvex::colour {

using framework::CCompareViewData;

// ---- CColCompareData

void CColCompareData::ZeroResults() { std::memset(results_, 0, sizeof results_); }

void CColCompareData::Reset(BOOL full) {
  CCompareData::Reset(full);
  ZeroResults();
}

// Slot 0 holds the result for the 2 degree observer and slot 1 that for 10 degrees, as
// ComputeEntryColors fills them. Another index gives null, which SetColorResult relies on to
// refuse it.
tagCOLOR_RESULT* CColCompareData::GetColorResult(int which) {
  return which == 0 || which == 1 ? &results_[which] : nullptr;
}

BOOL CColCompareData::SetColorResult(int which, const tagCOLOR_RESULT* src) {
  tagCOLOR_RESULT* to = GetColorResult(which);
  if (!src || !to) return 0;
  std::memcpy(to, src, sizeof *to);
  return 1;
}

// ---- CColCompareViewData

BOOL CColCompareViewData::AddColorEntry(int which, const tagCOLOR_RESULT* r) {
  if (!r) return 0;
  try {
    auto e = std::make_unique<CColCompareData>();
    e->Reset(TRUE);
    e->SetLineStyle(&lineStyle);
    // The entry joins the list only after its result was accepted, so a failure leaves the list as
    // it was. The other observer's slot stays zero until SetEntryColor fills it.
    if (!e->SetColorResult(which, r)) return 0;
    entries.push_back(std::move(e));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

BOOL CColCompareViewData::SetEntryColor(int index, int which, const tagCOLOR_RESULT* r) {
  auto* e = dynamic_cast<CColCompareData*>(GetEntry(index));
  return r && e ? e->SetColorResult(which, r) : 0;
}

tagCOLOR_RESULT* CColCompareViewData::GetEntryColor(int index) {
  auto* e = dynamic_cast<CColCompareData*>(GetEntry(index));
  // wObserver serves directly as the slot index, so a value above 1 has no result to return.
  if (!e || wObserver > 1) return nullptr;
  return e->GetColorResult(wObserver);
}

// ---- CColCompareMng

CColCompareMng::CColCompareMng() {
  type_ = "COL";
  version_ = "1.00";
  // The colour manager's time profiles of cursors 3 and 4 keep the intensity axis.
  timeForCursorsThreeAndFour_ = false;
}

CColCompareMng::~CColCompareMng() {
  // The view settings go back to the ini file only when SetViewIni gave a path, the same condition
  // under which CreateViewData reads them.
  if (viewIni_.empty()) return;
  if (CCompareViewData* vd = CCompareMng::FindViewData(1)) vd->WriteSettings(1);
}

CColCompareViewData* CColCompareMng::colourViewData(WORD kind) const {
  for (const auto& vd : colourViews_)
    if (vd->kind == kind) return vd.get();
  return nullptr;
}

void CColCompareMng::InitViewData() {
  // The two colour views are added after the framework's own. Calling this again adds no second
  // pair, because CreateViewData returns a colour view that already exists.
  CCompareMng::InitViewData();
  CreateViewData(kCompareChromaticity);
  CreateViewData(kCompareColourSpace);
}

CCompareViewData* CColCompareMng::CreateViewData(WORD kind) {
  if (kind != kCompareChromaticity && kind != kCompareColourSpace) {
    // Whether the view is new must be asked before it is created. Settings are read just for a new
    // view, so asking again for an existing one does not overwrite what was changed since.
    const bool made = CCompareMng::FindViewData(kind) == nullptr;
    CCompareViewData* vd = CCompareMng::CreateViewData(kind);
    if (vd && made && !viewIni_.empty()) {
      vd->SetIniPath(viewIni_);
      vd->ReadSettings(1);
    }
    return vd;
  }
  if (CColCompareViewData* vd = colourViewData(kind)) return vd;
  try {
    auto vd = std::make_unique<CColCompareViewData>();
    vd->Reset();
    vd->kind = kind;
    SetDefaultAxes(vd.get());
    colourViews_.push_back(std::move(vd));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return colourViews_.back().get();
}

CCompareViewData* CColCompareMng::FindViewData(WORD kind) const {
  if (kind == kCompareChromaticity || kind == kCompareColourSpace) return colourViewData(kind);
  return CCompareMng::FindViewData(kind);
}

CCompareViewData* CColCompareMng::GetViewDataAt(int index) const {
  // Indices run through the framework's views first and go on into the colour views: with 3
  // framework views, index 3 is the first colour view. Past the last one the result is null.
  const int base = ViewDataCount();
  if (index < base) return CCompareMng::GetViewDataAt(index);
  index -= base;
  return index < static_cast<int>(colourViews_.size()) ? colourViews_[static_cast<size_t>(index)].get() : nullptr;
}

int CColCompareMng::UpdateAll(BOOL all, int reference) {
  // The mutex is recursive, so a thread that already holds it can enter here again without
  // blocking itself.
  std::lock_guard<std::recursive_mutex> hold(lock_);
  CCompareMng::UpdateAll(all, reference);
  UpdateColors(all);
  return 1;
}

int CColCompareMng::ResetAll() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  CCompareMng::ResetAll();
  // The colour views stay and lose just their entries, so later updates find them again.
  for (auto& vd : colourViews_) vd->ClearDataList(&vd->entries, TRUE);
  return 1;
}

int CColCompareMng::RemoveData(int index) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  CCompareMng::RemoveData(index);
  // The same index goes from both colour lists, because an entry's index is also the index of its
  // block in the pool.
  RemoveEntry(kCompareChromaticity, index);
  RemoveEntry(kCompareColourSpace, index);
  return 1;
}

BOOL CColCompareMng::WriteData(framework::CCompareFile& f, const framework::CCompareSaveHeader& header,
                               const framework::CCompareSaveInfo& info) {
  // The colour results are not handed over here; UpdateColors can compute them again from the
  // group's blocks.
  return WriteSpectrumSection(f, header, info);
}

BOOL CColCompareMng::ReadData(framework::CCompareFile& f, framework::CCompareSaveHeader& header,
                              const framework::CCompareSaveInfo& info) {
  return ReadSpectrumSection(f, header, info);
}

void CColCompareMng::SetGroupCounts(tagGROUPINFO* info, int n) const {
  if (!info) return;
  // The three counts are set alike, since a comparison entry has a block of each kind. They are 16
  // bits wide, so n must not exceed 65535.
  info->wSampleCount = info->wResultCount = info->wReferenceCount = static_cast<uint16_t>(n);
}

BOOL CColCompareMng::UpdateColors(BOOL all) {
  tagGROUPINFO info{};
  if (!DataPool() || GetGroupID() <= 0 || !DataPool()->GetGroupInformation(GetGroupID(), &info)) return 0;
  const int n = info.wSampleCount;
  CCompareViewData* vd = FindViewData(kCompareChromaticity);
  // Without all, just the samples beyond the existing chromaticity entries are computed: 3 entries
  // and 5 samples give indices 3 and 4. Changed settings therefore need all to reach the older
  // entries.
  const int first = all || !vd ? 0 : std::min(vd->GetEntryCount(), n);
  for (int i = first; i < n; ++i) ComputeEntryColors(i);
  return 1;
}

// Makes four records for one sample, two views by two observers. Each record asks just for the
// quantities its view and analysis need, and a light source (type 1) adds the temperature values.
int CColCompareMng::ComputeEntryColors(int index) {
  const CChromixSettingParam fallback;
  const CChromixSettingParam& s = settings_ ? *settings_ : fallback;
  const bool light = s.ColorMeasType == 1;
  for (WORD kind : {kCompareChromaticity, kCompareColourSpace}) {
    auto* vd = colourViewData(kind);
    const int analysis = vd ? vd->wAnalysis : 0;
    for (int which = 0; which < 2; ++which) {
      const int observer = which == 0 ? 2 : 10;
      tagCOLOR_RESULT r{};
      r.measType = s.ColorMeasType;
      r.dayLightType = static_cast<int16_t>(s.DayLightType);
      r.observer = static_cast<uint16_t>(observer);
      if (kind == kCompareChromaticity && analysis == 0) {
        r.wantXy = r.wantDominant = 1;
        r.wantDistTemp = r.wantCri = r.wantDuv = light;
      } else if (kind == kCompareChromaticity) {
        r.wantUvPrime = 1;
        // A light source's u'v' record carries its colour temperature (Tcp) besides duv.
        r.wantDuv = r.wantCct = light;
      } else {
        r.wantLab = 1;
        r.wantDiff = s.UseDeltaColor;
      }
      CalcEntryColor(DataPool(), &r, GetGroupID(), index, s.ColorMeasType, observer);
      // Stored even when the calculation returned 0, so that the entry lists keep step with the
      // blocks. For a new sample the first observer appends the entry and the second fills its
      // other slot.
      SetColorEntry(kind, index, which, &r);
    }
  }
  return 1;
}

// Reads one sample's blocks, rebins them and passes them to CalcColorData, which fills the result.
// It returns 0 before that when the group lacks its dark or sensitivity data, its points, or a
// block the measurement type needs.
int CColCompareMng::CalcEntryColor(framework::CSovMesSbMem* pool, tagCOLOR_RESULT* result, int group, int index,
                                   int measType, int observer) {
  if (!result || !pool) return 0;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info) || !info.bDark || !info.bSensitivity) return 0;
  const int p = info.wPoints;
  const double* x = pool->GetGroupDataPtr(group, GROUPITEM_XAXIS);
  const double* data = pool->GetBlockDataPtr(group, index, BLOCKKIND_SAMPLE);
  const double* reference = pool->GetBlockDataPtr(group, index, BLOCKKIND_REFERENCE);
  const double* ratio = pool->GetBlockDataPtr(group, index, 11);
  if (p < 1 || !x || !data) return 0;
  if (measType == 2 && (!reference || !ratio)) return 0;
  std::vector<double> xs(x, x + p), d(data, data + p), ref(static_cast<size_t>(p), 0.0), q(static_cast<size_t>(p), 0.0);
  // A light source needs neither reference nor ratio; both then stay zero arrays of p values, so
  // the rebinning below still has valid input.
  if (measType != 1) {
    if (!reference || !ratio) return 0;
    ref.assign(reference, reference + p);
    q.assign(ratio, ratio + p);
  }
  const CChromixSettingParam fallback;
  const CChromixSettingParam& s = settings_ ? *settings_ : fallback;
  const bool grid1 = s.ColorTableNew != 0;
  // Both grids span 470 nm: 95 points at 5 nm and 471 points at 1 nm. The 1 nm set is filled just
  // when ColorTableNew is set, and otherwise null is passed for it.
  ColourSpectrum d5(95), r5(95), q5(95), d1, r1, q1;
  if (!framework::RebinSpectrum5nm(d5.data(), d.data(), xs.data(), p) ||
      !framework::RebinSpectrum5nm(r5.data(), ref.data(), xs.data(), p) ||
      !framework::RebinSpectrum5nm(q5.data(), q.data(), xs.data(), p))
    return 0;
  if (grid1) {
    d1.assign(471, 0.0);
    r1.assign(471, 0.0);
    q1.assign(471, 0.0);
    // The stored blocks themselves, the entry's own reference among them.
    if (!framework::RebinSpectrum1nm(d1.data(), data, x, p) ||
        !framework::RebinSpectrum1nm(r1.data(), reference ? reference : ref.data(), x, p) ||
        !framework::RebinSpectrum1nm(q1.data(), ratio ? ratio : q.data(), x, p))
      return 0;
  }
  tagISOTEMP_TABLE table{nullptr, nullptr, nullptr, 0};
  const tagISOTEMP_TABLE* tablePtr = nullptr;
  if ((result->wantCct || result->wantDuv) && (observer == 2 || observer == 10)) {
    tablePtr = &table;
    if (isoTables_) {
      const std::vector<double>* cols = isoTables_[observer == 10 ? 1 : 0];
      // The shortest of the three columns sets the row count, so no row is read past the end of a
      // column. With no rows the table keeps its null pointers and count 0.
      const size_t count = std::min({cols[0].size(), cols[1].size(), cols[2].size()});
      if (count > 0) table = {cols[0].data(), cols[1].data(), cols[2].data(), static_cast<int>(count)};
    }
  }
  const ColourSpectrum illuminant = s.LampSpectrum;
  const ColourSpectrum standard = s.LampReferSpectrum;
  // The standard lamp is passed on just when it has the 95 points of the 5 nm grid; otherwise the
  // calculation gets null for it.
  return CalcColorData(&d5, &r5, &q5, &illuminant, standard.size() == 95 ? &standard : nullptr, tablePtr, result,
                       grid1 ? &d1 : nullptr, grid1 ? &r1 : nullptr, grid1 ? &q1 : nullptr);
}

BOOL CColCompareMng::SetColorEntry(WORD kind, int index, int which, const tagCOLOR_RESULT* r) {
  CColCompareViewData* vd = colourViewData(kind);
  if (!vd) return 0;
  // An index within the list replaces that slot's result. A higher one appends at the end,
  // whatever its value, so new samples must come in ascending order.
  if (index < vd->GetEntryCount()) return vd->SetEntryColor(index, which, r);
  const COLORREF c = PickFreeColor(vd);
  if (!vd->AddColorEntry(which, r)) return 0;
  vd->SetEntryLineColor(vd->GetEntryCount() - 1, c);
  return 1;
}

BOOL CColCompareMng::AddGroupFrames(int sourceGroup, int blockIndex, int count) {
  // Work from another thread is moved to the UI thread when an application object exists. The lock
  // is taken in addFrames and not here: holding it while waiting could deadlock with a UI thread
  // that wants it.
  if (QCoreApplication::instance() && !platform::isUiThread()) {
    BOOL done = 0;
    platform::callOnUiThread([&] { done = addFrames(sourceGroup, blockIndex, count); });
    return done;
  }
  return addFrames(sourceGroup, blockIndex, count);
}

BOOL CColCompareMng::addFrames(int sourceGroup, int blockIndex, int count) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (count < 1 || count > 65535) return FALSE;
  // One entry per frame, each named by its number and given its colours: the framework's
  // add of one block, which grows every kind of the comparison group by one.
  const int firstFrame = count == 1 ? blockIndex : 0;
  // For a count above 1 the frames start at 0 and blockIndex is not used. TRUE means at least one
  // frame went in: if the third of 5 fails, two stay and the result is still TRUE.
  BOOL added = FALSE;
  for (int j = 0; j < count; ++j) {
    if (!AddGroup(sourceGroup, firstFrame + j)) break;
    added = TRUE;
  }
  return added;
}

// ---- CColourComparison

CColourComparison::CColourComparison(CChromixModule* module) : module_(module) {
  // The module is used again by SupportsKind and ComparisonClosed, so it must outlive this object.
  // It may be null.
  if (module) mng_.SetColourSource(module->Settings(), module->isoTable);
}

// The window was given pointers to this object and its manager, so it has to go before the members
// are destroyed.
CColourComparison::~CColourComparison() { CloseWindow(); }

void CColourComparison::CloseWindow() {
  // (At the process's exit the window system may be gone, and the window with it.)
  if (CColCompareFrm* f = frame_.data(); f && QCoreApplication::instance()) {
    f->close();
    delete f;
  }
}

bool CColourComparison::Init(framework::CSovMesSbMem* binding) { return mng_.Init(binding) != 0; }

bool CColourComparison::AddGroupFrames(int group, int frame, int count) {
  return mng_.AddGroupFrames(group, frame, count) != 0;
}

bool CColourComparison::SaveFile(const std::string& path) {
  // Held for the whole save, so frames added by another thread wait until the file is done.
  std::lock_guard<std::recursive_mutex> guard(mng_.Lock());
  return mng_.SaveFile(path.c_str()) != 0;
}

bool CColourComparison::LoadComparisonFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(mng_.Lock());
  return mng_.LoadFile(path.c_str()) != 0;
}

CColCompareFrm* CColourComparison::Window() const { return frame_.data(); }

HWND CColourComparison::WindowHandle() const {
  CColCompareFrm* f = frame_.data();
  return f ? f->Handle() : 0;
}

bool CColourComparison::Clear() {
  std::lock_guard<std::recursive_mutex> hold(mng_.Lock());
  framework::CSovMesSbMem* pool = mng_.DataPool();
  const int group = mng_.GetGroupID();
  if (pool && group > 0) {
    // The last block first, so that every index deleted still names a block.
    for (int i = pool->GetBlockCount(group, BLOCKKIND_SAMPLE) - 1; i >= 0; --i) pool->DeleteBlockData(group, i);
    pool->ClearGroup(group);
  }
  for (WORD kind : {WORD{1}, kCompareChromaticity})
    if (CCompareViewData* vd = mng_.FindViewData(kind)) vd->ClearDataList(&vd->entries, TRUE);
  return true;
}

void CColourComparison::RedrawGraph() {
  if (CColCompareFrm* f = frame_.data()) f->UpdateGraphView();
}

HWND CColourComparison::OpenWindow(const ColourComparisonWindow& w) {
  // There is one window per comparison. If it is already open it comes to the front, and the new
  // title, graphs and host callback in w are not applied.
  if (CColCompareFrm* f = frame_.data()) {
    platform::bringToFront(f);
    return f->Handle();
  }
  // Set before the frame is built, so a call to the host during construction or opening already
  // finds it.
  callHost_ = w.callHost;
  CColCompareFrm* f = nullptr;
  try {
    f = new CColCompareFrm(this, &mng_, w.graph, w.xyGraph,
                           w.japanese ? platform::Language::Japanese : platform::Language::English);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  f->SetTitleText(w.title.c_str());
  // Stored before Open, so that Window and WindowHandle already find the frame while it is being
  // opened.
  frame_ = f;
  framework::CCompareFrm::Open(w.owner, f);
  return f->Handle();
}

int CColourComparison::PrintWindow(QPainter* painter, const RECT* page) {
  CColCompareFrm* f = frame_.data();
  return f && painter && page ? f->Print(painter, page) : 0;
}

bool CColourComparison::SupportsKind(int which) const {
  // Without a module there are no selection flags to ask, and any kind counts as supported.
  if (!module_) return true;
  switch (which) {
    case 0: return module_->bSelData != 0;
    case 1: return module_->bSelReference != 0;
    case 2: return module_->bSelResult != 0;
    case 3: return module_->bSelAbsorbance != 0;
    case 4: return module_->bSelXY != 0;
    case 5: return module_->bSelLabLuv != 0;
    default: return false;
  }
}

void CColourComparison::ComparisonClosed(framework::CCompareFrm* frame) {
  // The module's handle is cleared just when it names this frame, so the handle of another window
  // stays.
  if (module_ && frame && module_->hCompareWnd == frame->Handle()) module_->hCompareWnd = 0;
}

LRESULT CColourComparison::CallHost(int code, WPARAM wParam, HWND window, int flag) {
  return callHost_ ? callHost_(code, wParam, window, flag) : 0;
}

}  // namespace orvex::colour

namespace orvex::colour {

std::unique_ptr<IColourComparison> MakeColourComparison(CChromixModule* module) {
  return std::make_unique<CColourComparison>(module);
}

std::unique_ptr<IColourComparison> MakePlelComparison(CChromixModule* module, const std::string& ini) {
  auto c = std::make_unique<CColourComparison>(module);
  // Replaces the type and version set by the manager's constructor. The ini path must be set
  // before the views are created, because a view reads its settings at that moment only.
  c->Manager().SetComparisonType("QUA", "1.00");
  c->Manager().SetFourCursors(true);
  c->Manager().SetViewIni(ini);
  return c;
}

}  // namespace orvex::colour
