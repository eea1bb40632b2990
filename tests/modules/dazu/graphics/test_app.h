// The application object of the test program (fonts need one).
#pragma once

#include <QGuiApplication>

namespace dazutest {

inline QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "test_dazu_graphics";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* a = qApp ? static_cast<QGuiApplication*>(qApp) : new QGuiApplication(argc, argv);
  return *a;
}

}  // namespace dazutest
