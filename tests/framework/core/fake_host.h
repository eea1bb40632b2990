// The host's command call-back for the in-process tests: units with names, point and
// repeat counts, a start that answers as told, recorded items, synchronous acquisitions
// and file loads that fill a group with a given spectrum.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/core/sovbaseapp.h"
#include "platform/dialogs/message_box.h"
#include "support/host_callback.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "test_app.h"

namespace orvex::test {

// Answers a measurement module's commands inside the test process. Commands arrive in answer,
// which logs the code, then replies from fields the test set beforehand or keeps the arguments for
// later checks. The fixture makes its host current before it prepares the app, and hands over the
// call-back when it opens the module. File loads write into the app's own data pool.
struct FakeHost : HostCallback<FakeHost> {
  int units = 2;
  int points = 8;
  int repeat = 3;
  std::string sample = "Run";
  std::string folder = "/data/";
  int startAnswer = 0;
  // Sampled inside the start command, so a test can see whether statuses existed before the host
  // was asked; -1 means no start arrived.
  int statusesAtStart = -1;
  std::string calls;  // "code;" in order
  std::string params;  // "code:value1:value2;" of the parameter codes 700 to 709
  int printFlagDuringCall = -1;
  std::vector<tagSOVMES_MEASURE_ITEM> startItems, stopItems;
  int startCode = 0;
  std::map<int, std::vector<double>> acquisitions;
  std::map<int, int> pointsOf;  // overrides points per unit
  // Files the host loads (608): path -> spectrum (x 0..n-1 + 500).
  std::map<std::string, std::vector<double>> files;
  int savedGroup = 0, savedMask = -1, saveAnswer = 1;
  std::string savedPath;

  // The code is logged before the switch, so commands that fall to the default and return 0 appear
  // in calls too.
  int answer(uint16_t code, void* data, int p1, int p2) {
    calls += std::to_string(code) + ";";
    framework::CSovBaseApp* app = framework::GetSovBaseApp();
    if (code >= OPMCMD_PARAM_CHANNEL && code <= OPMCMD_PARAM_CHECKINTERVAL)
      params += std::to_string(code) + ":" + std::to_string(p1) + ":" + std::to_string(p2) + ";";
    switch (code) {
      case OPMCMD_PRINT: printFlagDuringCall = app->bComparisonPrint; return 0;
      case OPMCMD_FILE_SAMPLENAME: return copy(sample, data, p1);
      case OPMCMD_FILE_DEFAULTDIR: return copy(folder, data, p1);
      case OPMCMD_DEVICE_COUNT: return units;
      // Only a buffer size of exactly 64 gets a name, such as "Unit 2" for p2 = 2; another size
      // yields 0.
      case OPMCMD_DEVICE_NAME: return p1 == 64 ? copy("Unit " + std::to_string(p2), data, p1) : 0;
      // Tests with count first, because operator[] alone would insert a zero for an unlisted unit
      // and hide the default in points.
      case OPMCMD_PARAM_CHANNEL: return pointsOf.count(p1) ? pointsOf[p1] : points;
      case OPMCMD_PARAM_GETCOUNT: return repeat;
      case OPMCMD_PARAM_SETCOUNT: return p2;
      case OPMCMD_TYPE_SNAP:
      case OPMCMD_TYPE_LIVE: {
        startCode = code;
        auto* items = static_cast<const tagSOVMES_MEASURE_ITEM*>(data);
        startItems.assign(items, items + p1);
        statusesAtStart = app->Module()->GetStatusCount();
        return startAnswer;
      }
      case OPMCMD_TYPE_ABORT: {
        auto* items = static_cast<const tagSOVMES_MEASURE_ITEM*>(data);
        stopItems.assign(items, items + p1);
        return 0;
      }
      case OPMCMD_ACQUIRE_MEASUREMENT: {
        auto it = acquisitions.find(p2);
        if (it == acquisitions.end()) return 5;
        // The vector's length alone sets the size: 8 values write 64 bytes, which the caller's
        // buffer must hold.
        std::memcpy(data, it->second.data(), it->second.size() * sizeof(double));
        return 0;
      }
      case OPMCMD_MEMORY_FROMFILE: {
        auto it = files.find(static_cast<const char*>(data));
        if (it == files.end()) return 0;
        const std::vector<double>& y = it->second;
        tagGROUPINFO info{};
        info.wPoints = static_cast<uint16_t>(y.size());
        (p2 == 2 ? info.wReferenceCount : info.wSampleCount) = 2;
        auto& pool = app->DataPool();
        if (!pool.AllocGroup(p1, &info)) return 0;
        std::vector<double> x(y.size());
        for (size_t i = 0; i < x.size(); ++i) x[i] = 500.0 + static_cast<double>(i);
        int bytes = static_cast<int>(y.size() * sizeof(double));
        pool.SetGroupData(p1, GROUPITEM_XAXIS, x.data(), bytes);
        // Stored twice to match the block count of 2 given to AllocGroup; p2 == 2 selects the
        // reference kind for both.
        pool.SetBlockData(p1, -1, y.data(), bytes, p2 == 2 ? BLOCKKIND_REFERENCE : BLOCKKIND_SAMPLE);
        pool.SetBlockData(p1, -1, y.data(), bytes, p2 == 2 ? BLOCKKIND_REFERENCE : BLOCKKIND_SAMPLE);
        return 1;
      }
      case OPMCMD_MEMORY_TOFILE:
        savedPath = static_cast<const char*>(data);
        savedGroup = p1;
        savedMask = p2;
        return saveAnswer;
      default: return 0;
    }
  }
};

// An open test module in this process with the fake host, its ini in a private folder.
class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    FakeHost::current() = &host;
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      messages += text + "\n";
      return platform::IDOK;
    });
    // A test must fill factory before this runs, for instance in a derived constructor; left
    // empty, no factory file is written and the path is empty.
    app.UseIni(folder.file("TestFw.ini"), factory.empty() ? std::string() : folder.write("FactoryDefault/TestFw.ini", factory));
  }
  void TearDown() override {
    // Closes while the host is still current, so a command sent during closing can be answered.
    if (app.Module() && app.Module()->nModuleNumber > 0) app.CloseModule(APLMOD_MODULE_NUMBER);
    platform::setMessageBoxHandler({});
    FakeHost::current() = nullptr;
  }
  int open() {
    tagSOVMES_OPENMODULE record{1, view, &FakeHost::proc};
    return app.OpenModule(&record);
  }
  // Opens, makes one window per unit and gives each its unit.
  std::vector<HWND> openWithWindows(int count) {
    EXPECT_EQ(open(), APLMOD_MODULE_NUMBER);
    std::vector<HWND> keys;
    // Units count from 1, so keys[0] belongs to unit 1 and keys[1] to unit 2.
    for (int i = 1; i <= count; ++i) {
      HWND key = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
      app.SetMesLogUnitID(APLMOD_MODULE_NUMBER, key, i);
      keys.push_back(key);
    }
    return keys;
  }
  framework::CSovMesControl* control(HWND key) { return app.FindControl(0, key); }

  std::string factory;
  FakeHost host;
  TempFolder folder;
  // Declared after host and folder, so it is destroyed before them.
  TestApp app;
  HWND view = 0;
  std::string messages;
};

}  // namespace orvex::test
