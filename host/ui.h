// What the host core asks of its windows. The main frame, the splash and the message
// boxes implement it; HeadlessUi stands in for them where the host runs without windows
// (tests, a start without a desktop).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "orvex/wintypes.h"
#include "platform/dialogs/message_box.h"

class QObject;

namespace orvex::host {

struct tagHOSTSETTING;

// Message-box styles and answers.
using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;
using platform::MB_ICONEXCLAMATION;
using platform::MB_OK;
using platform::MB_SETFOREGROUND;
using platform::MB_TASKMODAL;
using platform::MB_YESNO;

// The Tool menu's placeholder item, removed once a device entry exists.
constexpr int kToolPlaceholderId = 10100;

class HostUi {
 public:
  virtual ~HostUi() = default;

  // A modal message box; answers IDOK, IDYES or IDNO. May be called on any thread.
  virtual int messageBox(const std::string& text, const std::string& caption, UINT style) = 0;
  // The splash: lists the conditions and answers the one chosen (or the selected one when
  // the countdown ends). The default takes SelectSetting at once.
  virtual std::string chooseCondition(const tagHOSTSETTING& settings);
  // The splash's status line.
  virtual void splashStatus(const std::string& text) {}

  // The main frame: its window and the view that parents every measurement window; 0
  // while there is none.
  virtual HWND mainWindow() const = 0;
  virtual HWND viewWindow() const = 0;
  // Select bar and Tool menu.
  virtual void addSelectBarDevice(const std::string& name) {}
  virtual void addSelectBarModule(const std::string& name) {}
  virtual void clearSelectBar() {}
  virtual void addToolMenuItem(const std::string& name, int commandId) {}
  virtual void removeToolMenuItem(int commandId) {}
  // Window menu: a measurement window of a module was made or the module's windows go.
  virtual void enterModuleWindow(int moduleNumber, int windowId) {}
  virtual void removeModuleWindows(int moduleNumber) {}
  // The measurement bar's Measure and Monitor buttons go back to idle.
  virtual void measurementIdle() {}

  // A message box shown on a thread of its own, so the caller goes on at once; -1 while
  // the previous one is still on screen, else 0.
  virtual int messageBoxOnThread(const std::string& text, const std::string& caption, UINT style) { return -1; }
  // The saturation window lists the units reported saturated; an empty list hides it.
  // Called on the user-interface thread.
  virtual void showSaturation(const std::vector<int>& units) {}
  // The exposure window: heading, one line per unit in adjustment and the caption; an
  // empty list hides it. Called on the user-interface thread.
  virtual void showExposure(const std::string& heading, const std::vector<std::string>& lines,
                            const std::string& caption) {}
  // The main frame forgets a module window: its Window-menu item goes and its position
  // is stored.
  virtual void forgetModuleWindow(int windowId) {}
  // The same for a window whose open failed: nothing of it is stored.
  virtual void dropModuleWindow(int windowId) { forgetModuleWindow(windowId); }
  // The main frame writes the position of every measurement window into the host ini.
  virtual void writeWindowPositions(const std::string& ini) {}
  // The Module menu is rebuilt from the module list, the measurement bar refreshed.
  virtual void rebuildModuleMenu() {}
  virtual void refreshMeasurementBar() {}
  // The main frame is asked to close (the exit sequence then runs).
  virtual void requestClose() {}
  // A wait cursor while on is true.
  virtual void waitCursor(bool on) {}
  // The condition dialogs. Each answers IDOK (IDYES/IDNO for the pre-save question) or
  // IDCANCEL; name carries the preset and the choice, useNext the check box.
  virtual int loadConditionDialog(const tagHOSTSETTING& settings, std::string& name) { return IDCANCEL; }
  virtual int saveConditionDialog(const tagHOSTSETTING& settings, std::string& name) { return IDCANCEL; }
  virtual int preSaveDialog(BOOL& useNext) { return IDCANCEL; }
};

// The windows of a host without a desktop: the view is a plain object with a window
// handle, messages are recorded and answered with a preset answer, the bars and menus are
// lists.
class HeadlessUi : public HostUi {
 public:
  HeadlessUi();
  ~HeadlessUi() override;

  int messageBox(const std::string& text, const std::string& caption, UINT style) override;
  std::string chooseCondition(const tagHOSTSETTING& settings) override;
  void splashStatus(const std::string& text) override { statusLines.push_back(text); }
  HWND mainWindow() const override { return main_; }
  HWND viewWindow() const override { return view_; }
  void addSelectBarDevice(const std::string& name) override { selectBarDevices.push_back(name); }
  void addSelectBarModule(const std::string& name) override { selectBarModules.push_back(name); }
  void clearSelectBar() override;
  void addToolMenuItem(const std::string& name, int commandId) override;
  void removeToolMenuItem(int commandId) override;
  void enterModuleWindow(int moduleNumber, int windowId) override { windowMenu.push_back(windowId); }
  void removeModuleWindows(int moduleNumber) override { windowMenu.clear(); }
  void measurementIdle() override { ++idleCount; }
  int messageBoxOnThread(const std::string& text, const std::string& caption, UINT style) override;
  void showSaturation(const std::vector<int>& units) override { saturated = units; }
  void showExposure(const std::string& heading, const std::vector<std::string>& lines,
                    const std::string& caption) override {
    exposureHeading = heading, exposureLines = lines;
  }
  void forgetModuleWindow(int windowId) override;
  void requestClose() override { ++closeRequests; }
  int loadConditionDialog(const tagHOSTSETTING& settings, std::string& name) override;
  int saveConditionDialog(const tagHOSTSETTING& settings, std::string& name) override;
  int preSaveDialog(BOOL& useNext) override;

  struct Message {
    std::string text, caption;
    UINT style;
  };
  std::vector<Message> messages;
  int answer = IDNO;              // what every yes/no box answers (OK boxes answer IDOK)
  std::string condition;          // the splash's choice; empty: SelectSetting
  std::vector<std::string> statusLines;
  std::vector<std::string> selectBarDevices, selectBarModules;
  std::vector<std::pair<std::string, int>> toolMenu;
  std::vector<int> windowMenu;
  int idleCount = 0;
  // Boxes shown on a thread of their own; a further one is refused while threadBoxOpen.
  std::vector<Message> threadMessages;
  bool threadBoxOpen = false;
  std::vector<int> saturated;
  std::string exposureHeading;
  std::vector<std::string> exposureLines;
  int closeRequests = 0;
  // The condition dialogs: answers and names (the save-as name as given, or kept preset
  // when empty), the pre-save check box and what the save-as dialog was preset with.
  int loadAnswer = IDCANCEL, saveAsAnswer = IDCANCEL, preSaveAnswer = IDCANCEL;
  std::string loadName, saveAsName, saveAsPreset;
  BOOL useNext = FALSE;

 private:
  std::mutex messageLock_;  // message boxes may come from the device module's worker threads
  QObject* mainObject_;
  QObject* viewObject_;
  HWND main_ = 0, view_ = 0;
};

}  // namespace orvex::host
