// The graph-setup dialog: graph parameters in and out, the unit lists, the range kept at
// its points across a unit change, normalisation and the "Use default" switch.
#include <gtest/gtest.h>

#include <QCheckBox>

#include "dialog_test_support.h"
#include "framework/dialogs/graph_dlg.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// 1024 wavelengths from 300 nm in steps of 0.78125 nm.
std::vector<double> wavelengths() {
  std::vector<double> x(1024);
  // The step is 25/32, exact in binary, so points 128 and 512 are exactly 400 and 700 nm and tests
  // may compare without a tolerance.
  for (int i = 0; i < 1024; ++i) x[i] = 300.0 + 0.78125 * i;
  return x;
}

// A filled-in parameter set for the tests to start from. Several expectations depend on its
// numbers, so a change here reaches far: the x range lies on exact points of wavelengths(), and
// the normalisation mode is one that offers both references.
CSovMesGraphParameter parameters() {
  CSovMesGraphParameter p;
  p.strTitle = "Spectrum";
  p.strComment = "first run";
  p.strLabelX = "Wavelength";
  p.strLabelY = "Intensity";
  p.nUnitTypeY = 6;
  // A unit code, not a list position: code 3 is "nm", which stands at position 2 of the x unit
  // list.
  p.nUnitTypeX = 3;
  p.nReverseX = 1;
  p.dShiftExX = 532.0;
  p.nScaleFixedX = 1;
  p.dScaleFixedMinX = 400;
  p.dScaleFixedMaxX = 700;
  p.nNormalizeY = 1;
  p.nNormModeY = 1;
  p.nNormRefObj = 1;
  p.nNormVal = 100;
  p.nScaleFixedY = 1;
  p.dScaleFixedMinY = -5;
  p.dScaleFixedMaxY = 4095;
  p.nAxisModeY = 2;
  p.nLblPeakCnt = 1;
  p.nLblTroughWavLen = 1;
  p.nLblPeakNumMax = 7;
  p.nLblFilterCoef = 3;
  p.nLblThreshold = 40;
  p.nInfArea = 1;
  p.nInfWavLenAt = 1;
  p.nInfWavLenVal = 50;
  p.nCursorPosFix = 1;
  return p;
}

// Builds the dialog in a fixed order: the default switch, the parameters, the scale values if
// wanted, then show. Leaving out the scale values gives the dialog that knows channels only.
struct Dialog {
  CSovBaseGraphDlg dlg;
  Dialog(const CSovMesGraphParameter& p, bool scale, BOOL useDefault = FALSE) {
    dlg.SetUseDefault(useDefault);
    // Callers often pass a temporary that dies after the constructor, so the tests rely on the
    // dialog having taken its values by then.
    dlg.LoadFromViewData(&p);
    if (scale) {
      // This vector ends with the block although later unit changes still convert with its values,
      // so the dialog has to keep its own.
      const std::vector<double> x = wavelengths();
      EXPECT_TRUE(dlg.FillScaleValues(x.data(), 1024, 1024));
    }
    dlg.show();
  }
};

// Loads a set, presses OK and saves into a fresh object, then compares field by field. A field
// newly edited by the dialog needs its own SAME line, or its loss goes unnoticed.
TEST(GraphSetupDialog, ParametersPassTheDialogUnchanged) {
  qtApp();
  const CSovMesGraphParameter in = parameters();
  Dialog d(in, true);
  click(&d.dlg, IDC_OK);
  EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
  CSovMesGraphParameter out;
  out.nZoomTracker = 5;  // fields the dialog does not edit stay as they were
  d.dlg.SaveToViewData(&out);
  EXPECT_EQ(out.nZoomTracker, 5);
  CSovMesGraphParameter expected = in;
  expected.nZoomTracker = 5;
// The stringized name is printed on failure, since the values alone would not tell which field
// differs.
#define SAME(f) EXPECT_EQ(out.f, expected.f) << #f
  SAME(strTitle);
  SAME(strComment);
  SAME(strLabelX);
  SAME(strLabelY);
  SAME(nUnitTypeX);
  SAME(nUnitTypeY);
  SAME(nReverseX);
  SAME(dShiftExX);
  SAME(nScaleFixedX);
  SAME(dScaleFixedMinX);
  SAME(dScaleFixedMaxX);
  SAME(nNormalizeY);
  SAME(nNormModeY);
  SAME(nNormRefObj);
  SAME(nNormVal);
  SAME(nScaleFixedY);
  SAME(dScaleFixedMinY);
  SAME(dScaleFixedMaxY);
  SAME(nAxisModeY);
  SAME(nLblPeakCnt);
  SAME(nLblPeakWavLen);
  SAME(nLblTroughCnt);
  SAME(nLblTroughWavLen);
  SAME(nLblPeakNumMax);
  SAME(nLblFilterCoef);
  SAME(nLblThreshold);
  SAME(nInfPeakCnt);
  SAME(nInfArea);
  SAME(nInfWavLenAt);
  SAME(nInfWavLenVal);
  SAME(nCursorPosNextUse);
  SAME(nCursorPosFix);
  SAME(listA);
  SAME(listB);
#undef SAME
  EXPECT_EQ(d.dlg.GetUseDefault(), FALSE);
}

// Runs the same way through the overloads that take a whole view, with two edits made in between.
TEST(GraphSetupDialog, WorksOnAViewsSettings) {
  qtApp();
  CSovMesGrpViewData view;
  view.param = parameters();
  view.wKind = 1;
  CSovBaseGraphDlg dlg;
  dlg.LoadFromViewData(&view);
  const std::vector<double> x = wavelengths();
  ASSERT_TRUE(dlg.FillScaleValues(x.data(), 1024, 1024));
  dlg.show();
  EXPECT_EQ(textOf(&dlg, IDC_GRAPH_TITLE), "Spectrum");
  typeInto(&dlg, IDC_GRAPH_TITLE, "Renamed");
  // Position 0 is "Ch.", saved as unit code 1. The range follows the unit: 400 and 700 nm become
  // the channels 128 and 512.
  choose(&dlg, IDC_GRAPH_XUNIT, 0);
  click(&dlg, IDC_OK);
  dlg.SaveToViewData(&view);
  EXPECT_EQ(view.param.strTitle, "Renamed");
  EXPECT_EQ(view.param.nUnitTypeX, 1);
  EXPECT_DOUBLE_EQ(view.param.dScaleFixedMinX, 128.0);
  EXPECT_DOUBLE_EQ(view.param.dScaleFixedMaxX, 512.0);
  // The view's other fields are not the dialog's to change.
  EXPECT_EQ(view.wKind, 1);
  // The casts pick the view overload, which a bare nullptr would leave ambiguous. Both calls must
  // pass over a null view without touching it.
  dlg.LoadFromViewData(static_cast<const CSovMesGrpViewData*>(nullptr));
  dlg.SaveToViewData(static_cast<CSovMesGrpViewData*>(nullptr));
}

TEST(GraphSetupDialog, UnitListsShowTheSymbolsOfTheirCodes) {
  qtApp();
  {
    Dialog d(parameters(), true);
    // "cm-1" appears twice, so its text does not identify the unit; position 4 is the Raman shift.
    EXPECT_EQ(entries(&d.dlg, IDC_GRAPH_XUNIT), (QStringList{"Ch.", "eV", "nm", "cm-1", "cm-1"}));
    EXPECT_EQ(control<QComboBox>(&d.dlg, IDC_GRAPH_XUNIT)->currentIndex(), 2);
    EXPECT_EQ(entries(&d.dlg, IDC_GRAPH_YUNIT), (QStringList{"Counts"}));
    EXPECT_EQ(textOf(&d.dlg, IDC_GRAPH_XMIN_UNIT), "nm");
    EXPECT_FALSE(control(&d.dlg, IDC_GRAPH_EXCITATION)->isEnabled());  // not the Raman shift
  }
  {
    // Without scale values: channels only.
    Dialog d(parameters(), false);
    // The loaded unit is nm, but without wavelengths it cannot be offered, so the selection falls
    // back to channels.
    EXPECT_EQ(entries(&d.dlg, IDC_GRAPH_XUNIT), (QStringList{"Ch."}));
    EXPECT_EQ(control<QComboBox>(&d.dlg, IDC_GRAPH_XUNIT)->currentIndex(), 0);
  }
  {
    // A unit code missing from the list selects the first entry.
    CSovMesGraphParameter p = parameters();
    p.nUnitTypeX = 17;
    Dialog d(p, true);
    EXPECT_EQ(control<QComboBox>(&d.dlg, IDC_GRAPH_XUNIT)->currentIndex(), 0);
  }
}

// Walks the x unit from nm to channels and back, then through the Raman shift, and checks that
// range, label and unit texts follow at each step.
TEST(GraphSetupDialog, UnitChangeKeepsTheRangesPoints) {
  qtApp();
  Dialog d(parameters(), true);
  // 400 nm and 700 nm are the points 128 and 512.
  choose(&d.dlg, IDC_GRAPH_XUNIT, 0);  // "Ch."
  EXPECT_DOUBLE_EQ(d.dlg.MinXEdit().GetDouble(), 128.0);
  EXPECT_DOUBLE_EQ(d.dlg.MaxXEdit().GetDouble(), 512.0);
  EXPECT_EQ(textOf(&d.dlg, IDC_GRAPH_XLABEL), "Channel");
  EXPECT_EQ(textOf(&d.dlg, IDC_GRAPH_XMAX_UNIT), "Ch.");
  choose(&d.dlg, IDC_GRAPH_XUNIT, 2);  // back to "nm": the same wavelengths
  EXPECT_DOUBLE_EQ(d.dlg.MinXEdit().GetDouble(), 400.0);
  EXPECT_DOUBLE_EQ(d.dlg.MaxXEdit().GetDouble(), 700.0);
  EXPECT_EQ(textOf(&d.dlg, IDC_GRAPH_XLABEL), "Wavelength");
  choose(&d.dlg, IDC_GRAPH_XUNIT, 4);  // the Raman shift enables the excitation
  EXPECT_TRUE(control(&d.dlg, IDC_GRAPH_EXCITATION)->isEnabled());
  choose(&d.dlg, IDC_GRAPH_XUNIT, 2);
  // The conversion through the Raman shift may round, so a thousandth of a nanometre is allowed
  // here, while the way through channels had to be exact.
  EXPECT_NEAR(d.dlg.MinXEdit().GetDouble(), 400.0, 1e-3);
  EXPECT_NEAR(d.dlg.MaxXEdit().GetDouble(), 700.0, 1e-3);
  click(&d.dlg, IDC_OK);
  CSovMesGraphParameter out;
  d.dlg.SaveToViewData(&out);
  EXPECT_EQ(out.nUnitTypeX, 3);
}

TEST(GraphSetupDialog, NormalisationReferenceAndValue) {
  qtApp();
  // Modes 0 and 1 offer both references. Modes 2 to 4 offer only "Current data", so a loaded
  // reference of 0 is saved as 1 there, as the rows for modes 2 and 3 show. Mode 2 alone also
  // disables the list.
  const struct {
    int mode;
    int refIn;
    QStringList entries;
    bool refEnabled;
    int refOut;
  } cases[] = {
      {0, 0, {"Each data", "Current data"}, true, 0},
      {1, 1, {"Each data", "Current data"}, true, 1},
      {2, 0, {"Current data"}, false, 1},
      {3, 0, {"Current data"}, true, 1},
      {4, 1, {"Current data"}, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CSovMesGraphParameter p = parameters();
    p.nNormModeY = c.mode;
    p.nNormRefObj = c.refIn;
    Dialog d(p, true);
    EXPECT_EQ(entries(&d.dlg, IDC_GRAPH_NORMREF), c.entries);
    EXPECT_EQ(control(&d.dlg, IDC_GRAPH_NORMREF)->isEnabled(), c.refEnabled);
    typeInto(&d.dlg, IDC_GRAPH_NORMVAL, "0.75");
    click(&d.dlg, IDC_OK);
    // Starts as a copy of the input, where nNormVal is 100, so the 0 found below must have been
    // written by the dialog.
    CSovMesGraphParameter out = p;
    d.dlg.SaveToViewData(&out);
    EXPECT_EQ(out.nNormRefObj, c.refOut);
    // The value is saved as an integer with its decimals cut off: 0.75 becomes 0, where rounding
    // would give 1.
    EXPECT_EQ(out.nNormVal, 0);
  }
  // Changing the mode keeps "Current data" selected.
  CSovMesGraphParameter p = parameters();
  Dialog d(p, true);  // mode 1, "Current data"
  // The list shrinks to one entry, so "Current data" moves from position 1 to position 0. The
  // selection has to be carried by its meaning, not by its index.
  choose(&d.dlg, IDC_GRAPH_NORMMODE, 2);
  EXPECT_EQ(control<QComboBox>(&d.dlg, IDC_GRAPH_NORMREF)->currentText().toStdString(), "Current data");
  EXPECT_FALSE(control(&d.dlg, IDC_GRAPH_NORMREF)->isEnabled());
  // The list grows again and position 0 is now "Each data"; keeping the old index would silently
  // switch the reference.
  choose(&d.dlg, IDC_GRAPH_NORMMODE, 0);
  EXPECT_EQ(control<QComboBox>(&d.dlg, IDC_GRAPH_NORMREF)->currentText().toStdString(), "Current data");
  EXPECT_TRUE(control(&d.dlg, IDC_GRAPH_NORMREF)->isEnabled());
  // Negative excitation and normalisation values are raised to 0 when the field is left.
  typeInto(&d.dlg, IDC_GRAPH_EXCITATION, "-4");
  // Typing by program does not leave the field, so the signal that triggers the correction is
  // emitted here.
  emit control<QLineEdit>(&d.dlg, IDC_GRAPH_EXCITATION)->editingFinished();
  EXPECT_EQ(textOf(&d.dlg, IDC_GRAPH_EXCITATION), "0");
  typeInto(&d.dlg, IDC_GRAPH_NORMVAL, "-1");
  emit control<QLineEdit>(&d.dlg, IDC_GRAPH_NORMVAL)->editingFinished();
  EXPECT_EQ(textOf(&d.dlg, IDC_GRAPH_NORMVAL), "0");
}

// Opens with the default switch on, turns it off, and checks that each control returns to the
// state its own condition asks for instead of all being enabled.
TEST(GraphSetupDialog, UseDefaultDisablesTheSetup) {
  qtApp();
  CSovMesGraphParameter p = parameters();
  // Without a fixed x range the range fields must stay disabled even after the default switch goes
  // off; the y range stays fixed for contrast.
  p.nScaleFixedX = 0;
  Dialog d(p, true, TRUE);
  // Uses findControl, not control, because an id in the list without a widget is passed over here
  // and is no failure.
  for (int id : kGraphSetupControls)
    if (QWidget* w = findControl(&d.dlg, id)) EXPECT_FALSE(w->isEnabled()) << id;
  EXPECT_TRUE(control(&d.dlg, IDC_GRAPH_USEDEFAULT)->isEnabled());
  EXPECT_TRUE(control(&d.dlg, IDC_GRAPH_CURSOR_FIX)->isEnabled());
  click(&d.dlg, IDC_GRAPH_USEDEFAULT);  // off: the dependent enablings come back
  EXPECT_TRUE(control(&d.dlg, IDC_GRAPH_TITLE)->isEnabled());
  EXPECT_FALSE(control(&d.dlg, IDC_GRAPH_XMIN)->isEnabled());  // no fixed x range
  EXPECT_TRUE(control(&d.dlg, IDC_GRAPH_YMIN)->isEnabled());
  EXPECT_TRUE(control(&d.dlg, IDC_GRAPH_INF_PERCENT)->isEnabled());
  // The unit is still nm, and the excitation belongs to the Raman shift only.
  EXPECT_FALSE(control(&d.dlg, IDC_GRAPH_EXCITATION)->isEnabled());
  click(&d.dlg, IDC_GRAPH_XFIXED);
  EXPECT_TRUE(control(&d.dlg, IDC_GRAPH_XMIN)->isEnabled());
  click(&d.dlg, IDC_OK);
  EXPECT_EQ(d.dlg.GetUseDefault(), FALSE);
  // The answer for 7 is TRUE, which is 1, and not the number passed in.
  EXPECT_EQ(d.dlg.SetUseDefault(7), TRUE);
}

TEST(GraphSetupDialog, ScaleValuesAndLanguage) {
  qtApp();
  CSovBaseGraphDlg dlg;
  // A null array and a count of 0 are both refused; three values are enough to be accepted.
  EXPECT_FALSE(dlg.FillScaleValues(nullptr, 10, 10));
  const double x[3] = {1, 2, 3};
  EXPECT_FALSE(dlg.FillScaleValues(x, 0, 3));
  EXPECT_TRUE(dlg.FillScaleValues(x, 3, 3));
  for (const bool japanese : {false, true}) {
    // Set before the dialog is built, because the template and texts are checked right after
    // construction. Declared first, it is also undone last, after the dialog is gone.
    LanguageScope language(japanese);
    CSovBaseGraphDlg g;
    EXPECT_EQ(g.templateId(), japanese ? 105 : 106);
    EXPECT_EQ(g.windowTitle().toStdString(), japanese ? "グラフ設定" : "Graph Setup");
    EXPECT_EQ(textOf(&g, IDC_GRAPH_USEDEFAULT), japanese ? "デフォルトを使用" : "Use default");
    // The axis modes read the same in both languages.
    EXPECT_EQ(entries(&g, IDC_GRAPH_AXISMODE), (QStringList{"Linear", "Log(10)", "Log(e)", "Log(2)"}));
  }
}

}  // namespace
}  // namespace orvex::test
