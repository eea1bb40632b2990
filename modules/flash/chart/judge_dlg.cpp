/*
 * Builds the modal judgement dialog and runs it without blocking. ShowSpectrumJudgeDialog creates
 * the dialog, hands it the unit, the spectrum, the value and the condition, and only then calls
 * OnInitDialog, which reads them once to fill the chart and the labels. The chart keeps pointers
 * to the dialog's own arrays, so the spectrum must be in place by then. The answer comes back
 * through the done callback when the dialog finishes.
 */
#include "modules/flash/chart/judge_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "modules/flash/core/flash_strings.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::flash {

namespace {
constexpr int kJudgeTemplate = 166;
}  // namespace

CSpectrumJudgeDlg::CSpectrumJudgeDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(SelectFlashResourceID(kJudgeTemplate)));
  setWindowTitle("Spectrum Judgement");
  auto* grid = new QGridLayout(this);
  chart_ = new CSpectrumChartWnd(this);
  chart_->setObjectName("3619");
  chart_->setMinimumSize(400, 300);
  grid->addWidget(chart_, 0, 0, 1, 4);
  nameLabel_ = new QLabel("AverageCountBetweenCursor1and2", this);
  nameLabel_->setObjectName("3622");
  grid->addWidget(nameLabel_, 1, 0);
  grid->addWidget(new QLabel(":", this), 1, 1);
  valueLabel_ = new QLabel(this);
  valueLabel_->setObjectName("3621");
  grid->addWidget(valueLabel_, 1, 2);
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* ng = new QPushButton("NG", this);
  ng->setObjectName("2");
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(ng);
  grid->addLayout(row, 2, 0, 1, 4);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(ng, &QPushButton::clicked, this, &QDialog::reject);
}

BOOL CSpectrumJudgeDlg::SetXUnitText(const std::string& text) {
  xUnit_ = text;
  return 1;
}

// Must run before OnInitDialog, where the chart takes the point count and the ranges from these
// arrays; resizing them later would leave the series with a stale count.
BOOL CSpectrumJudgeDlg::SetSpectrum(const double* x, const uint16_t* counts, int n) {
  if (!x || !counts || n < 1) return 0;
  x_.assign(x, x + n);
  counts_.assign(counts, counts + n);
  return 1;
}

BOOL CSpectrumJudgeDlg::SetValue(double value) {
  value_ = value;
  return 1;
}

BOOL CSpectrumJudgeDlg::SetCondition(const CSpectrumJudgeCond& condition) {
  condition_ = condition;
  return 1;
}

void CSpectrumJudgeDlg::OnInitDialog() {
  if (initialised_) return;
  initialised_ = true;
  // The chart borrows the dialog's arrays.
  const int id = chart_->AddSeries(&x_, &counts_, static_cast<int>(x_.size()));
  chart_->SetSeriesStyle(id, kPenSolid, QColor(0, 0, 255));
  chart_->SetFixedRangeFlags(0, 0);
  chart_->SetFixedRangeFlags(0, 1);
  chart_->SetGridStyle(0, 0);
  chart_->SetGridStyle(3, 0);
  chart_->ShowCornerTexts(1, 0, 1);
  chart_->SetCornerText(xUnit_, 3);
  chart_->SetCornerText("count", 0);
  valueText_ = platform::strformatC("%.3lf", value_);
  static const char* const kNames[4] = {"PeakCountBetweenCursor1and2", "AverageCountBetweenCursor1and2", "Cursor1",
                                        "Cursor2"};
  // A judge type outside 0 to 3 leaves nameText_ empty, and the label then keeps the text the
  // constructor gave it.
  if (condition_.nJudgeType >= 0 && condition_.nJudgeType < 4) nameText_ = kNames[condition_.nJudgeType];
  valueLabel_->setText(QString::fromStdString(valueText_));
  if (!nameText_.empty()) nameLabel_->setText(QString::fromStdString(nameText_));
}

std::function<void()> ShowSpectrumJudgeDialog(HWND parent, const std::string& xUnit, std::vector<double> x,
                                              std::vector<uint16_t> counts, double value,
                                              const CSpectrumJudgeCond& condition, std::function<void(int)> done) {
  auto* d = new CSpectrumJudgeDlg(platform::windowWidget(parent));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->SetXUnitText(xUnit);
  // Arrays of different lengths are not passed on; the chart then gets an empty series and shows
  // axes from -1 to 1 without a line.
  if (x.size() == counts.size()) d->SetSpectrum(x.data(), counts.data(), static_cast<int>(x.size()));
  d->SetValue(value);
  d->SetCondition(condition);
  d->OnInitDialog();
  // NG, closing the window and the returned closer all end in reject, so each of them answers 0.
  QObject::connect(d, &QDialog::finished, d, [done](int r) { done(r == QDialog::Accepted ? 1 : 0); });
  d->setModal(true);
  d->show();
  // WA_DeleteOnClose destroys the dialog after it closes, so the closer holds a QPointer, which
  // then turns null and makes a late call do nothing.
  QPointer<CSpectrumJudgeDlg> guard(d);
  return [guard] {
    if (guard) guard->reject();
  };
}

}  // namespace orvex::flash
