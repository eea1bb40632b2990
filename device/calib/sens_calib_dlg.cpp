// The sensitivity calibration: one coefficient per channel from a lamp file (the lamp's
// known output over wavelength) and a spectrum of that lamp measured with the unit.
//
// The lamp is interpolated at the sample's x values with the natural cubic spline, both
// curves are normalised at one channel, and coefficient i is lamp i / sample i. The
// coefficients are saved as a ".sc" pair file; the opener takes the table over when the
// dialog closes with the saved flag set.
//
// Choices of this dialog:
// - The normalising channel is the channel whose wavelength lies nearest to the value of
//   the "Normalise at" field (on opening, the middle channel N/2 - 1). The range check box
//   and its two fields are kept and can be set, but the coefficients always cover every
//   channel: the unit applies a table only when it has a value for each of its channels.
// - A sample of 0 at the normalising channel would make every coefficient infinite: the
//   calibration is refused with the usual message. A sample of 0 at any other channel (or
//   any coefficient that is not a finite number) gives the coefficient 0 there, so that
//   the channel reads 0 in corrected spectra instead of an infinite value.
// - A Save whose file cannot be written reports it and changes nothing: the status, both
//   flags, the result table and the sensitivity file name stay as they were before the
//   Save was pressed, so the opener never takes over a table under a file that does not
//   hold it. Cancelling the file dialog keeps the computed table and the saved flag.
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "device/calib/calib_dialogs.h"
#include "device/detcore_app.h"
#include "device/numeric/numeric.h"
#include "device/panels/control_ids.h"
#include "device/resources.h"
#include "device/sov_ctrl.h"
#include "framework/kit/number_edit.h"
#include "framework/tables/columndata.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::device {

namespace plat = orvex::platform;
using framework::CNumberEdit;

namespace {

// Control ids of templates 149 and 150.
enum : int {
  kIdClose = 2,
  kIdStatus = 1165,
  kIdLampPath = 1166,
  kIdLampBrowse = 1167,
  kIdSamplePath = 1168,
  kIdSampleBrowse = 1169,
  kIdRange = 1170,
  kIdRangeFrom = 1171,
  kIdRangeTo = 1172,
  kIdCalculate = 1173,
  kIdSave = 1174,
  kIdNormalise = 1176,
};

const char kLampFilter[] = "Lamp File ( *.lmp )|*.lmp|";
const char kSampleFilter[] = "Sample File ( *.txp, *.bip )|*.txp;*.bip|";

// The texts of the templates that are not in the string table: (Japanese, English).
constexpr plat::BilingualText kTitle{"感度校正", "Sensitivity Calibration"};
constexpr plat::BilingualText kStatusLabel{"状態", "Status"};
constexpr plat::BilingualText kLampLabel{"ランプデータ", "Lamp Data"};
constexpr plat::BilingualText kSampleLabel{"測定データ", "Measured Data"};
constexpr plat::BilingualText kRangeLabel{"範囲 (ch)", "Range (ch)"};
constexpr plat::BilingualText kNormaliseLabel{"規格化位置", "Normalise at"};
constexpr plat::BilingualText kCalculate{"計算", "Calculate"};
constexpr plat::BilingualText kSave{"保存", "Save"};
constexpr plat::BilingualText kClose{"閉じる", "Close"};

// The natural cubic spline through the lamp's points, evaluated at every x; false when
// the lamp has fewer than 3 points, its x values do not ascend, or x reaches beyond them.
bool interpolateLamp(const std::vector<double>& lampX, const std::vector<double>& lampY,
                     const std::vector<double>& x, std::vector<double>& out) {
  const size_t n = std::min(lampX.size(), lampY.size());
  if (n < 3 || x.empty()) return false;
  for (size_t i = 0; i + 1 < n; ++i)
    if (!(lampX[i + 1] > lampX[i])) return false;
  if (x.front() < lampX.front() || x.back() > lampX[n - 1]) return false;
  std::vector<double> c(n);
  if (ComputeSplineCoefficients(lampX.data(), lampY.data(), c.data(), static_cast<int>(n)) != 0) return false;
  out.resize(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    out[i] = EvaluateSpline(x[i], lampX.data(), lampY.data(), c.data(), static_cast<int>(n));
  return true;
}

// Multiplies values by 1 / values[at], or by 0 when that value is 0.
void normaliseAt(std::vector<double>& values, size_t at) {
  const double factor = values[at] != 0.0 ? 1.0 / values[at] : 0.0;
  for (double& v : values) v *= factor;
}

}  // namespace

struct CSensCalibDlg::Impl : QObject {
  Impl(CSensCalibDlg& dialog, CDetcoreApp& application);

  QString text(const plat::BilingualText& t) const { return templateText(t, app.japanese()); }
  QString str(int id) const { return QString::fromStdString(app.text(id)); }
  template <typename W>
  W* add(W* control, int id) {
    setControlId(control, id);
    return control;
  }
  QPushButton* button(int id, const QString& caption);
  QPushButton* browse(int id) {
    QPushButton* b = button(id, "...");
    b->setFixedWidth(32);
    return b;
  }
  void build();

  // The number fields report through the window (WM_COMMAND); the dialog's own controls
  // call onCommand directly.
  LRESULT onMessage(UINT msg, WPARAM w);
  void onCommand(int id, UINT code);
  bool eventFilter(QObject* watched, QEvent* event) override;

  void open();
  void refresh();  // the members into the controls
  std::optional<std::string> chooseFile(const char* extension, const char* filter, const std::string& previous) const;
  void chooseLamp();
  void chooseSample();
  void rangeClicked();
  // Builds the result table; false with the cause in why (the language's text).
  bool compute(std::string& why);
  void calculateClicked();
  void saveClicked();
  void cannotCalibrate(const std::string& why) const;
  int normalisingChannel() const;

  CSensCalibDlg& dlg;
  CDetcoreApp& app;
  HWND hwnd = 0;
  bool opened = false;

  CCalibPairArray lamp;
  framework::CColumnData sample;
  std::string statusText, lampPath, samplePath;
  int rangeFlag = 0;
  int normChannel = 0;
  std::vector<double> axis;  // the unit's wavelengths, read on opening

  QLabel* status = nullptr;
  QLineEdit* lampEdit = nullptr;
  QLineEdit* sampleEdit = nullptr;
  QCheckBox* range = nullptr;
  CNumberEdit* rangeFrom = nullptr;
  CNumberEdit* rangeTo = nullptr;
  CNumberEdit* normalise = nullptr;
};

CSensCalibDlg::Impl::Impl(CSensCalibDlg& dialog, CDetcoreApp& application) : dlg(dialog), app(application) {}

QPushButton* CSensCalibDlg::Impl::button(int id, const QString& caption) {
  auto* b = add(new QPushButton(caption, &dlg), id);
  b->setAutoDefault(false);
  connect(b, &QPushButton::clicked, this, [this, id] { onCommand(id, plat::BN_CLICKED); });
  return b;
}

void CSensCalibDlg::Impl::build() {
  dlg.setWindowTitle(text(kTitle));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);

  grid->addWidget(new QLabel(text(kStatusLabel), &dlg), 0, 0);
  status = add(new QLabel(&dlg), kIdStatus);
  status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  status->setMinimumWidth(160);
  grid->addWidget(status, 0, 1, 1, 3);

  grid->addWidget(new QLabel(text(kLampLabel), &dlg), 1, 0);
  lampEdit = add(new QLineEdit(&dlg), kIdLampPath);
  lampEdit->setReadOnly(true);
  lampEdit->setMinimumWidth(300);
  grid->addWidget(lampEdit, 1, 1, 1, 3);
  grid->addWidget(browse(kIdLampBrowse), 1, 4);

  grid->addWidget(new QLabel(text(kSampleLabel), &dlg), 2, 0);
  sampleEdit = add(new QLineEdit(&dlg), kIdSamplePath);
  sampleEdit->setReadOnly(true);
  grid->addWidget(sampleEdit, 2, 1, 1, 3);
  grid->addWidget(browse(kIdSampleBrowse), 2, 4);

  range = add(new QCheckBox(text(kRangeLabel), &dlg), kIdRange);
  connect(range, &QCheckBox::clicked, this, [this] { onCommand(kIdRange, plat::BN_CLICKED); });
  grid->addWidget(range, 3, 0);
  rangeFrom = new CNumberEdit(&dlg, kIdRangeFrom);
  setControlId(rangeFrom, kIdRangeFrom);
  rangeTo = new CNumberEdit(&dlg, kIdRangeTo);
  setControlId(rangeTo, kIdRangeTo);
  auto* rangeRow = new QHBoxLayout;
  rangeRow->setSpacing(6);
  rangeRow->addWidget(rangeFrom);
  rangeRow->addWidget(new QLabel("-", &dlg));
  rangeRow->addWidget(rangeTo);
  rangeRow->addStretch(1);
  grid->addLayout(rangeRow, 3, 1, 1, 3);

  grid->addWidget(new QLabel(text(kNormaliseLabel), &dlg), 4, 0);
  normalise = new CNumberEdit(&dlg, kIdNormalise);
  setControlId(normalise, kIdNormalise);
  normalise->m_bDecimal = TRUE;
  auto* normaliseRow = new QHBoxLayout;
  normaliseRow->setSpacing(6);
  normaliseRow->addWidget(normalise);
  normaliseRow->addWidget(new QLabel("nm", &dlg));
  normaliseRow->addStretch(1);
  grid->addLayout(normaliseRow, 4, 1, 1, 3);
  for (CNumberEdit* e : {rangeFrom, rangeTo, normalise}) e->setFixedWidth(90);
  grid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(button(kIdCalculate, text(kCalculate)));
  buttons->addWidget(button(kIdSave, text(kSave)));
  buttons->addStretch(1);
  buttons->addWidget(button(kIdClose, text(kClose)));

  auto* layout = new QVBoxLayout(&dlg);
  layout->addLayout(grid);
  layout->addSpacing(6);
  layout->addLayout(buttons);
}

LRESULT CSensCalibDlg::Impl::onMessage(UINT msg, WPARAM w) {
  if (msg == plat::WM_COMMAND) onCommand(static_cast<int>(plat::lowWord(w)), plat::highWord(w));
  return 0;
}

void CSensCalibDlg::Impl::onCommand(int id, UINT code) {
  if (code == plat::EN_KILLFOCUS) return;  // the fields are read when they are used
  if (code != plat::BN_CLICKED) return;
  switch (id) {
    case kIdLampBrowse: chooseLamp(); break;
    case kIdSampleBrowse: chooseSample(); break;
    case kIdRange: rangeClicked(); break;
    case kIdCalculate: calculateClicked(); break;
    case kIdSave: saveClicked(); break;
    case kIdClose: dlg.reject(); break;
    default: break;
  }
}

bool CSensCalibDlg::Impl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &dlg && event->type() == QEvent::Show && !opened) {
    opened = true;
    open();
  }
  return false;
}

void CSensCalibDlg::Impl::open() {
  QString title = text(kTitle);
  if (dlg.unit) {
    char name[128] = {};
    dlg.unit->getDeviceName(0, name, sizeof name);
    title = QString::fromStdString(plat::strformatC("%s %s [ ID : %d ]", title.toUtf8().constData(), name,
                                                    dlg.unit->scsiId()));
  }
  dlg.setWindowTitle(title);
  statusText = app.text(resources::kStrNotCorrected);

  axis = dlg.unit ? dlg.unit->wavelengths() : std::vector<double>{};
  if (!axis.empty()) {
    const double first = axis.front(), last = axis.back();
    normalise->SetRange(std::min(first, last), std::max(first, last), 0.001);
    normChannel = static_cast<int>(axis.size()) / 2 - 1;
    normalise->SetDouble(axis[static_cast<size_t>(std::max(normChannel, 0))]);
  }
  const int channels = dlg.unit ? dlg.unit->pixelCount() : 0;
  for (CNumberEdit* e : {rangeFrom, rangeTo}) e->SetRange(0, std::max(channels - 1, 0), 1);
  rangeFrom->SetInt(0);
  rangeTo->SetInt(std::max(channels - 1, 0));
  rangeFlag = 0;
  rangeFrom->setEnabled(false);
  rangeTo->setEnabled(false);
  refresh();
}

void CSensCalibDlg::Impl::refresh() {
  status->setText(QString::fromStdString(statusText));
  lampEdit->setText(QString::fromStdString(lampPath));
  sampleEdit->setText(QString::fromStdString(samplePath));
  range->setChecked(rangeFlag != 0);
}

// An open-file dialog for the lamp or the sample, offering the previous file's name.
std::optional<std::string> CSensCalibDlg::Impl::chooseFile(const char* extension, const char* filter,
                                                           const std::string& previous) const {
  plat::FileDialogRequest request;
  request.open = true;
  request.parent = hwnd;
  request.defaultExtension = extension;
  request.fileName = std::string(plat::fileNamePart(previous));
  request.filter = filter;
  request.flags = plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT;
  return plat::fileDialog(request);
}

void CSensCalibDlg::Impl::chooseLamp() {
  auto chosen = chooseFile("LMP", kLampFilter, lampPath);
  if (!chosen) return;
  lampPath = *chosen;
  lamp.Clear();
  lamp.Read(lampPath.c_str());  // an unreadable file leaves the table empty
  refresh();
}

void CSensCalibDlg::Impl::chooseSample() {
  auto chosen = chooseFile("TXP", kSampleFilter, samplePath);
  if (!chosen) return;
  samplePath = *chosen;
  sample.LoadFile(samplePath.c_str());
  refresh();
}

void CSensCalibDlg::Impl::rangeClicked() {
  rangeFlag = range->isChecked() ? 1 : 0;
  rangeFrom->setEnabled(rangeFlag != 0);
  rangeTo->setEnabled(rangeFlag != 0);
}

// The channel whose wavelength lies nearest to the "Normalise at" field; the channel
// chosen on opening while the unit has no axis.
int CSensCalibDlg::Impl::normalisingChannel() const {
  if (axis.empty()) return normChannel;
  const double at = normalise->GetDouble();
  size_t best = static_cast<size_t>(std::max(normChannel, 0));
  for (size_t i = 0; i < axis.size(); ++i)
    if (std::fabs(axis[i] - at) < std::fabs(axis[best] - at)) best = i;
  return static_cast<int>(best);
}

bool CSensCalibDlg::Impl::compute(std::string& why) {
  const bool ja = app.japanese();
  auto fail = [&](const char* japanese, const char* english) {
    why = ja ? japanese : english;
    return false;
  };
  if (!dlg.unit) return fail("検出器ユニットがありません", "there is no detector unit");
  if (sample.PointCount() <= 0) return fail("サンプルデータがありません", "no sample spectrum was chosen");
  if (sample.PointCount() != dlg.unit->pixelCount())
    return fail("サンプルデータの点数がユニットのチャンネル数と異なります",
                "the sample spectrum has another point count than the unit's channels");
  std::vector<double> x, y;
  if (!sample.GetColumn(0, x, y) || x.empty())
    return fail("サンプルデータを読めません", "the sample spectrum has no usable column");
  std::vector<double> lampX, lampY;
  lamp.Get(lampX, lampY);
  if (std::min(lampX.size(), lampY.size()) < 3)
    return fail("ランプデータが 3 点未満です", "the lamp data hold fewer than three pairs");
  std::vector<double> lampAtX;
  if (!interpolateLamp(lampX, lampY, x, lampAtX))
    return fail("ランプデータがサンプルの波長範囲を覆っていません",
                "the lamp data do not cover the sample's wavelengths in increasing order");
  const int at = normalisingChannel();
  if (at < 0 || static_cast<size_t>(at) >= lampAtX.size() || static_cast<size_t>(at) >= y.size())
    return fail("正規化するチャンネルがスペクトルの外にあります", "the normalising channel lies outside the spectrum");
  if (y[static_cast<size_t>(at)] == 0.0)  // every coefficient would be infinite
    return fail("サンプルデータが正規化するチャンネルで 0 です", "the sample is 0 at the normalising channel");
  normaliseAt(lampAtX, static_cast<size_t>(at));
  normaliseAt(y, static_cast<size_t>(at));

  std::vector<double> coefficients(std::min(lampAtX.size(), y.size()));
  for (size_t i = 0; i < coefficients.size(); ++i) {
    const double c = y[i] != 0.0 ? lampAtX[i] / y[i] : 0.0;
    coefficients[i] = std::isfinite(c) ? c : 0.0;
  }
  dlg.resultTable.Clear();
  dlg.resultTable.Set(x, coefficients);
  return true;
}

void CSensCalibDlg::Impl::cannotCalibrate(const std::string& why) const {
  app.showMessage(app.text(resources::kStrCannotCalibrate) + (why.empty() ? "" : "\n" + why),
                  plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void CSensCalibDlg::Impl::calculateClicked() {
  if (std::string why; !compute(why)) {
    cannotCalibrate(why);
    return;
  }
  statusText = app.text(resources::kStrCorrected);
  dlg.corrected = TRUE;
  refresh();
}

void CSensCalibDlg::Impl::saveClicked() {
  // What a Save that cannot write its file puts back.
  const std::string oldStatus = statusText;
  const BOOL oldCorrected = dlg.corrected, oldSaved = dlg.saved;
  const CCalibPairArray oldTable = dlg.resultTable;

  if (std::string why; !compute(why)) {
    cannotCalibrate(why);
    return;
  }
  statusText = app.text(resources::kStrCorrected);
  dlg.corrected = TRUE;
  dlg.saved = TRUE;
  refresh();

  plat::FileDialogRequest request;
  request.open = false;
  request.parent = hwnd;
  request.defaultExtension = "SC";
  request.filter = app.text(resources::kStrFilterSc);
  request.flags = plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT;
  auto chosen = plat::fileDialog(request);
  if (!chosen) return;
  if (dlg.resultTable.Write(chosen->c_str()) != kWriteOk) {
    statusText = oldStatus;
    dlg.corrected = oldCorrected;
    dlg.saved = oldSaved;
    dlg.resultTable = oldTable;
    refresh();
    app.showMessage(app.text(resources::kStrCannotWriteFile) + "\n" + *chosen, plat::MB_OK | plat::MB_ICONSTOP);
    return;
  }
  dlg.sensitivityFileName = *chosen;
}

CSensCalibDlg::CSensCalibDlg(CDetcoreApp& app, QWidget* parent) : QDialog(parent), impl_(new Impl(*this, app)) {
  impl_->build();
  impl_->hwnd = plat::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM) { return impl_->onMessage(msg, w); });
  installEventFilter(impl_);
}

CSensCalibDlg::~CSensCalibDlg() {
  removeEventFilter(impl_);
  plat::unregisterWindow(impl_->hwnd);
  delete impl_;
}

}  // namespace orvex::device
