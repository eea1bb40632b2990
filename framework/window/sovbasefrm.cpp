/*
 * Builds and runs a document window: a vertical stack of graph panes, the bars docked above it,
 * and a display mask whose bits say which kinds of data the panes show. Create makes the panes and
 * bars; their clicks then arrive at OnCommand, which starts or stops a measurement through the
 * application object or changes the mask. ApplyKindMask and SetDisplayMask turn the mask into
 * panes, filled from the top. Messages of a running measurement enter through WindowProc and
 * refresh views and buttons. Closing releases view data and graphs first and leaves the deletion
 * of the window to the event loop.
 */
#include "framework/window/sovbasefrm.h"

#include <QAction>
#include <QCloseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <algorithm>
#include <bit>
#include <cstring>

#include "framework/core/sovbaseapp.h"
#include "framework/core/strings.h"
#include "framework/core/utility.h"
#include "orvex/grpmod.h"
#include "platform/cnumber.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"

namespace orvex::framework {
namespace {

// The tool bar in bar order (0 a separator), with the status text and the tool tip of
// each button; one text for both languages.
struct ToolButton {
  int id;
  const char* text;
};
// In each text the part before the line break becomes the status text and the part after it both
// the caption and the tool tip; CreateToolBar does the split.
constexpr ToolButton kToolButtons[] = {
    {2001, "Zoom\nZoom"}, {2002, "Unzoom\nUnzoom"}, {0, nullptr}, {2019, "Print\nPrint"}, {0, nullptr},
    {2003, "Information??\nInformation"}, {2004, "Show Label\nLabel"}, {2005, "Show Grid\nGrid"},
    {2006, "Show Cursor\nCursor"}, {2007, "FitCursor\nFit Cursor"}, {0, nullptr}, {2008, "Chose Data\nSelectData"},
    {2009, "Kill Data\nKillData"}, {0, nullptr}, {2010, "Up\nUp"}, {2011, "Down\nDown"}, {2012, "Left\nLeft"},
    {2013, "Right\nRight"}, {0, nullptr}, {2014, "Plot Options\nDrawAttrib"}, {0, nullptr},
    {2015, "DeltaLambda\nDeltaLambda"}, {0, nullptr}, {2016, "Smooshing\nSmoothing"},
    {2017, "Differentiation\nDifferentation"}, {2018, "Parameters\nParameters"}};
constexpr int kCheckableTools[] = {2001, 2003, 2004, 2005, 2006, 2008, 2016, 2017};

// The order is shared with the caps arrays in CreateMeasureBar and UpdateMeasureButtons, where
// entry k belongs to button k. The loops that stop at 3 or 4 also rely on it, so a new button
// needs all of these changed together.
constexpr UINT kMeasureIds[5] = {2101, 2103, 2105, 2107, 2109};
// Listed from the lowest bit up, which is also the order of the panes from top to bottom.
constexpr uint16_t kSingleKinds[5] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010};

// Clearing the lowest set bit leaves 0 when there was just one: 4 & 3 is 0, while 6 & 5 is 4. Zero
// itself gives false.
bool oneBitIn(unsigned v) { return v && !(v & (v - 1)); }
// ~v + 1 is the two's complement negative, so only the lowest set bit survives the AND: 6 gives 2,
// and 0 gives 0.
unsigned lowestBit(unsigned v) { return v & (~v + 1); }

}  // namespace

// The window is not deleted by Qt on close; OnCloseRequest schedules that itself. The registered
// callback holds this pointer, so the handle has to be unregistered before the object is gone.
CSovBaseFrm::CSovBaseFrm(QWidget* parent) : QMainWindow(parent, Qt::Widget) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  hwnd_ = platform::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM l) { return WindowProc(msg, w, l); });
}

// After a completed OnCloseRequest control_ is already null and the view data is not released
// twice. The splitter is deleted here by hand because Qt would otherwise delete the child widgets
// in the base destructor, when the members of this class no longer exist and the views still point
// to the frame.
CSovBaseFrm::~CSovBaseFrm() {
  if (control_) ReleaseViewData(control_);
  // The splitter (with the views), then the bars, in the order of the window's going.
  delete splitter_;
  splitter_ = nullptr;
  views_.clear();
  platform::unregisterWindow(hwnd_);
}

CSovBaseApp* CSovBaseFrm::App() const { return GetSovBaseApp(); }

// Without an application object the result is 0, which callers cannot tell from a host that
// answered 0. The code is cut to 16 bits on the way.
int CSovBaseFrm::CallHost(int code, void* data, int value1, int value2) {
  CSovBaseApp* app = App();
  return app ? app->HostCall(static_cast<uint16_t>(code), data, value1, value2) : 0;
}

QAction* CSovBaseFrm::ToolAction(int id) const {
  auto it = toolActions_.find(id);
  return it == toolActions_.end() ? nullptr : it->second;
}

// Returns 0 on success and -1 when a part cannot be made. The document and the pointers are set
// first because the panes and bars read the module's flags while they are built.
int CSovBaseFrm::Create(CSovMesModule* module, CSovMesControl* control, const char* title) {
  module_ = module;
  control_ = control;
  document_.pModule = module;
  document_.pControl = control;
  if (title) setWindowTitle(QString::fromUtf8(title));
  if (!OnCreateClient()) return -1;
  if (CreateToolBar()) CreateDataBar();
  // Without a data bar creation ends here and still counts as success: no bar is docked, created_
  // stays as it was and the display mask is not applied.
  if (!dataBar_) return 0;
  dataBar_->SetControl(control_);
  if (!CreateMeasureBar() || !CreateSelectBar() || !CreateFurtherBars() || !CreateStatusBar()) return -1;
  addToolBar(Qt::TopToolBarArea, toolBar_);
  std::vector<QToolBar*> docked{measureBar_, dataBar_, selectBar_};
  for (QToolBar* bar : FurtherBars())
    if (bar) docked.push_back(bar);
  // The break before each bar puts it on a row of its own below the tool bar.
  for (QToolBar* bar : docked) {
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, bar);
  }
  // The layout is kept per control number, so control 2 uses section TOOLBAR2. restoreState finds
  // bars by object name and therefore has to run after all of them have been added. The state is
  // stored as hex text, which fits the profile file's text format.
  if (CSovBaseApp* app = App(); app && control_) {
    std::string section = platform::strformatC("%s%d", "TOOLBAR", control_->nNumber);
    std::string state = platform::profileString(app->IniPath(), section, "State");
    if (!state.empty()) restoreState(QByteArray::fromHex(QByteArray::fromStdString(state)));
  }
  // A restored state can hide bars, so the docked ones are shown again afterwards. The tool bar is
  // not in this list and keeps the visibility that was restored.
  for (QToolBar* bar : docked) bar->show();
  created_ = 1;
  UpdateChooseButton();
  ResetDataBar();
  ApplyKindMask();
  UpdateMeasureButtons();
  OnCreated();
  // NextFileNumber raises the stored number and shows the result, so a stored 7 appears as 8 in a
  // newly opened window.
  if (module_ && module_->pSetting) {
    dataBar_->SetSampleName(module_->pSetting->strSampleName.c_str());
    dataBar_->SetSampleNumber(module_->pSetting->nSampleNo);
    NextFileNumber();
  }
  return 0;
}

// Create reads this value back, so the section has to follow the same pattern of TOOLBAR and
// control number. Without a profile path nothing is written.
void CSovBaseFrm::SaveBarState(const std::string& section) {
  CSovBaseApp* app = App();
  if (!app || app->IniPath().empty()) return;
  platform::writeProfileString(app->IniPath(), section.c_str(), "State", saveState().toHex().constData());
}

void CSovBaseFrm::OnTableOpened() {
  if (dataBar_) dataBar_->ClearBrowseTexts();
}

// One pane for each of the data, reference and result kinds the module offers. A time or 3D
// display needs a pane beside a single kind, hence at least two then: data alone gives 1, data
// with time gives 2, all three with time stay at 3.
BOOL CSovBaseFrm::OnCreateClient() {
  int rows = 0;
  if (module_) rows = (module_->bSelData ? 1 : 0) + (module_->bSelReference ? 1 : 0) + (module_->bSelResult ? 1 : 0);
  if (module_ && (module_->bSelTime || module_->bSel3D)) rows = std::max(rows, 2);
  return CreateRows(std::max(rows, 1));
}

// The panes are owned by the splitter and views_ keeps plain pointers to them in order from the
// top. The index given to Attach is the row asked for. Equal sizes of 1 are scaled up by the
// splitter to share its height evenly.
BOOL CSovBaseFrm::CreateRows(int rows) {
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QString::number(kSplitterId));
  splitter_->setChildrenCollapsible(true);
  setCentralWidget(splitter_);
  views_.clear();
  for (int i = 0; i < rows; ++i) {
    CSovBaseView* view = CreateView(splitter_);
    if (!view) continue;
    view->Attach(this, module_, control_, i);
    splitter_->addWidget(view);
    views_.push_back(view);
  }
  QList<int> sizes;
  for (int i = 0; i < rows; ++i) sizes << 1;
  splitter_->setSizes(sizes);
  return 1;
}

BOOL CSovBaseFrm::CreateToolBar() {
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QString::number(kToolBarId));
  toolBar_->setMovable(true);
  toolBar_->setFloatable(false);
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (const ToolButton& b : kToolButtons) {
    if (b.id == 0) {
      toolBar_->addSeparator();
      continue;
    }
    std::string text(b.text);
    // A text without a line break would still work: find gives npos, npos + 1 wraps to 0, and both
    // parts become the whole text.
    size_t cut = text.find('\n');
    QAction* a = toolBar_->addAction(QString::fromUtf8(text.substr(cut + 1)));
    a->setStatusTip(QString::fromUtf8(text.substr(0, cut)));
    a->setToolTip(QString::fromUtf8(text.substr(cut + 1)));
    a->setData(b.id);
    for (int c : kCheckableTools)
      if (c == b.id) a->setCheckable(true);
    const UINT id = static_cast<UINT>(b.id);
    // triggered is not emitted by setChecked, so CheckToolButton can update the state without
    // running the command again.
    QObject::connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    toolActions_[b.id] = a;
  }
  return 1;
}

BOOL CSovBaseFrm::CreateDataBar() {
  dataBar_ = new CSovBaseDataBar(this);
  if (!dataBar_->Create(this)) {
    delete dataBar_;
    dataBar_ = nullptr;
    return 0;
  }
  return 1;
}

BOOL CSovBaseFrm::CreateMeasureBar() {
  measureBar_ = new CCustomToolBar(this, kMeasureBarId, [this](UINT id) { OnCommand(id); });
  measureBar_->SetButtonHeight(20);
  if (!measureBar_->SetButtons({2101, 2103, 2105, 2107, 2109, 2100})) return 0;
  const int caps[5] = {module_ ? module_->bCanMeasure : 0, module_ ? module_->bCanMonitor : 0,
                       module_ ? module_->bCanReference : 0, module_ ? module_->bCanDark : 0,
                       module_ ? module_->bCanSetup : 0};
  BOOL ok = 1;
  for (int k = 0; k < 5; ++k) {
    // AddButton stands before the && so that the remaining buttons are still made after one has
    // failed; ok remembers the failure.
    ok = measureBar_->AddButton(kMeasureIds[k], kMeasureIds[k], 100) && ok;
    QPushButton* b = measureBar_->GetControl(kMeasureIds[k], 0);
    if (!b) continue;
    b->setEnabled(caps[k] != 0);
    b->setVisible(caps[k] != 0);
    // Measure, Monitor and Reference stay pressed while their measurement runs.
    b->setCheckable(k < 3);
  }
  return ok;
}

BOOL CSovBaseFrm::CreateSelectBar() {
  selectBar_ = new CCustomToolBar(this, kSelectBarId, [this](UINT id) { OnCommand(id); });
  selectBar_->SetButtonHeight(20);
  if (!selectBar_->SetButtons({2201, 2203, 2205, 2207, 0, 0, 2209, 2211, 2100})) return 0;
  BOOL ok = 1;
  // Entries whose capability is 0 are left out altogether, so a later GetControl for such a button
  // may find nothing and the select button methods check for null. The two entries with id 0 put
  // empty controls before the time and 3D buttons.
  for (const SelectEntry& e : BaseSelectEntries()) {
    if (!e.cap) continue;
    ok = (e.id == 0 ? selectBar_->AddControl("", 0, 0) : selectBar_->AddButton(e.id, e.id, 80)) && ok;
  }
  return ok;
}

std::vector<CSovBaseFrm::SelectEntry> CSovBaseFrm::BaseSelectEntries() const {
  return {{2201, module_ ? module_->bSelData : 0},
          {2203, module_ ? module_->bSelReference : 0},
          {2205, module_ ? module_->bSelResult : 0},
          {2207, module_ ? module_->bSelAbsorbance : 0},
          {0, 1},
          {0, 1},
          {2209, module_ ? module_->bSelTime : 0},
          {2211, module_ ? module_->bSel3D : 0}};
}

BOOL CSovBaseFrm::CreateStatusBar() {
  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName(QString::number(kStatusBarId));
  setStatusBar(statusBar_);
  return 1;
}

// Counts as 0 without a control, as after OnCloseRequest, although the panes still exist and
// GetView still returns them.
int CSovBaseFrm::GetViewCount() { return control_ ? static_cast<int>(views_.size()) : 0; }

CSovBaseView* CSovBaseFrm::GetView(int index) {
  return index >= 0 && index < static_cast<int>(views_.size()) ? views_[static_cast<size_t>(index)] : nullptr;
}

// Accepts at most one bit in each byte, so 0x0101 is allowed and 0x0003 gives null. The test is
// for any common bit, so with 0x0101 the topmost view matching either bit is returned.
CSovBaseView* CSovBaseFrm::GetViewByKind(uint16_t kind) {
  if (!control_) return nullptr;
  if (std::popcount(static_cast<unsigned>(kind & 0x00FF)) > 1 || std::popcount(static_cast<unsigned>(kind & 0xFF00)) > 1)
    return nullptr;
  for (CSovBaseView* v : views_)
    if (v->ViewData() && (v->ViewData()->wKind & kind)) return v;
  return nullptr;
}

// Takes 60 percent of the default width and 80 percent of its height: 1000 by 500 becomes 600 by
// 400.
void CSovBaseFrm::PlaceInView(const QWidget* view) {
  const QRect r = platform::defaultChildRect(view);
  setGeometry(r.x(), r.y(), static_cast<int>(r.width() * 0.6), static_cast<int>(r.height() * 0.8));
}

// Shares the height among the panes that have data and collapses the rest to 0. It assumes that
// those with data come first, as SetDisplayMask fills them from the top: with height 600, three
// panes and two of them filled, the sizes are 300, 300 and 0. Before the first layout a height of
// 300 stands in; with no data at all the old sizes stay, which also avoids a division by zero.
void CSovBaseFrm::EqualizePanes() {
  if (!splitter_) return;
  int n = 0;
  for (CSovBaseView* v : views_) n += v->ViewData() ? 1 : 0;
  QList<int> sizes;
  const int height = splitter_->height() > 0 ? splitter_->height() : 300;
  QList<int> old = splitter_->sizes();
  for (int i = 0; i < static_cast<int>(views_.size()); ++i)
    sizes << (i < n ? std::max(1, height / n) : 0);
  if (n == 0) sizes = old;
  splitter_->setSizes(sizes);
}

void CSovBaseFrm::EnableToolButton(int id, BOOL on) {
  if (QAction* a = ToolAction(id)) a->setEnabled(on != 0);
}
void CSovBaseFrm::CheckToolButton(int id, BOOL on) {
  if (QAction* a = ToolAction(id)) a->setChecked(on != 0);
}
void CSovBaseFrm::EnableMeasureButton(int id, BOOL on) {
  if (QPushButton* b = measureBar_ ? measureBar_->GetControl(static_cast<UINT>(id), 0) : nullptr) b->setEnabled(on != 0);
}
void CSovBaseFrm::CheckMeasureButton(int id, BOOL on) {
  if (QPushButton* b = measureBar_ ? measureBar_->GetControl(static_cast<UINT>(id), 0) : nullptr) b->setChecked(on != 0);
}
void CSovBaseFrm::ShowMeasureButton(int id, BOOL on) {
  if (QPushButton* b = measureBar_ ? measureBar_->GetControl(static_cast<UINT>(id), 0) : nullptr) b->setVisible(on != 0);
}
BOOL CSovBaseFrm::IsMeasureButtonChecked(int id) {
  QPushButton* b = measureBar_ ? measureBar_->GetControl(static_cast<UINT>(id), 0) : nullptr;
  return b && b->isChecked() ? 1 : 0;
}
void CSovBaseFrm::EnableSelectButton(int id, BOOL on) {
  if (QPushButton* b = selectBar_ ? selectBar_->GetControl(static_cast<UINT>(id), 0) : nullptr) b->setEnabled(on != 0);
}
// The button is checkable just while it is pressed, so a click on a raised one does not press it
// by itself; ApplyKindMask does that once the mask has changed. Qt ignores setChecked on a button
// that is not checkable, hence setCheckable comes first when pressing.
void CSovBaseFrm::CheckSelectButton(int id, BOOL on) {
  QPushButton* b = selectBar_ ? selectBar_->GetControl(static_cast<UINT>(id), 0) : nullptr;
  if (!b) return;
  if (on) {
    b->setCheckable(true);
    b->setChecked(true);
  } else {
    b->setChecked(false);
    b->setCheckable(false);
  }
}

void CSovBaseFrm::ScrollGraphs(int direction) {
  if (!control_) return;
  // The bit is an unsigned int so that it can go from 0x8000 to 0x10000 and end the loop. In 16
  // bits it would wrap to 0 and never leave it.
  for (unsigned bit = 1; bit <= 0x8000; bit <<= 1)
    if (control_->wDisplayMask & bit)
      if (CSovBaseView* v = GetViewByKind(static_cast<uint16_t>(bit))) v->ScrollGraph(direction);
}

// Frames count from 0 and the data bar from 1. The current frame is stored before the bar is
// moved, so a call that comes back with the same frame returns at the check above. The first
// cursor of the time view marks the frame and follows it, unless its nID is negative.
void CSovBaseFrm::SelectFrame(int frame) {
  if (!control_) return;
  // Only a stored frame can be shown.
  if (frame < 0 || frame >= control_->nFrameCount || frame == control_->nCurrentFrame) return;
  control_->nCurrentFrame = frame;
  if (dataBar_) dataBar_->SetPosition(frame + 1);
  if (control_->wDisplayMask & 0x100)
    if (CSovBaseView* time = GetViewByKind(0x100); time && time->ViewData() && !time->ViewData()->cursors.empty()) {
      tagSOVMES_CURSOR_ATTRIB& marker = time->ViewData()->cursors[0];
      if (marker.nID >= 0) {
        marker.nPoint = frame;
        if (time->Binding() && time->GraphHandle()) time->Binding()->UpdateCursorIndex(time->GraphHandle(), marker.nID, frame);
      }
    }
  RefreshKindViews();
  RedrawViews();
  UpdateChooseButton();
}

// Translates a unit number into its group through the module's status; a unit without a status is
// ignored.
int CSovBaseFrm::OnUnitFrame(int value, int unit, int flag) {
  tagSOVMES_DEVICE_STATUS s{};
  if (module_ && module_->GetStatus(unit, &s)) OnGroupFrame(s.nGroup, value);
  return 0;
}

int CSovBaseFrm::KillData() {
  OnKillData();
  return 1;
}

// The low byte may hold several single kinds, the high byte a time or 3D display that goes with
// one of them. Adding a high kind keeps just the lowest single kind: 0x0003 with 0x0100 gives
// 0x0101. Adding a single kind beside a high one replaces the other: 0x0101 with 0x0002 gives
// 0x0102; without a high one they add up: 0x0003 with 0x0004 gives 0x0007. A result without a bit
// of keeping becomes 0.
uint16_t CombineDisplayMask(uint16_t mask, uint16_t add, uint16_t remove, uint16_t keeping) {
  const unsigned first = lowestBit(mask & 0x00FF);
  const unsigned m = mask & ~static_cast<unsigned>(remove);
  unsigned result;
  if (add & 0xFF00) result = first | add;
  else if (add & 0x00FF) result = (m & 0xFF00) ? ((m & 0xFF00) | add) : (m | add);
  else result = m;
  if (!(result & keeping)) result = 0;
  return static_cast<uint16_t>(result);
}

uint16_t CSovBaseFrm::CalcDisplayMask(uint16_t mask, uint16_t add, uint16_t remove) {
  if (!control_) return mask;
  return CombineDisplayMask(mask, add, remove, KeepingKinds());
}

void CSovBaseFrm::ToggleDisplayKind(uint16_t kind) {
  if (!control_) return;
  uint16_t mask = control_->wDisplayMask;
  control_->wDisplayMask = (mask & kind) ? CalcDisplayMask(mask, 0, kind) : CalcDisplayMask(mask, kind, 0);
  ApplyKindMask();
}

void CSovBaseFrm::ToggleTimeView() { ToggleSpecialKind(0x100); }

void CSovBaseFrm::Toggle3DView() { ToggleSpecialKind(0x200); }

// Removing the whole high byte makes the time and 3D displays exclude each other: 0x0101 toggled
// with 0x0200 gives 0x0201, and toggled with 0x0100 it goes back to 0x0001.
void CSovBaseFrm::ToggleSpecialKind(uint16_t kind) {
  if (!control_) return;
  const uint16_t mask = control_->wDisplayMask;
  control_->wDisplayMask = CalcDisplayMask(mask, (mask & kind) ? 0 : kind, 0xFF00);
  ApplyKindMask();
}

// Brings the buttons in line with the mask and then builds the panes. Button 2205 stands for three
// kinds, 0x04, 0x08 and 0x10, so any of them presses it. With a high byte other than 0, 1 or 2 the
// time and 3D buttons are left as they are.
void CSovBaseFrm::ApplyKindMask() {
  const uint16_t mask = control_ ? control_->wDisplayMask : 0;
  CheckSelectButton(2201, (mask & 0x0001) != 0);
  CheckSelectButton(2203, (mask & 0x0002) != 0);
  CheckSelectButton(2205, (mask & 0x001C) != 0);
  switch (mask & 0xFF00) {
    case 0x0000: CheckSelectButton(2209, 0); CheckSelectButton(2211, 0); break;
    case 0x0100: CheckSelectButton(2209, 1); CheckSelectButton(2211, 0); break;
    case 0x0200: CheckSelectButton(2209, 0); CheckSelectButton(2211, 1); break;
    default: break;
  }
  SetDisplayMask(mask);
}

// Assigns rows from the top in a fixed order: single kinds, the comparison view, then a time or 3D
// view; whatever is left is cleared. row is the next free pane and is checked against views_
// before each use, so kinds beyond the last pane are not shown. Mask 0x0101 puts kind 1 in row 0
// and the time view in row 1.
BOOL CSovBaseFrm::SetDisplayMask(uint16_t mask) {
  CSovBaseApp* app = App();
  if (!app || !control_) return 0;
  control_->wDisplayMask = mask;
  focusedRow_ = 0;
  size_t row = ShowSingleKinds(control_, mask, app->GraphBinding(kGraph2D));
  if (control_->bDispCmpAna && row < views_.size()) {
    CSovBaseView* v = views_[row++];
    CreateViewData(control_, 0x80);
    v->SetViewData(FindViewData(control_, 0x80));
    v->DestroyGraph();
    v->ForgetBinding();
    v->ZeroAnalysis();
    // EqualizePanes counts the views that have data, so it has to follow SetViewData; called
    // earlier, it would leave this pane out of the division.
    EqualizePanes();
    v->BuildByKind();
    v->ShowCompareView();
  }
  for (uint16_t special : {uint16_t(0x100), uint16_t(0x200)}) {
    if (!(mask & special) || row >= views_.size()) continue;
    CSovBaseView* v = views_[row++];
    CreateViewData(control_, special);
    CSovMesGrpViewData* data = FindViewData(control_, special);
    const unsigned low = mask & 0xFF;
    // The view gets the full mask as its kind when exactly one single kind goes with it, so 0x0101
    // stays 0x0101, while 0x0103 gives 0.
    const uint16_t kind = static_cast<uint16_t>(oneBitIn(low) && low <= 0x10 ? mask : 0);
    const uint16_t before = v->Kind();
    v->SetViewData(data);
    v->CreateGraph(app->GraphBinding(special == 0x100 ? kGraph2D : kGraph3D), kind, 0);
    if (data && before != kind) v->CreateInfoBar(data);
    EqualizePanes();
    v->BuildByKind();
    v->UpdateData(0);
    // At most one special view is shown; if both bits are set, the time view is taken.
    break;
  }
  ClearRowsFrom(row);
  return UpdateCursorInfo();
}

// Gives each selected kind the next free pane and returns how many were used: mask 0x0005 fills
// rows 0 and 1 with kinds 1 and 4 and returns 2. The old kind and the presence of a bar are read
// before CreateGraph so that the information bar is made anew just when the kind has changed or
// there was none.
size_t CSovBaseFrm::ShowSingleKinds(CSovMesControl* control, uint16_t mask, CSovMesSbGraph* graph) {
  size_t row = 0;
  for (uint16_t kind : kSingleKinds) {
    if (!(mask & kind) || row >= views_.size()) continue;
    CSovBaseView* v = views_[row++];
    CreateViewData(control, kind);
    CSovMesGrpViewData* data = FindViewData(control, kind);
    const uint16_t before = v->Kind();
    const bool hadBar = v->InfoBar() != nullptr;
    v->SetViewData(data);
    v->CreateGraph(graph, kind, 0);
    if (data && (before != kind || !hadBar)) v->CreateInfoBar(data);
    if (EqualizesEachView()) EqualizePanes();
    if (data) data->DeleteList(data->frames, 0);
    v->BuildByKind();
    v->UpdateData(1);
    v->UpdateSpectrumInfo();
  }
  return row;
}

// Takes graph and data away from the unused panes. Without data they no longer count in
// EqualizePanes and collapse.
void CSovBaseFrm::ClearRowsFrom(size_t row) {
  for (; row < views_.size(); ++row) {
    views_[row]->DestroyGraph();
    views_[row]->SetViewData(nullptr);
  }
  if (EqualizesEachView()) EqualizePanes();
}

void CSovBaseFrm::UpdateAllViews() {
  for (CSovBaseView* v : views_) v->BuildByKind();
}

BOOL CSovBaseFrm::SetDataBarScroll(int position) {
  if (!dataBar_) return 0;
  dataBar_->SetPosition(position);
  return 1;
}

void CSovBaseFrm::RedrawViews() {
  for (CSovBaseView* v : views_) v->UpdateInfoByKind();
}

// Goes by the bits of the mask rather than by the panes, so views whose kind is not in the mask
// are left alone.
void CSovBaseFrm::RefreshKindViews() {
  if (!control_) return;
  for (unsigned bit = 1; bit <= 0x8000; bit <<= 1)
    if (control_->wDisplayMask & bit)
      if (CSovBaseView* v = GetViewByKind(static_cast<uint16_t>(bit))) v->UpdateData(0);
}

void CSovBaseFrm::ResetView(int index) {
  if (CSovBaseView* v = GetView(index)) v->ClearGraph(0);
}

void CSovBaseFrm::ResetAllViews() {
  for (int i = 0; i < static_cast<int>(views_.size()); ++i) ResetView(i);
}

// Adds the text to the list of the time view's information bar and returns its index there, or -1
// when no such view or bar is shown. Longer text is cut to 127 bytes.
int CSovBaseFrm::SendGraphText(const char* text) {
  CSovBaseView* time = GetViewByKind(0x100);
  CSovInfoBar* bar = time ? time->InfoBar() : nullptr;
  if (!bar || !text) return -1;
  std::string t(text);
  if (t.size() > 127) t.resize(127);
  return bar->AddComboString(1801, t.c_str());
}

BOOL CSovBaseFrm::StartMeasurement(uint16_t kinds, uint16_t type) {
  CSovBaseApp* app = App();
  return app && control_ ? app->StartMeasurement(0, hwnd_, kinds, type) : 0;
}

void CSovBaseFrm::StopMeasurement() {
  if (CSovBaseApp* app = App()) app->StopMeasurement(0, hwnd_);
}

BOOL CSovBaseFrm::IsSendToCompareChecked() { return dataBar_ ? dataBar_->IsSendToCompareChecked() : 0; }

BOOL CSovBaseFrm::ClearAllViewData() {
  for (CSovBaseView* v : views_)
    if (CSovMesGrpViewData* d = v->ViewData()) {
      d->DeleteList(d->lines, 1);
      d->DeleteList(d->frames, 1);
      d->Reset();
    }
  return 1;
}

// A click while any measurement runs means stop. Otherwise the click has already pressed the
// checkable button, so a failed start has to raise it again; after a good start it stays pressed
// until UpdateMeasureButtons clears it.
void CSovBaseFrm::OnMeasure() {
  if (!control_) return;
  if (control_->wMeasureState != 0) {
    StopMeasurement();
    return;
  }
  if (!StartMeasurement(kKindsAll, kTypeSingle)) CheckMeasureButton(2101, 0);
}

void CSovBaseFrm::OnMonitor() {
  if (!control_) return;
  if (control_->wMeasureState != 0) {
    StopMeasurement();
    return;
  }
  if (!StartMeasurement(kKindsAll, kTypeLive)) CheckMeasureButton(2103, 0);
}

// Reference measurements run with a repeat count of 1 on the second unit. The unit's own count is
// kept in savedReferenceCount_ before it is overwritten, and OnMeasureEndMessage gives it back
// after a normal end.
void CSovBaseFrm::OnReference() {
  if (!control_) return;
  if (control_->wMeasureState != 0) {
    StopMeasurement();
    return;
  }
  const int unit = control_->GetSecondUnit();
  savedReferenceCount_ = CallHost(OPMCMD_PARAM_GETCOUNT, nullptr, unit, 0);
  const int changed = CallHost(OPMCMD_PARAM_SETCOUNT, nullptr, unit, 1);
  const BOOL started = StartMeasurement(kKindsReference, kTypeSingle);
  if (!started) {
    // Nothing runs: the unit gets its own repeat count back and the button pops up.
    if (unit > 0) CallHost(OPMCMD_PARAM_SETCOUNT, nullptr, unit, savedReferenceCount_);
    CheckMeasureButton(2105, 0);
    UpdateMeasureButtons();
  } else if (changed == 0) {
    CheckMeasureButton(2105, 0);
  }
}

// The request goes to the first unit, and not while the module still holds a measurement status.
void CSovBaseFrm::OnDark() {
  if (!module_ || !control_) return;
  if (module_->GetStatusCount() > 0) {
    CheckMeasureButton(2107, 0);
    return;
  }
  CallHost(kHostDarkMes, nullptr, control_->GetFirstUnit(), 0);
}

void CSovBaseFrm::OnClearFileNumber() {
  if (module_ && module_->pSetting) module_->pSetting->nSampleNo = 0;
  if (dataBar_) dataBar_->SetSampleNumber(0);
}

void CSovBaseFrm::OnToolCommand(UINT id) {
  switch (id) {
    case 2001: OnZoom(); break;
    case 2002: OnUnzoom(); break;
    case 2019: OnPrint(); break;
    case 2003: OnInformation(); break;
    case 2004: OnShowLabel(); break;
    case 2005: OnShowGrid(); break;
    case 2006: OnShowCursor(); break;
    case 2007: OnFitCursor(); break;
    case 2008: OnChooseData(); break;
    case 2009: OnKillData(); break;
    case 2010: OnUp(); break;
    case 2011: OnDown(); break;
    case 2012: OnLeft(); break;
    case 2013: OnRight(); break;
    case 2014: OnPlotOptions(); break;
    case 2015: OnDeltaLambda(); break;
    case 2016: OnSmoothing(); break;
    case 2017: OnDifferentiation(); break;
    case 2018: OnParameters(); break;
    default: break;
  }
}

// Each handler answers to a pair of numbers, so the even one next to a button's own number runs
// the same command.
void CSovBaseFrm::OnMeasureCommand(UINT id) {
  switch (id) {
    case 2101: case 2102: OnMeasure(); break;
    case 2103: case 2104: OnMonitor(); break;
    case 2105: case 2106: OnReference(); break;
    case 2107: case 2108: OnDark(); break;
    case 2109: case 2110: OnSetup(); break;
    default: break;
  }
}

void CSovBaseFrm::OnSelectCommand(UINT id) {
  switch (id) {
    case 2201: case 2202: ToggleData(); break;
    case 2203: case 2204: ToggleReference(); break;
    case 2205: case 2206: ToggleResult(); break;
    case 2207: case 2208: ToggleAbsorbance(); break;
    case 2209: case 2210: ToggleTimeView(); break;
    case 2211: case 2212: Toggle3DView(); break;
    default: break;
  }
}

// Single entry for commands from the tool bar, the measure and select bars and WM_COMMAND. Apart
// from 1602 the hundreds of the number choose the group, so a new command has to get a number
// within the range of its group.
void CSovBaseFrm::OnCommand(UINT id) {
  if (id == 1602) OnClearFileNumber();
  else if (id >= 2000 && id <= 2099) OnToolCommand(id);
  else if (id >= 2100 && id <= 2199) OnMeasureCommand(id);
  else if (id >= 2200 && id <= 2299) OnSelectCommand(id);
}

// The pointer leads into the view data and is valid only as long as that data exists; it is null
// when the kind has none.
CSovMesGraphParameter* CSovBaseFrm::KindParam(uint16_t kind) {
  CSovMesGrpViewData* d = FindViewData(control_, kind);
  return d ? &d->param : nullptr;
}

// Takes the tool button states from the data of kind 1, whichever kinds are shown. Without that
// data all buttons keep their state.
void CSovBaseFrm::UpdateChooseButton() {
  CSovMesGrpViewData* d = control_ ? FindViewData(control_, 1) : nullptr;
  if (!d) return;
  // A measurement's end or a file opened gave the group's permission of re-binning.
  if (const int allowed = control_->TakeDeltaLambdaAllowed(); allowed >= 0)
    for (uint16_t kind : {1, 2, 4, 8, 16})
      if (CSovMesGrpViewData* e = FindViewData(control_, kind)) e->param.nDeltaLambda = allowed;
  // The button shows whether the current frame has flags; if the frame is not stored, its last
  // state stays.
  if (d->GetFrameData(control_->nCurrentFrame)) CheckToolButton(2008, GetFrameFlags(control_, control_->nCurrentFrame) != 0);
  const CSovMesGraphParameter& p = d->param;
  EnableToolButton(2015, p.nDeltaLambda);
  CheckToolButton(2001, p.nZoomTracker);
  CheckToolButton(2003, p.nInfoPanel);
  CheckToolButton(2004, p.nLabels);
  CheckToolButton(2005, p.nGrid);
  CheckToolButton(2006, p.nCursors);
}

void CSovBaseFrm::ResetDataBar() {
  if (dataBar_) dataBar_->Reset();
}

// First shows the buttons the module supports, then sets them by the measurement state. While one
// runs, all are disabled except the one that started it, which takes the stop text.
void CSovBaseFrm::UpdateMeasureButtons() {
  if (!module_ || !control_ || !measureBar_) return;
  const int a = control_->GetFirstUnit(), b = control_->GetSecondUnit();
  const bool any = a > 0 || b > 0;
  const int caps[5] = {module_->bCanMeasure, module_->bCanMonitor, module_->bCanReference, module_->bCanDark,
                       module_->bCanSetup};
  for (int k = 0; k < 5; ++k) ShowMeasureButton(static_cast<int>(kMeasureIds[k]), caps[k]);
  if (!(a > 0 && b > 0))
    for (UINT id : kMeasureIds) EnableMeasureButton(static_cast<int>(id), 0);
  const std::string& stop = LoadFrameworkString(2111);
  switch (control_->wMeasureState) {
    case kTypeSingle:
      for (UINT id : kMeasureIds) EnableMeasureButton(static_cast<int>(id), 0);
      // A single measurement may come from Measure or Reference; the kind bit 0x0001 tells them
      // apart and decides which button becomes the stop button.
      if (control_->wMeasureKinds & 0x0001) {
        EnableMeasureButton(2101, 1);
        measureBar_->SetControlString(2101, 0, stop.c_str());
      } else {
        EnableMeasureButton(2105, 1);
        measureBar_->SetControlString(2105, 0, stop.c_str());
      }
      break;
    case kTypeLive:
      for (UINT id : kMeasureIds) EnableMeasureButton(static_cast<int>(id), 0);
      EnableMeasureButton(2103, 1);
      measureBar_->SetControlString(2103, 0, stop.c_str());
      break;
    default:
      // At rest the first four buttons need at least one unit, while Setup is enabled without any.
      // Just the first three can have carried the stop text, so just their captions are put back.
      for (int k = 0; k < 4; ++k) {
        EnableMeasureButton(static_cast<int>(kMeasureIds[k]), any);
        CheckMeasureButton(static_cast<int>(kMeasureIds[k]), 0);
      }
      EnableMeasureButton(2109, 1);
      for (int k = 0; k < 3; ++k) measureBar_->SetControlText(kMeasureIds[k], 0, kMeasureIds[k]);
      break;
  }
}

// The views are rebuilt from the mask before the measure buttons are set; Create uses the same
// order for its first display.
void CSovBaseFrm::RecalcAndUpdate() {
  UpdateChooseButton();
  ResetDataBar();
  ApplyKindMask();
  UpdateMeasureButtons();
}

void CSovBaseFrm::OnMeasureStart(uint16_t type) {
  UpdateAllViews();
  RecalcAndUpdate();
}

void CSovBaseFrm::OnMeasureEnd(uint16_t type) {
  RecalcAndUpdate();
  RefreshKindViews();
}

// A live measurement refreshes the views alone, a single one also resets the data bar. In any
// other state, such as after the end, a late frame message changes nothing.
void CSovBaseFrm::UpdateByType(uint16_t type) {
  if (type != kTypeSingle && type != kTypeLive) return;
  RefreshKindViews();
  if (type == kTypeSingle) ResetDataBar();
}

LRESULT CSovBaseFrm::OnFrameReady(WPARAM, LPARAM) {
  SetDrawing(true);
  if (control_) UpdateByType(control_->wMeasureState);
  SetDrawing(false);
  return 0;
}

LRESULT CSovBaseFrm::OnMeasureEndMessage(WPARAM, LPARAM) {
  if (!control_) return 0;
  // A window measured by two units ends when the last of them has ended.
  if (module_)
    for (const auto& s : module_->Statuses())
      if (s.hWnd == hwnd_) return 0;
  // exchange reads and clears in one step, so the values belong to the measurement that has just
  // ended. The state has to be 0 before OnMeasureEnd, because UpdateMeasureButtons reads it there
  // and would otherwise keep the stop button.
  const uint16_t state = control_->wMeasureState.exchange(0);
  const uint16_t kinds = control_->wMeasureKinds.exchange(0);
  OnMeasureEnd(state);
  const int reference = control_->GetSecondUnit();
  // Undoes the count of 1 set by OnReference; other kinds of measurement have not changed it.
  if (kinds == kKindsReference && reference > 0)
    CallHost(OPMCMD_PARAM_SETCOUNT, nullptr, reference, savedReferenceCount_);
  if (state == kTypeSingle && module_ && module_->IsCallBeep()) PlayBeep(-1, 3200, 100);
  return 0;
}

LRESULT CSovBaseFrm::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SOVMES_FRAMEREADY: return OnFrameReady(wParam, lParam);
    case WM_SOVMES_MEASUREEND: return OnMeasureEndMessage(wParam, lParam);
    case platform::WM_CLOSE: OnCloseRequest(); return 0;
    case platform::WM_MDIACTIVATE:
      // WM_MDIACTIVATE carries the window being activated in lParam and the one losing activation
      // in wParam, so the host gets 1 for gaining the focus and 0 for losing it.
      if (static_cast<HWND>(lParam) == hwnd_) CallHost(kHostFocus, nullptr, static_cast<int>(hwnd_), 1);
      else if (static_cast<HWND>(wParam) == hwnd_) CallHost(kHostFocus, nullptr, static_cast<int>(hwnd_), 0);
      return 0;
    case platform::WM_COMMAND: OnCommand(platform::lowWord(wParam)); return 0;
    default: return 0;
  }
}

void CSovBaseFrm::focusInEvent(QFocusEvent* e) {
  QMainWindow::focusInEvent(e);
  CallHost(kHostFocus, nullptr, static_cast<int>(hwnd_), 1);
}

// Runs once, however often closing is asked for. The application removes the window's entry first
// and the host is told afterwards with the same rectangle, which is all zeros if nothing filled
// it.
void CSovBaseFrm::NotifyDestroyWnd() {
  if (notified_) return;
  notified_ = true;
  RECT rect{0, 0, 0, 0};
  if (CSovBaseApp* app = App(); app && module_) app->DestroyUI(module_->nModuleNumber, hwnd_, &rect);
  CallHost(kHostDestroyWnd, &rect, static_cast<int>(hwnd_), 0);
}

// Measures the surrounding MDI subwindow if there is one, since its frame is what the user moves.
// The position is converted through global coordinates when the module's parent window is not the
// direct parent.
BOOL CSovBaseFrm::GetPlacement(RECT* rect) const {
  if (!rect) return 0;
  const QWidget* outer = this;
  if (QWidget* p = parentWidget(); p && p->inherits("QMdiSubWindow")) outer = p;
  QRect r = outer->frameGeometry();
  QWidget* host = module_ ? platform::windowWidget(module_->hParentWnd) : nullptr;
  QWidget* parent = outer->parentWidget();
  if (host && parent && parent != host) {
    const QPoint topLeft = host->mapFromGlobal(parent->mapToGlobal(r.topLeft()));
    r.moveTopLeft(topLeft);
  }
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return 1;
}

// OnCloseRequest sets closing_ before it notifies the application, so a close that comes back from
// there ends here.
void CSovBaseFrm::CloseByModule() {
  if (closing_) return;
  WindowProc(platform::WM_CLOSE, 0, 0);
}

// Refuses with false while a measurement runs. The notification comes first, while control_ is
// still set; then the data is released and the pointers cleared, so that later calls see a window
// without a control.
bool CSovBaseFrm::OnCloseRequest() {
  if (control_ && control_->wMeasureState != 0) return false;
  closing_ = true;
  NotifyDestroyWnd();
  // The module has removed the control: nothing reaches it until the window is gone.
  hide();
  if (control_) ReleaseViewData(control_);
  control_ = nullptr;
  document_ = CSovBaseDoc{};
  // The graphs go now, while their graph modules are loaded: the module may free them
  // (closing) before the window itself is deleted.
  for (size_t i = 0; i < views_.size(); ++i) {
    views_[i]->DestroyGraph();
    // Attaching again with a null control takes the old pointer away from the view, which lives on
    // until the window is deleted.
    views_[i]->Attach(this, module_, nullptr, static_cast<int>(i));
  }
  // Deletion waits for the event loop, so WindowProc, closeEvent and their callers can still
  // return through this object.
  deleteLater();
  return true;
}

// The event is refused so that Qt does not close the window itself; OnCloseRequest decides and
// does the hiding and deleting.
void CSovBaseFrm::closeEvent(QCloseEvent* e) {
  e->ignore();
  OnCloseRequest();
}

// Raises the stored number and returns the one to show: 41 gives 42. From 10000 on it shows 0,
// which keeps it within the four digits of the file names. A negative counter empties the field
// instead.
int CSovBaseFrm::NextFileNumber() {
  int shown = 0;
  if (module_ && module_->pSetting) {
    int counter = ++module_->pSetting->nSampleNo;
    if (counter >= 10000) shown = 0;
    else shown = counter;
    if (dataBar_) {
      if (counter < 0) dataBar_->ShowSampleNumberText("");
      else dataBar_->SetSampleNumber(shown);
    }
  } else if (dataBar_) {
    dataBar_->SetSampleNumber(0);
  }
  return shown;
}

int CSovBaseFrm::GetFileNumber() { return dataBar_ ? dataBar_->GetSampleNumber() : 0; }

int CSovBaseFrm::GetSampleName(char* buffer, int size) {
  if (!buffer) return -1;
  return dataBar_ ? dataBar_->GetSampleName(buffer, size) : -1;
}

// Puts sample name, four-digit number and, if the module has several units, the first unit
// together: "Probe", 7 and unit 1 give "Probe0007_1". The result goes with the save folder into
// strFilePath; without settings the current folder is used.
int CSovBaseFrm::MakeAutoFileName() {
  char sample[520] = {};
  if (dataBar_) dataBar_->GetSampleName(sample, sizeof sample);
  std::string name = platform::strformatC("%s%04d", sample, GetFileNumber());
  if (module_ && module_->nUnitCount > 1 && control_) name += platform::strformatC("_%01d", control_->GetFirstUnit());
  if (control_) {
    if (module_ && module_->pSetting) {
      std::string folder = module_->pSetting->strSaveDirectory;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      control_->strFilePath = platform::strformatC("%s/%s", folder.c_str(), name.c_str());
    } else {
      control_->strFilePath = platform::strformatC("./%s", name.c_str());
    }
  }
  SetDataBarTitle(name.c_str());
  return 1;
}

// Builds the path from folder, sample name and number without the unit suffix. A path that does
// not fit with its terminator is not cut: with size 10 a path of 10 characters returns 0 and
// leaves the buffer untouched. Otherwise the length is returned.
int CSovBaseFrm::GetFileName(char* buffer, int size) {
  if (!buffer) return 0;
  char sample[256] = {};
  if (dataBar_) dataBar_->GetSampleName(sample, sizeof sample);
  std::string folder = module_ && module_->pSetting ? module_->pSetting->strSaveDirectory : std::string();
  const bool ends = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  std::string name = platform::strformatC(ends ? "%s%s%04d" : "%s/%s%04d", folder.c_str(), sample, GetFileNumber());
  if (size <= 0 || name.size() >= static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return static_cast<int>(name.size());
}

// Splits a path back into the fields of the data bar: "/data/Probe0007.dat" gives folder, sample
// name "Probe" and number 7. Only the last extension is removed. A name shorter than four
// characters leaves the bar as it is, though the folder is still stored.
int CSovBaseFrm::SetFileName(const char* path, int size) {
  if (!path || !*path || size < 1) return 0;
  // strnlen stops at size, so the path does not have to be terminated within it.
  std::string p(path, strnlen(path, static_cast<size_t>(size)));
  std::string folder(platform::folderPart(p));
  std::string file(platform::fileNamePart(p));
  size_t dot = file.rfind('.');
  std::string name = dot == std::string::npos ? file : file.substr(0, dot);
  if (control_) control_->strFolder = folder;
  if (name.size() >= 4 && dataBar_) {
    std::string digits = name.substr(name.size() - 4);
    dataBar_->SetSampleNumber(static_cast<int>(std::strtol(digits.c_str(), nullptr, 10)));
    dataBar_->SetSampleName(name.substr(0, name.size() - 4).c_str());
  }
  return 1;
}

void CSovBaseFrm::SetDataBarTitle(const char* text) {
  // The shipped data bars have no caption field (1500).
  (void)text;
}

int CSovBaseFrm::GetSampleText(char* buffer, int size) { return -1; }

// A window with a first unit keeps its own title; the text then goes to the data bar alone.
void CSovBaseFrm::SetTitleText(const char* text) {
  if (!control_ || control_->GetFirstUnit() <= 0) SetWindowTitle(text);
  SetDataBarTitle(text);
}

BOOL CSovBaseFrm::SetWindowTitle(const char* text) {
  if (!text) return 0;
  setWindowTitle(QString::fromUtf8(text));
  // When the frame sits inside another placed widget, the visible title belongs to that one, so it
  // gets the same text.
  if (QWidget* placed = platform::placedWidget(this); placed != this) placed->setWindowTitle(windowTitle());
  return 1;
}

void CSovBaseFrm::SetDataCount(int n) {
  if (dataBar_) dataBar_->SetCount(n);
}
void CSovBaseFrm::SetDataPosition(int position) {
  if (dataBar_) dataBar_->SetPosition(position);
}
// Returns -1 without a data bar; maximum is then not written.
int CSovBaseFrm::GetDataPosition(int* maximum) { return dataBar_ ? dataBar_->GetScrollPosition(maximum) : -1; }

}  // namespace orvex::framework
