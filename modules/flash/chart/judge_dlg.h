// The modal "Spectrum Judgement" dialog: an exposure that failed its spectrum judge
// condition, shown in the spectrum chart with the computed quantity and its name, for the
// operator to accept (OK) or reject (NG, or the window closed) it. Templates 166 (Japanese)
// and 167 (English) by the module's resource map. Compiled into the module's core.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "modules/flash/chart/spectrum_chart.h"
#include "modules/flash/core/procedure.h"

class QLabel;

namespace orvex::flash {

class CSpectrumJudgeDlg : public QDialog {
 public:
  explicit CSpectrumJudgeDlg(QWidget* parent);
  BOOL SetXUnitText(const std::string& text);
  // Sizes both arrays to n and copies x and the counts as doubles; 0 (nothing copied) for
  // a null pointer or n < 1.
  BOOL SetSpectrum(const double* x, const uint16_t* counts, int n);
  BOOL SetValue(double value);
  BOOL SetCondition(const CSpectrumJudgeCond& condition);
  // The initialisation (the series, ranges, grid, corner texts, value and name texts);
  // called once before the dialog is shown.
  void OnInitDialog();

  const std::string& ValueText() const { return valueText_; }
  const std::string& NameText() const { return nameText_; }
  CSpectrumChartWnd* ChartWindow() { return chart_; }

 private:
  std::string valueText_, nameText_;
  CSpectrumChartWnd* chart_;  // owned by the dialog's widget tree
  std::vector<double> x_, counts_;
  std::string xUnit_ = "nm";
  double value_ = 0.0;
  CSpectrumJudgeCond condition_;
  QLabel* valueLabel_;
  QLabel* nameLabel_;
  bool initialised_ = false;
};

// The shower of the judgement dialog for the run's gate: shows it without blocking over
// parent and answers done(1) for OK, done(0) for NG or a close; returns its closer.
std::function<void()> ShowSpectrumJudgeDialog(HWND parent, const std::string& xUnit, std::vector<double> x,
                                              std::vector<uint16_t> counts, double value,
                                              const CSpectrumJudgeCond& condition, std::function<void(int)> done);

}  // namespace orvex::flash
