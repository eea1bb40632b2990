/*
 * Builds and drives a pop-up window that shows one data kind at a time, as a graph above a value
 * grid. Button presses, window messages and the graph view's call-backs end in three refresh
 * routines: SetDisplayKind reloads a kind completely, UpdateGraphView redraws the curves and
 * rebuilds the list, and UpdateGridView refreshes cursors and values. The comparison manager owns
 * the entries that both panes show, so the curves are cleared before it rebuilds them and drawn
 * again afterwards. The bars and panes have to exist before a command runs.
 */
#include "framework/compare/compare_frm.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <cstring>
#include <ctime>

#include "framework/core/model.h"
#include "framework/dialogs/graph_dlg.h"
#include "framework/dialogs/small_dialogs.h"
#include "framework/window/sovbasefrm.h"
#include "platform/window.h"

namespace orvex::framework {

namespace {

struct IdText {
  int id;
  const char* english;
  const char* japanese;
};

// Tool bar: "status\ntool tip"; select bar: the button text (Japanese id, English id + 1).
const IdText kTexts[] = {
    {2001, "Zoom\nZoom", "ズーム\nズーム"},
    {2002, "Unzoom\nUnzoom", "ズーム解除\nズーム解除"},
    {2003, "Information??\nInformation", "情報\n情報"},
    {2004, "Show Label\nLabel", "ラベル表示\nラベル"},
    {2005, "Show Grid\nGrid", "グリッド表示\nグリッド"},
    {2006, "Show Cursor\nCursor", "カーソル表示\nカーソル"},
    {2007, "FitCursor\nFit Cursor", "カーソル調整\nカーソル調整"},
    {2008, "Chose Data\nSelectData", "データ選択\nデータ選択"},
    {2009, "Kill Data\nKillData", "データ削除\nデータ削除"},
    {2010, "Up\nUp", "上\n上"},
    {2011, "Down\nDown", "下\n下"},
    {2012, "Left\nLeft", "左\n左"},
    {2013, "Right\nRight", "右\n右"},
    {2014, "Plot Options\nDrawAttrib", "描画属性\n描画属性"},
    {2015, "DeltaLambda\nDeltaLambda", "デルタラムダ\nデルタラムダ"},
    {2016, "Smooshing\nSmoothing", "スムージング\nスムージング"},
    {2017, "Differentiation\nDifferentation", "微分\n微分"},
    {2018, "Parameters\nParameters", "パラメータ\nパラメータ"},
    {2019, "Print\nPrint", "印刷\n印刷"},
    {2201, "Data", "データ"},
    {2203, "Reference", "リファレンス"},
    {2205, "Result", "結果"},
    {2207, "Absorbance", "吸光度"},
};

// The tool bar's buttons in order; 0 a separator.
const int kToolOrder[] = {2001, 2002, 0, 2019, 0, 2003, 2004, 2005, 2006, 2007, 0, 2008, 2009, 0,
                          2010, 2011, 2012, 2013, 0, 2014, 0, 2015, 0, 2016, 2017, 2018};
// The position here is also the capability number given to SupportsKind and the bit number in
// kindMask: index 2 is id 2205, capability 2 and mask bit 4.
constexpr UINT kSelectIds[4] = {2201, 2203, 2205, 2207};
// 2100 lies outside both id ranges that WindowProc dispatches (2000-2099 and 2200-2299), so a
// command with this id has no effect.
constexpr UINT kSelectLastSlot = 2100;
const WORD kSelectKinds[4] = {1, 2, 4, 16};

}  // namespace

std::string compareText(int id, platform::Language language) {
  for (const auto& t : kTexts)
    if (t.id == id) return language == platform::Language::Japanese ? t.japanese : t.english;
  return {};
}

// The delegated constructor has already registered the handle and filled in the dialog hooks, so
// everything CreateClient builds can use them.
CCompareFrm::CCompareFrm(CCompareHost* host, CCompareMng* mng, CSovMesSbGraph* graph, platform::Language language)
    : CCompareFrm(host, mng, graph, language, Deferred{}) {
  CreateClient();
}

CCompareFrm::CCompareFrm(CCompareHost* host, CCompareMng* mng, CSovMesSbGraph* graph, platform::Language language,
                         Deferred)
    : host_(host), mng_(mng), graph_(graph), language_(language) {
  // Closing deletes the object, so a frame has to be made with new, and the host must drop its
  // pointer when ComparisonClosed is called.
  setAttribute(Qt::WA_DeleteOnClose);
  // The handler captures this, which ties the registration to the object's lifetime; the
  // destructor ends it.
  hwnd_ = platform::registerWindow(this, [this](HWND, UINT m, WPARAM w, LPARAM l) { return WindowProc(m, w, l); });
  // The style is written back only after OK. On cancel the caller's copy keeps its values and
  // false tells it to stop.
  plotOptionsDialog = [this](tagSOVMES_PLOT_ATTRIB& s) {
    CSovBaseAttributeDlg dlg(this);
    dlg.SetAttribute(&s);
    if (dlg.DoModal() != IDC_OK) return false;
    dlg.GetAttribute(&s);
    return true;
  };
  parametersDialog = [this](double& width, double& order) {
    CSovBaseDoParamDlg dlg(this);
    dlg.m_dSmoothCoef = width;
    dlg.m_dDiffCoef = order;
    if (dlg.DoModal() != IDC_OK) return false;
    width = dlg.m_dSmoothCoef;
    order = dlg.m_dDiffCoef;
    return true;
  };
  // x is null when the display kind has no entry; the dialog then gets no scale values to offer.
  // SaveToViewData runs only after OK.
  graphSetupDialog = [](QWidget* parent, CSovMesGraphParameter& param, const std::vector<double>* x) {
    CSovBaseGraphDlg dlg(parent);
    dlg.LoadFromViewData(&param);
    if (x && !x->empty()) {
      const int n = static_cast<int>(x->size());
      dlg.FillScaleValues(x->data(), n, n);
    }
    if (dlg.DoModal() != IDC_OK) return false;
    dlg.SaveToViewData(&param);
    return true;
  };
}

// UpdateButtons has to come last: it reaches SetDisplayKind, which uses both panes and sets the
// state of buttons on both bars.
void CCompareFrm::CreateClient() {
  createToolBar();
  CreateSelectBar();
  statusBar()->showMessage(QString());
  OnCreateClient();
  UpdateButtons();
}

void CCompareFrm::OnCreateClient() { InstallPanes(new CCompareView(nullptr), new CGridView(nullptr)); }

// Takes two panes made without a parent. The splitter becomes their parent and the window the
// splitter's, so Qt deletes them along with the frame.
void CCompareFrm::InstallPanes(CCompareView* graph, CGridView* grid) {
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setChildrenCollapsible(false);
  graphView_ = graph;
  gridView_ = grid;
  gridView_->SetManager(mng_);
  splitter_->addWidget(graphView_);
  splitter_->addWidget(gridView_);
  setCentralWidget(splitter_);
  // A drag goes through the message queue instead of straight to the refresh, so a burst of mouse
  // moves costs one update.
  graphView_->onCursorDrag = [this](WPARAM w, LPARAM l) { PostCursorMove(w, l); };
  graphView_->onDoubleClick = [this] { OnGraphSetup(nullptr); };
  // Both panes must look at the same view data; SetDisplayKind later replaces the pointer in both
  // together.
  if (mng_) {
    CCompareViewData* vd = mng_->FindViewData(mng_->DisplayKind());
    graphView_->SetViewData(vd);
    gridView_->SetViewData(vd);
  }
}

CCompareFrm::~CCompareFrm() { platform::unregisterWindow(hwnd_); }

CCompareFrm* CCompareFrm::Open(QWidget* hostWindow, CCompareHost* host, CCompareMng* mng, CSovMesSbGraph* graph,
                               platform::Language language) {
  return Open(hostWindow, new CCompareFrm(host, mng, graph, language));
}

// Returns the frame it was given, or null for null. Changing the parent and flags hides a widget
// in Qt, so that step precedes show, and EqualizePanes follows show because it divides the
// splitter's actual height.
CCompareFrm* CCompareFrm::Open(QWidget* hostWindow, CCompareFrm* f) {
  if (!f) return nullptr;
  CCompareMng* mng = f->mng_;
  // A pop-up owned by the host's window, without a maximize box.
  f->setParent(hostWindow, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint);
  // The default rectangle of an overlapped window, then 60 % of its width and height.
  const QRect r = platform::defaultWindowRect(hostWindow);
  // Position is kept and the size scaled in integers: a default rectangle of 1000 x 700 gives 600
  // x 420.
  f->setGeometry(r.x(), r.y(), r.width() * 60 / 100, r.height() * 60 / 100);
  f->show();
  f->EqualizePanes();
  f->SetDisplayKind(mng ? mng->DisplayKind() : 1, FALSE);
  platform::bringToFront(f);
  return f;
}

// Each action carries its command id as its object name; findAction depends on that to reach a
// button by number.
void CCompareFrm::createToolBar() {
  toolBar_ = addToolBar(QString());
  toolBar_->setObjectName(QString::number(kCompareToolBarId));
  toolBar_->setMovable(false);
  for (int id : kToolOrder) {
    if (!id) {
      toolBar_->addSeparator();
      continue;
    }
    std::string t = compareText(id, language_);
    // Id 2008 splits into the status text "Chose Data" and "SelectData", which serves as caption
    // and tool tip. Without a line feed, find gives npos, npos + 1 wraps to 0, and the whole text
    // is used for both parts.
    size_t nl = t.find('\n');
    QAction* a = toolBar_->addAction(QString::fromStdString(t.substr(nl + 1)));
    a->setObjectName(QString::number(id));
    a->setStatusTip(QString::fromStdString(t.substr(0, nl)));
    a->setToolTip(QString::fromStdString(t.substr(nl + 1)));
    bool checkable = id == 2001 || id == 2003 || id == 2004 || id == 2005 || id == 2006 || id == 2016 || id == 2017;
    a->setCheckable(checkable);
    connect(a, &QAction::triggered, this, [this, id, a] {
      // Qt has already flipped the mark when triggered arrives. Flipping it back leaves the
      // parameter field in charge, so a command that finds no parameters leaves the button as it
      // was.
      if (a->isCheckable()) a->setChecked(!a->isChecked());  // the command sets the check state
      OnToolCommand(static_cast<UINT>(id));
    });
  }
}

void CCompareFrm::CreateSelectBar() {
  CreateSelectBarSlots({kSelectIds[0], kSelectIds[1], kSelectIds[2], kSelectIds[3], kSelectLastSlot});
}

void CCompareFrm::CreateSelectBarSlots(const std::vector<UINT>& slotIds, unsigned kindMask) {
  addToolBarBreak();
  // A press takes the same road as a WM_COMMAND sent from elsewhere, so WindowProc's range check,
  // or an override of it, sees both.
  selectBar_ = new CCustomToolBar(this, kCompareSelectBarId, [this](UINT id) {
    platform::sendMessage(hwnd_, platform::WM_COMMAND, platform::commandWParam(id, 0), 0);
  });
  selectBar_->setMovable(false);
  selectBar_->SetButtonHeight(20);
  addToolBar(selectBar_);
  selectBar_->SetButtons(slotIds);
  for (int i = 0; i < 4; ++i) {
    // Mask and host must both allow a button; without a host the mask alone decides. A mask of 0x5
    // would offer 2201 and 2205 at most.
    if (!(kindMask & (1u << i)) || (host_ && !host_->SupportsKind(i))) continue;
    hostSelectButton(kSelectIds[i], compareText(kSelectIds[i], language_));
  }
}

QPushButton* CCompareFrm::AddSelectButton(int id, const std::string& text) {
  if (!selectBar_ || id <= 0) return nullptr;
  // The last slot stays an empty button: a button beyond the free slots gets its own.
  const int next = selectBar_->HostedCount();
  // With five slots and four buttons hosted, 4 + 1 >= 5 asks for a new slot at index max(4, 4) =
  // 4, just ahead of the empty last one. With three hosted, 3 + 1 < 5 and a free slot is used.
  if (next + 1 >= selectBar_->SlotCount() &&
      !selectBar_->InsertSlot(std::max(next, selectBar_->SlotCount() - 1), static_cast<UINT>(id)))
    return nullptr;
  return hostSelectButton(static_cast<UINT>(id), text);
}

BOOL CCompareFrm::AddSelectGap() { return selectBar_ ? selectBar_->AddControl("", 0, 0) : 0; }

QPushButton* CCompareFrm::hostSelectButton(UINT id, const std::string& text) {
  if (!selectBar_->AddControl(text.c_str(), id, 80)) return nullptr;
  QPushButton* b = selectBar_->GetControl(id, 0);
  // Named by its id, so that code without the frame's type finds it among the children.
  if (b) b->setObjectName(QString::number(id));
  return b;
}

// Gives null for a missing bar or an unknown id, which is why the helpers below accept any id.
// Separators carry no id as their name and so do not match.
static QAction* findAction(QToolBar* bar, int id) {
  if (!bar) return nullptr;
  for (QAction* a : bar->actions())
    if (a->objectName() == QString::number(id)) return a;
  return nullptr;
}

void CCompareFrm::EnableToolButton(int id, BOOL on) {
  if (QAction* a = findAction(toolBar_, id)) a->setEnabled(on);
}
// setChecked does not emit triggered, so bringing a button in line with its field cannot run the
// command again.
void CCompareFrm::CheckToolButton(int id, BOOL on) {
  if (QAction* a = findAction(toolBar_, id)) a->setChecked(on);
}
bool CCompareFrm::IsToolButtonChecked(int id) const {
  QAction* a = findAction(toolBar_, id);
  return a && a->isChecked();
}
bool CCompareFrm::IsToolButtonEnabled(int id) const {
  QAction* a = findAction(toolBar_, id);
  return a && a->isEnabled();
}

// The id is tested before the cast, since a negative one would turn into a large unsigned number.
QPushButton* CCompareFrm::SelectButton(int id) const {
  return selectBar_ && id > 0 ? selectBar_->GetControl(static_cast<UINT>(id), 0) : nullptr;
}
void CCompareFrm::EnableSelectButton(int id, BOOL on) {
  if (QPushButton* b = SelectButton(id)) b->setEnabled(on);
}
// Qt ignores setChecked on a button that is not checkable, so the order of the two calls matters.
// Switching off also removes checkability, so a click alone cannot latch an unselected kind.
void CCompareFrm::CheckSelectButton(int id, BOOL on) {
  QPushButton* b = SelectButton(id);
  if (!b) return;
  b->setCheckable(on);  // push-like check box while pressed
  b->setChecked(on);
}
bool CCompareFrm::IsSelectButtonChecked(int id) const {
  QPushButton* b = SelectButton(id);
  return b && b->isChecked();
}

BOOL CCompareFrm::PostFrameReady(WPARAM wParam, LPARAM lParam) {
  return platform::postMessage(hwnd_, WM_SOVMES_FRAMEREADY, wParam, lParam) ? TRUE : FALSE;
}

BOOL CCompareFrm::PostMeasureEnd(WPARAM wParam, LPARAM lParam) {
  return platform::postMessage(hwnd_, WM_SOVMES_MEASUREEND, wParam, lParam) ? TRUE : FALSE;
}

WORD CCompareFrm::NormalizeKindMask(WORD kinds, WORD add, WORD remove) { return CombineDisplayMask(kinds, add, remove); }

// Success of the label lookup is the whole test; the label text itself is dropped.
int CCompareFrm::CheckInfoCode(int code) {
  char label[64] = {};
  return CSovUtility::GetLabel(code, label, sizeof label) ? code : -1;
}

// QSplitter takes the sizes as relative weights, so two equal numbers give equal panes even when
// they do not add up to its height. The minimum of 1 matters because a size of 0 would hide a
// pane.
void CCompareFrm::EqualizePanes() {
  if (!splitter_) return;
  int h = std::max(1, splitter_->height() / GetViewCount());
  splitter_->setSizes({h, h});
}

// Looked up anew for each command, because the display kind can change in between. Null without a
// manager or when the kind has no view data; callers must expect that.
CSovMesGraphParameter* CCompareFrm::kindParam() const {
  return mng_ ? mng_->GetGraphParameter(mng_->DisplayKind()) : nullptr;
}

// With keep true the manager builds just the blocks that have no entry yet, unless normalisation
// forces a full rebuild; with keep false it builds all again. Without a graph the kind is still
// stored, but nothing is redrawn and the result is FALSE.
BOOL CCompareFrm::SetDisplayKind(WORD kind, BOOL keep) {
  if (!mng_) return FALSE;
  mng_->SetDisplayKind(kind);
  if (!graph_) return FALSE;
  graphView_->ClearGraph();  // the curves go before their arrays change
  // The selected row is the reference entry for normalisation; the manager clamps a negative row
  // to entry 0.
  mng_->UpdateAll(!keep, GetSelectedRow(TRUE));
  // A kind without view data, or a mask with several bits set, gives null here. The panes are then
  // handed null and no graph is created.
  CCompareViewData* vd = mng_->FindViewData(kind);
  graphView_->SetViewData(vd);
  gridView_->SetViewData(vd);
  if (vd) graphView_->CreateGraph(graph_, kind, 0);
  gridView_->CreateList(kind);
  UpdateGraphView();
  UpdateGridView(FALSE);
  EqualizePanes();
  return TRUE;
}

// The heavier refresh, needed after the entries were rebuilt. The list is emptied before its
// columns are inserted, and the columns are fitted last so that the new values are already in
// place.
void CCompareFrm::UpdateGraphView() {
  CSovMesGraphParameter* p = kindParam();
  graphView_->RedrawGraph(p);
  graphView_->AnalyzeEntries(p);
  gridView_->ClearList();
  gridView_->InsertColumns();
  gridView_->AddNewRows();
  gridView_->UpdateValues();
  gridView_->FitColumns();
}

// The lighter refresh: the list keeps its columns, and the curves are rebuilt only when redrawAxes
// asks for it.
void CCompareFrm::UpdateGridView(BOOL redrawAxes) {
  CSovMesGraphParameter* p = kindParam();
  if (redrawAxes) graphView_->BuildEntryGraphs3(p);
  graphView_->RedrawCursors(p);
  graphView_->AnalyzeEntries(p);
  gridView_->AddNewRows();
  gridView_->UpdateValues();
  gridView_->FitColumns();
}

// cursorQueued_ admits one message at a time. Ten drags before the queue is served give one
// message with the first drag's arguments, which do no harm: the handler ignores them and works
// from the present state.
void CCompareFrm::PostCursorMove(WPARAM wParam, LPARAM lParam) {
  if (cursorQueued_) return;
  cursorQueued_ = true;
  platform::postMessage(hwnd_, WM_SOVMES_CMPCURSOR, wParam, lParam);
}

void CCompareFrm::onCursorMove() {
  // Cleared first, so that a drag arriving during the refresh can queue another pass.
  cursorQueued_ = false;
  ++cursorMoves_;
  CSovMesGraphParameter* p = kindParam();
  graphView_->AnalyzeEntries(p);
  graphView_->RedrawCursors(p);
  gridView_->AddNewRows();
  gridView_->UpdateValues();
}

LRESULT CCompareFrm::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SOVMES_CMPCURSOR:
      onCursorMove();
      return 0;
    case WM_SOVMES_CMPUPDATE:
      if (mng_) SetDisplayKind(mng_->DisplayKind(), static_cast<BOOL>(wParam));
      return 0;
    case WM_SOVMES_CMPCLEAR:
      ClearGraph();
      return 0;
    case platform::WM_COMMAND: {
      UINT id = platform::lowWord(wParam);
      // Ids outside both ranges are dropped without a sign; the answer is 0 either way.
      if (id >= 2000 && id <= 2099) OnToolCommand(id);
      else if (id >= 2200 && id <= 2299) OnSelectCommand(id);
      return 0;
    }
    case platform::WM_CLOSE:
      close();
      return 0;
    default:
      (void)lParam;
      return 0;
  }
}

// The member pointer selects the field to flip and, further down, the view call that makes the
// change visible. Any non-zero value counts as on and becomes 0. Just the display kind's
// parameters change; other kinds keep theirs.
void CCompareFrm::toggleFlag(int CSovMesGraphParameter::*field, int id) {
  CSovMesGraphParameter* p = kindParam();
  if (!p) return;
  int& f = p->*field;
  f = f ? 0 : 1;
  CheckToolButton(id, f);
  if (field == &CSovMesGraphParameter::nZoomTracker) graphView_->SetZoomTracker(f);
  else if (field == &CSovMesGraphParameter::nLabels) graphView_->ShowLabels(f);
  else if (field == &CSovMesGraphParameter::nGrid) graphView_->ShowGrid(f);
  else if (field == &CSovMesGraphParameter::nCursors) graphView_->ShowCursors(f);
}

void CCompareFrm::OnToolCommand(UINT id) {
  switch (id) {
    case 2001: toggleFlag(&CSovMesGraphParameter::nZoomTracker, 2001); break;
    case 2002: graphView_->SetScale(FALSE, nullptr, FALSE, nullptr); break;
    case 2003: OnInformation(); break;
    case 2004: toggleFlag(&CSovMesGraphParameter::nLabels, 2004); break;
    case 2005: toggleFlag(&CSovMesGraphParameter::nGrid, 2005); break;
    case 2006: toggleFlag(&CSovMesGraphParameter::nCursors, 2006); break;
    // The listed values depend on where the cursors stand, so the grid is refreshed after they
    // have moved.
    case 2007:
      graphView_->FitCursors();
      UpdateGridView(FALSE);
      break;
    case 2008: break;
    case 2009: OnKillData(); break;
    // The direction codes do not follow the button order: up is 3, down 2, left 0 and right 1.
    case 2010: ScrollGraph(3); break;
    case 2011: ScrollGraph(2); break;
    case 2012: ScrollGraph(0); break;
    case 2013: ScrollGraph(1); break;
    case 2014: OnPlotOptions(); break;
    case 2015: break;
    case 2016:
    // Smoothing and differentiation change the entries' y values, not just the drawing, so the
    // entries are built again from the pool's blocks. A non-null p implies a manager, hence no
    // second test of mng_.
    case 2017: {
      CSovMesGraphParameter* p = kindParam();
      if (!p) break;
      int& f = id == 2016 ? p->nSmoothing : p->nDifferential;
      f = f ? 0 : 1;
      CheckToolButton(static_cast<int>(id), f);
      graphView_->ClearGraph();
      mng_->UpdateAll(TRUE, GetSelectedRow(TRUE));
      UpdateGraphView();
      UpdateGridView(FALSE);
      break;
    }
    case 2018: OnParameters(); break;
    // The window only asks its host to print, and only when there is an entry to show; Print does
    // the drawing once it is given a painter.
    case 2019: {
      CCompareViewData* vd = mng_ ? mng_->FindViewData(mng_->DisplayKind()) : nullptr;
      if (vd && vd->GetEntryCount() > 0 && host_) host_->CallHost(kOpmcmdPrint, 0, hwnd_, 1);
      break;
    }
    default: break;
  }
}

// Each kind answers to two ids, its button's own and the next one up.
void CCompareFrm::OnSelectCommand(UINT id) {
  switch (id) {
    case 2201: case 2202: SelectKind(1); break;
    case 2203: case 2204: SelectKind(2); break;
    case 2205: case 2206: SelectKind(4); break;
    case 2207: case 2208: SelectKind(16); break;
    default: break;
  }
}

// The kind buttons come first: UpdateDataKindButtons switches the panes to the new kind, and
// UpdateGraphButtons then reads that kind's parameters from the graph view.
void CCompareFrm::SelectKind(WORD kind) {
  if (mng_) mng_->SetDisplayKind(kind);
  UpdateDataKindButtons();
  UpdateGraphButtons();
}

void CCompareFrm::UpdateGraphButtons() {
  EnableToolButton(2008, FALSE);
  EnableToolButton(2015, FALSE);
  CCompareViewData* vd = graphView_ ? graphView_->ViewData() : nullptr;
  if (!vd) return;
  const CSovMesGraphParameter& p = vd->param;
  CheckToolButton(2001, p.nZoomTracker);
  CheckToolButton(2003, p.nInfoPanel);
  CheckToolButton(2004, p.nLabels);
  CheckToolButton(2005, p.nGrid);
  CheckToolButton(2006, p.nCursors);
}

// More than a matter of check marks: the last call reloads the display kind with all entries
// rebuilt, so calling this is not cheap.
void CCompareFrm::UpdateDataKindButtons() {
  if (!mng_) return;
  WORD k = mng_->DisplayKind();
  CheckSelectButton(2201, (k & 1) != 0);
  CheckSelectButton(2203, (k & 2) != 0);
  CheckSelectButton(2205, (k & (4 | 8 | 16)) != 0);
  CheckSelectButton(2207, FALSE);
  SetDisplayKind(k, FALSE);
}

void CCompareFrm::OnGraphSetup(QWidget* parent) {
  if (!mng_ || mng_->DisplayKind() >= 256) return;
  CSovMesGraphParameter* p = kindParam();
  CCompareViewData* vd = mng_->FindViewData(mng_->DisplayKind());
  if (!p || !vd || !graphSetupDialog) return;
  // The dialog edits a copy, so cancelling leaves the parameters in use untouched. Entry 0 can
  // supply the x values for all, because the manager gives the entries of a kind the same axis.
  CSovMesGraphParameter edited = *p;
  const std::vector<double>* x = vd->GetEntryCount() > 0 ? &vd->GetEntry(0)->x : nullptr;
  if (!graphSetupDialog(parent ? parent : this, edited, x)) return;
  *p = edited;
  graphView_->ClearGraph();
  mng_->UpdateAll(TRUE, GetSelectedRow(FALSE));
  UpdateGraphView();
  UpdateGridView(TRUE);
}

void CCompareFrm::OnKillData() {
  if (!gridView_ || !mng_) return;
  CCompareViewData* vd = mng_->FindViewData(mng_->DisplayKind());
  const int count = vd ? vd->GetEntryCount() : 0;
  // The selection is read in full before anything is deleted, because each deletion shifts the
  // rows behind it.
  std::vector<int> flags(static_cast<size_t>(count), 0);
  GetSelectedRows(FALSE, flags.data(), count);
  graphView_->ClearGraph();
  int removed = 0;
  for (int i = 0; i < count; ++i) {
    if (!flags[static_cast<size_t>(i)]) continue;
    // Entries behind a deleted one move down by one. With rows 1 and 3 flagged, i = 1 deletes
    // entry 1, and i = 3 deletes entry 2, which was row 3.
    mng_->DeleteEntry(i - removed);
    // The reference of the rebuild is clamped by the manager when it lies past the end.
    mng_->UpdateAll(TRUE, i - removed);
    ++removed;
  }
  UpdateGraphView();
  UpdateGridView(FALSE);
}

// The style belongs to the entry of the display kind; the same spectrum in other kinds keeps its
// own. The values do not change, so the manager rebuilds nothing.
void CCompareFrm::OnPlotOptions() {
  if (!mng_) return;
  int row = GetSelectedRow(FALSE);
  CCompareViewData* vd = mng_->FindViewData(mng_->DisplayKind());
  CCompareData* e = vd ? vd->GetEntry(row) : nullptr;
  if (!e || !plotOptionsDialog) return;
  tagSOVMES_PLOT_ATTRIB s{};
  e->GetLineStyle(&s);
  if (!plotOptionsDialog(s)) return;
  e->SetLineStyle(&s);
  UpdateGraphView();
  UpdateGridView(FALSE);
}

// Stores the two coefficients; the manager's ProcessValues reads them when it next builds entries.
void CCompareFrm::OnParameters() {
  CSovMesGraphParameter* p = kindParam();
  if (!p || !parametersDialog) return;
  double w = p->dSmoothingCoef, o = p->dDifferentialCoef;
  if (!parametersDialog(w, o)) return;
  p->dSmoothingCoef = w;
  p->dDifferentialCoef = o;
  UpdateGridView(FALSE);
}

void CCompareFrm::SetTitleText(const char* text) {
  if (text) setWindowTitle(QString::fromUtf8(text));
}

// Of the page rectangle just the size counts, less a 2 % margin on each side; drawing starts at
// (5, 5) of the painter.
BOOL CCompareFrm::Print(QPainter* painter, const RECT* page) {
  if (!painter || !page) return FALSE;
  RECT r = *page;
  const int dx = static_cast<int>((r.right - r.left) * 0.02), dy = static_cast<int>((r.bottom - r.top) * 0.02);
  r.left += dx;
  r.right -= dx;
  r.top += dy;
  r.bottom -= dy;
  const int W = std::abs(r.right - r.left) - 10, H = std::abs(r.bottom - r.top) - 10;
  const int B = static_cast<int>(H * 0.01);
  // A page 2000 high leaves 1920 after the margins, so H = 1910, B = 19 and D = (1910 - 133 - 19)
  // / 2 = 879. The graph then spans y 24 to 903 and the table 903 to 1782.
  const int D = (H - static_cast<int>(H * 0.07) - B) / 2;
  // The date line: the local date and time, right-aligned.
  std::time_t now = std::time(nullptr);
  char text[64] = {};
  std::tm local{};
  localtime_r(&now, &local);
  std::strncpy(text, std::asctime(&local), sizeof text - 1);
  // asctime ends its text with a line feed, which does not belong in the printed line.
  if (char* nl = std::strchr(text, '\n')) *nl = 0;
  painter->save();
  QFont f = painter->font();
  // A very small page gives B = 0, and QFont does not accept a pixel size of 0.
  f.setPixelSize(std::max(1, B));
  painter->setFont(f);
  painter->setPen(Qt::black);
  painter->drawText(QRect(5, 5, W - 5, B), Qt::AlignRight | Qt::AlignVCenter, QString::fromLatin1(text));
  painter->restore();
  RECT g{5, B + 5, W, B + D + 5};
  graphView_->PrintGraph(painter, &g);
  RECT t{5, B + D + 5, W, B + 2 * D + 5};
  gridView_->Print(painter, &t);
  return TRUE;
}

// The host is told while the frame is still whole, then forgotten, so a second close event cannot
// report again.
void CCompareFrm::closeEvent(QCloseEvent* e) {
  if (host_) host_->ComparisonClosed(this);
  host_ = nullptr;
  QMainWindow::closeEvent(e);
}

}  // namespace orvex::framework
