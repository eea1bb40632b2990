// The measurement windows of the window test module in the host's main frame: each one in
// an MDI child frame of the host's view with its title, activated through the Window menu
// (the window tells the host it has the focus) and closed by its close box; a picture of
// the main frame with both windows.
#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <cstdlib>

#include "host/frame/dialogs.h"
#include "host/frame/frame.h"
#include "host_fixture.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

using host::frame::CMainFrame;
using host::frame::CSplashWindow;

void pump() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

class MdiHost : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.addLibrary(TEST_MODULE_DIR, "libTestDevice.so");
    tree.addLibrary(WIN_MODULE_DIR, "libTestWinModule.so");
    for (const char* lib : {"libDatapool.so", "libPlotline.so"}) tree.addLibrary(ORVEX_BIN, lib);
    tree.writeFactoryIni(
        "[About]\r\nSoftwareName=Orvex Test\r\nProductNumber=Version 3.0.0\r\n"
        "[ORVEX_DEVICE]\r\nTest Device=TestDevice.dll\r\n"
        "[ORVEX_APPLICATION]\r\nWindow Module=TestWinModule.dll\r\n"
        "[ApplicationEx]\r\nStartApplication=0\r\n[Main]\r\nMonitorStart=FALSE\r\nFileType=1\r\nLanguage=ENGLISH\r\n");
    tree.write("FactoryDefault/libTestDevice.ini", "[Main]\r\nIds=1,2\r\n");
    tree.write("FactoryDefault/TestWinModule.ini", "[Main]\r\nLanguage=ENGLISH\r\n");
    tree.write("Setting/Setting.mng", "[Selected setting]\r\nStartWaitTime=0\r\n");
    frame = std::make_unique<CMainFrame>();
    app = std::make_unique<host::COrvexApp>(*frame, tree.exe());
    frame->setApp(app.get());
    frame->answerBox = [this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return host::IDOK;
    };
    frame->splashShown = [](CSplashWindow& splash) { platform::sendMessage(splash.handle(), platform::WM_TIMER, 101, 0); };
    ASSERT_TRUE(app->InitInstance());
    frame->afterStart();
    frame->show();
    frame->endSplash();
    pump();
  }
  void TearDown() override {
    if (app) app->CloseAll();
    frame.reset();
    EXPECT_TRUE(boxes.empty()) << boxes[0];
  }
  InstallTree tree;
  std::unique_ptr<CMainFrame> frame;
  std::unique_ptr<host::COrvexApp> app;
  std::vector<std::string> boxes;
};

TEST_F(MdiHost, WindowsAreMdiChildrenOfTheHostsView) {
  ASSERT_EQ(frame->windowTable().size(), 2u);
  HWND first = frame->windowTable()[0].window, second = frame->windowTable()[1].window;
  auto frameOf = [](HWND h) { return qobject_cast<QMdiSubWindow*>(platform::placedWidget(platform::windowWidget(h))); };
  QMdiSubWindow* f1 = frameOf(first);
  QMdiSubWindow* f2 = frameOf(second);
  ASSERT_TRUE(f1 && f2);
  EXPECT_EQ(f1->windowTitle().toStdString(), "[Test]");
  EXPECT_TRUE(f1->windowFlags() & Qt::WindowCloseButtonHint);
  // The Window menu activates a window; the window tells the host it has the focus.
  frame->OnCommand(8001);
  pump();
  EXPECT_EQ(frame->focusedModuleWindow(), first);
  frame->OnCommand(8002);
  pump();
  EXPECT_EQ(frame->focusedModuleWindow(), second);
  // A picture of the main frame with both windows, tiled.
  frame->resize(1100, 800);
  frame->view()->tileSubWindows();
  pump();
  QImage image = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const char* out = std::getenv("ORVEX_WINDOW_PICTURE");
  image.save(out ? out : "/tmp/window_mdi_host.png");
  EXPECT_FALSE(image.isNull());
  // The close box hands the window back to the module, which destroys it.
  f1->close();
  pump();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame->windowTable().size(), 1u);
  EXPECT_FALSE(platform::isWindow(first));
}

}  // namespace
}  // namespace orvex::test
