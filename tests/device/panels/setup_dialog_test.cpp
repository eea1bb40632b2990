/*
 * Drives the setup dialog of simulated units and checks that what the operator chooses lands in
 * the unit's setting record, goes out as a command where one is due and shows on the page again. A
 * test opens units over an ini text, shows the dialog and acts on its controls by id; dummy->sent
 * holds the commands and dummy->failSends makes the unit refuse them. An answer to a modal dialog
 * has to be registered with whenModal before the step that opens it, because that step returns
 * only once the dialog is closed. Other tests restart the app over the same folder to see what was
 * stored, start measurements while the dialog is open, and draw the dialogs in both languages.
 */
#include <QLineEdit>
#include <QTabBar>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>

#include "device/calib/calib_dialogs.h"
#include "device/panels/control_panel.h"
#include "device/panels/small_dialogs.h"
#include "setup_fixture.h"

namespace {

using namespace orvex::device;
using namespace orvex::device::test;
namespace plat = orvex::platform;

// ---- Start-up and what the page shows

TEST_F(SetupTest, TriggersOfferedByFirmwareRevision) {
  struct Case {
    const char* revision;
    std::vector<std::string> triggers;
  } cases[] = {
      {"1.20", {"Internal", "Ext. Trig.", "Ext. Start"}},
      {"1.30", {"Internal", "Ext. Trig.", "Ext. Start", "Opening"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.revision);
    // Exactly four characters are copied, without a terminating zero, so a revision in this table
    // has to be four characters long.
    ASSERT_GT(open("0", "", [&](DUMMY& d) { memcpy(d.unit(0)->inquiry.revision, c.revision, 4); }), 0);
    ASSERT_NE(showSetup(), nullptr);
    EXPECT_EQ(items(kSetupTrigger), c.triggers);
    EXPECT_EQ(textOf(kSetupFirmware), std::string("Firmware Ver : ") + c.revision);
  }
}

TEST_F(SetupTest, IdentityTextsFollowTheInquiry) {
  // The number 7 is only a key: the sensor's name comes from the [SensorType] section of the ini.
  // The other inquiry values go with the texts expected below: pixel code 2 with 512 channels,
  // converter code 0 with 12 bits, and both head flags set with a dual head.
  ASSERT_GT(open("0", "[SensorType]\r\n7=Cooled CCD\r\n", [](DUMMY& d) {
              auto& q = d.unit(0)->inquiry;
              q.sensorType = 7;
              q.pixelCode = 2;
              q.adConverter = 0;
              q.headFlag1 = 1;
              q.headFlag2 = 1;
            }),
            0);
  showSetup();
  EXPECT_EQ(textOf(kSetupAdBits), "A/D : 12 bit");
  EXPECT_EQ(textOf(kSetupSensor), "Cooled CCD");
  EXPECT_EQ(textOf(kSetupChannels), "Num of ch : 512 ch");
  EXPECT_EQ(textOf(kSetupHeadType), "Head Type : Dual");
  EXPECT_EQ(textOf(kSetupHeads), "Num of head : 2");
  EXPECT_EQ(textOf(kSetupLinearity), "Lin: ");
  // No spectrograph: the turret line shows the range of the used channels.
  EXPECT_EQ(textOf(kSetupTurret), "Range : --- nm");
  EXPECT_EQ(items(kSetupAmpGain), (std::vector<std::string>{"High", "Middle", "Low"}));
  EXPECT_EQ(items(kSetupPolarity), (std::vector<std::string>{"Positive", "Negative"}));
  EXPECT_EQ(dlg->windowTitle().toStdString(), "SOV Setup");
  EXPECT_EQ(dlg->sheet()->tabText(0), "Detector [ ID:0 ]");
}

TEST_F(SetupTest, OnePagePerUnitAndNoneWithoutUnits) {
  // The handle has one bit for each SCSI ID: IDs 1 and 4 give 2 + 16 = 18.
  ASSERT_EQ(open("1,4", "[SCSI-4]\r\nUse PhotonCounting=TRUE\r\n"), 18);
  showSetup();
  ASSERT_EQ(dlg->sheet()->GetPageCount(), 2);
  EXPECT_EQ(dlg->sheet()->tabText(1), "Detector [ ID:4 ]");
  EXPECT_EQ(page(4)->unit(), app->unit(4));
  // Pages are found by SCSI ID and not by position, so asking for ID 0 finds nothing although the
  // dialog has two tabs.
  EXPECT_EQ(page(0), nullptr);
  // The caption follows the unit of the selected tab.
  QTabBar* bar = dlg->sheet()->tabBar();
  EXPECT_EQ(dlg->windowTitle().toStdString(), "SOV Setup");
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(dlg->sheet()->GetActivePage(), page(4));
  EXPECT_EQ(dlg->windowTitle().toStdString(), "SOV Setup(PhotonCounting)");
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  EXPECT_EQ(dlg->windowTitle().toStdString(), "SOV Setup");
  // With no unit open the dialog has no tabs.
  makeApp(true);
  // The dialog is built directly on an app that has opened no units, since there is no handle to
  // ask for it with.
  CSovSetupDlg empty(*app);
  EXPECT_EQ(empty.sheet()->GetPageCount(), 0);
  EXPECT_EQ(empty.sheet()->tabCount(), 0);
  EXPECT_EQ(empty.FindPage(0), nullptr);
}

TEST_F(SetupTest, ModelAndDeviceNameLists) {
  // An empty [Spectrograph] leaves the model list empty and disabled.
  ASSERT_GT(open("0", "SovType=50\r\n[DeviceName]\r\nMonoA\r\nMono B=2\r\n"), 0);
  showSetup();
  EXPECT_TRUE(items(kSetupModel).empty());
  EXPECT_FALSE(ctl(kSetupModel)->isEnabled());
  auto names = items(kSetupDeviceName);
  // 32 built-in names, DEV1 to DEV32, come first and the two lines of [DeviceName] follow, so the
  // names from the ini start at index 32.
  ASSERT_EQ(names.size(), 34u);
  EXPECT_EQ(names[0], "DEV1");
  EXPECT_EQ(names[31], "DEV32");
  EXPECT_EQ(names[32], "MonoA");
  EXPECT_EQ(names[33], "Mono B=2");  // the line as it stands
  // The empty spectrum type becomes the first name the list offers.
  EXPECT_STREQ(setting().spectrumType, "DEV1");
  EXPECT_STREQ(setting().spectKey, "DEV9");  // nothing to choose from: kept

  // Models listed: a key in another letter case is the same model; an unknown key becomes
  // the first model at the next refresh.
  ASSERT_GT(open("0", "SovType=50\r\n[SCSI-0]\r\nSpectrumType=DEV2\r\nDEV2=mono2\r\n[Spectrograph]\r\n"
                      "Mono1=a.dll\r\nMono2=b.dll\r\n"),
            0);
  showSetup();
  EXPECT_EQ(items(kSetupModel), (std::vector<std::string>{"Mono1", "Mono2"}));
  EXPECT_EQ(page()->m_pluginFiles, (std::vector<std::string>{"a.dll", "b.dll"}));
  EXPECT_TRUE(ctl(kSetupModel)->isEnabled());
  EXPECT_EQ(ctl<QComboBox>(kSetupModel)->currentIndex(), 1);
  EXPECT_STREQ(setting().spectKey, "Mono2");
  EXPECT_EQ(ctl<QComboBox>(kSetupDeviceName)->currentIndex(), 1);
  // Puts a key that the list does not have straight into the setting. Only the refresh that
  // follows replaces it with the first model.
  snprintf(setting().spectKey, sizeof setting().spectKey, "%s", "Gone");
  dlg->RefreshAll();
  EXPECT_STREQ(setting().spectKey, "Mono1");
  EXPECT_EQ(ctl<QComboBox>(kSetupModel)->currentIndex(), 0);
}

TEST_F(SetupTest, UnitWithoutSpectrographCannotChooseAModel) {
  // Here the ini lacks SovType=50, so the unit has no spectrograph. The list is still filled with
  // the one model but must stay disabled.
  ASSERT_GT(open("0", "[Spectrograph]\r\nMono1=a.dll\r\n"), 0);
  showSetup();
  EXPECT_EQ(items(kSetupModel).size(), 1u);
  EXPECT_FALSE(ctl(kSetupModel)->isEnabled());
}

// ---- Handlers

TEST_F(SetupTest, TriggerShowsPolarityAndSendsTheCommand) {
  ASSERT_GT(open("0"), 0);
  showSetup();
  EXPECT_FALSE(visible(kSetupPolarity));
  EXPECT_FALSE(visible(kSetupPolarityLabel));
  // Emptied so that the check below can demand exactly one command for one choice.
  dummy->sent.clear();
  choose(kSetupTrigger, 1);  // Ext. Trig.
  EXPECT_EQ(setting().trigger, kTriggerExternal);
  ASSERT_EQ(dummy->sent.size(), 1u);
  // The checks on the raw bytes pin the layout of the commands: the first byte tells a trigger
  // command from a polarity or gain command, and the chosen value sits at a different place in
  // each of them, at byte 2, 3 or 8.
  EXPECT_EQ(dummy->sent[0].bytes[0], 0x81);
  EXPECT_EQ(dummy->sent[0].bytes[2], 1);
  EXPECT_TRUE(visible(kSetupPolarity));
  EXPECT_TRUE(visible(kSetupPolarityLabel));
  choose(kSetupPolarity, 1);
  EXPECT_EQ(setting().polarity, kPolarityNegative);
  EXPECT_EQ(dummy->sent.back().bytes[0], 0x02);
  EXPECT_EQ(dummy->sent.back().bytes[3], 1);
  // Going back to the internal trigger has to hide the polarity list again, as it was at the
  // start.
  choose(kSetupTrigger, 0);
  EXPECT_EQ(setting().trigger, kTriggerInternal);
  EXPECT_FALSE(visible(kSetupPolarity));
  // The list counts from 0 and the stored gain from 1, so choosing index 0, "High", is both stored
  // and sent as 1.
  choose(kSetupAmpGain, 0);
  EXPECT_EQ(setting().ampGain, 1);
  EXPECT_EQ(dummy->sent.back().bytes[0], 0x40);
  EXPECT_EQ(dummy->sent.back().bytes[8], 1);
  typeAndLeave(kSetupDelay, "250");
  EXPECT_EQ(setting().delay, 250);
  EXPECT_EQ(dummy->sent.back().bytes[1], 0x0C);
}

// A setting the unit refuses keeps its stored value; the list shows it again at once, the
// delay field at the next refresh.
TEST_F(SetupTest, RefusedSettingKeepsTheStoredValue) {
  // Each case carries its own action and its own way to read the value, so that one loop can run
  // the same refusal over a list choice and a typed number.
  struct Case {
    const char* name;
    std::function<void()> act;
    std::function<int(const tagUNITSETTING&)> value;
    int control;
  } cases[] = {
      {"amp gain", [this] { choose(kSetupAmpGain, 0); }, [](auto& s) { return s.ampGain; },
       kSetupAmpGain},
      {"trigger", [this] { choose(kSetupTrigger, 2); }, [](auto& s) { return s.trigger; },
       kSetupTrigger},
      {"polarity", [this] { choose(kSetupPolarity, 1); }, [](auto& s) { return s.polarity; },
       kSetupPolarity},
      {"delay", [this] { typeAndLeave(kSetupDelay, "77"); }, [](auto& s) { return s.delay; },
       kSetupDelay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stored external trigger makes the polarity list available, and hiding the message keeps
    // the external-trigger warning from stopping the opening with a dialog.
    ASSERT_GT(open("0", "[SCSI-0]\r\nTrigger=External\r\nExternalMessageHide=TRUE\r\n"), 0);
    showSetup();
    const int before = c.value(setting());
    const std::string shownBefore = c.control == kSetupDelay
                                        ? textOf(kSetupDelay)
                                        : ctl<QComboBox>(c.control)->currentText().toStdString();
    // Only the action itself runs against a refusing unit. Opening before it and refreshing after
    // it need commands that go through.
    dummy->failSends = true;
    c.act();
    dummy->failSends = false;
    EXPECT_EQ(c.value(setting()), before);
    if (c.control != kSetupDelay) {
      EXPECT_EQ(ctl<QComboBox>(c.control)->currentText().toStdString(), shownBefore);
    } else {
      // The field still shows the refused 77 although the setting has kept its old delay. Text and
      // setting agree again only after RefreshAll.
      EXPECT_EQ(textOf(kSetupDelay), "77");
      dummy->sent.clear();
      dlg->RefreshAll();
      EXPECT_EQ(textOf(kSetupDelay), shownBefore);
    }
  }
}

TEST_F(SetupTest, PhotonCountingTurnsAveragingAndDarkOff) {
  ASSERT_GT(open("0", "[SCSI-0]\r\nUse Averaging=TRUE\r\nAveraging=8\r\nAuto DarkCorrection=TRUE\r\n"), 0);
  showSetup();
  ASSERT_EQ(setting().darkCorrection, 1);
  EXPECT_FALSE(visible(kSetupThreshold));
  EXPECT_FALSE(visible(kSetupThresholdLabel));
  // Switching photon counting on clears averaging, dark correction and automatic dark correction
  // in one step, but leaves the averaging count of 8 alone.
  mouseClick(kSetupPhotonCounting);
  EXPECT_EQ(setting().usePhotonCounting, 1);
  EXPECT_EQ(setting().useAveraging, 0);
  EXPECT_EQ(setting().darkCorrection, 0);
  EXPECT_EQ(setting().autoDarkCorrection, 0);
  EXPECT_EQ(setting().averaging, 8);
  EXPECT_FALSE(checked(kSetupDarkCorr));
  EXPECT_FALSE(checked(kSetupAutoDark));
  EXPECT_TRUE(visible(kSetupThreshold));
  EXPECT_EQ(dlg->windowTitle().toStdString(), "SOV Setup(PhotonCounting)");
  typeAndLeave(kSetupThreshold, "123");
  EXPECT_EQ(setting().threshold, 123);
  mouseClick(kSetupPhotonCounting);
  EXPECT_EQ(setting().usePhotonCounting, 0);
  // Switching photon counting off sets the count to 1. It does not bring back the 8 from before,
  // and the switches that were cleared are not checked here.
  EXPECT_EQ(setting().averaging, 1);
  EXPECT_FALSE(visible(kSetupThreshold));
  EXPECT_EQ(dlg->windowTitle().toStdString(), "SOV Setup");
}

TEST_F(SetupTest, DeltaLambdaNeedsTheWavelengthCalibration) {
  const std::string wc = writeWavelengths("axis.wc");
  ASSERT_GT(open("0", "[SCSI-0]\r\nWaveLengthFile=" + wc + "\r\nUse DeltaLambda=TRUE\r\nDeltaLambda=2\r\n"), 0);
  showSetup();
  ASSERT_EQ(setting().wavelengthCorrection, 1);
  EXPECT_TRUE(checked(kSetupWavelengthCal));
  EXPECT_TRUE(visible(kSetupUseDeltaLambda));
  EXPECT_TRUE(visible(kSetupDeltaLambda));
  EXPECT_TRUE(visible(kSetupDeltaLambdaUnit));
  // The file holds 1024 wavelengths from 400 nm in steps of 0.25 nm, so the last one is 400 + 1023
  // x 0.25 = 655.75, shown with one decimal as 655.8.
  EXPECT_EQ(textOf(kSetupTurret), "Range : 400.0nm-655.8nm");
  // A step below 1 nm is stored as 1.0.
  typeAndLeave(kSetupDeltaLambda, "0.5");
  EXPECT_DOUBLE_EQ(setting().deltaLambda, 1.0);
  typeAndLeave(kSetupDeltaLambda, "2.5");
  EXPECT_DOUBLE_EQ(setting().deltaLambda, 2.5);
  // Delta lambda off hides the step.
  click(kSetupUseDeltaLambda);
  EXPECT_EQ(setting().useDeltaLambda, 0);
  EXPECT_FALSE(visible(kSetupDeltaLambda));
  click(kSetupUseDeltaLambda);
  EXPECT_EQ(setting().useDeltaLambda, 1);
  // Wavelength calibration off takes delta lambda with it.
  click(kSetupWavelengthCal);
  EXPECT_EQ(setting().wavelengthCorrection, 0);
  EXPECT_EQ(setting().useDeltaLambda, 0);
  EXPECT_FALSE(visible(kSetupUseDeltaLambda));
  EXPECT_FALSE(visible(kSetupDeltaLambda));
  EXPECT_EQ(textOf(kSetupTurret), "Range : --- nm");
  // And on again: the file reloads.
  click(kSetupWavelengthCal);
  EXPECT_EQ(setting().wavelengthCorrection, 1);
  EXPECT_TRUE(visible(kSetupUseDeltaLambda));
  // The calibration comes back, but delta lambda does not come back with it: it was cleared with
  // the calibration and the operator has to tick it again.
  EXPECT_FALSE(checked(kSetupUseDeltaLambda));
}

// A grid with more points than a spectrum can hold is refused with a message, and the box
// stays clear.
TEST_F(SetupTest, DeltaLambdaBeyondThePointLimitIsRefused) {
  std::string axis;
  // Spreads 1024 wavelengths evenly from 0 to 70000 nm. With a step of 1 nm an even grid over that
  // range would need about 70,000 points, far more than the 1024 of the file.
  for (int i = 0; i < 1024; ++i) axis += plat::strformatC("%.6f\r\n", 70000.0 * i / 1023.0);
  const std::string wc = dir.write("wide.wc", axis);
  ASSERT_GT(open("0", "[SCSI-0]\r\nWaveLengthFile=" + wc + "\r\nDeltaLambda=1\r\n"), 0);
  showSetup();
  ASSERT_EQ(setting().wavelengthCorrection, 1);
  click(kSetupUseDeltaLambda);
  EXPECT_EQ(setting().useDeltaLambda, 0);
  EXPECT_FALSE(checked(kSetupUseDeltaLambda));
  // Exactly one message is expected, and it must name the option, so the operator can tell which
  // box was refused.
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find("Use DeltaLambda"), std::string::npos) << boxes()[0];
  // The refusal must leave the output as it was, with the 1024 points of the detector and not a
  // partly built grid.
  EXPECT_EQ(app->unit(0)->outputPointCount(), 1024);
}

TEST_F(SetupTest, DarkEachMeasurementShowsOnlyWithInterval) {
  ASSERT_GT(open("0"), 0);
  showSetup();
  EXPECT_FALSE(visible(kSetupEveryMeasDark));
  // The interval switch belongs to the control panel, which is not open here, so the test sets it
  // directly and has the dialog refresh itself.
  setting().useInterval = 1;
  dlg->RefreshAll();
  EXPECT_TRUE(visible(kSetupEveryMeasDark));
  click(kSetupEveryMeasDark);
  EXPECT_EQ(setting().everyMeasDark, 1);
  setting().useInterval = 0;
  dlg->RefreshAll();
  EXPECT_FALSE(visible(kSetupEveryMeasDark));
}

TEST_F(SetupTest, SwitchesLandInTheRecord) {
  // Sensor type 3 is a unit with an image intensifier; without it the page does not show the first
  // box of the table.
  ASSERT_GT(open("0", "", [](DUMMY& d) { d.unit(0)->inquiry.sensorType = 3; }), 0);
  showSetup();
  EXPECT_TRUE(visible(kSetupUseII));
  // Pairs a box with the member of the record it must change. With a pointer to member, one loop
  // can read and check a different field for each box.
  struct Case {
    int id;
    int tagUNITSETTING::*field;
  } cases[] = {{kSetupUseII, &tagUNITSETTING::useII},
               {kSetupAutoShutter, &tagUNITSETTING::autoShutter},
               {kSetupDarkCorr, &tagUNITSETTING::darkCorrection},
               {kSetupAutoDark, &tagUNITSETTING::autoDarkCorrection},
               {kSetupAutoGainMonitor, &tagUNITSETTING::autoGainMonitor},
               {kSetupAutoGainMeasure, &tagUNITSETTING::autoGainMeasure},
               {kSetupHighAccuracy, &tagUNITSETTING::highAccuracy}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Some switches start on and others off, so the expected value is taken from the state found.
    // The second click puts the switch back, which keeps one case from affecting the next.
    const int before = setting().*c.field;
    click(c.id);
    EXPECT_EQ(setting().*c.field, before ? 0 : 1);
    click(c.id);
    EXPECT_EQ(setting().*c.field, before);
  }
  // A unit without an image intensifier has no I.I. box.
  ASSERT_GT(open("0"), 0);
  showSetup();
  EXPECT_FALSE(visible(kSetupUseII));
}

// ---- Correction files

TEST_F(SetupTest, FileButtonsAskForTheRightFiles) {
  const std::string sc = writeSensitivity("first.sc"), wc = writeWavelengths("first.wc");
  ASSERT_GT(open("0", "SovType=50\r\n[SCSI-0]\r\nSensitivityFile=" + sc + "\r\nWaveLengthFile=" + wc + "\r\n"), 0);
  showSetup();
  // No file answer is set yet, so both file dialogs end as if cancelled. What they were asked for
  // is still recorded in requests.
  click(kSetupSensitivityBrowse);
  click(kSetupWavelengthBrowse);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].open);
  EXPECT_EQ(requests[0].defaultExtension, "SC");
  EXPECT_EQ(requests[0].fileName, sc);
  EXPECT_EQ(requests[0].filter, "Sensitivity Correction file ( *.sc )|*.sc|");
  EXPECT_EQ(requests[0].flags, plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT);
  EXPECT_EQ(requests[1].defaultExtension, "WC");
  EXPECT_EQ(requests[1].fileName, wc);
  // A unit with a spectrograph may also take grating information.
  EXPECT_EQ(requests[1].filter,
            "Wavelength Calibration file ( *.wc )|*.wc|Wavelength Calibration file ( *.spc )|*.spc|");
  // Cancelled: nothing changes.
  EXPECT_STREQ(setting().sensitivityFile, sc.c_str());

  // The new files differ from the first ones in content as well: a sensitivity of 2.0 everywhere
  // and an axis that starts at 500. The checks can then tell a file that was really loaded from a
  // name that was merely stored.
  const std::string sc2 = writeSensitivity("second.sc", 1024, 2.0), wc2 = writeWavelengths("second.wc", 1024, 500);
  fileAnswer = sc2;
  click(kSetupSensitivityBrowse);
  EXPECT_STREQ(setting().sensitivityFile, sc2.c_str());
  EXPECT_EQ(textOf(kSetupSensitivityFile), sc2);
  EXPECT_DOUBLE_EQ(app->unit(0)->sensitivity().y()[0], 2.0);
  fileAnswer = wc2;
  click(kSetupWavelengthBrowse);
  EXPECT_STREQ(setting().wavelengthFile, wc2.c_str());
  EXPECT_DOUBLE_EQ(app->unit(0)->wavelengths()[0], 500.0);
}

// A file that cannot be loaded turns its correction off and changes nothing else.
TEST_F(SetupTest, UnloadableCorrectionFileTurnsItsCorrectionOff) {
  struct Case {
    const char* name;
    int button;  // the file button, or 0 for ticking the box
    bool sensitivity;
    std::string file;
  };
  // These files exist and can be read but hold only 10 values, too few for the 1024 channels of
  // the unit.
  const std::string shortSc = writeSensitivity("short.sc", 10), shortWc = writeWavelengths("short.wc", 10);
  const Case cases[] = {
      {"missing sensitivity file", kSetupSensitivityBrowse, true, dir.file("none.sc")},
      {"short sensitivity file", kSetupSensitivityBrowse, true, shortSc},
      {"missing wavelength file", kSetupWavelengthBrowse, false, dir.file("none.wc")},
      {"short wavelength file", kSetupWavelengthBrowse, false, shortWc},
      {"sensitivity file gone before the box is ticked", 0, true, ""},
      {"wavelength file gone before the box is ticked", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for every case, because the last two cases delete one of the two files.
    const std::string sc = writeSensitivity("good.sc"), wc = writeWavelengths("good.wc");
    ASSERT_GT(open("0", "[SCSI-0]\r\nSensitivityFile=" + sc + "\r\nWaveLengthFile=" + wc +
                            "\r\nUse DeltaLambda=TRUE\r\nDeltaLambda=1\r\n"),
              0);
    showSetup();
    ASSERT_EQ(setting().sensitivityCorrection, 1);
    ASSERT_EQ(setting().wavelengthCorrection, 1);
    // A copy, not a reference. The record itself changes during the case, and the file names have
    // to be compared with what they were before.
    const tagUNITSETTING before = setting();
    const std::vector<double> axis = app->unit(0)->wavelengths(), sens = app->unit(0)->sensitivity().y();
    if (c.button) {
      fileAnswer = c.file;
      click(c.button);
    } else {
      // Ticking the box is what loads the file again. So the box is cleared, the file removed and
      // the box ticked once more, which must then fail.
      click(c.sensitivity ? kSetupSensitivityCorr : kSetupWavelengthCal);  // off
      std::filesystem::remove(c.sensitivity ? sc : wc);
      click(c.sensitivity ? kSetupSensitivityCorr : kSetupWavelengthCal);  // on again
    }
    const tagUNITSETTING& s = setting();
    EXPECT_EQ(s.sensitivityCorrection, c.sensitivity ? 0 : 1);
    EXPECT_EQ(s.wavelengthCorrection, c.sensitivity ? 1 : 0);
    // Delta lambda rests on the wavelength calibration, so a wavelength file that fails switches
    // it off too, while a sensitivity file that fails leaves it on.
    EXPECT_EQ(s.useDeltaLambda, c.sensitivity ? 1 : 0);
    EXPECT_STREQ(s.sensitivityFile, before.sensitivityFile);
    EXPECT_STREQ(s.wavelengthFile, before.wavelengthFile);
    // The data loaded earlier stay in the unit. A failed load may switch a correction off, but it
    // must not empty or half replace the arrays.
    EXPECT_EQ(app->unit(0)->wavelengths(), axis);
    EXPECT_EQ(app->unit(0)->sensitivity().y(), sens);
    EXPECT_EQ(checked(kSetupSensitivityCorr), !c.sensitivity);
    EXPECT_EQ(checked(kSetupWavelengthCal), c.sensitivity);
    // Without an answer a file dialog counts as cancelled again, so no case can pick up the file
    // of the one before.
    fileAnswer.reset();
  }
}

TEST_F(SetupTest, CalibrationDialogsHandTheirResultsToTheUnit) {
  const std::string sc = writeSensitivity("old.sc"), wc = writeWavelengths("old.wc");
  ASSERT_GT(open("0", "[SCSI-0]\r\nSensitivityFile=" + sc + "\r\nWaveLengthFile=" + wc +
                          "\r\nSensitivityCorrection=FALSE\r\n"),
            0);
  showSetup();
  ASSERT_EQ(setting().sensitivityCorrection, 0);

  // Sensitivity: a saved correction is in use from now on.
  const std::string newSc = writeSensitivity("new.sc", 1024, 3.0);
  std::string handedFile;
  // Stands in for the operator's calibration: the handler fills in the fields the dialog would
  // leave behind and closes it with reject(). The results are taken all the same, so it is the
  // flags in the dialog that decide and not the way it was closed.
  whenModal<CSensCalibDlg>([&](CSensCalibDlg& d) {
    handedFile = d.sensitivityFileName;
    EXPECT_EQ(d.unit, app->unit(0));
    d.corrected = TRUE;
    d.saved = TRUE;
    d.sensitivityFileName = newSc;
    // The file just written holds 3.0 and this table 3.25. The check for 3.25 below shows that the
    // unit takes the table from the dialog instead of reading the file again.
    std::vector<double> x(1024), y(1024, 3.25);
    d.resultTable.Set(x, y);
    d.reject();
  });
  click(kSetupSensCalibration);
  EXPECT_EQ(handedFile, sc);
  EXPECT_STREQ(setting().sensitivityFile, newSc.c_str());
  // The correction was off in the ini. Saving a new calibration switches it on without the box
  // being ticked.
  EXPECT_EQ(setting().sensitivityCorrection, 1);
  EXPECT_TRUE(checked(kSetupSensitivityCorr));
  EXPECT_DOUBLE_EQ(app->unit(0)->sensitivity().y()[5], 3.25);

  // Closed without a correction: nothing changes.
  whenModal<CSensCalibDlg>([](CSensCalibDlg& d) { d.reject(); });
  click(kSetupSensCalibration);
  EXPECT_STREQ(setting().sensitivityFile, newSc.c_str());

  // Wavelength: the saved file becomes the unit's and its axis the dialog's.
  const std::string newWc = writeWavelengths("new.wc", 1024, 350);
  whenModal<CWaveCalibDlg>([&](CWaveCalibDlg& d) {
    handedFile = d.fileName;
    d.saved = 1;
    d.fileName = newWc;
    std::vector<double> axis(1024);
    // The same axis as in the file, 350 nm onwards in steps of 0.25, so channel 4 is at 350 + 4 x
    // 0.25 = 351.0.
    for (size_t i = 0; i < axis.size(); ++i) axis[i] = 350 + 0.25 * static_cast<double>(i);
    d.valueList.Set(axis);
    d.reject();
  });
  click(kSetupWaveCalibration);
  EXPECT_EQ(handedFile, wc);
  EXPECT_STREQ(setting().wavelengthFile, newWc.c_str());
  EXPECT_DOUBLE_EQ(app->unit(0)->wavelengths()[4], 351.0);

  // A saved file that does not load is not taken, and its correction goes off.
  whenModal<CWaveCalibDlg>([&](CWaveCalibDlg& d) {
    // The dialog claims to have saved a file that does not exist. The unit keeps its previous file
    // name and axis, and only the correction goes off.
    d.saved = 1;
    d.fileName = dir.file("missing.wc");
    d.reject();
  });
  click(kSetupWaveCalibration);
  EXPECT_STREQ(setting().wavelengthFile, newWc.c_str());
  EXPECT_EQ(setting().wavelengthCorrection, 0);
  EXPECT_DOUBLE_EQ(app->unit(0)->wavelengths()[4], 351.0);
}

// ---- Spectrograph

TEST_F(SetupTest, NewDeviceNameReopensTheSpectrograph) {
  // The ini names Auxdev.dll, and the library that is loaded for it is this libAuxdev.so in the
  // test folder. It has to be in place before the unit is opened.
  std::filesystem::copy_file(TEST_PLUGIN, dir.file("libAuxdev.so"));
  ASSERT_GT(open("0", "SovType=50\r\n[Spectrograph]\r\nDEV9=Auxdev.dll\r\n[DeviceName]\r\nMonoA\r\n"), 0);
  ASSERT_TRUE(app->unit(0)->spectrograph().loaded());
  showSetup();
  EXPECT_EQ(textOf(kSetupSpectrograph), "Test Spectrograph 300");
  EXPECT_EQ(textOf(kSetupTurret), "");
  EXPECT_TRUE(ctl(kSetupModel)->isEnabled());
  // RTLD_NOLOAD gives a handle only if the library is already loaded, so the counters read below
  // belong to the very copy the unit uses. The handle also counts as a reference of its own: it
  // keeps the library, and with it the counters, in memory while the unit closes and reopens the
  // plug-in.
  void* lib = dlopen(dir.file("libAuxdev.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  auto calls = reinterpret_cast<void (*)(int*, int*, int*)>(dlsym(lib, "Spect_Calls"));
  auto lastType = reinterpret_cast<const char* (*)()>(dlsym(lib, "Spect_LastType"));
  int opens = 0, closes = 0, sends = 0;
  calls(&opens, &closes, &sends);
  EXPECT_EQ(opens, 1);
  // A value the plug-in does not report. When it has turned into 2 further down, the setting must
  // have been read back after the reopening.
  setting().grating = 9;
  // Leaving the list on the current name reopens nothing.
  chooseAndLeave(kSetupDeviceName, 0);
  calls(&opens, &closes, &sends);
  EXPECT_EQ(opens, 1);
  // Index 32 is the first name after the 32 built-in ones. A name that really differs costs one
  // close and one more open: closes goes to 1 and opens from 1 to 2.
  chooseAndLeave(kSetupDeviceName, 32);  // "MonoA"
  calls(&opens, &closes, &sends);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(opens, 2);
  EXPECT_STREQ(lastType(), "MonoA");
  EXPECT_STREQ(setting().spectrumType, "MonoA");
  EXPECT_TRUE(app->unit(0)->spectrograph().loaded());
  EXPECT_EQ(setting().grating, 2);  // read back from the spectrograph
  EXPECT_DOUBLE_EQ(setting().spectWavelength, 546.1);
  // The model list names the key the spectrum type points to.
  chooseAndLeave(kSetupModel, 0);
  EXPECT_STREQ(setting().spectKey, "DEV9");
  // Gives back the reference taken by dlopen above.
  dlclose(lib);
}

// ---- With the control panel

TEST_F(SetupTest, ControlPanelFollowsTheSetupPage) {
  std::filesystem::copy_file(TEST_PLUGIN, dir.file("libAuxdev.so"));
  ASSERT_GT(open("0", "SovType=50\r\n[DeviceName]\r\nMonoA\r\n[SCSI-0]\r\nUse Repeat=TRUE\r\n"), 0);
  // The control panel is created before the setup dialog is shown, so that both are open while the
  // changes are made on either side.
  ASSERT_NE(app->CreateUI(handle), 0);
  showSetup();
  CSovCtrlPage* control = app->panel()->FindPage(0);
  ASSERT_NE(control, nullptr);
  auto controlText = [&](int id) { return findControl<QAbstractButton>(control, id)->text().toStdString(); };
  auto controlShown = [&](int id) { return !findControl<QWidget>(control, id)->isHidden(); };
  // Photon counting renames the control page's averaging box.
  EXPECT_EQ(controlText(kPageUseAveraging), "Averaging");
  click(kSetupPhotonCounting);
  EXPECT_EQ(controlText(kPageUseAveraging), "Number of Exposure");
  EXPECT_EQ(app->panel()->windowTitle().toStdString(), "SOV(PhotonCounting)");
  click(kSetupPhotonCounting);
  EXPECT_EQ(controlText(kPageUseAveraging), "Averaging");
  // The automatic shutter decides which shutter control the control page shows.
  EXPECT_FALSE(controlShown(kPageShutter));
  click(kSetupAutoShutter);
  EXPECT_TRUE(controlShown(kPageShutter));
  // The control page's Interval box shows "Dark corr each meas" here.
  EXPECT_FALSE(visible(kSetupEveryMeasDark));
  // This time the change starts on the control page. The setup page must follow without a
  // RefreshAll from the test.
  findControl<QAbstractButton>(control, kPageUseInterval)->click();
  EXPECT_EQ(setting().useInterval, 1);
  EXPECT_TRUE(visible(kSetupEveryMeasDark));
  // A new device name reopens the spectrograph and refills the control page's gratings.
  auto* gratings = findControl<QComboBox>(control, kPageGrating);
  // Emptied by hand, so that two entries further down can only come from a refill.
  gratings->clear();
  // Set just for the reopening that the new name causes and removed right after it, because the
  // variable holds for the whole process.
  setenv("TEST_SPECT_TABLES", "1", 1);  // the plug-in gives the groove texts too
  chooseAndLeave(kSetupDeviceName, 32);
  unsetenv("TEST_SPECT_TABLES");
  ASSERT_EQ(gratings->count(), 2);
  EXPECT_EQ(gratings->itemText(1).toStdString(), "1200 g/750nm");
  // A new name shows on both panels' tabs.
  whenModal<CDeviceRenameDlg>([](CDeviceRenameDlg& d) {
    d.newNameEdit()->setText("Probe");
    d.accept();
  });
  mouseClick(kSetupDetectorName);
  EXPECT_EQ(app->panel()->sheet()->tabText(0), "Probe [ ID:0 ]");
  EXPECT_EQ(dlg->sheet()->tabText(0), "Probe [ ID:0 ]");
}

// ---- Rename, persistence, the dialog's life

TEST_F(SetupTest, DetectorNameClickRenamesTheUnit) {
  ASSERT_GT(open("0,2"), 0);
  showSetup();
  EXPECT_EQ(textOf(kSetupDetectorName), "Detector");
  std::string oldShown;
  // Starts as true, so the check fails if the handler never runs as well as when the button is
  // wrongly enabled.
  bool okWhenEmpty = true;
  whenModal<CDeviceRenameDlg>([&](CDeviceRenameDlg& d) {
    oldShown = d.oldNameEdit()->text().toStdString();
    EXPECT_TRUE(d.oldNameEdit()->isReadOnly());
    // A name of blanks only counts as empty and disables OK. The next text has blanks at both ends
    // and must be stored without them, but with the blank inside it.
    d.newNameEdit()->setText("   ");
    okWhenEmpty = d.okButton()->isEnabled();
    d.newNameEdit()->setText("  Left Arm ");
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
  });
  // The second argument is the SCSI ID of the page. Unit 0 is open as well and must keep its name,
  // which the checks below confirm.
  mouseClick(kSetupDetectorName, 2);
  EXPECT_EQ(oldShown, "Detector");
  EXPECT_FALSE(okWhenEmpty);
  EXPECT_STREQ(setting(2).deviceName, "Left Arm");
  EXPECT_STREQ(setting(0).deviceName, "Detector");
  EXPECT_EQ(textOf(kSetupDetectorName, 2), "Left Arm");
  EXPECT_EQ(dlg->sheet()->tabText(1), "Left Arm [ ID:2 ]");
  // Cancel keeps the name.
  whenModal<CDeviceRenameDlg>([](CDeviceRenameDlg& d) {
    d.newNameEdit()->setText("Other");
    d.reject();
  });
  mouseClick(kSetupDetectorName, 2);
  EXPECT_STREQ(setting(2).deviceName, "Left Arm");
}

TEST(DeviceRenameDlg, CleanNameTrimsAndCutsBetweenCharacters) {
  std::string kana;
  for (int i = 0; i < 22; ++i) kana += "\xE3\x81\x82";  // 22 three-byte characters
  // Names are trimmed and then held to 63 bytes without splitting a UTF-8 character. 22 characters
  // of three bytes are 66 bytes, so 21 remain. With an "x" in front, 20 of them make 61 bytes and
  // one more would make 64, so the name ends at 61. 62 letters, a blank and "z" are 64 bytes; the
  // cut at 63 would leave the blank at the end, so it goes too.
  struct Case {
    std::string typed, expected;
  } cases[] = {
      {"", ""},
      {" \t ", ""},
      {"  a b  ", "a b"},
      {std::string(70, 'x'), std::string(63, 'x')},
      {kana, kana.substr(0, 63)},            // 21 characters fill the 63 bytes
      {"x" + kana, "x" + kana.substr(0, 60)},  // the 22nd would be cut: left out whole
      {std::string(62, 'y') + " z", std::string(62, 'y')},  // no blank left at the cut
  };
  for (const Case& c : cases) EXPECT_EQ(CDeviceRenameDlg::cleanName(c.typed), c.expected) << c.typed;
}

TEST_F(SetupTest, ChangesSurviveARestart) {
  const std::string sc = writeSensitivity("a.sc"), wc = writeWavelengths("a.wc"), sc2 = writeSensitivity("b.sc");
  // The files and models in this ini are what the later steps rely on: delta lambda can be ticked
  // only with a loaded wavelength calibration, and index 1 of the model list needs a second model.
  ASSERT_GT(open("0", "SovType=50\r\n[SCSI-0]\r\nSensitivityFile=" + sc + "\r\nWaveLengthFile=" + wc +
                          "\r\n[Spectrograph]\r\nMono1=a.dll\r\nMono2=b.dll\r\n"),
            0);
  showSetup();
  choose(kSetupAmpGain, 1);
  choose(kSetupTrigger, 2);
  choose(kSetupPolarity, 1);
  typeAndLeave(kSetupDelay, "42");
  // Photon counting comes before the threshold, because the threshold field is shown only while it
  // is on.
  click(kSetupPhotonCounting);
  typeAndLeave(kSetupThreshold, "300");
  click(kSetupUseDeltaLambda);
  typeAndLeave(kSetupDeltaLambda, "2.5");
  click(kSetupAutoGainMeasure);
  click(kSetupHighAccuracy);
  click(kSetupAutoShutter);
  fileAnswer = sc2;
  click(kSetupSensitivityBrowse);
  chooseAndLeave(kSetupModel, 1);
  // Index 4 is DEV5, since the built-in names start with DEV1 at index 0. The model chosen just
  // before must then be stored under this name.
  chooseAndLeave(kSetupDeviceName, 4);
  whenModal<CDeviceRenameDlg>([](CDeviceRenameDlg& d) {
    d.newNameEdit()->setText("Probe");
    d.accept();
  });
  mouseClick(kSetupDetectorName);
  ASSERT_STREQ(setting().deviceName, "Probe");
  // Restart: the old object closes (writing its units), a new one opens over the folder.
  // The trigger is not Internal, so the unit warns at open: keep it and hide the warning.
  whenModal<CExternalDlg>([](CExternalDlg& d) { d.yesButton()->click(); });
  ASSERT_GT(reopen(), 0);
  const tagUNITSETTING& s = setting();
  // The gain was chosen as index 1 and is stored counting from 1, so it comes back as 2.
  EXPECT_EQ(s.ampGain, 2);
  EXPECT_EQ(s.trigger, kTriggerEvent);
  EXPECT_EQ(s.polarity, kPolarityNegative);
  EXPECT_EQ(s.delay, 42);
  EXPECT_EQ(s.usePhotonCounting, 1);
  EXPECT_EQ(s.threshold, 300);
  EXPECT_EQ(s.useDeltaLambda, 1);
  EXPECT_DOUBLE_EQ(s.deltaLambda, 2.5);
  EXPECT_EQ(s.autoGainMeasure, 1);
  EXPECT_EQ(s.highAccuracy, 1);
  // The automatic shutter is on by default, so the single click above has switched it off.
  EXPECT_EQ(s.autoShutter, 0);
  EXPECT_STREQ(s.sensitivityFile, sc2.c_str());
  EXPECT_STREQ(s.spectrumType, "DEV5");
  EXPECT_STREQ(s.spectKey, "Mono2");
  EXPECT_STREQ(s.deviceName, "Probe");
  // The detector's name has a section of its own with the unit as the key, whereas the model is
  // kept in the unit's section under the spectrum type, here as DEV5=Mono2.
  EXPECT_EQ(plat::profileString(ini(), "SCSI DeviceName", "SCSI-0"), "Probe");
  EXPECT_EQ(plat::profileString(ini(), "SCSI-0", "DEV5"), "Mono2");
}

TEST_F(SetupTest, AStoredPlaceOffTheScreenOrEmptyIsPutOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* stored;
    bool centred;
  };
  // An empty rectangle and two that lie wholly outside the screen are replaced by a centred one.
  // The last one still overlaps the screen: it is 500 wide, starts at 700 and begins 40 above the
  // top edge, so it is only moved until it fits and not centred.
  for (Case c : {Case{"0,0,0,0", true}, Case{"5000,5000,5400,5400", true}, Case{"-3000,40,-2500,400", true},
                 Case{"700,-40,1200,500", false}}) {
    SCOPED_TRACE(c.stored);
    ASSERT_GT(open("0", std::string("[Main]\r\nSetupDialogPosition=") + c.stored + "\r\n"), 0);
    ASSERT_NE(app->SetupPlugIn(handle), 0);
    dlg = app->setupDialog();
    const QRect placed = dlg->frameGeometry();
    EXPECT_TRUE(screen.contains(placed.topLeft())) << placed.x() << "," << placed.y();
    // (The shown dialog may grow by a few pixels over the size it was placed with.)
    if (c.centred) EXPECT_LT((placed.center() - screen.center()).manhattanLength(), 8);
    else EXPECT_LE(placed.right(), screen.right() + 8);
  }
}

TEST_F(SetupTest, DialogPositionCloseAndMeasurement) {
  ASSERT_GT(open("0", "[Main]\r\nSetupDialogPosition=120,80,500,600\r\n"), 0);
  // The value returned identifies the dialog, so getting the same value from the second call shows
  // that no second dialog was made.
  const int first = app->SetupPlugIn(handle);
  ASSERT_NE(first, 0);
  EXPECT_EQ(app->SetupPlugIn(handle), first);  // shown again, not made again
  EXPECT_EQ(app->SetupPlugIn(3), 0);
  dlg = app->setupDialog();
  EXPECT_EQ(dlg->pos(), QPoint(120, 80));
  EXPECT_TRUE(dlg->isVisible());
  // Escape does nothing.
  QTest::keyClick(dlg, Qt::Key_Escape);
  EXPECT_TRUE(dlg->isVisible());
  dlg->move(60, 40);  // inside the test screen (800 x 600)
  QTest::mouseClick(findControl<QPushButton>(dlg, kSetupClose), Qt::LeftButton);
  // The app lets go of the dialog at once, but the object itself goes only with its deferred
  // delete. No event loop is running here, so that event is sent by hand, and dlg is cleared
  // because it would then point to a deleted object.
  EXPECT_EQ(app->setupDialog(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  dlg = nullptr;
  EXPECT_EQ(app->SetIniParameter(), 1);
  const std::string pos = plat::profileString(ini(), "Main", "SetupDialogPosition");
  // Only the left and top edges are compared. The size that follows them depends on how the dialog
  // was laid out.
  EXPECT_EQ(pos.substr(0, 6), "60,40,") << pos;
  // Opened again at the stored place; a measurement closes it.
  ASSERT_NE(app->SetupPlugIn(handle), 0);
  EXPECT_EQ(app->setupDialog()->pos(), QPoint(60, 40));
  const int channel = 1;
  app->Measurement(handle, SOVAPI_MEAS_SNAP, &channel, 1, 0);
  EXPECT_EQ(app->setupDialog(), nullptr);
  // The measurement was started only to close the dialog, so its worker is ended before the test
  // returns.
  app->stopWorkers();
}

// A measurement that starts while a page runs a dialog closes the setup dialog; the page
// finishes its handler before it goes.
TEST_F(SetupTest, MeasurementWhileAPageShowsADialog) {
  ASSERT_GT(open("0"), 0);
  showSetup();
  // A QPointer turns null when its object is destroyed, so it can tell a hidden dialog from a
  // deleted one.
  QPointer<CSovSetupDlg> watched = dlg;
  whenModal<CDeviceRenameDlg>([this](CDeviceRenameDlg& d) {
    // All of this runs inside the mouse click below, while the page's handler is still waiting for
    // the rename dialog. Deleting the setup dialog now would destroy the page under its own
    // running handler, so it may only be hidden and let go of until the handler has returned.
    const int channel = 1;
    app->Measurement(handle, SOVAPI_MEAS_SNAP, &channel, 1, 0);
    EXPECT_EQ(app->setupDialog(), nullptr);
    d.newNameEdit()->setText("During");
    d.accept();
  });
  mouseClick(kSetupDetectorName);
  app->stopWorkers();
  // The name entered after the measurement had started is still stored, which shows that the
  // handler ran to its end.
  EXPECT_STREQ(setting().deviceName, "During");
  EXPECT_FALSE(watched.isNull());  // still there until the event loop runs
  EXPECT_TRUE(watched->isHidden());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
  dlg = nullptr;
}

// ---- External-trigger warning

TEST_F(SetupTest, ExternalTriggerWarningAnswers) {
  struct Case {
    const char* name;
    bool yes, hide;
    int trigger;
  } cases[] = {
      {"yes", true, false, kTriggerExternal},
      {"no", false, false, kTriggerInternal},
      {"yes, do not ask again", true, true, kTriggerExternal},
      {"no, do not ask again", false, true, kTriggerInternal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Closing the app writes its units to the ini, so it has to be gone before the new ini is
    // written; otherwise it would overwrite the text of this case.
    app.reset();
    writeDebugIni("0", "[SCSI-0]\r\nTrigger=External\r\nDeviceName=Arm\r\nAuto DarkCorrection=TRUE\r\n");
    std::string title, text, answers;
    bool iconShown = false;
    // The texts are gathered inside the handler, because the dialog is gone by the time reopen()
    // returns.
    whenModal<CExternalDlg>([&](CExternalDlg& d) {
      title = d.windowTitle().toStdString();
      iconShown = !d.iconLabel()->pixmap().isNull();
      answers = (d.hideBox()->text() + "|" + d.yesButton()->text() + "|" + d.noButton()->text()).toStdString();
      // The texts of all labels are joined, so the check does not depend on which label carries
      // the sentence or on the order in which they are found.
      for (QLabel* l : d.findChildren<QLabel*>()) text += l->text().toStdString();
      d.hideBox()->setChecked(c.hide);
      (c.yes ? d.yesButton() : d.noButton())->click();
    });
    ASSERT_GT(reopen(), 0);
    EXPECT_EQ(title, "Arm");
    EXPECT_TRUE(iconShown);
    EXPECT_EQ(answers, "Don't show this message again.|Yes|No");
    EXPECT_NE(text.find("Please note that the External Trigger Mode is chosen."), std::string::npos) << text;
    // Yes keeps the external trigger; No puts the unit back to the internal one.
    EXPECT_EQ(setting().trigger, c.trigger);
    EXPECT_EQ(setting().autoDarkCorrection, c.yes ? 0 : 1);  // none with the external trigger
    EXPECT_EQ(app->unit(0)->externalMessageHide(), c.hide ? 1 : 0);
    // The answer about hiding reaches the ini when the app closes, so it is closed before the file
    // is read.
    app.reset();
    EXPECT_EQ(plat::profileString(ini(), "SCSI-0", "ExternalMessageHide"), c.hide ? "TRUE" : "FALSE");
    if (c.hide && c.yes) {
      // Hidden: the next open asks nothing and keeps the trigger.
      bool asked = false;
      // This handler is expected not to run. If the warning did appear, it would be noted and
      // dismissed, so the test fails instead of hanging.
      whenModal<CExternalDlg>([&](CExternalDlg& d) {
        asked = true;
        d.reject();
      });
      ASSERT_GT(reopen(), 0);
      EXPECT_FALSE(asked);
      EXPECT_EQ(setting().trigger, kTriggerExternal);
      // The unused handler would otherwise stay registered and could answer a later dialog.
      stopAnswering();
    }
  }
}

}  // namespace

// ---- Both languages, drawn

// The controls of w whose text needs more room than they have.
std::vector<std::string> clippedTexts(QWidget* w) {
  // Compares the room each label or button asks for with the size it has. Only these two kinds of
  // control set a text, so all others stay empty and are skipped. The width is held against the
  // preferred size, the height against the smallest acceptable one.
  std::vector<std::string> clipped;
  for (QWidget* c : w->findChildren<QWidget*>()) {
    // isVisibleTo() asks whether the control would be visible if w were, so it also works for a
    // dialog that has never been shown.
    if (!c->isVisibleTo(w)) continue;
    QString text;
    if (auto* l = qobject_cast<QLabel*>(c)) text = l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(c)) text = b->text();
    if (text.isEmpty()) continue;
    if (c->sizeHint().width() > c->width() || c->minimumSizeHint().height() > c->height())
      clipped.push_back(text.toStdString());
  }
  return clipped;
}

TEST_F(SetupTest, DialogsInBothLanguagesShowEveryText) {
  const std::string wc = writeWavelengths("axis.wc");
  for (bool japanese : {false, true}) {
    SCOPED_TRACE(japanese ? "Japanese" : "English");
    dir.write("FactoryDefault/Detcore.INI", std::string("[Main]\r\nLanguage=") + (japanese ? "JAPANESE" : "ENGLISH") + "\r\n");
    // Switches on the options that bring extra controls onto the page, such as the threshold, the
    // delta lambda step and the polarity, so their texts are measured as well. The warning is
    // hidden, as it would otherwise stop the opening.
    ASSERT_GT(open("0,3", "[SCSI-0]\r\nWaveLengthFile=" + wc + "\r\nUse DeltaLambda=TRUE\r\nUse PhotonCounting=TRUE\r\n"
                   "Use Interval=TRUE\r\nTrigger=External\r\nExternalMessageHide=TRUE\r\n[Spectrograph]\r\nDEV9=Auxdev.dll\r\n"),
              0);
    showSetup();
    // Lets pending layout work finish, so the controls have their final sizes before they are
    // measured.
    QCoreApplication::processEvents();
    const std::string suffix = japanese ? "ja" : "en";
    EXPECT_EQ(dlg->windowTitle().toStdString(), japanese ? "SOV 設定(フォトンカウンティング)" : "SOV Setup(PhotonCounting)");
    EXPECT_EQ(items(kSetupAmpGain)[0], japanese ? "高" : "High");
    // The text after << is evaluated only when the check fails, and then the list has at least one
    // entry, so taking the first one never reads an empty list.
    EXPECT_TRUE(clippedTexts(dlg).empty()) << clippedTexts(dlg)[0];
    dlg->grab().save(QString::fromStdString("/tmp/orvex_setup_" + suffix + ".png"));

    // Built directly and never run as a modal dialog; adjustSize() gives it the size its contents
    // ask for, which is enough for measuring and drawing.
    CExternalDlg warning(*app);
    warning.title = "Detector";
    warning.adjustSize();
    EXPECT_TRUE(clippedTexts(&warning).empty()) << clippedTexts(&warning)[0];
    warning.grab().save(QString::fromStdString("/tmp/orvex_external_" + suffix + ".png"));
  }
  // Made after the loop, on the unit opened by its last pass, so this dialog is measured and drawn
  // once, under the Japanese setting.
  CDeviceRenameDlg rename(app->unit(0));
  rename.adjustSize();
  EXPECT_TRUE(clippedTexts(&rename).empty());
  rename.grab().save("/tmp/orvex_rename.png");
}
