/*
 * Turns the control's display mask into the panes, buttons and lists of the colour window.
 * ApplyKindMask sets the select bar from the mask and passes the mask to SetDisplayMask, which
 * gives the special pane its view data, graph and information bar before the lists of that bar are
 * filled. The lists read their selection from the view data, so that data has to exist first.
 * Apart from this, OnGroupFrame computes results in place in the shared data pool, and DAZU
 * updates arrive as window messages that redraw the views showing the updated set. The control and
 * the DAZU sets can be absent, so the methods test for them before use.
 */
#include "modules/colour/window/colour_frame.h"

#include <QComboBox>
#include <QPushButton>
#include <algorithm>

#include "framework/core/sovbaseapp.h"
#include "modules/colour/app/colour_strings.h"
#include "modules/colour/app/resource_ids.h"
#include "modules/colour/common/dazu_lists.h"
#include "modules/colour/common/dazu_trend.h"
#include "modules/colour/window/setup_dialog.h"
#include "modules/colour/window/window_factory.h"

namespace orvex::colour {

using namespace orvex::framework;

namespace {

constexpr uint16_t kColourKinds = kKindChromaticity | kKindLightness;
// The kinds SetDisplayMask places itself. The time (0x0100) and 3-D (0x0200) kinds are not in this
// mask, so a display mask with one of those as its only high bit goes to the framework.
constexpr uint16_t kSpecialKinds = kColourKinds | 0x1000 | 0x2000;

}  // namespace

CSovMesFrm::CSovMesFrm(QWidget* parent, CChromixApp& app) : CSovBaseFrm(parent), app_(app) {}

CSovMesFrm::~CSovMesFrm() {
  if (link_) link_->FrameGone();
}

// One row for each of data, reference and result the module can show, raised to two when a time,
// 3-D or colour view is possible, since such a view sits beside a spectrum. Data with time gives
// max(1, 2) = 2 rows; data, reference and result with 3-D stay at 3. Without a module there is
// still one row.
BOOL CSovMesFrm::OnCreateClient() {
  int rows = 0;
  if (module_) {
    rows = (module_->bSelData ? 1 : 0) + (module_->bSelReference ? 1 : 0) + (module_->bSelResult ? 1 : 0);
    auto* m = dynamic_cast<CChromixModule*>(module_);
    const bool special = module_->bSelTime || module_->bSel3D || (m && (m->bSelXY || m->bSelLabLuv));
    if (special) rows = std::max(rows, 2);
  }
  return CreateRows(std::max(rows, 1));
}

BOOL CSovMesFrm::CreateDataBar() {
  if (!app_.Profile().dazu) return CSovBaseFrm::CreateDataBar();
  auto* bar = new CChromixDataBar(this, [this] { return DataBarSource(); });
  dataBar_ = bar;
  // dataBar_ is already set while Create runs. On failure it goes back to null, because other
  // methods take a non-null pointer as a usable bar.
  if (!bar->Create(this)) {
    delete bar;
    dataBar_ = nullptr;
    return 0;
  }
  return 1;
}

// Evaluated anew at each call of the bar's callback, so it follows the buttons as they are then.
// The EL button wins if both are checked; with neither, the default source is returned and no set
// is looked up.
CDataBarSource CSovMesFrm::DataBarSource() {
  CDataBarSource source;
  if (IsSelectButtonChecked(kSelectEl)) source.kind = CDataBarSource::kEl;
  else if (IsSelectButtonChecked(kSelectAd)) source.kind = CDataBarSource::kLightDistribution;
  else return source;
  IDazuSets* sets = app_.DazuSets();
  CChromixControl* c = ColourControl();
  source.set = DataSetAt(sets, sets && c ? app_.AxisContext(c).setIndex : -1);
  return source;
}

BOOL CSovMesFrm::CreateSelectBar() {
  selectBar_ = new CCustomToolBar(this, kSelectBarId, [this](UINT id) { OnCommand(id); });
  selectBar_->SetButtonHeight(20);
  auto* m = dynamic_cast<CChromixModule*>(module_);
  // The DAZU buttons exist by the settings' measurement-menu switches; their capabilities
  // are taken in bar order.
  const CChromixSettingParam* s = app_.Settings();
  const bool el = app_.Profile().dazu && s && (s->LuminousModeEnabled || s->EQEModeEnabled);
  const bool ad = app_.Profile().dazu && s && s->AngularModeEnabled;
  const bool plel = app_.Profile().plel;
  // The PL/EL build's nine: Data, Absorbance, two empty entries, Time, 3D, XY, Lab/Luv and 2100.
  std::vector<UINT> ids = plel ? std::vector<UINT>{2201, 2207, 0, 0, 2209, 2211, kSelectXy, kSelectLab}
                               : std::vector<UINT>{2201, 2203, 2205, 2207, 0, 0, 2209, 2211, kSelectXy, kSelectLab};
  if (el) ids.push_back(kSelectEl);
  if (ad) ids.push_back(kSelectAd);
  ids.push_back(2100);
  if (!selectBar_->SetButtons(ids)) return 0;
  // The second button takes the second capability only when the first button exists. With both, EL
  // reads index 0 and light distribution index 1; with light distribution alone, nextCap is still
  // 0 and it reads index 0.
  const int dazuCaps[2] = {m ? m->bSelEL : 0, m ? m->bSelAngle : 0};
  int nextCap = 0;
  const int elCap = el ? dazuCaps[nextCap++] : 0;
  const int adCap = ad ? dazuCaps[nextCap++] : 0;
  std::vector<SelectEntry> entries = BaseSelectEntries();
  if (plel)
    std::erase_if(entries, [](const SelectEntry& e) { return e.id == 2203 || e.id == 2205; });
  entries.insert(entries.end(), {{kSelectXy, m ? m->bSelXY : 0},
                                 {kSelectLab, m ? m->bSelLabLuv : 0},
                                 {kSelectEl, elCap},
                                 {kSelectAd, adCap}});
  BOOL ok = 1;
  for (const SelectEntry& e : entries) {
    if (!e.cap) continue;
    // The DAZU buttons' texts are the colour module's own.
    const bool dazu = e.id == kSelectEl || e.id == kSelectAd;
    // The add call stands before "&& ok", so a failed entry does not stop the later ones from
    // being added, yet the method still returns 0. Entries without a capability are skipped above
    // and leave ok as it was.
    ok = (e.id == 0    ? selectBar_->AddControl("", 0, 0)
          : dazu       ? selectBar_->AddControl(LoadColourString(static_cast<int>(e.id)).c_str(), e.id, e.id == kSelectAd ? 120 : 80)
                       : selectBar_->AddButton(e.id, e.id, 80)) &&
         ok;
  }
  return ok;
}

// Fills the result block of one frame from its sample and reference blocks, writing straight into
// the pool. It returns 1 even when nothing could be computed, so the return value does not tell
// whether results were written.
int CSovMesFrm::OnGroupFrame(int group, int frame) {
  CSovMesSbMem& pool = app_.DataPool();
  CChromixControl* c = ColourControl();
  tagGROUPINFO info{};
  if (!c || !pool.GetGroupInformation(group, &info) || info.wPoints == 0) return 1;
  const double* sample = pool.GetBlockDataPtr(group, frame, BLOCKKIND_SAMPLE);
  const double* reference = pool.GetBlockDataPtr(group, frame, BLOCKKIND_REFERENCE);
  double* result = pool.GetBlockDataPtr(group, frame, BLOCKKIND_RESULT);
  if (!sample || !reference || !result) return 1;
  // Calibration factors are fetched only for a non-zero unit value; otherwise, or when the group
  // has none, each point is computed with factor 0.
  const double* calibration = c->GetUnitValue() != 0 ? pool.GetGroupDataPtr(group, GROUPITEM_CALIB) : nullptr;
  for (int i = 0; i < info.wPoints; ++i) {
    tagSOVMES_POINT_RECORD point{};
    point.dFactor = calibration ? calibration[i] : 0.0;
    point.dData = sample[i];
    point.dReference = reference[i];
    // A point that CalcPoint rejects keeps the value already in the result block.
    if (c->CalcPoint(&point, 5, 0) == 0) result[i] = point.dResult;
  }
  return 1;
}

void CSovMesFrm::OnSelectCommand(UINT id) {
  switch (id) {
    case 2213: case 2214: ToggleXyView(); break;
    case 2215: case 2216: ToggleLabView(); break;
    case 2223: case 2224: ToggleElView(); break;
    case 2298: case 2301: ToggleAdView(); break;
    default: CSovBaseFrm::OnSelectCommand(id); break;
  }
}

// A missing bar, a missing button and a button that cannot be checked all count as unchecked, so
// callers may ask about buttons this build or these settings never created.
BOOL CSovMesFrm::IsSelectButtonChecked(UINT id) {
  QPushButton* b = selectBar_ ? selectBar_->GetControl(id, 0) : nullptr;
  return b && b->isCheckable() && b->isChecked() ? 1 : 0;
}

BOOL CSovMesFrm::IsSelectButtonEnabled(UINT id) {
  QPushButton* b = selectBar_ ? selectBar_->GetControl(id, 0) : nullptr;
  return b && b->isEnabled() ? 1 : 0;
}

// The low byte is read bit by bit, the high byte as one value. Mask 0x0401 checks 2201 and, of the
// special buttons, kSelectXy alone.
void CSovMesFrm::ApplyKindMask() {
  const uint16_t mask = control_ ? control_->wDisplayMask : 0;
  CheckSelectButton(2201, (mask & 0x0001) != 0);
  CheckSelectButton(2203, (mask & 0x0002) != 0);
  CheckSelectButton(2205, (mask & 0x0004) != 0);
  CheckSelectButton(2207, (mask & 0x0010) != 0);
  const std::pair<uint16_t, UINT> specials[] = {
      {0x0100, 2209}, {0x0200, 2211}, {kKindChromaticity, kSelectXy},
      {kKindLightness, kSelectLab}, {0x1000, kSelectEl}, {0x2000, kSelectAd}};
  const uint16_t high = mask & 0xFF00;
  // A high byte of 0 unchecks all special buttons. One that combines kinds, such as 0x0C00,
  // matches no entry, and the special buttons then keep their state.
  const bool known =
      high == 0 || std::any_of(std::begin(specials), std::end(specials), [&](auto& s) { return s.first == high; });
  if (known)
    for (const auto& [kind, id] : specials) CheckSelectButton(static_cast<int>(id), high == kind);
  // The lightness diagram needs a reference: object colour alone.
  const CChromixSettingParam* s = app_.Settings();
  EnableSelectButton(kSelectLab, s && s->ColorMeasType != 1);
  EnableSelectButton(2203, 0);
  EnableSelectButton(2205, 0);
  const int dazu = (high == 0x1000 || high == 0x2000) ? 1 : 0;
  // The bar's source changes on entering or leaving a DAZU view, so its position returns to 0.
  // dazuView_ still holds the previous state here and must be updated only afterwards, or leaving
  // would go unnoticed.
  if (dazuView_ || dazu)
    if (dataBar_) dataBar_->SetPosition(0);
  dazuView_ = dazu;
  SetDisplayMask(mask);
}

bool CSovMesFrm::EqualizesEachView() const { return !app_.Profile().plel; }

// Masks without a colour or DAZU kind are the framework's. Otherwise the spectrum panes are placed
// first, and row is then the first pane left for the special kind.
BOOL CSovMesFrm::SetDisplayMask(uint16_t mask) {
  if (!(mask & kSpecialKinds)) return CSovBaseFrm::SetDisplayMask(mask);
  CChromixControl* c = ColourControl();
  if (!c) return 0;
  c->wDisplayMask = mask;
  focusedRow_ = 0;
  size_t row = ShowSingleKinds(c, mask, app_.GraphBinding(kGraph2D));
  // One special pane: the first special kind of the mask (xy, Lab/Luv, EL, light
  // distribution) takes it.
  uint16_t special = mask & kSpecialKinds;
  // Keeps the lowest set bit alone: for 0x0C00 the negated value is 0xF400 in 16 bits, and the AND
  // leaves 0x0400, the chromaticity kind.
  special = static_cast<uint16_t>(special & (~special + 1u));
  // The DAZU kinds show beside one spectrum kind (a low byte of 1, 2, 4, 8 or 16); with
  // any other low byte the pane stays without a kind.
  const unsigned low = mask & 0xFFu;
  // low & (low - 1) is zero only for a single bit. 0x10 & 0x0F = 0 passes, 0x11 & 0x10 = 0x10
  // fails, and 0x20 fails on the limit of 16. Clearing special also skips the item lists below.
  if ((special == kKindEl || special == kKindLightDistribution) && !(low != 0 && (low & (low - 1)) == 0 && low <= 16))
    special = 0;
  if (special && row < views_.size()) {
    CSovBaseView* v = views_[row++];
    DazuAxisContext context = app_.AxisContext(c);
    c->CreateViewData(special, &context);
    CChromixGrpViewData* data = c->FindViewData(special);
    // The old kind and bar are noted before the view gets its new data and graph. The bar is made
    // anew only if the kind changed or a bar was or is now missing, so an unchanged view keeps its
    // bar.
    const uint16_t before = v->Kind();
    const bool hadBar = v->InfoBar() != nullptr;
    const bool colour = (special & kColourKinds) != 0;
    v->SetViewData(data);
    // The colour diagrams on the XY graph module, the DAZU results on the 2-D one.
    v->CreateGraph(app_.GraphBinding(colour ? kGraphXY : kGraph2D), special, 0);
    if (data && (before != special || !hadBar || !v->InfoBar())) v->CreateInfoBar(data);
    if (EqualizesEachView()) EqualizePanes();
    if (special == kKindChromaticity) FillXyInfoList();
    else if (special == kKindLightness) FillLabInfoList();
    v->BuildByKind();
  }
  ClearRowsFrom(row);
  if (special == kKindEl) BuildELItemList();
  else if (special == kKindLightDistribution) BuildADItemList();
  UpdateCursorInfo();
  return 1;
}

namespace {

// The window's data set for the lists: its own, else the first.
const CDazuDataSet* listSet(CChromixApp& app, CChromixControl* c) {
  // An index outside the sets falls back to the first one: index 3 with two sets reads set 0. Null
  // only comes back without sets or control, or if the set itself is null.
  IDazuSets* sets = app.DazuSets();
  if (!sets || !c || sets->Count() < 1) return nullptr;
  int index = app.AxisContext(c).setIndex;
  if (index < 0 || index >= sets->Count()) index = 0;
  return sets->DataSet(index);
}

// The list's texts into a combo box of bar, each entry carrying its code; the index selected.
void fillList(framework::CSovInfoBar* bar, int id, const std::vector<CDazuListEntry>& list, int index) {
  // Hidden entries are not added, so index counts the shown entries only, and a combo position is
  // not a position in list. The item's code is therefore stored with each entry.
  auto* combo = qobject_cast<QComboBox*>(bar->Control(id));
  bar->ResetCombo(id);
  for (const CDazuListEntry& e : list) {
    if (!e.shown) continue;
    const int entry = bar->AddComboString(id, e.text.c_str());
    if (combo && entry >= 0) combo->setItemData(entry, e.code);
  }
  bar->SetCurSel(id, index);
}

}  // namespace

// Fills the item list of a DAZU view and keeps the stored selection valid. Returns 0 and changes
// nothing when the view, its data, a set or the bar is missing.
BOOL CSovMesFrm::BuildItemList(uint16_t kind) {
  auto* v = dynamic_cast<CChromixView*>(GetViewByKind(kind));
  CChromixControl* c = ColourControl();
  CChromixGrpViewData* d = v && c ? c->FindViewData(kind) : nullptr;
  if (!v || !d) return 0;
  const CDazuDataSet* set = listSet(app_, c);
  framework::CSovInfoBar* bar = v->InfoBar();
  if (!set || !bar) return 0;
  const int model = app_.Settings() ? app_.Settings()->ModelNo : 0;
  const CDazuListSource source = ListSourceOf(*set, model, ColourLanguage() == 1);
  const bool el = kind == kKindEl;
  const std::vector<CDazuListEntry> list = el ? ElItemList(source) : AdItemList(source);
  // A reference into the view data: if the stored item is not in this set's list, the fallback
  // written here replaces it for the view's later drawing too.
  int& item = el ? d->m_nDazuItem : d->m_nAdItem;
  const CDazuListSelection pick = SelectInList(list, item);
  if (!pick.matched) item = el ? ElItemFallback(source) : AdItemFallback(source);
  fillList(bar, el ? 3561 : 3593, list, pick.index);
  return 1;
}

BOOL CSovMesFrm::BuildELItemList() { return BuildItemList(kKindEl); }
BOOL CSovMesFrm::BuildADItemList() { return BuildItemList(kKindLightDistribution); }

// The time view's cursor list depends on two view data: the information flags come from the
// spectrum kind in the low byte of the mask, the selected item from the time view itself.
BOOL CSovMesFrm::UpdateCursorInfo() {
  CChromixControl* c = ColourControl();
  if (!c || !app_.DazuSets()) return CSovBaseFrm::UpdateCursorInfo();
  framework::CSovBaseView* time = GetViewByKind(0x0100);
  framework::CSovMesGrpViewData* kindData =
      time ? framework::FindViewData(c, static_cast<uint16_t>(c->wDisplayMask & 0x00FF)) : nullptr;
  if (!time || !kindData) return 0;
  const CDazuDataSet* set = listSet(app_, c);
  framework::CSovInfoBar* bar = time->InfoBar();
  if (!set || !bar || !bar->Control(1801)) return 0;
  const framework::CSovMesGraphParameter defaults;
  const framework::CSovMesGraphParameter& p = c->bUseDefault ? defaults : kindData->param;
  // Order matters, as CursorItemList receives the flags by position only.
  const int flags[8] = {p.nInfPeakCnt,      p.nInfPeakWavLen,    p.nInfPeakFWHM,      p.nInfArea,
                        p.nInfTroughCnt,    p.nInfTroughWavLen,  p.nInfTroughFWHM,    p.nInfWavLenAt};
  const int model = app_.Settings() ? app_.Settings()->ModelNo : 0;
  const std::vector<CDazuListEntry> list = CursorItemList(ListSourceOf(*set, model, ColourLanguage() == 1), flags);
  framework::CSovMesGrpViewData* timeData = time->ViewData();
  const CDazuListSelection pick = SelectInList(list, timeData ? timeData->nSelected : 0, true);
  bar->SetCheck(1802, p.nAutoDeltaTime);
  bar->SetInt(1803, p.nInfWavLenVal);
  fillList(bar, 1801, list, pick.index);
  return 1;
}

// Diagram values 1 and 3 select the second entry (uv or Luv), others the first. An observer other
// than 2 or 10 leaves both boxes unchecked.
BOOL CSovMesFrm::FillInfoList(uint16_t kind) {
  auto* v = dynamic_cast<CChromixView*>(GetViewByKind(kind));
  CSovColorInfoBar* bar = v ? v->ColourBar() : nullptr;
  CChromixGrpViewData* d = v ? v->ColourData() : nullptr;
  if (!bar || !d) return 0;
  bar->ResetCombo(1900);
  const bool xy = kind == kKindChromaticity;
  bar->AddComboString(1900, xy ? "xy" : "Lab");
  bar->AddComboString(1900, xy ? "uv" : "Luv");
  bar->SetCurSel(1900, d->m_wDiagram == 1 || d->m_wDiagram == 3 ? 1 : 0);
  bar->SetCheck(1901, d->m_wObserver == 2);
  bar->SetCheck(1902, d->m_wObserver == 10);
  return 1;
}

BOOL CSovMesFrm::FillXyInfoList() { return FillInfoList(kKindChromaticity); }
BOOL CSovMesFrm::FillLabInfoList() { return FillInfoList(kKindLightness); }

void CSovMesFrm::ResetDataBar() {
  if (!dataBar_) return;
  if (QWidget* w = dataBar_->Control(1503)) w->hide();
  CSovBaseFrm::ResetDataBar();
}

void CSovMesFrm::ShowSetupDialog(QWidget* parent) {
  if (setupRunner) setupRunner(*this, parent ? parent : this);
  else RunColourSetupDialog(*this, parent ? parent : this);
}

// The framework's step can leave the control with another group. The application's group ids that
// named the old one are then moved along, so that they keep pointing at this window's data.
void CSovMesFrm::OnDeltaLambda() {
  const int before = control_ ? control_->nGroup.load() : -1;
  CSovBaseFrm::OnDeltaLambda();
  const int after = control_ ? control_->nGroup.load() : -1;
  if (before == after) return;
  for (int& group : app_.m_aGroupIds)
    if (group == before) group = after;
}

// The views let go of their view data only once the close is accepted; after a refusal they must
// go on displaying it.
bool CSovMesFrm::OnCloseRequest() {
  if (!CSovBaseFrm::OnCloseRequest()) return false;
  for (CSovBaseView* v : views_) v->SetViewData(nullptr);
  return true;
}

LRESULT CSovMesFrm::OnFrameReady(WPARAM wParam, LPARAM lParam) {
  if (link_) link_->SetDrawing(true);
  const LRESULT r = CSovBaseFrm::OnFrameReady(wParam, lParam);
  if (link_) link_->SetDrawing(false);
  return r;
}

LRESULT CSovMesFrm::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SOVMES_TOGGLEXY) {
    OnSelectCommand(kSelectXy);
    return 0;
  }
  if (msg == WM_SOVMES_DAZUUPDATE) {
    // The PL/EL build has no DAZU sets: its measurement end arrives as this message.
    if (app_.Profile().plel) return CSovBaseFrm::WindowProc(framework::WM_SOVMES_MEASUREEND, wParam, lParam);
    OnDazuUpdate(static_cast<int>(lParam));
    return 0;
  }
  return CSovBaseFrm::WindowProc(msg, wParam, lParam);
}

// Frames outside 0 to nFrameCount - 1 and the current frame itself are ignored. The DAZU views are
// marked before the framework's selection, so a redraw during that selection already finds the new
// frame.
void CSovMesFrm::SelectFrame(int frame) {
  if (!control_ || frame < 0 || frame >= control_->nFrameCount || frame == control_->nCurrentFrame) return;
  for (uint16_t kind : {kKindEl, kKindLightDistribution})
    if (auto* v = dynamic_cast<CChromixView*>(GetViewByKind(kind))) v->MarkFrame(frame);
  CSovBaseFrm::SelectFrame(frame);
}

// The message carries the set index, checked here because it comes from outside. Views showing
// another set are left alone, and the time view redraws only while a DAZU cursor item is selected,
// since its other trends do not read the set.
void CSovMesFrm::OnDazuUpdate(int set) {
  IDazuSets* sets = app_.DazuSets();
  if (!sets || set < 0 || set >= sets->Count()) return;
  if (link_) link_->SetDrawing(true);
  sets->UpdateViews(set);
  for (uint16_t kind : {kKindEl, kKindLightDistribution})
    if (auto* v = dynamic_cast<CChromixView*>(GetViewByKind(kind)); v && v->DazuSetIndex() == set) v->UpdateData(0);
  // The time view that trends an item of the set.
  if (auto* v = dynamic_cast<CChromixView*>(GetViewByKind(0x0100)))
    if (v->DazuSetIndex() == set && v->ViewData() && IsDazuCursorItem(v->ViewData()->nSelected)) v->UpdateData(0);
  if (link_) link_->SetDrawing(false);
}

}  // namespace orvex::colour
