// The Delaydev application object with its windows over the simulated DG535, a host
// window, a private settings folder and recorded message boxes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "platform/window.h"
#include "plugins/delaydev/delaydev_app.h"
#include "plugins/delaydev/windows/dg535_delay_dlg.h"
#include "plugins/delaydev/windows/dg535_setup_dlg.h"
#include "plugins/delaydev/windows/dialog_manager.h"
#include "plugins/delaydev/windows/messages.h"
#include "plugins/delaydev/windows/spin_edit.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace orvex::delaydev::test {

using Texts = std::vector<std::string>;
using gpibsim::FaultKind;

// The base fixture puts the plug-in on a simulated bus with a manual clock and a temporary folder.
// SetUp attaches the device, sets the dialog manager factory and catches message boxes. A test
// then calls open(), which makes the application object, and asks for windows through the
// plug-in's own calls. Events from key, wheel and leave go straight to a widget, and sent()
// returns the lines they caused.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvex::test::qtApp();
    bus.attach(15, dg);
    // manager() casts to CDialogManager and relies on this factory having been set before open().
    setDialogManagerFactory(&makeDialogManager);
    // Boxes are answered at once, so that no test waits for a click.
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return platform::IDOK;
    });
    host = std::make_unique<QWidget>();
    hostWindow = platform::registerWindow(host.get(), [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  }
  void TearDown() override {
    // The exit comes before the factory and the box handler are removed, so it can still use both.
    if (app) app->ExitInstance();
    app.reset();
    setDialogManagerFactory(nullptr);
    platform::setMessageBoxHandler({});
  }
  // A fresh application object (a new load of the library), opened.
  CDelaydevApp& open() {
    // The old object stores its settings before the new one is made, but is destroyed only when
    // the new one takes its place.
    if (app) app->ExitInstance();
    app = std::make_unique<CDelaydevApp>(dir.path() + "/");
    tagDEVOPENINFO info{};
    info.size = sizeof info;
    info.hWnd = hostWindow;
    // 16 is the handle that the later calls pass.
    EXPECT_EQ(app->DEV_OpenEx(&info), 16);
    bus.clearLog();
    return *app;
  }
  CDialogManager& manager() const { return *static_cast<CDialogManager*>(app->dialogManager()); }
  CDG535DelayDlg& delay() const { return *manager().delayWindow(); }
  CDG535SetupDlg& setup() const { return *manager().setupWindow(); }
  // This also shows the window, so it is more than a lookup.
  QDialog* delayWindow() { return qobject_cast<QDialog*>(platform::windowWidget(app->DEV_CreateUI(16))); }
  QDialog* setupWindow() { return qobject_cast<QDialog*>(platform::windowWidget(app->DEV_SetupPlugIn(16))); }
  template <typename T = QLineEdit>
  T* in(QDialog* window, int id) const {
    return plugindlg::findControl<T>(window, id);
  }
  // Reading empties the log: each call gives only the lines since the last one.
  Texts sent() {
    Texts t = bus.sent(15);
    bus.clearLog();
    return t;
  }
 public:
  // Input as the user gives it.
  static void key(QWidget* w, Qt::Key k) {
    // The event goes directly to the widget, which needs no focus for it.
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  static void wheel(QWidget* w, int delta) {
    QWheelEvent e(QPointF(2, 2), QPointF(2, 2), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  }
  static void leave(QWidget* w) {
    QFocusEvent e(QEvent::FocusOut);
    QApplication::sendEvent(w, &e);
  }

 protected:

  // A clock and a bus each stand before the object that installs them, so that they outlive it.
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Dg535> dg = std::make_shared<gpibsim::Dg535>();
  orvex::test::TempFolder dir;
  std::unique_ptr<QWidget> host;
  HWND hostWindow = 0;
  std::unique_ptr<CDelaydevApp> app;
  Texts boxes;
};

}  // namespace orvex::delaydev::test
