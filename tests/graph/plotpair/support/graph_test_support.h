// Test support for the graph modules: the application object, a module loaded by its
// Windows-form name, a parent window that records what it is posted, and golden images.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "orvex/grpmod.h"
#include "platform/binding.h"
#include "platform/window.h"

namespace graphtest {

inline QApplication& app() {
  static int argc = 1;
  static char name[] = "test_graph";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// A graph module loaded from the build's bin folder.
class Module {
 public:
  explicit Module(const char* windowsName) {
    std::string error;
    lib_ = orvex::platform::Library::load(ORVEX_TEST_BIN_DIR, windowsName, &error);
    if (!lib_) ADD_FAILURE() << error;
  }
  bool loaded() const { return lib_ != nullptr; }
  bool has(const char* name) const { return lib_ && lib_->entry(name) != nullptr; }
  template <class Fn>
  Fn fn(const char* name) const {
    void* p = lib_ ? lib_->entry(name) : nullptr;
    if (!p) ADD_FAILURE() << "missing entry point " << name;
    return reinterpret_cast<Fn>(p);
  }

 private:
  std::unique_ptr<orvex::platform::Library> lib_;
};

struct Posted {
  UINT msg;
  WPARAM w;
  LPARAM l;
};

// A top-level window that records the messages posted to it.
class Parent {
 public:
  Parent(int width = 400, int height = 300) {
    app();
    widget_ = std::make_unique<QWidget>();
    widget_->resize(width, height);
    hwnd_ = orvex::platform::registerWindow(widget_.get(), [this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      posted_.push_back({m, w, l});
      return 0;
    });
  }
  HWND hwnd() const { return hwnd_; }
  QWidget* widget() const { return widget_.get(); }
  // The messages posted so far (after dispatching the queue).
  const std::vector<Posted>& posted() {
    QCoreApplication::processEvents();
    orvex::platform::pumpFor(5);
    return posted_;
  }
  std::vector<UINT> messages() {
    std::vector<UINT> out;
    for (const Posted& p : posted()) out.push_back(p.msg);
    return out;
  }
  void clear() {
    posted();
    posted_.clear();
  }

 private:
  std::unique_ptr<QWidget> widget_;
  HWND hwnd_ = 0;
  std::vector<Posted> posted_;
};

// Sends a mouse event of type to the control behind hwnd at its client point.
inline void mouse(HWND control, QEvent::Type type, Qt::MouseButton button, QPoint at,
                  Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QWidget* w = orvex::platform::windowWidget(control);
  ASSERT_NE(w, nullptr);
  QPointF global = w->mapToGlobal(QPointF(at));
  Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
  QMouseEvent ev(type, QPointF(at), global, button, held, keys);
  QCoreApplication::sendEvent(w, &ev);
}

// The control's screen picture, as its paint draws it.
inline QImage screenPicture(HWND control) {
  QWidget* w = orvex::platform::windowWidget(control);
  return w ? w->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// Compares a picture with tests/graph/<module>/golden/<name>.png: a pixel differs when a
// channel differs by more than 48, and at most 0.3 % of the pixels may differ. The
// picture is also written to the build folder for viewing; ORVEX_UPDATE_GOLDEN=1 writes
// the golden file instead of comparing.
inline void expectGolden(const QImage& picture, const char* goldenDir, const char* name) {
  ASSERT_FALSE(picture.isNull());
  QImage actual = picture.convertToFormat(QImage::Format_RGB32);
  QDir().mkpath(QStringLiteral("golden-out"));
  actual.save(QStringLiteral("golden-out/%1.png").arg(name));
  QString path = QStringLiteral("%1/%2.png").arg(goldenDir, name);
  if (qEnvironmentVariableIntValue("ORVEX_UPDATE_GOLDEN") == 1) {
    ASSERT_TRUE(actual.save(path));
    return;
  }
  QImage golden(path);
  ASSERT_FALSE(golden.isNull()) << "no golden image " << path.toStdString();
  golden = golden.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(golden.size(), actual.size());
  long differing = 0;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x) {
      QRgb a = actual.pixel(x, y), g = golden.pixel(x, y);
      int d = std::max({std::abs(qRed(a) - qRed(g)), std::abs(qGreen(a) - qGreen(g)), std::abs(qBlue(a) - qBlue(g))});
      if (d > 48) ++differing;
    }
  long allowed = static_cast<long>(actual.width()) * actual.height() * 3 / 1000;
  EXPECT_LE(differing, allowed) << name << ": " << differing << " pixels differ";
}

}  // namespace graphtest
