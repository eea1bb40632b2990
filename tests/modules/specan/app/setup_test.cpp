// The coupler setup dialog from the window's Setup: the file edit and "..." follow the
// calibration check, "..." puts the chosen file into the edit and the first measure unit,
// OK writes the calibration use, file and automatic measurement back, Cancel nothing.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "bandview_fixture.h"
#include "framework/core/sovbaseapp.h"
#include "framework/window/commands.h"
#include "modules/specan/app/setup_dialog.h"

namespace orvex::test {
namespace {

using specan::CBandviewSetupDlg;

struct SetupDialog : BandviewFixture {
  void SetUp() override {
    BandviewFixture::SetUp();
    key = openWith("", false);
  }
  void TearDown() override {
    framework::SetDialogRunner({});
    BandviewFixture::TearDown();
  }
  // Runs Setup with what the dialog does inside: step gets the shown dialog, and answers.
  void run(const std::function<int(CBandviewSetupDlg&)>& step) {
    framework::SetDialogRunner([&](framework::CSovDialog& d) -> int {
      auto* dlg = dynamic_cast<CBandviewSetupDlg*>(&d);
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return framework::IDC_CANCEL;
      dlg->show();
      const int answer = step(*dlg);
      if (answer == framework::IDC_OK) dlg->OnOK();
      dlg->hide();
      return answer;
    });
    app.Frame(key)->ShowSetupDialog(nullptr);
  }
  static bool enabled(CBandviewSetupDlg& d, int id) { return d.GetDlgItem(id) && d.GetDlgItem(id)->isEnabled(); }
  HWND key = 0;
};

TEST_F(SetupDialog, CalibrationCheckBrowseOkAndCancel) {
  specan::CBandviewModule* m = app.BandviewModule();
  m->useCalib = 0;
  m->calibFile = "/old/cal.txp";
  m->autoMeasure = 0;
  // Cancel after every change: nothing reaches the module or the window's unit.
  platform::setFileDialogHandler([](const platform::FileDialogRequest&) -> std::optional<std::string> { return "/new/cal.txp"; });
  run([&](CBandviewSetupDlg& d) {
    EXPECT_FALSE(enabled(d, specan::kCalibFileEdit));
    EXPECT_FALSE(enabled(d, specan::kCalibBrowse));
    EXPECT_EQ(static_cast<QLineEdit*>(d.GetDlgItem(specan::kCalibFileEdit))->text().toStdString(), "/old/cal.txp");
    static_cast<QCheckBox*>(d.GetDlgItem(specan::kCalibEnable))->click();
    EXPECT_TRUE(enabled(d, specan::kCalibFileEdit));
    EXPECT_TRUE(enabled(d, specan::kCalibBrowse));
    EXPECT_EQ(d.Entries().at(0).nCalibration, 1);
    static_cast<QPushButton*>(d.GetDlgItem(specan::kCalibBrowse))->click();
    EXPECT_EQ(static_cast<QLineEdit*>(d.GetDlgItem(specan::kCalibFileEdit))->text().toStdString(), "/new/cal.txp");
    EXPECT_EQ(d.Entries().at(0).strCalibrationFile, "/new/cal.txp");
    static_cast<QCheckBox*>(d.GetDlgItem(specan::kAutoMeasureEnable))->click();
    return framework::IDC_CANCEL;
  });
  EXPECT_EQ(m->useCalib, 0);
  EXPECT_EQ(m->calibFile, "/old/cal.txp");
  EXPECT_EQ(m->autoMeasure, 0);
  EXPECT_NE(control(key)->MeasUnit()->strCalibrationFile, "/new/cal.txp");
  // The same with OK: written back.
  run([&](CBandviewSetupDlg& d) {
    static_cast<QCheckBox*>(d.GetDlgItem(specan::kCalibEnable))->click();
    static_cast<QPushButton*>(d.GetDlgItem(specan::kCalibBrowse))->click();
    static_cast<QCheckBox*>(d.GetDlgItem(specan::kAutoMeasureEnable))->click();
    return framework::IDC_OK;
  });
  EXPECT_EQ(m->useCalib, 1);
  EXPECT_EQ(m->calibFile, "/new/cal.txp");
  EXPECT_EQ(m->autoMeasure, 1);
  EXPECT_EQ(control(key)->MeasUnit()->strCalibrationFile, "/new/cal.txp");
  EXPECT_EQ(control(key)->MeasUnit()->nCalibration, 1);
  // Opened again with the calibration on: the edit and "..." are enabled at once; a
  // browse that is cancelled keeps the path.
  platform::setFileDialogHandler([](const platform::FileDialogRequest&) -> std::optional<std::string> { return std::nullopt; });
  run([&](CBandviewSetupDlg& d) {
    EXPECT_TRUE(enabled(d, specan::kCalibFileEdit));
    EXPECT_TRUE(enabled(d, specan::kCalibBrowse));
    static_cast<QPushButton*>(d.GetDlgItem(specan::kCalibBrowse))->click();
    EXPECT_EQ(static_cast<QLineEdit*>(d.GetDlgItem(specan::kCalibFileEdit))->text().toStdString(), "/new/cal.txp");
    return framework::IDC_CANCEL;
  });
  // Without lists nothing is copied.
  CBandviewSetupDlg empty;
  EXPECT_EQ(empty.SetUnitLists({}, {}), 0);
  std::vector<framework::CMeasUnit> none;
  EXPECT_EQ(empty.GetUnitLists(none), 0);
}

// Pictures of the dialog with the calibration off and on, in both languages.
TEST_F(SetupDialog, PicturesInBothLanguages) {
  for (int japanese : {0, 1}) {
    framework::SetJapaneseLanguage(japanese);
    const std::string lang = japanese ? "ja" : "en";
    run([&](CBandviewSetupDlg& d) {
      picture(&d, "coupler_setup_off_" + lang);
      static_cast<QCheckBox*>(d.GetDlgItem(specan::kCalibEnable))->click();
      picture(&d, "coupler_setup_on_" + lang);
      return framework::IDC_CANCEL;
    });
  }
  framework::SetJapaneseLanguage(0);
}

}  // namespace
}  // namespace orvex::test
