// CDialogManager: the hidden child window "DialogManager" (id 1) of the host window. It
// owns the delay window and the setup window, shows them on request, keeps their screen
// positions and the visibility flags of the delay rows, and carries the windows' messages
// to the application object. A worker thread reaches the windows only through the
// manager's sent messages.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "plugins/delaydev/delaydev_app.h"
#include "platform/language.h"

namespace orvex::delaydev {

class CDG535DelayDlg;
class CDG535SetupDlg;

class CDialogManager : public DialogManager {
 public:
  CDialogManager(CDelaydevApp* app, tagDG535PARAM* record);
  ~CDialogManager() override;

  // Stores both pointers and makes the two window objects when missing; false for a null
  // application (or when an object cannot be made: both are gone then).
  bool init(CDelaydevApp* app, tagDG535PARAM* record);

  // DialogManager
  bool create(HWND hostWindow) override;
  HWND showSetupWindow(HWND parent) override;
  HWND showDelayWindow(HWND parent) override;
  bool endSetupWindow() override;
  void refresh(bool delayWindowOnly) override;
  void setRowFlags(const int flags[4]) override;
  void rowFlags(int flags[4]) const override;
  void setDelayWindowPosition(int x, int y) override;
  void setSetupWindowPosition(int x, int y) override;
  bool delayWindowPosition(int& x, int& y) const override;
  bool setupWindowPosition(int& x, int& y) const override;
  void destroy() override;

  // The positions asked for by the windows: fromWindow nonzero takes the window's own
  // position first (when it exists).
  bool GetDelayWindowPosition(int& x, int& y, int fromWindow);
  bool GetSetupWindowPosition(int& x, int& y, int fromWindow);
  const int* visibilityFlags() const { return rowFlags_; }

  // The manager's window procedure.
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  HWND hwnd() const { return hwnd_; }
  CDelaydevApp* app() const { return app_; }
  tagDG535PARAM* record() const { return record_; }
  platform::Language language() const { return language_; }
  CDG535DelayDlg* delayWindow() const { return delay_.get(); }
  CDG535SetupDlg* setupWindow() const { return setup_.get(); }

 private:
  void refreshWindows(bool delayOnly);

  CDelaydevApp* app_ = nullptr;
  std::unique_ptr<CDG535DelayDlg> delay_;
  std::unique_ptr<CDG535SetupDlg> setup_;
  int delayPosKnown_ = 0, setupPosKnown_ = 0;
  int delayPos_[2] = {0, 0}, setupPos_[2] = {0, 0};
  int rowFlags_[4] = {1, 1, 1, 1};
  tagDG535PARAM* record_ = nullptr;
  platform::Language language_ = platform::Language::English;
  QPointer<QWidget> window_;
  HWND hwnd_ = 0;
};

// The factory the plug-in registers.
std::unique_ptr<DialogManager> makeDialogManager(CDelaydevApp& app, tagDG535PARAM& record);

}  // namespace orvex::delaydev
