// The control panel over the simulated detector: what the operator types reaches the unit,
// the visibility rules of the page, the dark-correction question, the spectrograph lists
// and refusals, the worker's exposure changes and the Setup button around a measurement.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "device/device_fixture.h"
#include "device/panels/control_ids.h"
#include "device/panels/control_panel.h"
#include "device/panels/tab_sheet.h"
#include "framework/kit/number_edit.h"
#include "panels_app.h"
#include "platform/window.h"

namespace {

using namespace orvex::device;
using namespace orvex::device::test;
using orvex::framework::CNumberEdit;
namespace plat = orvex::platform;

// boxes() is compared with this string as a whole, so the bare \r and the two blanks before "want"
// are part of what the tests check. Tidying them here makes every test that expects the question
// fail.
const std::string kDarkQuestion = "Parameter has been changed.\rDo you  want to measure dark correction data?";

// A host whose frame requests can be held back, so a measurement stays running.
struct GateHost {
  // One flag for the whole program, kept in a function so the class needs no separate definition.
  // It is atomic because the test thread clears it while another thread is polling it in onData.
  static std::atomic<bool>& hold() {
    static std::atomic<bool> h{false};
    return h;
  }
  // Holds a frame event back by polling every millisecond of real time until the flag is cleared;
  // every other event returns 0 at once. The thread that delivers the frame stays inside this
  // call, so whoever sets the flag must clear it before waiting for that thread to end.
  static int onData(HINSTANCE, int event, int, int, void*) {
    while (event == DEVDATA_FRAME && hold()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  }
};

// open() writes the ini, opens the simulated units and creates the panel. The other helpers then
// address a control by the unit's SCSI ID and the control's id, so they need a panel with a page
// for that unit.
class PanelTest : public DeviceTest {
 protected:
  // The QApplication has to exist before the first widget is constructed, so it is made before the
  // base set-up runs. Message boxes are answered No unless a test says otherwise, which keeps an
  // unexpected dark question from starting a dark measurement.
  void SetUp() override {
    panelsApp();
    DeviceTest::SetUp();
    answer = plat::IDNO;
  }
  // The gate opens first: a worker still held in onData could not finish, and stopping the workers
  // would wait for it. The environment variables belong to the whole process and would otherwise
  // carry over into the next test.
  void TearDown() override {
    GateHost::hold() = false;
    if (app) app->stopWorkers();
    unsetenv("TEST_SPECT_TABLES");
    unsetenv("TEST_SPECT_REFUSE");
    DeviceTest::TearDown();
    answer = plat::IDOK;
  }
  // Opens the simulated units (ids as in "Use SCSI ID") and creates the control panel.
  CSovCtrlDlg* open(const std::string& ids, const std::string& extra = "", bool japanese = false,
                    bool intensifier = false) {
    if (japanese) dir.write("FactoryDefault/Detcore.INI", "[Main]\r\nLanguage=JAPANESE\r\n");
    // The extra text continues the [DebugMode] section until it opens one of its own. That is why
    // "SovType=50\r\n" is passed without a header and lands beside "Use SCSI ID", while
    // "[SCSI-0]\r\n..." starts a new section.
    writeIni("[DebugMode]\r\nDebug=1\r\nUse SCSI ID=" + ids + "\r\n" + extra);
    makeApp(true);
    // The sensor type goes into the simulated unit's inquiry before OpenEx, so the unit is already
    // one with an image intensifier when it is opened and its page is built.
    if (intensifier) {
      dummy->load("Detlink.dll");
      dummy->unit(0)->inquiry.sensorType = 3;
    }
    info = CallbackLog::openInfo();
    info.dataProc = &GateHost::onData;
    handle = app->OpenEx(&info, 0);
    // A handle of zero or less means that nothing was opened. Callers get nullptr here and must
    // stop with an ASSERT, because page() and control() go through the panel.
    if (handle <= 0) return nullptr;
    if (app->CreateUI(handle) == 0) return nullptr;
    // Whatever opening has logged is dropped, so a test that looks at boxes() sees only what its
    // own steps caused.
    CallbackLog::get().clear();
    return app->panel();
  }
  CSovCtrlPage* page(int scsiId) const { return app->panel()->FindPage(scsiId); }
  template <typename T = QWidget>
  T* control(int scsiId, int id) const {
    return findControl<T>(page(scsiId), id);
  }
  // isHidden() looks only at the control's own hidden state. isVisible() would also be false for
  // each control whose panel window is not on the screen, which would make the visibility tests
  // depend on the window.
  bool shown(int scsiId, int id) const { return !control(scsiId, id)->isHidden(); }
  // Types text into a field and leaves it, as the operator does.
  void type(int scsiId, int id, const char* text) {
    // Setting the text alone is not leaving the field. The FocusOut event is sent by hand, so the
    // entry is committed without the window having to own the real keyboard focus, and
    // processEvents() then runs what the change has queued.
    auto* e = control<CNumberEdit>(scsiId, id);
    e->setText(QString::fromUtf8(text));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
    QCoreApplication::processEvents();
  }
  void click(int scsiId, int id) { QTest::mouseClick(control(scsiId, id), Qt::LeftButton); }
  // The exposure times sent to the unit, in order.
  std::vector<int> exposuresSent() const {
    // Reads each command sent so far as a parameter record and keeps those whose maskB is 0x03;
    // other commands are passed over. The bytes are copied into a record rather than cast, so
    // their alignment does not matter, but each entry must hold at least a whole record.
    std::vector<int> out;
    for (const auto& s : dummy->sent) {
      tagUNITPARAMETER r;
      memcpy(&r, s.bytes.data(), sizeof r);
      if (r.maskB == 0x03) out.push_back(r.exposureMs);
    }
    return out;
  }
  void withSpectrograph() {
    // Must run before open(). copy_file throws when the target already exists, so a test that
    // calls this twice has to remove the copy in between.
    std::filesystem::copy_file(TEST_PLUGIN, dir.file("libAuxdev.so"));
  }

  tagDEVOPENINFO info{};
  short handle = -1;
};

TEST_F(PanelTest, WithoutUnitsThePanelSaysSoAndOffersNoSetup) {
  // No unit is opened here, so there is no handle to create a panel with, and the dialog is built
  // directly on the app.
  makeApp(true);
  CSovCtrlDlg dlg(*app);
  EXPECT_FALSE(findControl(&dlg, kPanelNothing)->isHidden());
  EXPECT_EQ(findControl<QLabel>(&dlg, kPanelNothing)->text(), "Nothing useful SOV Device.");
  EXPECT_FALSE(findControl(&dlg, kPanelSetup)->isEnabled());
  EXPECT_TRUE(findControl(&dlg, kPanelTab)->isHidden());
  EXPECT_EQ(dlg.sheet()->GetPageCount(), 0);
  EXPECT_EQ(dlg.sheet()->tabCount(), 0);
  EXPECT_EQ(dlg.windowTitle(), "SOV");
  dlg.RefreshAll();  // nothing to refresh, nothing breaks
  EXPECT_EQ(dlg.FindPage(0), nullptr);
}

TEST_F(PanelTest, OnePagePerUnitTitledByNameAndIdAndTheCurrentUnitFollowsTheTab) {
  CSovCtrlDlg* dlg = open("0,2");
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(dlg->sheet()->GetPageCount(), 2);
  EXPECT_TRUE(findControl(dlg, kPanelNothing)->isHidden());
  EXPECT_TRUE(findControl(dlg, kPanelSetup)->isEnabled());
  const std::string name0 = app->unit(0)->setting().deviceName;
  EXPECT_EQ(dlg->sheet()->tabText(0), name0 + " [ ID:0 ]");
  EXPECT_EQ(dlg->sheet()->tabText(1), std::string(app->unit(2)->setting().deviceName) + " [ ID:2 ]");
  EXPECT_EQ(app->currentUnit(), app->unit(0));
  // The tab index is not the SCSI ID: with IDs 0 and 2, tab 1 belongs to unit 2.
  dlg->sheet()->SetActivePage(1);
  EXPECT_EQ(app->currentUnit(), app->unit(2));
  // Renaming a unit through the host renames its tab, whichever tab is active.
  dlg->sheet()->SetActivePage(0);
  char name[] = "Blue";
  // The last argument, 2, addresses the second unit while tab 0 is active. The title of tab 1 must
  // change all the same, so the rename may not go through the current unit.
  ASSERT_EQ(app->Parameter(handle, SOVAPI_PARAM_DEVICE_NAME, 0, name, sizeof name, 2), 4);
  EXPECT_EQ(dlg->sheet()->tabText(1), "Blue [ ID:2 ]");
  // Without the panel the lowest slot is the current unit again.
  ASSERT_EQ(app->DestroyUI(handle), 0);
  EXPECT_EQ(app->panel(), nullptr);
  EXPECT_EQ(app->currentUnit(), app->unit(0));
}

TEST_F(PanelTest, TypedExposureIsLimitedAndReachesTheUnit) {
  struct Case {
    const char* typed;
    int sent;
  };
  // The accepted range is 1 to 65535: 250 passes unchanged, 0 is raised to 1 and 70000 is cut to
  // 65535. The limited value has to be the same in the command, in the setting and in the field.
  for (const Case c : {Case{"250", 250}, Case{"0", 1}, Case{"70000", 65535}}) {
    SCOPED_TRACE(c.typed);
    ASSERT_NE(open("0"), nullptr);
    // Opening may send commands of its own; clearing the list here lets the next check demand
    // exactly one exposure command.
    dummy->sent.clear();
    type(0, kPageExposure, c.typed);
    EXPECT_EQ(exposuresSent(), std::vector<int>{c.sent});
    EXPECT_EQ(app->unit(0)->setting().exposure, c.sent);
    EXPECT_EQ(control<CNumberEdit>(0, kPageExposure)->GetInt(), c.sent);
    // Closes this app before the next case writes its ini and opens a new one.
    app.reset();
  }
}

TEST_F(PanelTest, TheSameExposureAgainSendsNothingAndAsksNothing) {
  // Automatic dark correction is switched on, so a real change would ask the question. With 100 ms
  // stored and 100 typed, neither a command nor a box may appear.
  ASSERT_NE(open("0", "[SCSI-0]\r\nAuto DarkCorrection=TRUE\r\nExposureTime=100ms\r\n"), nullptr);
  dummy->sent.clear();
  type(0, kPageExposure, "100");
  EXPECT_TRUE(exposuresSent().empty());
  EXPECT_TRUE(boxes().empty());
}

TEST_F(PanelTest, ARefusedExposureShowsWhatTheUnitHolds) {
  ASSERT_NE(open("0", "[SCSI-0]\r\nExposureTime=100ms\r\n"), nullptr);
  // Sending fails only while the field is being left. The typed 300 must then be gone from the
  // field, and the two checks together show that both field and setting are back at 100.
  dummy->failSends = true;
  type(0, kPageExposure, "300");
  dummy->failSends = false;
  EXPECT_EQ(control<CNumberEdit>(0, kPageExposure)->GetInt(), app->unit(0)->setting().exposure);
  EXPECT_EQ(app->unit(0)->setting().exposure, 100) << "the time read back from the unit";
  EXPECT_TRUE(boxes().empty());
}

TEST_F(PanelTest, AutoDarkCorrectionAsksAndMeasuresTheDarkOnYes) {
  ASSERT_NE(open("0", "[SCSI-0]\r\nAuto DarkCorrection=TRUE\r\nExposureTime=100ms\r\n"), nullptr);
  // Sums the unit's dark data. A sum of 0 stands for no dark measurement taken, and it is read
  // anew at each call because the lambda goes back to the unit.
  auto darkSum = [&] {
    double sum = 0;
    for (double v : app->unit(0)->darkArray(0)) sum += v;
    return sum;
  };
  answer = plat::IDNO;
  type(0, kPageExposure, "200");
  ASSERT_EQ(boxes(), std::vector<std::string>{kDarkQuestion});
  EXPECT_EQ(darkSum(), 0.0) << "No takes no dark measurement";
  // Without this the first question would still be in the log and the next check would find two.
  // The times go from 100 to 200 to 300 because typing an unchanged time asks nothing.
  CallbackLog::get().clear();
  answer = plat::IDYES;
  type(0, kPageExposure, "300");
  ASSERT_EQ(boxes(), std::vector<std::string>{kDarkQuestion});
  EXPECT_GT(darkSum(), 0.0);
}

TEST_F(PanelTest, AveragingCountAsksOnlyWhileAveragingIsOn) {
  // Automatic dark correction is on, so it is only the averaging switch that keeps the question
  // away when 5 is typed. The count itself is stored even while averaging is off.
  ASSERT_NE(open("0", "[SCSI-0]\r\nAuto DarkCorrection=TRUE\r\nUse Averaging=FALSE\r\nAveraging=2\r\n"), nullptr);
  type(0, kPageAveraging, "5");
  EXPECT_EQ(app->unit(0)->setting().averaging, 5);
  EXPECT_TRUE(boxes().empty());
  // The host's averaging count goes through the page: Averaging on, count kept, question.
  ASSERT_EQ(app->Parameter(handle, SOVAPI_PARAM_AVERAGE, 0, nullptr, 8, 1), 1);
  EXPECT_TRUE(control<QCheckBox>(0, kPageUseAveraging)->isChecked());
  EXPECT_EQ(app->unit(0)->setting().useAveraging, 1);
  EXPECT_EQ(app->unit(0)->setting().averaging, 8);
  EXPECT_TRUE(shown(0, kPageAveraging));
  EXPECT_EQ(boxes(), std::vector<std::string>{kDarkQuestion});
}

// A repeat count beyond what the count parameter (a short) carries is held at 32767: typed
// on the page, asked by the host, or read from the ini; the host reads back what a run takes.
TEST_F(PanelTest, RepeatIsHeldAtWhatTheCountParameterCarries) {
  struct Case {
    const char* ini;
    const char* typed;  // nullptr: the host's count code with hostValue
    int hostValue;
    int repeat;
  };
  // 32767 is the largest value of a signed 16-bit number. 32768 would wrap to -32768 and 65535 to
  // -1, so both must be held at 32767, while 32767 itself and 50 pass unchanged. The first four
  // rows test the ini, the next three the field and the last two the host.
  for (const Case c : {Case{"Repeat=65535", nullptr, 0, 32767}, Case{"Repeat=70000", nullptr, 0, 32767},
                       Case{"Repeat=32768", nullptr, 0, 32767}, Case{"Repeat=32767", nullptr, 0, 32767},
                       Case{"Repeat=3", "65535", 0, 32767}, Case{"Repeat=3", "40000", 0, 32767},
                       Case{"Repeat=3", "32767", 0, 32767}, Case{"Repeat=3", nullptr, 65535, 32767},
                       Case{"Repeat=3", nullptr, 50, 50}}) {
    SCOPED_TRACE(std::string(c.ini) + " " + (c.typed ? c.typed : std::to_string(c.hostValue)));
    ASSERT_NE(open("0", std::string("[SCSI-0]\r\nUse Repeat=TRUE\r\n") + c.ini + "\r\n"), nullptr);
    if (c.typed) type(0, kPageRepeat, c.typed);
    // A hostValue of 0 means that the case makes no host call, so 0 itself cannot be tested
    // through this table.
    if (c.hostValue) app->Parameter(handle, SOVAPI_PARAM_COUNT, 0, nullptr, c.hostValue, 1);
    EXPECT_EQ(app->unit(0)->setting().repeat, c.repeat);
    EXPECT_EQ(control<CNumberEdit>(0, kPageRepeat)->GetInt(), c.repeat);
    // With 1 as the third argument the code reads the count instead of setting it. The host must
    // get the limited count, the same one the setting and the field hold.
    EXPECT_EQ(app->Parameter(handle, SOVAPI_PARAM_COUNT, 1, nullptr, 0, 1), c.repeat);
    app.reset();
  }
}

TEST_F(PanelTest, HostIntervalCodesGoThroughThePage) {
  // Repeat has to be on from the start, because the page turns the interval off and hides its
  // controls while repeat is off.
  ASSERT_NE(open("0", "[SCSI-0]\r\nUse Repeat=TRUE\r\nRepeat=3\r\n"), nullptr);
  ASSERT_EQ(app->Parameter(handle, SOVAPI_PARAM_CHECKINTERVAL, 0, nullptr, 1, 1), 1);
  EXPECT_EQ(app->unit(0)->setting().useInterval, 1);
  EXPECT_TRUE(control<QCheckBox>(0, kPageUseInterval)->isChecked());
  EXPECT_TRUE(shown(0, kPageInterval));
  // The return values differ by code: setting the interval to 7 returns 1, while setting the count
  // to 9 below returns the count itself.
  ASSERT_EQ(app->Parameter(handle, SOVAPI_PARAM_INTERVAL, 0, nullptr, 7, 1), 1);
  EXPECT_EQ(app->unit(0)->setting().interval, 7);
  EXPECT_EQ(control<CNumberEdit>(0, kPageInterval)->GetInt(), 7);
  ASSERT_EQ(app->Parameter(handle, SOVAPI_PARAM_COUNT, 0, nullptr, 9, 1), 9);
  EXPECT_EQ(control<CNumberEdit>(0, kPageRepeat)->GetInt(), 9);
}

// Which of the repeat controls the page shows, and what it turns off on the way.
TEST_F(PanelTest, RepeatBurstAndIntervalVisibility) {
  struct Case {
    int useRepeat, burst, useInterval;
    bool repeatShown, burstShown, intervalBoxShown, intervalShown;
    int burstAfter, intervalAfter;
  };
  // The first three numbers go into the setting and the booleans are what the page must show. The
  // last two numbers are burst and interval as the refresh must leave them: 1,1,1 shows repeat and
  // burst, hides both interval controls and ends with burst 1 and interval 0.
  const Case cases[] = {
      {0, 0, 0, false, false, false, false, 0, 0},
      {0, 1, 1, false, false, false, false, 0, 0},  // repeat off turns burst and interval off
      {1, 0, 0, true, true, true, false, 0, 0},
      {1, 0, 1, true, true, true, true, 0, 1},
      {1, 1, 1, true, true, false, false, 1, 0},  // burst turns the interval off and hides it
  };
  ASSERT_NE(open("0"), nullptr);
  // A reference into the unit's own record. Refresh writes its corrections through the same
  // pointer, which is how the checks on s can see them.
  tagUNITSETTING& s = app->unit(0)->setting();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.useRepeat << c.burst << c.useInterval);
    // Each row sets all three switches again, because the refresh of the row before may have
    // cleared some of them.
    s.useRepeat = c.useRepeat;
    s.burst = c.burst;
    s.useInterval = c.useInterval;
    page(0)->Refresh(&s);
    EXPECT_EQ(shown(0, kPageRepeat), c.repeatShown);
    EXPECT_EQ(shown(0, kPageRepeatUnit), c.repeatShown);
    EXPECT_EQ(shown(0, kPageBurst), c.burstShown);
    EXPECT_EQ(shown(0, kPageUseInterval), c.intervalBoxShown);
    EXPECT_EQ(shown(0, kPageInterval), c.intervalShown);
    EXPECT_EQ(shown(0, kPageIntervalUnit), c.intervalShown);
    EXPECT_EQ(s.burst, c.burstAfter);
    EXPECT_EQ(s.useInterval, c.intervalAfter);
  }
}

TEST_F(PanelTest, CheckBoxesChangeTheSettingsAndTheirControls) {
  ASSERT_NE(open("0", "[SCSI-0]\r\nUse Repeat=TRUE\r\nUse Interval=TRUE\r\nUse Averaging=FALSE\r\n"), nullptr);
  tagUNITSETTING& s = app->unit(0)->setting();
  ASSERT_TRUE(shown(0, kPageInterval));
  click(0, kPageUseAveraging);
  EXPECT_EQ(s.useAveraging, 1);
  EXPECT_TRUE(shown(0, kPageAveraging));
  EXPECT_TRUE(shown(0, kPageAveragingUnit));
  // Interval is on at this point. Turning burst on must clear it and hide its box, and turning
  // repeat off afterwards must clear burst too, so the order of the clicks is what is tested.
  click(0, kPageBurst);
  EXPECT_EQ(s.burst, 1);
  EXPECT_EQ(s.useInterval, 0);
  EXPECT_FALSE(shown(0, kPageUseInterval));
  click(0, kPageUseRepeat);
  EXPECT_EQ(s.useRepeat, 0);
  EXPECT_EQ(s.burst, 0);
  EXPECT_FALSE(shown(0, kPageBurst));
}

TEST_F(PanelTest, PhotonCountingRenamesAveragingAndTheCaption) {
  CSovCtrlDlg* dlg = open("0,1", "[SCSI-1]\r\nUse PhotonCounting=TRUE\r\n");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(control<QCheckBox>(0, kPageUseAveraging)->text(), "Averaging");
  EXPECT_EQ(control<QCheckBox>(1, kPageUseAveraging)->text(), "Number of Exposure");
  EXPECT_EQ(dlg->windowTitle(), "SOV");
  QTabBar* bar = dlg->sheet()->tabBar();
  // Shown first, so that the tab bar is laid out before its tab rectangles are used as places to
  // click. Real clicks are used because the caption has to follow the operator's own way of
  // changing tabs.
  dlg->show();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(dlg->windowTitle(), "SOV(PhotonCounting)");
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  EXPECT_EQ(dlg->windowTitle(), "SOV");
}

TEST_F(PanelTest, ShutterAndImageIntensifierControls) {
  ASSERT_NE(open("0", "[SCSI-0]\r\nAuto Shutter=FALSE\r\nUse II=TRUE\r\n", false, true), nullptr);
  tagUNITSETTING& s = app->unit(0)->setting();
  EXPECT_TRUE(shown(0, kPageShutter));
  EXPECT_FALSE(shown(0, kPageShutterState));
  // The button names the state the shutter is in, not what a click will do: it reads "close"
  // before the click and "open" once the setting is 1.
  EXPECT_EQ(control<QPushButton>(0, kPageShutter)->text(), "Shutter\nclose");
  // The page's own text uses \r\n, whereas the button shows a plain \n, so the two are compared
  // with different strings.
  EXPECT_EQ(page(0)->shutterText(true), "Shutter\r\nopen");
  click(0, kPageShutter);
  EXPECT_EQ(s.shutter, 1);
  EXPECT_EQ(control<QPushButton>(0, kPageShutter)->text(), "Shutter\nopen");
  // The host's shutter code shows on the page too.
  ASSERT_EQ(app->Parameter(handle, SOVAPI_PARAM_SHUTTER, 0, nullptr, 0, 1), 1);
  EXPECT_EQ(control<QPushButton>(0, kPageShutter)->text(), "Shutter\nclose");
  EXPECT_TRUE(shown(0, kPageII));
  EXPECT_EQ(control<QComboBox>(0, kPageIIGain)->count(), 8);
  EXPECT_EQ(control<QComboBox>(0, kPageIIGain)->itemText(7), "Gain 8");
  // The automatic shutter replaces the button with the state display. The setting is changed
  // directly, so the page needs a refresh to notice it.
  s.autoShutter = 1;
  page(0)->Refresh(&s);
  EXPECT_FALSE(shown(0, kPageShutter));
  EXPECT_TRUE(shown(0, kPageShutterState));
}

TEST_F(PanelTest, EnablePageShowsChangingParametersWhileDisabled) {
  ASSERT_NE(open("0"), nullptr);
  EXPECT_FALSE(shown(0, kPageChanging));
  page(0)->EnablePage(false);
  EXPECT_FALSE(page(0)->isEnabled());
  EXPECT_TRUE(shown(0, kPageChanging));
  // A refresh rewrites the controls of the page, but it must not enable a page that is locked
  // while its parameters are changing.
  app->panel()->RefreshAll();
  EXPECT_FALSE(page(0)->isEnabled()) << "a refresh keeps the page's state";
  page(0)->EnablePage(true);
  EXPECT_FALSE(shown(0, kPageChanging));
}

TEST_F(PanelTest, WithoutSpectrographThePageShowsTheRange) {
  ASSERT_NE(open("0"), nullptr);
  // The id is streamed into the message, because a failure inside the loop would not tell which
  // control was shown.
  for (int id : {kPageSpectGroup, kPageWavelength, kPageSlit, kPageGrating, kPageMode})
    EXPECT_FALSE(shown(0, id)) << id;
  EXPECT_TRUE(shown(0, kPageRangeLabel));
  EXPECT_EQ(control<QLabel>(0, kPageRange)->text().toStdString(), app->unit(0)->rangeText());
}

TEST_F(PanelTest, SpectrographListsFromThePlugInTables) {
  withSpectrograph();
  // Set before the unit is opened, so that the plug-in already offers its tables when the page
  // fills its lists.
  setenv("TEST_SPECT_TABLES", "1", 1);
  ASSERT_NE(open("0", "SovType=50\r\n"), nullptr);
  ASSERT_TRUE(app->unit(0)->hasSpectrograph());
  EXPECT_TRUE(shown(0, kPageWavelength));
  EXPECT_FALSE(shown(0, kPageRange));
  auto* grating = control<QComboBox>(0, kPageGrating);
  ASSERT_EQ(grating->count(), 2);
  EXPECT_EQ(grating->itemText(0), "600 g/500nm");
  EXPECT_EQ(grating->itemText(1), "1200 g/750nm");
  // The grating in the setting counts from 1 and the list from 0, so grating 2 is index 1, and
  // choosing index 0 below stores grating 1.
  EXPECT_EQ(grating->currentIndex(), 1);  // grating 2
  auto* mode = control<QComboBox>(0, kPageMode);
  EXPECT_TRUE(mode->isEnabled());
  EXPECT_EQ(mode->itemText(1), "Monochromator");
  EXPECT_DOUBLE_EQ(control<CNumberEdit>(0, kPageWavelength)->GetDouble(), 546.1);
  // Choosing the first grating sends it and reads the plug-in's values back.
  grating->setCurrentIndex(0);
  // Changing the index from code does not emit activated(), which Qt keeps for a choice made by
  // the user, so the test emits it itself.
  emit grating->activated(0);
  EXPECT_EQ(app->unit(0)->setting().grating, 1);
  EXPECT_TRUE(page(0)->isEnabled());
  EXPECT_TRUE(app->panel()->isEnabled());
}

TEST_F(PanelTest, WithoutTheModeTableTheModeListStaysDisabled) {
  withSpectrograph();
  ASSERT_NE(open("0", "SovType=50\r\n"), nullptr);
  EXPECT_FALSE(page(0)->modeListAvailable());
  EXPECT_FALSE(control(0, kPageMode)->isEnabled());
  EXPECT_EQ(control<QComboBox>(0, kPageGrating)->count(), 0) << "no groove table: the list is left as it was";
}

TEST_F(PanelTest, RefusedSpectrographValuesAreRestored) {
  withSpectrograph();
  ASSERT_NE(open("0", "SovType=50\r\n"), nullptr);
  tagUNITSETTING& s = app->unit(0)->setting();
  // Set only after opening, so that the unit holds 546.1 and 50 as the values to go back to when
  // the plug-in refuses.
  setenv("TEST_SPECT_REFUSE", "1", 1);
  type(0, kPageWavelength, "600");
  type(0, kPageSlit, "120");
  EXPECT_DOUBLE_EQ(s.spectWavelength, 546.1);
  EXPECT_DOUBLE_EQ(control<CNumberEdit>(0, kPageWavelength)->GetDouble(), 546.1);
  EXPECT_EQ(s.entranceSlit, 50);
  EXPECT_EQ(control<CNumberEdit>(0, kPageSlit)->GetInt(), 50);
  EXPECT_TRUE(page(0)->isEnabled());
  unsetenv("TEST_SPECT_REFUSE");
  type(0, kPageWavelength, "600");
  type(0, kPageSlit, "3000");  // the field's limit is 2000
  EXPECT_DOUBLE_EQ(s.spectWavelength, 600.0);
  EXPECT_EQ(s.entranceSlit, 2000);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(PanelTest, AWorkersExposureChangeShowsOnThePageWhileTheWorkerWaits) {
  ASSERT_NE(open("0", "[SCSI-0]\r\nAuto DarkCorrection=TRUE\r\nExposureTime=100ms\r\n"), nullptr);
  CSovCtrl& u = *app->unit(0);
  dummy->sent.clear();
  // -1 stands for a call that has not returned yet, and 1 is the result of a change that went
  // through. The value is atomic because the worker writes it while this thread polls it.
  std::atomic<int> result{-1};
  u.setBusy(true);  // as while its measurement runs
  std::thread worker([&] { result = app->changeExposure(u, 250); });
  // The worker waits in changeExposure until the panel's thread has handled the change. Joining
  // without pumping first would leave both threads waiting for each other.
  EXPECT_TRUE(pumpUntilDone([&] { return result >= 0; }));
  worker.join();
  u.setBusy(false);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(control<CNumberEdit>(0, kPageExposure)->GetInt(), 250);
  EXPECT_EQ(u.setting().exposure, 250);
  EXPECT_EQ(exposuresSent(), std::vector<int>{250});
  EXPECT_TRUE(boxes().empty()) << "a measuring unit is not offered a dark measurement";
  // The field already showing the time: the unit still gets it.
  u.setting().exposure = 90;
  result = -1;
  std::thread again([&] { result = app->changeExposure(u, 250); });
  EXPECT_TRUE(pumpUntilDone([&] { return result >= 0; }));
  again.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(u.setting().exposure, 250);
}

TEST_F(PanelTest, AutomaticExposureOfAMeasurementShowsOnThePage) {
  ASSERT_NE(open("0", "[SCSI-0]\r\nAutoGainMeasure=TRUE\r\nExposureTime=5000ms\r\nDarkCorrection=FALSE\r\n"), nullptr);
  const int channel = 1;
  ASSERT_EQ(app->Measurement(handle, SOVAPI_MEAS_SNAP, &channel, 1, 0), SOVAPI_MEAS_STARTED);
  EXPECT_TRUE(pumpUntilDone([&] { return !app->unit(0)->busy(); }));
  // The workers are stopped before the setting is read, so it can no longer change between the two
  // checks. The time that was found is not fixed here, only that it has left 5000 and that the
  // page shows the same.
  app->stopWorkers();
  const int exposure = app->unit(0)->setting().exposure;
  EXPECT_NE(exposure, 5000);
  EXPECT_EQ(control<CNumberEdit>(0, kPageExposure)->GetInt(), exposure);
}

TEST_F(PanelTest, SetupButtonIsHiddenDuringAMeasurementAndBackAfter) {
  CSovCtrlDlg* dlg = open("0");
  ASSERT_NE(dlg, nullptr);
  QWidget* setup = findControl(dlg, kPanelSetup);
  ASSERT_FALSE(setup->isHidden());
  // Set before the start; otherwise the measurement could be over before the button is looked at.
  GateHost::hold() = true;
  const int channel = 1;
  ASSERT_EQ(app->Measurement(handle, SOVAPI_MEAS_SNAP, &channel, 1, 0), SOVAPI_MEAS_STARTED);
  // Checked without pumping, so the button must already be hidden when Measurement returns. The
  // pumping below then shows that no queued message brings it back while the run is held.
  EXPECT_TRUE(setup->isHidden());
  EXPECT_FALSE(setup->isEnabled());
  plat::pumpFor(20);
  EXPECT_TRUE(setup->isHidden());
  GateHost::hold() = false;
  EXPECT_TRUE(pumpUntilDone([&] { return !app->unit(0)->busy() && !setup->isHidden(); }));
  EXPECT_TRUE(setup->isEnabled());
  // A record-image run hides it until its post-processing.
  ASSERT_EQ(app->PreProcessRecordImage(handle, 1, false, 1, 1), -1);
  EXPECT_TRUE(setup->isHidden());
  ASSERT_EQ(app->PostProcessRecordImage(handle, 1, false), 0);
  EXPECT_FALSE(setup->isHidden());
}

TEST_F(PanelTest, ALateProcedureEndDoesNotBringTheButtonBackDuringTheNextRun) {
  CSovCtrlDlg* dlg = open("0,1");
  ASSERT_NE(dlg, nullptr);
  QWidget* setup = findControl(dlg, kPanelSetup);
  // A procedure of unit 0 ends on its worker; before the panel hears of it a new
  // measurement of unit 1 starts.
  std::thread([&] { app->procedureEnded(app->unit(0)); }).join();
  GateHost::hold() = true;
  const int channel = 2;
  ASSERT_EQ(app->Measurement(handle, SOVAPI_MEAS_SNAP, &channel, 1, 0), SOVAPI_MEAS_STARTED);
  // The late notice from unit 0 is delivered here while unit 1 is still held at its frame. The
  // button may come back only when that run has ended.
  plat::pumpFor(20);
  EXPECT_TRUE(setup->isHidden());
  GateHost::hold() = false;
  EXPECT_TRUE(pumpUntilDone([&] { return !setup->isHidden(); }));
}

TEST_F(PanelTest, SaturationSwitchesTheImageIntensifierOff) {
  ASSERT_NE(open("0", "[SCSI-0]\r\nUse II=TRUE\r\n", false, true), nullptr);
  CSovCtrl& u = *app->unit(0);
  ASSERT_TRUE(u.hasImageIntensifier());
  ASSERT_EQ(u.SetIISwitch(true), 1);
  page(0)->Refresh(&u.setting());
  // The message comes from another thread and join() returns without this thread pumping, so the
  // switch must already be off before the page hears of it. Pumping afterwards lets the page catch
  // up.
  std::thread([&] { app->message(DEVMSG_SATURATION, nullptr, 1, 0); }).join();
  EXPECT_EQ(u.setting().iiSwitch, 0);
  plat::pumpFor(10);
  QCoreApplication::processEvents();
  EXPECT_EQ(u.setting().iiSwitch, 0) << "the page switches it off, never on again";
  EXPECT_EQ(control<QPushButton>(0, kPageII)->text(), "II\nOFF");
}

TEST_F(PanelTest, PanelPositionIsKeptAndTheCloseBoxOnlyHidesIt) {
  ASSERT_NE(open("0", "[Main]\r\nMainDialogPosition=40,50,300,400\r\n"), nullptr);
  QWidget* dlg = app->panel();
  EXPECT_EQ(dlg->frameGeometry().topLeft(), QPoint(40, 50));
  dlg->move(70, 80);
  // Closing must keep both the object and its place: the same pointer is compared below, and
  // CreateUI shows the panel again at 70,80 rather than at the stored 40,50.
  dlg->close();
  EXPECT_EQ(app->panel(), dlg);
  EXPECT_TRUE(dlg->isHidden());
  EXPECT_NE(app->CreateUI(handle), 0);
  EXPECT_FALSE(dlg->isHidden());
  EXPECT_EQ(dlg->frameGeometry().topLeft(), QPoint(70, 80));
}

TEST_F(PanelTest, RenderBothLanguages) {
  for (bool japanese : {false, true}) {
    for (const char* ids : {"0", "0,1"}) {
      withSpectrograph();
      setenv("TEST_SPECT_TABLES", "1", 1);
      CSovCtrlDlg* dlg = open(ids, std::string("SovType=50\r\n[SCSI-0]\r\nUse Repeat=TRUE\r\nUse Interval=TRUE\r\n"
                                               "Use Averaging=TRUE\r\nUse II=TRUE\r\nAuto Shutter=FALSE\r\n"),
                              japanese, true);
      ASSERT_NE(dlg, nullptr);
      dlg->sheet()->SetActivePage(dlg->sheet()->GetPageCount() - 1);
      const std::string name = std::string("/tmp/orvex_control_panel_") + (japanese ? "ja" : "en") + "_" +
                               (ids[1] ? "two" : "one") + ".png";
      // Only the writing of the picture is checked. Its content is there to be looked at and is
      // compared with nothing.
      EXPECT_TRUE(dlg->grab().save(QString::fromStdString(name)));
      if (japanese) {
        EXPECT_EQ(findControl<QLabel>(page(0), kPageChanging)->text(), "パラメータ変更中です。");
      }
      app.reset();
      // The next pass copies the plug-in again, and copy_file would throw if this copy were still
      // there. Removing a file that does not exist, as with the language file in the English
      // passes, is no error.
      std::filesystem::remove(dir.file("libAuxdev.so"));
      std::filesystem::remove(dir.file("FactoryDefault/Detcore.INI"));
    }
  }
}

}  // namespace
