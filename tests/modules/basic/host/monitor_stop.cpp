// Each measure module (Basix, Densimod, Mirrex, Chromix) in an install tree with the host
// and the device module's simulated detector: a Monitor run stopped while its unit is
// inside a command of the next frame ends with every block of the window's group as the
// module was handed them with the last frame, bit for bit (no block cleared, none half
// written).
//
// The frames are seen through the test clock: the module pauses 30 ms on the unit's worker
// thread once per monitor frame it handles; the blocks are copied there. The unit is held
// inside its next command (the first pause of 0 ms on that worker, which only a command still
// pending makes) until the stop has been asked.
#include <QApplication>
#include <QMainWindow>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "orvex/datapool.h"
#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

namespace fs = std::filesystem;

using Blocks = std::map<int, std::vector<double>>;  // kind -> block 0

Blocks blocksOf(int group) {
  Blocks out;
  tagGROUPINFO info{};
  if (Datapool_GetGroupInformation(group, &info) != 1 || info.wPoints == 0) return out;
  for (int kind = BLOCKKIND_SAMPLE; kind <= BLOCKKIND_DARK; ++kind)
    if (auto* b = static_cast<const double*>(Datapool_GetBlockDataPtr(group, 0, kind)))
      out[kind] = std::vector<double>(b, b + info.wPoints);
  return out;
}

bool sameBits(const Blocks& a, const Blocks& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [kind, values] : a) {
    auto it = b.find(kind);
    if (it == b.end() || it->second.size() != values.size() ||
        std::memcmp(values.data(), it->second.data(), values.size() * sizeof(double)) != 0)
      return false;
  }
  return true;
}

// The system's time; on the worker of the monitored unit it copies the group's blocks at the
// module's frame pause and, once armed, holds the worker in its next pending command until
// released.
class FrameClock : public platform::SystemClock {
 public:
  void sleepMs(uint32_t ms) override {
    if (!platform::isUiThread() && group_ > 0) {
      std::unique_lock<std::mutex> guard(lock_);
      if (ms == 30) {
        worker_ = std::this_thread::get_id();
        last_ = blocksOf(group_);
        ++frames_;
      } else if (ms == 0 && armed_ && !held_ && std::this_thread::get_id() == worker_) {
        held_ = true;
        changed_.notify_all();
        changed_.wait_for(guard, std::chrono::seconds(5), [&] { return released_; });
      }
    }
    SystemClock::sleepMs(ms);
  }
  void watch(int group) { group_ = group; }
  int frames() {
    std::lock_guard<std::mutex> guard(lock_);
    return frames_;
  }
  void arm() {
    std::lock_guard<std::mutex> guard(lock_);
    armed_ = true;
  }
  bool held() {
    std::lock_guard<std::mutex> guard(lock_);
    return held_;
  }
  void release() {
    std::lock_guard<std::mutex> guard(lock_);
    released_ = true;
    changed_.notify_all();
  }
  Blocks last() {
    std::lock_guard<std::mutex> guard(lock_);
    return last_;
  }

 private:
  std::atomic<int> group_{0};
  std::mutex lock_;
  std::condition_variable changed_;
  std::thread::id worker_;
  Blocks last_;
  int frames_ = 0;
  bool armed_ = false, held_ = false, released_ = false;
};

struct Module {
  const char* name;
  const char* entry;       // the host ini's name of the module
  const char* moduleKeys;  // the module ini's [Main] keys
  bool reference;          // a reference run comes first (data and reference on one unit)
};
void PrintTo(const Module& m, std::ostream* os) { *os << m.name; }

class MonitorStop : public ::testing::TestWithParam<Module> {
 protected:
  void SetUp() override {
    const Module& mod = GetParam();
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard<std::mutex> guard(boxLock);
      boxes.push_back(text);
      return platform::IDOK;
    });
    fs::copy_file(DETCORE_LIBRARY, tree.file("libDetcore.so"));
    tree.addLibrary(ORVEX_BIN, std::string("lib") + mod.name + ".so");
    for (const char* lib : {"libDatapool.so", "libPlotline.so", "libPlotstack.so", "libPlotpair.so"})
      fs::create_symlink(std::string(ORVEX_BIN) + "/" + lib, tree.file(lib));
    fs::copy_file(std::string(RUNTREE_DIR) + "/Simulated.wc", tree.file("Simulated.wc"));
    tree.writeFactoryIni(std::string("[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
                                     "[ORVEX_APPLICATION]\r\n") +
                         mod.entry + "=" + mod.name + ".dll\r\n[Main]\r\nMonitorStart=FALSE\r\nFileType=1\r\n");
    tree.write("FactoryDefault/Detcore.ini", "[Main]\r\nShutterSleep=0\r\n[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
    tree.write(std::string("FactoryDefault/") + mod.name + ".ini",
               std::string("[Main]\r\nLanguage=ENGLISH\r\n") + mod.moduleKeys);
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
    std::vector<int> keys;
    for (QWidget* w : QApplication::allWidgets())
      if (HWND key = platform::windowHandleOf(w); key && groupOf(static_cast<int>(key)) > 0)
        keys.push_back(static_cast<int>(key));
    ASSERT_FALSE(keys.empty());
    key = *std::min_element(keys.begin(), keys.end());
  }
  void TearDown() override {
    clock.release();
    if (app) {
      if (app->IsMeasuring()) {
        event(APLEV_STOP);
        waitIdle();
      }
      platform::pumpFor(300);  // the unit's end event
      app->CloseAll();
      QCoreApplication::sendPostedEvents();
      app.reset();
    }
    platform::setMessageBoxHandler(nullptr);
  }
  int groupOf(int k) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_WINDOW_CHECK, nullptr, k, 0); }
  int event(uint16_t code) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, code, nullptr, key, 0); }
  static bool waitFor(const std::function<bool()>& done) { return pumpUntilDone(done); }
  bool waitIdle() {
    const bool idle = waitFor([&] { return !app->IsMeasuring(); });
    platform::pumpFor(300);  // the module's handling of the end, posted to its windows
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return idle;
  }
  std::string messages() {
    std::lock_guard<std::mutex> guard(boxLock);
    std::string all;
    for (const std::string& b : boxes) all += "[" + b + "]";
    return all;
  }

  FrameClock clock;
  platform::ScopedClock scoped{clock};
  std::mutex boxLock;
  std::vector<std::string> boxes;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
  int key = 0;
};

TEST_P(MonitorStop, KeepsTheLastFrameOfEveryBlockBitForBit) {
  const int group = groupOf(key);
  ASSERT_GT(group, 0);
  if (GetParam().reference) {
    ASSERT_EQ(event(APLEV_REFERENCE), 0) << messages();
    ASSERT_TRUE(waitIdle());
  }
  clock.watch(group);
  ASSERT_EQ(event(APLEV_MONITOR), 0) << messages();
  ASSERT_TRUE(waitFor([&] { return clock.frames() >= 3; })) << clock.frames() << messages();
  clock.arm();
  ASSERT_TRUE(waitFor([&] { return clock.held() || !app->IsMeasuring(); }));
  ASSERT_TRUE(clock.held());
  event(APLEV_STOP);
  clock.release();
  ASSERT_TRUE(waitIdle());
  const Blocks last = clock.last(), now = blocksOf(group);
  ASSERT_TRUE(last.count(BLOCKKIND_SAMPLE));
  const std::vector<double>& sample = last.at(BLOCKKIND_SAMPLE);
  EXPECT_TRUE(std::any_of(sample.begin(), sample.end(), [](double v) { return v != 0.0; }));
  for (const auto& [kind, values] : last) {
    ASSERT_TRUE(now.count(kind)) << kind;
    EXPECT_TRUE(sameBits(Blocks{{kind, values}}, Blocks{{kind, now.at(kind)}})) << "kind " << kind;
  }
  EXPECT_TRUE(sameBits(last, now));
  EXPECT_EQ(messages(), "");
}

INSTANTIATE_TEST_SUITE_P(Modules, MonitorStop,
                         ::testing::Values(Module{"Basix", "Standard", "", false},
                                           Module{"Densimod", "Absorbance", "", true},
                                           Module{"Mirrex", "Reflectance", "", true},
                                           Module{"Chromix", "Color", "ColorMeasType=1\r\n", false}),
                         [](const ::testing::TestParamInfo<Module>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex::test
