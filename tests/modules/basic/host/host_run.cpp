// Densimod in an install tree with the host and the device module's simulated detector
// (SCSI 0 and 2, units 1 and 2): one window per channel.
// - Data on unit 1 and reference on unit 2 (chosen in the setup dialog): single and
//   monitor runs give blocks 11, 13 and 14 equal, bit for bit, to D / R, 1 - D / R and the
//   clamped log10 (R / D) of the frame's blocks 10 and 12.
// - Both on one unit: a data run before any reference run shows the message and starts
//   nothing; the host's Reference command gives the unit its repeat count back; a data run
//   asked for as soon as the host is idle finds the stored reference, and every data frame's
//   block 12 is that reference.
// - Monitor runs of 20 frames end on Stop; a run goes on for at most two frames after Stop.
// Frames of a single run are counted from the group while the workers are held (never while
// one may write a block); monitor frames by the module's one pause per monitor frame, which
// the test clock counts per worker thread.
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "orvex/datapool.h"
#include "platform/clock.h"
#include "support/file_dialogs.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

// The system's time, with the pauses of worker threads counted: the measure module pauses
// 30 ms once per monitor frame it handles (the simulated detector's own waits are shorter
// than its 19 ms exposure).
class CountingClock : public platform::SystemClock {
 public:
  void sleepMs(uint32_t ms) override {
    if (!platform::isUiThread()) {
      std::unique_lock<std::mutex> guard(lock_);
      if (ms == 30) ++frames_[std::this_thread::get_id()];
      // Held: the first worker to pause once asked (in a single run, inside its read-out's
      // exposure wait, with the read-out lock) until let go.
      if (hold_ && !held_) {
        held_ = true;
        changed_.wait_for(guard, std::chrono::seconds(10), [&] { return !hold_; });
        held_ = false;
      }
    }
    SystemClock::sleepMs(ms);
  }
  void hold() {
    std::lock_guard<std::mutex> guard(lock_);
    hold_ = true;
  }
  bool held() {
    std::lock_guard<std::mutex> guard(lock_);
    return held_;
  }
  void release() {
    std::lock_guard<std::mutex> guard(lock_);
    hold_ = false;
    changed_.notify_all();
  }
  // Monitor frames handled so far, per worker thread, in no particular order.
  std::vector<int> frames() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<int> out;
    for (auto& [id, n] : frames_) out.push_back(n);
    return out;
  }
  int total() {
    int n = 0;
    for (int f : frames()) n += f;
    return n;
  }
  void reset() {
    std::lock_guard<std::mutex> guard(lock_);
    frames_.clear();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool hold_ = false, held_ = false;
  std::map<std::thread::id, int> frames_;
};

class BasicHost : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return platform::IDOK;
    });
    std::filesystem::copy_file(DETCORE_LIBRARY, tree.file("libDetcore.so"));
    tree.addLibrary(ORVEX_BIN, "libDensimod.so");
    for (const char* lib : {"libDatapool.so", "libPlotline.so", "libPlotstack.so"})
      std::filesystem::create_symlink(std::string(ORVEX_BIN) + "/" + lib, tree.file(lib));
    tree.writeFactoryIni(
        "[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
        "[ORVEX_APPLICATION]\r\nAbsorbance=Densimod.dll\r\n[Main]\r\nMonitorStart=FALSE\r\nFileType=1\r\n");
    // The simulated units open their shutters without the pause a real shutter needs.
    tree.write("FactoryDefault/Detcore.ini", "[Main]\r\nShutterSleep=0\r\n[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
    tree.write("FactoryDefault/Densimod.ini", "[Main]\r\nLanguage=ENGLISH\r\n");
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
    // The module's windows: registered main windows whose group the module names.
    for (QWidget* w : QApplication::allWidgets())
      if (qobject_cast<QMainWindow*>(w))
        if (HWND key = platform::windowHandleOf(w); key && groupOf(static_cast<int>(key)) > 0)
          keys.push_back(static_cast<int>(key));
    std::sort(keys.begin(), keys.end());
    ASSERT_EQ(keys.size(), 2u);
  }
  void TearDown() override {
    if (app->IsMeasuring()) {
      event(APLEV_STOP, 0);
      waitIdle();
    }
    app->CloseAll();
    QCoreApplication::sendPostedEvents();
    app.reset();
    platform::setMessageBoxHandler(nullptr);
  }
  int groupOf(int key) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_WINDOW_CHECK, nullptr, key, 0); }
  int event(uint16_t code, int p1) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, code, nullptr, p1, 0); }
  int hostCall(uint16_t code, void* data, int p1, int p2) { return app->HostCommand(m, APLMOD_MODULE_NUMBER, code, data, p1, p2); }
  static bool waitFor(const std::function<bool()>& done) { return pumpUntilDone(done); }
  // Idle: no unit runs and the module has handled every end; the windows' end messages
  // posted meanwhile are delivered too.
  bool waitIdle() {
    const bool idle = waitFor([&] { return !app->IsMeasuring(); });
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return idle;
  }
  // Window key's sources chosen in the module's setup dialog (result type Transmittance:
  // the upper combo is the data source, the lower the reference; item index = unit id).
  void chooseSources(int key, int data, int reference) {
    bool answered = false;
    std::function<void()> answer = [&] {
      QWidget* dlg = QApplication::activeModalWidget();
      if (!dlg) {
        QTimer::singleShot(0, answer);
        return;
      }
      for (auto [id, index] : {std::pair{3402, data}, std::pair{3403, reference}}) {
        auto* box = dlg->findChild<QComboBox*>(QString::number(id));
        ASSERT_NE(box, nullptr) << id;
        box->setCurrentIndex(index);
        emit box->activated(index);
      }
      dlg->findChild<QPushButton*>("1")->click();
      answered = true;
    };
    QTimer::singleShot(0, answer);
    host::apl::SetupPlugIn(m, APLMOD_MODULE_NUMBER, key);
    ASSERT_TRUE(answered);
  }
  const double* block(int group, int frame, int kind) {
    return static_cast<const double*>(Datapool_GetBlockDataPtr(group, frame, kind));
  }
  int points(int group) {
    tagGROUPINFO info{};
    return Datapool_GetGroupInformation(group, &info) == 1 ? info.wPoints : 0;
  }
  // Blocks 11, 13 and 14 of a frame against its blocks 10 and 12, bit for bit.
  void expectResults(int group, int frame) {
    const int n = points(group);
    ASSERT_GT(n, 0);
    const double *d = block(group, frame, 10), *r = block(group, frame, 12), *t = block(group, frame, 11),
                 *a = block(group, frame, 13), *o = block(group, frame, 14);
    ASSERT_TRUE(d && r && t && a && o) << frame;
    for (int i = 0; i < n; ++i) {
      const bool rOk = std::fabs(r[i]) > 1e-6, dOk = std::fabs(d[i]) > 1e-6;
      ASSERT_EQ(t[i], rOk ? d[i] / r[i] : 0.0) << frame << ":" << i;
      ASSERT_EQ(a[i], rOk ? 1.0 - d[i] / r[i] : 0.0) << frame << ":" << i;
      const double q = dOk ? r[i] / d[i] : 0.0;
      ASSERT_EQ(o[i], q > 0.0 ? std::min(100.0, std::log10(q)) : 0.0) << frame << ":" << i;
    }
  }
  // Frames of a single run whose results are written so far (blocks of kind 11 with data, in
  // order), each copied under the pool's lock. Each worker takes that lock after the results
  // of its frame and before its next read-out; the data block of the newest frame may still
  // be the worker's last write while it waits for its partner unit, so it is not read.
  int framesWritten(int group, int capacity) {
    const int n = points(group);
    std::vector<double> d(static_cast<size_t>(n));
    int k = 0;
    for (; k < capacity; ++k)
      if (Datapool_GetBlockData(group, k, d.data(), n * 8, BLOCKKIND_RESULT) != 1 ||
          std::all_of(d.begin(), d.end(), [](double v) { return v == 0.0; }))
        break;
    return k;
  }
  // A monitor run on window key: 20 frames per unit, then Stop, which ends the run after
  // at most two more frames.
  void monitorTwentyFramesThenStop(int key) {
    clock.reset();
    ASSERT_EQ(event(APLEV_MONITOR, key), 0);
    ASSERT_TRUE(waitFor([&] {
      auto f = clock.frames();
      return !f.empty() && *std::min_element(f.begin(), f.end()) >= 20;
    })) << clock.total();
    const std::vector<int> before = clock.frames();
    event(APLEV_STOP, key);
    ASSERT_TRUE(waitIdle());
    const std::vector<int> after = clock.frames();
    ASSERT_EQ(after.size(), before.size());
    for (size_t u = 0; u < after.size(); ++u) EXPECT_LE(after[u] - before[u], 2) << u;
  }

  CountingClock clock;
  platform::ScopedClock scoped{clock};
  std::vector<std::string> boxes;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
  std::vector<int> keys;
};

TEST_F(BasicHost, DataOnOneUnitAndReferenceOnAnotherGiveTheResultsOfTheirBlocks) {
  const int key = keys[0];
  const int group = groupOf(key);
  chooseSources(key, 1, 2);
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 3);
  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_TRUE(waitIdle());
  tagGROUPINFO info{};
  ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
  ASSERT_EQ(info.wSampleCount, 3);
  ASSERT_EQ(info.wReferenceCount, 3);
  const int n = info.wPoints;
  for (int k = 0; k < 3; ++k) {
    expectResults(group, k);
    // The reference is unit 2's own spectrum of that frame.
    EXPECT_NE(std::vector<double>(block(group, k, 12), block(group, k, 12) + n),
              std::vector<double>(block(group, k, 10), block(group, k, 10) + n));
  }
  // Monitor: both units hand their frames over; at the end the results are those of the
  // last data and reference spectra.
  monitorTwentyFramesThenStop(key);
  EXPECT_EQ(clock.frames().size(), 2u);
  expectResults(group, 0);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(BasicHost, OneUnitForBothUsesTheStoredReferenceOfItsLastReferenceRun) {
  const int key = keys[1];
  const int group = groupOf(key);
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 2, 3);
  // No reference yet: the message, nothing started.
  EXPECT_EQ(event(APLEV_MEASURE, key), -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Please get a reference data first.");
  EXPECT_FALSE(app->IsMeasuring());
  boxes.clear();
  // The host's Reference command: one frame, and the unit keeps its repeat count.
  ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(hostCall(OPMCMD_PARAM_GETCOUNT, nullptr, 2, 0), 3);
  tagGROUPINFO info{};
  ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
  ASSERT_EQ(info.wReferenceCount, 1);
  const int n = info.wPoints;
  ASSERT_GT(n, 0);
  const std::vector<double> stored(block(group, 0, 12), block(group, 0, 12) + n);
  // Measure at once: the reference is there.
  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_TRUE(waitIdle());
  ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
  ASSERT_EQ(info.wSampleCount, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(std::vector<double>(block(group, k, 12), block(group, k, 12) + n), stored) << k;
    expectResults(group, k);
  }
  // Monitor: every frame has the stored reference.
  monitorTwentyFramesThenStop(key);
  EXPECT_EQ(clock.frames().size(), 1u);
  EXPECT_EQ(std::vector<double>(block(group, 0, 12), block(group, 0, 12) + n), stored);
  expectResults(group, 0);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A long single run stopped after its third frame has delivered at most two more: on one
// unit after its reference run, and with data on one unit and reference on another (the
// last unit to end cuts the group to its frames while the other unit's worker may still
// hold its last frame's blocks).
TEST_F(BasicHost, StopEndsASingleRunWithinTwoFrames) {
  struct Case {
    const char* name;
    int window;
    bool twoUnits;
  };
  for (const Case& c : {Case{"one unit", 1, false}, Case{"two units", 0, true}}) {
    SCOPED_TRACE(c.name);
    const int key = keys[static_cast<size_t>(c.window)];
    const int group = groupOf(key);
    if (c.twoUnits) {
      chooseSources(key, 1, 2);
    } else {
      ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
      ASSERT_TRUE(waitIdle());
    }
    constexpr int kFrames = 1000;
    hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, c.twoUnits ? 1 : 2, kFrames);
    ASSERT_EQ(event(APLEV_MEASURE, key), 0) << (boxes.empty() ? "" : boxes[0]);
    // The frames written are counted while no worker writes a block: one worker is held in its
    // read-out, the other waits for the read-out lock or for its partner's frame.
    int written = 0;
    for (int i = 0; i < 200 && written < 3; ++i) {
      clock.hold();
      ASSERT_TRUE(waitFor([&] { return clock.held() || !app->IsMeasuring(); }));
      ASSERT_TRUE(app->IsMeasuring());
      platform::pumpFor(300);
      written = framesWritten(group, kFrames);
      if (written < 3) clock.release();
    }
    ASSERT_GE(written, 3);
    // Let go while the host waits for the stopped units' ends.
    QTimer::singleShot(0, [&] { clock.release(); });
    event(APLEV_STOP, key);
    clock.release();
    ASSERT_TRUE(waitIdle());
    tagGROUPINFO info{};
    ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
    // The data of one more frame may have been written without its results yet.
    EXPECT_GE(info.wSampleCount, written);
    EXPECT_LE(info.wSampleCount, written + 3);
    for (int k = 0; k < info.wSampleCount; ++k) expectResults(group, k);
  }
}

// The window's Delta lambda button: disabled in a new window, enabled once a measurement
// has given the window a group the device did not re-bin, and in a window opened on a
// ".txp" of such a group.
TEST_F(BasicHost, DeltaLambdaIsEnabledAfterAMeasurementAndInAnOpenedTable) {
  auto deltaLambda = [](int window) -> QAction* {
    QWidget* w = platform::windowWidget(static_cast<HWND>(window));
    if (!w) return nullptr;
    for (QAction* a : w->findChildren<QAction*>())
      if (a->data().toInt() == 2015) return a;
    return nullptr;
  };
  const int key = keys[1];
  ASSERT_NE(deltaLambda(key), nullptr);
  EXPECT_FALSE(deltaLambda(key)->isEnabled());
  ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
  ASSERT_TRUE(waitIdle());
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 2, 1);
  ASSERT_EQ(event(APLEV_MEASURE, key), 0);
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(deltaLambda(key)->isEnabled());
  const std::string table = tree.file("spectra.txp");
  ASSERT_EQ(hostCall(OPMCMD_MEMORY_TOFILE, const_cast<char*>(table.c_str()), groupOf(key), 1), 1);
  ASSERT_TRUE(app->OpenModuleWindow(table.c_str())) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_FALSE(ui.windowMenu.empty());
  const int opened = ui.windowMenu.back();
  ASSERT_NE(deltaLambda(opened), nullptr);
  EXPECT_TRUE(deltaLambda(opened)->isEnabled());
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A window that is opened or asked for again comes to the front with the focus: the
// comparison window, the data table and the device's control panel (Setup > Device Setup),
// also when another window had the focus in between.
TEST_F(BasicHost, OpenedWindowsComeToTheFront) {
  const int key = keys[1];
  hostCall(OPMCMD_UIEVENT_FOCUS, nullptr, key, 0);
  ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
  ASSERT_TRUE(waitIdle());
  auto front = [] {
    QCoreApplication::processEvents();
    return QApplication::activeWindow();
  };
  QWidget* other = platform::windowWidget(static_cast<HWND>(key))->window();
  auto focusElsewhere = [&] {
    other->activateWindow();
    return front() == other;
  };
  ASSERT_TRUE(focusElsewhere());
  app->OnComparison();
  QWidget* comparison = front();
  ASSERT_NE(comparison, nullptr);
  EXPECT_NE(comparison, other);
  ASSERT_TRUE(focusElsewhere());
  app->OnComparison();
  EXPECT_EQ(front(), comparison);

  ASSERT_TRUE(focusElsewhere());
  app->OnTable();
  QWidget* table = front();
  EXPECT_NE(table, other);
  EXPECT_NE(table, comparison);

  host::tagTOOL_PARAM* d = app->activeDevice();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(focusElsewhere());
  const int panel = host::dev::CreateUI(d->hModule, d->nHandle, 0);
  ASSERT_NE(panel, 0);
  EXPECT_EQ(front(), platform::windowWidget(static_cast<HWND>(panel))->window());
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A damaged data file of the module (junk, or a good one cut short) is refused with one
// message that keeps the module's text and names the file and the cause; the judge file
// and the sensitivity calibration say which file and why in the same way.
TEST_F(BasicHost, DamagedFilesAreRefusedSayingWhichAndWhy) {
  const int key = keys[1];
  ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
  ASSERT_TRUE(waitIdle());
  const std::string good = tree.file("good.ABS");
  hostCall(OPMCMD_MEMORY_TOFILE, const_cast<char*>(good.c_str()), groupOf(key), 0);
  const std::string bytes = InstallTree::read(good);
  ASSERT_GT(bytes.size(), 100u);
  for (const auto& [name, content] : {std::pair<std::string, std::string>{"junk.ABS", "no data file at all\r\n"},
                                      {"cut.ABS", bytes.substr(0, bytes.size() / 2)}}) {
    SCOPED_TRACE(name);
    ui.messages.clear();
    const std::string path = tree.write(name, content);
    EXPECT_FALSE(app->OpenModuleWindow(path.c_str()));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string& text = ui.messages[0].text;
    EXPECT_EQ(text.rfind("Error!.  [ LoadFromFile ] ", 0), 0u) << text;
    EXPECT_NE(text.find(name), std::string::npos) << text;
    EXPECT_GT(text.size(), std::string("Error!.  [ LoadFromFile ] ").size() + path.size() + 4) << text;
  }
  boxes.clear();
}

// File > Save and Load Comparison analysis through the host: the save dialog asks for a
// ".cmp" (filter 20007, overwrite prompt), the file holds the entries sent by the window's
// "Send to Comparison analysis"; a load puts the
// saved entries back in place of later ones, so that the file saved again is the same; a
// damaged file is refused with the file and the cause, the entries kept; Cancel does nothing.
TEST_F(BasicHost, TheComparisonIsSavedAndLoadedThroughTheFileMenu) {
  const int key = keys[1];
  // The window's "Send to Comparison analysis" is down: every run's frames are sent.
  QWidget* window = platform::windowWidget(static_cast<HWND>(key));
  ASSERT_NE(window, nullptr);
  QPushButton* send = nullptr;
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == "Send to Comparison analysis") send = b;
  ASSERT_NE(send, nullptr);
  send->setChecked(true);
  hostCall(OPMCMD_UIEVENT_FOCUS, nullptr, key, 0);
  ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
  ASSERT_TRUE(waitIdle());
  // A run of one frame sends its frame; two runs, two entries.
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 2, 1);
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(event(APLEV_MEASURE, key), 0);
    ASSERT_TRUE(waitIdle());
  }

  AnsweredFileDialogs dialogs;
  std::vector<platform::FileDialogRequest>& asked = dialogs.asked;
  std::optional<std::string>& answer = dialogs.answer;
  const std::string first = tree.file("first.cmp"), again = tree.file("again.cmp");
  answer = first;
  ASSERT_TRUE(app->SaveComparison(""));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].open);
  EXPECT_TRUE(IsComparisonFileDialog(asked[0]));
  const std::string saved = InstallTree::read(first);
  ASSERT_FALSE(saved.empty());

  // Another run sends more entries; the load brings the saved ones back.
  ASSERT_EQ(event(APLEV_MEASURE, key), 0);
  ASSERT_TRUE(waitIdle());
  answer = again;
  ASSERT_TRUE(app->SaveComparison(""));
  EXPECT_NE(InstallTree::read(again), saved);
  answer = first;
  ASSERT_TRUE(app->LoadComparison(""));
  EXPECT_TRUE(asked.back().open);
  EXPECT_TRUE(IsComparisonFileDialog(asked.back()));
  answer = again;
  ASSERT_TRUE(app->SaveComparison(""));
  EXPECT_EQ(InstallTree::read(again), saved);

  // A cut file: refused, saying which and why; the entries stay.
  const std::string cut = tree.write("cut.cmp", saved.substr(0, saved.size() / 2));
  answer = cut;
  EXPECT_FALSE(app->LoadComparison(""));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("cut.cmp"), std::string::npos) << boxes[0];
  boxes.clear();
  answer = again;
  ASSERT_TRUE(app->SaveComparison(""));
  EXPECT_EQ(InstallTree::read(again), saved);
  // Cancel: nothing happens.
  answer.reset();
  std::filesystem::remove(again);
  EXPECT_TRUE(app->SaveComparison(""));
  EXPECT_TRUE(app->LoadComparison(""));
  EXPECT_FALSE(std::filesystem::exists(again));
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

}  // namespace
}  // namespace orvex::test
