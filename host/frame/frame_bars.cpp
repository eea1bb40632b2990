// The menus, the tool bars and what the select and measurement bars do.
#include <QApplication>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "host/app.h"
#include "host/binding.h"
#include "host/frame/frame.h"
#include "host/frame/texts.h"
#include "host/strings.h"

namespace orvex::host::frame {
namespace {

// Ties a bar button to the two events that drive it. ShowMeasureButtons, SetMeasureButtonState and
// runBarMeasurement work from these rows, so a new button needs a row here and not a branch in
// each of them.
struct BarButton {
  int command;
  // Sent through moduleEvent as a question. Only the answer 1 shows and enables the button; 0, or
  // the -1 given when no module is active, hides it.
  int capability;
  // Sent by runBarMeasurement to start the run; the module answers 0 when it has started.
  int startEvent;  // 0: none
};
// The row order is the order of the buttons on the bar. Dark has no start event because RunDark
// talks to the device, and Setup has none because OpenMeasureSetup calls the plug-in directly.
constexpr BarButton kBarButtons[] = {{ID_MEASURE, APLEV_CAN_MEASURE, APLEV_MEASURE},
                                     {ID_MONITOR, APLEV_CAN_MONITOR, APLEV_MONITOR},
                                     {ID_REFERENCE, APLEV_CAN_REFERENCE, APLEV_REFERENCE},
                                     {ID_DARK, APLEV_CAN_DARK, 0},
                                     {ID_MEASURE_SETUP, APLEV_CAN_SETUP, 0}};
// String id of the caption that a running button shows in place of its own.
constexpr int kStopCaption = 2011;

// Returns null for a command that has no button on the bar, so callers must test the result or
// know that the command is in the table.
const BarButton* barButton(int command) {
  for (const BarButton& b : kBarButtons)
    if (b.command == command) return &b;
  return nullptr;
}

// A menu text "label\tCtrl+X" becomes the label with that shortcut.
QAction* makeAction(QMenu* menu, const QString& full) {
  // For "&New\tCtrl+N" the tab is at 4: the label is "&New" and the shortcut is read from position
  // 5. Without a tab indexOf gives -1 and the whole text is the label.
  int tab = full.indexOf('\t');
  auto* a = menu->addAction(tab < 0 ? full : full.left(tab));
  if (tab >= 0) a->setShortcut(QKeySequence(full.mid(tab + 1)));
  return a;
}

}  // namespace

// Menus.

QAction* CMainFrame::addCommand(QMenu* menu, int id, TextId label, bool enabled) {
  // The language is read once, here, so a later change of japanese_ doesn't alter menus that are
  // already built.
  QAction* a = makeAction(menu, text(label, japanese_));
  a->setEnabled(enabled);
  // The id is captured by value because the connection outlives this call.
  connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  // The map keeps one action per id. ID_PROPERTIES is added to both File and Data, so action()
  // returns the one in Data, which is added later.
  actions_[id] = a;
  return a;
}

// Uses find and not operator[], which would add a null entry for an unknown id. Callers get null
// for an id that was never added or has been removed.
QAction* CMainFrame::action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// Must run before buildBars, which reads the texts and enabled states of these actions through
// action() without a null test.
void CMainFrame::buildMenus() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(text(TextId::File, japanese_));
  addCommand(file, ID_FILE_NEW, TextId::New);
  addCommand(file, ID_FILE_OPEN, TextId::Open);
  addCommand(file, ID_FILE_OPEN_AS, TextId::OpenAs, false);
  addCommand(file, ID_FILE_CLOSE, TextId::Close);
  addCommand(file, ID_FILE_SAVE, TextId::Save);
  addCommand(file, ID_FILE_SAVE_AS, TextId::SaveAs);
  addCommand(file, ID_FILE_SAVE_ALL, TextId::SaveAll, false);
  file->addSeparator();
  addCommand(file, ID_LOAD_CONDITION, TextId::LoadCondition);
  addCommand(file, ID_SAVE_CONDITION, TextId::SaveCondition);
  file->addSeparator();
  addCommand(file, ID_SAVE_SELECTED_PROFILE, TextId::SaveSelectedProfile);
  addCommand(file, ID_SAVE_TIME_PROFILE, TextId::SaveTimeProfile);
  addCommand(file, ID_LOAD_COMPARISON, TextId::LoadComparison);
  addCommand(file, ID_SAVE_COMPARISON, TextId::SaveComparison);
  file->addSeparator();
  addCommand(file, ID_PROPERTIES, TextId::Properties);
  addCommand(file, ID_AUTO_SAVE, TextId::AutoSaveSetup);
  file->addSeparator();
  addCommand(file, ID_FILE_PRINT, TextId::Print);
  addCommand(file, ID_PRINT_PREVIEW, TextId::PrintPreview);
  addCommand(file, ID_PRINT_SETUP, TextId::PrintSetup);
  file->addSeparator();
  addCommand(file, ID_APP_EXIT, TextId::Exit);

  QMenu* edit = bar->addMenu(text(TextId::Edit, japanese_));
  addCommand(edit, ID_EDIT_CUT, TextId::Cut, false);
  addCommand(edit, ID_EDIT_COPY, TextId::Copy, false);
  addCommand(edit, ID_EDIT_PASTE, TextId::Paste, false);

  viewMenu_ = bar->addMenu(text(TextId::View, japanese_));
  // These four are check marks for the visibility of a bar. The ticks of the other three are set
  // at the end of buildBars; the status bar's has no such step and is set just below.
  for (auto [id, label] : {std::pair{ID_VIEW_TOOLBAR, TextId::ToolBar},
                           std::pair{ID_VIEW_STATUS_BAR, TextId::StatusBar},
                           std::pair{ID_VIEW_MEASUREMENT_BAR, TextId::MeasurementBar},
                           std::pair{ID_VIEW_SELECT_BAR, TextId::SelectBar}})
    addCommand(viewMenu_, id, label)->setCheckable(true);
  action(ID_VIEW_STATUS_BAR)->setChecked(true);

  // The placeholder keeps the menu from being empty until BuildModuleMenu puts the modules in its
  // place.
  moduleMenu_ = bar->addMenu(text(TextId::Module, japanese_));
  addCommand(moduleMenu_, ID_MODULE_PLACEHOLDER, TextId::Nothing);
  toolMenu_ = bar->addMenu(text(TextId::Tool, japanese_));
  addCommand(toolMenu_, kToolPlaceholderId, TextId::Nothing, false);

  QMenu* setup = bar->addMenu(text(TextId::Setup, japanese_));
  addCommand(setup, ID_DEVICE_SETUP, TextId::DeviceSetup);
  addCommand(setup, ID_MEASURE_SETUP, TextId::MeasureSetup);

  QMenu* measurement = bar->addMenu(text(TextId::Measurement, japanese_));
  addCommand(measurement, ID_MEASURE, TextId::Measure);
  addCommand(measurement, ID_MONITOR, TextId::Monitor);
  addCommand(measurement, ID_REFERENCE, TextId::Reference);
  addCommand(measurement, ID_DARK, TextId::Dark);
  // The capability is asked each time the menu opens, since it depends on the module active at
  // that moment. During a bar measurement the module isn't asked and the entry keeps its state.
  connect(measurement, &QMenu::aboutToShow, this, [this] {
    if (!app_ || app_->settings().barMeasurement || !activeModule()) return;
    action(ID_REFERENCE)->setEnabled(moduleEvent(APLEV_CAN_REFERENCE, nullptr, 0, 0) != 0);
  });

  QMenu* data = bar->addMenu(text(TextId::Data, japanese_));
  addCommand(data, ID_PROPERTIES, TextId::Properties);
  addCommand(data, ID_TABLE, TextId::Table);
  addCommand(data, ID_COMPARISON, TextId::Comparison);
  // Both entries are worked out afresh on opening; without an app they are disabled.
  connect(data, &QMenu::aboutToShow, this, [this] {
    action(ID_TABLE)->setEnabled(app_ && app_->CanOpenTable());
    action(ID_COMPARISON)->setEnabled(app_ && app_->CanOpenComparison());
  });

  windowMenu_ = bar->addMenu(text(TextId::Window, japanese_));
  addCommand(windowMenu_, ID_CASCADE, TextId::Cascade);
  addCommand(windowMenu_, ID_TILE_VERTICALLY, TextId::TileVertically);
  addCommand(windowMenu_, ID_TILE_HORIZONTALLY, TextId::TileHorizontally);
  windowMenu_->addSeparator();
  addCommand(windowMenu_, ID_WINDOW_PLACEHOLDER, TextId::Nothing);
  // Window titles can change while the menu is closed, so the entries take them over just before
  // they are seen.
  connect(windowMenu_, &QMenu::aboutToShow, this, &CMainFrame::refreshWindowMenuTitles);

  QMenu* help = bar->addMenu(text(TextId::Help, japanese_));
  addCommand(help, ID_APP_ABOUT, TextId::About);
}

// Bars.

void CMainFrame::buildBars() {
  standardBar_ = new QToolBar(text(TextId::ToolBar, japanese_), this);
  standardBar_->setObjectName("ToolBar");
  QStyle* st = style();
  // Makes a separate action for the tool bar that runs the same command. Label and enabled state
  // are copied from the menu action once, with the mnemonic '&' taken out, so later changes to the
  // menu action don't carry over.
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

  selectBar_ = new QToolBar(text(TextId::SelectBar, japanese_), this);
  selectBar_->setObjectName("SelectBar");
  moduleCombo_ = new QComboBox(selectBar_);
  deviceCombo_ = new QComboBox(selectBar_);
  for (QComboBox* c : {moduleCombo_, deviceCombo_}) {
    c->setMinimumWidth(150);
    selectBar_->addWidget(c);
  }
  // The frame can be built without an app; the caption then comes from the host's English strings.
  selectButton_ = new QPushButton(qs(app_ ? app_->Text(IDS_SELECT) : HostText(IDS_SELECT, platform::Language::English)),
                                  selectBar_);
  selectButton_->setMinimumWidth(70);
  connect(selectButton_, &QPushButton::clicked, this, [this] { OnCommand(ID_SELECT); });
  selectBar_->addWidget(selectButton_);
  addToolBar(Qt::TopToolBarArea, selectBar_);

  // The break puts the measurement bar on a row of its own below the other two.
  addToolBarBreak(Qt::TopToolBarArea);
  measureBar_ = new QToolBar(text(TextId::MeasurementBar, japanese_), this);
  measureBar_->setObjectName("MeasurementBar");
  for (const BarButton& b : kBarButtons) {
    auto* button = new QPushButton(qs(app_ ? app_->Text(b.command) : HostText(b.command, platform::Language::English)),
                                   measureBar_);
    button->setMinimumWidth(100);
    // Setup opens a dialog and has no running state of its own, so a click must not leave it
    // pressed.
    button->setCheckable(b.command != ID_MEASURE_SETUP);
    int id = b.command;
    connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    buttons_[b.command] = button;
    // In a tool bar the visibility of a widget belongs to the action that addWidget returns, so
    // that action is hidden and not the button. ShowMeasureButtons reveals it once a module
    // reports the capability.
    measureBar_->addWidget(button)->setVisible(false);
  }
  addToolBar(Qt::TopToolBarArea, measureBar_);
  // Called only now because both functions return at once while their bar is null. They also set
  // the ticks in the View menu.
  ShowMeasurementBar(true);
  ShowSelectBar(true);
  action(ID_VIEW_TOOLBAR)->setChecked(true);
  statusBar()->showMessage(text(TextId::Ready, japanese_));
}

// Reads the flag of the button's action, so the answer is about the button itself and stays true
// when the whole bar is hidden.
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

// Keeps the bar, its tick in the View menu and the saved setting in step; hiding the bar directly
// would leave the other two behind.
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

// Module and device.

const tagTOOL_PARAM* CMainFrame::activeModule() const { return app_ ? app_->activeModule() : nullptr; }

// Returns -1 when no named module is active. Callers compare with 1 for a capability and with 0
// for a successful start, so -1 fails both tests.
int CMainFrame::moduleEvent(int event, void* data, int p1, int p2) {
  const tagTOOL_PARAM* m = activeModule();
  if (!m || !m->hasName()) return -1;
  return apl::DoEventAction(m->hModule, m->nHandle, static_cast<uint16_t>(event), data, p1, p2);
}

// A command without a bar button counts as not supported and gives 0 without asking the module.
int CMainFrame::capability(int command) {
  const BarButton* b = barButton(command);
  return b ? moduleEvent(b->capability, nullptr, 0, 0) : 0;
}

// True for a measurement known to the app as well as for one started from the bar, which is
// recorded only in barMeasurement.
bool CMainFrame::measuring() const {
  return app_ && (app_->IsMeasuring() || app_->settings().barMeasurement != 0);
}

BOOL CMainFrame::BuildModuleMenu() {
  if (!app_) return FALSE;
  // The map entry has to go before the action is deleted, or action() would return a dangling
  // pointer. On a second call the placeholder is no longer found and this step is skipped.
  if (QAction* placeholder = action(ID_MODULE_PLACEHOLDER)) {
    moduleMenu_->removeAction(placeholder);
    actions_.erase(ID_MODULE_PLACEHOLDER);
    delete placeholder;
  }
  for (const tagTOOL_PARAM& m : app_->settings().modules) {
    // An entry without a name has nothing to show, and one with command id 0 has no command to
    // send.
    if (!m.hasName() || !m.nCommandId) continue;
    QAction* a = moduleMenu_->addAction(QString::fromUtf8(m.szName));
    int id = m.nCommandId;
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_[id] = a;
  }
  return TRUE;
}

// The menu knows its actions but not their ids, so each one is looked up in the map by pointer.
// Leaving the inner loop right after the erase matters, as the iterator is then invalid. actions()
// returns a list of its own, so removing entries while looping over it is fine.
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

// The index is a position in the combo box, not in the module list, so the module is found by its
// name. The result is TRUE for a valid index even if no module has that name.
BOOL CMainFrame::SelectModule(int index, int flag) {
  if (!app_ || moduleCombo_->count() < 1 || index < 0 || index >= moduleCombo_->count()) return FALSE;
  moduleCombo_->setCurrentIndex(index);
  app_->settings().startApplication = index;
  std::string name = moduleCombo_->itemText(index).toStdString();
  const ToolList& modules = app_->settings().modules;
  // The list counts as ended at the first entry without a name.
  for (size_t i = 0; i < modules.size() && modules[i].hasName(); ++i)
    if (name == modules[i].szName) {
      app_->SelectModule(static_cast<int>(i), flag);
      break;
    }
  // The new module may support other commands, so the bar asks it again.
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
      // Fetched before the switch, because afterwards activeDevice() no longer gives the device
      // being left. Its panel is closed only if another device is chosen; choosing the same one
      // again leaves the panel open.
      tagTOOL_PARAM* old = app_->activeDevice();
      if (old && old->hPanel && !(*old == devices[i])) dev::DestroyUI(old->hModule, old->nHandle);
      return app_->SelectDevice(static_cast<int>(i));
    }
  return FALSE;
}

// The device is applied first, so the module is selected with the new device already active.
// During a measurement the module can't change, and the combo box goes back to the last module
// accepted here.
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
    // Without a named module every button is hidden.
    bool show = m && m->hasName() && moduleEvent(b.capability, nullptr, 0, 0) == 1;
    for (QAction* a : measureBar_->actions())
      if (measureBar_->widgetForAction(a) == buttons_[b.command]) a->setVisible(show);
  }
  // measuring() is tested first because it is false without an app, which keeps app_ from being
  // used when null.
  SetMeasureButtonState(ID_MEASURE, measuring() && app_->settings().barMeasurement);
}

// Brings the whole bar in line with one command. With Measure running, its button is pressed,
// enabled and captioned as stop, while Monitor, Reference, Dark and Setup are disabled. With
// running false each button is enabled again if the module reports its capability.
void CMainFrame::SetMeasureButtonState(int command, bool running) {
  const tagTOOL_PARAM* m = activeModule();
  if (!m || !m->hasName()) return;
  // A command the module doesn't support can't be shown as running, whatever the caller passes.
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

// With send false no event goes to the module and only the recorded state and the buttons change.
// With send true a start counts only if the module answers 0; any other answer leaves the bar
// idle. A stop always ends as idle.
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
  // measuring() reads this flag, so it also blocks a module change in OnSelect and a dark run in
  // RunDark.
  app_->settings().barMeasurement = running ? 1 : 0;
  SetMeasureButtonState(command, running);
}

// Works on the device and not on the module, and within a single call: the button goes to running,
// the measurement is made and the button goes back to idle. barMeasurement is never set.
void CMainFrame::RunDark(bool start, bool send) {
  tagTOOL_PARAM* d = app_ ? app_->activeDevice() : nullptr;
  if (!d || !d->hasName() || measuring() || !start) {
    SetMeasureButtonState(ID_DARK, false);
    return;
  }
  // Only the low 16 bits count, read as signed: 0xFFFF becomes -1 and is skipped by the test
  // below, like a count of 0.
  int count = static_cast<int16_t>(dev::Parameter(d->hModule, d->nHandle, SOVAPI_PARAM_CHANNEL_COUNT, 1, nullptr, 0, 0));
  if (count > 0) {
    // The device takes a list of channel ids, which need not equal their indexes, so each id is
    // asked for by index first.
    std::vector<int> ids(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      ids[static_cast<size_t>(i)] = dev::Parameter(d->hModule, d->nHandle, SOVAPI_PARAM_CHANNEL_ID, 1, nullptr, i, 0);
    SetMeasureButtonState(ID_DARK, true);
    if (send) {
      // Qt keeps override cursors on a stack, so this call needs exactly one restore.
      QApplication::setOverrideCursor(Qt::WaitCursor);
      dev::Measurement(d->hModule, d->nHandle, 3, ids.data(), count, 0);
      QApplication::restoreOverrideCursor();
    }
  }
  SetMeasureButtonState(ID_DARK, false);
}

void CMainFrame::OpenMeasureSetup(bool open) {
  const tagTOOL_PARAM* m = activeModule();
  // An active module implies an app, so app_ needs no test of its own below.
  if (!measureButton(ID_MEASURE_SETUP) || !m || !m->hasName() || !open) return;
  apl::SetupPlugIn(m->hModule, m->nHandle, app_->focusedChannel());
}

// Returns 0 without a named device, otherwise the result of the device's own CreateUI.
int CMainFrame::OpenDetectorSetup() {
  tagTOOL_PARAM* d = app_ ? app_->activeDevice() : nullptr;
  if (!d || !d->hasName()) return 0;
  return dev::CreateUI(d->hModule, d->nHandle, hwnd_);
}

}  // namespace orvex::host::frame
