// Shared pieces of the device module's tests: a simulated detector that records every
// command it receives, a recorder of the host call-backs and message boxes, and a fixture
// that runs the application object in a private folder on a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "device/control_binding.h"
#include "device/detcore_app.h"
#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "support/temp_folder.h"

namespace orvex::device::test {

class RecordingDummy : public DUMMY {
 public:
  struct Sent {
    int index;
    std::vector<uint8_t> bytes;  // the record as handed in
  };
  uint16_t SendParameter(int index, tagUNITPARAMETER* r) override {
    if (r) sent.push_back({index, bytesOf(r)});
    return failSends ? failStatus : DUMMY::SendParameter(index, r);
  }
  uint16_t SendParameterB(int index, tagUNITPARAMETERB* r) override {
    if (r) sentB.push_back({index, bytesOf(r)});
    return failSends ? failStatus : DUMMY::SendParameterB(index, r);
  }
  template <typename T>
  static std::vector<uint8_t> bytesOf(const T* r) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(r);
    return std::vector<uint8_t>(p, p + sizeof(T));
  }
  std::vector<Sent> sent, sentB;
  bool failSends = false;
  uint16_t failStatus = 4;
};

// What the host received, in order.
struct CallbackLog {
  struct Entry {
    char kind;  // 'm' message, 'd' data event
    int code, a, b;
  };
  std::mutex mutex;
  std::vector<Entry> entries;
  std::vector<std::string> boxes;

  static CallbackLog& get() {
    static CallbackLog log;
    return log;
  }
  void clear() {
    std::lock_guard lock(mutex);
    entries.clear();
    boxes.clear();
  }
  // Clears the log and answers every message box with answer, keeping its text.
  void recordMessageBoxes(const int* answer = nullptr) {
    clear();
    static const int* reply;
    reply = answer;
    platform::setMessageBoxHandler([](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard lock(get().mutex);
      get().boxes.push_back(text);
      return reply ? *reply : platform::IDOK;
    });
  }
  static int onMessage(HINSTANCE, int msg, void*, int p1, int p2) {
    std::lock_guard lock(get().mutex);
    get().entries.push_back({'m', msg, p1, p2});
    return 0;
  }
  static int onData(HINSTANCE, int event, int channel, int index, void*) {
    std::lock_guard lock(get().mutex);
    get().entries.push_back({'d', event, channel, index});
    return 0;
  }
  static tagDEVOPENINFO openInfo() {
    tagDEVOPENINFO info{};
    info.size = sizeof(info);
    info.msgProc = &onMessage;
    info.dataProc = &onData;
    return info;
  }
};

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CallbackLog::get().recordMessageBoxes(&answer);
  }
  void TearDown() override {
    app.reset();
    platform::setMessageBoxHandler(nullptr);
  }
  std::string ini() const { return dir.file("Detcore.ini"); }
  void writeIni(const std::string& text) const { dir.write("Detcore.ini", text); }
  // The application object over this folder; with a recording simulator when asked.
  CDetcoreApp& makeApp(bool recording = false) {
    app = std::make_unique<CDetcoreApp>(dir.path() + "/", "Detcore", 77);
    app->exeFolder = dir.path() + "/";
    if (recording) {
      auto d = std::make_unique<RecordingDummy>();
      dummy = d.get();
      app->setBinding(std::move(d));
    }
    return *app;
  }
  std::vector<std::string> boxes() {
    std::lock_guard lock(CallbackLog::get().mutex);
    return CallbackLog::get().boxes;
  }

  static inline int answer = platform::IDOK;
  platform::ManualClock clock{1000};
  platform::ScopedClock useClock{clock};
  orvex::test::TempFolder dir;
  std::unique_ptr<CDetcoreApp> app;
  RecordingDummy* dummy = nullptr;
};

}  // namespace orvex::device::test
