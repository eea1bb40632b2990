// Glowmod, the PL/EL build of the colour module: as the host loads it (its texts, filter,
// capabilities, hidden windows, the comparison events 523, 524, 2304 and 4096 over its
// "QUA" comparison), and its flow over the test host (every run compared once, whatever the
// data bar says; the events refused without a comparison group or a window).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include "colour_fixture.h"
#include "platform/binding.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

struct DialogAnswers {
  explicit DialogAnswers(std::optional<std::string> answer) {
    platform::setFileDialogHandler([this, answer](const platform::FileDialogRequest& r) {
      requests.push_back(r);
      return answer;
    });
  }
  ~DialogAnswers() { platform::setFileDialogHandler({}); }
  std::vector<platform::FileDialogRequest> requests;
};

TEST(GlowmodModule, LoadsWithItsTextsAndAnswersItsEvents) {
  qtApp();
  ASSERT_TRUE(InitialiseDataPool());
  ModuleHost host;
  std::string folder = platform::moduleFolderOf(reinterpret_cast<const void*>(&ModuleHost::proc));
  auto lib = platform::Library::load(folder, "Glowmod.dll");
  ASSERT_TRUE(lib);
  char text[260] = {};
  auto version = lib->entryAs<int (*)(char*, int)>("AplMod_GetDLLVersion");
  auto date = lib->entryAs<int (*)(char*, int)>("AplMod_GetDLLDate");
  auto iniPath = lib->entryAs<int (*)(char*, int)>("AplMod_GetIniPath");
  auto open = lib->entryAs<int (*)(const tagSOVMES_OPENMODULE*)>("AplMod_OpenModule");
  auto createUI = lib->entryAs<int (*)(int, int, int)>("AplMod_CreateUI");
  auto event = lib->entryAs<int (*)(int, uint16_t, void*, int, int)>("AplMod_DoEventAction");
  auto close = lib->entryAs<int (*)(int)>("AplMod_CloseModule");
  ASSERT_TRUE(version && date && iniPath && open && createUI && event && close);
  version(text, sizeof text);
  EXPECT_STREQ(text, "1.0.0.0");
  date(text, sizeof text);
  EXPECT_STREQ(text, "Oct 17 2005");
  ASSERT_GT(iniPath(text, sizeof text), 0);
  EXPECT_EQ(std::string(platform::fileNamePart(text)), "Glowmod.ini");
  tagSOVMES_OPENMODULE record{1, 0, &ModuleHost::proc};
  ASSERT_EQ(open(&record), APLMOD_MODULE_NUMBER);
  for (uint16_t e : {APLEV_CAN_MEASURE, APLEV_CAN_MONITOR, APLEV_CAN_REFERENCE, APLEV_CAN_TABLE})
    EXPECT_EQ(event(APLMOD_MODULE_NUMBER, e, nullptr, 0, 0), 1) << e;
  char filter[64] = {};
  EXPECT_GT(event(APLMOD_MODULE_NUMBER, APLEV_FILE_FILTER, filter, sizeof filter, 0), 0);
  EXPECT_STREQ(filter, "SOV Color type ( *.PLEL )|*.plel|");
  // The window is made hidden: the host's view shows it.
  const int key = createUI(APLMOD_MODULE_NUMBER, 0, 0);
  ASSERT_NE(key, 0);
  ASSERT_NE(platform::windowWidget(static_cast<HWND>(key)), nullptr);
  EXPECT_FALSE(platform::windowWidget(static_cast<HWND>(key))->isVisible());
  {
    // Cancel: 523 answers 0, 524 -1; both dialogs open with their filters and extensions.
    DialogAnswers cancel(std::nullopt);
    EXPECT_EQ(event(APLMOD_MODULE_NUMBER, APLEV_LOAD_COMPARISON, nullptr, 0, 0), 0);
    EXPECT_EQ(event(APLMOD_MODULE_NUMBER, APLEV_EXTRA_COMMAND, nullptr, 0, 0), -1);
    ASSERT_EQ(cancel.requests.size(), 2u);
    EXPECT_EQ(cancel.requests[0].filter, "SOV ComparisonAnalysis type ( *.cmp )|*.cmp|");
    EXPECT_EQ(cancel.requests[0].defaultExtension, "cmp");
    EXPECT_EQ(cancel.requests[1].filter, "SOV QuantumYield type (*.QUA)|*.qua|");
    EXPECT_EQ(cancel.requests[1].defaultExtension, "qua");
    EXPECT_TRUE(cancel.requests[1].open);
    EXPECT_TRUE(cancel.requests[1].fileName.empty());
    EXPECT_EQ(cancel.requests[1].flags, platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT);
  }
  TempFolder dir;
  // 2304 of an empty comparison writes nothing; 4096 without a window is refused, with one
  // clears (0), with the window closed as with it open.
  const std::string set = dir.file("set.QUA");
  EXPECT_EQ(event(APLMOD_MODULE_NUMBER, 2304, const_cast<char*>(set.c_str()), key, 0), -1);
  EXPECT_FALSE(std::ifstream(set).good());
  EXPECT_EQ(event(APLMOD_MODULE_NUMBER, 4096, nullptr, 0, 0), -1);
  EXPECT_EQ(event(APLMOD_MODULE_NUMBER, 4096, nullptr, key, 0), 0);
  EXPECT_EQ(event(APLMOD_MODULE_NUMBER, APLEV_OPEN_COMPARISON, nullptr, 1, 0), 0);
  EXPECT_EQ(event(APLMOD_MODULE_NUMBER, 4096, nullptr, key, 0), 0);
  {
    // A set that is refused answers -1; a good one 0.
    const std::string bad = dir.file("bad.QUA"), good = dir.file("good.QUA");
    std::ofstream(bad) << "COL\r\n1.00\r\n";
    std::ofstream(good, std::ios::binary) << "QUA\r\n1.00\r\n1\t2\t1\t1\t0\t1\t400\t401\t400\t401\tc\t\r\n\t\tref\t\r\n"
                                             "Wavelength\tref\t\r\n400.0\t1.5\t\r\n401.0\t2.5\t\r\n";
    DialogAnswers refused(bad);
    EXPECT_EQ(event(APLMOD_MODULE_NUMBER, APLEV_EXTRA_COMMAND, nullptr, 0, 0), -1);
    DialogAnswers loads(good);
    EXPECT_EQ(event(APLMOD_MODULE_NUMBER, APLEV_EXTRA_COMMAND, nullptr, 0, 0), 0);
    // Now the comparison holds the set: 2304 writes it again.
    EXPECT_EQ(event(APLMOD_MODULE_NUMBER, 2304, const_cast<char*>(set.c_str()), key, 0), 0);
    EXPECT_TRUE(std::ifstream(set).good());
  }
  EXPECT_EQ(close(APLMOD_MODULE_NUMBER), 1);
}

class GlowmodFlow : public ColourFixture {
 protected:
  GlowmodFlow() : ColourFixture(GlowmodProfile()) {}
  std::vector<double> ramp(double base) {
    std::vector<double> v(static_cast<size_t>(host.units[0].points));
    for (size_t i = 0; i < v.size(); ++i) v[i] = base + 0.5 * static_cast<double>(i);
    return v;
  }
  void runUnit(int unit, int frames, double base) {
    for (int b = 0; b < frames; ++b) EXPECT_EQ(host.frame(unit, b, ramp(base + b)), 0);
    EXPECT_EQ(host.end(unit), 0);
  }
};

TEST_F(GlowmodFlow, EveryRunIsComparedOnceWhateverTheDataBarSays) {
  std::vector<HWND> keys = openWithWindows(1);
  CChromixControl* c = control(keys[0]);
  window(keys[0])->sendToComparison = false;
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[0])), 0);
  std::thread([&] { runUnit(1, 3, 10); }).join();
  drain();
  ASSERT_EQ(FakeComparison::log().size(), 1u);
  EXPECT_EQ(FakeComparison::log()[0], std::to_string(c->nGroup) + ":0:3");
  // Two partnered units (a stored measurement type 2): still one entry, at the sample's end.
  app.Settings()->ColorMeasType = 2;
  c->SetSecondUnit(2);
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[0])), 0);
  std::thread sample([&] { runUnit(1, 3, 10); });
  std::thread reference([&] { runUnit(2, 3, 40); });
  sample.join();
  reference.join();
  drain();
  EXPECT_EQ(FakeComparison::log().size(), 2u);
  EXPECT_EQ(host.refusedEvents(), "");
}

TEST_F(GlowmodFlow, ComparisonEventsNeedAGroupAndAWindow) {
  std::vector<HWND> keys = openWithWindows(1);
  // The fake comparison has no group.
  char path[] = "/nonexistent/x.QUA";
  EXPECT_EQ(event(2304, path, static_cast<int>(keys[0])), -1);
  EXPECT_EQ(event(4096, nullptr, static_cast<int>(keys[0])), -1);
}

}  // namespace
}  // namespace orvex::test
