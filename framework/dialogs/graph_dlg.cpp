/*
 * Lets the user edit the display settings of a spectrum graph and turns the x range over when the
 * unit changes. The member fields sit between the parameter set and the controls: LoadFromViewData
 * fills them, OnInitDialog shows them, and SaveToViewData writes them back. The handlers follow
 * one pattern: UpdateData(TRUE) reads the screen into the fields, the handler adjusts them, and
 * where it has changed something UpdateData(FALSE) shows the result. LoadFromViewData and
 * FillScaleValues have to run before OnInitDialog, because the unit lists and the working copy of
 * the x values are set up there. Units are held as positions in listX_ and listY_, not as unit
 * codes.
 */
#include "framework/dialogs/graph_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "framework/numeric/spectrum.h"

namespace orvex::framework {

// ApplyEnabling switches this whole list off under "Use default" and on again otherwise. The check
// boxes 1201 and 1202 and the cursor options 3011 and 3012 are not in it, so the user can still
// reach the switch that brings the other controls back.
const std::vector<int> kGraphSetupControls = {
    1203, 1204, 1207, 1209, 1210, 1212, 1213, 1214, 1216, 1220, 1222, 1223, 1224, 1226, 1228, 1229, 1230,
    1231, 1232, 1233, 1235, 1236, 1238, 1237, 1240, 1241, 1246, 1247, 1249, 1250, 1251, 1252, 1253, 1254,
    1255, 1256, 1257};

namespace {

const platform::BilingualText kCaption{"グラフ設定", "Graph Setup"};
const platform::BilingualText kUseDefault{"デフォルトを使用", "Use default"};
const platform::BilingualText kNextTime{"次回もこの設定を使用", "Next time use this setup"};
const platform::BilingualText kTitle{"タイトル", "Title"};
const platform::BilingualText kComment{"コメント", "Comment"};
const platform::BilingualText kXAxis{"X 軸", "X axis"};
const platform::BilingualText kYAxis{"Y 軸", "Y axis"};
const platform::BilingualText kLabel{"ラベル", "Label"};
const platform::BilingualText kUnit{"単位", "Unit"};
const platform::BilingualText kReverse{"軸の反転", "Reverse axis"};
const platform::BilingualText kRange{"範囲", "Range"};
const platform::BilingualText kNormalise{"規格化", "Normalise"};
const platform::BilingualText kOf{"の", "of"};
const platform::BilingualText kTo{"を", "to"};
const platform::BilingualText kEachData{"各データ", "Each data"};
const platform::BilingualText kCurrentData{"現在のデータ", "Current data"};
const platform::BilingualText kLabeling{"ラベル表示", "Labeling"};
const platform::BilingualText kPeaks{"ピーク数", "Peaks"};
const platform::BilingualText kFilterCount{"フィルター回数", "Filter count"};
const platform::BilingualText kThreshold{"しきい値", "Threshold"};
const platform::BilingualText kInformation{"情報", "Information"};
const platform::BilingualText kLatestCursor{"最後のカーソル位置を使用する。", "Use latest cursor position."};
const platform::BilingualText kFixedCursor{"カーソル位置を固定する。", "Fixed cursor position."};

// A negative code, such as the -1 that unitCodeX returns for a position outside the list, gives an
// empty string. The test has to come before the cast, which would turn -1 into a huge unsigned
// unit number.
QString symbolOf(int code) {
  const char* s = code >= 0 ? GetUnitSymbol(static_cast<UINT>(code)) : nullptr;
  return QString::fromUtf8(s ? s : "");
}
QString labelOf(int code) {
  const char* s = code >= 0 ? GetUnitLabel(static_cast<UINT>(code)) : nullptr;
  return QString::fromUtf8(s ? s : "");
}

// Turns a unit code into its combo position. With the list {1, 2, 3, 4, 5}, code 3 gives 2. A code
// that is not listed, or an empty list, gives 0, so the result alone does not tell whether the
// code was found.
int positionIn(const std::vector<int>& list, int code) {
  const auto it = std::find(list.begin(), list.end(), code);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

// The index of the value nearest to v (the first of equal distances); -1 for none.
int nearestIndex(const std::vector<double>& values, double v) {
  // best < 0 lets the first value in whatever its distance. After that the strict comparison keeps
  // the earlier of two equals: for {1.0, 3.0} and v = 2.0 the answer is index 0.
  int best = -1;
  double distance = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const double d = std::fabs(values[i] - v);
    if (best < 0 || d < distance) {
      best = static_cast<int>(i);
      distance = d;
    }
  }
  return best;
}

}  // namespace

CSovBaseGraphDlg::CSovBaseGraphDlg(QWidget* parent) : CSovDialog(DialogsJapanese() ? IDD_GRAPH : IDD_GRAPH + 1, parent) {
  setWindowTitle(dialogText(kCaption));
  auto* grid = new QGridLayout(this);
  grid->addWidget(check(IDC_GRAPH_USEDEFAULT, dialogText(kUseDefault)), 0, 0);
  grid->addWidget(check(IDC_GRAPH_NEXTTIME, dialogText(kNextTime)), 0, 1);
  grid->addWidget(label(0, dialogText(kTitle)), 1, 0);
  grid->addWidget(edit(IDC_GRAPH_TITLE), 1, 1, 1, 3);
  grid->addWidget(label(0, dialogText(kComment)), 2, 0);
  grid->addWidget(edit(IDC_GRAPH_COMMENT), 2, 1, 1, 3);

  auto* x = new QGroupBox(dialogText(kXAxis), this);
  setControlId(x, IDC_GRAPH_XGROUP);
  auto* xg = new QGridLayout(x);
  xg->addWidget(label(0, dialogText(kLabel)), 0, 0);
  xg->addWidget(edit(IDC_GRAPH_XLABEL), 0, 1, 1, 3);
  xg->addWidget(label(0, dialogText(kUnit)), 1, 0);
  xg->addWidget(combo(IDC_GRAPH_XUNIT), 1, 1);
  xg->addWidget(edit(IDC_GRAPH_EXCITATION), 1, 2);
  xg->addWidget(label(IDC_GRAPH_EXCITATION_LABEL, "Ex."), 1, 3);
  xg->addWidget(check(IDC_GRAPH_REVERSE, dialogText(kReverse)), 2, 0, 1, 2);
  xg->addWidget(check(IDC_GRAPH_XFIXED, dialogText(kRange)), 3, 0);
  // The two range fields are created by hand instead of through edit(), so they need their control
  // ids set here. ApplyEnabling addresses them by the numbers 1214 and 1216.
  minX_ = new CNumberEdit(x, IDC_GRAPH_XMIN);
  setControlId(minX_, IDC_GRAPH_XMIN);
  maxX_ = new CNumberEdit(x, IDC_GRAPH_XMAX);
  setControlId(maxX_, IDC_GRAPH_XMAX);
  minX_->m_bDecimal = maxX_->m_bDecimal = TRUE;
  xg->addWidget(minX_, 3, 1);
  xg->addWidget(label(IDC_GRAPH_XMIN_UNIT, "nm"), 3, 2);
  xg->addWidget(maxX_, 4, 1);
  xg->addWidget(label(IDC_GRAPH_XMAX_UNIT, "nm"), 4, 2);
  grid->addWidget(x, 3, 0, 1, 2);

  auto* y = new QGroupBox(dialogText(kYAxis), this);
  setControlId(y, IDC_GRAPH_YGROUP);
  auto* yg = new QGridLayout(y);
  yg->addWidget(label(0, dialogText(kLabel)), 0, 0);
  yg->addWidget(edit(IDC_GRAPH_YLABEL), 0, 1, 1, 3);
  yg->addWidget(label(0, dialogText(kUnit)), 1, 0);
  yg->addWidget(combo(IDC_GRAPH_YUNIT), 1, 1);
  yg->addWidget(check(IDC_GRAPH_NORMALIZE, dialogText(kNormalise)), 2, 0);
  // The order of the entries is the stored meaning: the chosen position goes unchanged into
  // nNormModeY. fillReferenceCombo and ApplyEnabling test these positions by number (0 Peak, 1
  // Trough, 2 Maximum), so moving an entry changes both saved settings and those rules.
  yg->addWidget(combo(IDC_GRAPH_NORMMODE, {"Peak", "Trough", "Maximum", "Cursor1", "Cursor2"}), 2, 1);
  yg->addWidget(label(IDC_GRAPH_NORMOF, dialogText(kOf)), 2, 2);
  yg->addWidget(combo(IDC_GRAPH_NORMREF), 2, 3);
  yg->addWidget(label(IDC_GRAPH_NORMTO, dialogText(kTo)), 3, 2);
  yg->addWidget(edit(IDC_GRAPH_NORMVAL), 3, 3);
  yg->addWidget(check(IDC_GRAPH_YFIXED, dialogText(kRange)), 4, 0);
  yg->addWidget(edit(IDC_GRAPH_YMIN), 4, 1);
  yg->addWidget(edit(IDC_GRAPH_YMAX), 4, 2);
  // The position is stored as nAxisModeY, where loading and saving accept 0 to 3. A fifth entry
  // would need both of those checks widened.
  yg->addWidget(combo(IDC_GRAPH_AXISMODE, {"Linear", "Log(10)", "Log(e)", "Log(2)"}), 5, 1);
  grid->addWidget(y, 3, 2, 1, 2);

  auto* lbl = new QGroupBox(dialogText(kLabeling), this);
  auto* lg = new QGridLayout(lbl);
  lg->addWidget(check(IDC_GRAPH_LBL_PEAKCNT, "PeakCounts"), 0, 0);
  lg->addWidget(check(IDC_GRAPH_LBL_PEAKWL, "PeakWavelength"), 0, 1);
  lg->addWidget(check(IDC_GRAPH_LBL_TROUGHCNT, "TroughCounts"), 1, 0);
  lg->addWidget(check(IDC_GRAPH_LBL_TROUGHWL, "TroughWavelength"), 1, 1);
  const struct {
    int edit, spin;
    const platform::BilingualText* text;
  } spins[] = {{IDC_GRAPH_PEAKS, IDC_GRAPH_PEAKS_SPIN, &kPeaks},
               {IDC_GRAPH_FILTER, IDC_GRAPH_FILTER_SPIN, &kFilterCount},
               {IDC_GRAPH_THRESHOLD, IDC_GRAPH_THRESHOLD_SPIN, &kThreshold}};
  int row = 2;
  for (const auto& s : spins) {
    lg->addWidget(label(0, dialogText(*s.text)), row, 0);
    QLineEdit* e = edit(s.edit);
    auto* spin = new QSpinBox(lbl);
    setControlId(spin, s.spin);
    spin->setRange(0, 100);
    // The link runs one way: stepping the spin box rewrites the edit, while typing in the edit
    // leaves the spin box alone. The edit is what DoDataExchange reads, so the spin box is merely
    // a way to fill it.
    connect(spin, &QSpinBox::valueChanged, e, [e](int v) { e->setText(QString::number(v)); });
    lg->addWidget(e, row, 1);
    lg->addWidget(spin, row, 2);
    ++row;
  }
  grid->addWidget(lbl, 4, 0, 1, 2);

  auto* inf = new QGroupBox(dialogText(kInformation), this);
  auto* ig = new QGridLayout(inf);
  // The order has to match m_bInf and the arrays in LoadFromViewData and SaveToViewData, since
  // index i links text, control id and stored field. Index 7 is control 1256, which also governs
  // the percentage field. The layout puts two in a row: index 5 lands in row 2, column 1.
  const char* infTexts[8] = {"Peak Counts",   "Peak Wavelength",   "FWHM (Peak)",   "Area",
                             "Trough Counts", "Trough Wavelength", "FWHM (Trough)", "Wavelength at"};
  for (int i = 0; i < 8; ++i) ig->addWidget(check(IDC_GRAPH_INF_FIRST + i, infTexts[i]), i / 2, i % 2);
  ig->addWidget(edit(IDC_GRAPH_INF_PERCENT), 4, 0);
  ig->addWidget(label(0, "%"), 4, 1);
  grid->addWidget(inf, 4, 2, 1, 2);
  grid->addWidget(check(IDC_GRAPH_CURSOR_NEXTUSE, dialogText(kLatestCursor)), 5, 0, 1, 2);
  grid->addWidget(check(IDC_GRAPH_CURSOR_FIX, dialogText(kFixedCursor)), 5, 2, 1, 2);
  addButtons(grid, 6, 4);

  // clicked and, below, activated are emitted for user actions and not when code sets a control.
  // UpdateData(FALSE) can therefore refill the controls from inside a handler without starting the
  // handlers again.
  for (int id : {IDC_GRAPH_USEDEFAULT, IDC_GRAPH_XFIXED, IDC_GRAPH_YFIXED, IDC_GRAPH_NORMALIZE, IDC_GRAPH_INF_WAVLENAT})
    connect(findControl<QCheckBox>(this, id), &QCheckBox::clicked, this,
            [this, id] { id == IDC_GRAPH_USEDEFAULT ? OnUseDefault() : (UpdateData(TRUE), ApplyEnabling()); });
  connect(findControl<QComboBox>(this, IDC_GRAPH_XUNIT), &QComboBox::activated, this, [this] { OnXUnitChange(); });
  connect(findControl<QComboBox>(this, IDC_GRAPH_YUNIT), &QComboBox::activated, this, [this] { OnYUnitChange(); });
  connect(findControl<QComboBox>(this, IDC_GRAPH_NORMMODE), &QComboBox::activated, this,
          [this] { OnNormModeChange(); });
  for (int id : {IDC_GRAPH_EXCITATION, IDC_GRAPH_NORMVAL, IDC_GRAPH_YMIN, IDC_GRAPH_YMAX})
    connect(findControl<QLineEdit>(this, id), &QLineEdit::editingFinished, this, [this] { OnBounds(); });
}

CSovBaseGraphDlg::~CSovBaseGraphDlg() = default;

// Copies the parameters into the fields and leaves the controls alone; OnInitDialog shows them
// later. The unit lists have to be taken over first, because the unit codes are looked up in them
// to get positions. A null pointer changes nothing.
void CSovBaseGraphDlg::LoadFromViewData(const CSovMesGraphParameter* p) {
  if (!p) return;
  listX_ = p->listA;
  listY_ = p->listB;
  m_strTitle = p->strTitle;
  m_strComment = p->strComment;
  m_strLabelX = p->strLabelX;
  m_strLabelY = p->strLabelY;
  m_nUnitX = positionIn(listX_, p->nUnitTypeX);
  m_nUnitY = positionIn(listY_, p->nUnitTypeY);
  m_bReverseX = p->nReverseX;
  m_dShiftEx = p->dShiftExX;
  m_bFixedX = p->nScaleFixedX;
  m_dMinX = p->dScaleFixedMinX;
  m_dMaxX = p->dScaleFixedMaxX;
  m_bNormalize = p->nNormalizeY;
  m_nNormMode = p->nNormModeY;
  m_bFixedY = p->nScaleFixedY;
  m_dMinY = p->dScaleFixedMinY;
  m_dMaxY = p->dScaleFixedMaxY;
  // An axis mode outside 0 to 3 is ignored and the field keeps its previous value.
  if (p->nAxisModeY >= 0 && p->nAxisModeY <= 3) m_nAxisMode = p->nAxisModeY;
  m_bLblPeakCnt = p->nLblPeakCnt;
  m_bLblPeakWavLen = p->nLblPeakWavLen;
  m_bLblTroughCnt = p->nLblTroughCnt;
  m_bLblTroughWavLen = p->nLblTroughWavLen;
  m_nLblPeakNumMax = p->nLblPeakNumMax;
  m_nLblFilterCoef = p->nLblFilterCoef;
  m_nLblThreshold = p->nLblThreshold;
  const int inf[8] = {p->nInfPeakCnt,   p->nInfPeakWavLen,   p->nInfPeakFWHM,   p->nInfArea,
                      p->nInfTroughCnt, p->nInfTroughWavLen, p->nInfTroughFWHM, p->nInfWavLenAt};
  std::copy(inf, inf + 8, m_bInf);
  m_nInfWavLenVal = p->nInfWavLenVal;
  m_bCursorPosNextUse = p->nCursorPosNextUse;
  m_bCursorPosFix = p->nCursorPosFix;
  // In modes 0 and 1 the reference combo has two entries, "Each data" and "Current data", so a
  // stored 0 stays 0 and another value becomes 1. In the other modes "Current data" is the sole
  // entry, which makes its position 0 whatever was stored.
  m_nNormRef = (m_nNormMode == 0 || m_nNormMode == 1) ? (p->nNormRefObj == 0 ? 0 : 1) : 0;
  m_dNormVal = static_cast<double>(p->nNormVal);
}

void CSovBaseGraphDlg::SaveToViewData(CSovMesGraphParameter* p) {
  if (!p) return;
  p->listA = listX_;
  p->listB = listY_;
  p->strTitle = m_strTitle;
  p->strComment = m_strComment;
  p->strLabelX = m_strLabelX;
  p->strLabelY = m_strLabelY;
  // With no unit selected, x falls back to position 3 and y to position 0. For the initial x list
  // {1, 2, 3, 4, 5} that stores code 4. If the list is too short for the position, the code
  // already in the parameters stays.
  const int ux = m_nUnitX < 0 ? 3 : m_nUnitX;
  const int uy = m_nUnitY < 0 ? 0 : m_nUnitY;
  if (ux < static_cast<int>(listX_.size())) p->nUnitTypeX = listX_[static_cast<size_t>(ux)];
  if (uy < static_cast<int>(listY_.size())) p->nUnitTypeY = listY_[static_cast<size_t>(uy)];
  p->nReverseX = m_bReverseX;
  p->dShiftExX = m_dShiftEx;
  p->nScaleFixedX = m_bFixedX;
  p->dScaleFixedMinX = m_dMinX;
  p->dScaleFixedMaxX = m_dMaxX;
  p->nNormalizeY = m_bNormalize;
  p->nNormModeY = m_nNormMode;
  // The reverse of the mapping on loading: modes 2 to 4 show "Current data" at position 0 but
  // store it as 1. Copying the position directly would save it as "Each data".
  if (m_nNormMode == 0 || m_nNormMode == 1)
    p->nNormRefObj = m_nNormRef == 0 ? 0 : 1;
  else if (m_nNormMode >= 2 && m_nNormMode <= 4)
    p->nNormRefObj = 1;
  // The conversion drops the fraction, so 100.7 typed in the field is stored as 100.
  p->nNormVal = static_cast<int>(m_dNormVal);
  p->nScaleFixedY = m_bFixedY;
  p->dScaleFixedMinY = m_dMinY;
  p->dScaleFixedMaxY = m_dMaxY;
  if (m_nAxisMode >= 0 && m_nAxisMode <= 3) p->nAxisModeY = m_nAxisMode;
  p->nLblPeakCnt = m_bLblPeakCnt;
  p->nLblPeakWavLen = m_bLblPeakWavLen;
  p->nLblTroughCnt = m_bLblTroughCnt;
  p->nLblTroughWavLen = m_bLblTroughWavLen;
  p->nLblPeakNumMax = m_nLblPeakNumMax;
  p->nLblFilterCoef = m_nLblFilterCoef;
  p->nLblThreshold = m_nLblThreshold;
  int* inf[8] = {&p->nInfPeakCnt,   &p->nInfPeakWavLen,   &p->nInfPeakFWHM,   &p->nInfArea,
                 &p->nInfTroughCnt, &p->nInfTroughWavLen, &p->nInfTroughFWHM, &p->nInfWavLenAt};
  for (int i = 0; i < 8; ++i) *inf[i] = m_bInf[i];
  p->nInfWavLenVal = m_nInfWavLenVal;
  p->nCursorPosNextUse = m_bCursorPosNextUse;
  p->nCursorPosFix = m_bCursorPosFix;
}

// Replaces the x values that unit changes are calculated from. The old ones are cleared first, so
// after FALSE the dialog has none, and OnInitDialog then offers channels alone. work_ gets the
// same length as scale_, because an index found in one is used for the same point after
// conversion. Its zeros are placeholders until fillWorking runs.
BOOL CSovBaseGraphDlg::FillScaleValues(const double* x, int count, int points) {
  scale_.clear();
  work_.clear();
  if (!x || count <= 0) return FALSE;
  try {
    scale_.assign(x, x + count);
    work_.assign(static_cast<size_t>(count), 0.0);
  } catch (const std::bad_alloc&) {
    scale_.clear();
    work_.clear();
    return FALSE;
  }
  points_ = points;
  return TRUE;
}

int CSovBaseGraphDlg::unitCodeX(int position) const {
  return position >= 0 && position < static_cast<int>(listX_.size()) ? listX_[static_cast<size_t>(position)] : -1;
}

// Rebuilds work_ in the given unit, starting from the untouched scale_ and not from the present
// contents of work_. Repeated unit changes therefore add no rounding error, and the conversion
// gets the original x values as its input. The excitation value in m_dShiftEx at the time of the
// call is the one used.
void CSovBaseGraphDlg::fillWorking(int code) {
  if (scale_.empty()) return;
  work_ = scale_;
  if (code == static_cast<int>(AXISUNIT_CHANNEL))
    FillChannelNumbers(work_.data(), static_cast<int>(work_.size()));
  else
    ConvertXUnit(work_.data(), static_cast<int>(work_.size()), static_cast<UINT>(code), m_dShiftEx);
}

// Clearing the combo loses its selection. The callers follow with UpdateData(FALSE), which puts
// m_nNormRef back, so that field must already fit the new number of entries. "Current data" is
// added last in both cases, and OnNormModeChange relies on this.
void CSovBaseGraphDlg::fillReferenceCombo() {
  auto* ref = findControl<QComboBox>(this, IDC_GRAPH_NORMREF);
  if (!ref) return;
  ref->clear();
  if (m_nNormMode == 0 || m_nNormMode == 1) ref->addItem(dialogText(kEachData));
  ref->addItem(dialogText(kCurrentData));
}

void CSovBaseGraphDlg::showRangeUnit() {
  const QString symbol = symbolOf(unitCodeX(m_nUnitX));
  for (int id : {IDC_GRAPH_XMIN_UNIT, IDC_GRAPH_XMAX_UNIT})
    if (auto* l = findControl<QLabel>(this, id)) l->setText(symbol);
}

void CSovBaseGraphDlg::DoDataExchange(bool save) {
  ddxCheck(save, IDC_GRAPH_USEDEFAULT, m_bUseDefault);
  ddxCheck(save, IDC_GRAPH_NEXTTIME, m_bNextTimeUse);
  ddxText(save, IDC_GRAPH_TITLE, m_strTitle);
  ddxText(save, IDC_GRAPH_COMMENT, m_strComment);
  ddxText(save, IDC_GRAPH_XLABEL, m_strLabelX);
  ddxCombo(save, IDC_GRAPH_XUNIT, m_nUnitX);
  ddxDouble(save, IDC_GRAPH_EXCITATION, m_dShiftEx);
  ddxCheck(save, IDC_GRAPH_REVERSE, m_bReverseX);
  ddxCheck(save, IDC_GRAPH_XFIXED, m_bFixedX);
  if (save) {
    m_dMinX = minX_->GetDouble();
    m_dMaxX = maxX_->GetDouble();
  } else {
    minX_->SetDouble(m_dMinX);
    maxX_->SetDouble(m_dMaxX);
  }
  ddxText(save, IDC_GRAPH_YLABEL, m_strLabelY);
  ddxCombo(save, IDC_GRAPH_YUNIT, m_nUnitY);
  ddxCheck(save, IDC_GRAPH_NORMALIZE, m_bNormalize);
  ddxCombo(save, IDC_GRAPH_NORMMODE, m_nNormMode);
  ddxCombo(save, IDC_GRAPH_NORMREF, m_nNormRef);
  ddxDouble(save, IDC_GRAPH_NORMVAL, m_dNormVal);
  ddxCheck(save, IDC_GRAPH_YFIXED, m_bFixedY);
  ddxDouble(save, IDC_GRAPH_YMIN, m_dMinY);
  ddxDouble(save, IDC_GRAPH_YMAX, m_dMaxY);
  ddxCombo(save, IDC_GRAPH_AXISMODE, m_nAxisMode);
  ddxCheck(save, IDC_GRAPH_LBL_PEAKCNT, m_bLblPeakCnt);
  ddxCheck(save, IDC_GRAPH_LBL_PEAKWL, m_bLblPeakWavLen);
  ddxCheck(save, IDC_GRAPH_LBL_TROUGHCNT, m_bLblTroughCnt);
  ddxCheck(save, IDC_GRAPH_LBL_TROUGHWL, m_bLblTroughWavLen);
  ddxInt(save, IDC_GRAPH_PEAKS, m_nLblPeakNumMax);
  ddxInt(save, IDC_GRAPH_FILTER, m_nLblFilterCoef);
  ddxInt(save, IDC_GRAPH_THRESHOLD, m_nLblThreshold);
  for (int i = 0; i < 8; ++i) ddxCheck(save, IDC_GRAPH_INF_FIRST + i, m_bInf[i]);
  ddxInt(save, IDC_GRAPH_INF_PERCENT, m_nInfWavLenVal);
  // The percentage is limited when it is read from the screen: 150 becomes 100 and -5 becomes 0.
  // The corrected number appears in the control at the next UpdateData(FALSE).
  if (save) m_nInfWavLenVal = std::clamp(m_nInfWavLenVal, 0, 100);
  ddxCheck(save, IDC_GRAPH_CURSOR_NEXTUSE, m_bCursorPosNextUse);
  ddxCheck(save, IDC_GRAPH_CURSOR_FIX, m_bCursorPosFix);
}

// Works from the fields, so a caller that reacts to a click has to read the controls first.
// Everything is enabled and then narrowed down group by group; the reverse order would switch
// dependent controls back on.
void CSovBaseGraphDlg::ApplyEnabling() {
  if (m_bUseDefault) {
    for (int id : kGraphSetupControls) enableControl(id, false);
    return;
  }
  for (int id : kGraphSetupControls) enableControl(id, true);
  for (int id : {1224, 1225, 1226, 1227, 1228}) enableControl(id, m_bNormalize != 0);
  // Has to follow the normalisation step, which has just enabled the reference combo. "Maximum"
  // offers no choice of reference, so the combo is switched off again.
  if (m_bNormalize && m_nNormMode == 2) enableControl(IDC_GRAPH_NORMREF, false);
  const bool raman = unitCodeX(m_nUnitX) == static_cast<int>(AXISUNIT_RAMANSHIFT);
  for (int id : {1210, 1211}) enableControl(id, raman);
  for (int id : {1214, 1215, 1216, 1217, 1259}) enableControl(id, m_bFixedX != 0);
  for (int id : {1230, 1231, 1260}) enableControl(id, m_bFixedY != 0);
  for (int id : {1257, 1258}) enableControl(id, m_bInf[7] != 0);
  showRangeUnit();
}

BOOL CSovBaseGraphDlg::OnInitDialog() {
  CSovDialog::OnInitDialog();
  auto* xUnit = findControl<QComboBox>(this, IDC_GRAPH_XUNIT);
  auto* yUnit = findControl<QComboBox>(this, IDC_GRAPH_YUNIT);
  if (scale_.empty()) {
    // Without scale values the points are all there is: channels only.
    const int code = unitCodeX(m_nUnitX);
    // The code was read before this line because unitCodeX looks in the list that is replaced
    // here. With one entry left the position comes out as 0 in every case. SaveToViewData later
    // stores this shorter list as well.
    listX_ = {static_cast<int>(AXISUNIT_CHANNEL)};
    m_nUnitX = positionIn(listX_, code);
  }
  xUnit->clear();
  for (int code : listX_) xUnit->addItem(symbolOf(code));
  yUnit->clear();
  for (int code : listY_) yUnit->addItem(symbolOf(code));
  fillReferenceCombo();
  if (!scale_.empty()) fillWorking(unitCodeX(m_nUnitX));
  shownUnitX_ = m_nUnitX;
  minX_->SetRange(0.0, DBL_MAX, 0.001);
  maxX_->SetRange(0.0, DBL_MAX, 0.001);
  // The combos have to be filled by now, since a position cannot be selected in an empty combo.
  UpdateData(FALSE);
  // A stored position that names no entry leaves the combo without a selection. The first entry
  // then takes over in the control and in the field, so the two agree; y is treated the same way
  // below.
  if (xUnit->currentIndex() < 0 && xUnit->count() > 0) {
    xUnit->setCurrentIndex(0);
    m_nUnitX = shownUnitX_ = 0;
  }
  if (yUnit->currentIndex() < 0 && yUnit->count() > 0) {
    yUnit->setCurrentIndex(0);
    m_nUnitY = 0;
  }
  for (int id : {IDC_GRAPH_PEAKS_SPIN, IDC_GRAPH_FILTER_SPIN, IDC_GRAPH_THRESHOLD_SPIN})
    if (auto* spin = findControl<QSpinBox>(this, id)) {
      // Signals are held back because setRange and setValue would otherwise run the link that
      // rewrites the edit. With a stored threshold of 250 the spin box is limited to 100, while
      // the edit goes on showing 250.
      spin->blockSignals(true);
      spin->setRange(0, 100);
      const int value = id == IDC_GRAPH_PEAKS_SPIN ? m_nLblPeakNumMax : id == IDC_GRAPH_FILTER_SPIN ? m_nLblFilterCoef
                                                                                                     : m_nLblThreshold;
      spin->setValue(value);
      spin->blockSignals(false);
    }
  ApplyEnabling();
  return TRUE;
}

void CSovBaseGraphDlg::OnUseDefault() {
  UpdateData(TRUE);
  ApplyEnabling();
}

void CSovBaseGraphDlg::OnXUnitChange() {
  UpdateData(TRUE);
  // activated also arrives when the user picks the entry that is already selected. Returning here
  // keeps a label typed by hand from being replaced by the unit's standard one.
  if (m_nUnitX == shownUnitX_) return;
  m_strLabelX = labelOf(unitCodeX(m_nUnitX)).toStdString();
  if (!scale_.empty() && !work_.empty()) {
    // The range keeps its points: the points nearest to the two values, in the new unit.
    const int lo = nearestIndex(work_, minX_->GetDouble());
    const int hi = nearestIndex(work_, maxX_->GetDouble());
    fillWorking(unitCodeX(m_nUnitX));
    if (lo >= 0) m_dMinX = work_[static_cast<size_t>(lo)];
    if (hi >= 0) m_dMaxX = work_[static_cast<size_t>(hi)];
  }
  shownUnitX_ = m_nUnitX;
  UpdateData(FALSE);
  ApplyEnabling();
}

// Replaces the y label with the one for the new unit; a position outside the list gives an empty
// label. Unlike the x handler it converts no values, so the y limits keep their numbers.
void CSovBaseGraphDlg::OnYUnitChange() {
  UpdateData(TRUE);
  const int code = m_nUnitY >= 0 && m_nUnitY < static_cast<int>(listY_.size()) ? listY_[static_cast<size_t>(m_nUnitY)] : -1;
  m_strLabelY = labelOf(code).toStdString();
  UpdateData(FALSE);
}

void CSovBaseGraphDlg::OnNormModeChange() {
  auto* ref = findControl<QComboBox>(this, IDC_GRAPH_NORMREF);
  // The number of entries and the selection have to be noted before the combo is refilled.
  // "Current data" is the last entry in both forms of the list, so comparing with before - 1
  // recognises it in either.
  const int before = ref ? ref->count() : 0;
  const bool currentSelected = ref && ref->currentIndex() == before - 1;
  UpdateData(TRUE);
  fillReferenceCombo();
  const int after = ref ? ref->count() : 0;
  // Going from "Maximum" to "Peak" the list grows from one entry to two, and "Current data" moves
  // from position 0 to 1. If the count is unchanged, the position just read by UpdateData(TRUE)
  // still holds.
  if (after != before) m_nNormRef = currentSelected ? after - 1 : 0;
  UpdateData(FALSE);
  ApplyEnabling();
}

void CSovBaseGraphDlg::OnBounds() {
  UpdateData(TRUE);
  if (m_dShiftEx < 0) m_dShiftEx = 0;
  if (m_dNormVal < 0) m_dNormVal = 0;
  // Replaces infinite limits by the largest finite number of the same sign. NaN compares false
  // with 0 and so becomes DBL_MAX.
  if (!std::isfinite(m_dMinY)) m_dMinY = m_dMinY < 0 ? -DBL_MAX : DBL_MAX;
  if (!std::isfinite(m_dMaxY)) m_dMaxY = m_dMaxY < 0 ? -DBL_MAX : DBL_MAX;
  UpdateData(FALSE);
}

}  // namespace orvex::framework
