// The widget application the panel tests run in: made once for the whole test program,
// whichever test needs it first, and kept until the program ends.
#pragma once

#include <QApplication>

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

}  // namespace orvex::device::test
