// The host's windows, headless: the measurement bar against the module's capability
// answers, Select while measuring, the splash countdown, Save As and Open through the file
// dialog, the information panel, printing, closing a window and the small dialogs.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QCheckBox>
#include <QLabel>
#include <QFileDialog>
#include <QListWidget>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QGuiApplication>
#include <QScreen>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>
#include <QMessageBox>
#include <QMenuBar>
#include <thread>
#include <QPlainTextEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "framework/tables/columndata.h"
#include "host/frame/dialogs.h"
#include "host/frame/filedialog.h"
#include "host/frame/frame.h"
#include "orvex/datapool.h"
#include "host_fixture.h"
#include "platform/profile.h"
#include "windowed_host.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

using host::frame::CMainFrame;
using host::frame::CSplashWindow;

std::string hostIni(const std::string& language, bool twoModules) {
  return "[About]\r\nSoftwareName=Orvex Test\r\nProductNumber=Version 3.0.0\r\n"
         "[ORVEX_DEVICE]\r\nTest Device=TestDevice.dll\r\n"
         "[ORVEX_APPLICATION]\r\nFrame Module=FrameModule.dll\r\n" +
         std::string(twoModules ? "Test Module=TestModule.dll\r\n" : "") +
         "[ApplicationEx]\r\nStartApplication=0\r\n[Main]\r\nMonitorStart=FALSE\r\nFileType=1\r\nLanguage=" +
         language + "\r\n";
}

void pump() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The windowed host in a temporary install tree: the test device with two channels, the
// frame module (and with twoModules the plain test module); the splash ends at its first
// tick.
class Frame : public ::testing::Test {
 protected:
  void start(const std::string& language = "ENGLISH", bool twoModules = false) {
    tree.addLibrary(TEST_MODULE_DIR, "libTestDevice.so");
    tree.addLibrary(TEST_MODULE_DIR, "libTestModule.so");
    tree.addLibrary(FRAME_MODULE_DIR, "libFrameModule.so");
    tree.addLibrary(ORVEX_BIN, "libPlotline.so");
    tree.writeFactoryIni(hostIni(language, twoModules));
    tree.write("FactoryDefault/libTestDevice.ini", "[Main]\r\nIds=1,2\r\n");
    tree.write("Setting/Setting.mng", "[Selected setting]\r\nStartWaitTime=0\r\n");
    startAgain();
  }
  // Starts the host in the tree as it is (a restart).
  void startAgain() {
    ASSERT_NO_FATAL_FAILURE(windowed.start(tree));
    setModuleInt(module(), "measureForReal", 0);
    pump();
  }
  void TearDown() override {
    if (app) app->CloseAll();
    frame.reset();
    host::frame::UseToolkitLanguage(false);
  }
  HINSTANCE module() const { return app->settings().modules[0].hModule; }
  std::string events() const { return moduleText(module(), "events"); }

  InstallTree tree;
  WindowedHost windowed;
  std::unique_ptr<CMainFrame>& frame = windowed.frame;
  std::unique_ptr<host::COrvexApp>& app = windowed.app;
  std::vector<std::string>& boxes = windowed.boxes;
};

TEST_F(Frame, CapabilityAnswersDecideWhichButtonsShowAndWork) {
  start();
  struct Case {
    int measure, monitor, reference, dark, setup;
  };
  const int ids[5] = {2001, 2003, 2005, 2007, 2009};
  for (Case c : {Case{1, 1, 1, 1, 1}, Case{1, 0, 1, 1, 1}, Case{1, 1, 2, 0, 1}, Case{0, 0, 0, 0, 0}}) {
    const int answers[5] = {c.measure, c.monitor, c.reference, c.dark, c.setup};
    const char* caps[5] = {"cap768", "cap769", "cap770", "cap773", "cap774"};
    for (int i = 0; i < 5; ++i) setModuleInt(module(), caps[i], answers[i]);
    frame->ShowMeasureButtons();
    pump();
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(ids[i]);
      EXPECT_EQ(frame->measureButtonShown(ids[i]), answers[i] == 1);
      EXPECT_EQ(frame->measureButton(ids[i])->isEnabled(), answers[i] == 1);
    }
  }
}

TEST_F(Frame, APressedButtonShowsStopAndASecondPressStops) {
  start();
  QPushButton* measure = frame->measureButton(2001);
  EXPECT_EQ(measure->text().toStdString(), "Measure(&A)");
  measure->click();
  EXPECT_EQ(measure->text().toStdString(), "Stop");
  EXPECT_TRUE(measure->isChecked());
  EXPECT_FALSE(frame->measureButton(2003)->isEnabled());
  EXPECT_EQ(app->settings().barMeasurement, 1);
  measure->click();
  EXPECT_EQ(measure->text().toStdString(), "Measure(&A)");
  EXPECT_FALSE(measure->isChecked());
  EXPECT_TRUE(frame->measureButton(2003)->isEnabled());
  EXPECT_EQ(events(), "513;517;");

  // A start the module refuses leaves the bar idle; the end of a run from a worker thread
  // puts it back to idle through the user-interface thread.
  setModuleInt(module(), "startAnswer", -1);
  frame->measureButton(2003)->click();
  EXPECT_EQ(frame->measureButton(2003)->text().toStdString(), "Monitor(&M)");
  setModuleInt(module(), "startAnswer", 0);
  frame->measureButton(2003)->click();
  ASSERT_EQ(app->settings().barMeasurement, 1);
  std::thread worker([this] { frame->measurementIdle(); });
  platform::pumpUntil([this] { return app->settings().barMeasurement == 0; }, 5000);
  worker.join();
  EXPECT_EQ(frame->measureButton(2003)->text().toStdString(), "Monitor(&M)");
  EXPECT_FALSE(frame->measureButton(2003)->isChecked());
}

// Measure through the host on the test device: the run ends by itself, the bar goes back
// to idle and each window shows its channel's frame.
TEST_F(Frame, MeasureRunsOnTheDeviceAndTheBarReturnsToIdle) {
  start();
  setModuleInt(module(), "measureForReal", 1);
  // The test device measures as many frames as told here, not by its count parameter.
  auto setStat = probe<void (*)(const char*, int)>(app->settings().devices[0].hModule, "TestDevice_SetStat");
  ASSERT_NE(setStat, nullptr);
  setStat("frames", 1);
  QPushButton* measure = frame->measureButton(2001);
  measure->click();
  EXPECT_TRUE(platform::pumpUntil([&] { return !app->IsMeasuring() && !measure->isChecked(); }, 10000));
  EXPECT_EQ(measure->text().toStdString(), "Measure(&A)");
  EXPECT_EQ(app->settings().barMeasurement, 0);
  EXPECT_GE(moduleInt(module(), "frames"), 2);  // a frame for each channel
  pump();
  if (const char* dir = std::getenv("ORVEX_SHOT_DIR")) frame->grab().save(QString(dir) + "/measured.png");

  // The measured frame is what Save As writes.
  std::string bip = tree.file("measured.bip");
  frame->document().runDialog = [&](host::frame::CFileDialogEx& d) {
    d.setFilterIndex(1);
    d.selectFile(QString::fromStdString(bip));
    return int(QDialog::Accepted);
  };
  frame->OnCommand(host::frame::ID_FILE_SAVE_AS);
  framework::CColumnData table;
  ASSERT_TRUE(table.LoadFile(bip.c_str())) << table.ErrorText();
  ASSERT_GE(table.ColumnCount(), 1);
  EXPECT_GT(*std::max_element(table.Column(0).begin(), table.Column(0).end()), 0.0);
}

TEST_F(Frame, DarkMeasuresEveryChannelOfTheDeviceUnlessAMeasurementRuns) {
  start();
  HINSTANCE d = app->settings().devices[0].hModule;
  QPushButton* dark = frame->measureButton(2007);
  dark->click();
  EXPECT_EQ(deviceStat(d, "dark"), 1);
  EXPECT_EQ(deviceStat(d, "lastCount"), 2);
  EXPECT_FALSE(dark->isChecked());
  EXPECT_EQ(dark->text().toStdString(), "Dark(&D)");

  frame->measureButton(2001)->click();  // a measurement runs
  dark->setEnabled(true);
  dark->click();
  EXPECT_EQ(deviceStat(d, "dark"), 1);
  EXPECT_FALSE(dark->isChecked());
  EXPECT_NE(events().find("513;"), std::string::npos);
  EXPECT_EQ(events().find("517;"), std::string::npos);  // the dark button sends no module event
}

TEST_F(Frame, SelectIsRefusedWhileMeasuring) {
  start("ENGLISH", true);
  ASSERT_EQ(frame->moduleCombo()->count(), 2);
  frame->measureButton(2001)->click();
  frame->moduleCombo()->setCurrentIndex(1);
  frame->OnCommand(host::frame::ID_SELECT);
  EXPECT_EQ(frame->moduleCombo()->currentIndex(), 0);
  EXPECT_STREQ(app->activeModule()->szName, "Frame Module");

  frame->measureButton(2001)->click();  // stop
  frame->moduleCombo()->setCurrentIndex(1);
  frame->OnCommand(host::frame::ID_SELECT);
  EXPECT_STREQ(app->activeModule()->szName, "Test Module");
}

TEST_F(Frame, SaveAsSendsItsEventsInOrderAndOpenReadsTheTableBack) {
  start();
  std::string txp = tree.file("first.txp");
  frame->document().runDialog = [&](host::frame::CFileDialogEx& d) {
    EXPECT_EQ(d.filterIndex(), 3);  // the module's own type first
    EXPECT_EQ(d.informationEdit()->toPlainText().toStdString(), "module information");
    d.setFilterIndex(2);
    d.selectFile(QString::fromStdString(txp));
    return int(QDialog::Accepted);
  };
  frame->OnCommand(host::frame::ID_FILE_SAVE_AS);
  // The events of the save, in order, among the filter and window questions.
  std::string named;
  for (const QString& ev : QString::fromStdString(events()).split(';', Qt::SkipEmptyParts))
    if (ev != "1024" && ev != "1280") named += ev.toStdString() + ";";
  EXPECT_EQ(named, "1027;1029;1031;1030;518;") << events();
  EXPECT_EQ(frame->document().filterIndex, 2);
  EXPECT_EQ(frame->document().fileName, txp);

  framework::CColumnData table;
  ASSERT_TRUE(table.LoadFile(txp.c_str())) << table.ErrorText();
  EXPECT_EQ(table.XValues().size(), 401u);

  size_t before = frame->windowTable().size();
  frame->document().runDialog = [&](host::frame::CFileDialogEx& d) {
    EXPECT_EQ(d.filterIndex(), 2);  // the last confirmed type
    d.selectFile(QString::fromStdString(txp));
    return int(QDialog::Accepted);
  };
  frame->OnCommand(host::frame::ID_FILE_OPEN);
  ASSERT_EQ(frame->windowTable().size(), before + 1);
  QWidget* opened = platform::windowWidget(frame->windowTable().back().window);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->windowTitle().toStdString(), "first.txp");
}

// Answers the next modal message box with the button of that role.
void answerNextBox(QMessageBox::StandardButton button, std::string* text = nullptr) {
  QTimer::singleShot(0, [button, text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (text) *text = box->text().toStdString();
    box->button(button)->click();
  });
}

TEST_F(Frame, TheChosenFileTypeDecidesExtensionAndFormatAndNoToReplaceReturnsToTheDialog) {
  start();
  std::string base = tree.file("chosen");
  framework::CColumnData table;
  struct Case {
    int filter;
    const char* extension;
  };
  for (Case c : {Case{1, ".bip"}, Case{2, ".txp"}}) {
    SCOPED_TRACE(c.extension);
    frame->document().runDialog = [&](host::frame::CFileDialogEx& d) {
      d.setFilterIndex(c.filter);
      d.selectFile(QString::fromStdString(base));
      static_cast<QDialog&>(d).accept();
      return d.result();
    };
    frame->OnCommand(host::frame::ID_FILE_SAVE_AS);
    EXPECT_EQ(frame->document().fileName, base + c.extension);
    EXPECT_FALSE(platform::isFile(base));
    std::string bytes = InstallTree::read(base + c.extension);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.rfind("@0", 0) == 0, c.filter == 2);  // text or binary as chosen
  }
  EXPECT_TRUE(boxes.empty());

  // The file exists: No keeps the dialog open (nothing is written), Yes replaces it.
  std::string before = InstallTree::read(base + ".bip");
  tree.write("chosen.bip", "old");
  int answers = 0;
  std::string asked;
  frame->document().runDialog = [&](host::frame::CFileDialogEx& d) {
    d.setFilterIndex(1);
    d.selectFile(QString::fromStdString(base));
    answerNextBox(QMessageBox::No, &asked);
    static_cast<QDialog&>(d).accept();
    answers += d.result() == QDialog::Accepted ? 0 : 1;  // still in the dialog
    answerNextBox(QMessageBox::Yes);
    static_cast<QDialog&>(d).accept();
    return d.result();
  };
  frame->OnCommand(host::frame::ID_FILE_SAVE_AS);
  EXPECT_EQ(answers, 1);
  EXPECT_NE(asked.find("chosen.bip"), std::string::npos) << asked;
  EXPECT_EQ(InstallTree::read(base + ".bip"), before);
}

TEST_F(Frame, AModuleThatGivesNoFileNameGetsNoSaveDialog) {
  start();
  setModuleInt(module(), "get1027", 0);
  bool asked = false;
  frame->document().runDialog = [&](host::frame::CFileDialogEx&) {
    asked = true;
    return int(QDialog::Rejected);
  };
  frame->OnCommand(host::frame::ID_FILE_SAVE_AS);
  EXPECT_FALSE(asked);
  EXPECT_EQ(events(), "1027;");
}

TEST_F(Frame, CloseHandsTheFocusedWindowToTheModule) {
  start();
  ASSERT_EQ(frame->windowTable().size(), 2u);
  HWND second = frame->windowTable()[1].window;
  HWND first = frame->windowTable()[0].window;
  QWidget* w = platform::windowWidget(first);
  ASSERT_NE(w, nullptr);
  QApplication::setActiveWindow(frame.get());
  w->setFocusPolicy(Qt::StrongFocus);
  w->setFocus();
  pump();
  ASSERT_EQ(frame->focusedModuleWindow(), first);
  frame->OnCommand(host::frame::ID_FILE_CLOSE);
  EXPECT_EQ(moduleText(module(), "destroyed"), std::to_string(first) + ";");
  ASSERT_EQ(frame->windowTable().size(), 1u);
  EXPECT_EQ(frame->windowTable()[0].window, second);
  EXPECT_EQ(frame->windowTable()[0].menuId, 8002);

  // While measuring every window stays.
  frame->measureButton(2001)->click();
  frame->OnCommand(host::frame::ID_FILE_CLOSE);
  EXPECT_EQ(frame->windowTable().size(), 1u);
}

TEST_F(Frame, WindowMenuIdsTilingAndDroppedFiles) {
  start();
  ASSERT_EQ(frame->windowTable().size(), 2u);
  EXPECT_EQ(frame->windowTable()[0].menuId, 8001);
  EXPECT_EQ(frame->windowTable()[1].menuId, 8002);
  EXPECT_EQ(frame->action(host::frame::ID_WINDOW_PLACEHOLDER), nullptr);

  QWidget* first = platform::placedWidget(platform::windowWidget(frame->windowTable()[0].window));
  QWidget* second = platform::placedWidget(platform::windowWidget(frame->windowTable()[1].window));
  frame->OnCommand(host::frame::ID_TILE_VERTICALLY);
  EXPECT_FALSE(first->geometry().intersects(second->geometry()));
  EXPECT_EQ(first->width(), frame->view()->width());  // two windows: one column, one above the other
  EXPECT_EQ(first->height() + second->height(), frame->view()->height());

  // A dropped folder is ignored; a dropped file opens in a new window.
  std::string txp = tree.write("dropped.txp", InstallTree::read(GOLDEN_DIR "/two_frames.txp"));
  frame->HandleDroppedFiles({tree.path(), txp});
  ASSERT_EQ(frame->windowTable().size(), 3u);
  EXPECT_EQ(platform::windowWidget(frame->windowTable()[2].window)->windowTitle().toStdString(), "dropped.txp");

  // With every window gone the next one is 8001 again; the placeholder stays away.
  while (!frame->windowTable().empty()) frame->RemoveModuleWindow(0, true);
  frame->OnCommand(host::frame::ID_FILE_NEW);
  ASSERT_EQ(frame->windowTable().size(), 1u);
  EXPECT_EQ(frame->windowTable()[0].menuId, 8001);
  EXPECT_EQ(frame->action(host::frame::ID_WINDOW_PLACEHOLDER), nullptr);
}

TEST_F(Frame, MeasurementWindowsAreMdiChildrenAndTheActiveOneIsWhatCommandsActOn) {
  start();
  ASSERT_EQ(frame->windowTable().size(), 2u);
  HWND first = frame->windowTable()[0].window, second = frame->windowTable()[1].window;
  auto frameOf = [](HWND h) { return qobject_cast<QMdiSubWindow*>(platform::placedWidget(platform::windowWidget(h))); };
  QMdiSubWindow* f1 = frameOf(first);
  QMdiSubWindow* f2 = frameOf(second);
  ASSERT_TRUE(f1 && f2);
  EXPECT_EQ(f1->windowTitle(), platform::windowWidget(first)->windowTitle());
  EXPECT_TRUE(f1->windowFlags() & Qt::WindowCloseButtonHint);
  QApplication::setActiveWindow(frame.get());
  frame->activateWindow();
  pump();

  // The Window menu's entry activates its window, marks it, and Save As and Print act on it.
  frame->OnCommand(8001);
  pump();
  EXPECT_EQ(frame->view()->activeWindow(), first);
  EXPECT_EQ(frame->focusedModuleWindow(), first);
  EXPECT_TRUE(frame->action(8001)->isChecked());
  EXPECT_FALSE(frame->action(8002)->isChecked());
  frame->OnCommand(8002);
  pump();
  EXPECT_EQ(frame->focusedModuleWindow(), second);
  EXPECT_TRUE(frame->action(8002)->isChecked());
  std::string saved;
  frame->document().runDialog = [&](host::frame::CFileDialogEx& d) {
    saved = d.selectedFiles().value(0).toStdString();
    return int(QDialog::Rejected);
  };
  frame->OnCommand(host::frame::ID_FILE_SAVE_AS);
  EXPECT_NE(saved.find(platform::windowWidget(second)->windowTitle().toStdString()), std::string::npos) << saved;

  // A click on a title bar activates and raises that window.
  QTest::mouseClick(f1, Qt::LeftButton, {}, QPoint(f1->width() / 2, 8));
  pump();
  EXPECT_EQ(frame->focusedModuleWindow(), first);
  EXPECT_TRUE(frame->action(8001)->isChecked());

  // The title bar moves the frame (the window's stored place), the border resizes it.
  const QPoint at = f1->pos();
  QTest::mousePress(f1, Qt::LeftButton, {}, QPoint(f1->width() / 2, 8));
  QMouseEvent move(QEvent::MouseMove, QPointF(f1->width() / 2 + 40, 8 + 30), f1->mapToGlobal(QPointF(f1->width() / 2 + 40, 38)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f1, &move);
  QTest::mouseRelease(f1, Qt::LeftButton, {}, QPoint(f1->width() / 2 + 40, 38));
  pump();
  EXPECT_EQ(f1->pos(), at + QPoint(40, 30));

  // File > Close closes the active window; its close box closes it too, but not while a
  // measurement runs.
  frame->OnCommand(host::frame::ID_FILE_CLOSE);
  pump();
  EXPECT_EQ(moduleText(module(), "destroyed"), std::to_string(first) + ";");
  ASSERT_EQ(frame->windowTable().size(), 1u);
  frame->measureButton(2001)->click();
  f2->close();
  pump();
  EXPECT_EQ(frame->windowTable().size(), 1u);
  frame->measureButton(2001)->click();
  f2->close();
  pump();
  EXPECT_TRUE(frame->windowTable().empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(frame->view()->subWindowList().isEmpty());  // no empty frame stays
}

TEST_F(Frame, ClosingKeepsTheBarsAndWindowPositionsInTheIni) {
  start();
  frame->OnCommand(host::frame::ID_VIEW_MEASUREMENT_BAR);
  EXPECT_FALSE(frame->action(host::frame::ID_VIEW_MEASUREMENT_BAR)->isChecked());
  platform::windowWidget(frame->windowTable()[0].window)->move(123, 45);
  // The exit asks whether to save the condition: No.
  QTimer::singleShot(0, [] {
    if (auto* dlg = dynamic_cast<host::frame::CMesCondPreSaveDlg*>(QApplication::activeModalWidget())) dlg->no();
  });
  EXPECT_TRUE(frame->close());
  std::string ini = InstallTree::read(tree.file("Orvex.ini"));
  EXPECT_NE(ini.find("ShowMeasurementBar=FALSE"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Spectrum 1 (channel 1)="), std::string::npos) << ini;
  EXPECT_NE(ini.find("[TOOLBAR]"), std::string::npos);
}

TEST_F(Frame, WindowPlacesGoIntoTheStoredConditionAndComeBackAtTheNextStart) {
  start();
  QWidget* spectrum = platform::placedWidget(platform::windowWidget(frame->windowTable()[0].window));
  spectrum->move(123, 45);
  frame->move(60, 70);
  frame->resize(600, 420);
  pump();
  const QPoint frameAt = frame->frameGeometry().topLeft();
  // The exit stores the condition "Mine" and starts with it next time.
  QTimer::singleShot(0, [] {
    auto* pre = dynamic_cast<host::frame::CMesCondPreSaveDlg*>(QApplication::activeModalWidget());
    if (!pre) return;
    pre->check()->setChecked(true);
    QTimer::singleShot(0, [] {
      if (auto* save = dynamic_cast<host::frame::CMesCondUsrSaveDlg*>(QApplication::activeModalWidget())) {
        save->edit()->setText("Mine");
        save->accept();
      }
    });
    pre->yes();
  });
  ASSERT_TRUE(frame->close());
  std::string stored = InstallTree::read(tree.file("Setting/Mine/Orvex.ini"));
  EXPECT_NE(stored.find("MainFrame="), std::string::npos) << stored;
  EXPECT_NE(stored.find("[TOOLBAR]"), std::string::npos) << stored;
  EXPECT_NE(stored.find("Spectrum 1 (channel 1)="), std::string::npos) << stored;
  app.reset();
  frame.reset();

  startAgain();
  EXPECT_EQ(app->currentCondition(), "Mine");
  EXPECT_EQ(frame->size(), QSize(600, 420));
  EXPECT_EQ(frame->frameGeometry().topLeft(), frameAt);
  QWidget* again = platform::placedWidget(platform::windowWidget(frame->windowTable()[0].window));
  // Back where it was (within the few pixels the bars' layout before the first show moves).
  EXPECT_LE((again->pos() - QPoint(123, 45)).manhattanLength(), 4) << again->x() << "," << again->y();
}


// Window titles that the ini format would read as something else ("[Mirrex]" is a section
// header) are kept under keys it holds: one entry per window, windows of one title apart,
// each back in its place; places an earlier version wrote under the bare title are read
// once and their lines go; a window whose file did not open leaves nothing behind.
TEST_F(Frame, WindowPlacesAreKeptUnderKeysTheIniHolds) {
  start();
  const std::string ini = app->hostIni();
  ASSERT_EQ(frame->windowTable().size(), 2u);
  QWidget* w[2];
  for (int i = 0; i < 2; ++i) {
    QWidget* inner = platform::windowWidget(frame->windowTable()[static_cast<size_t>(i)].window);
    inner->setWindowTitle("[Mirrex]");
    w[i] = platform::placedWidget(inner);
    w[i]->setGeometry(100 + 50 * i, 40 + 30 * i, 300 + i, 200 + i);
  }
  pump();
  const QRect placed[2] = {w[0]->geometry(), w[1]->geometry()};
  for (int round = 0; round < 3; ++round) ASSERT_TRUE(frame->SaveAllWindowPositions(ini));
  const std::string text = InstallTree::read(ini);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\n%5BMirrex%5D="), 1u) << text;
  EXPECT_EQ(count("\n%5BMirrex%5D#2="), 1u) << text;
  EXPECT_EQ(count("[Mirrex]"), 0u) << text;
  platform::ProfileRect r;
  EXPECT_TRUE(platform::profileRect(ini, "WindowPosition", "%5BMirrex%5D#2", r));
  EXPECT_EQ(QSize(r.width, r.height), QSize(301, 201));
  for (QWidget* x : w) x->setGeometry(0, 0, 50, 50);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(frame->RestoreWindowPosition(frame->windowTable()[static_cast<size_t>(i)].window, ini));
    EXPECT_EQ(w[i]->geometry(), placed[i]) << i;
  }
  EXPECT_EQ(CMainFrame::WindowPositionKey(" a=b; ", 1), "%20a%3Db%3B%20");
  EXPECT_EQ(CMainFrame::WindowPositionKey("Spectrum 1 (channel 1)", 3), "Spectrum 1 (channel 1)#3");
  EXPECT_EQ(CMainFrame::WindowPositionKey("", 1), "");

  // The old form: read once, its lines gone, the keys after them the section's again.
  const std::string old = tree.write("old.ini",
                                     "[WindowPosition]\r\nMainFrame=1,2,3,4\r\n[Mirrex]=10,20,300,200\r\n"
                                     "[Mirrex]=11,21,301,201\r\n[SovXXX]=5,6,70,80\r\nOther=5,6,7,8\r\n"
                                     "[Main]\r\nX=1\r\n");
  EXPECT_EQ(CMainFrame::UpgradeWindowPositions(old), 2);
  EXPECT_EQ(platform::profileString(old, "WindowPosition", "%5BMirrex%5D"), "10,20,300,200");
  EXPECT_EQ(platform::profileString(old, "WindowPosition", "%5BSovXXX%5D"), "5,6,70,80");
  EXPECT_EQ(platform::profileString(old, "WindowPosition", "Other"), "5,6,7,8");
  EXPECT_EQ(platform::profileString(old, "WindowPosition", "MainFrame"), "1,2,3,4");
  EXPECT_EQ(platform::profileString(old, "Main", "X"), "1");
  EXPECT_EQ(InstallTree::read(old).find("[Mirrex]"), std::string::npos) << InstallTree::read(old);
  EXPECT_EQ(CMainFrame::UpgradeWindowPositions(old), 0);

  // A file that does not open: its window goes and stores no place.
  const std::string before = InstallTree::read(ini);
  EXPECT_FALSE(app->OpenModuleWindow(tree.file("missing.txp").c_str()));
  EXPECT_EQ(frame->windowTable().size(), 2u);
  EXPECT_EQ(InstallTree::read(ini), before);
  EXPECT_EQ(boxes.size(), 1u);
}

// The host's file dialog shows a type's "( *.ABS )" once, and each kind (open, save) starts
// where its last dialog was closed with a file; the condition dialogs are wide enough for
// their titles.
TEST_F(Frame, FileDialogsShowEachTypeOnceStartWhereTheLastClosedAndFitTheirTitles) {
  host::frame::CFileDialogEx types(true, "", "", "SOV ABS type ( *.ABS )|*.abs|Spectra|*.txp;*.bip|", false, false,
                                   nullptr);
  EXPECT_EQ(types.nameFilters(), (QStringList{"SOV ABS type ( *.ABS )", "Spectra (*.txp *.bip)"}));

  start();
  std::filesystem::create_directories(tree.file("spectra"));
  const std::string txp = tree.file("spectra/first.txp");
  frame->document().runDialog = [&](host::frame::CFileDialogEx& d) {
    d.setFilterIndex(2);
    d.selectFile(QString::fromStdString(txp));
    return int(QDialog::Accepted);
  };
  frame->OnCommand(host::frame::ID_FILE_SAVE_AS);
  ASSERT_TRUE(std::filesystem::exists(txp));
  QString openedIn;
  frame->document().runDialog = [&](host::frame::CFileDialogEx& d) {
    openedIn = d.directory().absolutePath();
    d.selectFile(QString::fromStdString(txp));
    return int(QDialog::Accepted);
  };
  frame->OnCommand(host::frame::ID_FILE_OPEN);
  // The first open dialog: nothing opened yet, so not the save's folder; the second: the
  // folder of the file the first one opened.
  EXPECT_EQ(host::frame::CFileDialogEx::startFolder(true).toStdString(), tree.file("spectra"));
  frame->OnCommand(host::frame::ID_FILE_OPEN);
  EXPECT_EQ(openedIn.toStdString(), tree.file("spectra"));

  for (bool japanese : {false, true}) {
    host::frame::CMesCondLoadDlg load(app->settings(), japanese, nullptr);
    host::frame::CMesCondPreSaveDlg pre(japanese, nullptr);
    host::frame::CMesCondUsrSaveDlg save(app->settings(), japanese, *frame, nullptr);
    for (QDialog* d : std::initializer_list<QDialog*>{&load, &pre, &save}) {
      d->adjustSize();
      EXPECT_GE(d->width(), QFontMetrics(QApplication::font()).horizontalAdvance(d->windowTitle()) + 100)
          << d->windowTitle().toStdString();
    }
  }
}

TEST_F(Frame, ARefusedConditionNameSaysWhyAndKeepsTheDialogOpen) {
  start();
  host::frame::CMesCondUsrSaveDlg dlg(app->settings(), false, *frame, frame.get());
  struct Case {
    const char* name;
    const char* reason;
  };
  for (Case c : {Case{"", "The name is empty."}, Case{"..", "names a folder"}, Case{"a/b", "may not hold"},
                 Case{"a\\b", "may not hold"}}) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    dlg.setResult(0);
    dlg.edit()->setText(c.name);
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("This name cannot be used for a measurement condition.\n", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find(c.reason), std::string::npos) << boxes[0];
  }
  boxes.clear();
  dlg.edit()->setText("Fine name");
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(dlg.name, "Fine name");
}

TEST_F(Frame, TheSaturationWindowListsItsUnitsInFrontOfTheFrame) {
  start();
  frame->showSaturation({0, 2});
  auto* list = frame->findChild<QListWidget*>("saturatedUnits");
  ASSERT_NE(list, nullptr);  // a window of the frame, kept in front of it
  QWidget* window = list->window();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->parentWidget(), frame.get());
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text().toStdString(), "Unit [ ID:0 ]");
  EXPECT_EQ(list->item(1)->text().toStdString(), "Unit [ ID:2 ]");
  if (const char* dir = std::getenv("ORVEX_SHOT_DIR")) window->grab().save(QString(dir) + "/saturation.png");
  frame->showSaturation({});
  EXPECT_FALSE(window->isVisible());
}

TEST_F(Frame, PrintingWritesOnePdfPageDrawnByTheModule) {
  start();
  std::string pdf = tree.file("print.pdf");
  ASSERT_TRUE(frame->PrintToPdf(pdf));
  std::string bytes = InstallTree::read(pdf);
  ASSERT_EQ(bytes.rfind("%PDF", 0), 0u);
  size_t pages = 0;
  for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
    if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_EQ(pages, 1u);
  EXPECT_NE(events().find("1536;"), std::string::npos);
  if (const char* dir = std::getenv("ORVEX_SHOT_DIR")) std::filesystem::copy_file(pdf, std::string(dir) + "/print.pdf",
                                                                                  std::filesystem::copy_options::overwrite_existing);
}

// Print Setup and Print Preview work on the printer that Print uses; the preview shows the
// page the module draws through the print event.
TEST_F(Frame, PrintPreviewShowsThePrintedPageOnThePrinterOfPrintSetup) {
  start();
  ASSERT_TRUE(frame->action(host::frame::ID_PRINT_SETUP)->isEnabled());
  ASSERT_TRUE(frame->action(host::frame::ID_PRINT_PREVIEW)->isEnabled());
  QPrinter* setupPrinter = nullptr;
  QTimer::singleShot(0, [&] {
    if (auto* dlg = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget())) {
      setupPrinter = dlg->printer();
      setupPrinter->setPageOrientation(QPageLayout::Landscape);
      dlg->reject();
    }
  });
  frame->action(host::frame::ID_PRINT_SETUP)->trigger();
  ASSERT_NE(setupPrinter, nullptr);

  QPrinter* previewPrinter = nullptr;
  QImage shown;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    previewPrinter = dlg->printer();
    if (auto* preview = dlg->findChild<QPrintPreviewWidget*>()) {
      dlg->resize(900, 700);
      preview->fitInView();
      pump();
      shown = preview->grab().toImage();
    }
    dlg->reject();
  });
  frame->action(host::frame::ID_PRINT_PREVIEW)->trigger();
  EXPECT_EQ(previewPrinter, setupPrinter);
  EXPECT_EQ(previewPrinter->pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_NE(events().find("1536;"), std::string::npos);
  ASSERT_FALSE(shown.isNull());
  // The page is white with the module's title and graph on it: dark pixels inside white.
  int white = 0, dark = 0;
  for (int y = 0; y < shown.height(); y += 2)
    for (int x = 0; x < shown.width(); x += 2) {
      const QColor c = shown.pixelColor(x, y);
      if (c.lightness() > 250) ++white;
      else if (c.lightness() < 100) ++dark;
    }
  EXPECT_GT(white, shown.width() * shown.height() / 40);
  EXPECT_GT(dark, 20);
  if (const char* dir = std::getenv("ORVEX_SHOT_DIR")) shown.save(QString(dir) + "/print_preview.png");
}

TEST_F(Frame, AModulesPrintRequestReachesThePrintCommand) {
  start();
  // The module asks the host to print: the main frame runs its Print command, which asks
  // for the printer first.
  bool asked = false;
  QTimer::singleShot(0, [&] {
    if (auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
      asked = true;
      dlg->reject();
    }
  });
  EXPECT_EQ(app->HostCommand(0, APLMOD_MODULE_NUMBER, OPMCMD_PRINT, nullptr, 0, 0), 0);
  EXPECT_TRUE(asked);
  EXPECT_EQ(events().find("1536;"), std::string::npos);  // nothing printed after Cancel
}

TEST_F(Frame, TheAutoSaveTypeListsTheHostAndModuleTypes) {
  start();
  app->settings().fileType = 9;
  host::frame::CAutoSaveDlg dlg(app.get(), false);
  ASSERT_EQ(dlg.combo()->count(), 3);
  EXPECT_EQ(dlg.combo()->currentIndex(), 0);  // a stored type beyond the list
  EXPECT_EQ(dlg.combo()->itemText(2).toStdString(), "Spectrum data ( *.STD )");
  dlg.combo()->setCurrentIndex(2);
  dlg.accept();
  EXPECT_EQ(app->settings().fileType, 2);
  EXPECT_EQ(app->settings().defaultExtension, "*.STD");

  // A pattern longer than five characters is kept whole.
  setModuleText(module(), "filter", "Plot data ( *.PLEL )|*.PLEL|");
  host::frame::CAutoSaveDlg longer(app.get(), false);
  longer.combo()->setCurrentIndex(2);
  longer.accept();
  EXPECT_EQ(app->settings().defaultExtension, "*.PLEL");
}

// The document opens and saves the sample blocks (kind mask 1): a table with header
// values loads as frames of the sample kind.
TEST_F(Frame, DocumentOpenAndSaveUseTheSampleKinds) {
  start();
  std::string txp = tree.write("doc.txp", InstallTree::read(GOLDEN_DIR "/two_frames.txp"));
  ASSERT_TRUE(frame->document().OpenDocument(txp.c_str())) << app->lastFileError();
  int group = Datapool_GetGroupIDFromIndex(Datapool_GetGroupCount() - 1);
  EXPECT_EQ(Datapool_GetBlockCount(group, BLOCKKIND_SAMPLE), 2);
  std::string saved = tree.file("doc_saved.txp");
  ASSERT_TRUE(frame->document().SaveDocument(saved.c_str()));
  framework::CColumnData table;
  ASSERT_TRUE(table.LoadFile(saved.c_str()));
}

// The main window as the operator first sees it, in both languages.
TEST_F(Frame, MainWindowRendersInEnglish) {
  start();
  QImage image = frame->grab().toImage();
  EXPECT_GT(image.width(), 600);
  if (const char* dir = std::getenv("ORVEX_SHOT_DIR")) image.save(QString(dir) + "/main_en.png");
  EXPECT_EQ(frame->menuBar()->actions()[0]->text().toStdString(), "&File");
}

TEST_F(Frame, TheToolkitsOwnTextsSpeakTheHostsLanguage) {
  start("JAPANESE");
  const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
  EXPECT_NE(cancel, "Cancel");
  QFileDialog dialog(frame.get());
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  EXPECT_NE(dialog.labelText(QFileDialog::FileType), "Files of type:");
  if (const char* dir = std::getenv("ORVEX_SHOT_DIR")) dialog.grab().save(QString(dir) + "/filedialog_ja.png");
  app->CloseAll();
  host::frame::UseToolkitLanguage(false);
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

TEST_F(Frame, MainWindowRendersInJapanese) {
  start("JAPANESE");
  EXPECT_EQ(frame->menuBar()->actions()[0]->text().toStdString(), "ファイル(&F)");
  EXPECT_EQ(frame->measureButton(2001)->text().toStdString(), "測定(&A)");
  QImage image = frame->grab().toImage();
  CSplashWindow splash(app->settings(), true);
  EXPECT_EQ(splash.countdown()->text().toStdString(), "起動待ち時間 : 0 秒");
  if (const char* dir = std::getenv("ORVEX_SHOT_DIR")) {
    image.save(QString(dir) + "/main_ja.png");
    splash.grab().save(QString(dir) + "/splash_ja.png");
  }
}

// Dialogs without the host.

TEST(Splash, CountsDownOnItsTimerAndEndsAtZero) {
  qtApp();
  host::tagHOSTSETTING s;
  s.conditions = {"FactoryDefault", "Blue", "PreviousSetting"};
  s.selectSetting = "bl";
  s.previousSetting = "Red";
  s.startWaitTime = 3;
  {
    CSplashWindow splash(s, false);
    splash.open();
    EXPECT_EQ(splash.combo()->currentText().toStdString(), "Blue");  // prefix, without regard to case
    EXPECT_EQ(splash.countdown()->text().toStdString(), "Start up waitting time : 3 sec");
    platform::sendMessage(splash.handle(), platform::WM_TIMER, 101, 0);
    EXPECT_EQ(splash.countdown()->text().toStdString(), "Start up waitting time : 2 sec");
    splash.reject();  // Esc does nothing
    EXPECT_TRUE(splash.isVisible());
    splash.combo()->setCurrentIndex(2);
    platform::sendMessage(splash.handle(), platform::WM_TIMER, 101, 0);
    platform::sendMessage(splash.handle(), platform::WM_TIMER, 101, 0);
    EXPECT_EQ(splash.result(), QDialog::Accepted);
    EXPECT_EQ(splash.chosen(), "Red");  // "PreviousSetting" stands for the condition used before
  }
  s.startWaitTime = 0;
  CSplashWindow splash(s, false);
  splash.open();
  platform::sendMessage(splash.handle(), platform::WM_TIMER, 101, 0);
  EXPECT_FALSE(splash.isVisible());
  EXPECT_EQ(splash.result(), QDialog::Accepted);
  EXPECT_EQ(splash.chosen(), "Blue");
}

TEST(Splash, OpeningTheListOrChoosingStopsTheCountdownAndTheListOpensAtItsCombo) {
  qtApp();
  host::tagHOSTSETTING s;
  s.conditions = {"FactoryDefault", "Blue", "Green"};
  s.startWaitTime = 2;
  {
    CSplashWindow splash(s, false);
    splash.open();
    QApplication::processEvents();
    // The splash is placed on the screen, not left at its top-left corner.
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LT((splash.frameGeometry().center() - screen.center()).manhattanLength(), 4);
    splash.combo()->showPopup();
    QApplication::processEvents();
    EXPECT_FALSE(splash.countingDown());
    QWidget* list = splash.combo()->view()->window();
    QRect combo(splash.combo()->mapToGlobal(QPoint(0, 0)), splash.combo()->size());
    EXPECT_TRUE(list->geometry().adjusted(-2, -2, 2, 2).intersects(combo)) << list->geometry().x() << ","
                                                                            << list->geometry().y();
    for (int i = 0; i < 4; ++i) platform::sendMessage(splash.handle(), platform::WM_TIMER, 101, 0);
    EXPECT_TRUE(splash.isVisible());  // the program waits for OK
    splash.combo()->hidePopup();
    splash.accept();
    EXPECT_EQ(splash.chosen(), "FactoryDefault");
  }
  CSplashWindow splash(s, false);
  splash.open();
  splash.combo()->setFocus();
  QTest::keyClick(splash.combo(), Qt::Key_Down);  // a new selection from the keyboard
  EXPECT_FALSE(splash.countingDown());
  for (int i = 0; i < 4; ++i) platform::sendMessage(splash.handle(), platform::WM_TIMER, 101, 0);
  EXPECT_TRUE(splash.isVisible());
  splash.accept();
  EXPECT_EQ(splash.chosen(), "Blue");
}

TEST(FileInformation, ShowsTheHeaderTextsOfAModuleDataFile) {
  InstallTree tree;
  struct Case {
    const char* name;
    std::string bytes;
    const char* shown;
  };
  const Case cases[] = {
      {"a.STD", "SPEC01100007comment0011information", "comment\ninformation"},
      {"b.abs", "SPEC01100007comment0011info", "comment\ninfo"},  // shorter than its field
      {"c.STD", "SPEC01090007comment0011information", ""},       // before version 110
      {"d.STD", "SPEC01100007comment00", "comment\n"},
      {"e.txp", "SPEC01100007comment0011information", ""},  // not a module data file
  };
  host::frame::CFileDialogEx dialog(true, "", "", "SOV Binary format ( *.bip )|*.bip||", true, false, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog.OnFileNameChange(QString::fromStdString(tree.write(c.name, c.bytes)));
    EXPECT_EQ(dialog.informationEdit()->toPlainText().toStdString(), c.shown);
  }
}

TEST(SmallDialogs, StatusTextExposureTextsAndTheThreadBox) {
  qtApp();
  host::frame::CStatusDraw status;
  status.resize(60, 20);
  QImage image = status.grab().toImage();
  EXPECT_EQ(image.pixelColor(2, 2), QColor(0, 255, 0));  // never initialised: green

  host::frame::CAutoGainDlg gain(false, nullptr);
  gain.SetTexts("Adjusting", "ExposureTime: 12 ms", "Caption");
  gain.SetTexts("", "", nullptr);
  EXPECT_EQ(gain.value()->text().toStdString(), "ExposureTime: 12 ms");
  EXPECT_EQ(gain.windowTitle().toStdString(), "Caption");

  struct Ui : host::HeadlessUi {
    std::atomic<bool> release{false};
    int messageBox(const std::string&, const std::string&, UINT) override {
      platform::pumpUntil([this] { return release.load(); }, 5000);
      return host::IDYES;
    }
  } ui;
  host::frame::CMessageBoxThread box(ui);
  EXPECT_EQ(box.ShowOnThread(0, "first", "c", host::MB_YESNO), 0);
  EXPECT_EQ(box.ShowOnThread(0, "second", "c", host::MB_YESNO), -1);
  ui.release = true;
  platform::pumpUntil([&] { return !box.showing(); }, 5000);
  EXPECT_EQ(box.result(), host::IDYES);
  EXPECT_EQ(box.ShowOnThread(0, "third", "c", host::MB_OK), 0);
}

}  // namespace
}  // namespace orvex::test
