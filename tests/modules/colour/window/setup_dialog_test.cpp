// The colour setup dialog offscreen, driven through its handlers: the light-source and
// object-colour control sets, the colour settings there and back, the lamp file item, the
// entries' sources with the one-unit-one-entry rule, Start Calibration's refusal, the run
// from the window, and the Japanese texts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "colour_window_fixture.h"
#include "modules/colour/app/resource_ids.h"
#include "modules/colour/window/setup_dialog.h"
#include "platform/dialogs/file_dialog.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;
using framework::CDevUnit;

// These tests drive the colour setup dialog without showing it: the fixture builds it over a
// settings struct, a list of entries and the units 0 to 3, a test moves a control and then calls
// the handler that belongs to it. Results are read from the visible controls, from the dialog's
// working entries, or from GetSettingParam and GetEntries, which copy the values out. File choices
// are answered by a handler in the platform layer, which teardown clears. Language and colour
// profile are shared state too, so the tests that change them put them back.
CMeasColUnit entry(int d, int r) {
  CMeasColUnit u;
  u.nFirstUnit = d;
  u.nSecondUnit = r;
  return u;
}

// Supplies a unit list in which each unit's index equals its position, so combo position 2 in a
// source list means unit 2. Index 0 has an empty name and stands for no unit; the dialog shows it
// as "NOT USED".
class ColourSetup : public ColourWindowFixture {
 protected:
  void SetUp() override {
    ColourWindowFixture::SetUp();
    for (int i = 0; i <= 3; ++i) {
      CDevUnit u;
      u.nIndex = i;
      u.strName = i == 0 ? "" : "Unit " + std::to_string(i);
      units.push_back(u);
    }
  }
  void TearDown() override {
    // The file handler is shared by the whole process, so an answer left behind would reach the
    // next test.
    platform::setFileDialogHandler({});
    ColourWindowFixture::TearDown();
  }
  // A dialog over the settings and the entries, initialised as when it is shown.
  std::unique_ptr<CDlgSovMesSetupMes> dialog(const CChromixSettingParam& s, std::vector<CMeasColUnit> entries = {
                                                                                   entry(1, 1), entry(2, 2)}) {
    // Settings and entries go in before OnInitDialog, because that call fills the controls from
    // them. It is called by hand since nothing here shows the dialog. By default two entries each
    // use one unit as both data and reference.
    auto dlg = std::make_unique<CDlgSovMesSetupMes>();
    dlg->SetSettingParam(&s);
    EXPECT_TRUE(dlg->SetEntries(entries, units));
    dlg->OnInitDialog();
    return dlg;
  }
  // Only moves the selection; tests call the matching handler themselves afterwards. A failed
  // assertion leaves this helper, not the calling test.
  static void choose(CDlgSovMesSetupMes& dlg, int id, int position) {
    QComboBox* c = dlg.Combo(id);
    ASSERT_NE(c, nullptr) << id;
    c->setCurrentIndex(position);
  }
  static void answerFiles(const std::string& path) {
    // The path is captured by value because the handler outlives this call. An empty path is
    // answered with nullopt, which is how a cancelled file box looks to the dialog.
    platform::setFileDialogHandler([path](const platform::FileDialogRequest&) -> std::optional<std::string> {
      if (path.empty()) return std::nullopt;
      return path;
    });
  }
  std::vector<CDevUnit> units;
};

TEST_F(ColourSetup, LightSourceAndObjectColourShowTheirOwnControls) {
  CChromixSettingParam s;
  s.ColorMeasType = 1;
  auto dlg = dialog(s);
  // The ids fall into three sets: those for object colour alone, those for light source alone, and
  // those shown for both. ColorMeasType counts from 1, so type 1 is combo position 0.
  const int object[] = {3506, 3101, 3102, 3103, 3508, 3503, 3505, 3516, 3517, 3501, 3515};
  const int light[] = {3518, 3519, 3521};
  const int always[] = {3500, 3502, 3504};
  for (int id : object) EXPECT_FALSE(dlg->IsShown(id)) << id;
  for (int id : light) EXPECT_TRUE(dlg->IsShown(id)) << id;
  for (int id : always) EXPECT_TRUE(dlg->IsShown(id)) << id;
  // These two rows depend on check boxes, so they stay hidden until their box is ticked, whatever
  // the measurement type.
  for (int id : {3507, 3513, 3514, 3510, 3511, 3512}) EXPECT_FALSE(dlg->IsShown(id)) << id;
  choose(*dlg, IDC_COL_MEASTYPE, 1);
  dlg->OnMeasTypeChanged();
  for (int id : object) EXPECT_TRUE(dlg->IsShown(id)) << id;
  for (int id : light) EXPECT_FALSE(dlg->IsShown(id)) << id;
  // The reference file row follows the colour-difference box, the calibration row its box.
  EXPECT_FALSE(dlg->IsShown(3513));
  framework::findControl<QCheckBox>(dlg.get(), IDC_COL_DELTACOLOR)->setChecked(true);
  dlg->OnDeltaColor();
  for (int id : {3507, 3513, 3514}) EXPECT_TRUE(dlg->IsShown(id)) << id;
  // Ticking the colour-difference box must open its own row only; the calibration row waits for
  // its own box.
  EXPECT_FALSE(dlg->IsShown(3511));
  framework::findControl<QCheckBox>(dlg.get(), IDC_COL_USECALIBRATION)->setChecked(true);
  dlg->OnUseCalibration();
  for (int id : {3510, 3511, 3512}) EXPECT_TRUE(dlg->IsShown(id)) << id;
  // The calibration flag is stored per entry, so ticking the box changes the selected entry, here
  // the first, and not a setting of the whole dialog.
  EXPECT_EQ(dlg->Entries()[0].nCalibration, 1);
  // Entry 2 has no calibration: the box stays usable, the "x" row goes.
  choose(*dlg, IDC_COL_ENTRY, 1);
  dlg->OnEntryChanged();
  EXPECT_TRUE(dlg->IsShown(3501));
  EXPECT_FALSE(dlg->IsShown(3510));
}

TEST_F(ColourSetup, ColourSettingsThereAndBack) {
  // The first group of fields is stored, the Shown fields are the expected combo positions, and
  // the Back fields are what must come out again. A lamp type from 0 to 6 is its own position,
  // while rendering, daylight and measurement type sit one below their value: rendering 3 shows
  // position 2. Position -1 means no selection, and lamp type -1 means a lamp file, shown at
  // position 7.
  struct Case {
    const char* name;
    int lampType, rendering, dayLight, measType, delta;
    std::string lampFile, referFile;
    int illuminantShown, renderingShown;
    int lampTypeBack, renderingBack, deltaBack;
    std::string lampFileBack;
  } cases[] = {
      {"D65", 5, 1, 1, 2, 0, "", "", 5, 0, 5, 1, 0, ""},
      {"a type without a list entry stays", 9, 2, 1, 2, 0, "", "", -1, 1, 9, 2, 0, ""},
      {"a lamp file", -1, 3, 2, 2, 0, "/lamps/halogen.lmp", "", 7, 2, -1, 3, 0, "/lamps/halogen.lmp"},
      {"RenderingType 0: no selection, kept", 0, 0, 1, 1, 0, "", "", 0, -1, 0, 0, 0, ""},
      {"difference without reference file", 2, 1, 1, 2, 1, "", "", 2, 0, 2, 1, 0, ""},
      {"difference with reference file", 2, 1, 1, 2, 1, "", "/ref/white.bip", 2, 0, 2, 1, 1, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CChromixSettingParam s;
    s.LampType = k.lampType;
    s.LampFile = k.lampFile;
    s.RenderingType = k.rendering;
    s.DayLightType = k.dayLight;
    s.ColorMeasType = static_cast<int16_t>(k.measType);
    s.UseDeltaColor = k.delta;
    s.LampReferFile = k.referFile;
    auto dlg = dialog(s);
    EXPECT_EQ(dlg->Combo(IDC_COL_ILLUMINANT)->currentIndex(), k.illuminantShown);
    if (k.illuminantShown == 7) EXPECT_EQ(dlg->Combo(IDC_COL_ILLUMINANT)->itemText(7).toStdString(), k.lampFile);
    EXPECT_EQ(dlg->Combo(IDC_COL_RENDERING)->currentIndex(), k.renderingShown);
    EXPECT_EQ(dlg->Combo(IDC_COL_RENDERINGREF)->currentIndex(), k.dayLight - 1);
    EXPECT_EQ(dlg->Combo(IDC_COL_MEASTYPE)->currentIndex(), k.measType - 1);
    // UpdateData(TRUE), in the MFC manner, takes the control values into the dialog before
    // GetSettingParam hands them out.
    dlg->UpdateData(TRUE);
    CChromixSettingParam back;
    // The target starts with the stored values, so a combo without a selection has something to
    // keep: lamp type 9 shows position -1 and must still come back as 9.
    back.RenderingType = k.rendering;
    back.LampType = k.lampType;
    dlg->GetSettingParam(&back);
    EXPECT_EQ(back.LampType, k.lampTypeBack);
    EXPECT_EQ(back.LampFile, k.lampFileBack);
    EXPECT_EQ(back.RenderingType, k.renderingBack);
    EXPECT_EQ(back.DayLightType, k.dayLight);
    EXPECT_EQ(back.ColorMeasType, k.measType);
    // The difference switch survives only together with a reference file: stored as 1 with an
    // empty path, it comes back as 0.
    EXPECT_EQ(back.UseDeltaColor, k.deltaBack);
    EXPECT_EQ(back.LampReferFile, k.referFile);
  }
}

TEST_F(ColourSetup, ALampFileBecomesTheEighthIlluminant) {
  CChromixSettingParam s;
  s.ColorMeasType = 2;
  auto dlg = dialog(s);
  answerFiles("");
  dlg->OnLampFile();  // cancelled: nothing changes
  // The built-in illuminants take positions 0 to 6, so a count of 7 means no file item was added.
  EXPECT_EQ(dlg->Combo(IDC_COL_ILLUMINANT)->count(), 7);
  answerFiles("/lamps/led.lmp");
  dlg->OnLampFile();
  answerFiles("/lamps/xenon.lmp");
  dlg->OnLampFile();  // a second choice replaces the first item
  QComboBox* list = dlg->Combo(IDC_COL_ILLUMINANT);
  // Still 8 after two choices: the file item is replaced at position 7, never appended a second
  // time.
  ASSERT_EQ(list->count(), 8);
  EXPECT_EQ(list->itemText(7).toStdString(), "/lamps/xenon.lmp");
  EXPECT_EQ(list->currentIndex(), 7);
  dlg->UpdateData(TRUE);
  CChromixSettingParam back;
  dlg->GetSettingParam(&back);
  EXPECT_EQ(back.LampType, -1);
  EXPECT_EQ(back.LampFile, "/lamps/xenon.lmp");
  // Reopening over the returned settings proves that type -1 plus the path is enough to rebuild
  // and select the file item.
  auto again = dialog(back);
  EXPECT_EQ(again->Combo(IDC_COL_ILLUMINANT)->currentIndex(), 7);
}

TEST_F(ColourSetup, SourcesOfTheEntries) {
  CChromixSettingParam s;
  s.ColorMeasType = 2;
  // Each pair is the data unit and the reference unit, and -1 marks a file source whose path is
  // kept beside it. Entry 1 uses unit 1 for both, which is allowed within one entry.
  std::vector<CMeasColUnit> entries = {entry(1, 1), entry(3, 2), entry(-1, 2)};
  entries[2].strFirstFile = "/data/white.bip";
  entries[0].nColourValue = 4;
  auto dlg = dialog(s, entries);
  QComboBox* names = dlg->Combo(IDC_COL_ENTRY);
  ASSERT_EQ(names->count(), 3);
  EXPECT_EQ(names->itemText(1).toStdString(), "Reflectance 2");
  EXPECT_EQ(dlg->Combo(IDC_COL_DATA)->itemText(0).toStdString(), "NOT USED");
  EXPECT_EQ(dlg->Combo(IDC_COL_DATA)->currentIndex(), 1);
  // Unit 2 as the data of entry 1: entries 2 and 3 lose their reference unit 2.
  choose(*dlg, IDC_COL_DATA, 2);
  // The argument picks the side: true for the data source, false for the reference. Taking a unit
  // for one entry resets it to 0 in the others, on whichever side they used it.
  dlg->OnSourceChanged(true);
  EXPECT_EQ(dlg->Entries()[0].nFirstUnit, 2);
  EXPECT_EQ(dlg->Entries()[1].nSecondUnit, 0);
  EXPECT_EQ(dlg->Entries()[2].nSecondUnit, 0);
  EXPECT_EQ(dlg->Entries()[1].nFirstUnit, 3);
  EXPECT_EQ(dlg->Entries()[2].nFirstUnit, -1);  // a file source stays
  // A data file for entry 1: its name in the list, its full path in the entry, also after
  // the reference source changes.
  answerFiles("/data/sample.bip");
  dlg->OnSourceFile(true);
  EXPECT_EQ(dlg->Combo(IDC_COL_DATA)->currentText().toStdString(), "sample.bip");
  // Unit 3 was the data of entry 2, so choosing it as the reference of entry 1 must set that data
  // to 0. The file source of entry 1 must come through the same call unchanged, with its folder,
  // although the list shows only the file name.
  choose(*dlg, IDC_COL_REFERENCE, 3);
  dlg->OnSourceChanged(false);
  EXPECT_EQ(dlg->Entries()[0].nFirstUnit, -1);
  EXPECT_EQ(dlg->Entries()[0].strFirstFile, "/data/sample.bip");
  EXPECT_EQ(dlg->Entries()[0].nSecondUnit, 3);
  EXPECT_EQ(dlg->Entries()[1].nFirstUnit, 0);
  // Entry 3 shows its file by name and extension.
  choose(*dlg, IDC_COL_ENTRY, 2);
  dlg->OnEntryChanged();
  EXPECT_EQ(dlg->Combo(IDC_COL_DATA)->currentText().toStdString(), "white.bip");
  // OK copies every field back, the colour entry's own included.
  std::vector<CMeasColUnit> out(3);
  // GetEntries fills a vector that already has room for the entries; it refuses an empty one.
  // SetEntries likewise refuses an empty entry list or an empty unit list.
  EXPECT_TRUE(dlg->GetEntries(out));
  EXPECT_EQ(out[0].nColourValue, 4);
  EXPECT_EQ(out[0].strFirstFile, "/data/sample.bip");
  std::vector<CMeasColUnit> none;
  EXPECT_FALSE(dlg->GetEntries(none));
  CDlgSovMesSetupMes empty;
  EXPECT_FALSE(empty.SetEntries({}, units));
  EXPECT_FALSE(empty.SetEntries(entries, {}));
}

TEST_F(ColourSetup, StartCalibrationRefusesUnitsItCannotUse) {
  CChromixSettingParam s;
  s.ColorMeasType = 2;
  struct Case {
    int data, reference;
  } cases[] = {{1, 1}, {-1, 2}, {2, -1}, {7, 2}};
  for (const Case& k : cases) {
    messages.clear();
    auto dlg = dialog(s, {entry(k.data, k.reference)});
    dlg->OnStartCalibration();
    // The whole text is compared, so a second message would fail the test as well.
    EXPECT_EQ(messages, "Invalid Parameter\n") << k.data << "," << k.reference;
  }
}

TEST_F(ColourSetup, TheWindowRunsTheDialog) {
  std::vector<HWND> keys = openWithWindows(2);
  CSovMesFrm* f = frame(keys[0]);
  ASSERT_NE(f, nullptr);
  ASSERT_GE(app.ColourModule()->units.size(), 3u);
  // Cancel (the close box): nothing changes.
  const int before = app.Settings()->LampType;
  // The callback stands in for the modal loop, and its return value decides whether the dialog's
  // values are applied.
  RunColourSetupDialog(*f, nullptr, [](CDlgSovMesSetupMes& d) {
    d.Combo(IDC_COL_ILLUMINANT)->setCurrentIndex(0);
    return static_cast<int>(framework::IDC_CANCEL);
  });
  EXPECT_EQ(app.Settings()->LampType, before);
  RunColourSetupDialog(*f, nullptr, [](CDlgSovMesSetupMes& d) {
    // The callback initialises the dialog itself, since nothing shows it here. The type is set
    // before the reference because the reference belongs to object colour.
    d.OnInitDialog();
    d.Combo(IDC_COL_MEASTYPE)->setCurrentIndex(1);
    d.OnMeasTypeChanged();
    d.Combo(IDC_COL_ILLUMINANT)->setCurrentIndex(0);  // A
    d.Combo(IDC_COL_REFERENCE)->setCurrentIndex(2);
    d.OnSourceChanged(false);
    d.UpdateData(TRUE);
    return static_cast<int>(framework::IDC_OK);
  });
  EXPECT_EQ(app.Settings()->ColorMeasType, 2);
  EXPECT_EQ(app.Settings()->LampType, 0);
  // Applying the dialog also replaces the lamp spectrum, which must match the chosen illuminant
  // and not just its number.
  EXPECT_EQ(app.Settings()->LampSpectrum, illuminant(0));
  EXPECT_EQ(control(keys[0])->GetSecondUnit(), 2);
  EXPECT_EQ(control(keys[1])->GetFirstUnit(), 0);  // unit 2 feeds one entry
  EXPECT_TRUE(f->IsSelectButtonEnabled(kSelectLab));
  // The module's Setup reaches the window's dialog: here the test's runner.
  int runs = 0;
  f->setupRunner = [&](CSovMesFrm&, QWidget*) { ++runs; };
  EXPECT_EQ(app.SetupPlugIn(APLMOD_MODULE_NUMBER, keys[0]), 0);
  EXPECT_EQ(runs, 1);
}

TEST_F(ColourSetup, JapaneseTexts) {
  // The colour module and the framework each hold their own language switch. Both are set before
  // the dialog is built and set back below, so that later tests see English.
  colour::SetColourLanguage(1);
  framework::SetJapaneseLanguage(1);
  CChromixSettingParam s;
  auto dlg = dialog(s);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "色測定設定");
  EXPECT_EQ(dlg->Combo(IDC_COL_MEASTYPE)->itemText(0).toStdString(), "光源色測定");
  EXPECT_EQ(dlg->Combo(IDC_COL_ENTRY)->itemText(0).toStdString(), "反射率 1");
  EXPECT_EQ(dlg->templateId(), 101);
  colour::SetColourLanguage(0);
  framework::SetJapaneseLanguage(0);
  auto english = dialog(s);
  EXPECT_EQ(english->windowTitle().toStdString(), "Color Measurement Setup");
  EXPECT_EQ(english->Combo(IDC_COL_MEASTYPE)->itemText(1).toStdString(), "Non-Luminous object Color Measurement");
  EXPECT_EQ(english->templateId(), 102);
}

// The PL/EL build's dialog lists the light-source type alone; a stored object colour selects
// nothing and is kept. Pictures in both languages (IMAGE_DIR).
TEST_F(ColourSetup, ThePlelBuildOffersOneMeasurementType) {
  // The profile is shared state and must be chosen before the dialog is built, as it decides which
  // types are listed. The last line of the test restores the other one.
  SetActiveColourProfile(&GlowmodProfile());
  for (int japanese : {0, 1}) {
    SCOPED_TRACE(japanese);
    colour::SetColourLanguage(japanese);
    framework::SetJapaneseLanguage(japanese);
    CChromixSettingParam s;
    s.ColorMeasType = 2;
    auto dlg = dialog(s);
    QComboBox* types = dlg->Combo(IDC_COL_MEASTYPE);
    ASSERT_EQ(types->count(), 1);
    EXPECT_EQ(types->itemText(0).toStdString(), japanese ? "光源色測定" : "Lighit Source Color Measurement");
    // Type 2 would be position 1, which a list of one item lacks, so nothing is selected. The copy
    // made below starts with 2 and must keep it.
    EXPECT_EQ(types->currentIndex(), -1);
    CChromixSettingParam back = s;
    dlg->GetSettingParam(&back);
    EXPECT_EQ(back.ColorMeasType, 2);
    s.ColorMeasType = 1;
    auto light = dialog(s);
    EXPECT_EQ(light->Combo(IDC_COL_MEASTYPE)->currentIndex(), 0);
    light->show();
    light->grab().save(QString::fromStdString(std::string(IMAGE_DIR) + (japanese ? "/glowmod_setup_ja.png" : "/glowmod_setup_en.png")));
  }
  colour::SetColourLanguage(0);
  framework::SetJapaneseLanguage(0);
  SetActiveColourProfile(&ChromixProfile());
}

}  // namespace
}  // namespace orvex::test
