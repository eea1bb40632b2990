// The basic modules in this process over a fake host: units with point, repeat and
// exposure counts, a start that records its items, spectrum files by path, recorded saves;
// the module's real measurement windows (offscreen).
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "modules/basic/common/app.h"
#include "platform/binding.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"
#include "support/host_callback.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace orvex::test {

struct BasicHost : HostCallback<BasicHost> {
  int units = 2;
  int points = 5;
  int repeat = 1;
  int exposure = 1;
  int startAnswer = 0;
  std::mutex lock;
  std::vector<tagSOVMES_MEASURE_ITEM> startItems;
  int startCode = 0;
  std::vector<std::string> saves;  // "path:group:mask"
  struct File {
    std::vector<double> x, y;
  };
  std::map<std::string, File> files;
  std::map<int, std::vector<double>> acquisitions;  // unit -> spectrum of OPMCMD_ACQUIRE_MEASUREMENT

  int answer(uint16_t code, void* data, int p1, int p2) {
    framework::CSovBaseApp* app = framework::GetSovBaseApp();
    switch (code) {
      case OPMCMD_FILE_SAMPLENAME: return copy("Run", data, p1);
      case OPMCMD_FILE_DEFAULTDIR: return copy("/data", data, p1);
      case OPMCMD_DEVICE_COUNT: return units;
      case OPMCMD_DEVICE_NAME: return copy("Unit " + std::to_string(p2), data, p1);
      case OPMCMD_PARAM_CHANNEL: return points;
      case OPMCMD_PARAM_GETCOUNT: return repeat;
      case OPMCMD_PARAM_SETCOUNT: return p2;
      case OPMCMD_PARAM_GETEXPOTIME: return exposure;
      case OPMCMD_IMAGE_PARAMETERS: return copy("Exposure 1 ms", data, p1);
      case OPMCMD_TYPE_SNAP:
      case OPMCMD_TYPE_LIVE: {
        startCode = code;
        auto* items = static_cast<const tagSOVMES_MEASURE_ITEM*>(data);
        startItems.assign(items, items + p1);
        return startAnswer;
      }
      case OPMCMD_ACQUIRE_MEASUREMENT: {
        auto it = acquisitions.find(p2);
        if (it == acquisitions.end() || !data) return -1;
        std::memcpy(data, it->second.data(), it->second.size() * sizeof(double));
        return 0;
      }
      case OPMCMD_MEMORY_FROMFILE: {
        auto it = files.find(static_cast<const char*>(data));
        if (it == files.end()) return 0;
        tagGROUPINFO info{};
        info.wPoints = static_cast<uint16_t>(it->second.y.size());
        info.wSampleCount = 1;
        auto& pool = app->DataPool();
        if (!pool.AllocGroup(p1, &info)) return 0;
        int bytes = static_cast<int>(it->second.y.size() * sizeof(double));
        pool.SetGroupData(p1, GROUPITEM_XAXIS, it->second.x.data(), bytes);
        std::memcpy(pool.GetBlockDataPtr(p1, 0, BLOCKKIND_SAMPLE), it->second.y.data(), static_cast<size_t>(bytes));
        return 1;
      }
      case OPMCMD_MEMORY_TOFILE: {
        std::lock_guard<std::mutex> g(lock);
        saves.push_back(std::string(static_cast<const char*>(data)) + ":" + std::to_string(p1) + ":" + std::to_string(p2));
        return 1;
      }
      default: return 0;
    }
  }
};

// The application with the tests' ini path.
template <typename App>
class TestBasicApp : public App {
 public:
  void UseIni(const std::string& ini) { this->SetIniPaths(ini, ""); }
};

template <typename App>
class BasicFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(InitialiseDataPool());
    BasicHost::current() = &host;
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      messages += text + "\n";
      return messageAnswer;
    });
    app.UseIni(folder.file("Basic.ini"));
    parent = new QWidget;
    parent->resize(1000, 800);
    parentKey = platform::registerWindow(parent, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
  }
  void TearDown() override {
    if (app.Module() && app.Module()->nModuleNumber > 0) {
      app.Module()->ClearStatus();
      for (auto* c : app.Controls()) c->wMeasureState = 0;
      app.CloseModule(APLMOD_MODULE_NUMBER);
    }
    platform::unregisterWindow(parentKey);
    delete parent;
    platform::setMessageBoxHandler({});
    BasicHost::current() = nullptr;
  }
  int open() {
    tagSOVMES_OPENMODULE record{1, parentKey, &BasicHost::proc};
    return app.OpenModule(&record);
  }
  std::vector<HWND> openWithWindows(int count) {
    EXPECT_EQ(open(), APLMOD_MODULE_NUMBER);
    std::vector<HWND> keys;
    for (int i = 1; i <= count; ++i) {
      HWND key = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
      EXPECT_NE(key, 0u);
      app.SetMesLogUnitID(APLMOD_MODULE_NUMBER, key, i);
      keys.push_back(key);
    }
    return keys;
  }
  basic::CBasicControl* control(HWND key) { return app.BasicControl(key); }
  int event(uint16_t code, void* data, int p1, int p2 = 0) { return app.DoEventAction(APLMOD_MODULE_NUMBER, code, data, p1, p2); }
  void deliver(int group, int frame, int kind, const std::vector<double>& values) {
    double* b = app.DataPool().GetBlockDataPtr(group, frame, kind);
    ASSERT_NE(b, nullptr);
    std::memcpy(b, values.data(), values.size() * sizeof(double));
  }
  void drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  BasicHost host;
  TempFolder folder;
  TestBasicApp<App> app;
  QWidget* parent = nullptr;
  HWND parentKey = 0;
  std::string messages;
  int messageAnswer = platform::IDOK;
};

}  // namespace orvex::test
