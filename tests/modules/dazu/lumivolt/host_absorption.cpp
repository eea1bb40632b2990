// The sets' absorption dialogs with the host and the device module's simulated detector:
// the reference and the sample measured on the first window (exposure, averaging, one
// frame), taken by the dialog of the first, the second and the third window, the correction
// sample / reference of the two frames, and the spectra saved as tables and read back as
// "Data File".
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "host_tree.h"
#include "orvex/datapool.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/tmc_peers.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

namespace fs = std::filesystem;

// Starts the host on an installed tree with simulated instruments on the bus and drives absorption
// dialogs through probe functions of the loaded module. SetUp puts the handlers and settings in
// place before the application starts, then keeps the module handle and the window keys the
// helpers depend on. A test shows a dialog, types and clicks by control number, waits for the
// measurement, and compares the dialog's arrays with the data pool. Message boxes are collected in
// boxes, and file dialogs return whatever answer holds at that moment.
class LumivoltHostAbsorption : public ::testing::Test {
 protected:
  // The handlers and both settings files come before InitInstance, so a box raised during start-up
  // is already answered and the application starts on these settings. The module handle and the
  // keys can be read only once it has started.
  void SetUp() override {
    bus.attach(2, gs);
    bus.attach(1, wt);
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard<std::mutex> guard(lock);
      boxes.push_back(text);
      return platform::IDOK;
    });
    platform::setFileDialogHandler([&](const platform::FileDialogRequest&) { return answer; });
    InstallLumivoltTree(tree,
                    "[Main]\r\nLanguage=ENGLISH\r\nColorMeasType=1\r\n"
                    "[DAZUDlg]\r\nModelNo=1\r\nSourceMeterType=1\r\nSourceMeterPort=1\r\nPowerMeterNo=1\r\n");
    // Three units, so three windows and three sets' dialogs.
    tree.write("FactoryDefault/Detcore.ini", "[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2,4\r\n");
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
    keys = lumivoltWindowKeys(m);
    ASSERT_EQ(keys.size(), 3u);
  }
  // The application goes first, while the handlers still answer boxes and file dialogs. Events
  // posted by CloseAll are delivered before app is destroyed. The handlers refer to members of
  // this fixture, so they must be gone before it is.
  void TearDown() override {
    if (app) {
      platform::pumpFor(300);
      app->CloseAll();
      QCoreApplication::sendPostedEvents();
      app.reset();
    }
    platform::setFileDialogHandler(nullptr);
    platform::setMessageBoxHandler(nullptr);
  }
  int groupOf(int key) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_WINDOW_CHECK, nullptr, key, 0); }
  int parameter(uint16_t code, int unit) { return app->HostCommand(m, APLMOD_MODULE_NUMBER, code, nullptr, unit, 0); }
  int absorptionValue() {
    char buffer[100] = {};
    app->OnDeviceMessage(DEVMSG_ABSORPTION, buffer, 0, 0);
    return buffer[0];
  }
  bool show(int index) { return probe<int (*)(int)>(m, "LumivoltProbe_AbsorptionShow")(index) == 1; }
  bool click(int index, int id) { return probe<int (*)(int, int)>(m, "LumivoltProbe_AbsorptionClick")(index, id) == 1; }
  bool type(int index, int id, const char* text) {
    return probe<int (*)(int, int, const char*)>(m, "LumivoltProbe_AbsorptionType")(index, id, text) == 1;
  }
  int value(int index, const char* name) { return probe<int (*)(int, const char*)>(m, "LumivoltProbe_AbsorptionInt")(index, name); }
  // Asks twice: a call with a null buffer and size 0 gives the length, the second fills a vector
  // of that length. A zero or negative length gives an empty vector.
  std::vector<double> array(int index, const char* name) {
    auto fn = probe<int (*)(int, const char*, double*, int)>(m, "LumivoltProbe_AbsorptionArray");
    const int n = fn(index, name, nullptr, 0);
    std::vector<double> out(static_cast<size_t>(std::max(n, 0)));
    if (n > 0) fn(index, name, out.data(), n);
    return out;
  }
  // Copies wPoints values out of the pool, so the result stays as it was when a later measurement
  // rewrites the group. A negative frame reads an item of the whole group, such as the x axis; 0
  // and up read that frame's block. An unknown group or a null pointer gives an empty vector.
  std::vector<double> pool(int group, int item, int frame = -1) {
    tagGROUPINFO info{};
    if (Datapool_GetGroupInformation(group, &info) != 1) return {};
    auto* p = static_cast<const double*>(frame < 0 ? Datapool_GetGroupDataPtr(group, item)
                                                   : Datapool_GetBlockDataPtr(group, frame, item));
    return p ? std::vector<double>(p, p + info.wPoints) : std::vector<double>();
  }
  // The press of the dialog's Reference or Sample, the spectrum it takes and the end of
  // the first window's measurement.
  bool measured(int index, int button) {
    // A refused click returns false without waiting. All three conditions must hold before the
    // pool is read: the dialog has no pending request, the host is idle and the first window has
    // stopped measuring.
    return click(index, button) && pumpUntilDone([&] {
             return value(index, "pending") == 0 && !app->IsMeasuring() && value(index, "firstMeasuring") == 0;
           }, 60);
  }

  platform::ManualClock clock;
  // Declared after the clock it refers to, as use is after bus, so each is destroyed before the
  // object it installs.
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Gs610> gs = std::make_shared<gpibsim::Gs610>();
  std::shared_ptr<gpibsim::Wt210> wt = std::make_shared<gpibsim::Wt210>();
  std::vector<std::string> boxes;
  // Guards boxes, both in the message box handler and in the final counts.
  std::mutex lock;
  std::optional<std::string> answer;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
  std::vector<int> keys;
};

TEST_F(LumivoltHostAbsorption, ReferenceAndSampleOfTheFirstWindowTakenByEachSetsDialog) {
  // The group stays that of the first window for all three dialogs, since each of them measures
  // there.
  const int group = groupOf(keys[0]);
  ASSERT_GT(group, 0);
  for (int w : {0, 1, 2}) {
    SCOPED_TRACE(w);
    ASSERT_TRUE(show(w));
    ASSERT_TRUE(type(w, 3617, "25"));
    ASSERT_TRUE(type(w, 3618, "3"));
    ASSERT_TRUE(measured(w, 3615));
    EXPECT_EQ(parameter(OPMCMD_PARAM_GETEXPOTIME, 1), 25);
    EXPECT_EQ(parameter(OPMCMD_PARAM_GETAVERAGE, 1), 3);
    EXPECT_EQ(parameter(OPMCMD_PARAM_GETCOUNT, 1), 1);
    EXPECT_EQ(absorptionValue(), 0);
    const std::vector<double> x = pool(group, GROUPITEM_XAXIS);
    // Must be copied before Sample is pressed, because that measurement is read from the same
    // frame 0.
    const std::vector<double> reference = pool(group, BLOCKKIND_SAMPLE, 0);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(array(w, "refX"), x);
    EXPECT_EQ(array(w, "ref"), reference);
    // With a reference but no new sample the correction is 1 at each point.
    EXPECT_EQ(array(w, "correction"), std::vector<double>(reference.size(), 1.0));

    ASSERT_TRUE(measured(w, 3614));
    EXPECT_EQ(absorptionValue(), 0);
    const std::vector<double> sample = pool(group, BLOCKKIND_SAMPLE, 0);
    EXPECT_EQ(array(w, "sample"), sample);
    std::vector<double> expected(sample.size());
    // A reference of 40 and a sample of 30 give 0.75; a reference of 0 gives 0 instead of a
    // division by zero.
    for (size_t i = 0; i < sample.size(); ++i) expected[i] = reference[i] == 0 ? 0.0 : sample[i] / reference[i];
    EXPECT_EQ(array(w, "correction"), expected);
    EXPECT_EQ(array(w, "set"), expected);

    // Saved and read back as "Data File": the correction of the values as the tables hold
    // them (six decimals).
    const std::string refFile = tree.file("ref" + std::to_string(w) + ".txp");
    const std::string sampleFile = tree.file("sample" + std::to_string(w) + ".txp");
    // The handler returns answer at the time of the click, so it is set anew before each button
    // that opens a file dialog.
    answer = refFile;
    ASSERT_TRUE(click(w, 3875));
    answer = sampleFile;
    ASSERT_TRUE(click(w, 3874));
    ASSERT_TRUE(click(w, 3877));
    answer = refFile;
    ASSERT_TRUE(click(w, 3620));
    answer = sampleFile;
    ASSERT_TRUE(click(w, 3622));
    ASSERT_TRUE(click(w, 2));
    EXPECT_EQ(value(w, "visible"), 0);
    // Sends a value through the same six-decimal text as the tables: 0.12345678 becomes 0.123457.
    // The expected ratios are then built from rounded values and can be compared exactly.
    auto tabled = [](double v) { return platform::toDoubleC(platform::strformatC("%.6f", v).c_str()); };
    std::vector<double> fromTables(sample.size());
    for (size_t i = 0; i < sample.size(); ++i) {
      const double r = tabled(reference[i]);
      // The zero test is on the rounded reference: 0.0000004 is written as 0.000000, so its ratio
      // is 0 although the measured value was not.
      fromTables[i] = r == 0 ? 0.0 : tabled(sample[i]) / r;
    }
    EXPECT_EQ(array(w, "correction"), fromTables);
    EXPECT_EQ(array(w, "fileRef").size(), reference.size());
    ASSERT_TRUE(show(w));
    ASSERT_TRUE(click(w, 3878));
    ASSERT_TRUE(click(w, 2));
  }
  std::lock_guard<std::mutex> guard(lock);
  // Each of the three passes measures one reference and one sample, which makes three of each
  // text; a repeated or missing prompt changes the count.
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Remove Sample."), 3);
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Set Sample."), 3);
}

}  // namespace
}  // namespace orvex::test
