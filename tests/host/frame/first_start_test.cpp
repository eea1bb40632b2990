// The first start of a fresh runnable tree on a 1920 x 1080 screen, as a new user meets it:
// the host with its windows, the simulated detector's two channels and every measure module
// of the factory host ini. Each module opens one window per channel, the second cascaded from
// the first by the caption height, each with a graph of at least 400 x 250 pixels. The first
// start's picture is kept beside the test program in both languages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QScreen>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "host/app.h"
#include "host/frame/dialogs.h"
#include "host/frame/frame.h"
#include "host_fixture.h"
#include "windowed_host.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

namespace fs = std::filesystem;
using host::frame::CMainFrame;
using host::frame::CSplashWindow;

void pump() {
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The build's runnable tree as a fresh build leaves it, the factory ini files in the
// language asked for.
void copyRunnableTree(const InstallTree& tree, bool japanese) {
  for (const fs::directory_entry& e : fs::directory_iterator(ORVEX_BIN)) {
    const std::string name = e.path().filename().string();
    if (name == "Orvex") continue;
    // The libraries the host links are linked, so that the modules bind the very data pool
    // and platform the host has loaded; the modules are copied, as each finds its files
    // beside itself.
    if (name == "libDatapool.so" || name.rfind("libOrvex", 0) == 0)
      fs::create_symlink(e.path(), tree.file(name));
    else fs::copy(e.path(), tree.file(name), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  if (!japanese) return;
  for (const fs::directory_entry& e : fs::directory_iterator(tree.file("FactoryDefault"))) {
    std::string text = InstallTree::read(e.path().string());
    for (size_t at = text.find("Language=ENGLISH"); at != std::string::npos; at = text.find("Language=ENGLISH", at))
      text.replace(at, 16, "Language=JAPANESE");
    std::ofstream(e.path(), std::ios::binary) << text;
  }
}

// The graph controls of a measurement window: the widgets with a window handle of their own
// that hold no other widget, inside a view (a pane with a handle of its own).
std::vector<QWidget*> graphsOf(QWidget* window) {
  std::vector<QWidget*> out;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (platform::windowHandleOf(w) && w->isVisible() && w->findChildren<QWidget*>().empty() &&
        platform::windowHandleOf(w->parentWidget()))
      out.push_back(w);
  return out;
}

class FirstStart : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
    copyRunnableTree(tree, GetParam());
    tree.write("Setting/Setting.mng", "[Selected setting]\r\nStartWaitTime=0\r\n");
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return platform::IDOK;
    });
    ASSERT_NO_FATAL_FAILURE(windowed.start(tree, true));
    pump();
  }
  void TearDown() override {
    if (app) app->CloseAll();
    frame.reset();
    app.reset();
    host::frame::UseToolkitLanguage(false);
    platform::setMessageBoxHandler(nullptr);
  }
  void expectTwoCascadedWindowsWithGraphs(const std::string& module) {
    SCOPED_TRACE(module);
    auto* view = frame->findChild<QMdiArea*>("view");
    ASSERT_NE(view, nullptr);
    QList<QMdiSubWindow*> subs = view->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2);
    const QRect first = subs[0]->geometry(), second = subs[1]->geometry();
    // Cascaded: the second one step right and down, as large as the first.
    const int step = second.x() - first.x();
    EXPECT_GT(step, 10);
    EXPECT_EQ(second.y() - first.y(), step);
    EXPECT_EQ(first.size(), second.size());
    for (QMdiSubWindow* sub : subs) {
      EXPECT_TRUE(view->viewport()->rect().contains(sub->geometry())) << sub->geometry().x() << "," << sub->geometry().y();
      std::vector<QWidget*> graphs = graphsOf(sub->widget());
      ASSERT_FALSE(graphs.empty());
      for (QWidget* g : graphs) {
        EXPECT_GE(g->width(), 400);
        EXPECT_GE(g->height(), 250);
      }
    }
  }
  void keepPicture(const std::string& name) {
    const QImage image = frame->grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString(std::string(IMAGE_DIR) + "/" + name)));
  }

  InstallTree tree;
  WindowedHost windowed;
  std::unique_ptr<CMainFrame>& frame = windowed.frame;
  std::unique_ptr<host::COrvexApp>& app = windowed.app;
  std::vector<std::string>& boxes = windowed.boxes;
};

TEST_P(FirstStart, EveryModuleOpensTwoCascadedWindowsWithTheirGraphs) {
  const bool japanese = GetParam();
  EXPECT_GE(frame->width(), 1900);
  // Every menu text is the language's own (the mnemonic in its brackets).
  std::vector<QMenu*> menus;
  for (QAction* a : frame->menuBar()->actions())
    if (a->menu()) menus.push_back(a->menu());
  ASSERT_FALSE(menus.empty());
  for (QMenu* m : menus) {
    EXPECT_EQ(m->title().indexOf("TextId"), -1) << m->title().toStdString();
    for (QAction* a : m->actions()) EXPECT_EQ(a->text().indexOf("TextId"), -1) << a->text().toStdString();
  }
  const int modules = frame->moduleCombo()->count();
  ASSERT_EQ(modules, 8);
  expectTwoCascadedWindowsWithGraphs(frame->moduleCombo()->itemText(0).toStdString());
  keepPicture(japanese ? "first_start_ja.png" : "first_start_en.png");
  for (int i = 1; i < modules; ++i) {
    ASSERT_TRUE(frame->SelectModule(i, 0));
    pump();
    expectTwoCascadedWindowsWithGraphs(frame->moduleCombo()->itemText(i).toStdString());
    if (i == modules - 1) keepPicture(japanese ? "first_start_colour_ja.png" : "first_start_colour_en.png");
  }
  // The only boxes of a first start are the LED module's notices, one per window's dialog,
  // that the rotation stage stand at its 0 degree position: both dialogs open the one
  // simulated stage controller (no "Stage initialize error.").
  EXPECT_EQ(boxes.size(), 2u);
  for (const std::string& box : boxes)
    EXPECT_NE(box.find(japanese ? "ステージが0度の位置" : "the stage is at the 0 degree position"), std::string::npos)
        << box;
}

INSTANTIATE_TEST_SUITE_P(Languages, FirstStart, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Japanese" : "English"; });

}  // namespace
}  // namespace orvex::test
