// The Spectrum Judgement dialog: the initialisation (series, corner texts, value with three
// decimals, names by judge type), the empty spectrum, OK, NG and the close box through the
// shower, and its pictures in both languages.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPixmap>
#include <QPushButton>
#include <cmath>

#include "framework/core/sovbaseapp.h"
#include "modules/flash/chart/judge_dlg.h"
#include "support/qt_app.h"

namespace orvex::flash {
namespace {

// A synthetic spectrum of 1024 pixels from 300 in steps of 0.390625, so the last x is 699.609375.
struct Spectrum {
  std::vector<double> x;
  std::vector<uint16_t> counts;
  Spectrum() {
    for (int i = 0; i < 1024; ++i) {
      x.push_back(300.0 + i * 0.390625);
      // A bell curve around 560 on a base of 800. Its top stays below 30800, so the cast to 16
      // bits cannot overflow. x.back() is the value pushed just before, which keeps both arrays in
      // step.
      counts.push_back(static_cast<uint16_t>(800 + 30000 * std::exp(-std::pow((x.back() - 560.0) / 35.0, 2))));
    }
  }
};

TEST(SpectrumJudgeDlg, InitialisationTable) {
  test::qtApp();
  Spectrum s;
  struct Case {
    int type;
    const char* name;
  } cases[] = {{0, "PeakCountBetweenCursor1and2"}, {1, "AverageCountBetweenCursor1and2"}, {2, "Cursor1"},
               {3, "Cursor2"}, {7, ""}};
  // Type 7 is outside the known judge types and has to give an empty name. Each case uses a new
  // dialog, so nothing carries over.
  for (const Case& c : cases) {
    CSpectrumJudgeDlg d(nullptr);
    CSpectrumJudgeCond cond;
    cond.nJudgeType = c.type;
    EXPECT_EQ(d.SetCondition(cond), 1);
    EXPECT_EQ(d.SetValue(12345.6789), 1);
    EXPECT_EQ(d.SetXUnitText("Ch."), 1);
    EXPECT_EQ(d.SetSpectrum(s.x.data(), s.counts.data(), 1024), 1);
    // Called directly because the dialog is never shown here. It comes after the setters, since
    // the texts and the series are made from the values they stored.
    d.OnInitDialog();
    EXPECT_EQ(d.ValueText(), "12345.679");
    EXPECT_EQ(d.NameText(), c.name) << c.type;
    const CSpectrumChart& chart = d.ChartWindow()->Chart();
    // ASSERT stops the test before Series(0) is dereferenced without a series.
    ASSERT_EQ(chart.SeriesCount(), 1);
    EXPECT_EQ(chart.Series(0)->count, 1024);
    EXPECT_EQ(chart.Series(0)->colour, QColor(0, 0, 255));
    EXPECT_EQ(chart.cornerTexts[0], "count");
    EXPECT_EQ(chart.cornerTexts[3], "Ch.");
    EXPECT_EQ(chart.cornerShown[1], 0);
    EXPECT_EQ(chart.gridStyleX, 0);
    EXPECT_EQ(chart.gridStyleY, 0);
    EXPECT_EQ(d.windowTitle().toStdString(), "Spectrum Judgement");
  }
  // Nothing copied for no data: the series has no points, the axes -1 … 1.
  CSpectrumJudgeDlg d(nullptr);
  EXPECT_EQ(d.SetSpectrum(nullptr, s.counts.data(), 4), 0);
  EXPECT_EQ(d.SetSpectrum(s.x.data(), s.counts.data(), 0), 0);
  d.OnInitDialog();
  EXPECT_EQ(d.ChartWindow()->Chart().Series(0)->count, 0);
  // Starting from 0 shows that AutoRange really wrote both limits.
  double lo = 0, hi = 0;
  d.ChartWindow()->Chart().AutoRange(1, &lo, &hi);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 1);
}

TEST(SpectrumJudgeDlg, OkNgAndTheCloseBox) {
  test::qtApp();
  Spectrum s;
  // "1" and "2" are the object names of the OK and NG buttons. "close" closes the window itself
  // and "closer" calls the function returned by the shower; only OK answers 1.
  for (const char* button : {"1", "2", "close", "closer"}) {
    // -1 is not a possible answer, so a callback that never ran fails the check below. The lambda
    // holds a reference to this local, so the dialog must be finished within the pass.
    int answer = -1;
    auto closer = ShowSpectrumJudgeDialog(0, "nm", s.x, s.counts, 10.0, CSpectrumJudgeCond{}, [&](int a) { answer = a; });
    CSpectrumJudgeDlg* d = nullptr;
    // The shower does not return the dialog, so it is searched for among the top-level windows.
    // The visibility test leaves out dialogs that are closed but not yet deleted.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* j = dynamic_cast<CSpectrumJudgeDlg*>(w); j && j->isVisible()) d = j;
    ASSERT_NE(d, nullptr);
    if (std::string(button) == "close") d->close();
    else if (std::string(button) == "closer") closer();
    else d->findChild<QPushButton*>(button)->click();
    EXPECT_EQ(answer, std::string(button) == "1" ? 1 : 0) << button;
    // No event loop runs here, so deletions requested with deleteLater are delivered by hand
    // before the next pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(SpectrumJudgeDlg, Pictures) {
  test::qtApp();
  Spectrum s;
  for (int japanese : {0, 1}) {
    // The language is global state and is set before the dialog is built, because it decides which
    // dialog, 166 or 167, is made.
    framework::SetJapaneseLanguage(japanese);
    const std::string suffix = japanese ? "_ja" : "_en";
    for (bool empty : {false, true}) {
      CSpectrumJudgeDlg d(nullptr);
      CSpectrumJudgeCond cond;
      cond.nJudgeType = 1;
      d.SetCondition(cond);
      d.SetValue(empty ? 0.0 : 15321.25);
      d.SetXUnitText(empty ? "Ch." : "nm");
      if (!empty) d.SetSpectrum(s.x.data(), s.counts.data(), 1024);
      d.OnInitDialog();
      // The dialog is not shown, so it gets its layout size here before the grab.
      d.adjustSize();
      EXPECT_EQ(d.objectName().toStdString(), japanese ? "166" : "167");
      d.grab().save(QString::fromStdString(std::string(IMAGE_DIR) + "/flash_judge" + (empty ? "_empty" : "") +
                                           suffix + ".png"));
    }
  }
  // Back to English, so that tests running later in this process find the English title.
  framework::SetJapaneseLanguage(0);
}

}  // namespace
}  // namespace orvex::flash
