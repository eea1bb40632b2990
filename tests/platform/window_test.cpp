#include "platform/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/handles.h"

namespace {

namespace plat = orvex::platform;

QApplication& app() {
  static int argc = 1;
  static char name[] = "test_platform";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    widget = std::make_unique<QWidget>();
    hwnd = plat::registerWindow(widget.get(), [this](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg == plat::WM_TIMER) {
        ++ticks;
        return 0;
      }
      lastThread = std::this_thread::get_id();
      lastMsg = msg;
      ++received;
      return static_cast<LRESULT>(w + static_cast<WPARAM>(l));
    });
    ASSERT_NE(hwnd, 0u);
  }

  std::unique_ptr<QWidget> widget;
  HWND hwnd = 0;
  std::atomic<int> received{0}, ticks{0};
  std::atomic<UINT> lastMsg{0};
  std::thread::id lastThread;
};

TEST_F(Window, HandlesNameTheirWidgets) {
  EXPECT_TRUE(plat::isWindow(hwnd));
  EXPECT_EQ(plat::windowWidget(hwnd), widget.get());
  EXPECT_EQ(plat::windowHandleOf(widget.get()), hwnd);
  // Registering again keeps the handle.
  EXPECT_EQ(plat::registerWindow(widget.get(), [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 7; }), hwnd);
  EXPECT_EQ(plat::sendMessage(hwnd, plat::WM_USER, 0, 0), 7);
  QWidget other;
  HWND second = plat::registerWindow(&other, nullptr);
  EXPECT_NE(second, hwnd);
  widget.reset();  // the handle goes with its widget
  EXPECT_FALSE(plat::isWindow(hwnd));
  EXPECT_EQ(plat::sendMessage(hwnd, plat::WM_USER, 1, 2), 0);
  EXPECT_FALSE(plat::postMessage(hwnd, plat::WM_USER, 1, 2));
  EXPECT_FALSE(plat::isHandle(hwnd, plat::HandleKind::Window));
}

TEST_F(Window, SendOnTheOwnThreadCallsDirectly) {
  EXPECT_EQ(plat::sendMessage(hwnd, plat::WM_USER + 1, 40, 2), 42);
  EXPECT_EQ(received, 1);  // no event loop ran: the call was direct
  EXPECT_EQ(lastThread, std::this_thread::get_id());
}

TEST_F(Window, PostedMessagesArriveOnTheWindowThread) {
  std::thread worker([&] { EXPECT_TRUE(plat::postMessage(hwnd, plat::WM_USER + 2, 1, 1)); });
  worker.join();
  EXPECT_EQ(received, 0);  // queued until the thread dispatches
  EXPECT_TRUE(plat::pumpUntil([&] { return received == 1; }, 5000));
  EXPECT_EQ(lastMsg, plat::WM_USER + 2);
  EXPECT_EQ(lastThread, std::this_thread::get_id());
}

TEST_F(Window, WorkerSendWhileTheUiThreadWaitsForIt) {
  std::atomic<bool> finished{false};
  LRESULT answer = 0;
  std::thread worker([&] {
    answer = plat::sendMessage(hwnd, plat::WM_USER + 3, 100, 23);
    finished = true;
  });
  // The user-interface thread waits for the worker and answers its send meanwhile.
  EXPECT_TRUE(plat::pumpUntil([&] { return finished.load(); }, 10000));
  worker.join();
  EXPECT_EQ(answer, 123);
  EXPECT_EQ(lastThread, std::this_thread::get_id());
}

TEST_F(Window, SendToAWindowThatGoesAwayAnswersZero) {
  std::atomic<bool> started{false};
  LRESULT answer = -1;
  std::thread worker([&] {
    started = true;
    answer = plat::sendMessage(hwnd, plat::WM_USER + 4, 5, 5);
  });
  while (!started) std::this_thread::yield();
  // Give the send time to be queued, then destroy the window without dispatching.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  widget.reset();
  worker.join();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(received, 0);
}

TEST_F(Window, TimersTickUntilKilled) {
  EXPECT_EQ(plat::setTimer(hwnd, 7, 5), 7u);
  EXPECT_TRUE(plat::pumpUntil([&] { return ticks >= 3; }, 5000));
  EXPECT_TRUE(plat::killTimer(hwnd, 7));
  int seen = ticks;
  plat::pumpFor(30);
  EXPECT_EQ(ticks, seen);
  EXPECT_FALSE(plat::killTimer(hwnd, 7));
  EXPECT_EQ(plat::setTimer(0, 1, 5), 0u);
}

TEST_F(Window, CallsReachTheUiThread) {
  std::thread::id ran;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    plat::callOnUiThread([&] { ran = std::this_thread::get_id(); });
    done = true;
  });
  EXPECT_TRUE(plat::pumpUntil([&] { return done.load(); }, 10000));
  worker.join();
  EXPECT_EQ(ran, std::this_thread::get_id());
  EXPECT_TRUE(plat::isUiThread());
  int posted = 0;
  plat::postToUiThread([&] { ++posted; });
  EXPECT_TRUE(plat::pumpUntil([&] { return posted == 1; }, 5000));
}

// The default rectangle of a new overlapped window: three quarters of the work area, each
// next window one caption height right and down, back to the corner before it would leave it.
TEST(DefaultWindowRect, ThreeQuartersOfTheAreaCascadedByTheCaption) {
  const QRect area(0, 40, 1920, 1040);
  struct Case {
    int index;
    QRect expected;
  } cases[] = {{0, QRect(0, 40, 1440, 780)},
               {1, QRect(25, 65, 1440, 780)},
               {2, QRect(50, 90, 1440, 780)},
               {10, QRect(250, 290, 1440, 780)},
               {11, QRect(0, 40, 1440, 780)},  // 260 px of room below: ten steps, then the corner
               {12, QRect(25, 65, 1440, 780)}};
  for (const Case& c : cases) EXPECT_EQ(plat::cascadedRect(area, c.index, 25), c.expected) << c.index;
  // No room: every window at the corner.
  EXPECT_EQ(plat::cascadedRect(QRect(0, 0, 8, 8), 3, 25), QRect(0, 0, 6, 6));
}

TEST_F(Window, DefaultRectanglesCascadePerParent) {
  QWidget view, other;
  const QRect first = plat::defaultChildRect(&view);
  const QRect second = plat::defaultChildRect(&view);
  EXPECT_EQ(first.topLeft(), QPoint(0, 0));
  EXPECT_EQ(first.size(), second.size());
  EXPECT_GT(second.x(), first.x());
  EXPECT_EQ(second.x() - first.x(), second.y() - first.y());
  // Another parent starts at its own corner; the screen rectangle is on the work area.
  EXPECT_EQ(plat::defaultChildRect(&other).topLeft(), QPoint(0, 0));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect top = plat::defaultWindowRect(&other);
  EXPECT_EQ(top.size(), QSize(area.width() * 3 / 4, area.height() * 3 / 4));
  EXPECT_EQ(top.topLeft() - area.topLeft(), second.topLeft() - first.topLeft());
}

}  // namespace
