/*
 * Reads certified standard LEDs from a folder and turns the selected one into a correction factor
 * for the measured value. The base OnInitDialog fills names_ and files_, which share their index
 * with the list, entry 0 being "None" without a file; the derived classes call it first, then show
 * the lines and the first live value. CLEDCalc sends a new factor to the set at once and takes it
 * back in reject, while CLEDCalcNew keeps its factor in coeff2_ until OnOK. Both call saveHistory
 * before they store the coefficient, so a failed append leaves the stored one as it was.
 */
#include "modules/dazu/dialogs/led_calc.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <mutex>

#include "modules/dazu/set/civil_dlg.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::dazu {

namespace {

constexpr int kList = 3677, kCertified = 3680, kUnit = 3688, kSet = 3682, kLine2 = 3684, kLine3 = 3685,
              kValue = 3761;

QString Text(bool japanese, const char* ja, const char* en) { return QString::fromUtf8(japanese ? ja : en); }

class SetStandardHost : public IStandardLedHost {
 public:
  explicit SetStandardHost(std::function<CIVILDlg*()> window0) : window0_(std::move(window0)) {}
  double RawLuminousValue() override {
    CIVILDlg* d = window0_();
    if (!d) return -1.0;
    // The lock is a plain std::mutex, so GetUncalibratedValue must not take it again on this
    // thread; the same holds for the other calls made under it in this class.
    std::lock_guard<std::mutex> hold(d->data().lock());
    return d->data().GetUncalibratedValue();
  }
  double RadiantSum() override {
    CIVILDlg* d = window0_();
    if (!d) return 0.0;
    std::lock_guard<std::mutex> hold(d->data().lock());
    return d->data().IntegrateWattWindow();
  }
  void SetStandardCoeff(double c) override {
    if (CIVILDlg* d = window0_()) {
      std::lock_guard<std::mutex> hold(d->data().lock());
      d->SetStandardCoeff(c);
    }
  }
  int ConditionIndex() override {
    CIVILDlg* d = window0_();
    return d ? d->data().m_nCondition : 0;
  }
  double CurrentRadiantFlux() override {
    CIVILDlg* d = window0_();
    if (!d) return 0.0;
    std::lock_guard<std::mutex> hold(d->data().lock());
    return CDazuData::At(d->data().S(colour::kSeriesRadiantFlux), d->data().m_nPoint);
  }
  bool LatestSpectrum(std::vector<double>& x, std::vector<double>& y) override {
    CIVILDlg* d = window0_();
    IDazuFrames* frames = d ? d->data().frames() : nullptr;
    // Without a dialog or a frame source the && stops before LatestFrame is called, and x and y
    // stay as the caller passed them.
    return frames && frames->Spectrum(frames->LatestFrame(), x, y);
  }

 private:
  std::function<CIVILDlg*()> window0_;
};

std::tm SystemLocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

std::unique_ptr<IStandardLedHost> MakeSetStandardHost(std::function<CIVILDlg*()> window0) {
  return std::make_unique<SetStandardHost>(std::move(window0));
}

// ---- Both dialogs ----

CStandardLedDlg::CStandardLedDlg(int templateId, bool watt, colour::CChromixSettingParam& settings,
                                 IStandardLedHost& host, bool japanese, QWidget* parent)
    : CSovDialog(templateId, parent), localNow(SystemLocalNow), watt_(watt), settings_(settings), host_(host),
      japanese_(japanese) {
  setWindowTitle(QString());
  auto* grid = new QGridLayout(this);
  auto* group = new QGroupBox(watt ? Text(japanese, "標準（ワット）", "Standard Watt") : Text(japanese, "標準", "Standard"), this);
  auto* g = new QGridLayout(group);
  list_ = combo(kList);
  list_->setMinimumWidth(160);
  certified_ = edit(kCertified);
  certified_->setReadOnly(true);
  unit_ = label(kUnit, watt ? QStringLiteral("W") : QStringLiteral("cd"));
  QPushButton* set = button(kSet, Text(japanese, "設定", "Set"));
  g->addWidget(list_, 0, 0, 1, 3);
  g->addWidget(certified_, 1, 0);
  g->addWidget(unit_, 1, 1);
  g->addWidget(set, 1, 2);
  g->addWidget(label(kLine2, QString()), 2, 0, 1, 3);
  g->addWidget(label(kLine3, QString()), 3, 0, 1, 3);
  value_ = label(kValue, QString());
  g->addWidget(value_, 4, 0);
  if (watt) g->addWidget(label(0, QStringLiteral("W")), 4, 1);
  grid->addWidget(group, 0, 0);
  addButtons(grid, 1, 1, Text(japanese, "保存", "Save"));
  if (auto* cancel = findControl<QPushButton>(this, framework::IDC_CANCEL))
    cancel->setText(Text(japanese, "キャンセル", "Cancel"));
  connect(list_, qOverload<int>(&QComboBox::activated), this, [this](int) { OnSelchangeStandard(); });
  connect(set, &QPushButton::clicked, this, [this] { OnSet(); });
  hwnd_ = platform::registerWindow(this, [this](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    return msg == WM_DAZU_NEWSPECTRUM ? OnNewSpectrum() : 0;
  });
}

std::string CStandardLedDlg::folder() const {
  return watt_ ? settings_.StandardFolderPath2 : settings_.StandardFolderPath;
}

BOOL CStandardLedDlg::OnInitDialog() {
  CSovDialog::OnInitDialog();
  // assign starts the list anew, so opening the dialog twice does not double the entries. It also
  // keeps count at 1 or more, which std::clamp below needs so that its upper bound does not fall
  // under 0.
  names_.assign(1, "None");
  for (auto& n : ListStandards(folder())) names_.push_back(std::move(n));
  list_->clear();
  for (const auto& n : names_) list_->addItem(QString::fromStdString(n));
  const int count = static_cast<int>(names_.size());
  // A stored LedType past the list falls back to the last entry: with 3 files count is 4, so
  // LedType 7 selects 3.
  selection_ = std::clamp(settings_.LedType, 0, count - 1);
  // setCurrentIndex does not emit activated, so OnSelchangeStandard does not run here and the
  // derived OnInitDialog calls showLines itself.
  list_->setCurrentIndex(selection_);
  // Each name gets a default entry first, so showLines and OnSet can index files_ by selection_
  // even for entry 0 or a file that was not read.
  files_.assign(names_.size(), StandardLedFile{});
  // The files in turn: one that cannot be read ends the reading (later entries keep their
  // defaults); what follows the reading runs either way.
  for (size_t t = 1; t < names_.size(); ++t) {
    auto f = ReadStandardLed(StandardPath(folder(), names_[t]), !watt_);
    if (!f) break;
    files_[t] = std::move(*f);
  }
  return TRUE;
}

void CStandardLedDlg::showLines() {
  const auto& f = files_[static_cast<size_t>(selection_)];
  certified_->setText(QString::fromStdString(f.line1));
  if (auto* l = findControl<QLabel>(this, kLine2)) l->setText(QString::fromStdString(f.line2));
  if (auto* l = findControl<QLabel>(this, kLine3)) l->setText(QString::fromStdString(f.line3));
}

void CStandardLedDlg::OnSelchangeStandard() {
  const int k = list_->currentIndex();
  if (k < 0 || k >= static_cast<int>(names_.size())) return;
  selection_ = k;
  showLines();
}

// The six-decimal text is more than display: CLEDCalc's Shift+C and CLEDCalcNew::OnSet parse it
// back and calculate with it. A value of 0.0000004 becomes 0.000000 and is then refused there as
// zero.
void CStandardLedDlg::setValueText(double value) { valueText_ = platform::strformatC("%.6f", value); }

bool CStandardLedDlg::saveHistory(double coefficient) {
  settings_.LedType = list_->currentIndex();
  // "None" has no file to append to, so this counts as success and the caller goes on to store its
  // coefficient.
  if (selection_ <= 0) return true;
  return AppendHistory(StandardPath(folder(), names_[static_cast<size_t>(selection_)]),
                       HistoryLine(localNow(), coefficient, watt_));
}

// ---- "Standard" ----

CLEDCalc::CLEDCalc(colour::CChromixSettingParam& settings, IStandardLedHost& host, bool japanese, QWidget* parent)
    : CStandardLedDlg(1340, false, settings, host, japanese, parent) {}

BOOL CLEDCalc::OnInitDialog() {
  shown_ = false;
  CStandardLedDlg::OnInitDialog();
  // Each entry starts at 1.0 and then takes the coefficient read from its standard's file where
  // there is one, so OnOK without a Set saves that value.
  coeffs_.assign(names_.size(), 1.0);
  for (size_t t = 1; t < files_.size(); ++t)
    if (files_[t].storedCoeff) coeffs_[t] = *files_[t].storedCoeff;
  showLines();
  unit_->setText(settings_.Condition == 0 || settings_.Condition == 1 ? QStringLiteral("lm") : QStringLiteral("cd"));
  OnNewSpectrum();
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  installEventFilter(this);
  return TRUE;
}

int CLEDCalc::OnNewSpectrum() {
  const double v = host_.RawLuminousValue();
  std::vector<double> x, y;
  if (!host_.LatestSpectrum(x, y) || x.empty() || y.empty()) return 0;
  setValueText(StandardLiveValue(x, y, v));
  if (shown_) value_->setText(QString::fromStdString(valueText_));
  return 1;
}

void CLEDCalc::OnSet() {
  const auto t = static_cast<size_t>(selection_);
  if (t == 0) {
    coeffs_[0] = 1.0;
  } else {
    // The raw value excludes the standard coefficient, so pressing Set again does not compound it:
    // 12.5 certified against 10.0 measured gives 1.25 each time.
    const double v = host_.RawLuminousValue();
    // Written as !(v > 0.0) so that NaN is refused along with 0 and the host's -1.
    if (!(v > 0.0) || !std::isfinite(v)) return;
    // A certified value that is no positive number is not taken.
    const auto certified = PositiveNumber(files_[t].line1);
    if (!certified) return;
    const double c = *certified / v;
    if (!std::isfinite(c) || c <= 0.0) return;
    coeffs_[t] = c;
  }
  host_.SetStandardCoeff(coeffs_[t]);
}

void CLEDCalc::OnOK() {
  const double c = coeffs_[static_cast<size_t>(selection_)];
  if (!saveHistory(c)) return;
  settings_.StandardCoeff = c;
  settings_.StandardCoeffName = names_[static_cast<size_t>(selection_)];
  accept();
}

void CLEDCalc::reject() {
  host_.SetStandardCoeff(settings_.StandardCoeff);
  QDialog::reject();
}

void CLEDCalc::PreTranslateKey(int key, bool shift) {
  if (!shift) return;
  // With Shift held, Qt reports the 0 key as the character it types, a closing parenthesis on US
  // keyboards, so both codes are taken.
  if (key == Qt::Key_0 || key == Qt::Key_ParenRight) {
    shown_ = !shown_;
    value_->setText(shown_ ? QString::fromStdString(valueText_) : QString());
  } else if (key == Qt::Key_C && shown_) {
    const double value = platform::parseDoubleC(valueText_.c_str());
    if (value == 0.0 || !std::isfinite(value)) return;
    // Without a radiant flux above 0 at the current point nothing changes.
    const double r = host_.CurrentRadiantFlux();
    if (!(r > 0.0) || !std::isfinite(r)) return;
    // Scales the factor by the ratio of shown value to flux: value 3.0, r 2.0 and WattCoeff2 1.0
    // give 1.5. The result goes straight into the settings, without waiting for OnOK.
    const double w = value / r * settings_.WattCoeff2;
    if (std::isfinite(w)) settings_.WattCoeff2 = w;
  }
}

bool CLEDCalc::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    PreTranslateKey(k->key(), (k->modifiers() & Qt::ShiftModifier) != 0);
  }
  return CStandardLedDlg::eventFilter(watched, event);
}

// ---- "Standard Watt" ----

CLEDCalcNew::CLEDCalcNew(colour::CChromixSettingParam& settings, IStandardLedHost& host, bool japanese,
                         QWidget* parent)
    : CStandardLedDlg(1341, true, settings, host, japanese, parent) {}

BOOL CLEDCalcNew::OnInitDialog() {
  CStandardLedDlg::OnInitDialog();
  showLines();
  unit_->setText(QStringLiteral("W"));
  coeff2_ = settings_.StandardCoeff2;
  OnNewSpectrum();
  return TRUE;
}

int CLEDCalcNew::OnNewSpectrum() {
  const double d = ConditionScale(host_.ConditionIndex(), settings_);
  double value = host_.RadiantSum() * settings_.WattCoeff2 * settings_.StandardCoeff * coeff2_ / d;
  // A zero scale gives infinity or NaN; the text then becomes 0.000000, which OnSet refuses to
  // divide by.
  if (!std::isfinite(value)) value = 0.0;
  setValueText(value);
  value_->setText(QString::fromStdString(valueText_));
  return 1;
}

void CLEDCalcNew::OnSet() {
  const auto t = static_cast<size_t>(selection_);
  if (t == 0) {
    coeff2_ = 1.0;
    return;
  }
  const auto c = PositiveNumber(files_[t].line1);
  if (!c) return;
  const double v = platform::parseDoubleC(valueText_.c_str());
  if (v == 0.0 || !std::isfinite(v)) return;
  // v already contains coeff2_, so the old factor is carried into the new one: certified 2.0,
  // shown 1.6 and coeff2_ 1.0 give 1.25, and the same spectrum then shows 2.0.
  const double k = *c * coeff2_ / v;
  if (std::isfinite(k) && k > 0.0) coeff2_ = k;
}

void CLEDCalcNew::OnOK() {
  if (!saveHistory(coeff2_)) return;
  settings_.StandardCoeff2 = coeff2_;
  settings_.StandardCoeffName = names_[static_cast<size_t>(selection_)];
  accept();
}

}  // namespace orvex::dazu
