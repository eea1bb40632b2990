// The framework's window chores of a module: DestroyUI of one window or of all,
// DestroyWindowUI with its rectangle and close flag, SetupPlugIn refused while a
// measurement runs; and the module's statuses by array index.
#include <QCoreApplication>

#include "window_fixture.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

class WindowUI : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    app.frameworkWindows = true;
  }
  tagSOVMES_DEVICE_STATUS status(HWND key, int unit) {
    tagSOVMES_DEVICE_STATUS s{};
    s.hWnd = key;
    s.nUnit = unit;
    s.nGroup = control(key) ? control(key)->nGroup.load() : -1;
    s.wRole = 1;
    s.wType = 1;
    s.nFrame = -1;
    s.wState = 1;
    return s;
  }
  bool groupExists(int group) {
    tagGROUPINFO info{};
    return app.DataPool().GetGroupInformation(group, &info) != 0;
  }
};

TEST_F(WindowUI, OneWindowGoesWithItsGroupAndRectangle) {
  std::vector<HWND> keys = openWithWindows(2);
  frame(keys[0])->move(30, 40);
  frame(keys[0])->resize(500, 300);
  const int group = control(keys[0])->nGroup;
  ASSERT_GE(group, 0);
  ASSERT_TRUE(groupExists(group));

  RECT rect{-1, -1, -1, -1};
  EXPECT_EQ(app.DestroyWindowUI(0, keys[0], &rect, 0), 1);
  EXPECT_EQ(control(keys[0]), nullptr);
  EXPECT_FALSE(groupExists(group));
  // The window's rectangle in the host view's client coordinates (its frame included).
  EXPECT_EQ(rect.left, 30);
  EXPECT_EQ(rect.top, 40);
  EXPECT_GE(rect.right - rect.left, 500);
  EXPECT_GE(rect.bottom - rect.top, 300);
  // Without the close flag the window stays; the other window and its control are there.
  EXPECT_NE(platform::windowWidget(keys[0]), nullptr);
  EXPECT_NE(control(keys[1]), nullptr);
  // A second time, an unknown number and a call without number or key: nothing.
  EXPECT_EQ(app.DestroyWindowUI(0, keys[0], &rect, 1), 0);
  EXPECT_EQ(app.DestroyWindowUI(99, 0, nullptr, 1), 0);
  EXPECT_EQ(app.DestroyWindowUI(0, 0, nullptr, 1), 0);
  delete platform::windowWidget(keys[0]);
}

TEST_F(WindowUI, TheCloseFlagClosesTheWindowAndTellsTheHost) {
  std::vector<HWND> keys = openWithWindows(2);
  const int number = control(keys[1])->nNumber;
  // By number, null rectangle.
  EXPECT_EQ(app.DestroyWindowUI(number, 0, nullptr, 1), 1);
  EXPECT_EQ(control(keys[1]), nullptr);
  EXPECT_EQ(app.left, std::vector<HWND>{keys[1]});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(platform::windowWidget(keys[1]), nullptr);
  EXPECT_NE(control(keys[0]), nullptr);
}

TEST_F(WindowUI, DestroyUIClosesOneOrEveryWindow) {
  std::vector<HWND> keys = openWithWindows(3);
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER + 1, keys[0], nullptr), 0);
  EXPECT_NE(control(keys[0]), nullptr);
  RECT rect{};
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, keys[0], &rect), 1);
  EXPECT_EQ(control(keys[0]), nullptr);
  EXPECT_GT(rect.right - rect.left, 0);
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, keys[0], &rect), 0);
  // UI id 0: every window, 1 when all went.
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, 0, nullptr), 1);
  EXPECT_TRUE(app.Controls().empty());
  EXPECT_EQ(app.left.size(), 3u);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (HWND key : keys) EXPECT_EQ(platform::windowWidget(key), nullptr);
  // None left: still 1.
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, 0, nullptr), 1);
}

TEST_F(WindowUI, AWindowThatClosesItselfLeavesTheListOnce) {
  std::vector<HWND> keys = openWithWindows(2);
  const int group = control(keys[0])->nGroup;
  frame(keys[0])->close();
  EXPECT_EQ(control(keys[0]), nullptr);
  EXPECT_FALSE(groupExists(group));
  EXPECT_EQ(app.left, std::vector<HWND>{keys[0]});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(platform::windowWidget(keys[0]), nullptr);
}

TEST_F(WindowUI, AMeasuringWindowStays) {
  std::vector<HWND> keys = openWithWindows(2);
  tagSOVMES_DEVICE_STATUS s = status(keys[0], 1);
  ASSERT_EQ(app.Module()->AppendStatusUnchecked(&s), 1);
  EXPECT_EQ(app.DestroyWindowUI(0, keys[0], nullptr, 1), 0);
  // Every window: the first one refuses, so the rest stays too.
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, 0, nullptr), 0);
  EXPECT_NE(control(keys[0]), nullptr);
  EXPECT_NE(control(keys[1]), nullptr);
  app.Module()->ClearStatus();
  control(keys[1])->wMeasureState = 1;
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, keys[1], nullptr), 0);
  control(keys[1])->wMeasureState = 0;
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, 0, nullptr), 1);
}

TEST_F(WindowUI, SetupPlugInIsRefusedWhileMeasuring) {
  std::vector<HWND> keys = openWithWindows(2);
  EXPECT_EQ(app.SetupPlugIn(APLMOD_MODULE_NUMBER, keys[1]), 0);
  EXPECT_EQ(frame(keys[1])->setups, 1);
  EXPECT_EQ(frame(keys[1])->setupParent, nullptr);
  EXPECT_EQ(frame(keys[0])->setups, 0);
  // Another module number, an unknown window: nothing.
  EXPECT_EQ(app.SetupPlugIn(APLMOD_MODULE_NUMBER + 1, keys[1]), 0);
  EXPECT_EQ(app.SetupPlugIn(APLMOD_MODULE_NUMBER, 12345), 0);
  EXPECT_EQ(frame(keys[1])->setups, 1);
  // Any status, of whichever window: no setup.
  tagSOVMES_DEVICE_STATUS s = status(keys[0], 1);
  app.Module()->AppendStatusUnchecked(&s);
  EXPECT_EQ(app.SetupPlugIn(APLMOD_MODULE_NUMBER, keys[1]), 0);
  EXPECT_EQ(frame(keys[1])->setups, 1);
  app.Module()->ClearStatus();
}

TEST_F(WindowUI, StatusesByIndex) {
  std::vector<HWND> keys = openWithWindows(1);
  CSovMesModule* m = app.Module();
  tagSOVMES_DEVICE_STATUS a = status(keys[0], 1), b = status(keys[0], 2), out{};
  EXPECT_EQ(m->AppendStatusUnchecked(nullptr), 0);
  ASSERT_EQ(m->AppendStatusUnchecked(&a), 1);
  ASSERT_EQ(m->AppendStatusUnchecked(&b), 1);
  ASSERT_EQ(m->AppendStatusUnchecked(&a), 1);  // no unit check
  EXPECT_EQ(m->GetStatusCount(), 3);
  EXPECT_EQ(m->GetStatusAtIndex(1, &out), 1);
  EXPECT_EQ(out.nUnit, 2);
  EXPECT_EQ(m->GetStatusAtIndex(3, &out), 0);
  EXPECT_EQ(m->GetStatusAtIndex(-1, &out), 0);
  EXPECT_EQ(m->GetStatusAtIndex(0, nullptr), 0);
  b.wState = 2;
  EXPECT_EQ(m->SetStatusAtIndex(1, &b), 1);
  EXPECT_EQ(m->SetStatusAtIndex(3, &b), 0);
  EXPECT_EQ(m->GetStatusAtIndex(1, &out), 1);
  EXPECT_EQ(out.wState, 2);
  EXPECT_EQ(m->RemoveStatusesOfUnit(1), 1);
  EXPECT_EQ(m->GetStatusCount(), 1);
  EXPECT_EQ(m->GetStatusAtIndex(0, &out), 1);
  EXPECT_EQ(out.nUnit, 2);
  m->ClearStatus();
}

}  // namespace
}  // namespace orvex::test
