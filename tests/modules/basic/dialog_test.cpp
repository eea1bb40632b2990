// The setup dialogs (offscreen, driven through their handlers): sources by result type,
// the mended clearing of other entries, file items, calibration per entry, Start
// Calibration, and the run of the dialog from the window.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "basic_fixture.h"
#include "modules/basic/common/setup_dialogs.h"
#include "platform/dialogs/file_dialog.h"

namespace orvex::test {
namespace {

using namespace orvex::basic;
using framework::CDevUnit;
using framework::CMeasUnit;

// Sets up entries, each a pair of data and reference sources, and checks how the setup dialogs
// edit them. A source is a positive unit number, 0 for NOT USED, or -1 for a file whose path is
// kept beside it; this helper builds one entry from such a pair. The tests select a combo item,
// call the matching handler themselves, and then read the entries, combos and formula text. File
// choices come from a handler that stands in for the file dialog, and the later tests also work
// with open windows and their controls.
CMeasUnit entry(int d, int r, const std::string& df = {}, const std::string& rf = {}) {
  CMeasUnit u;
  u.nFirstUnit = d;
  u.nSecondUnit = r;
  u.strFirstFile = df;
  u.strSecondFile = rf;
  return u;
}

TEST(BasicClearUnitsTest, OnlySourcesNamingTheSameUnitAreCleared) {
  struct Case {
    const char* name;
    int data, reference;
    std::vector<std::pair<int, int>> before, after;  // entries 1 and 2 (entry 0 is edited)
  };
  // In the second case entry 0 takes units 3 and 1, so {2, 3} loses its reference and becomes {2,
  // 0}, while {3, 1} loses both. The values 0 and -1 name no unit and must not match each other.
  const Case cases[] = {
      {"file source keeps other files", -1, 1, {{-1, 2}, {-1, -1}}, {{-1, 2}, {-1, -1}}},
      {"unit 3 clears its users", 3, 1, {{2, 3}, {3, 1}}, {{2, 0}, {0, 0}}},
      {"NOT USED matches nothing", 0, 0, {{0, 2}, {1, 0}}, {{0, 2}, {1, 0}}},
      {"other units stay", 4, 5, {{1, 2}, {3, -1}}, {{1, 2}, {3, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CMeasUnit> entries{entry(c.data, c.reference)};
    for (auto [d, r] : c.before) entries.push_back(entry(d, r, d < 0 ? "/f/d.bip" : "", r < 0 ? "/f/r.bip" : ""));
    // The last argument is the index of the edited entry, which must keep its units although it
    // names them itself.
    ClearUnitsInOtherEntries(entries, c.data, c.reference, 0);
    EXPECT_EQ(entries[0].nFirstUnit, c.data);
    for (size_t k = 0; k < c.after.size(); ++k) {
      EXPECT_EQ(entries[k + 1].nFirstUnit, c.after[k].first) << k;
      EXPECT_EQ(entries[k + 1].nSecondUnit, c.after[k].second) << k;
    }
  }
}

class Dialogs : public BasicFixture<CAbsApp> {
 protected:
  void SetUp() override {
    BasicFixture::SetUp();
    host.setUnits(3, host.units[0]);
    // Index 0 is the unnamed NOT USED item, followed by units 1 to 3, so a combo index equals the
    // unit number.
    for (int i = 0; i <= 3; ++i) {
      CDevUnit u;
      u.nIndex = i;
      u.strName = i ? "Unit " + std::to_string(i) : "";
      units.push_back(u);
    }
  }
  void TearDown() override {
    // The handlers capture locals of the test by reference, so they must not outlive it.
    platform::setFileDialogHandler({});
    BasicFixture::TearDown();
  }
  std::vector<CDevUnit> units;
};

TEST_F(Dialogs, SourcesFollowTheResultTypeAndTheEntries) {
  CAbsSetupDlg dlg;
  std::vector<CMeasUnit> entries{entry(1, 2), entry(2, 3)};
  entries[1].nCalibration = 1;
  entries[1].strCalibrationFile = "/cal/two.txp";
  ASSERT_TRUE(dlg.SetEntries(entries, units));
  // Set before OnInitDialog, which fills the formula and the combos for this type.
  dlg.m_nResultType = 2;
  dlg.OnInitDialog();
  // The parts are the prefix, the upper source and the lower source. Type 2 puts the reference on
  // top, so combo 3402 shows unit 2 and combo 3403 unit 1.
  EXPECT_EQ(dlg.FormulaText(), "Log10|Reference|Data");
  EXPECT_EQ(dlg.Combo(3402)->currentIndex(), 2);  // the reference above
  EXPECT_EQ(dlg.Combo(3403)->currentIndex(), 1);
  EXPECT_EQ(dlg.Combo(3401)->itemText(1).toStdString(), "Absorbance 2");
  dlg.Combo(3400)->setCurrentIndex(0);
  dlg.OnResultTypeChanged();
  EXPECT_EQ(dlg.FormulaText(), "|Data|Reference");
  EXPECT_EQ(dlg.Combo(3402)->currentIndex(), 1);
  EXPECT_EQ(dlg.Combo(3403)->currentIndex(), 2);
  // Changing the type swaps only what the combos show; the entry keeps its data and reference.
  EXPECT_EQ(dlg.Entries()[0].nFirstUnit, 1);
  EXPECT_EQ(dlg.Entries()[0].nSecondUnit, 2);
  dlg.Combo(3400)->setCurrentIndex(1);
  dlg.OnResultTypeChanged();
  EXPECT_EQ(dlg.FormulaText(), "1.0 -|Data|Reference");
  // Entry 2 shows its calibration.
  dlg.Combo(3401)->setCurrentIndex(1);
  dlg.OnEntryChanged();
  EXPECT_TRUE(static_cast<QCheckBox*>(dlg.GetDlgItem(3501))->isChecked());
  EXPECT_EQ(static_cast<QLineEdit*>(dlg.GetDlgItem(3512))->text().toStdString(), "/cal/two.txp");
  EXPECT_EQ(dlg.Combo(3402)->currentIndex(), 2);
  // Unit 3 as entry 1's data clears entry 2's reference (unit 3).
  dlg.Combo(3401)->setCurrentIndex(0);
  dlg.OnEntryChanged();
  dlg.Combo(3402)->setCurrentIndex(3);
  // The argument true means the upper combo, here the data. Clearing looks at both units of entry
  // 1, now 3 and 2, so entry 2 goes from {2, 3} to {0, 0}.
  dlg.OnSourceChanged(true);
  EXPECT_EQ(dlg.Entries()[0].nFirstUnit, 3);
  EXPECT_EQ(dlg.Entries()[1].nSecondUnit, 0);
  EXPECT_EQ(dlg.Entries()[1].nFirstUnit, 0);  // unit 2 is entry 1's reference
  // A combo without a selection leaves its slot as it was.
  dlg.Combo(3403)->setCurrentIndex(-1);
  // The empty selection has index -1, which as a source would mean a file, so it must not be
  // stored.
  dlg.OnSourceChanged(false);
  EXPECT_EQ(dlg.Entries()[0].nSecondUnit, 2);
}

TEST_F(Dialogs, FileItemsAndTheMendedClearing) {
  std::string next = "/spectra/first.bip";
  // The handler captures next by reference, so each later call returns whatever path it holds
  // then.
  platform::setFileDialogHandler([&](const platform::FileDialogRequest& r) -> std::optional<std::string> {
    EXPECT_EQ(r.filter, "SOV Binary format (*.bip)|*.bip|SOV Text format (*.txp)|*.txp||");
    return next;
  });
  CAbsSetupDlg dlg;
  std::vector<CMeasUnit> entries{entry(1, 2), entry(-1, 3, "/spectra/keep.txp")};
  ASSERT_TRUE(dlg.SetEntries(entries, units));
  dlg.OnInitDialog();
  dlg.OnSourceFile(true);
  // NOT USED, three units and one file item make five. The count stays at five after the second
  // file because there is one file item per combo.
  EXPECT_EQ(dlg.Combo(3402)->count(), 5);
  EXPECT_EQ(dlg.Combo(3402)->currentText().toStdString(), "first.bip");
  next = "/spectra/second.bip";
  dlg.OnSourceFile(true);  // replaces the earlier file item
  EXPECT_EQ(dlg.Combo(3402)->count(), 5);
  EXPECT_EQ(dlg.Combo(3402)->currentText().toStdString(), "second.bip");
  EXPECT_EQ(dlg.Entries()[0].nFirstUnit, -1);
  EXPECT_EQ(dlg.Entries()[0].strFirstFile, "/spectra/second.bip");
  // Changing the other combo keeps the file; entry 2 keeps its own file source.
  dlg.Combo(3403)->setCurrentIndex(1);
  dlg.OnSourceChanged(false);
  EXPECT_EQ(dlg.Entries()[0].nFirstUnit, -1);
  EXPECT_EQ(dlg.Entries()[0].strFirstFile, "/spectra/second.bip");
  EXPECT_EQ(dlg.Entries()[1].nFirstUnit, -1);
  EXPECT_EQ(dlg.Entries()[1].strFirstFile, "/spectra/keep.txp");
  // A unit afterwards removes the file item and clears the path.
  dlg.Combo(3402)->setCurrentIndex(2);
  dlg.OnSourceChanged(true);
  EXPECT_EQ(dlg.Combo(3402)->count(), 4);
  EXPECT_EQ(dlg.Entries()[0].nFirstUnit, 2);
  EXPECT_EQ(dlg.Entries()[0].strFirstFile, "");
}

TEST_F(Dialogs, StartCalibration) {
  // Between the two units the ratio varies by a factor of 8. Scaled so that the largest is 1, the
  // smallest is 1 / 8, hence the 1.000000 and 0.125000 looked for in the file.
  host.units[0].acquisition = {1, 2, 4, 8, 4};  // 5 points
  host.units[1].acquisition = {2, 2, 2, 2, 2};
  auto keys = openWithWindows(1);
  const std::string out = folder.file("ratio.txp");
  platform::setFileDialogHandler([&](const platform::FileDialogRequest& r) -> std::optional<std::string> {
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.defaultExtension, "TXP");
    EXPECT_EQ(r.filter, "Calibration Data ( *.txp )|*.txp||");
    return out;
  });
  struct Case {
    int d, r;
    bool valid;
  };
  // A calibration needs two different units: the same unit twice, or a file on either side, is
  // refused.
  for (Case c : {Case{1, 1, false}, Case{-1, 2, false}, Case{1, -1, false}, Case{1, 2, true}}) {
    SCOPED_TRACE(testing::Message() << c.d << "/" << c.r);
    // Message texts pile up across calls, so each case starts with an empty log for the exact
    // comparison below.
    messages.clear();
    messageAnswer = platform::IDYES;
    CAbsSetupDlg dlg;
    ASSERT_TRUE(dlg.SetEntries({entry(c.d, c.r, "/f.bip", "/g.bip")}, units));
    dlg.OnInitDialog();
    dlg.OnStartCalibration();
    if (!c.valid) {
      EXPECT_EQ(messages, "Invalid Parameter\n");
      EXPECT_EQ(dlg.Entries()[0].strCalibrationFile, "");
      continue;
    }
    EXPECT_NE(messages.find("Data : Unit 1\nReference : Unit 2\n"), std::string::npos) << messages;
    EXPECT_EQ(dlg.Entries()[0].strCalibrationFile, out);
    EXPECT_EQ(static_cast<QLineEdit*>(dlg.GetDlgItem(3512))->text().toStdString(), out);
    const std::string text = TempFolder::read(out);
    EXPECT_NE(text.find("1.000000"), std::string::npos) << text;
    EXPECT_NE(text.find("0.125000"), std::string::npos) << text;
  }
}

TEST_F(Dialogs, AbsorbanceChosenShowsKind16AndReopeningShowsKind4) {
  auto keys = openWithWindows(1);
  CSovMesFrm* f = app.Frame(keys[0]);
  CBasicControl* c = control(keys[0]);
  f->OnCommand(2205);  // Result on
  // The mask 0x1C covers the result kinds 4, 8 and 16. Type 0 shows as 4 and type 2 as 16.
  ASSERT_EQ(c->wDisplayMask & 0x1C, 0x04);
  // The callback takes the place of the user: it edits the dialog and returns the button that
  // closes it.
  RunSetupDialogWith(app, *f, nullptr, [](framework::CSovBaseSetupDlg& d) {
    static_cast<CAbsSetupDlg&>(d).m_nResultType = 2;
    return static_cast<int>(framework::IDC_OK);
  });
  EXPECT_EQ(app.BasicModule()->nResultType, 2);
  EXPECT_EQ(c->wDisplayMask & 0x1C, 0x10);
  // Switching the result off and on again must bring back kind 16, not the default 4.
  f->OnCommand(2205);
  f->OnCommand(2205);
  EXPECT_EQ(c->wDisplayMask & 0x1C, 0x10);
  // Closing the dialog without OK changes nothing.
  RunSetupDialogWith(app, *f, nullptr, [](framework::CSovBaseSetupDlg& d) {
    static_cast<CAbsSetupDlg&>(d).m_nResultType = 1;
    return static_cast<int>(framework::IDC_CANCEL);
  });
  EXPECT_EQ(app.BasicModule()->nResultType, 2);
  app.CloseModule(APLMOD_MODULE_NUMBER);
  // The earlier key and control belong to the closed module, so both are fetched anew. The result
  // type starts at 0 again, and the display has to agree with it.
  keys = openWithWindows(1);
  c = control(keys[0]);
  EXPECT_EQ(app.BasicModule()->nResultType, 0);
  EXPECT_EQ(c->wDisplayMask & 0x1C, 0x04);  // the stored kind 16 is shown as 4
}

class RefDialogs : public BasicFixture<CRefApp> {};

TEST_F(RefDialogs, DataFileSurvivesAReferenceChange) {
  auto keys = openWithWindows(2);
  platform::setFileDialogHandler([](const platform::FileDialogRequest&) -> std::optional<std::string> {
    return std::string("/spectra/sample.txp");
  });
  std::vector<CDevUnit> units;
  for (const auto& u : app.Module()->units) units.push_back(*u);
  CRefSetupDlg dlg;
  // The entries come from the open windows, so the test starts from the sources the module
  // assigned itself.
  ASSERT_TRUE(dlg.SetEntries({*control(keys[0])->MeasUnit(), *control(keys[1])->MeasUnit()}, units));
  dlg.OnInitDialog();
  // This dialog has its own control numbers: 3500 lists the entries and 3503 the reference units.
  EXPECT_EQ(dlg.Combo(3500)->itemText(1).toStdString(), "Reflectance 2");
  EXPECT_EQ(dlg.FormulaText(), "|Data|Reference");
  dlg.OnSourceFile(true);
  // Choosing unit 2 here runs the clearing for entry 1, whose data is a file. The -1 must survive
  // that, while entry 2 loses unit 2 on both sides.
  dlg.Combo(3503)->setCurrentIndex(2);
  dlg.OnSourceChanged(false);
  EXPECT_EQ(dlg.Entries()[0].nFirstUnit, -1);
  EXPECT_EQ(dlg.Entries()[0].strFirstFile, "/spectra/sample.txp");
  EXPECT_EQ(dlg.Entries()[0].nSecondUnit, 2);
  EXPECT_EQ(dlg.Entries()[1].nFirstUnit, 0);  // entry 2 used unit 2 for both
  EXPECT_EQ(dlg.Entries()[1].nSecondUnit, 0);
  // This fixture declares no TearDown to reset the handler, so the test does it.
  platform::setFileDialogHandler({});
}

}  // namespace
}  // namespace orvex::test
