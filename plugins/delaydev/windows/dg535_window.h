// What the delay window and the setup window share: a modeless window made on its first
// show from its template, then only hidden and shown again; its status line; its place
// kept by the dialog manager.
#pragma once

#include <QDialog>
#include <QPointer>

#include "plugins/delaydev/dg535_param.h"
#include "plugins/dialogs/dialog_layout.h"
#include "orvex/wintypes.h"

class QLabel;

namespace orvex::delaydev {

class CDialogManager;

class DelaydevWindow {
 public:
  DelaydevWindow(CDialogManager& manager, tagDG535PARAM& record);
  virtual ~DelaydevWindow();
  DelaydevWindow(const DelaydevWindow&) = delete;
  DelaydevWindow& operator=(const DelaydevWindow&) = delete;

  // Makes the window from the template with parent; false on failure.
  bool Create(HWND parent);
  bool HasWindow() const { return window_ != nullptr; }
  bool IsVisible() const;
  HWND hwnd() const { return hwnd_; }
  QDialog* window() const { return window_; }
  // The window's restored position; false without a window.
  bool Position(int& x, int& y) const;
  void ClearStatus();
  // All controls from the record.
  virtual void Reload() = 0;
  // Shown after a reload (algorithm of the dialog manager's show).
  virtual void BeforeShow() {}
  void Show();
  // Ended as a dialog with IDOK: hidden.
  void End();
  void Destroy();
  // Closing (close box, Escape): hidden, its place given to the manager.
  void Close();
  void WindowGone();
  QString StatusText() const;

 protected:
  virtual const char* caption() const = 0;
  virtual QRect templateRect() const = 0;
  // Pixels per dialog unit of the window's font.
  virtual plugindlg::DialogUnits Units(const QFont& font) const { return plugindlg::DialogUnits::of(font); }
  // Builds the controls of the template.
  virtual void Build(QDialog* window, const plugindlg::DialogUnits& u) = 0;
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual void StorePosition(int x, int y) = 0;
  virtual bool KnownPosition(int& x, int& y) = 0;
  // The status line after a change with result.
  void SetStatus(int result);
  void setStatusLine(QLabel* status) { status_ = status; }
  // A message box with text, caption "DG535".
  void Box(const char* text) const;
  template <typename T = QWidget>
  T* control(int id) const {
    return plugindlg::findControl<T>(window_, id);
  }

  CDialogManager& manager_;
  tagDG535PARAM& record_;

 private:
  void release();
  QPointer<QDialog> window_;
  QLabel* status_ = nullptr;
  HWND hwnd_ = 0;
};

// Shows a number in volts: "+%.02lfV" for 0 and above, else "-" and the size.
QString voltText(double v);

}  // namespace orvex::delaydev
