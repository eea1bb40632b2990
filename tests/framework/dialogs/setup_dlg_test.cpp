// The setup-dialog base: its shared controls, their enabling, the save folder and the
// export of one spectrum.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTimer>

#include "dialog_test_support.h"
#include "framework/core/utility.h"
#include "framework/dialogs/judge_dlg.h"
#include "framework/dialogs/setup_dlg.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Drives the setup dialog as a user would: a settings record goes in, controls are clicked or
// typed into by number, and the record is read back after OK. This helper makes the input; its
// three switches vary by test, while the fixed values (2500.5, "/data/run", "kept") are
// distinctive enough to be recognised on the way out. Folder choice is answered by an installed
// handler and the judge dialog by a timer, so no test waits for a person.
CSovMesSettingParam settings(int autoSave, int judgement, int photon) {
  CSovMesSettingParam p;
  p.Reset();
  p.bNextClear = 1;
  p.bAutoSave = autoSave;
  p.bJudgement = judgement;
  p.bPhotonCounting = photon;
  p.bCallBeep = 1;
  p.dThreshold = 2500.5;
  p.strSaveDirectory = "/data/run";
  p.judge.strName = "kept";
  return p;
}

// The cases take all switches off, each one on alone, and all on, so a control tied to the wrong
// switch shows up. Button 1002 follows auto-save, 1004 follows judgement, 3006 and 3007 follow
// photon counting.
TEST(SetupDialog, EnablingFollowsTheSwitches) {
  qtApp();
  const struct {
    int autoSave, judgement, photon;
  } cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.autoSave << c.judgement << c.photon);
    CSovBaseSetupDlg dlg(101);
    const CSovMesSettingParam in = settings(c.autoSave, c.judgement, c.photon);
    dlg.SetSettingParam(&in);
    dlg.show();
    // These stay enabled in each case; among them are the three switches themselves, which must
    // remain clickable.
    for (int id : {1000, 1001, 1003, 3005, 1005}) EXPECT_TRUE(control(&dlg, id)->isEnabled()) << id;
    EXPECT_EQ(control(&dlg, 1002)->isEnabled(), c.autoSave != 0);
    EXPECT_EQ(control(&dlg, 1004)->isEnabled(), c.judgement != 0);
    EXPECT_EQ(control(&dlg, 3006)->isEnabled(), c.photon != 0);
    EXPECT_EQ(control(&dlg, 3007)->isEnabled(), c.photon != 0);
    // Each switch clicked takes effect at once.
    click(&dlg, 1001);
    // Every switch is clicked once, so each dependent control must end in the opposite state: case
    // 1,0,0 ends with 1002 disabled and 1004 and 3006 enabled.
    click(&dlg, 1003);
    click(&dlg, 3005);
    EXPECT_EQ(control(&dlg, 1002)->isEnabled(), c.autoSave == 0);
    EXPECT_EQ(control(&dlg, 1004)->isEnabled(), c.judgement == 0);
    EXPECT_EQ(control(&dlg, 3006)->isEnabled(), c.photon == 0);
  }
}

// Two controls are changed and the others left alone, so the result must mix new values (beep 0,
// threshold 10) with those that went in.
TEST(SetupDialog, SettingsGoThroughTheDialog) {
  qtApp();
  CSovBaseSetupDlg dlg(102);
  EXPECT_EQ(dlg.templateId(), 102);
  const CSovMesSettingParam in = settings(1, 0, 1);
  dlg.SetSettingParam(&in);
  dlg.show();
  EXPECT_TRUE(control<QCheckBox>(&dlg, 1000)->isChecked());
  EXPECT_EQ(textOf(&dlg, 3006), "2500.5");
  click(&dlg, 1005);  // beep off
  typeInto(&dlg, 3006, "10");
  click(&dlg, IDC_OK);
  CSovMesSettingParam out;
  dlg.GetSettingParam(&out);
  EXPECT_EQ(out.bNextClear, 1);
  EXPECT_EQ(out.bAutoSave, 1);
  EXPECT_EQ(out.bJudgement, 0);
  EXPECT_EQ(out.bPhotonCounting, 1);
  EXPECT_EQ(out.bCallBeep, 0);
  EXPECT_DOUBLE_EQ(out.dThreshold, 10.0);
  EXPECT_EQ(out.strSaveDirectory, "/data/run");
  EXPECT_EQ(out.judge.strName, "kept");  // the rest of the record passes unchanged
  // Null is accepted by both calls; the test has no more to check than that they return.
  dlg.GetSettingParam(nullptr);
  dlg.SetSettingParam(nullptr);
}

// Runs each language with the folder choice confirmed and cancelled. The chosen folder replaces
// the old one on confirmation, and cancelling must leave "/tmp" in place.
TEST(SetupDialog, DestinationChoosesTheSaveFolder) {
  qtApp();
  TempFolder dir;
  for (const bool japanese : {false, true}) {
    SCOPED_TRACE(japanese);
    LanguageScope language(japanese);
    for (const bool confirm : {false, true}) {
      std::string start, title, prompt;
      // The handler captures locals of this loop pass by reference, so it must be removed before
      // the pass ends.
      CFolderSelect::SetHandler([&](const std::string& s, const std::string& t, const std::string& p) {
        start = s;
        title = t;
        prompt = p;
        return confirm ? std::optional<std::string>(dir.path()) : std::nullopt;
      });
      CSovBaseSetupDlg dlg(101);
      CSovMesSettingParam in = settings(1, 0, 0);
      in.strSaveDirectory = "/tmp";
      dlg.SetSettingParam(&in);
      dlg.show();
      click(&dlg, 1002);
      EXPECT_EQ(start, "/tmp");
      EXPECT_EQ(title, japanese ? "フォルダの選択" : "Select Folder");
      EXPECT_EQ(prompt, japanese ? "フォルダを選択してください。" : "Please select folder.");
      EXPECT_EQ(dlg.m_strSaveDirectory, confirm ? dir.path() : "/tmp");
      CFolderSelect::SetHandler({});
    }
  }
}

// The extension picks the format. Text rows pair the point index with the value, so 20.5 at index
// 1 becomes "1.000000", a tab and "20.500000"; .txp has one more line in front.
TEST(SetupDialog, ExportsOneSpectrumAgainstItsPointIndices) {
  qtApp();
  TempFolder dir;
  CSovBaseSetupDlg dlg(101);
  const std::vector<double> values{10, 20.5, -3};
  const std::vector<double> none;
  const struct {
    const char* name;
    const std::vector<double>* values;
    BOOL result;
    std::string contents;
  } cases[] = {
      {"a.txp", &values, TRUE, "@0\t0.000000\r\n0.000000\t10.000000\r\n1.000000\t20.500000\r\n2.000000\t-3.000000\r\n"},
      {"a.txt", &values, TRUE, "0.000000\t10.000000\r\n1.000000\t20.500000\r\n2.000000\t-3.000000\r\n"},
      {"b.txp", &none, FALSE, ""},
      {"c.txp", nullptr, FALSE, ""},
      {"none/a.txp", &values, FALSE, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dlg.ExportData(dir.file(c.name).c_str(), c.values), c.result);
    // For the refused exports the expected text is empty, so a failure must not leave partial
    // contents behind.
    EXPECT_EQ(TempFolder::read(dir.file(c.name)), c.contents);
  }
  EXPECT_FALSE(dlg.ExportData(nullptr, &values));
  ASSERT_TRUE(dlg.ExportData(dir.file("a.bip").c_str(), &values));
  // The .bip output is checked by its size: 6 + 4 * 7 = 34 bytes for three values.
  EXPECT_EQ(TempFolder::read(dir.file("a.bip")).size(), 6u + 4u * (3 + 1 + 3));
}

// Edits made in the nested judge dialog must reach the settings when that dialog is confirmed, and
// be dropped when it is cancelled.
TEST(SetupDialog, JudgeSetupWritesBackOnlyOnOk) {
  qtApp();
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    CSovBaseSetupDlg dlg(101);
    const CSovMesSettingParam in = settings(0, 1, 0);
    dlg.SetSettingParam(&in);
    dlg.show();
    bool seen = false;
    // The judge dialog runs modally: answer it once it is up.
    QTimer::singleShot(0, [&] {
      auto* judge = dynamic_cast<CSovBaseJudgeDlg*>(QApplication::activeModalWidget());
      // A failed ASSERT leaves just this lambda, so seen stays false and the check after the click
      // reports it as well.
      ASSERT_NE(judge, nullptr);
      seen = true;
      EXPECT_EQ(textOf(judge, IDC_JUDGE_NAME), "kept");
      typeInto(judge, IDC_JUDGE_NAME, "changed");
      click(judge, 1130);  // condition 3 on
      click(judge, confirm ? IDC_OK : IDC_CANCEL);
    });
    // The click does not return until the judge dialog closes, so the timer has to be queued
    // first; it fires inside the modal event loop.
    click(&dlg, IDC_SETUP_JUDGESETUP);
    EXPECT_TRUE(seen);
    // The setup dialog is confirmed in both runs, which leaves the judge dialog's own button as
    // the one difference.
    click(&dlg, IDC_OK);
    CSovMesSettingParam out;
    dlg.GetSettingParam(&out);
    EXPECT_EQ(out.judge.strName, confirm ? "changed" : "kept");
    EXPECT_EQ(out.judge.conditions[2].nEnabled, confirm ? 1 : 0);
  }
}

TEST(SetupDialog, TextsInBothLanguages) {
  qtApp();
  for (const bool japanese : {false, true}) {
    LanguageScope language(japanese);
    CSovBaseSetupDlg dlg(101);
    // The constructor is given 101 either way; the language decides whether 101 or its neighbour
    // 102 is used.
    EXPECT_EQ(dlg.templateId(), japanese ? 101 : 102);
    EXPECT_EQ(textOf(&dlg, 1005), japanese ? "測定終了後にビープ音を鳴らす" : "Beep enable after a measurement end");
    EXPECT_EQ(textOf(&dlg, 1002), japanese ? "保存先 ..." : "Destination ...");
    EXPECT_EQ(textOf(&dlg, 1004), japanese ? "設定..." : "Setup...");
  }
}

}  // namespace
}  // namespace orvex::test
