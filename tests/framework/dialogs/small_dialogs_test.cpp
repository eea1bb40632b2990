// The plot-options, filter, delta-lambda and rename dialogs.
#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QLabel>

#include "dialog_test_support.h"
#include "framework/dialogs/small_dialogs.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Checks the small dialogs by setting their members, showing them, working the controls and
// reading the members back after OK or Cancel. The plot-options cases pin how pen style and width
// limit each other: a style other than solid goes with the thin width, and choosing thick turns
// the style back to solid. The other tests cover the colour choice, the texts per language, number
// and name entry, and the clamping of the delta-lambda step.
TEST(PlotOptionsDialog, ShowsAndReturnsTheCurveStyle) {
  qtApp();
  const struct {
    const char* what;
    tagSOVMES_PLOT_ATTRIB in;
    const char* style;
    const char* width;
    // Both are list positions handed to the combo boxes, so 0 would be a real choice; hence -1 for
    // no choice.
    int chooseStyle, chooseWidth;  // -1: left alone
    const char* styleAfter;
    const char* widthAfter;
    // What comes back is normalised to width 1, 3 or 7. Solid of width 7 shows as THICK; choosing
    // Dash makes it THIN, and the output is pen 1, width 1. The unknown pen 7 with width 9 falls
    // back to solid, width 1.
    int penOut, widthOut;
  } cases[] = {
      {"dot of width 5", {2, 5, 0, 0}, "Dot", "THIN", -1, -1, "Dot", "THIN", 2, 1},
      {"solid of width 7, then dash", {0, 7, 0, 0}, "Solid", "THICK", 1, -1, "Dash", "THIN", 1, 1},
      {"solid of width 3", {0, 3, 0, 0}, "Solid", "NORMAL", -1, -1, "Solid", "NORMAL", 0, 3},
      {"solid of width 2", {0, 2, 0, 0}, "Solid", "THIN", -1, -1, "Solid", "THIN", 0, 1},
      {"dash-dot, then thick", {3, 1, 0, 0}, "DashDot", "THIN", -1, 2, "Solid", "THICK", 0, 7},
      {"unknown pen style", {7, 9, 0, 0}, "Solid", "THIN", -1, -1, "Solid", "THIN", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSovBaseAttributeDlg dlg;
    dlg.SetAttribute(&c.in);
    dlg.show();
    EXPECT_EQ(control<QComboBox>(&dlg, IDC_LINE_STYLE)->currentText().toStdString(), c.style);
    EXPECT_EQ(control<QComboBox>(&dlg, IDC_LINE_WIDTH)->currentText().toStdString(), c.width);
    if (c.chooseStyle >= 0) choose(&dlg, IDC_LINE_STYLE, c.chooseStyle);
    if (c.chooseWidth >= 0) choose(&dlg, IDC_LINE_WIDTH, c.chooseWidth);
    EXPECT_EQ(control<QComboBox>(&dlg, IDC_LINE_STYLE)->currentText().toStdString(), c.styleAfter);
    EXPECT_EQ(control<QComboBox>(&dlg, IDC_LINE_WIDTH)->currentText().toStdString(), c.widthAfter);
    click(&dlg, IDC_OK);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Filled with values that no case expects for pen and width, so those two must be written,
    // while the colour and flag must survive.
    tagSOVMES_PLOT_ATTRIB out{9, 9, RGB(1, 2, 3), 5};
    dlg.GetAttribute(&out);
    EXPECT_EQ(out.nPenStyle, c.penOut);
    EXPECT_EQ(out.nWidth, c.widthOut);
    EXPECT_EQ(out.crColor, RGB(1, 2, 3));  // no colour chosen: unchanged
    EXPECT_EQ(out.nFlag, 5);
  }
}

// The colour handler stands in for the user: it records the colour offered, then either picks one
// or answers with nothing, which means cancelled.
TEST(PlotOptionsDialog, ColourChangesOnlyWhenChosen) {
  qtApp();
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    COLORREF offered = 0;
    // Captures locals of this pass by reference, so it is taken out again at the end of the pass.
    setColorDialogHandler([&](QWidget*, COLORREF initial) -> std::optional<COLORREF> {
      offered = initial;
      if (!confirm) return std::nullopt;
      return RGB(0, 200, 10);
    });
    CSovBaseAttributeDlg dlg;
    const tagSOVMES_PLOT_ATTRIB in{0, 1, RGB(255, 0, 0), 0};
    dlg.SetAttribute(&in);
    dlg.show();
    click(&dlg, IDC_CHANGE_COLOR);
    EXPECT_EQ(offered, RGB(255, 0, 0));
    click(&dlg, IDC_OK);
    // The grey prefilled here differs from the red that went in. After a cancelled choice it must
    // still be there, which shows that the output is left alone and not filled with the input
    // colour.
    tagSOVMES_PLOT_ATTRIB out{0, 1, RGB(9, 9, 9), 0};
    dlg.GetAttribute(&out);
    EXPECT_EQ(out.crColor, confirm ? RGB(0, 200, 10) : RGB(9, 9, 9));
    setColorDialogHandler({});
  }
  CSovBaseAttributeDlg dlg;
  // Null must be tolerated in both directions; returning is the whole test.
  dlg.SetAttribute(nullptr);
  dlg.GetAttribute(nullptr);
}

// The dialogs are built inside the language scope and choose their template themselves, each from
// a pair of neighbouring numbers such as 107 for Japanese and 108 for English.
TEST(SmallDialogs, TemplatesAndTextsFollowTheLanguage) {
  qtApp();
  for (const bool japanese : {false, true}) {
    SCOPED_TRACE(japanese);
    LanguageScope language(japanese);
    CSovBaseAttributeDlg attribute;
    CSovBaseDoParamDlg param;
    CDeltaLambdaDlg delta;
    CUpCmpDataNameDlg name;
    EXPECT_EQ(attribute.templateId(), japanese ? 107 : 108);
    EXPECT_EQ(param.templateId(), japanese ? 109 : 110);
    EXPECT_EQ(delta.templateId(), japanese ? 111 : 112);
    EXPECT_EQ(name.templateId(), japanese ? 10015 : 10016);
    EXPECT_EQ(attribute.windowTitle().toStdString(), japanese ? "プロットオプション" : "Plot Options");
    EXPECT_EQ(param.windowTitle().toStdString(), japanese ? "フィルター設定" : "Filter Setup");
    EXPECT_EQ(delta.windowTitle().toStdString(), japanese ? "デルタラムダ" : "Delta Lambda");
    EXPECT_EQ(name.windowTitle().toStdString(), japanese ? "データ名の変更" : "Update data name");
    bool notice = false;
    // The notice is looked for by its text among all the labels, so its place in the dialog does
    // not matter.
    for (QLabel* l : delta.findChildren<QLabel*>())
      notice = notice || l->text().toStdString() == (japanese ? " !注意!\n この操作は生データを変更します。"
                                                             : " !Notice!\nThis operation will change a raw data.");
    EXPECT_TRUE(notice);
    EXPECT_EQ(textOf(&delta, IDC_OK), japanese ? "実行" : "OK");
  }
}

// Values set before show() must appear in the controls and return on OK. Exponent notation is
// accepted too: "1e-3" comes back as 0.001.
TEST(SmallDialogs, FilterCoefficientsAndNameGoInAndOut) {
  qtApp();
  CSovBaseDoParamDlg param;
  param.m_dSmoothCoef = 2.5;
  param.m_dDiffCoef = 0.125;
  param.show();
  EXPECT_EQ(textOf(&param, IDC_SMOOTH_COEF), "2.5");
  EXPECT_EQ(textOf(&param, IDC_DIFF_COEF), "0.125");
  typeInto(&param, IDC_SMOOTH_COEF, "7");
  typeInto(&param, IDC_DIFF_COEF, "1e-3");
  click(&param, IDC_OK);
  EXPECT_DOUBLE_EQ(param.m_dSmoothCoef, 7.0);
  EXPECT_DOUBLE_EQ(param.m_dDiffCoef, 0.001);

  CUpCmpDataNameDlg name;
  name.m_strName = "sample 1";
  name.show();
  EXPECT_EQ(textOf(&name, IDC_DATA_NAME), "sample 1");
  typeInto(&name, IDC_DATA_NAME, "サンプル 2");
  click(&name, IDC_CANCEL);
  EXPECT_EQ(name.m_strName, "sample 1");  // Cancel reads nothing
  // The same dialog is shown a second time after Cancel, so it must be reusable and take the new
  // name on OK.
  name.show();
  typeInto(&name, IDC_DATA_NAME, "サンプル 2");
  click(&name, IDC_OK);
  EXPECT_EQ(name.m_strName, "サンプル 2");
}

// Typed values outside the limits are pulled to the nearer one: in the range 5 to 266.667, 2
// becomes 5 and 300 becomes 266.667. In the wide range 2.5 lies inside and stays.
TEST(SmallDialogs, DeltaLambdaStepStaysInItsRange) {
  qtApp();
  const struct {
    double min, max;
    const char* typed;
    double value;
  } cases[] = {{5.0, 266.667, "2", 5.0}, {5.0, 266.667, "300", 266.667}, {1.0, 65535.0, "2.5", 2.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    CDeltaLambdaDlg dlg;
    // Limits are set before show(), and the edit is checked for them after it.
    dlg.m_dMin = c.min;
    dlg.m_dMax = c.max;
    // 10 lies inside the range of each case, so the start value cannot itself cause the clamping.
    dlg.Edit().SetDouble(10.0);
    dlg.show();
    EXPECT_TRUE(dlg.Edit().m_bDecimal);
    EXPECT_DOUBLE_EQ(dlg.Edit().minimum(), c.min);
    EXPECT_DOUBLE_EQ(dlg.Edit().maximum(), c.max);
    EXPECT_DOUBLE_EQ(dlg.Edit().step(), 0.001);
    dlg.Edit().setText(c.typed);
    // The value is checked after the edit loses focus. The event is sent directly, so the test
    // does not depend on the window system giving focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&dlg.Edit(), &out);
    EXPECT_DOUBLE_EQ(dlg.Edit().GetDouble(), c.value);
    click(&dlg, IDC_OK);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
}

}  // namespace
}  // namespace orvex::test
