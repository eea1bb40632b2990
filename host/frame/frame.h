// The host's main window: menus, the standard tool bar, the measurement and select bars,
// the status bar, the view that parents every measurement window and the Window-menu
// table; it is the host core's HostUi.
#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <QPrinter>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/ui.h"

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QToolBar;
class QPainter;
class QPagedPaintDevice;
class QFileDialog;

namespace orvex::host {
class COrvexApp;
struct tagTOOL_PARAM;
}  // namespace orvex::host

namespace orvex::host::frame {

class CSplashWindow;
class CMessageBoxThread;
class CFileDialogEx;
enum class TextId;

// Command ids of the menus and bars.
enum Command : int {
  ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_FILE_OPEN_AS = 32777, ID_FILE_CLOSE = 57602,
  ID_FILE_SAVE = 57603, ID_FILE_SAVE_AS = 57604, ID_FILE_SAVE_ALL = 32779, ID_LOAD_CONDITION = 32794,
  ID_SAVE_CONDITION = 32795, ID_SAVE_SELECTED_PROFILE = 32797, ID_SAVE_TIME_PROFILE = 32798,
  ID_LOAD_COMPARISON = 32799, ID_SAVE_COMPARISON = 32800, ID_PROPERTIES = 32781, ID_AUTO_SAVE = 32771,
  ID_FILE_PRINT = 57607, ID_PRINT_PREVIEW = 32796, ID_PRINT_SETUP = 57606, ID_APP_EXIT = 57665,
  ID_EDIT_COPY = 57634, ID_EDIT_CUT = 57635, ID_EDIT_PASTE = 57637, ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393, ID_VIEW_MEASUREMENT_BAR = 32773, ID_VIEW_SELECT_BAR = 32775,
  ID_DEVICE_SETUP = 32785, ID_MEASURE_SETUP = 2009, ID_MEASURE = 2001, ID_MONITOR = 2003,
  ID_REFERENCE = 2005, ID_DARK = 2007, ID_TABLE = 32792, ID_COMPARISON = 32791, ID_CASCADE = 57650,
  ID_TILE_VERTICALLY = 32789, ID_TILE_HORIZONTALLY = 32787, ID_SELECT = 3002, ID_APP_ABOUT = 57664,
  ID_MODULE_COMBO = 3000, ID_DEVICE_COMBO = 3001, ID_MODULE_PLACEHOLDER = 10000, ID_WINDOW_PLACEHOLDER = 8000,
};

// Puts the toolkit's own texts (file and print dialogs, standard buttons) into the host's
// language; false when its catalogue is not installed.
bool UseToolkitLanguage(bool japanese);

// The grey client area whose window parents the measurement windows. A module makes each
// measurement window as a plain child widget of the view's window (the parent in the
// module open record) and registers a handle for it; when the host enters the window
// (adopt), the view puts it in an MDI child frame: title bar with the window's title,
// moving, resizing, raising and activating on click, close box. The frame is what
// platform::placedWidget gives for the window, so positions, tiling and cascading move it;
// the window itself stays the module's widget and is destroyed by the module. The view
// sends WM_MDIACTIVATE to a window that becomes the active one.
class COrvexView : public QMdiArea {
 public:
  explicit COrvexView(QWidget* parent);
  HWND handle() const { return hwnd_; }
  // Puts a measurement window in a child frame of the view; false when the handle has no
  // widget.
  bool adopt(HWND window);
  // Makes the window the active one (raised, its title bar lit); false when it is not one
  // of the view's.
  bool activate(HWND window);
  // The active measurement window, 0 when there is none.
  HWND activeWindow() const;
  // The module draws the focused window into the device through event 1536; its answer
  // (0 when nothing was printed).
  int PrintPage(QPainter& painter, const QRect& page);
  // A window became the active one (from) or the operator asked to close one (its close
  // box); set by the frame.
  std::function<void(HWND)> activated;
  std::function<void(HWND)> closeAsked;

 protected:
  void dragEnterEvent(class QDragEnterEvent* e) override;
  void dropEvent(class QDropEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  HWND hwnd_ = 0;
  HWND active_ = 0;
};

// The document: the file commands handed to the active measure module and the host's
// file routines.
class COrvexDoc {
 public:
  explicit COrvexDoc(class CMainFrame& frame) : frame_(frame) {}
  void OnNew();
  void OnOpen();
  void OnSaveAs();
  void OnClose();
  void OnSaveSelectedProfile();
  void OnSaveTimeProfile();
  void OnSaveComparison();
  void OnLoadComparison();
  BOOL OpenDocument(const char* path);
  BOOL SaveDocument(const char* path);
  // The filter list: the host's two table types and the module's own (event 1024).
  std::string BuildFilter(int forOpen);

  std::string fileName;
  int filterIndex = -1;
  // Runs a file dialog modally (tests answer it); the dialog's result.
  std::function<int(CFileDialogEx&)> runDialog;

 private:
  class CMainFrame& frame_;
};

class CMainFrame : public QMainWindow, public HostUi {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Set by start-up; handlers do nothing while it is null. Builds the texts in the
  // application's language.
  void setApp(COrvexApp* app);
  COrvexApp* app() const { return app_; }
  bool japanese() const { return japanese_; }
  COrvexDoc& document() { return doc_; }
  COrvexView* view() const { return view_; }

  // HostUi.
  int messageBox(const std::string& text, const std::string& caption, UINT style) override;
  std::string chooseCondition(const tagHOSTSETTING& settings) override;
  void splashStatus(const std::string& text) override;
  HWND mainWindow() const override { return hwnd_; }
  HWND viewWindow() const override;
  void addSelectBarDevice(const std::string& name) override;
  void addSelectBarModule(const std::string& name) override;
  void clearSelectBar() override;
  void addToolMenuItem(const std::string& name, int commandId) override;
  void removeToolMenuItem(int commandId) override;
  void enterModuleWindow(int moduleNumber, int windowId) override;
  void removeModuleWindows(int moduleNumber) override;
  void measurementIdle() override;
  // Seam calls of the command protocol, exit and conditions (not marked override so that
  // they bind to the seam as it grows).
  int messageBoxOnThread(const std::string& text, const std::string& caption, UINT style);
  void showSaturation(const std::vector<int>& units);
  void showExposure(const std::string& heading, const std::vector<std::string>& lines, const std::string& caption);
  void forgetModuleWindow(int windowId);
  void dropModuleWindow(int windowId) override;
  void writeWindowPositions(const std::string& ini);
  void rebuildModuleMenu();
  void refreshMeasurementBar();
  void requestClose();
  void waitCursor(bool on);
  int loadConditionDialog(const tagHOSTSETTING& settings, std::string& name);
  int saveConditionDialog(const tagHOSTSETTING& settings, std::string& name);
  int preSaveDialog(BOOL& useNext);
  // Shown with the splash (tests end it through this).
  std::function<void(CSplashWindow&)> splashShown;

  // Start-up's last steps: bar visibility, Module menu, measurement buttons.
  void afterStart();
  // Closes the splash kept up while the modules load.
  void endSplash();
  // Runs a command of the menus and bars.
  void OnCommand(int id);

  void ShowMeasureButtons();
  void SetMeasureButtonState(int command, bool running);
  void RunMeasure(bool start, bool send) { runBarMeasurement(ID_MEASURE, start, send); }
  void RunMonitor(bool start, bool send) { runBarMeasurement(ID_MONITOR, start, send); }
  void RunReference(bool start, bool send) { runBarMeasurement(ID_REFERENCE, start, send); }
  void RunDark(bool start, bool send);
  void OpenMeasureSetup(bool open);
  int OpenDetectorSetup();
  BOOL SelectModule(int index, int flag);
  BOOL SelectDevice(int index);
  void OnSelect();
  BOOL BuildModuleMenu();
  BOOL ClearModuleMenu();
  void ShowMeasurementBar(bool show);
  void ShowSelectBar(bool show);
  BOOL SaveWindowPosition(HWND window, const std::string& ini);
  BOOL RestoreWindowPosition(HWND window, const std::string& ini);
  BOOL SaveAllWindowPositions(const std::string& ini);
  // The key of a window's place in [WindowPosition]: its title with what the ini format
  // would read otherwise written as %XX, and "#n" for the n-th window of one title.
  static std::string WindowPositionKey(const std::string& title, int ordinal);
  // Turns the places an earlier version stored under bare titles into keys; the count.
  static int UpgradeWindowPositions(const std::string& ini);
  void HandleDroppedFiles(const std::vector<std::string>& paths);
  // Removes the Window-menu entry of a window (null: the first) and with destroy closes it.
  BOOL RemoveModuleWindow(HWND window, bool destroy, bool keepPlace = true);
  // The measurement window that has the focus (the most recent one when none has), 0
  // without windows.
  HWND focusedModuleWindow() const;
  // Prints the focused window to a PDF file; false when nothing was printed.
  bool PrintToPdf(const std::string& path);

  // For tests and the bars' state.
  QPushButton* measureButton(int command) const;
  bool measureButtonShown(int command) const;
  QComboBox* moduleCombo() const { return moduleCombo_; }
  QComboBox* deviceCombo() const { return deviceCombo_; }
  QAction* action(int id) const;
  QMenu* windowMenu() const { return windowMenu_; }
  QToolBar* measurementBar() const { return measureBar_; }
  QToolBar* selectBar() const { return selectBar_; }
  struct WindowEntry {
    HWND window;
    int menuId;
  };
  const std::vector<WindowEntry>& windowTable() const { return windows_; }
  // Any measurement of the host runs (the running list or the bar's own).
  bool measuring() const;
  // Answers every message box in place of the operator (tests).
  std::function<int(const std::string&, const std::string&, UINT)> answerBox;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  QString text_(TextId id) const;
  void buildMenus();
  void buildBars();
  QAction* addCommand(QMenu* menu, int id, TextId label, bool enabled = true);
  void runBarMeasurement(int command, bool start, bool send);
  int capability(int command);
  int moduleEvent(int event, void* data, int p1, int p2);
  const tagTOOL_PARAM* activeModule() const;
  void updateCommandStates();
  void refreshWindowMenuTitles();
  std::string positionKeyOf(HWND window) const;
  void upgradeOnce(const std::string& ini);
  // The Window-menu entry of the active measurement window gets the check mark.
  void markActiveWindowEntry();
  void printCommand();
  // Print Setup: the page setup of the printer that Print and Print Preview use.
  void printSetupCommand();
  // Print Preview: the pages that Print gives, drawn through the same path.
  void printPreviewCommand();
  // The printer of Print, Print Setup and Print Preview (made on first use, its settings
  // kept while the host runs).
  QPrinter& printer();
  void showAbout();
  void showProperties();
  void showAutoSave();
  void tile(bool columns);
  void cascade();

  COrvexApp* app_ = nullptr;
  bool japanese_ = false;
  HWND hwnd_ = 0;
  COrvexView* view_;
  COrvexDoc doc_;
  QToolBar* standardBar_ = nullptr;
  QToolBar* measureBar_ = nullptr;
  QToolBar* selectBar_ = nullptr;
  QComboBox* moduleCombo_ = nullptr;
  QComboBox* deviceCombo_ = nullptr;
  QPushButton* selectButton_ = nullptr;
  std::map<int, QPushButton*> buttons_;
  std::map<int, QAction*> actions_;
  QMenu* viewMenu_ = nullptr;
  QMenu* moduleMenu_ = nullptr;
  QMenu* toolMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  std::set<std::string> upgraded_;  // ini files whose old window places were read
  std::vector<WindowEntry> windows_;
  std::vector<HWND> activation_;  // measurement windows, most recently active last
  std::unique_ptr<QPrinter> printer_;
  int lastModuleIndex_ = 0;
  std::unique_ptr<CSplashWindow> splash_;
  std::unique_ptr<CMessageBoxThread> endPointBox_;
  std::unique_ptr<class CAssertDlg> assertDlg_;
  std::unique_ptr<class CAutoGainDlg> autoGainDlg_;
};

}  // namespace orvex::host::frame
