// The control dialog's controls by mode: the measure-item list, the enabling of the sweep
// controls per mode, method and time behaviour, the unit lists, the spins, the value
// displays and the setup button; pictures of the four modes in both languages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "instrument_settings.h"
#include "modules/dazu/set/civil_dlg.h"
#include "modules/dazu/set/power_meter.h"
#include "modules/dazu/set/source_memory.h"
#include "orvex/gpib.h"
#include "platform/binding.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/q812.h"
#include "platform/window.h"
#include "support/qt_app.h"

namespace orvex::test {
namespace {

using dazu::CIVILDlg;
using framework::findControl;

TEST(DazuControls, ItemsToModesAndTheStartMode) {
  // Offered sets: luminous + angular (ModelNo 0), EQE alone, EQE + LED.
  const struct {
    bool lum, eqe, ang, led;
    int index, mode;
  } items[] = {{true, false, true, false, 0, 0}, {true, false, true, false, 1, 2}, {false, true, false, false, 0, 1},
               {false, true, false, false, 1, 1}, {false, true, false, true, 0, 1}, {false, true, false, true, 1, 3},
               {true, false, false, false, 1, 0}, {false, false, true, false, 0, 2}, {true, false, true, false, 3, 3}};
  for (const auto& c : items)
    EXPECT_EQ(dazu::ItemToModeOf(c.index, c.lum, c.eqe, c.ang, c.led), c.mode) << c.index << c.lum << c.eqe << c.led;
  const struct {
    int stored;
    bool lum, eqe, ang, led;
    int mode, item;
  } starts[] = {
      {0, false, true, false, true, 3, 1},  // EQE + LED from a stored 0: LED mode, item 1
      {1, false, true, false, true, 1, 0},  {2, false, true, false, true, 3, 1}, {0, true, false, true, false, 0, 0},
      {1, true, false, true, false, 2, 1},  {3, true, false, true, false, 2, 1},
      {0, false, true, false, false, 1, 0},  // EQE alone: its one item's mode, not the stored luminous
      {1, false, true, false, false, 1, 0},  {2, false, false, false, false, 2, 0},  // nothing offered: stays
  };
  for (const auto& c : starts) {
    const dazu::StartSelection s = dazu::StartModeOf(c.stored, c.lum, c.eqe, c.ang, c.led);
    EXPECT_EQ(s.mode, c.mode) << c.stored;
    EXPECT_EQ(s.item, c.item) << c.stored;
  }
}

TEST(DazuControls, SpinStepsAndConditionScales) {
  using namespace dazu;
  const struct {
    int code;
    double value;
    int position;
    double out;
  } spins[] = {{kSpinLineUp, 10000, 0, 10000},  // at its maximum: unchanged
               {kSpinLineUp, 5, 0, 6},          {kSpinPageUp, 5, 0, 6},         {kSpinLineDown, 0, 0, 0},
               {kSpinPageDown, 3.5, 0, 2.5},    {kSpinThumbPosition, 1, 42, 42}, {kSpinThumbTrack, 1, 43, 43},
               {kSpinTop, 7, 0, 10000},         {kSpinBottom, 7, 0, 0},          {kSpinLineUp, 20000, 0, 10000},
               {kSpinLineDown, -5, 0, 0},       {kSpinLineUp, NAN, 0, 1},        {8, 12, 0, 12}};
  for (const auto& c : spins) EXPECT_EQ(SpinValue(c.code, c.value, c.position, 0, 10000), c.out) << c.code << " " << c.value;
  colour::CChromixSettingParam s;
  s.Custom = {0.5, 0.25, 2, 3, 4};
  const std::pair<int, double> scales[] = {{0, 1.0}, {1, 0.001}, {2, 0.01}, {3, 0.5}, {4, 0.25}, {7, 4},
                                           {8, 0.001}, {-1, 0.001}};
  for (auto [item, scale] : scales) EXPECT_EQ(ConditionScale(item, s), scale) << item;
  EXPECT_EQ(DegreeText(false, true), "\xC2\xB0");
  EXPECT_EQ(DegreeText(true, false), "\xC2\xB0");
  EXPECT_EQ(DegreeText(false, false), "deg");
}

// A dialog with nothing to open: the 24XX not in use, no stage, no power meter.
struct DialogFixture : ::testing::Test {
  colour::CChromixSettingParam s;
  dazu::InstrumentSettings isettings;
  std::vector<std::string> boxes;
  void SetUp() override {
    qtApp();
    isettings.UseSourceMeter = 0;
    isettings.UsePowerMeter = 0;
    isettings.UseStageController = 0;
    dazu::bindInstrumentSettings(&isettings);
    s.SourceMeterType = 0;
    s.UseSourceMeter = 0;
    s.UseStageController = 0;
    s.UsePowerMeter = 0;
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, unsigned) {
      boxes.push_back(caption + ": " + text);
      return platform::IDOK;
    });
  }
  void TearDown() override {
    platform::setMessageBoxHandler({});
    dazu::bindInstrumentSettings(nullptr);
  }
  std::unique_ptr<CIVILDlg> open(bool japanese = false) {
    auto d = std::make_unique<CIVILDlg>(japanese ? 1317 : 1318, s, japanese);
    d->data().Bind(&s, nullptr);
    d->show();
    return d;
  }
  static bool enabled(CIVILDlg& d, int id) { return d.GetDlgItem(id)->isEnabled(); }
  static bool shown(CIVILDlg& d, int id) { return !d.GetDlgItem(id)->isHidden(); }
  static QStringList entries(CIVILDlg& d, int id) {
    QStringList out;
    auto* c = findControl<QComboBox>(&d, id);
    for (int i = 0; c && i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  // The operator's choices, each through its handler.
  static void chooseItem(CIVILDlg& d, int item) {
    findControl<QComboBox>(&d, 3524)->setCurrentIndex(item);
    d.OnSelchangeMeasureItem();
  }
  static void chooseMethod(CIVILDlg& d, int method) {
    findControl<QComboBox>(&d, 3546)->setCurrentIndex(method);
    d.OnSelchangeStepMethod();
  }
  static void setCheck(CIVILDlg& d, int id, bool on) {
    auto* c = findControl<QCheckBox>(&d, id);
    if (c->isChecked() != on) c->click();
  }
};

using DazuDialogModes = DialogFixture;

// What is enabled for each mode, step method, time behaviour and pattern.
TEST_F(DazuDialogModes, SweepControlsEnabledPerModeMethodAndTimeBehaviour) {
  struct Case {
    bool eqeSet;  // EQE + LED offered, else luminous + angular
    int item, method;
    bool time, pattern;
    // points 3553, step 3548, start 3532, end 3534, method 3546, 3873 shown, 3584 pattern,
    // 3587 count, 3582 file, 3589 interval, 3581 time behaviour
    bool points, step, start, end, methodList, textSelect, patternBox, count, file, interval, timeBox;
  };
  const Case cases[] = {
      {false, 0, 0, false, false, false, true, true, true, true, false, false, false, false, true, true},   // Linear
      {false, 0, 1, false, false, true, false, true, true, true, false, false, false, false, true, true},   // Log
      {false, 0, 2, false, false, false, false, false, false, true, true, false, false, false, true, true},  // TextSelect
      {false, 0, 0, true, false, false, false, true, false, false, false, true, true, false, true, true},   // time
      {false, 0, 0, true, true, false, false, true, false, false, false, true, false, true, false, true},   // + pattern
      {false, 1, 0, false, false, true, true, true, true, true, false, false, false, false, true, true},    // angular
      {false, 1, 0, true, false, true, false, true, false, false, false, true, true, false, true, true},    // angular, time
      {true, 0, 0, false, false, false, true, true, true, true, false, false, false, false, true, true},    // EQE
      {true, 0, 1, true, false, false, false, true, false, false, false, true, true, false, true, true},    // EQE, time
      {true, 1, 0, false, false, false, false, true, false, false, false, false, false, false, true, false},  // LED
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    s.LuminousModeEnabled = s.AngularModeEnabled = !c.eqeSet;
    s.EQEModeEnabled = s.LEDModeEnabled = c.eqeSet;
    s.MeasureMenu = c.eqeSet ? 1 : 0;
    auto d = open();
    chooseItem(*d, c.item);
    // The source kind chosen again (its handler runs the step method's).
    findControl<QComboBox>(d.get(), 3525)->setCurrentIndex(0);
    d->OnSelchangeSourceMode();
    const int mode = d->data().m_nMode;
    if (mode != dazu::kModeAngular && mode != dazu::kModeLed) chooseMethod(*d, c.method);
    setCheck(*d, 3581, c.time);
    setCheck(*d, 3584, c.pattern);
    EXPECT_EQ(enabled(*d, 3553), c.points);
    EXPECT_EQ(enabled(*d, 3547), c.points);
    EXPECT_EQ(enabled(*d, 3548), c.step);
    EXPECT_EQ(enabled(*d, 3550), c.step);
    EXPECT_EQ(enabled(*d, 3545), c.step);
    EXPECT_EQ(enabled(*d, 3532), c.start);
    EXPECT_EQ(enabled(*d, 3534), c.end);
    EXPECT_EQ(enabled(*d, 3544), c.end);
    EXPECT_EQ(enabled(*d, 3546), c.methodList);
    EXPECT_EQ(shown(*d, 3873), c.textSelect);
    EXPECT_EQ(enabled(*d, 3584), c.patternBox);
    EXPECT_EQ(enabled(*d, 3587), c.count);
    EXPECT_EQ(enabled(*d, 3582), c.file);
    EXPECT_EQ(enabled(*d, 3585), c.file);
    EXPECT_EQ(enabled(*d, 3589), c.interval);
    EXPECT_EQ(enabled(*d, 3581), c.timeBox);
    // Self-absorption in EQE and LED mode only; the rotation unit in angular mode only.
    EXPECT_EQ(shown(*d, 3605), c.eqeSet);
    EXPECT_EQ(shown(*d, 3598), d->data().m_nMode == dazu::kModeAngular);
    d->RequestClose();
  }
}

TEST_F(DazuDialogModes, TimeBehaviourOffAgainKeepsATextSelectSweepsEndDisabled) {
  s.LuminousModeEnabled = s.AngularModeEnabled = 1;
  auto d = open();
  chooseMethod(*d, 2);
  EXPECT_FALSE(enabled(*d, 3534));
  setCheck(*d, 3581, true);
  setCheck(*d, 3581, false);
  // The end of a level list is the list's: it stays disabled, the method list comes back.
  EXPECT_FALSE(enabled(*d, 3534));
  EXPECT_FALSE(enabled(*d, 3543));
  EXPECT_TRUE(enabled(*d, 3546));
  EXPECT_TRUE(shown(*d, 3873));
  d->RequestClose();
}

TEST_F(DazuDialogModes, AngularModeHasLinearOnlyAndDegreeUnits) {
  s.LuminousModeEnabled = s.AngularModeEnabled = 1;
  s.StepMethod[0] = 1;
  for (bool japanese : {false, true}) {
    SCOPED_TRACE(japanese);
    auto d = open(japanese);
    EXPECT_EQ(entries(*d, 3524).size(), 2);
    EXPECT_EQ(entries(*d, 3546), QStringList({"Linear", "Log", "TextSelect"}));
    EXPECT_EQ(d->data().m_nStepMethod, 1);
    chooseItem(*d, 1);
    EXPECT_EQ(d->data().m_nMode, dazu::kModeAngular);
    EXPECT_EQ(s.MeasureMenu, 2);
    EXPECT_EQ(entries(*d, 3546), QStringList({"Linear"}));
    EXPECT_EQ(d->data().m_nStepMethod, 0);
    const QString degree = japanese ? QString::fromUtf8("\xC2\xB0") : QStringLiteral("deg");
    for (int id : {3536, 3544, 3545}) EXPECT_EQ(entries(*d, id), QStringList({degree})) << id;
    EXPECT_EQ(entries(*d, 3598), QStringList({"uA", "mA", "A"}));
    EXPECT_TRUE(shown(*d, 3598));
    // Back to the luminous mode: the three methods and the source's units.
    chooseItem(*d, 0);
    EXPECT_EQ(entries(*d, 3546), QStringList({"Linear", "Log", "TextSelect"}));
    EXPECT_EQ(entries(*d, 3536), QStringList({"uA", "mA", "A"}));
    EXPECT_FALSE(shown(*d, 3598));
    d->RequestClose();
  }
}

TEST_F(DazuDialogModes, StartUpModesConditionAndLists) {
  struct Case {
    int model;
    bool lum, eqe, ang, led;
    int stored, condition;
    int mode, item, items, conditionAfter;
    bool conditionShown;
  };
  const Case cases[] = {
      {3, false, true, false, true, 0, 0, 3, 1, 2, 0, true},   // EQE + LED from 0: LED mode, MeasureMenu 3
      {3, false, true, false, true, 1, 0, 1, 0, 2, 0, true},
      {2, true, false, true, false, 2, 0, 2, 1, 2, 1, true},   // angular, ModelNo 2, flux: condition 1
      {1, false, true, false, false, 0, 0, 1, 0, 1, 0, false},  // EQE alone: one title
      {0, true, false, true, false, 0, 0, 0, 0, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    s.ModelNo = c.model;
    s.LuminousModeEnabled = c.lum;
    s.EQEModeEnabled = c.eqe;
    s.AngularModeEnabled = c.ang;
    s.LEDModeEnabled = c.led;
    s.MeasureMenu = c.stored;
    s.Condition = c.condition;
    boxes.clear();
    auto d = open();
    EXPECT_EQ(d->data().m_nMode, c.mode);
    EXPECT_EQ(s.MeasureMenu, c.mode);
    EXPECT_EQ(findControl<QComboBox>(d.get(), 3524)->currentIndex(), c.item);
    EXPECT_EQ(entries(*d, 3524).size(), c.items);
    EXPECT_EQ(d->data().m_nCondition, c.conditionAfter);
    EXPECT_EQ(shown(*d, 3711), c.conditionShown);
    // The five custom conditions follow the three fixed ones.
    EXPECT_EQ(entries(*d, 3711).size(), 8);
    EXPECT_EQ(shown(*d, 3686), c.model > 1);
    // The start-up shows no box (the condition rule runs quietly there).
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes[0]);
    d->RequestClose();
  }
  // A later choice of the flux condition in angular mode is refused with its box.
  s.ModelNo = 2;
  s.LuminousModeEnabled = s.AngularModeEnabled = 1;
  s.EQEModeEnabled = s.LEDModeEnabled = 0;
  s.MeasureMenu = 2;
  auto d = open();
  findControl<QComboBox>(d.get(), 3711)->setCurrentIndex(0);
  d->OnSelchangeCondition();
  EXPECT_EQ(d->data().m_nCondition, 1);
  EXPECT_EQ(findControl<QComboBox>(d.get(), 3711)->currentIndex(), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error: Can't select Luminous Flux.");
  d->RequestClose();
}

// Multi Meas follows the mode: LED mode takes the remembered setting (check box and flag
// alike), EQE mode remembers the flag and clears it; a loaded set's window, which opens
// before its file gives the mode, leaves the setting alone.
TEST_F(DazuDialogModes, MultiMeasureFollowsTheModeAndItsSetting) {
  s.ModelNo = 3;
  s.EQEModeEnabled = s.LEDModeEnabled = 1;
  s.LuminousModeEnabled = s.AngularModeEnabled = 0;
  s.MeasureMenu = 1;
  s.MultiMeasure = 1;
  auto d = open();
  auto* multi = findControl<QCheckBox>(d.get(), 3659);
  const struct {
    int item, flag;
  } steps[] = {{1, 1}, {0, 0}, {1, 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.item);
    chooseItem(*d, step.item);
    EXPECT_EQ(d->data().m_bMultiMeasure, step.flag);
    EXPECT_EQ(multi->isChecked(), step.flag == 1);
    EXPECT_EQ(s.MultiMeasure, 1);
  }
  d->RequestClose();
  auto file = std::make_unique<CIVILDlg>(1318, s, false);
  file->data().Bind(&s, nullptr);
  file->data().m_bFromFile = 1;
  file->show();
  EXPECT_EQ(s.MultiMeasure, 1);
  file->data().m_nMode = dazu::kModeLed;
  file->FillMeasureItems();
  EXPECT_EQ(file->data().m_bMultiMeasure, 1);
  file->RequestClose();
}

TEST_F(DazuDialogModes, SpinsStepTheirEditsAndStoreForTheMode) {
  s.LuminousModeEnabled = s.AngularModeEnabled = 1;
  s.DAZUSource[0] = 0;
  auto d = open();
  auto* start = findControl<QLineEdit>(d.get(), 3532);
  start->setText("5");
  d->OnVScroll(dazu::kSpinLineUp, 0, 3533);
  EXPECT_EQ(start->text(), "6");
  EXPECT_EQ(s.StartIv[0], 6.0);
  start->setText("10000");
  d->OnVScroll(dazu::kSpinLineUp, 0, 3533);
  EXPECT_EQ(start->text(), "10000");
  auto* points = findControl<QLineEdit>(d.get(), 3553);
  points->setText("0");
  d->OnVScroll(dazu::kSpinLineDown, 0, 3547);
  EXPECT_EQ(points->text(), "0");
  // The spin's arrow reaches the same handler.
  auto* spin = findControl<QAbstractSpinBox>(d.get(), 3531);
  ASSERT_NE(spin, nullptr);
  findControl<QLineEdit>(d.get(), 3530)->setText("2");
  spin->stepUp();
  EXPECT_EQ(findControl<QLineEdit>(d.get(), 3530)->text(), "3");
  EXPECT_EQ(s.IvMonitor[0], 3.0);
  // A typed end level is stored when the edit is left; not for another source kind.
  findControl<QLineEdit>(d.get(), 3534)->setText("12.5");
  d->OnKillfocusSweep(dazu::kCtlEndLevel);
  EXPECT_EQ(s.EndIv[0], 12.5);
  findControl<QComboBox>(d.get(), 3525)->setCurrentIndex(1);
  d->OnSelchangeSourceMode();
  findControl<QLineEdit>(d.get(), 3534)->setText("7");
  d->OnKillfocusSweep(dazu::kCtlEndLevel);
  EXPECT_EQ(s.EndIv[0], 12.5);
  EXPECT_EQ(entries(*d, 3536), QStringList({"uV", "mV", "V"}));
  d->RequestClose();
}

using DazuDisplays = DialogFixture;

TEST_F(DazuDisplays, EachKindOfTheThreeDisplays) {
  s.LuminousModeEnabled = s.AngularModeEnabled = 1;
  const char* reply =
      "3.0E+00,2.0E-02,6.0E-02,6.1E-02,1.0E-03,9.8E-01,1.1E+01,5.0E+01,5.0E+01,1.0E+00,2.0E+00,0.0E+00,"
      "3.0E+00,4.0E+00,0.0E+00,4.2E+00,3.1E-02,1,2,3,9.91E+37";
  const dazu::PowerMeterReadings r = dazu::ParsePowerMeterReply(reply);
  struct Case {
    int kind, voltageMeasure, currentMeasure, wattMeasure, condition;
    const char *value, *unit;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 0, "3.000", "V"},        {0, 0, 0, 0, 0, "2.500", "V"},     // handed-in voltage
      {1, 0, 1, 0, 0, "20.000", "mA"},      {1, 0, 0, 0, 0, "20.000", "mA"},
      {2, 0, 0, 0, 0, "50.000", "mW"},      // the reading 0.02 A x the voltage 2.5 V
      {2, 0, 0, 1, 0, "60.000", "mW"},      // the meter's 0.06 W      {3, 0, 0, 0, 0, "1.500", "mW"},    // radiant flux, watt units
      {3, 0, 0, 0, 1, "250.000", "uW/sr"},  {5, 0, 0, 0, 0, "6.1E-02", "VA"},  // item as received
      {19, 0, 0, 0, 0, "1.2.3", "TIME"},    {20, 0, 0, 0, 0, "", ""},          // no MATH value
      {25, 0, 0, 0, 0, "", "keep"},         // outside the items: empty, unit left alone
  };
  auto d = open();
  d->data().m_aReading = r.items;
  d->data().m_tsElapsed = r.elapsed;
  dazu::CDazuData::Put(d->data().S(colour::kSeriesRadiantFlux), 0, 0.0015);
  dazu::CDazuData::Put(d->data().S(colour::kSeriesRadiantIntensity), 0, 0.00025);
  for (int slot = 0; slot < 3; ++slot) {
    const int value = slot == 0 ? 3537 : slot == 1 ? 3542 : 3539;
    const int unit = slot == 0 ? 3538 : slot == 1 ? 3600 : 3549;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(slot) + " kind " + std::to_string(c.kind));
      s.Display1 = s.Display2 = s.Display3 = 7;
      (slot == 0 ? s.Display1 : slot == 1 ? s.Display2 : s.Display3) = c.kind;
      s.VoltageMeasure = c.voltageMeasure;
      s.CurrentMeasure = c.currentMeasure;
      s.WattMeasure = c.wattMeasure;
      d->data().m_nCondition = c.condition;
      findControl<QLabel>(d.get(), unit)->setText("keep");
      d->ShowDisplays(20.0, "mA", 2.5, "V", 0.02, 0);
      EXPECT_EQ(findControl<QLabel>(d.get(), value)->text().toStdString(), c.value);
      EXPECT_EQ(findControl<QLabel>(d.get(), unit)->text().toStdString(), c.unit);
    }
  }
  d->RequestClose();
}

TEST_F(DazuDisplays, LuminousValueAndItsUnitByMode) {
  s.LuminousModeEnabled = s.AngularModeEnabled = 1;
  auto d = open();
  dazu::CDazuData& data = d->data();
  auto* value = findControl<QLabel>(d.get(), 3542);
  auto* unit = findControl<QLabel>(d.get(), 3600);
  // Type 1: the last luminous value; none yet: empty.
  d->ShowLuminousValue(3542, 3600, 1);
  EXPECT_EQ(value->text(), "");
  EXPECT_EQ(unit->text(), "cd/m2");
  dazu::CDazuData::Put(data.S(colour::kSeriesLuminous), 0, 1.0);
  dazu::CDazuData::Put(data.S(colour::kSeriesLuminous), 1, 123.456);
  d->ShowLuminousValue(3542, 3600, 1);
  EXPECT_EQ(value->text(), "123.5");
  d->ShowLuminousValue(3542, 3600, 0);
  EXPECT_EQ(value->text(), "");
  // Type 2 without a frame: nothing to evaluate, empty.
  d->ShowLuminousValue(3542, 3600, 2);
  EXPECT_EQ(value->text(), "");
  struct Case {
    int model, mode, condition, divByCos;
    const char* unit;
  } cases[] = {{0, 0, 0, 0, "cd/m2"}, {2, 0, 1, 0, "cd"}, {2, 0, 0, 0, "lm"}, {0, 2, 0, 1, ""},
               {0, 2, 0, 0, "cd/m2"}, {2, 2, 0, 1, "lm"}, {0, 1, 2, 0, "ConditionB"}, {0, 3, 1, 0, "ConditionA"}};
  for (const Case& c : cases) {
    s.ModelNo = c.model;
    s.DivByCos = c.divByCos;
    data.m_nMode = c.mode;
    data.m_nCondition = c.condition;
    findControl<QComboBox>(d.get(), 3711)->setCurrentIndex(c.condition);
    d->ShowLuminousValue(3542, 3600, 1);
    EXPECT_EQ(unit->text().toStdString(), c.unit) << c.model << c.mode << c.condition;
  }
  d->RequestClose();
}

TEST_F(DazuDisplays, SetupAppliesWhatItsDialogChose) {
  s.LuminousModeEnabled = s.AngularModeEnabled = 1;
  auto d = open();
  int shown = 0;
  d->setupDialog = [&] {
    ++shown;
    s.CurrentMeasure = 2;
    s.CurrentAdd = 1;
    s.Display1 = 1;
    s.Display3 = 0;
    return framework::IDC_CANCEL;
  };
  // Cancel: nothing of it is applied.
  d->OnSetup();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(enabled(*d, 3652));
  EXPECT_TRUE(enabled(*d, 3526));
  d->setupDialog = [&] {
    ++shown;
    return framework::IDC_OK;
  };
  dazu::CDazuData::Put(d->data().S(colour::kSeriesCurrent), 0, 20.0);
  dazu::CDazuData::Put(d->data().S(colour::kSeriesVoltage), 0, 3.0);
  d->OnSetup();
  EXPECT_EQ(shown, 2);
  for (int id : {3652, 3691, 3654, 3695}) EXPECT_TRUE(enabled(*d, id)) << id;
  EXPECT_FALSE(enabled(*d, 3526));
  EXPECT_EQ(findControl<QPushButton>(d.get(), 3526)->text(), "Output OFF");
  // The last point: 20 mA and 3 V in displays 1 (current) and 3 (voltage).
  EXPECT_EQ(findControl<QLabel>(d.get(), 3537)->text(), "20.000");
  EXPECT_EQ(findControl<QLabel>(d.get(), 3538)->text(), "mA");
  EXPECT_EQ(findControl<QLabel>(d.get(), 3539)->text(), "3.000");
  EXPECT_EQ(findControl<QLabel>(d.get(), 3549)->text(), "V");
  d->RequestClose();
}

// Pictures of the four modes in both languages (looked at; stored beside the tests).
TEST_F(DazuDialogModes, PicturesOfTheFourModes) {
  for (bool japanese : {false, true}) {
    for (int mode = 0; mode < 4; ++mode) {
      const bool eqe = mode == 1 || mode == 3;
      s.ModelNo = eqe ? 3 : 0;
      s.LuminousModeEnabled = s.AngularModeEnabled = !eqe;
      s.EQEModeEnabled = s.LEDModeEnabled = eqe;
      s.MeasureMenu = mode;
      auto d = open(japanese);
      ASSERT_EQ(d->data().m_nMode, mode);
      d->adjustSize();
      const QString name = QStringLiteral("civil_dlg_mode%1_%2.png").arg(mode).arg(japanese ? "ja" : "en");
      EXPECT_TRUE(d->grab().save(QDir(IMAGE_DIR).filePath(name)));
      d->RequestClose();
    }
  }
}

}  // namespace
}  // namespace orvex::test

namespace orvex::test {
namespace {

// The stage of an angular module (driver kind 0 on the simulated Q812 at DEV7): the
// open-time move below the zero and the return on a mode change, each on the worker while
// the dialog keeps answering.
struct DazuStageDialog : DialogFixture {
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Q812> q = std::make_shared<gpibsim::Q812>();
  void SetUp() override {
    DialogFixture::SetUp();
    bus.attach(7, q);
    isettings.UseStageController = 1;
    s.UseStageController = 1;
    s.LuminousModeEnabled = s.AngularModeEnabled = 1;
    s.StageZero = 2;
    s.StageDevName = "DEV7";
  }
  std::unique_ptr<CIVILDlg> make() {
    auto d = std::make_unique<CIVILDlg>(1318, s, false);
    d->instruments().stage().setDriverFolder(platform::moduleFolderOf(reinterpret_cast<const void*>(&ibfind)));
    d->data().Bind(&s, nullptr);
    return d;
  }
  // The absolute moves sent, in degrees.
  std::vector<double> moves() const {
    std::vector<double> out;
    for (const std::string& t : bus.sent(7)) {
      const size_t at = t.find("GOABSolute ");
      if (at != std::string::npos)
        out.push_back(platform::parseDoubleC(t.c_str() + at + 11));
    }
    return out;
  }
};

TEST_F(DazuStageDialog, OpenTimeMoveAndModeChangeReturnRunOnTheWorker) {
  auto d = make();
  // A task posted before the start-up runs while it waits for the stage: the dialog pumps.
  std::atomic<int> duringStartUp{-1};
  CIVILDlg* dialog = d.get();
  platform::postToUiThread([&] { duringStartUp = dialog->data().m_bInitializing; });
  d->show();
  EXPECT_EQ(duringStartUp.load(), 1);
  ASSERT_TRUE(d->stageReady());
  EXPECT_EQ(d->stageWaitMs(), 3000);
  // The zero notice only, then below the zero (-StageZero - 5), then back at the zero.
  ASSERT_EQ(boxes.size(), 1u) << boxes[0];
  EXPECT_EQ(boxes[0].substr(0, 30), ": Please make sure that the st");
  std::vector<double> m = moves();
  ASSERT_GE(m.size(), 2u);
  EXPECT_NEAR(m[0], -7.0, 1e-9);
  EXPECT_NEAR(d->instruments().stage().GetPosition(), 0.0, 1e-9);
  EXPECT_TRUE(shown(*d, 3596));
  // A mode change returns the stage; its controls come back; a stage that lands beside
  // the zero is reported.
  bus.clearLog();
  auto a = q->axis(1);
  a.landingOffset = 40;
  q->setAxis(1, a);
  findControl<QComboBox>(d.get(), 3524)->setCurrentIndex(1);
  d->OnSelchangeMeasureItem();
  EXPECT_FALSE(moves().empty());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].substr(0, 29), "Error: Stage control failure.");
  for (int id : {3596, 3623, 3541, 3524}) EXPECT_TRUE(enabled(*d, id)) << id;
  EXPECT_EQ(d->movingDlg(), nullptr);
  EXPECT_EQ(d->data().m_bSampleOut, 0);
  d->RequestClose();
}

TEST_F(DazuStageDialog, AModeChangeWhileAnotherWorkerHoldsTheStageReportsNoFailure) {
  auto d = make();
  d->show();
  ASSERT_TRUE(d->stageReady());
  boxes.clear();
  ASSERT_TRUE(d->instruments().stage().MoveAbsolute(10.0));
  // A sample change (or monitoring) runs on the set's one worker: the return cannot start.
  std::atomic<bool> release{false};
  ASSERT_TRUE(d->instruments().StartWorker([&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }));
  findControl<QComboBox>(d.get(), 3524)->setCurrentIndex(1);
  d->OnSelchangeMeasureItem();
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes[0]);
  EXPECT_TRUE(enabled(*d, 3541));
  release = true;
  d->instruments().JoinWorker();
  d->RequestClose();
}

TEST_F(DazuStageDialog, ALoadedSetMovesNoStage) {
  // A loaded set opens nothing: no box, no command to the stage.
  auto file = make();
  file->data().m_bFromFile = 1;
  file->show();
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(bus.sent(7).empty());
  EXPECT_FALSE(shown(*file, 3596));
  file->RequestClose();
}

}  // namespace
}  // namespace orvex::test
