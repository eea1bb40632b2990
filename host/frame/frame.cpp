/*
 * Runs the host's main window: it carries out the host core's requests for windows, boxes and menu
 * entries, and turns menu and bar commands into calls on the application, the document and the
 * modules. Most requests are wrapped in callOnUiThread and hand results back through captured
 * locals, so they rely on the lambda having finished when that call returns. Measurement windows
 * are tracked in windows_ for the Window menu and in activation_ by recent use, and both must
 * change together with the menu actions in actions_. A session goes from chooseCondition through
 * the loading of modules to afterStart, and ends in closeEvent, which saves the layout before the
 * exit sequence.
 */
#include "host/frame/frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLayout>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "host/app.h"
#include "host/frame/dialogs.h"
#include "host/frame/texts.h"
#include "platform/profile.h"
#include "platform/window.h"

namespace orvex::host::frame {
namespace {

// closeEvent writes the bar layout to this section and afterStart reads it back.
constexpr const char* kBarStateSection = "TOOLBAR";

}  // namespace

CMainFrame::CMainFrame() : view_(new COrvexView(this)), doc_(*this) {
  setObjectName("mainFrame");
  setCentralWidget(view_);
  // Callers that know only the window handle send the menu commands as WM_COMMAND (a
  // measure module's print request comes as the Print command).
  hwnd_ = platform::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    // The command id travels in the low word of the first parameter; the high word is dropped.
    if (msg == platform::WM_COMMAND) OnCommand(static_cast<int>(platform::lowWord(w)));
    return 0;
  });
  endPointBox_ = std::make_unique<CMessageBoxThread>(*this);
  // Climbs from the newly focused widget through its parents until one is a measurement window.
  // When focus leaves the application there is no widget to climb from, so the order stays and the
  // last used window keeps its place.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    for (QWidget* w = now; w; w = w->parentWidget()) {
      HWND h = platform::windowHandleOf(w);
      for (const WindowEntry& e : windows_)
        if (h && e.window == h) {
          // Erased before it is appended, so a handle stands in the list once and the most recent
          // one is last.
          std::erase(activation_, h);
          activation_.push_back(h);
          return;
        }
    }
  });
  view_->activated = [this](HWND window) {
    std::erase(activation_, window);
    activation_.push_back(window);
    markActiveWindowEntry();
  };
  view_->closeAsked = [this](HWND window) {
    // As File > Close: while a measurement runs every window stays.
    if (!measuring()) RemoveModuleWindow(window, true);
  };
  // japanese_ is still false here, so these are the non-Japanese texts; setApp rebuilds menus and
  // bars if the application's language differs.
  buildMenus();
  buildBars();
  resize(1000, 700);
}

CMainFrame::~CMainFrame() {
  // The box and the dialogs refer to the frame, so they go while it is still whole and its handle
  // still registered.
  endPointBox_.reset();
  assertDlg_.reset();
  autoGainDlg_.reset();
  platform::unregisterWindow(hwnd_);
}

HWND CMainFrame::viewWindow() const { return view_->handle(); }

// Keeps at most one translator installed: the old one is removed first, then the new one is loaded
// if Japanese is asked for. Without Japanese the answer is true, as no catalogue is needed;
// Japanese without an application object gives false.
bool UseToolkitLanguage(bool japanese) {
  static QTranslator* installed = nullptr;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  if (!japanese || !QCoreApplication::instance()) return !japanese;
  // Debian's Qt translations (qt6-translations-l10n): the toolkit's own dialogs and buttons.
  auto* translator = new QTranslator(QCoreApplication::instance());
  // A translator that cannot load is deleted at once, and the toolkit's texts stay in their
  // built-in language.
  if (!translator->load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}

// May be called more than once: menus and bars are rebuilt only when the language really changes,
// while the toolkit's translator is set again on each call with an application.
void CMainFrame::setApp(COrvexApp* app) {
  app_ = app;
  bool japanese = app_ && app_->IsJapanese();
  if (app_) UseToolkitLanguage(japanese);
  if (japanese != japanese_) {
    japanese_ = japanese;
    // Rebuild every text in the application's language.
    menuBar()->clear();
    // The map holds plain pointers to actions of the old menus, so it is emptied before buildMenus
    // fills it again.
    actions_.clear();
    for (QToolBar* bar : {standardBar_, measureBar_, selectBar_}) {
      removeToolBar(bar);
      delete bar;
    }
    // Plain pointers as well; the buttons they named belonged to the bars just deleted.
    buttons_.clear();
    buildMenus();
    buildBars();
  }
}

QString CMainFrame::text_(TextId id) const { return text(id, japanese_); }

// HostUi.

int CMainFrame::messageBox(const std::string& text, const std::string& caption, UINT style) {
  int answer = IDOK;
  platform::callOnUiThread([&] {
    // A set answerBox replaces the whole box, and its return value is passed on as it is.
    if (answerBox) {
      answer = answerBox(text, caption, style);
      return;
    }
    QMessageBox box(this);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    // The low four bits choose the buttons and the next four the icon: 0x34 splits into 4, the
    // Yes/No pair, and 0x30, the warning icon.
    UINT buttons = style & 0xF;
    box.setIcon((style & 0xF0) == 0x30 ? QMessageBox::Warning
                : (style & 0xF0) == 0x20 ? QMessageBox::Question
                : (style & 0xF0) == 0x10 ? QMessageBox::Critical
                : (style & 0xF0) == 0x40 ? QMessageBox::Information
                                         : QMessageBox::NoIcon);
    QPushButton* ok = nullptr, *yes = nullptr;
    if (buttons == MB_YESNO) {
      yes = box.addButton(text_(TextId::Yes), QMessageBox::YesRole);
      box.addButton(text_(TextId::No), QMessageBox::NoRole);
    } else {
      ok = box.addButton(text_(TextId::OK), QMessageBox::AcceptRole);
      // A value of 1 stands for OK with Cancel; other button sets except Yes/No get OK alone.
      if (buttons == 1) box.addButton(text_(TextId::Cancel), QMessageBox::RejectRole);
    }
    box.exec();
    // In a Yes/No box anything but a click on Yes counts as No.
    if (yes) answer = box.clickedButton() == yes ? IDYES : IDNO;
    else answer = box.clickedButton() == ok ? IDOK : IDCANCEL;
  });
  return answer;
}

std::string CMainFrame::chooseCondition(const tagHOSTSETTING& settings) {
  // Goes first because it settles japanese_, which the splash takes when it is made.
  setApp(app_ ? app_ : COrvexApp::instance());
  splash_ = std::make_unique<CSplashWindow>(settings, japanese_);
  // The timer fires once exec() below runs its event loop, so the callback meets a splash that is
  // already running. With the splash as context, the call is dropped if the splash is destroyed
  // first.
  if (splashShown) QTimer::singleShot(0, splash_.get(), [this] { splashShown(*splash_); });
  splash_->exec();
  // Read before the splash goes on as a progress display; exec() hides the dialog when it ends,
  // hence the show() after it.
  std::string chosen = splash_->chosen();
  // The splash stays up while the modules load and shows their progress.
  splash_->show();
  return chosen;
}

void CMainFrame::splashStatus(const std::string& text) {
  platform::callOnUiThread([&] {
    // After endSplash the pointer is null and the progress text goes to the status bar alone.
    if (splash_) splash_->ShowProgressText(qs(text));
    statusBar()->showMessage(qs(text));
  });
}

void CMainFrame::endSplash() { splash_.reset(); }

void CMainFrame::addSelectBarDevice(const std::string& name) {
  platform::callOnUiThread([&] { deviceCombo_->addItem(qs(name)); if (deviceCombo_->currentIndex() < 0) deviceCombo_->setCurrentIndex(0); });
}

void CMainFrame::addSelectBarModule(const std::string& name) {
  platform::callOnUiThread([&] { moduleCombo_->addItem(qs(name)); });
}

void CMainFrame::clearSelectBar() {
  platform::callOnUiThread([&] {
    moduleCombo_->clear();
    deviceCombo_->clear();
  });
}

void CMainFrame::addToolMenuItem(const std::string& name, int commandId) {
  platform::callOnUiThread([&] {
    QAction* a = toolMenu_->addAction(qs(name));
    a->setEnabled(false);  // device tools have no handler
    // Entered under its command id, the key by which removeToolMenuItem finds it again.
    actions_[commandId] = a;
  });
}

void CMainFrame::removeToolMenuItem(int commandId) {
  platform::callOnUiThread([&] {
    auto it = actions_.find(commandId);
    if (it == actions_.end()) return;
    // The map entry goes last because the iterator supplies the pointer for both steps before it.
    toolMenu_->removeAction(it->second);
    delete it->second;
    actions_.erase(it);
  });
}

void CMainFrame::enterModuleWindow(int moduleNumber, int windowId) {
  platform::callOnUiThread([&] {
    HWND window = static_cast<HWND>(windowId);
    // The first window gets 8001 and later ones follow the last entry. With 8001 and 8002 in the
    // table, removing 8001 still makes the next one 8003, so ids in use are not handed out twice.
    int menuId = windows_.empty() ? ID_WINDOW_PLACEHOLDER + 1 : windows_.back().menuId + 1;
    QWidget* w = platform::windowWidget(window);
    QString title = w ? w->windowTitle().left(255) : QString("%1").arg(windowId);
    QAction* a = windowMenu_->addAction(title);
    a->setCheckable(true);
    // Captures the id and not the table entry, since entries move when the vector grows or
    // shrinks.
    connect(a, &QAction::triggered, this, [this, menuId] { OnCommand(menuId); });
    actions_[menuId] = a;
    windows_.push_back({window, menuId});
    activation_.push_back(window);
    // The placeholder entry stands in the menu until the first window arrives; it leaves the map
    // before its action is deleted.
    if (QAction* placeholder = action(ID_WINDOW_PLACEHOLDER)) {
      windowMenu_->removeAction(placeholder);
      actions_.erase(ID_WINDOW_PLACEHOLDER);
      delete placeholder;
    }
    if (w) {
      // The child frame made by adopt is what a restored position moves, so adopt comes first.
      // Activation comes last, when the window is in both tables and the activated callback can
      // find it.
      view_->adopt(window);
      if (app_) RestoreWindowPosition(window, app_->hostIni());
      w->show();
      view_->activate(window);
    }
  });
}

void CMainFrame::removeModuleWindows(int moduleNumber) {
  platform::callOnUiThread([&] {
    while (!windows_.empty()) RemoveModuleWindow(windows_.front().window, false);
  });
}

void CMainFrame::measurementIdle() {
  platform::callOnUiThread([&] {
    // Both arguments are false, whereas commands from the operator pass true for send.
    RunMeasure(false, false);
    RunMonitor(false, false);
  });
}

int CMainFrame::messageBoxOnThread(const std::string& text, const std::string& caption, UINT style) {
  // Goes straight to the thread box instead of through callOnUiThread, with the frame's handle as
  // owner.
  return endPointBox_->ShowOnThread(hwnd_, text.c_str(), caption.c_str(), style);
}

void CMainFrame::showSaturation(const std::vector<int>& units) {
  platform::callOnUiThread([&] {
    // An empty list hides the dialog but keeps the object, so a later call only has to set new
    // units.
    if (units.empty()) {
      if (assertDlg_) assertDlg_->hide();
      return;
    }
    if (!assertDlg_) assertDlg_ = std::make_unique<CAssertDlg>(japanese_, this);
    assertDlg_->SetUnits(units);
    assertDlg_->Create();
    assertDlg_->raise();
  });
}

void CMainFrame::showExposure(const std::string& heading, const std::vector<std::string>& lines,
                              const std::string& caption) {
  platform::callOnUiThread([&] {
    if (lines.empty()) {
      if (autoGainDlg_) autoGainDlg_->hide();
      return;
    }
    std::string joined;
    // The separator goes before a line, so "a" and "b" become "a\nb" without a trailing line
    // break.
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    if (!autoGainDlg_) {
      autoGainDlg_ = std::make_unique<CAutoGainDlg>(japanese_, this);
      autoGainDlg_->Create();
    } else {
      autoGainDlg_->show();
    }
    // Set after creating or showing the dialog, so a reused one gets the new texts too.
    autoGainDlg_->SetTexts(heading.c_str(), joined.c_str(), caption.c_str());
  });
}

void CMainFrame::forgetModuleWindow(int windowId) {
  platform::callOnUiThread([&] {
    for (const WindowEntry& e : windows_)
      if (e.window == static_cast<HWND>(windowId)) {
        // Removal changes the vector this loop walks, so the function must return right after it.
        RemoveModuleWindow(e.window, false);
        return;
      }
  });
}

void CMainFrame::dropModuleWindow(int windowId) {
  platform::callOnUiThread([&] {
    for (const WindowEntry& e : windows_)
      if (e.window == static_cast<HWND>(windowId)) {
        // The last argument turns off keepPlace, which forgetModuleWindow leaves at its default of
        // true; the return is needed here for the same reason.
        RemoveModuleWindow(e.window, false, false);
        return;
      }
  });
}

void CMainFrame::writeWindowPositions(const std::string& ini) {
  platform::callOnUiThread([&] { SaveAllWindowPositions(ini); });
}

void CMainFrame::rebuildModuleMenu() {
  platform::callOnUiThread([&] {
    // The old entries go first, or the modules would be listed twice.
    ClearModuleMenu();
    BuildModuleMenu();
  });
}

void CMainFrame::refreshMeasurementBar() {
  platform::callOnUiThread([&] { ShowMeasureButtons(); });
}

void CMainFrame::requestClose() {
  // Posted, so that the closing and its exit sequence do not run inside the caller's own call. The
  // frame may be gone by the time the request is served, which the QPointer detects.
  platform::postToUiThread([frame = QPointer<CMainFrame>(this)] {
    if (frame) frame->close();
  });
}

void CMainFrame::waitCursor(bool on) {
  platform::callOnUiThread([on] {
    // Qt stacks override cursors, so every call with true needs a matching call with false.
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  });
}

int CMainFrame::loadConditionDialog(const tagHOSTSETTING& settings, std::string& name) {
  int answer = IDCANCEL;
  platform::callOnUiThread([&] {
    CMesCondLoadDlg dlg(settings, japanese_, this);
    // On a cancelled dialog name keeps the caller's value and the answer stays IDCANCEL.
    if (dlg.exec() != QDialog::Accepted) return;
    name = dlg.chosen();
    answer = IDOK;
  });
  return answer;
}

int CMainFrame::saveConditionDialog(const tagHOSTSETTING& settings, std::string& name) {
  int answer = IDCANCEL;
  platform::callOnUiThread([&] {
    CMesCondUsrSaveDlg dlg(settings, japanese_, *this, this);
    // The caller's name is the dialog's starting text, and it is replaced when the dialog is
    // accepted.
    dlg.name = name;
    if (dlg.exec() != QDialog::Accepted) return;
    name = dlg.name;
    answer = IDOK;
  });
  return answer;
}

// Three answers: IDCANCEL when the dialog is dismissed, IDYES to save, and IDNO to go on without
// saving. useNext changes with the last two only.
int CMainFrame::preSaveDialog(BOOL& useNext) {
  int answer = IDCANCEL;
  platform::callOnUiThread([&] {
    CMesCondPreSaveDlg dlg(japanese_, this);
    dlg.nextStart = useNext ? 1 : 0;
    if (dlg.exec() != QDialog::Accepted) return;
    useNext = dlg.nextStart ? TRUE : FALSE;
    answer = dlg.save ? IDYES : IDNO;
  });
  return answer;
}

void CMainFrame::afterStart() {
  if (!app_) return;
  ShowMeasurementBar(app_->settings().showMeasurementBar);
  ShowSelectBar(app_->settings().showSelectBar);
  std::string state = platform::profileString(app_->hostIni(), kBarStateSection, "State", "");
  // The saved layout includes tool bar visibility, so it is applied after the two settings above
  // and can override them. It is stored as base64 because the state is binary and the ini file is
  // text.
  if (!state.empty()) restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
  BuildModuleMenu();
  char entry[1025];
  // An entry without a usable pattern leaves the default extension as it was.
  if (app_->GetFileFilter(app_->settings().fileType, entry, sizeof entry))
    if (std::string pattern = FilterPattern(entry); !pattern.empty()) app_->settings().defaultExtension = pattern;
  lastModuleIndex_ = app_->settings().startApplication;
  // A stored index beyond the modules now loaded is not selected: with 2 modules, index 2 fails
  // the test.
  if (moduleCombo_->count() > lastModuleIndex_) moduleCombo_->setCurrentIndex(lastModuleIndex_);
  ShowMeasureButtons();
  // A nonzero barMeasurement at this point makes the Monitor button show as running.
  if (app_->settings().barMeasurement) SetMeasureButtonState(ID_MONITOR, true);
  setWindowTitle(qs(app_->settings().softwareName));
  statusBar()->showMessage(text_(TextId::Ready));
  // The main frame's place (frame top-left, client size) kept on the screen, and the
  // measurement windows' places under their titles as the modules named them.
  platform::ProfileRect r;
  if (platform::profileRect(app_->hostIni(), "WindowPosition", "MainFrame", r) && r.width > 0 && r.height > 0) {
    // The stored size is the client area, so the frame is resized first and its outer size
    // measured afterwards for the placement.
    resize(r.width, r.height);
    const QSize frameSize = frameGeometry().size();
    move(platform::placeOnScreen(QRect(r.left, r.top, frameSize.width(), frameSize.height()), frameSize, nullptr));
  }
  // The view's place in the frame is needed to turn the stored screen places into its own.
  if (QLayout* l = layout()) l->activate();
  // Windows entered earlier were placed while the main frame had its start-up size; now that it
  // has its final place they are placed again.
  for (const WindowEntry& e : windows_) RestoreWindowPosition(e.window, app_->hostIni());
}

// Commands.

void CMainFrame::OnCommand(int id) {
  if (!app_) return;
  // Ids 8001 to 8099 belong to the Window menu and are looked up in the table, not in the switch.
  if (id > ID_WINDOW_PLACEHOLDER && id < 8100) {
    for (const WindowEntry& e : windows_)
      if (e.menuId == id) view_->activate(e.window);
    // The clicked entry is checkable and toggles itself, even when its window was already active,
    // so the mark is set anew.
    markActiveWindowEntry();
    return;
  }
  if (id > ID_MODULE_PLACEHOLDER && id < 10100) {
    // The ids above the placeholder map to 0-based indexes: 10003 selects module 2.
    SelectModule(id - ID_MODULE_PLACEHOLDER - 1, 0);
    return;
  }
  // With no bar measurement running the Measure, Monitor and Reference commands start one;
  // otherwise the same commands ask for a stop.
  bool barStart = app_->settings().barMeasurement == 0;
  switch (id) {
    case ID_FILE_NEW: doc_.OnNew(); break;
    case ID_FILE_OPEN: doc_.OnOpen(); break;
    case ID_FILE_CLOSE: doc_.OnClose(); break;
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS: doc_.OnSaveAs(); break;
    case ID_SAVE_SELECTED_PROFILE: doc_.OnSaveSelectedProfile(); break;
    case ID_SAVE_TIME_PROFILE: doc_.OnSaveTimeProfile(); break;
    case ID_SAVE_COMPARISON: doc_.OnSaveComparison(); break;
    case ID_LOAD_COMPARISON: doc_.OnLoadComparison(); break;
    case ID_PROPERTIES: showProperties(); break;
    case ID_AUTO_SAVE: showAutoSave(); break;
    case ID_FILE_PRINT: printCommand(); break;
    case ID_PRINT_PREVIEW: printPreviewCommand(); break;
    case ID_PRINT_SETUP: printSetupCommand(); break;
    case ID_APP_EXIT: close(); break;
    case ID_VIEW_TOOLBAR: standardBar_->setVisible(!standardBar_->isVisible()); break;
    case ID_VIEW_STATUS_BAR: statusBar()->setVisible(!statusBar()->isVisible()); break;
    case ID_VIEW_MEASUREMENT_BAR: ShowMeasurementBar(!measureBar_->isVisible()); break;
    case ID_VIEW_SELECT_BAR: ShowSelectBar(!selectBar_->isVisible()); break;
    case ID_DEVICE_SETUP: OpenDetectorSetup(); break;
    case ID_MEASURE_SETUP: OpenMeasureSetup(true); break;
    case ID_MEASURE: RunMeasure(barStart, true); break;
    case ID_MONITOR: RunMonitor(barStart, true); break;
    case ID_REFERENCE: RunReference(barStart, true); break;
    // Passes a fixed true, so unlike the three commands above it does not turn into a stop.
    case ID_DARK: RunDark(true, true); break;
    case ID_TABLE: app_->OnTable(); break;
    case ID_COMPARISON: app_->OnComparison(); break;
    case ID_CASCADE: cascade(); break;
    case ID_TILE_VERTICALLY: tile(true); break;
    case ID_TILE_HORIZONTALLY: tile(false); break;
    case ID_SELECT: OnSelect(); break;
    case ID_APP_ABOUT: showAbout(); break;
    case ID_LOAD_CONDITION: app_->OnLoadCondition(); break;
    case ID_SAVE_CONDITION: app_->OnSaveCondition(); break;
    default: break;
  }
}

void CMainFrame::showAbout() {
  // app_ is not tested here; OnCommand has already returned if it is null.
  const tagHOSTSETTING& s = app_->settings();
  CAboutDlg about(s.splashImagePath, s.softwareName, s.productNumber, japanese_, this);
  about.SetCopyrightText(s.copyRight);
  about.SetSupportOSText(s.supportOS);
  about.exec();
}

void CMainFrame::showProperties() {
  std::string textOut;
  // When the application has no properties text to give, no dialog opens.
  if (!app_->PropertiesText(textOut)) return;
  CPropertyDlg dlg(japanese_, this);
  dlg.SetText(textOut.c_str());
  dlg.exec();
}

void CMainFrame::showAutoSave() {
  CAutoSaveDlg dlg(app_, japanese_, this);
  dlg.exec();
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  // Without an application there is no exit sequence to run, so the window refuses to close.
  if (!app_) {
    e->ignore();
    return;
  }
  // The exit sequence closes the modules and writes the [Main] keys: the bar visibility
  // and the window positions go in before it.
  const std::string& ini = app_->hostIni();
  // Read while the bars are still on screen, since isVisible() would give false once the window is
  // hidden.
  app_->settings().showMeasurementBar = measureBar_->isVisible();
  app_->settings().showSelectBar = selectBar_->isVisible();
  // Written before the exit sequence, which copies the ini files into the stored condition.
  SaveAllWindowPositions(ini);
  platform::writeProfileString(ini, kBarStateSection, "State", saveState().toBase64().toStdString().c_str());
  const QRect placed = frameGeometry();
  // Stores the outer top-left corner with the client width and height, the same mix that
  // afterStart expects when it restores the window.
  platform::writeProfileRect(ini, "WindowPosition", "MainFrame", {placed.x(), placed.y(), width(), height()});
  // The exit sequence can refuse; the window then stays open, and the positions already written
  // are simply overwritten at the next attempt.
  if (!app_->ExitSequence()) {
    e->ignore();
    return;
  }
  e->accept();
}

}  // namespace orvex::host::frame
