/*
 * Keeps the result windows of the sets by set index and answers questions about the sets' series.
 * A set comes in through the callbacks that Bind installs: opening fills the document and frame
 * slots of its index, and later refreshes and prints find the view through those slots. Closing a
 * window empties them and drops the graph settings held under the same index. The series answers
 * share one catalogue, answer_, which is pointed at the wanted set under answerLock_, so questions
 * from several threads take turns. Window 0's overlays are listed both here and in the
 * application, and the two lists are matched by length before use.
 */
#include "dazu_results.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "framework/core/sovbaseapp.h"
#include "modules/colour/app/resource_ids.h"
#include "modules/dazu/results/graph_dlg.h"
#include "modules/dazu/results/led_graph_dlg.h"
#include "modules/dazu/results/result_texts.h"
#include "platform/window.h"

namespace orvex::dazu {

using namespace colour;

namespace {
// How many answers to YData stay valid: a text result asks for its ten graphs' curves
// before it writes them.
constexpr size_t kLentAnswers = 64;
}  // namespace

CDazuResults::CDazuResults(CChromixApp& app, CDazuSets& sets) : app_(app), sets_(sets) {
  answer_.SetLookup([this](int index) { return Data(index); });
  openGraphSettings = [this](int index) {
    CIVILDlg* d = sets_.Dialog(index);
    if (!d) return;
    CIVILGraphDlg dlg(*this, index, japanese_, Frame(index));
    dlg.DoModal();
  };
  openLedGraphDialog = [this](int index) {
    if (!sets_.Dialog(index)) return;
    CLedGraphDlg dlg(*this, index, japanese_, Frame(index));
    dlg.DoModal();
  };
  openMeasureCondition = [this](int index) {
    CIVILDlg* d = sets_.Dialog(index);
    if (!d) return;
    d->headMeasDlg().index = index;
    d->headMeasDlg().exec();
  };
  // The close is posted, not carried out here: this can run while the result window itself is
  // going, and the measurement window should only close once that has returned.
  closeMeasurementWindow = [this](int index) {
    CIVILDlg* d = sets_.Dialog(index);
    if (d && d->frame()) platform::postMessage(d->frame()->WindowHandle(), platform::WM_CLOSE, 0, 0);
  };
  // Dismissing the menu makes exec return null, which differs from the one action, so nothing
  // happens. Menu 218 clears the plot; any other number adds to it.
  trackMenu = [this](CIVILView& view, QPoint global, int menu) {
    QMenu m(&view);
    QAction* a = m.addAction(QString::fromStdString(ResultText(menu, japanese_)));
    if (m.exec(global) != a) return;
    if (menu == 218)
      view.OnClearPolarPlot();
    else
      view.OnAddPolarPlot();
  };
}

CDazuResults::~CDazuResults() {
  // The connections have the button as their context, so they would outlive this object while
  // their lambdas still hold its pointer.
  for (const QMetaObject::Connection& c : buttons_) QObject::disconnect(c);
  // Another object may have been bound since; its registration must stay.
  if (sets_.resultViews() == this) sets_.SetResultViews(nullptr);
  CloseAll();
}

void CDazuResults::Bind() {
  // The graphs' own texts in the module's language.
  SetSelectColResourceHook(&SelectColResourceID);
  sets_.SetResultWindowOpener([this](CDazuSets&, int index, int mode) { OpenResultWindow(index, mode); });
  sets_.SetPrinter([this](CDazuSets&, int index, QPainter* p, const RECT& page) { return Print(index, p, page); });
  sets_.SetViewsUpdater([this](CDazuSets&, int index) { UpdateViews(index); });
  sets_.SetResultViews(this);
}

// A negative index falls into slot 0. Each entry sits behind its own pointer, so a returned
// reference survives the vector growing for a higher index; it ends when CloseResultWindow resets
// the slot.
CLedGraphMembers& CDazuResults::LedGraphMembers(int index) {
  const size_t i = static_cast<size_t>(std::max(index, 0));
  if (ledMembers_.size() <= i) ledMembers_.resize(i + 1);
  if (!ledMembers_[i]) {
    ledMembers_[i] = std::make_unique<CLedGraphMembers>();
    ledMembers_[i]->m_nIndex = index;
    if (CChromixSettingParam* s = Settings()) ledMembers_[i]->LoadStandards(*s);
  }
  CLedGraphMembers& m = *ledMembers_[i];
  // A loaded file's LED graph settings are those it was saved with (taken once).
  if (CDazuData* d = Data(index); d && !m.m_bTakenFromSet) {
    std::lock_guard<std::mutex> g(d->lock());
    // Until the file's points are in, the flag stays unset and the next call tries again. Once
    // taken, the user's edits are no longer overwritten, until closing the window drops the entry.
    if (d->m_bFromFile && d->m_nPoint > 0) {
      m.LoadGraphsFromSet(d->set);
      m.m_bTakenFromSet = true;
    }
  }
  return m;
}

CDazuData* CDazuResults::Data(int index) {
  CIVILDlg* d = sets_.Dialog(index);
  return d ? &d->data() : nullptr;
}

CChromixSettingParam* CDazuResults::Settings() { return app_.Settings(); }

CGraphMembers& CDazuResults::GraphMembers(int index) {
  const size_t i = static_cast<size_t>(std::max(index, 0));
  if (members_.size() <= i) members_.resize(i + 1);
  if (!members_[i]) {
    members_[i] = std::make_unique<CGraphMembers>();
    CGraphMembers& m = *members_[i];
    m.m_nWindow = index;
    // Without settings the members keep their defaults, and they are not loaded later, since the
    // slot is then filled.
    if (CChromixSettingParam* s = Settings()) {
      m.Construct(*s);
      if (CDazuData* d = Data(index)) m.LoadItems(*s, d->m_nMode);
    }
  }
  CGraphMembers& m = *members_[i];
  // A loaded file's graphs are those it was saved with (taken once, then edited here).
  if (CDazuData* d = Data(index); d && d->m_bFromFile && d->m_nPoint > 0 && !m.m_nXType) {
    std::lock_guard<std::mutex> g(d->lock());
    // The set stores the ten graphs as x and y pairs in one array: graph k = 3 takes its x item
    // from element 6 and its y item from element 7.
    for (size_t k = 0; k < 10; ++k) {
      m.m_nXItem[k] = d->set.graphItems[2 * k];
      m.m_nYItem[k] = d->set.graphItems[2 * k + 1];
    }
    m.m_nELItem = d->set.elGraph;
    m.m_bLambertianCircle = d->set.lambertianCircle;
    m.m_bViewingAngle = d->set.viewAngleShown;
    m.m_bTilt = d->set.tiltShown;
    m.m_nXType = -1;  // taken
  }
  return m;
}

CIVILDoc* CDazuResults::Doc(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_aDAZUDoc.size() ? m_aDAZUDoc[static_cast<size_t>(index)].get()
                                                                        : nullptr;
}

CIVILView* CDazuResults::View(int index) const {
  CIVILDoc* d = Doc(index);
  return d ? d->FirstView() : nullptr;
}

// The slot is a QPointer, so a frame that Qt has already destroyed reads as null here instead of
// as a dangling pointer.
CIVILFrm* CDazuResults::Frame(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_aDAZUFrm.size() ? m_aDAZUFrm[static_cast<size_t>(index)].data()
                                                                        : nullptr;
}

// Moving the pointer out leaves the slot null, so Doc and View find nothing for the index from
// then on, and a second call returns at once.
void CDazuResults::RetireDoc(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_aDAZUDoc.size() || !m_aDAZUDoc[static_cast<size_t>(index)]) return;
  retired_.push_back(std::move(m_aDAZUDoc[static_cast<size_t>(index)]));
}

void CDazuResults::bindGraphButton(CIVILDlg& dialog) {
  auto* b = framework::findControl<QAbstractButton>(&dialog, 3527);
  // The mark on the button keeps a reopened window from connecting it twice, which would open the
  // dialog twice per click. The index is read from the dialog's data at the click, not fixed here.
  if (!b || b->property("resultsBound").toBool()) return;
  b->setProperty("resultsBound", true);
  CIVILDlg* d = &dialog;
  buttons_.push_back(QObject::connect(b, &QAbstractButton::clicked, b, [this, d] { OnGraphButton(d->data().m_nIndex); }));
}

void CDazuResults::RefreshWindow(int index) {
  UpdateViews(index);
  CDazuData* d = Data(index);
  if (!d) return;
  int mode = -1;
  {
    // The lock covers only the copying of the mode. It is a plain std::mutex, so holding it across
    // the calls below would deadlock if one of them locked the set again.
    std::lock_guard<std::mutex> g(d->lock());
    mode = d->m_nMode;
  }
  if (mode == 1 || mode == 3)
    if (CIVILFrm* f = Frame(index)) {
      // The frame is looked up after UpdateViews, which may have deleted the old one and opened
      // another.
      f->m_nIndex = index;
      f->UpdateResultWindow();
    }
  if (CIVILDlg* dlg = sets_.Dialog(index); dlg && dlg->frame()) dlg->frame()->PostDAZUUpdate(index);
}

void CDazuResults::OnGraphButton(int index) {
  CDazuData* d = Data(index);
  if (!d) return;
  if (d->m_nMode == 3) {
    if (openLedGraphDialog) openLedGraphDialog(index);
  } else if (openGraphSettings) {
    openGraphSettings(index);
  }
}

void CDazuResults::OpenResultWindow(int index, int mode) {
  CIVILDlg* dlg = sets_.Dialog(index);
  if (!dlg) return;
  bindGraphButton(*dlg);
  japanese_ = framework::IsJapaneseLanguage() != 0;
  m_nCurrentSet = index;
  const size_t i = static_cast<size_t>(index);
  if (m_aDAZUDoc.size() <= i) m_aDAZUDoc.resize(i + 1);
  if (m_aDAZUFrm.size() <= i) m_aDAZUFrm.resize(i + 1);
  // An earlier window of the set has to be closed before this: the assignment destroys the
  // document in the slot but leaves its frame alone. Both slots are filled before OnCreate, so Doc
  // and Frame already answer while the panes are made.
  m_aDAZUDoc[i] = std::make_unique<CIVILDoc>();
  QWidget* owner = dlg->parentWidget();
  auto* frm = new CIVILFrm(*this, owner);
  m_aDAZUFrm[i] = frm;
  std::string name;
  if (dlg->frame())
    if (QWidget* w = platform::windowWidget(dlg->frame()->WindowHandle())) name = w->windowTitle().toStdString();
  frm->setProperty("setName", QString::fromStdString(name));
  // A loaded file's window (mode 1 of the opener) gets no title.
  if (mode != 1) frm->setWindowTitle(QString::fromStdString("DAZUGraph / " + name));
  const RECT r = sets_.ResultWindowRect(index);
  // An empty or inverted rectangle means no usable place, and the window gets a default size.
  // Otherwise left 100, top 50, right 1000, bottom 650 gives 900 by 600 at (100, 50).
  if (r.right > r.left && r.bottom > r.top)
    frm->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  else
    frm->resize(800, 600);
  // On failure both slots are emptied again, so HasResultView is false and the series answers come
  // back empty.
  if (frm->OnCreate() < 0) {
    delete frm;
    m_aDAZUFrm[i] = nullptr;
    m_aDAZUDoc[i].reset();
    return;
  }
  frm->show();
  // The initial update uses hint 0, which stands for set 0. The update with the real index must
  // follow it, so that a window of set 3 ends up showing set 3.
  if (CIVILView* v = View(index)) v->OnInitialUpdate();
  m_aDAZUDoc[i]->UpdateAllViews(index);
  frm->m_nIndex = index;
  if (CDazuData* d = Data(index); d && (d->m_nMode == 1 || d->m_nMode == 3)) frm->UpdateResultWindow();
}

void CDazuResults::CloseResultWindow(int index) {
  CIVILDoc* doc = Doc(index);
  // Marked before the frame goes, because a view destroyed without this mark closes the
  // measurement window too. The document is reset after the frame, since the view holds a pointer
  // to it. A view that retires the document meanwhile leaves the slot null, and the reset does
  // nothing.
  if (doc) doc->m_bClosedByDialog = 1;
  if (CIVILFrm* f = Frame(index)) delete f;
  if (doc) m_aDAZUDoc[static_cast<size_t>(index)].reset();
  // Dropping the settings makes the next window load them anew, including those of a loaded file.
  // A negative index becomes a huge unsigned value and fails the size test.
  if (static_cast<size_t>(index) < members_.size()) members_[static_cast<size_t>(index)].reset();
  if (static_cast<size_t>(index) < ledMembers_.size()) ledMembers_[static_cast<size_t>(index)].reset();
}

void CDazuResults::CloseAll() {
  for (size_t i = 0; i < m_aDAZUFrm.size(); ++i) CloseResultWindow(static_cast<int>(i));
  m_aDAZUFrm.clear();
  m_aDAZUDoc.clear();
  m_aDAZUView.clear();
  m_aDAZUGridView.clear();
  // Retired documents go last, when no frame is left whose view could use them.
  retired_.clear();
}

void CDazuResults::UpdateViews(int index) {
  // A loaded set's window opened before the file gave its mode: in modes 1 and 3 it is
  // opened again with the result table below the view.
  if (CDazuData* d = Data(index); d && d->m_bFromFile && (d->m_nMode == 1 || d->m_nMode == 3))
    if (CIVILFrm* f = Frame(index); f && !f->table()) {
      // Closing also drops the graph members, so the new window takes them from the file now
      // loaded. The document is fetched only after this, as the old one is gone. A frame that has
      // its table no longer meets the condition.
      CloseResultWindow(index);
      OpenResultWindow(index, 1);
    }
  CIVILDoc* doc = Doc(index);
  if (!doc) return;
  // Windows other than 0 rebuild their graphs from the set as it is now.
  if (CIVILView* v = doc->FirstView(); v && index != 0) v->m_bGraphsReady = 0;
  doc->UpdateAllViews(index);
  CDazuData* d = Data(index);
  if (d && (d->m_nMode == 1 || d->m_nMode == 3))
    if (CIVILFrm* f = Frame(index)) f->UpdateResultWindow();
}

// Printing goes through the set's view, so a set without an open result window prints nothing and
// gives 0.
int CDazuResults::Print(int index, QPainter* painter, const RECT& page) {
  CIVILView* v = View(index);
  if (!v || !painter) return 0;
  return v->DrawToDC(*painter, page, index);
}

const std::vector<CPolarEntry>& CDazuResults::PolarEntries() {
  // The application empties its list (a first window, Clear, the closing of every set).
  if (app_.m_aPolarEntries.size() < polarEntries.size()) polarEntries.resize(app_.m_aPolarEntries.size());
  return polarEntries;
}

void CDazuResults::ClearPolarEntries() {
  polarEntries.clear();
  app_.m_aPolarEntries.clear();
}

bool CDazuResults::AddPolarEntry(const CPolarEntry& e) {
  // Going through PolarEntries first frees the places of overlays the application has cleared. At
  // ten the entry is refused; otherwise both lists grow together, which keeps their lengths
  // comparable.
  if (PolarEntries().size() >= 10) return false;
  polarEntries.push_back(e);
  app_.m_aPolarEntries.push_back(e.index);
  return true;
}

// ---- Answers ----

CSeriesCatalogue* CDazuResults::catalogue(int index, bool withSpectra) {
  // The caller must hold answerLock_ for as long as it uses the result, which is the shared
  // answer_ and not a copy of its own. Null, for a set without view or data, becomes 0 or an empty
  // answer in the callers.
  if (!HasResultView(index)) return nullptr;
  answer_.SetJapanese(japanese_);
  answer_.SetDataIndex(index);
  if (withSpectra) answer_.Refresh(true);
  return &answer_;
}

bool CDazuResults::HasResultView(int index) { return View(index) != nullptr && Data(index) != nullptr; }

int CDazuResults::XAxisKind(int index, int xItem) {
  std::lock_guard<std::mutex> g(answerLock_);
  CSeriesCatalogue* c = catalogue(index, false);
  return c ? c->GetXAxisKind(xItem) : 0;
}

int CDazuResults::YSeriesCode(int index, int yItem, int xKind, bool firstAxis) {
  std::lock_guard<std::mutex> g(answerLock_);
  CSeriesCatalogue* c = catalogue(index, false);
  return c ? c->GetYSeriesCode(yItem, xKind, firstAxis) : 0;
}

std::string CDazuResults::XAxisTitle(int index, int kind) {
  std::lock_guard<std::mutex> g(answerLock_);
  std::string s;
  if (CSeriesCatalogue* c = catalogue(index, false)) c->GetXAxisTitle(kind, &s);
  return s;
}

std::string CDazuResults::YAxisTitle(int index, int code) {
  std::lock_guard<std::mutex> g(answerLock_);
  std::string s;
  if (CSeriesCatalogue* c = catalogue(index, false)) c->GetYAxisTitle(code, &s);
  return s;
}

int CDazuResults::CurveCount(int index, int kind, int code) {
  std::lock_guard<std::mutex> g(answerLock_);
  CSeriesCatalogue* c = catalogue(index, false);
  return c ? c->GetCurveCount(kind, code) : 0;
}

std::vector<double> CDazuResults::XData(int index, int kind) {
  std::lock_guard<std::mutex> g(answerLock_);
  // The spectra are copied only for kinds 2 and 9, to spare the other kinds that work.
  CSeriesCatalogue* c = catalogue(index, kind == 2 || kind == 9);
  if (!c) return {};
  const double* x = c->GetXData(kind);
  return x ? std::vector<double>(x, x + c->GetXCount(kind)) : std::vector<double>();
}

std::vector<const std::vector<double>*> CDazuResults::YData(int index, int kind, int code) {
  std::lock_guard<std::mutex> g(answerLock_);
  CSeriesCatalogue* c = catalogue(index, code == -1);
  std::vector<const std::vector<double>*> out;
  std::vector<const double*> ptrs;
  if (!c || !c->GetYData(code, ptrs)) return out;
  // The smaller number wins: five curves announced but three pointers delivered gives three, so
  // ptrs is not read past its end.
  const int curves = std::min<int>(c->GetCurveCount(kind, code), static_cast<int>(ptrs.size()));
  const int count = c->GetYCount(code);
  std::vector<std::vector<double>> copies(static_cast<size_t>(std::max(curves, 0)));
  for (int i = 0; i < curves; ++i) {
    const double* p = ptrs[static_cast<size_t>(i)];
    if (p) copies[static_cast<size_t>(i)].assign(p, p + count);
  }
  lent_.push_back(std::move(copies));
  // A deque keeps references to its other elements valid when one is added or dropped at the ends.
  // A caller's pointers therefore hold until the 64th later answer that stores curves, counted
  // over all sets and threads.
  if (lent_.size() > kLentAnswers) lent_.pop_front();
  for (int i = 0; i < curves; ++i) {
    const double* p = ptrs[static_cast<size_t>(i)];
    // A missing curve stays in the list as null, so that position i still means curve i.
    out.push_back(p ? &lent_.back()[static_cast<size_t>(i)] : nullptr);
  }
  return out;
}

std::string CDazuResults::ColumnTitle(int index, int item) {
  std::lock_guard<std::mutex> g(answerLock_);
  std::string s;
  if (!catalogue(index, false)) return s;
  columnTitle(index, item, s);
  return s;
}

void CDazuResults::columnTitle(int index, int item, std::string& out) {
  // The view's unit strings carry over (a title before any cell still finds its unit); the
  // view writes them on the user-interface thread, so only that thread reads them. A worker's
  // title takes its unit from point 0 as the view's own title does.
  if (platform::isUiThread())
    if (CIVILView* v = View(index)) answer_.m_sUnit = v->m_sUnit;
  answer_.FormatColumnTitle(item, out);
}

colour::IDazuSets::LedTable CDazuResults::LedTableTexts(int index, const std::vector<int>& items, int first, int rows) {
  std::lock_guard<std::mutex> g(answerLock_);
  colour::IDazuSets::LedTable t;
  // One copy of the set for the whole table (taken under the set's lock).
  if (!catalogue(index, false)) return t;
  t.titles.resize(items.size());
  // Calls the private columnTitle because answerLock_ is already held; the public ColumnTitle
  // would lock it a second time.
  for (size_t k = 0; k < items.size(); ++k) columnTitle(index, items[k], t.titles[k]);
  t.cells.resize(static_cast<size_t>(std::max(rows, 0)));
  for (int i = 0; i < rows; ++i) {
    std::vector<std::string>& row = t.cells[static_cast<size_t>(i)];
    row.resize(items.size());
    // Row i shows point first + i: first 20 with 3 rows gives points 20, 21 and 22.
    for (size_t k = 0; k < items.size(); ++k) answer_.FormatCellText(items[k], row[k], first + i);
  }
  return t;
}

std::string CDazuResults::CellText(int index, int item, int point) {
  std::lock_guard<std::mutex> g(answerLock_);
  std::string s;
  // Each call prepares the catalogue again for one cell; LedTableTexts does so once for a whole
  // table.
  if (catalogue(index, false)) answer_.FormatCellText(item, s, point);
  return s;
}

}  // namespace orvex::dazu
