// What the host core asks of its windows. The main frame, the splash and the message
// boxes implement it; HeadlessUi stands in for them where the host runs without windows
// (tests, a start without a desktop).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "orvex/wintypes.h"

class QObject;

namespace orvex::host {

struct tagHOSTSETTING;

// Message-box styles and answers.
enum : UINT { MB_OK = 0x0, MB_YESNO = 0x4, MB_ICONEXCLAMATION = 0x30, MB_TASKMODAL = 0x2000 };
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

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

 private:
  std::mutex messageLock_;  // message boxes may come from the device module's worker threads
  QObject* mainObject_;
  QObject* viewObject_;
  HWND main_ = 0, view_ = 0;
};

}  // namespace orvex::host
