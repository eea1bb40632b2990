// The module side of the comparison: the application's event 2048 opens (or brings back)
// the module's one comparison window, adds and loads reach it, its print request goes
// through the application, and the window always goes before the manager it shows.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <atomic>
#include <cmath>
#include <thread>

#include "framework/compare/compare_module.h"
#include "framework/core/sovbaseapp.h"
#include "platform/files.h"
#include "platform/window.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "test_compare.h"

using namespace orvex::framework;
namespace plat = orvex::platform;
using orvex::test::makeSourceGroup;
using orvex::test::TestCompareMng;

namespace {

void pump() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class TestModule : public CCompareModule {
 protected:
  std::unique_ptr<CCompareMng> NewCompareMng() override { return std::make_unique<TestCompareMng>(); }
};

class TestApp : public CSovBaseApp {
 public:
  void Title(const char* t) { SetModuleTitle(t); }
};

struct HostCall {
  int code = 0, p1 = 0, p2 = 0, printFlag = -1;
};
std::vector<HostCall> g_calls;
TestApp* g_app = nullptr;

int hostProc(HINSTANCE, int, uint16_t code, void*, int p1, int p2) {
  g_calls.push_back({code, p1, p2, g_app ? g_app->bComparisonPrint : -1});
  return 0;
}

class CompareModule : public testing::Test {
 protected:
  void SetUp() override {
    orvex::test::testPool();
#ifndef HAVE_PLOTLINE
    GTEST_SKIP() << "no 2-D graph module in this build";
#endif
    g_calls.clear();
    app = std::make_unique<TestApp>();
    g_app = app.get();
    ASSERT_TRUE(app->LoadDataPool());
    ASSERT_TRUE(app->LoadGraphModule(kGraph2D));
    app->Title("[TestCmp]");
    auto m = std::make_unique<TestModule>();
    module = m.get();
    module->nModuleNumber = 1;
    module->bSelData = module->bSelResult = 1;
    module->hostProc = hostProc;
    hostWindow.resize(1000, 800);
    module->hParentWnd = plat::registerWindow(&hostWindow, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
    app->SetModule(std::move(m));
    ASSERT_TRUE(module->CreateCompareMng(&app->DataPool()));
    source = makeSourceGroup(4, 64, [](int f, int i) { return 100.0 + 50.0 * f + 400.0 * std::exp(-0.02 * (i - 30) * (i - 30)); });
  }
  void TearDown() override {
    app.reset();
    g_app = nullptr;
    pump();
  }
  int openEvent(int flag) { return app->DoEventAction(1, APLEV_OPEN_COMPARISON, nullptr, flag, 0); }
  int rows() const {
    CCompareFrm* f = module->CompareFrm();
    return f ? f->GetGridView()->List()->RowCount() : -1;
  }

  bool qt_ = (orvex::test::qtApp(), true);
  QWidget hostWindow;
  std::unique_ptr<TestApp> app;
  TestModule* module = nullptr;
  int source = 0;
};

TEST_F(CompareModule, EventOpensOneWindowOwnedByTheHostWindow) {
  EXPECT_EQ(openEvent(0), -1);
  EXPECT_EQ(module->CompareFrm(), nullptr);
  EXPECT_EQ(module->hCompareWnd, 0);

  ASSERT_EQ(openEvent(1), 0);
  QPointer<CCompareFrm> first = module->CompareFrm();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(module->hCompareWnd, first->Handle());
  EXPECT_EQ(first->Manager(), module->CompareMng());
  EXPECT_EQ(first->windowTitle(), "[TestCmp]");
  EXPECT_EQ(first->parentWidget(), &hostWindow);
  EXPECT_TRUE(first->isWindow());
  // 60 % of the default rectangle of an overlapped window on this screen.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(first->size(), QSize(area.width() * 3 / 4 * 60 / 100, area.height() * 3 / 4 * 60 / 100));
  EXPECT_TRUE(first->isVisible());
  // The select bar offers the kinds the module's select flags name.
  EXPECT_NE(first->SelectButton(2201), nullptr);
  EXPECT_EQ(first->SelectButton(2203), nullptr);
  EXPECT_NE(first->SelectButton(2205), nullptr);
  EXPECT_EQ(first->SelectButton(2207), nullptr);

  // Asked again: the same window comes back, also when it was minimised.
  first->showMinimized();
  ASSERT_EQ(openEvent(1), 0);
  EXPECT_EQ(module->CompareFrm(), first.data());
  EXPECT_FALSE(first->isMinimized());
  EXPECT_EQ(hostWindow.findChildren<CCompareFrm*>().size(), qsizetype(1));

  // Closed by the user: the module forgets it, the next event makes a new one.
  plat::sendMessage(first->Handle(), plat::WM_CLOSE, 0, 0);
  EXPECT_EQ(module->CompareFrm(), nullptr);
  EXPECT_EQ(module->hCompareWnd, 0);
  pump();
  EXPECT_TRUE(first.isNull());
  ASSERT_EQ(openEvent(1), 0);
  EXPECT_NE(module->CompareFrm(), nullptr);

  // A module object without a comparison answers 0 and shows nothing.
  app->SetModule(std::make_unique<CSovMesModule>());
  app->Module()->nModuleNumber = 1;
  EXPECT_EQ(openEvent(1), 0);
  EXPECT_EQ(app->Module()->hCompareWnd, 0);
  EXPECT_TRUE(hostWindow.findChildren<CCompareFrm*>().isEmpty());
}

TEST_F(CompareModule, AddsAndLoadsReachTheOpenWindow) {
  ASSERT_TRUE(module->AddToComparison(source, 0));
  ASSERT_EQ(openEvent(1), 0);
  EXPECT_EQ(rows(), 1);
  ASSERT_TRUE(module->AddToComparison(source, 1));
  EXPECT_EQ(rows(), 2);
  EXPECT_FALSE(module->AddToComparison(source, 99));  // no such block: refused, nothing shown
  EXPECT_EQ(rows(), 2);

  // From a worker thread the add runs on this thread, which pumps meanwhile.
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = module->AddToComparison(source, 2); });
  ASSERT_TRUE(plat::pumpUntil([&] { return answer.load() >= 0; }, 5000));
  worker.join();
  EXPECT_EQ(answer.load(), 1);
  EXPECT_EQ(rows(), 3);

  orvex::test::TempFolder dir;
  const std::string path = dir.path() + "/three.cmp";
  ASSERT_EQ(module->SaveComparison(path), 1);
  module->CompareMng()->DeleteEntry(0);
  module->CompareMng()->DeleteEntry(0);
  plat::sendMessage(module->hCompareWnd, WM_SOVMES_CMPUPDATE, 0, 0);
  EXPECT_EQ(rows(), 1);
  ASSERT_TRUE(module->LoadComparison(path));
  EXPECT_EQ(rows(), 3);
  EXPECT_FALSE(module->LoadComparison(dir.path() + "/missing.cmp"));
  EXPECT_EQ(rows(), 3);
}

TEST_F(CompareModule, PrintGoesThroughTheApplicationOnce) {
  ASSERT_TRUE(module->AddToComparison(source, 0));
  QImage page(800, 1000, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  const RECT rect{0, 0, 800, 1000};
  EXPECT_FALSE(module->PrintCompareWindow(&painter, &rect));  // no window
  ASSERT_EQ(openEvent(1), 0);
  module->CompareFrm()->OnToolCommand(2019);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].code, OPMCMD_PRINT);
  EXPECT_EQ(g_calls[0].p1, static_cast<int>(module->hCompareWnd));
  EXPECT_EQ(g_calls[0].printFlag, 1);  // the module's print event draws this window
  EXPECT_EQ(app->bComparisonPrint, 0);
  EXPECT_TRUE(module->PrintCompareWindow(&painter, &rect));
  painter.end();
  int dark = 0;
  for (int y = 0; y < page.height(); y += 4)
    for (int x = 0; x < page.width(); x += 4) dark += qGray(page.pixel(x, y)) < 128;
  EXPECT_GT(dark, 50);  // the graph and the table were drawn
}

// The window goes before the manager on every path; the sanitizer build catches a window
// that outlives it (its views borrow the entries, queued messages reach its procedure).
TEST_F(CompareModule, WindowGoesBeforeItsManager) {
  enum Path { DeleteManager, ReplaceManager, ClosedThenDeleted, ResetThenDeleted, DestroyModule, QueuedCursorMove };
  for (Path path : {DeleteManager, ReplaceManager, ClosedThenDeleted, ResetThenDeleted, DestroyModule, QueuedCursorMove}) {
    SCOPED_TRACE(static_cast<int>(path));
    if (!app->Module()) {
      auto m = std::make_unique<TestModule>();
      module = m.get();
      module->bSelData = 1;
      module->hParentWnd = plat::windowHandleOf(&hostWindow);
      app->SetModule(std::move(m));
    }
    module->nModuleNumber = 1;
    ASSERT_TRUE(module->CreateCompareMng(&app->DataPool()));
    ASSERT_TRUE(module->AddToComparison(source, 0));
    ASSERT_TRUE(module->AddToComparison(source, 1));
    ASSERT_EQ(openEvent(1), 0);
    QPointer<CCompareFrm> frame = module->CompareFrm();
    ASSERT_NE(frame, nullptr);
    const int group = module->CompareMng()->GetGroupID();
    switch (path) {
      case DeleteManager:
        module->DeleteCompareMng();
        break;
      case ReplaceManager:
        ASSERT_TRUE(module->CreateCompareMng(&app->DataPool()));
        EXPECT_NE(module->CompareMng()->GetGroupID(), group);
        break;
      case ClosedThenDeleted:
        // Closed by the user; its deletion is still queued when the manager goes.
        frame->close();
        ASSERT_FALSE(frame.isNull());
        module->DeleteCompareMng();
        break;
      case ResetThenDeleted:
        module->Reset();
        EXPECT_EQ(module->hCompareWnd, 0);
        module->DeleteCompareMng();
        break;
      case DestroyModule:
        app->SetModule(nullptr);
        break;
      case QueuedCursorMove:
        frame->PostCursorMove(0, 0);
        module->DeleteCompareMng();
        break;
    }
    EXPECT_TRUE(frame.isNull());
    if (app->Module()) {
      EXPECT_EQ(module->hCompareWnd, 0);
    }
    pump();
    EXPECT_TRUE(hostWindow.findChildren<CCompareFrm*>().isEmpty());
    tagGROUPINFO info{};
    EXPECT_EQ(app->DataPool().GetGroupInformation(group, &info), 0);  // the old group went too
  }
}

}  // namespace
