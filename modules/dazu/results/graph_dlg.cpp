/*
 * Lets the user choose what ten graphs plot and, for the first four, a fixed range on either axis.
 * The constructor builds the controls, OnInitDialog loads the values and fills the lists,
 * DoDataExchange moves values between controls and members, and OnOK checks, stores and refreshes.
 * The values live in m_, a reference to the members that the results object keeps for the window,
 * so each UpdateData(TRUE) writes there directly. The Y entries depend on the X choice, so a
 * change of X has to be read before the Y list is rebuilt.
 */
#include "graph_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "modules/dazu/results/dazu_results.h"
#include "modules/dazu/results/result_texts.h"
#include "platform/dialogs/message_box.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::dazu {

using namespace colour;

namespace {

// Indexed by graph from 0. The ids don't rise in even steps (graph 5 has Y combo 3574, graph 4 has
// 3577), so they have to be looked up and cannot be computed from the graph number.
constexpr int kXCombo[10] = {3568, 3570, 3572, 3576, 3580, 3581, 3582, 3583, 3586, 3587};
constexpr int kYCombo[10] = {3569, 3571, 3573, 3577, 3574, 3575, 3578, 3579, 3584, 3585};
// Per graph 1-4: fixed X check, min, max; fixed Y check, min, max.
constexpr int kRange[4][6] = {{3632, 3633, 3636, 3634, 3635, 3637},
                              {3638, 3639, 3642, 3640, 3641, 3643},
                              {3644, 3645, 3648, 3646, 3647, 3649},
                              {3650, 3651, 3654, 3652, 3653, 3655}};
constexpr int kElCombo = 3629;

QString text(int id, bool jp) { return QString::fromStdString(ResultText(id, jp)); }
QString pick(bool jp, const char* ja, const char* en) { return QString::fromUtf8(jp ? ja : en); }

}  // namespace

// The graph counts from 1 here, unlike FillYList, which counts from 0. A number outside 1 to 10
// gives the first graph's combo.
int CIVILGraphDlg::GetXComboId(int graph) { return graph >= 1 && graph <= 10 ? kXCombo[graph - 1] : kXCombo[0]; }
int CIVILGraphDlg::GetYComboId(int graph) { return graph >= 1 && graph <= 10 ? kYCombo[graph - 1] : kYCombo[0]; }

CIVILGraphDlg::CIVILGraphDlg(CDazuResults& results, int window, bool japanese, QWidget* parent)
    : CSovDialog(japanese ? 1326 : 10018, parent), results_(results), m_(results.GraphMembers(window)),
      japanese_(japanese) {
  m_.m_nWindow = window;
  setWindowTitle(text(1326, japanese));
  auto* grid = new QGridLayout(this);
  auto* disp = new QGroupBox(pick(japanese, "表示/保存", "Disp/Save"), this);
  auto* dispGrid = new QGridLayout(disp);
  auto* save = new QGroupBox(pick(japanese, "保存", "Save"), this);
  auto* saveGrid = new QGridLayout(save);
  for (int g = 0; g < 10; ++g) {
    QGridLayout* into = g < 4 ? dispGrid : saveGrid;
    const int row = g < 4 ? g : g - 4;
    into->addWidget(new QLabel(pick(japanese, "グラフ", "Graph") + QString::number(g + 1), this), row, 0);
    QComboBox* x = combo(kXCombo[g]);
    QComboBox* y = combo(kYCombo[g]);
    into->addWidget(x, row, 1);
    into->addWidget(y, row, 2);
    if (g < 4) {
      const QString range = pick(japanese, "範囲", "Range");
      // Pass 0 lays out X and pass 1 lays out Y, four columns each. For a = 1 the check
      // kRange[g][3] goes to column 7, the minimum to 8, the "~" to 9 and the maximum to 10.
      for (int a = 0; a < 2; ++a) {
        into->addWidget(check(kRange[g][3 * a], range), row, 3 + 4 * a);
        into->addWidget(edit(kRange[g][3 * a + 1]), row, 4 + 4 * a);
        into->addWidget(new QLabel(QStringLiteral("~"), this), row, 5 + 4 * a);
        into->addWidget(edit(kRange[g][3 * a + 2]), row, 6 + 4 * a);
      }
    }
    // activated fires on a user's choice but not on setCurrentIndex, so refilling the lists in
    // code does not call these handlers again. Graph 1 has its own handler because its choice also
    // decides whether the light group shows.
    connect(x, &QComboBox::activated, this, [this, g](int) {
      if (g == 0)
        OnGraph1XChanged();
      else
        FillYList(g);
    });
    if (g == 0) connect(y, &QComboBox::activated, this, [this](int) { OnGraph1YChanged(); });
  }
  grid->addWidget(disp, 0, 0, 1, 2);
  grid->addWidget(save, 1, 0, 1, 2);
  auto* el = new QGroupBox(pick(japanese, "ELグラフ", "EL Graph"), this);
  auto* elGrid = new QGridLayout(el);
  elGrid->addWidget(combo(kElCombo), 0, 0);
  grid->addWidget(el, 2, 0);
  auto* light = new QGroupBox(pick(japanese, "配光分布設定", "Light distribution Setting"), this);
  framework::setControlId(light, 3805);
  auto* lightGrid = new QGridLayout(light);
  lightGrid->addWidget(check(3809, pick(japanese, "ランバーシアン円", "Lambertian circle")), 0, 0);
  lightGrid->addWidget(check(3811, pick(japanese, "視野角", "Viewing Angle")), 0, 1);
  lightGrid->addWidget(check(3810, pick(japanese, "傾き", "Tilt")), 0, 2);
  grid->addWidget(light, 2, 1);
  addButtons(grid, 3, 2);
}

// Collects what the list builders depend on. Without settings or data the fields keep their
// defaults. The data lock is taken here and std::mutex is not recursive, so no caller may hold it,
// which also goes for GetXItemType, fillYList and updateLightGroup.
CListConditions CIVILGraphDlg::conditions() const {
  CListConditions c;
  if (const CChromixSettingParam* s = results_.Settings()) c.modelNo = s->ModelNo;
  if (CDazuData* d = results_.Data(m_.m_nWindow)) {
    std::lock_guard<std::mutex> g(d->lock());
    c.mode = d->m_nMode;
    c.condition = d->m_nCondition;
    c.chromaSystem = d->m_nChromaSystem;
  }
  return c;
}

int CIVILGraphDlg::GetXItemType(int xItem) const { return XItemType(conditions().modelNo, xItem); }

// Reloads just the axis pairs of the window's mode; ranges, EL item and switches stay as they are.
// Without settings or data nothing changes.
void CIVILGraphDlg::LoadItems() {
  CChromixSettingParam* s = results_.Settings();
  CDazuData* d = results_.Data(m_.m_nWindow);
  if (s && d) m_.LoadItems(*s, d->m_nMode);
}

void CIVILGraphDlg::SaveSettings() {
  CChromixSettingParam* s = results_.Settings();
  CDazuData* d = results_.Data(m_.m_nWindow);
  if (s && d) m_.Save(*s, d->m_nMode);
}

// Works on the members, so UpdateData(TRUE) must come first. X is tested for all four graphs
// before Y, so a bad X range of graph 4 is reported ahead of a bad Y range of graph 1.
BOOL CIVILGraphDlg::CheckRanges(std::string* message) {
  for (int y = 0; y < 2; ++y)
    for (int g = 0; g < 4; ++g) {
      const size_t i = static_cast<size_t>(g);
      const bool fixed = y ? m_.m_bFixedY[i] : m_.m_bFixedX[i];
      const double lo = y ? m_.m_dMinY[i] : m_.m_dMinX[i], hi = y ? m_.m_dMaxY[i] : m_.m_dMaxX[i];
      // Written as a negated "greater than" so that equal bounds and a NaN fail as well. A fixed X
      // range of 5 to 5 on graph 2 gives the message with "2" and "X".
      if (fixed && !(hi > lo)) {
        if (message)
          *message = platform::strformatC(ResultText(2336, japanese_).c_str(), std::to_string(g + 1).c_str(),
                                          y ? "Y" : "X");
        return FALSE;
      }
    }
  return TRUE;
}

// Rebuilds one Y list from the members without reading the controls. m_nXType is shared by all
// graphs and is left at the type of the graph filled last.
void CIVILGraphDlg::fillYList(int graph) {
  const size_t i = static_cast<size_t>(graph);
  QComboBox* c = findControl<QComboBox>(this, kYCombo[graph]);
  m_.m_nXType = GetXItemType(m_.m_nXItem[i]);
  const std::vector<CYListItem> items = BuildYList(conditions(), m_.m_nXType, graph == 0);
  if (c) {
    c->clear();
    for (const CYListItem& it : items) c->addItem(text(it.textId, japanese_));
  }
  const int last = static_cast<int>(items.size()) - 1;
  // A stored choice beyond the new list moves to its last entry: item 7 in a list of five becomes
  // 4. An empty list has last = -1, so the item becomes -1 and nothing is selected.
  if (m_.m_nYItem[i] > last) m_.m_nYItem[i] = last;
  if (c) c->setCurrentIndex(m_.m_nYItem[i] >= 0 && m_.m_nYItem[i] <= last ? m_.m_nYItem[i] : -1);
}

// Reads the controls first so that the list is built for the X entry just chosen. OnInitDialog
// calls fillYList directly instead, because at that point a read would overwrite the loaded
// members with the state of unfilled controls.
void CIVILGraphDlg::FillYList(int graph) {
  if (graph < 0 || graph > 9) return;
  UpdateData(TRUE);
  fillYList(graph);
}

void CIVILGraphDlg::updateLightGroup() {
  const int y = m_.m_nYItem[0];
  // The group belongs to graph 1 alone: its X type must be 4 and its Y entry one of the first
  // three. The flag is right even before the dialog is shown, when Qt still reports every child as
  // not visible.
  lightShown_ = GetXItemType(m_.m_nXItem[0]) == 4 && y >= 0 && y <= 2;
  for (int id : {3805, 3809, 3811, 3810})
    if (QWidget* w = GetDlgItem(id)) w->setVisible(lightShown_);
}

bool CIVILGraphDlg::LightGroupShown() const { return lightShown_; }

void CIVILGraphDlg::OnGraph1XChanged() {
  FillYList(0);
  updateLightGroup();
}

void CIVILGraphDlg::OnGraph1YChanged() {
  UpdateData(TRUE);
  updateLightGroup();
}

// The order matters: load the members, limit the X items, fill the X lists, fill the Y lists from
// those items, then send everything to the controls.
BOOL CIVILGraphDlg::OnInitDialog() {
  CChromixSettingParam* s = results_.Settings();
  CDazuData* d = results_.Data(m_.m_nWindow);
  const bool fromFile = d && d->m_bFromFile;
  // For a window showing a loaded file the members stay as they are, so the module settings do not
  // replace the file's own choices.
  if (s && !fromFile) m_.LoadAll(*s, s->MeasureMenu);
  if (auto* el = findControl<QComboBox>(this, kElCombo)) {
    el->clear();
    for (int id : {2225, 2292, 2234}) el->addItem(text(id, japanese_));
  }
  // The angular menu allows one more X entry. With it a stored 8 becomes 5 for graph 1 and 6 for
  // the others; without it the limit is 5 for all ten.
  const int limit = d && d->m_bAngularMenu ? 6 : 5;
  for (int g = 0; g < 10; ++g) {
    int& x = m_.m_nXItem[static_cast<size_t>(g)];
    if (x > limit) x = g == 0 ? 5 : limit;
  }
  const std::vector<int> xList = BuildXList(conditions());
  for (int g = 0; g < 10; ++g)
    if (auto* c = findControl<QComboBox>(this, kXCombo[g])) {
      c->clear();
      for (int id : xList) c->addItem(text(id, japanese_));
    }
  for (int g = 0; g < 10; ++g) fillYList(g);
  updateLightGroup();
  // Comes last because clearing and filling a combo loses its selection; the X choices reach the
  // screen here.
  UpdateData(FALSE);
  return TRUE;
}

// With save true the controls go into the members, otherwise the other way. The indices into
// kRange must follow the order of that table: check, minimum, maximum for X, then the same for Y.
void CIVILGraphDlg::DoDataExchange(bool save) {
  for (int g = 0; g < 10; ++g) {
    ddxCombo(save, kXCombo[g], m_.m_nXItem[static_cast<size_t>(g)]);
    ddxCombo(save, kYCombo[g], m_.m_nYItem[static_cast<size_t>(g)]);
  }
  for (int g = 0; g < 4; ++g) {
    const size_t i = static_cast<size_t>(g);
    ddxCheck(save, kRange[g][0], m_.m_bFixedX[i]);
    ddxDouble(save, kRange[g][1], m_.m_dMinX[i]);
    ddxDouble(save, kRange[g][2], m_.m_dMaxX[i]);
    ddxCheck(save, kRange[g][3], m_.m_bFixedY[i]);
    ddxDouble(save, kRange[g][4], m_.m_dMinY[i]);
    ddxDouble(save, kRange[g][5], m_.m_dMaxY[i]);
  }
  ddxCombo(save, kElCombo, m_.m_nELItem);
  ddxCheck(save, 3809, m_.m_bLambertianCircle);
  ddxCheck(save, 3811, m_.m_bViewingAngle);
  ddxCheck(save, 3810, m_.m_bTilt);
}

// A range that fails shows its message and returns before accept, so the dialog stays open for
// correction. For a loaded file the choices stay with the window and the module settings are left
// untouched.
void CIVILGraphDlg::OnOK() {
  UpdateData(TRUE);
  std::string message;
  if (!CheckRanges(&message)) {
    platform::messageBox(platform::windowHandleOf(this), message, "error", platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return;
  }
  CDazuData* d = results_.Data(m_.m_nWindow);
  if (d && !d->m_bFromFile) SaveSettings();
  const int index = m_.m_nWindow;
  // Cleared before RefreshWindow so that the refresh already finds the graphs marked as not ready.
  // The window may have no view.
  if (CIVILView* v = results_.View(index)) v->m_bGraphsReady = 0;
  results_.RefreshWindow(index);
  accept();
}

}  // namespace orvex::dazu
