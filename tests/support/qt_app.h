// The one widget application of a test program, made on first use. Every test file of a
// program calls this, so whichever runs first makes it and the others share it.
#pragma once

#include <QApplication>

namespace orvex::test {

inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = qApp ? qApp : new QApplication(argc, argv);  // outlives every static widget
  return *a;
}

}  // namespace orvex::test
