/*
 * Edits the LED graph choices, axis ranges and standards of a window, with two small dialogs for
 * the range of a single graph. Values move from the module settings into CLedGraphMembers, from
 * there to the controls and back, and on OK to the settings and the window's data set. CNumberDlg
 * supplies the number fields: ordinary reads tolerate unfinished input, while ReadForOK refuses
 * it. The range dialogs work on copies that return to the members when they end with OK. The main
 * dialog's members are a reference into the results object, so its own reads change them at once.
 */
#include "led_graph_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "modules/dazu/results/dazu_results.h"
#include "modules/dazu/results/led_item_texts.h"
#include "modules/dazu/results/result_texts.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::dazu {

using namespace colour;
using framework::findControl;

namespace {

QString pick(bool jp, const char* ja, const char* en) { return QString::fromUtf8(jp ? ja : en); }
QString axisRange(bool jp) { return pick(jp, "軸範囲", "Axis Range"); }

// OK and Cancel under the controls, Cancel in the dialog's language.
void buttonsIn(QWidget* dialog, bool jp) {
  if (auto* b = findControl<QPushButton>(dialog, framework::IDC_CANCEL)) b->setText(pick(jp, "キャンセル", "Cancel"));
}

// A row "minimum - maximum" with its check in front.
void rangeRow(QGridLayout* grid, int row, QCheckBox* check, QLineEdit* min, QLineEdit* max) {
  grid->addWidget(check, row, 0);
  grid->addWidget(min, row, 1);
  // Created without a parent; adding it to the layout hands it to the widget that owns the layout.
  grid->addWidget(new QLabel(QStringLiteral("-")), row, 2);
  grid->addWidget(max, row, 3);
}

}  // namespace

// ---- Fields ----

void CLedGraphMembers::LoadStandards(const CChromixSettingParam& s) {
  m_bCheck = s.StandardChk;
  m_dBase = s.StandardBase;
  m_dRange = s.StandardRange;
}

void CLedGraphMembers::LoadAll(const CChromixSettingParam& s) {
  // The braces fill CDazuPanelRange in the order of its fields, so reordering that struct would
  // silently mix up limits here.
  m_spectrum[0] = {s.LEDGraphFixedX1, s.LEDGraphFixedY1, s.LEDGraphMinX1, s.LEDGraphMaxX1, s.LEDGraphMinY1,
                   s.LEDGraphMaxY1};
  m_spectrum[1] = {s.LEDGraphFixedX2, s.LEDGraphFixedY2, s.LEDGraphMinX2, s.LEDGraphMaxX2, s.LEDGraphMinY2,
                   s.LEDGraphMaxY2};
  m_xy[0] = {s.LEDPlotpairFixedX1, s.LEDPlotpairFixedY1, s.LEDPlotpairMinX1, s.LEDPlotpairMaxX1,
             s.LEDPlotpairMinY1,   s.LEDPlotpairMaxY1};
  m_xy[1] = {s.LEDPlotpairFixedX2, s.LEDPlotpairFixedY2, s.LEDPlotpairMinX2, s.LEDPlotpairMaxX2,
             s.LEDPlotpairMinY2,   s.LEDPlotpairMaxY2};
  m_nItem = s.LEDGraph;
  m_nHiddenItem = s.StandardItem;
  LoadStandards(s);
  m_dCornerX = s.LEDGraphStandardX;
  m_dCornerY = s.LEDGraphStandardY;
  m_bColourStandard = s.LEDPlotpairFixed;
}

// The counterpart of LoadAll; each setting loaded there is written back here. The references a and
// b stand for the two spectrum ranges, p and q for the two x y ranges.
void CLedGraphMembers::Save(CChromixSettingParam& s) const {
  const CDazuPanelRange &a = m_spectrum[0], &b = m_spectrum[1], &p = m_xy[0], &q = m_xy[1];
  s.LEDGraphFixedX1 = a.fixedX, s.LEDGraphFixedY1 = a.fixedY, s.LEDGraphMinX1 = a.minX, s.LEDGraphMaxX1 = a.maxX;
  s.LEDGraphMinY1 = a.minY, s.LEDGraphMaxY1 = a.maxY;
  s.LEDGraphFixedX2 = b.fixedX, s.LEDGraphFixedY2 = b.fixedY, s.LEDGraphMinX2 = b.minX, s.LEDGraphMaxX2 = b.maxX;
  s.LEDGraphMinY2 = b.minY, s.LEDGraphMaxY2 = b.maxY;
  s.LEDPlotpairFixedX1 = p.fixedX, s.LEDPlotpairFixedY1 = p.fixedY, s.LEDPlotpairMinX1 = p.minX;
  s.LEDPlotpairMaxX1 = p.maxX, s.LEDPlotpairMinY1 = p.minY, s.LEDPlotpairMaxY1 = p.maxY;
  s.LEDPlotpairFixedX2 = q.fixedX, s.LEDPlotpairFixedY2 = q.fixedY, s.LEDPlotpairMinX2 = q.minX;
  s.LEDPlotpairMaxX2 = q.maxX, s.LEDPlotpairMinY2 = q.minY, s.LEDPlotpairMaxY2 = q.maxY;
  s.LEDGraph = m_nItem;
  s.StandardItem = m_nHiddenItem;
  s.StandardBase = m_dBase;
  s.StandardRange = m_dRange;
  s.LEDGraphStandardX = m_dCornerX;
  s.LEDGraphStandardY = m_dCornerY;
  // The whole check array goes first and entry 6 is then overwritten below. In the other order an
  // outdated entry 6 in m_bCheck could replace the colour standard.
  s.StandardChk = m_bCheck;
  s.LEDPlotpairFixed = m_bColourStandard;
  s.StandardChk[6] = m_bColourStandard;
}

// Takes over the graph items, ranges and colour corners of a set. The bases, tolerances and checks
// of the standards are not touched, although CopyToSet does write the bases and tolerances.
void CLedGraphMembers::LoadGraphsFromSet(const CDazuDataSet& set) {
  m_nItem = set.ledGraph;
  m_spectrum = set.ledSpectrumRange;
  m_xy = set.ledXyRange;
  m_bColourStandard = set.chromaStandard;
  for (size_t i = 0; i < 4; ++i) {
    // The set keeps the corners as alternating x and y: corner index 2 is in elements 4 and 5.
    m_dCornerX[i] = set.chromaCorners[2 * i];
    m_dCornerY[i] = set.chromaCorners[2 * i + 1];
  }
}

void CLedGraphMembers::CopyToSet(CDazuDataSet& set) const {
  set.ledGraph = m_nItem;
  set.ledSpectrumRange = m_spectrum;
  set.ledXyRange = m_xy;
  set.chromaStandard = m_bColourStandard;
  for (size_t i = 0; i < 4; ++i) {
    set.chromaCorners[2 * i] = m_dCornerX[i];
    set.chromaCorners[2 * i + 1] = m_dCornerY[i];
  }
  for (size_t i = 0; i < 8; ++i) {
    // Base and tolerance alternate, so standard 7 fills elements 14 and 15, the last of the
    // sixteen. The result table reads its standards by the same pairing.
    set.ledJudge[2 * i] = m_dBase[i];
    set.ledJudge[2 * i + 1] = m_dRange[i];
  }
}

// Returns an empty text when the ranges are acceptable. An axis that is not fixed is not tested,
// and X is reported before Y if both are wrong. Equal limits count as an error: a fixed X from 2
// to 2 gives the message for "X". The graph number in the shared message is left empty.
std::string AxisRangeError(int fixedX, double minX, double maxX, int fixedY, double minY, double maxY,
                           bool japanese) {
  // A maximum that is no number is not above its minimum either.
  const char* axis = fixedX && !(maxX > minX) ? "X" : fixedY && !(maxY > minY) ? "Y" : nullptr;
  return axis ? platform::strformatC(ResultText(2336, japanese).c_str(), "", axis) : std::string();
}

// ---- Number fields ----

CNumberDlg::CNumberDlg(int templateId, bool japanese, QWidget* parent)
    : CSovDialog(templateId, parent), japanese_(japanese) {}

// Moves one number between its field and a member. A field that does not exist is skipped, and
// outside a strict read unreadable text raises no complaint.
void CNumberDlg::ddxNumber(bool save, int id, double& value) {
  auto* e = findControl<QLineEdit>(this, id);
  if (!e) return;
  if (!save) {
    e->setText(framework::formatDouble(value));
    return;
  }
  const std::string text = e->text().trimmed().toStdString();
  // Text that equals the formatted member is accepted even if it does not parse. Otherwise a
  // stored value that is not finite would block OK although the user had not touched the field.
  if (platform::parseFiniteDecimalC(text, value) || text == framework::formatDouble(value).toStdString()) return;
  // Keeps the first bad field, so the focus goes there even if later ones are wrong too.
  if (strict_ && !badNumber_) badNumber_ = id;
}

// Strict mode lasts for this one UpdateData. The reads made when a check or list changes stay
// lenient, so a half-typed number elsewhere does not bring up a message at that moment.
bool CNumberDlg::ReadForOK() {
  strict_ = true;
  badNumber_ = 0;
  UpdateData(TRUE);
  strict_ = false;
  if (!badNumber_) return true;
  platform::messageBox(platform::windowHandleOf(this), japanese_ ? "数値を入力してください。" : "Please enter a number.",
                       windowTitle().toStdString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
  // Puts the cursor in the offending field. The false result tells OnOK to stop with the dialog
  // still open.
  if (QWidget* e = GetDlgItem(badNumber_)) e->setFocus();
  return false;
}

// ---- "Range Setting" and "Color Standard" ----

CAxisRangeDlg::CAxisRangeDlg(int templateId, bool japanese, QWidget* parent)
    : CNumberDlg(templateId, japanese, parent) {}

void CAxisRangeDlg::SetRange(const CDazuPanelRange& r) {
  m_bFixedX = r.fixedX, m_bFixedY = r.fixedY;
  m_dMinX = r.minX, m_dMinY = r.minY, m_dMaxX = r.maxX, m_dMaxY = r.maxY;
}

void CAxisRangeDlg::GetRange(CDazuPanelRange& r) const {
  r.fixedX = m_bFixedX, r.fixedY = m_bFixedY;
  r.minX = m_dMinX, r.minY = m_dMinY, r.maxX = m_dMaxX, r.maxY = m_dMaxY;
}

// The ids come in the order fixed X, fixed Y, maximum Y, maximum X, minimum X, minimum Y. This
// differs from the left-to-right order on screen, so callers must arrange their lists to suit. It
// also decides which bad number is reported first.
void CAxisRangeDlg::exchangeRange(bool save, const std::array<int, 6>& ids) {
  ddxCheck(save, ids[0], m_bFixedX);
  ddxCheck(save, ids[1], m_bFixedY);
  ddxNumber(save, ids[2], m_dMaxY);
  ddxNumber(save, ids[3], m_dMaxX);
  ddxNumber(save, ids[4], m_dMinX);
  ddxNumber(save, ids[5], m_dMinY);
}

// Numbers are checked before ranges, since comparing limits makes sense only once every field has
// been read. Either failure returns without accept.
void CAxisRangeDlg::OnOK() {
  if (!ReadForOK()) return;
  const std::string message = AxisRangeError(m_bFixedX, m_dMinX, m_dMaxX, m_bFixedY, m_dMinY, m_dMaxY, japanese_);
  if (message.empty()) {
    accept();
    return;
  }
  platform::messageBox(platform::windowHandleOf(this), message, "error", platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

CXYRange::CXYRange(bool japanese, QWidget* parent) : CAxisRangeDlg(japanese ? 1357 : 10026, japanese, parent) {
  setWindowTitle(pick(japanese, "範囲設定", "Range Setting"));
  auto* grid = new QGridLayout(this);
  rangeRow(grid, 0, check(3777, pick(japanese, "X軸", "X Axis")), edit(3776), edit(3780));
  rangeRow(grid, 1, check(3778, pick(japanese, "Y軸", "Y Axis")), edit(3779), edit(3781));
  addButtons(grid, 2, 4);
  buttonsIn(this, japanese);
}

// For example 3781 is the right-hand field of the Y row, the maximum of Y, and so comes third.
void CXYRange::DoDataExchange(bool save) { exchangeRange(save, {3777, 3778, 3781, 3780, 3776, 3779}); }

CXYStandard::CXYStandard(bool japanese, QWidget* parent)
    : CAxisRangeDlg(japanese ? 1356 : 10027, japanese, parent) {
  setWindowTitle(pick(japanese, "色度規格", "Color Standard"));
  auto* grid = new QGridLayout(this);
  rangeRow(grid, 0, check(3783, pick(japanese, "X軸範囲", "X Axis Range")), edit(3784), edit(3785));
  rangeRow(grid, 1, check(3786, pick(japanese, "Y軸範囲", "Y Axis Range")), edit(3787), edit(3788));
  // The quadrilateral and its check: hidden and disabled, passed through.
  QCheckBox* standard = check(3659, pick(japanese, "色度規格", "Color degree standard"));
  grid->addWidget(standard, 2, 0);
  // The hidden controls still take part in DoDataExchange, so the corners and the check travel
  // through this dialog and come back to the caller along with the range.
  std::vector<QWidget*> passed{standard};
  for (int i = 0; i < 4; ++i) {
    QLineEdit* x = edit(CLedGraphDlg::kCornerX[i]);
    QLineEdit* y = edit(CLedGraphDlg::kCornerY[i]);
    grid->addWidget(x, 2, 1 + i);
    grid->addWidget(y, 3, 1 + i);
    passed.push_back(x);
    passed.push_back(y);
  }
  for (QWidget* w : passed) {
    w->setVisible(false);
    w->setEnabled(false);
  }
  addButtons(grid, 4, 4);
  buttonsIn(this, japanese);
}

void CXYStandard::DoDataExchange(bool save) {
  // The corners use the id tables of CLedGraphDlg, so the same ids serve both dialogs; each dialog
  // looks them up among its own controls.
  for (size_t i = 0; i < 4; ++i) {
    ddxNumber(save, CLedGraphDlg::kCornerX[i], m_dX[i]);
    ddxNumber(save, CLedGraphDlg::kCornerY[i], m_dY[i]);
  }
  ddxCheck(save, 3659, m_bColourStandard);
  exchangeRange(save, {3783, 3786, 3788, 3785, 3784, 3787});
}

// ---- "Graph Setting" ----

CLedGraphDlg::CLedGraphDlg(CDazuResults& results, int index, bool japanese, QWidget* parent)
    : CNumberDlg(japanese ? 1346 : 10023, japanese, parent), results_(results), m_(results.LedGraphMembers(index)) {
  // Stored in the members because Intensity, DisplayOnly and OnOK use it to find the window's
  // data.
  m_.m_nIndex = index;
  // Both range dialogs are run through this callable, whose result is compared with IDC_OK.
  // Replacing it changes how they are run without touching OnRangeButton.
  runRangeDialog = [](framework::CSovDialog& d) { return d.DoModal(); };
  setWindowTitle(pick(japanese, "グラフ設定", "Graph Setting"));
  auto* grid = new QGridLayout(this);
  // Graphs 1 and 2: the kind and its range button.
  for (int n = 0; n < 2; ++n) {
    auto* box = new QGroupBox(pick(japanese, n ? "グラフ2" : "グラフ1", n ? "Graph 2" : "Graph 1"), this);
    auto* g = new QGridLayout(box);
    QComboBox* list = combo(kGraphList[n]);
    QPushButton* range = button(kRangeButton[n], axisRange(japanese));
    g->addWidget(list, 0, 0);
    g->addWidget(range, 0, 1);
    connect(list, &QComboBox::activated, this, [this, n](int) { OnGraphList(n); });
    connect(range, &QPushButton::clicked, this, [this, n] { OnRangeButton(n); });
    grid->addWidget(box, 0, n);
  }
  // The 20 text-panel items.
  auto* items = new QGroupBox(pick(japanese, "グラフ3, 4", "Graph 3, 4"), this);
  auto* ig = new QGridLayout(items);
  for (int i = 0; i < 20; ++i) {
    // Ten rows in two blocks, each with a number and a list. Index 13 goes to row 3 with its
    // number, 14, in column 2 and its list in column 3.
    const int row = i % 10, col = (i / 10) * 2;
    ig->addWidget(new QLabel(QString::number(i + 1), items), row, col);
    ig->addWidget(combo(kFirstItemList + i), row, col + 1);
  }
  ig->setColumnStretch(1, 1);
  ig->setColumnStretch(3, 1);
  grid->addWidget(items, 1, 0, 1, 2);
  // The standards: check, base "±" tolerance, unit.
  auto* standards = new QGroupBox(pick(japanese, "規格", "Standard"), this);
  auto* sg = new QGridLayout(standards);
  struct Row {
    const char* ja;
    const char* en;
    const char* unit;
  };
  const Row rows[6] = {{"光束", "Luminous Flux", "lm"},       {"電圧", "Voltage", "V"},
                       {"電流", "Current", "mA"},            {"有効電力", "Effective Power", "W"},
                       {"相関色温度", "CCT", "K"},           {"平均演色評価数 Ra", "CRI Ra", ""}};
  for (int n = 0; n < 6; ++n) {
    QCheckBox* c = check(kStandardCheck[n], pick(japanese, rows[n].ja, rows[n].en));
    sg->addWidget(c, n, 0);
    QLineEdit* base = edit(kBaseEdit[n]);
    QLineEdit* range = edit(kRangeEdit[n]);
    // Reserves room for five digits and three decimals in the current font, so the layout does not
    // squeeze the fields.
    for (QLineEdit* e : {base, range}) e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000.000")));
    sg->addWidget(base, n, 1);
    sg->addWidget(new QLabel(QString::fromUtf8("±"), standards), n, 2);
    sg->addWidget(range, n, 3);
    // Just the first unit gets an id, because OnInitDialog switches it between lm and cd; the
    // others never change.
    sg->addWidget(label(n == 0 ? 3827 : 0, QString::fromUtf8(rows[n].unit)), n, 4);
    connect(c, &QCheckBox::clicked, this, [this, n](bool) { OnStandardCheck(n); });
  }
  grid->addWidget(standards, 2, 0);
  // The colour standard: the check and the four corners.
  auto* colourBox = new QGroupBox(pick(japanese, "色度規格", "Color Standard"), this);
  auto* cg = new QGridLayout(colourBox);
  QCheckBox* colourCheck = check(kStandardCheck[6], pick(japanese, "色度規格", "Color degree standard"));
  cg->addWidget(colourCheck, 0, 0, 1, 5);
  // Index 6 stands for the colour standard in OnStandardCheck and enableStandard, which then act
  // on the four corners instead of a base and tolerance.
  connect(colourCheck, &QCheckBox::clicked, this, [this](bool) { OnStandardCheck(6); });
  cg->addWidget(new QLabel(QStringLiteral("x"), colourBox), 2, 0);
  cg->addWidget(new QLabel(QStringLiteral("y"), colourBox), 3, 0);
  for (int i = 0; i < 4; ++i) {
    cg->addWidget(new QLabel(QString::number(i + 1), colourBox), 1, 1 + i);
    for (int row = 2; row < 4; ++row) {
      QLineEdit* e = edit(row == 2 ? kCornerX[i] : kCornerY[i]);
      e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0.00000")));
      cg->addWidget(e, row, 1 + i);
    }
  }
  grid->addWidget(colourBox, 2, 1);
  // Standards 7 and 8 and the hidden list: not shown.
  for (int n = 6; n < 8; ++n)
    for (QLineEdit* e : {edit(kBaseEdit[n]), edit(kRangeEdit[n])}) e->setVisible(false);
  QComboBox* hidden = combo(kHiddenList);
  hidden->setVisible(false);
  connect(hidden, &QComboBox::activated, this, [this](int) { OnHiddenList(); });
  addButtons(grid, 3, 2);
  buttonsIn(this, japanese);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
}

bool CLedGraphDlg::Intensity() const {
  CDazuData* d = results_.Data(m_.m_nIndex);
  if (!d) return false;
  // Released on return. Neither this method nor DisplayOnly may be called while the data lock is
  // held, as std::mutex cannot be locked twice by one thread.
  std::lock_guard<std::mutex> g(d->lock());
  return d->m_nCondition != 0;
}

bool CLedGraphDlg::DisplayOnly() const {
  CDazuData* d = results_.Data(m_.m_nIndex);
  if (!d) return false;
  std::lock_guard<std::mutex> g(d->lock());
  return d->m_bFromFile != 0;
}

// Greys out the fields of a standard that is switched off; their values remain and are still
// exchanged and saved. Numbers outside 0 to 6 are ignored, since standards 7 and 8 of the arrays
// have no visible fields.
void CLedGraphDlg::enableStandard(int n, bool on) {
  if (n < 0 || n > 6) return;
  if (n == 6) {
    for (int i = 0; i < 4; ++i) {
      enableControl(kCornerX[i], on);
      enableControl(kCornerY[i], on);
    }
    return;
  }
  enableControl(kBaseEdit[n], on);
  enableControl(kRangeEdit[n], on);
}

// The lists are filled before UpdateData(FALSE), because ddxList selects an entry only if its
// index is below the list's count. Reading the controls before that point would replace the loaded
// values.
BOOL CLedGraphDlg::OnInitDialog() {
  const bool intensity = Intensity();
  QStringList entries;
  for (const std::string& t : LedItemList(intensity, japanese_)) entries << QString::fromStdString(t);
  for (int i = 0; i < 20; ++i)
    if (auto* c = findControl<QComboBox>(this, kFirstItemList + i)) {
      c->clear();
      c->addItems(entries);
    }
  for (int id : kGraphList)
    if (auto* c = findControl<QComboBox>(this, id)) {
      c->clear();
      c->addItems({pick(japanese_, "スペクトル", "Spectrum"), pick(japanese_, "x y グラフ", "x y GRAPH")});
    }
  CChromixSettingParam* s = results_.Settings();
  // A window showing a loaded file keeps the members it already has, so the file's own setup is
  // shown and not that of the module.
  if (s && !DisplayOnly()) m_.LoadAll(*s);
  // Uses the members and not the check boxes, which do not receive their state until the exchange
  // at the end.
  for (int n = 0; n < 6; ++n) enableStandard(n, m_.m_bCheck[static_cast<size_t>(n)] != 0);
  enableStandard(6, m_.m_bColourStandard != 0);
  for (int id : kRangeButton)
    if (auto* b = findControl<QPushButton>(this, id)) b->setText(axisRange(japanese_));
  // The first standard measures a different quantity when the set's condition is not 0, so both
  // its name and its unit change.
  if (auto* c = findControl<QCheckBox>(this, kStandardCheck[0]))
    c->setText(intensity ? pick(japanese_, "光度", "Luminous Intensity") : pick(japanese_, "光束", "Luminous Flux"));
  if (auto* u = findControl<QLabel>(this, 3827)) u->setText(intensity ? "cd" : "lm");
  UpdateData(FALSE);
  return TRUE;
}

// A value with no matching entry shows as no selection, and a read without a selection leaves the
// member alone. An item the list cannot show therefore survives opening the dialog and pressing
// OK.
void CLedGraphDlg::ddxList(bool save, int id, int& value) {
  auto* c = findControl<QComboBox>(this, id);
  if (!c) return;
  if (!save)
    c->setCurrentIndex(value >= 0 && value < c->count() ? value : -1);
  else if (c->currentIndex() >= 0)
    value = c->currentIndex();
}

void CLedGraphDlg::DoDataExchange(bool save) {
  for (int i = 0; i < 20; ++i) ddxList(save, kFirstItemList + i, m_.m_nItem[static_cast<size_t>(i)]);
  // Elements 20 and 21 follow the twenty table items and hold the kind of graphs 1 and 2: 0 for a
  // spectrum, 1 for x y.
  ddxList(save, kGraphList[0], m_.m_nItem[20]);
  ddxList(save, kGraphList[1], m_.m_nItem[21]);
  ddxList(save, kHiddenList, m_.m_nHiddenItem);
  // Runs over all eight standards, so the hidden fields of the last two carry their stored values
  // through unchanged.
  for (size_t n = 0; n < 8; ++n) {
    ddxNumber(save, kBaseEdit[n], m_.m_dBase[n]);
    ddxNumber(save, kRangeEdit[n], m_.m_dRange[n]);
  }
  for (size_t n = 0; n < 6; ++n) ddxCheck(save, kStandardCheck[n], m_.m_bCheck[n]);
  for (size_t i = 0; i < 4; ++i) {
    ddxNumber(save, kCornerX[i], m_.m_dCornerX[i]);
    ddxNumber(save, kCornerY[i], m_.m_dCornerY[i]);
  }
  // One check for the colour standard and check 7; check 8 has no control.
  ddxCheck(save, kStandardCheck[6], m_.m_bColourStandard);
  // Done on reading alone, so that both members agree from then on. When filling the controls the
  // colour standard is the one that counts.
  if (save) m_.m_bCheck[6] = m_.m_bColourStandard;
}

void CLedGraphDlg::OnStandardCheck(int n) {
  if (n < 0 || n > 6) return;
  // The box has already switched when clicked arrives, so the read brings the new state into the
  // member before the fields follow it.
  UpdateData(TRUE);
  enableStandard(n, (n == 6 ? m_.m_bColourStandard : m_.m_bCheck[static_cast<size_t>(n)]) != 0);
}

void CLedGraphDlg::OnGraphList(int n) {
  if (n < 0 || n > 1) return;
  UpdateData(TRUE);
  if (auto* b = findControl<QPushButton>(this, kRangeButton[n])) b->setText(axisRange(japanese_));
}

void CLedGraphDlg::OnHiddenList() {
  // The read and the write back together leave the controls showing the members, with numbers in
  // their standard format.
  UpdateData(TRUE);
  UpdateData(FALSE);
}

void CLedGraphDlg::OnRangeButton(int n) {
  if (n < 0 || n > 1) return;
  // The graph's kind as the list shows it now.
  UpdateData(TRUE);
  const size_t g = static_cast<size_t>(n);
  // The kind decides which range is edited, and each kind keeps its own, so switching a graph
  // between spectrum and x y loses neither. The ranges belong to graph g, while the colour corners
  // and their check are shared by both graphs.
  if (m_.m_nItem[20 + g] == 1) {
    CXYStandard d(japanese_, this);
    d.m_bColourStandard = m_.m_bColourStandard;
    d.m_dX = m_.m_dCornerX;
    d.m_dY = m_.m_dCornerY;
    d.SetRange(m_.m_xy[g]);
    // Any other result leaves the members untouched, since the dialog worked on its own copies.
    if (runRangeDialog(d) != framework::IDC_OK) return;
    m_.m_bColourStandard = d.m_bColourStandard;
    m_.m_dCornerX = d.m_dX;
    m_.m_dCornerY = d.m_dY;
    d.GetRange(m_.m_xy[g]);
  } else {
    CXYRange d(japanese_, this);
    d.SetRange(m_.m_spectrum[g]);
    if (runRangeDialog(d) == framework::IDC_OK) d.GetRange(m_.m_spectrum[g]);
  }
}

// Stops if a number cannot be read. For a live set the values go to the module settings and the
// data set; for a loaded file they stay in the window's members. In both cases the view is
// refreshed with them.
void CLedGraphDlg::OnOK() {
  if (!ReadForOK()) return;
  const int index = m_.m_nIndex;
  CDazuData* d = results_.Data(index);
  // DisplayOnly takes the data lock itself, so it must be asked before the guard below exists. The
  // guard ends with this block, and the refresh runs without the lock.
  if (d && !DisplayOnly()) {
    if (CChromixSettingParam* s = results_.Settings()) m_.Save(*s);
    // The set's own copies follow: its marks are judged and its file is written with them.
    std::lock_guard<std::mutex> g(d->lock());
    m_.CopyToSet(d->set);
  }
  // Set before RefreshWindow so that the refresh already finds the request. A window without a
  // view is simply refreshed.
  if (CIVILView* v = results_.View(index)) v->m_bLedReset = 1;
  results_.RefreshWindow(index);
  accept();
}

}  // namespace orvex::dazu
