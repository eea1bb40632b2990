// The host with its windows in an install tree, started as the program starts it: every
// message box of the main frame answered with OK and noted, the splash ended at its first
// tick, the frame shown (maximised when asked) after the start.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/frame/dialogs.h"
#include "host/frame/frame.h"
#include "host_fixture.h"
#include "platform/window.h"

namespace orvex::test {

struct WindowedHost {
  std::unique_ptr<host::frame::CMainFrame> frame;
  std::unique_ptr<host::COrvexApp> app;
  std::vector<std::string> boxes;

  // Starts the host of tree (a restart when it ran before); a failed start fails the test.
  void start(const InstallTree& tree, bool maximised = false) {
    frame = std::make_unique<host::frame::CMainFrame>();
    app = std::make_unique<host::COrvexApp>(*frame, tree.exe());
    frame->setApp(app.get());
    frame->answerBox = [this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return host::IDOK;
    };
    frame->splashShown = [](host::frame::CSplashWindow& splash) {
      platform::sendMessage(splash.handle(), platform::WM_TIMER, 101, 0);
    };
    ASSERT_TRUE(app->InitInstance());
    frame->afterStart();
    if (maximised) {
      frame->showMaximized();
      frame->raise();
    } else {
      frame->show();
    }
    frame->endSplash();
  }
};

}  // namespace orvex::test
