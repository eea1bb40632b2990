// The windowed host in Japanese with each of the built modules Densimod, Mirrex, Basix and
// Chromix on the simulated detector: every caption of the main frame's menus and bars, of
// the module's windows (measurement windows, comparison window) and of its setup dialog; the
// measured window printed to PDF in both languages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTabWidget>
#include <QTimer>
#include <QDialog>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "host/binding.h"
#include "host/frame/frame.h"
#include "host/frame/dialogs.h"
#include "host/frame/texts.h"
#include "host_fixture.h"
#include "windowed_host.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

namespace fs = std::filesystem;
using host::frame::CMainFrame;

void pump() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool asciiOnly(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0x7F) return false;
  return true;
}

// Every caption a user reads in the window w: its title, its menus (walked from the menu
// bar) and tool bars, and the buttons, labels, group boxes, tabs and list headers shown.
void collectMenu(QMenu* m, std::set<std::string>& out, const std::function<void(const QString&)>& add) {
  add(m->title());
  for (QAction* a : m->actions()) {
    add(a->text());
    if (a->menu()) collectMenu(a->menu(), out, add);
  }
}

void collect(QWidget* w, std::set<std::string>& out) {
  std::function<void(const QString&)> add = [&](const QString& s) {
    if (!s.trimmed().isEmpty()) out.insert(s.toStdString());
  };
  add(w->windowTitle());
  auto shown = [w](QWidget* c) { return c->isVisibleTo(w); };
  if (auto* main = qobject_cast<QMainWindow*>(w); main && main->menuWidget())
    if (auto* bar = qobject_cast<QMenuBar*>(main->menuWidget()))
      for (QAction* a : bar->actions()) {
        add(a->text());
        if (a->menu()) collectMenu(a->menu(), out, add);
      }
  for (QToolBar* t : w->findChildren<QToolBar*>())
    if (shown(t))
      for (QAction* a : t->actions()) add(a->text());
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
    if (shown(b)) add(b->text());
  for (QLabel* l : w->findChildren<QLabel*>())
    if (shown(l)) add(l->text());
  for (QGroupBox* g : w->findChildren<QGroupBox*>())
    if (shown(g)) add(g->title());
  for (QTabWidget* t : w->findChildren<QTabWidget*>())
    if (shown(t))
      for (int i = 0; i < t->count(); ++i) add(t->tabText(i));
  for (QTreeWidget* t : w->findChildren<QTreeWidget*>())
    if (shown(t))
      if (QTreeWidgetItem* h = t->headerItem())
        for (int i = 0; i < h->columnCount(); ++i) add(h->text(i));
}

struct Module {
  const char* name;  // the library's name
  const char* entry;
};

class ModuleWalk : public ::testing::TestWithParam<Module> {
 protected:
  void start(const std::string& language) {
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return platform::IDOK;
    });
    const Module& m = GetParam();
    fs::copy_file(DETCORE_LIBRARY, tree.file("libDetcore.so"));
    tree.addLibrary(ORVEX_BIN, std::string("lib") + m.name + ".so");
    for (const char* lib : {"libDatapool.so", "libPlotline.so", "libPlotstack.so", "libPlotpair.so"})
      fs::create_symlink(std::string(ORVEX_BIN) + "/" + lib, tree.file(lib));
    fs::copy_file(std::string(RUNTREE_DIR) + "/Simulated.wc", tree.file("Simulated.wc"));
    tree.writeFactoryIni("[About]\r\nSoftwareName=Orvex\r\nProductNumber=Version 3.0.0\r\n[ORVEX_DEVICE]\r\n"
                         "Detector=Detcore.dll\r\n[ORVEX_APPLICATION]\r\n" +
                         std::string(m.entry) + "=" + m.name + ".dll\r\n[Main]\r\nMonitorStart=FALSE\r\nFileType=1\r\nLanguage=" +
                         language + "\r\n");
    tree.write("FactoryDefault/Detcore.ini", "[Main]\r\nLanguage=" + language +
                                                 "\r\nShutterSleep=0\r\n[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
    tree.write("FactoryDefault/" + std::string(m.name) + ".ini", "[Main]\r\nLanguage=" + language + "\r\n");
    tree.write("Setting/Setting.mng", "[Selected setting]\r\nStartWaitTime=0\r\n");
    host.start(tree);
    frame = host.frame.get();
    app = host.app.get();
    pump();
  }
  void TearDown() override {
    if (app) app->CloseAll();
    host.frame.reset();
    host.app.reset();
    host::frame::UseToolkitLanguage(false);
    platform::setMessageBoxHandler(nullptr);
  }
  // One measurement of the first window, then its page printed to a PDF file: the file.
  std::string measureAndPrint(const std::string& name) {
    const HWND window = frame->windowTable().front().window;
    const host::tagTOOL_PARAM* m = app->activeModule();
    EXPECT_NE(m, nullptr);
    if (!m) return {};
    hostCommand(OPMCMD_UIEVENT_FOCUS, static_cast<int>(window));
    // A reference first where the module takes one, then the data.
    for (uint16_t event : {APLEV_REFERENCE, APLEV_MEASURE}) {
      if (event == APLEV_REFERENCE && host::apl::DoEventAction(m->hModule, m->nHandle, APLEV_CAN_REFERENCE, nullptr, 0, 0) != 1)
        continue;
      // (A colour module in light-source mode takes no reference.)
      const int answer = host::apl::DoEventAction(m->hModule, m->nHandle, event, nullptr, static_cast<int>(window), 0);
      if (event == APLEV_MEASURE) EXPECT_EQ(answer, 0);
      platform::pumpUntil([&] { return !app->IsMeasuring(); }, 60000);
      platform::pumpFor(300);
    }
    const std::string pdf = tree.file(name);
    EXPECT_TRUE(frame->PrintToPdf(pdf));
    return pdf;
  }
  void hostCommand(uint16_t code, int p1) {
    const host::tagTOOL_PARAM* m = app->activeModule();
    app->HostCommand(m->hModule, m->nHandle, code, nullptr, p1, 0);
  }
  // Every caption of every window of the application.
  std::set<std::string> captions() {
    std::set<std::string> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() || w == frame) collect(w, out);
    return out;
  }

  InstallTree tree;
  WindowedHost host;
  CMainFrame* frame = nullptr;
  host::COrvexApp* app = nullptr;
  std::vector<std::string>& boxes = host.boxes;
};

// The English captions that have a Japanese twin: the host's menus, bars and dialogs, and
// the framework's measurement bar and data bar. (Words such as "Data" also name controls
// of dialogs that have no Japanese text of their own.)
std::set<std::string> englishTwins() {
  std::set<std::string> out;
  using host::frame::TextId;
  for (int id = static_cast<int>(TextId::File); id <= static_cast<int>(TextId::PrintToFile); ++id) {
    const QString en = host::frame::text(static_cast<TextId>(id), false), ja = host::frame::text(static_cast<TextId>(id), true);
    if (en != ja) out.insert(en.toStdString());
  }
  for (const char* t : {"Measure(&A)", "Monitor(&M)", "Reference(&R)", "Dark(&D)", "Setup...", "Stop",
                        "Send to Comparison analysis", "Kill Data\nKillData", "Zoom\nZoom"})
    out.insert(t);
  return out;
}

// Japanese: no caption shows the English twin of a text that has a Japanese one, and none
// holds a placeholder ("(TextId)"); the module's setup dialog is walked too.
TEST_P(ModuleWalk, JapaneseShowsEveryTextWithATwinInJapanese) {
  ASSERT_NO_FATAL_FAILURE(start("JAPANESE"));
  ASSERT_TRUE(app->IsJapanese());
  ASSERT_FALSE(frame->windowTable().empty());
  app->OnComparison();
  pump();
  std::set<std::string> shown = captions();
  // The setup dialog of the active window, walked while it is up.
  QTimer::singleShot(0, [&] {
    if (QWidget* dlg = QApplication::activeModalWidget()) {
      collect(dlg, shown);
      if (auto* d = qobject_cast<QDialog*>(dlg)) d->reject();
    }
  });
  frame->OpenMeasureSetup(true);
  const std::set<std::string> twins = englishTwins();
  int checked = 0;
  for (const std::string& c : shown) {
    ++checked;
    EXPECT_EQ(c.find("TextId"), std::string::npos) << c;
    EXPECT_FALSE(twins.count(c)) << "English in Japanese mode: " << c;
  }
  EXPECT_GT(checked, 40);
  EXPECT_TRUE(shown.count("ファイル(&F)"));
  EXPECT_TRUE(shown.count("ツール(&T)"));
  EXPECT_TRUE(shown.count("データ削除"));  // the comparison window's tool bar
  const std::string pdf = measureAndPrint(std::string(GetParam().name) + "_ja.pdf");
  EXPECT_GT(std::filesystem::file_size(pdf), 2000u);
  if (const char* dir = std::getenv("ORVEX_SHOT_DIR")) std::filesystem::copy_file(pdf, std::string(dir) + "/" + GetParam().name + "_ja.pdf", std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// English: the measured window prints to a PDF page.
TEST_P(ModuleWalk, EnglishWindowPrintsToPdf) {
  ASSERT_NO_FATAL_FAILURE(start("ENGLISH"));
  const std::string pdf = measureAndPrint(std::string(GetParam().name) + "_en.pdf");
  EXPECT_GT(std::filesystem::file_size(pdf), 2000u);
  if (const char* dir = std::getenv("ORVEX_SHOT_DIR")) std::filesystem::copy_file(pdf, std::string(dir) + "/" + GetParam().name + "_en.pdf", std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleWalk,
                         ::testing::Values(Module{"Densimod", "Absorbance"}, Module{"Mirrex", "Reflectance"},
                                           Module{"Basix", "Standard"}, Module{"Chromix", "Color"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex::test
