// The widget application the panel tests run in: made once for the whole test program,
// whichever test needs it first, and kept until the program ends.
#pragma once

#include <QApplication>

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/window.h"

namespace orvex::device::test {

inline QApplication& panelsApp() {
  static int argc = 1;
  static char name[] = "test_device_panels";
  static char* argv[] = {name, nullptr};
  static QApplication* a = qobject_cast<QApplication*>(QCoreApplication::instance())
                               ? qobject_cast<QApplication*>(QCoreApplication::instance())
                               : new QApplication(argc, argv);
  return *a;
}

// Pumps this thread's messages until done() holds or a minute of real time has passed. The
// fixture's manual clock moves with every pause asked for, the pump's own and the worker's
// (a simulated exposure of 5 s is 5,000 of it) alike, so a bound on that clock is a count of
// pump passes and runs out early when the worker is slow to get the processor.
inline bool pumpUntilDone(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  orvex::platform::pumpUntil([&] { return done() || std::chrono::steady_clock::now() >= deadline; }, UINT32_MAX);
  return done();
}

}  // namespace orvex::device::test
