#include "host/frame/frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <cstring>

#include "host/app.h"
#include "host/binding.h"
#include "host/frame/dialogs.h"
#include "host/frame/texts.h"
#include "host/strings.h"
#include "host/util.h"
#include <QMessageBox>
#include "platform/profile.h"
#include "platform/window.h"

namespace orvex::host::frame {
namespace {

struct BarButton {
  int command;
  int capability;
  int startEvent;  // 0: none
};
constexpr BarButton kBarButtons[] = {{ID_MEASURE, APLEV_CAN_MEASURE, APLEV_MEASURE},
                                     {ID_MONITOR, APLEV_CAN_MONITOR, APLEV_MONITOR},
                                     {ID_REFERENCE, APLEV_CAN_REFERENCE, APLEV_REFERENCE},
                                     {ID_DARK, APLEV_CAN_DARK, 0},
                                     {ID_MEASURE_SETUP, APLEV_CAN_SETUP, 0}};
constexpr int kStopCaption = 2011;
constexpr const char* kBarStateSection = "TOOLBAR";

const BarButton* barButton(int command) {
  for (const BarButton& b : kBarButtons)
    if (b.command == command) return &b;
  return nullptr;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A menu text "label\tCtrl+X" becomes the label with that shortcut.
QAction* makeAction(QMenu* menu, const QString& full) {
  int tab = full.indexOf('\t');
  auto* a = menu->addAction(tab < 0 ? full : full.left(tab));
  if (tab >= 0) a->setShortcut(QKeySequence(full.mid(tab + 1)));
  return a;
}

}  // namespace

CMainFrame::CMainFrame() : view_(new COrvexView(this)), doc_(*this) {
  setObjectName("mainFrame");
  setCentralWidget(view_);
  hwnd_ = platform::registerWindow(this, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  endPointBox_ = std::make_unique<CMessageBoxThread>(*this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    for (QWidget* w = now; w; w = w->parentWidget()) {
      HWND h = platform::windowHandleOf(w);
      for (const WindowEntry& e : windows_)
        if (h && e.window == h) {
          std::erase(activation_, h);
          activation_.push_back(h);
          return;
        }
    }
  });
  buildMenus();
  buildBars();
  resize(1000, 700);
}

CMainFrame::~CMainFrame() {
  endPointBox_.reset();
  assertDlg_.reset();
  autoGainDlg_.reset();
  platform::unregisterWindow(hwnd_);
}

HWND CMainFrame::viewWindow() const { return view_->handle(); }

void CMainFrame::setApp(COrvexApp* app) {
  app_ = app;
  bool japanese = app_ && app_->IsJapanese();
  if (japanese != japanese_) {
    japanese_ = japanese;
    // Rebuild every text in the application's language.
    menuBar()->clear();
    actions_.clear();
    for (QToolBar* bar : {standardBar_, measureBar_, selectBar_}) {
      removeToolBar(bar);
      delete bar;
    }
    buttons_.clear();
    buildMenus();
    buildBars();
  }
}

QString CMainFrame::text_(T id) const { return text(id, japanese_); }

// Menus.

QAction* CMainFrame::addCommand(QMenu* menu, int id, T label, bool enabled) {
  QAction* a = makeAction(menu, text(label, japanese_));
  a->setEnabled(enabled);
  connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  actions_[id] = a;
  return a;
}

QAction* CMainFrame::action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::buildMenus() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(text(T::File, japanese_));
  addCommand(file, ID_FILE_NEW, T::New);
  addCommand(file, ID_FILE_OPEN, T::Open);
  addCommand(file, ID_FILE_OPEN_AS, T::OpenAs, false);
  addCommand(file, ID_FILE_CLOSE, T::Close);
  addCommand(file, ID_FILE_SAVE, T::Save);
  addCommand(file, ID_FILE_SAVE_AS, T::SaveAs);
  addCommand(file, ID_FILE_SAVE_ALL, T::SaveAll, false);
  file->addSeparator();
  addCommand(file, ID_LOAD_CONDITION, T::LoadCondition);
  addCommand(file, ID_SAVE_CONDITION, T::SaveCondition);
  file->addSeparator();
  addCommand(file, ID_SAVE_SELECTED_PROFILE, T::SaveSelectedProfile);
  addCommand(file, ID_SAVE_TIME_PROFILE, T::SaveTimeProfile);
  addCommand(file, ID_LOAD_COMPARISON, T::LoadComparison);
  addCommand(file, ID_SAVE_COMPARISON, T::SaveComparison);
  file->addSeparator();
  addCommand(file, ID_PROPERTIES, T::Properties);
  addCommand(file, ID_AUTO_SAVE, T::AutoSaveSetup);
  file->addSeparator();
  addCommand(file, ID_FILE_PRINT, T::Print);
  addCommand(file, ID_PRINT_PREVIEW, T::PrintPreview, false);
  addCommand(file, ID_PRINT_SETUP, T::PrintSetup, false);
  file->addSeparator();
  addCommand(file, ID_APP_EXIT, T::Exit);

  QMenu* edit = bar->addMenu(text(T::Edit, japanese_));
  addCommand(edit, ID_EDIT_CUT, T::Cut, false);
  addCommand(edit, ID_EDIT_COPY, T::Copy, false);
  addCommand(edit, ID_EDIT_PASTE, T::Paste, false);

  viewMenu_ = bar->addMenu(text(T::View, japanese_));
  for (auto [id, label] : {std::pair{ID_VIEW_TOOLBAR, T::ToolBar}, std::pair{ID_VIEW_STATUS_BAR, T::StatusBar},
                           std::pair{ID_VIEW_MEASUREMENT_BAR, T::MeasurementBar},
                           std::pair{ID_VIEW_SELECT_BAR, T::SelectBar}})
    addCommand(viewMenu_, id, label)->setCheckable(true);
  action(ID_VIEW_STATUS_BAR)->setChecked(true);

  moduleMenu_ = bar->addMenu(text(T::Module, japanese_));
  addCommand(moduleMenu_, ID_MODULE_PLACEHOLDER, T::Nothing);
  toolMenu_ = bar->addMenu(text(T::Tool, japanese_));
  addCommand(toolMenu_, kToolPlaceholderId, T::Nothing, false);

  QMenu* setup = bar->addMenu(text(T::Setup, japanese_));
  addCommand(setup, ID_DEVICE_SETUP, T::DeviceSetup);
  addCommand(setup, ID_MEASURE_SETUP, T::MeasureSetup);

  QMenu* measurement = bar->addMenu(text(T::Measurement, japanese_));
  addCommand(measurement, ID_MEASURE, T::Measure);
  addCommand(measurement, ID_MONITOR, T::Monitor);
  addCommand(measurement, ID_REFERENCE, T::Reference);
  addCommand(measurement, ID_DARK, T::Dark);
  connect(measurement, &QMenu::aboutToShow, this, [this] {
    if (!app_ || app_->settings().barMeasurement || !activeModule()) return;
    action(ID_REFERENCE)->setEnabled(moduleEvent(APLEV_CAN_REFERENCE, nullptr, 0, 0) != 0);
  });

  QMenu* data = bar->addMenu(text(T::Data, japanese_));
  addCommand(data, ID_PROPERTIES, T::Properties);
  addCommand(data, ID_TABLE, T::Table);
  addCommand(data, ID_COMPARISON, T::Comparison);
  connect(data, &QMenu::aboutToShow, this, [this] {
    action(ID_TABLE)->setEnabled(app_ && app_->CanOpenTable());
    action(ID_COMPARISON)->setEnabled(app_ && app_->CanOpenComparison());
  });

  windowMenu_ = bar->addMenu(text(T::Window, japanese_));
  addCommand(windowMenu_, ID_CASCADE, T::Cascade);
  addCommand(windowMenu_, ID_TILE_VERTICALLY, T::TileVertically);
  addCommand(windowMenu_, ID_TILE_HORIZONTALLY, T::TileHorizontally);
  windowMenu_->addSeparator();
  addCommand(windowMenu_, ID_WINDOW_PLACEHOLDER, T::Nothing);
  connect(windowMenu_, &QMenu::aboutToShow, this, &CMainFrame::refreshWindowMenuTitles);

  QMenu* help = bar->addMenu(text(T::Help, japanese_));
  addCommand(help, ID_APP_ABOUT, T::About);
}

// Bars.

void CMainFrame::buildBars() {
  standardBar_ = new QToolBar(text(T::ToolBar, japanese_), this);
  standardBar_->setObjectName("ToolBar");
  QStyle* st = style();
  auto tool = [&](int id, QStyle::StandardPixmap icon) {
    QAction* a = standardBar_->addAction(st->standardIcon(icon), action(id)->text().remove('&'));
    a->setEnabled(action(id)->isEnabled());
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  };
  tool(ID_FILE_OPEN, QStyle::SP_DialogOpenButton);
  tool(ID_FILE_SAVE, QStyle::SP_DialogSaveButton);
  standardBar_->addSeparator();
  tool(ID_EDIT_CUT, QStyle::SP_DialogDiscardButton);
  tool(ID_EDIT_COPY, QStyle::SP_FileDialogContentsView);
  tool(ID_EDIT_PASTE, QStyle::SP_FileDialogDetailedView);
  standardBar_->addSeparator();
  tool(ID_FILE_PRINT, QStyle::SP_ComputerIcon);
  standardBar_->addSeparator();
  tool(ID_APP_ABOUT, QStyle::SP_MessageBoxQuestion);
  addToolBar(Qt::TopToolBarArea, standardBar_);

  selectBar_ = new QToolBar(text(T::SelectBar, japanese_), this);
  selectBar_->setObjectName("SelectBar");
  moduleCombo_ = new QComboBox(selectBar_);
  deviceCombo_ = new QComboBox(selectBar_);
  for (QComboBox* c : {moduleCombo_, deviceCombo_}) {
    c->setMinimumWidth(150);
    selectBar_->addWidget(c);
  }
  selectButton_ = new QPushButton(qs(app_ ? app_->Text(IDS_SELECT) : HostText(IDS_SELECT, platform::Language::English)),
                                  selectBar_);
  selectButton_->setMinimumWidth(70);
  connect(selectButton_, &QPushButton::clicked, this, [this] { OnCommand(ID_SELECT); });
  selectBar_->addWidget(selectButton_);
  addToolBar(Qt::TopToolBarArea, selectBar_);

  addToolBarBreak(Qt::TopToolBarArea);
  measureBar_ = new QToolBar(text(T::MeasurementBar, japanese_), this);
  measureBar_->setObjectName("MeasurementBar");
  for (const BarButton& b : kBarButtons) {
    auto* button = new QPushButton(qs(app_ ? app_->Text(b.command) : HostText(b.command, platform::Language::English)),
                                   measureBar_);
    button->setMinimumWidth(100);
    button->setCheckable(b.command != ID_MEASURE_SETUP);
    int id = b.command;
    connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    buttons_[b.command] = button;
    measureBar_->addWidget(button)->setVisible(false);
  }
  addToolBar(Qt::TopToolBarArea, measureBar_);
  ShowMeasurementBar(true);
  ShowSelectBar(true);
  action(ID_VIEW_TOOLBAR)->setChecked(true);
  statusBar()->showMessage(text(T::Ready, japanese_));
}

bool CMainFrame::measureButtonShown(int command) const {
  QPushButton* button = measureButton(command);
  for (QAction* a : measureBar_->actions())
    if (button && measureBar_->widgetForAction(a) == button) return a->isVisible();
  return false;
}

QPushButton* CMainFrame::measureButton(int command) const {
  auto it = buttons_.find(command);
  return it == buttons_.end() ? nullptr : it->second;
}

void CMainFrame::ShowMeasurementBar(bool show) {
  if (!measureBar_) return;
  measureBar_->setVisible(show);
  if (QAction* a = action(ID_VIEW_MEASUREMENT_BAR)) a->setChecked(show);
  if (app_) app_->settings().showMeasurementBar = show;
}

void CMainFrame::ShowSelectBar(bool show) {
  if (!selectBar_) return;
  selectBar_->setVisible(show);
  if (QAction* a = action(ID_VIEW_SELECT_BAR)) a->setChecked(show);
  if (app_) app_->settings().showSelectBar = show;
}

// HostUi.

int CMainFrame::messageBox(const std::string& text, const std::string& caption, UINT style) {
  int answer = IDOK;
  platform::callOnUiThread([&] {
    if (answerBox) {
      answer = answerBox(text, caption, style);
      return;
    }
    QMessageBox box(this);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    UINT buttons = style & 0xF;
    box.setIcon((style & 0xF0) == 0x30 ? QMessageBox::Warning
                : (style & 0xF0) == 0x20 ? QMessageBox::Question
                : (style & 0xF0) == 0x10 ? QMessageBox::Critical
                : (style & 0xF0) == 0x40 ? QMessageBox::Information
                                         : QMessageBox::NoIcon);
    QPushButton* ok = nullptr, *yes = nullptr;
    if (buttons == MB_YESNO) {
      yes = box.addButton(text_(T::Yes), QMessageBox::YesRole);
      box.addButton(text_(T::No), QMessageBox::NoRole);
    } else {
      ok = box.addButton(text_(T::OK), QMessageBox::AcceptRole);
      if (buttons == 1) box.addButton(text_(T::Cancel), QMessageBox::RejectRole);
    }
    box.exec();
    if (yes) answer = box.clickedButton() == yes ? IDYES : IDNO;
    else answer = box.clickedButton() == ok ? IDOK : IDCANCEL;
  });
  return answer;
}

std::string CMainFrame::chooseCondition(const tagHOSTSETTING& settings) {
  setApp(app_ ? app_ : COrvexApp::instance());
  splash_ = std::make_unique<CSplashWindow>(settings, japanese_);
  if (splashShown) QTimer::singleShot(0, splash_.get(), [this] { splashShown(*splash_); });
  splash_->exec();
  std::string chosen = splash_->chosen();
  // The splash stays up while the modules load and shows their progress.
  splash_->show();
  return chosen;
}

void CMainFrame::splashStatus(const std::string& text) {
  platform::callOnUiThread([&] {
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
    actions_[commandId] = a;
  });
}

void CMainFrame::removeToolMenuItem(int commandId) {
  platform::callOnUiThread([&] {
    auto it = actions_.find(commandId);
    if (it == actions_.end()) return;
    toolMenu_->removeAction(it->second);
    delete it->second;
    actions_.erase(it);
  });
}

void CMainFrame::enterModuleWindow(int moduleNumber, int windowId) {
  platform::callOnUiThread([&] {
    HWND window = static_cast<HWND>(windowId);
    int menuId = windows_.empty() ? ID_WINDOW_PLACEHOLDER + 1 : windows_.back().menuId + 1;
    QWidget* w = platform::windowWidget(window);
    QString title = w ? w->windowTitle().left(255) : QString("%1").arg(windowId);
    QAction* a = windowMenu_->addAction(title);
    connect(a, &QAction::triggered, this, [this, menuId] { OnCommand(menuId); });
    actions_[menuId] = a;
    windows_.push_back({window, menuId});
    activation_.push_back(window);
    if (QAction* placeholder = action(ID_WINDOW_PLACEHOLDER)) {
      windowMenu_->removeAction(placeholder);
      actions_.erase(ID_WINDOW_PLACEHOLDER);
      delete placeholder;
    }
    if (w) {
      if (app_) RestoreWindowPosition(window, app_->hostIni());
      w->show();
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
    RunMeasure(false, false);
    RunMonitor(false, false);
  });
}

int CMainFrame::messageBoxOnThread(const std::string& text, const std::string& caption, UINT style) {
  return endPointBox_->ShowOnThread(hwnd_, text.c_str(), caption.c_str(), style);
}

void CMainFrame::showSaturation(const std::vector<int>& units) {
  platform::callOnUiThread([&] {
    if (units.empty()) {
      if (assertDlg_) assertDlg_->hide();
      return;
    }
    if (!assertDlg_) assertDlg_ = std::make_unique<CAssertDlg>(japanese_, this);
    assertDlg_->Create();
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
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    if (!autoGainDlg_) {
      autoGainDlg_ = std::make_unique<CAutoGainDlg>(japanese_, this);
      autoGainDlg_->Create();
    } else {
      autoGainDlg_->show();
    }
    autoGainDlg_->SetTexts(heading.c_str(), joined.c_str(), caption.c_str());
  });
}

void CMainFrame::forgetModuleWindow(int windowId) {
  platform::callOnUiThread([&] {
    for (const WindowEntry& e : windows_)
      if (e.window == static_cast<HWND>(windowId)) {
        RemoveModuleWindow(e.window, false);
        return;
      }
  });
}

void CMainFrame::writeWindowPositions(const std::string& ini) {
  platform::callOnUiThread([&] { SaveAllWindowPositions(ini); });
}

void CMainFrame::rebuildModuleMenu() {
  platform::callOnUiThread([&] {
    ClearModuleMenu();
    BuildModuleMenu();
  });
}

void CMainFrame::refreshMeasurementBar() {
  platform::callOnUiThread([&] { ShowMeasureButtons(); });
}

void CMainFrame::requestClose() {
  platform::postToUiThread([this] { close(); });
}

void CMainFrame::waitCursor(bool on) {
  platform::callOnUiThread([on] {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  });
}

int CMainFrame::loadConditionDialog(const tagHOSTSETTING& settings, std::string& name) {
  int answer = IDCANCEL;
  platform::callOnUiThread([&] {
    CMesCondLoadDlg dlg(settings, japanese_, this);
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
    dlg.name = name;
    if (dlg.exec() != QDialog::Accepted) return;
    name = dlg.name;
    answer = IDOK;
  });
  return answer;
}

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
  if (!state.empty()) restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
  BuildModuleMenu();
  char entry[1025];
  if (app_->GetFileFilter(app_->settings().fileType, entry, sizeof entry))
    if (std::string pattern = FilterPattern(entry); !pattern.empty()) app_->settings().defaultExtension = pattern;
  lastModuleIndex_ = app_->settings().startApplication;
  if (moduleCombo_->count() > lastModuleIndex_) moduleCombo_->setCurrentIndex(lastModuleIndex_);
  ShowMeasureButtons();
  if (app_->settings().barMeasurement) SetMeasureButtonState(ID_MONITOR, true);
  setWindowTitle(qs(app_->settings().softwareName));
  statusBar()->showMessage(text_(T::Ready));
  platform::ProfileRect r;
  if (platform::profileRect(app_->hostIni(), "WindowPosition", "MainFrame", r) && r.width > 0 && r.height > 0)
    setGeometry(r.left, r.top, r.width, r.height);
}

// Module and device.

const tagTOOL_PARAM* CMainFrame::activeModule() const { return app_ ? app_->activeModule() : nullptr; }

int CMainFrame::moduleEvent(int event, void* data, int p1, int p2) {
  const tagTOOL_PARAM* m = activeModule();
  if (!m || !m->hasName()) return -1;
  return apl::DoEventAction(m->hModule, m->nHandle, static_cast<uint16_t>(event), data, p1, p2);
}

int CMainFrame::capability(int command) {
  const BarButton* b = barButton(command);
  return b ? moduleEvent(b->capability, nullptr, 0, 0) : 0;
}

bool CMainFrame::measuring() const {
  return app_ && (app_->IsMeasuring() || app_->settings().barMeasurement != 0);
}

BOOL CMainFrame::BuildModuleMenu() {
  if (!app_) return FALSE;
  if (QAction* placeholder = action(ID_MODULE_PLACEHOLDER)) {
    moduleMenu_->removeAction(placeholder);
    actions_.erase(ID_MODULE_PLACEHOLDER);
    delete placeholder;
  }
  for (const tagTOOL_PARAM& m : app_->settings().modules) {
    if (!m.hasName() || !m.nCommandId) continue;
    QAction* a = moduleMenu_->addAction(QString::fromUtf8(m.szName));
    int id = m.nCommandId;
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_[id] = a;
  }
  return TRUE;
}

BOOL CMainFrame::ClearModuleMenu() {
  for (QAction* a : moduleMenu_->actions()) {
    for (auto it = actions_.begin(); it != actions_.end(); ++it)
      if (it->second == a) {
        actions_.erase(it);
        break;
      }
    moduleMenu_->removeAction(a);
    delete a;
  }
  return TRUE;
}

BOOL CMainFrame::SelectModule(int index, int flag) {
  if (!app_ || moduleCombo_->count() < 1 || index < 0 || index >= moduleCombo_->count()) return FALSE;
  moduleCombo_->setCurrentIndex(index);
  app_->settings().startApplication = index;
  std::string name = moduleCombo_->itemText(index).toStdString();
  const ToolList& modules = app_->settings().modules;
  for (size_t i = 0; i < modules.size() && modules[i].hasName(); ++i)
    if (name == modules[i].szName) {
      app_->SelectModule(static_cast<int>(i), flag);
      break;
    }
  ShowMeasureButtons();
  return TRUE;
}

BOOL CMainFrame::SelectDevice(int index) {
  if (!app_ || deviceCombo_->count() < 1 || index < 0) return FALSE;
  deviceCombo_->setCurrentIndex(index);
  std::string name = deviceCombo_->itemText(index).toStdString();
  const ToolList& devices = app_->settings().devices;
  for (size_t i = 0; i < devices.size() && devices[i].hasName(); ++i)
    if (name == devices[i].szName) {
      tagTOOL_PARAM* old = app_->activeDevice();
      if (old && old->hPanel && !(*old == devices[i])) dev::DestroyUI(old->hModule, old->nHandle);
      return app_->SelectDevice(static_cast<int>(i));
    }
  return FALSE;
}

void CMainFrame::OnSelect() {
  if (deviceCombo_->currentIndex() >= 0) SelectDevice(deviceCombo_->currentIndex());
  int index = moduleCombo_->currentIndex();
  if (index < 0) return;
  if (measuring()) {
    moduleCombo_->setCurrentIndex(lastModuleIndex_);
    return;
  }
  lastModuleIndex_ = index;
  SelectModule(index, 0);
}

// Measurement bar.

void CMainFrame::ShowMeasureButtons() {
  const tagTOOL_PARAM* m = activeModule();
  for (const BarButton& b : kBarButtons) {
    bool show = m && m->hasName() && moduleEvent(b.capability, nullptr, 0, 0) == 1;
    for (QAction* a : measureBar_->actions())
      if (measureBar_->widgetForAction(a) == buttons_[b.command]) a->setVisible(show);
  }
  SetMeasureButtonState(ID_MEASURE, measuring() && app_->settings().barMeasurement);
}

void CMainFrame::SetMeasureButtonState(int command, bool running) {
  const tagTOOL_PARAM* m = activeModule();
  if (!m || !m->hasName()) return;
  if (capability(command) != 1) running = false;
  for (const BarButton& b : kBarButtons) {
    QPushButton* button = buttons_[b.command];
    if (b.command == command) {
      button->setText(qs(app_->Text(running ? kStopCaption : b.command)));
      if (button->isCheckable()) button->setChecked(running);
      // Idle, it follows its capability like the others (a hidden button stays disabled).
      button->setEnabled(running || moduleEvent(b.capability, nullptr, 0, 0) == 1);
      continue;
    }
    if (b.command == ID_MEASURE_SETUP) {
      // While a measurement runs the Setup button shows as pressed-in style.
      button->setCheckable(running);
    } else {
      button->setChecked(false);
    }
    button->setText(qs(app_->Text(b.command)));
    button->setEnabled(!running && moduleEvent(b.capability, nullptr, 0, 0) == 1);
  }
}

void CMainFrame::runBarMeasurement(int command, bool start, bool send) {
  if (command != ID_MEASURE && !measureButton(command)) return;
  const tagTOOL_PARAM* m = activeModule();
  if (!m || !m->hasName()) return;
  bool running = false;
  if (start) {
    running = !send || moduleEvent(barButton(command)->startEvent, nullptr, 0, 0) == 0;
  } else if (send) {
    moduleEvent(APLEV_STOP, nullptr, 0, 0);
  }
  app_->settings().barMeasurement = running ? 1 : 0;
  SetMeasureButtonState(command, running);
}

void CMainFrame::RunDark(bool start, bool send) {
  tagTOOL_PARAM* d = app_ ? app_->activeDevice() : nullptr;
  if (!d || !d->hasName() || measuring() || !start) {
    SetMeasureButtonState(ID_DARK, false);
    return;
  }
  int count = static_cast<int16_t>(dev::Parameter(d->hModule, d->nHandle, SOVAPI_PARAM_CHANNEL_COUNT, 1, nullptr, 0, 0));
  if (count > 0) {
    std::vector<int> ids(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      ids[static_cast<size_t>(i)] = dev::Parameter(d->hModule, d->nHandle, SOVAPI_PARAM_CHANNEL_ID, 1, nullptr, i, 0);
    SetMeasureButtonState(ID_DARK, true);
    if (send) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      dev::Measurement(d->hModule, d->nHandle, 3, ids.data(), count, 0);
      QApplication::restoreOverrideCursor();
    }
  }
  SetMeasureButtonState(ID_DARK, false);
}

void CMainFrame::OpenMeasureSetup(bool open) {
  const tagTOOL_PARAM* m = activeModule();
  if (!measureButton(ID_MEASURE_SETUP) || !m || !m->hasName() || !open) return;
  apl::SetupPlugIn(m->hModule, m->nHandle, app_->focusedChannel());
}

int CMainFrame::OpenDetectorSetup() {
  tagTOOL_PARAM* d = app_ ? app_->activeDevice() : nullptr;
  if (!d || !d->hasName()) return 0;
  return dev::CreateUI(d->hModule, d->nHandle, hwnd_);
}

// Window menu and positions.

BOOL CMainFrame::RemoveModuleWindow(HWND window, bool destroy) {
  const tagTOOL_PARAM* m = activeModule();
  if (!app_ || !m) return FALSE;
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (window && it->window != window) continue;
    HWND target = it->window;
    if (QAction* a = action(it->menuId)) {
      windowMenu_->removeAction(a);
      actions_.erase(it->menuId);
      delete a;
    }
    SaveWindowPosition(target, app_->hostIni());
    windows_.erase(it);
    std::erase(activation_, target);
    if (destroy) apl::DestroyUI(m->hModule, m->nHandle, static_cast<int>(target));
    break;
  }
  return TRUE;
}

HWND CMainFrame::focusedModuleWindow() const { return activation_.empty() ? 0 : activation_.back(); }

void CMainFrame::refreshWindowMenuTitles() {
  for (const WindowEntry& e : windows_)
    if (QWidget* w = platform::windowWidget(e.window))
      if (QAction* a = action(e.menuId)) a->setText(w->windowTitle().left(255));
}

BOOL CMainFrame::SaveWindowPosition(HWND window, const std::string& ini) {
  QWidget* w = platform::windowWidget(window);
  if (ini.empty() || !app_ || !w) return FALSE;
  QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
  platform::ProfileRect r{topLeft.x(), topLeft.y(), w->width(), w->height()};
  return platform::writeProfileRect(ini, "WindowPosition", w->windowTitle().left(255).toStdString(), r);
}

BOOL CMainFrame::RestoreWindowPosition(HWND window, const std::string& ini) {
  QWidget* w = platform::windowWidget(window);
  if (ini.empty() || !app_ || !w) return FALSE;
  platform::ProfileRect r;
  if (!platform::profileRect(ini, "WindowPosition", w->windowTitle().left(255).toStdString(), r)) return FALSE;
  if (r.width <= 0 || r.height <= 0) return FALSE;
  QPoint at = w->parentWidget() ? w->parentWidget()->mapFromGlobal(QPoint(r.left, r.top)) : QPoint(r.left, r.top);
  w->setGeometry(at.x(), at.y(), r.width, r.height);
  return TRUE;
}

BOOL CMainFrame::SaveAllWindowPositions(const std::string& ini) {
  if (ini.empty() || !app_) return FALSE;
  for (const WindowEntry& e : windows_) SaveWindowPosition(e.window, ini);
  return TRUE;
}

void CMainFrame::tile(bool columns) {
  std::vector<HWND> list;
  for (const WindowEntry& e : windows_) list.push_back(e.window);
  TileWindows(view_->handle(), nullptr, list.data(), static_cast<int>(list.size()), columns);
}

void CMainFrame::cascade() {
  std::vector<HWND> list;
  for (const WindowEntry& e : windows_) list.push_back(e.window);
  CascadeWindows(view_->handle(), nullptr, list.data(), static_cast<int>(list.size()));
}

void CMainFrame::HandleDroppedFiles(const std::vector<std::string>& paths) {
  if (!app_) return;
  for (const std::string& p : paths)
    if (p.size() <= 260 && !IsFolder(p.c_str())) app_->OpenModuleWindow(p.c_str());
}

// Commands.

void CMainFrame::OnCommand(int id) {
  if (!app_) return;
  if (id > ID_WINDOW_PLACEHOLDER && id < 8100) {
    for (const WindowEntry& e : windows_)
      if (e.menuId == id)
        if (QWidget* w = platform::windowWidget(e.window)) w->raise();
    return;
  }
  if (id > ID_MODULE_PLACEHOLDER && id < 10100) {
    SelectModule(id - ID_MODULE_PLACEHOLDER - 1, 0);
    return;
  }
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
  const tagHOSTSETTING& s = app_->settings();
  CAboutDlg about(s.splashImagePath, s.softwareName, s.productNumber, japanese_, this);
  about.SetCopyrightText(s.copyRight);
  about.SetSupportOSText(s.supportOS);
  about.exec();
}

void CMainFrame::showProperties() {
  std::string textOut;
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
  if (!app_) {
    e->ignore();
    return;
  }
  // The exit sequence closes the modules and writes the [Main] keys: the bar visibility
  // and the window positions go in before it.
  const std::string& ini = app_->hostIni();
  app_->settings().showMeasurementBar = measureBar_->isVisible();
  app_->settings().showSelectBar = selectBar_->isVisible();
  SaveAllWindowPositions(ini);
  if (!app_->ExitSequence()) {
    e->ignore();
    return;
  }
  platform::writeProfileString(ini, kBarStateSection, "State", saveState().toBase64().toStdString().c_str());
  platform::writeProfileRect(ini, "WindowPosition", "MainFrame", {x(), y(), width(), height()});
  e->accept();
}

}  // namespace orvex::host::frame
