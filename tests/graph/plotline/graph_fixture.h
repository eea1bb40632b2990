// A parent window on the offscreen platform that records the notifications its graphs post.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <vector>

#include "orvex/grpmod.h"
#include "platform/window.h"
#include "registry.h"

namespace orvex::test {

// Created on first use and never deleted. Qt keeps referring to argc and argv for the
// application's lifetime, hence the statics.
inline QApplication& app() {
  static int argc = 1;
  static char name[] = "test_plotline";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

struct Posted {
  UINT msg;
  WPARAM w;
  LPARAM l;
};

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs the application object before the first widget.
    app();
    parent = std::make_unique<QWidget>();
    parent->resize(640, 480);
    // The handler captures this, so the parent must not outlive the fixture; TearDown deletes it.
    parentHwnd = platform::registerWindow(parent.get(), [this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      posted.push_back({m, w, l});
      return 0;
    });
    parent->show();
    platform::pumpUntil([this] { return parent->windowHandle() && parent->windowHandle()->isExposed(); }, 2000);
  }
  void TearDown() override {
    // A test may have destroyed some of these already; GRPMOD_DestroyGraph just returns 0 for
    // them.
    for (HWND h : graphs) GRPMOD_DestroyGraph(h);
    parent.reset();
  }

  // Left, top, right and bottom are edges in the parent, not a size. A failed creation returns 0
  // and isn't kept for TearDown.
  HWND makeGraph(int left = 0, int top = 0, int right = 400, int bottom = 300) {
    RECT r{left, top, right, bottom};
    HWND h = GRPMOD_CreateGraph(parentHwnd, &r, 1, 0);
    if (h) graphs.push_back(h);
    return h;
  }
  static plotline::GraphCtrl* ctrl(HWND h) { return plotline::findGraph(h); }
  // A full paint of the graph, as the screen shows it.
  static QImage render(HWND h) { return ctrl(h)->widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // repaint() paints before it returns, so drawn ranges and pixels can be read straight
  // afterwards. h must name a live graph.
  static void paint(HWND h) { ctrl(h)->widget()->repaint(); }
  void pump() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  std::vector<UINT> messages() const {
    std::vector<UINT> m;
    for (const Posted& p : posted) m.push_back(p.msg);
    return m;
  }

  std::unique_ptr<QWidget> parent;
  HWND parentHwnd = 0;
  std::vector<HWND> graphs;
  std::vector<Posted> posted;
};

}  // namespace orvex::test
