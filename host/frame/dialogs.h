// The host's dialogs: the splash with its condition list and countdown, the condition
// load, pre-save and save-as dialogs, the About box, the auto-save type, data properties,
// the saturation and exposure notices, the bold status text and the message box shown on
// a thread of its own.
#pragma once

#include <QDialog>
#include <vector>
class QListWidget;
#include <QLabel>
#include <QWidget>
#include <atomic>
#include <string>
#include <thread>

#include "orvex/wintypes.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QCheckBox;

namespace orvex::host {
class COrvexApp;
struct tagHOSTSETTING;
class HostUi;
}  // namespace orvex::host

namespace orvex::host::frame {

// A bold text centred on a coloured background (black on green until Init).
class CStatusDraw : public QWidget {
 public:
  explicit CStatusDraw(QWidget* parent = nullptr) : QWidget(parent) {}
  void Init(const QString& text, COLORREF background, COLORREF textColour);
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  COLORREF background_ = RGB(0, 255, 0);
  COLORREF textColour_ = 0;
};

// The splash: product texts and picture, the condition to start with and the countdown.
// The dialog ends through its OK action only (button or countdown end); the chosen
// condition is then in chosen().
class CSplashWindow : public QDialog {
 public:
  CSplashWindow(const tagHOSTSETTING& settings, bool japanese, QWidget* parent = nullptr);
  ~CSplashWindow() override;
  // The countdown line, also used for the loaders' progress.
  void ShowProgressText(const QString& text);
  const std::string& chosen() const { return chosen_; }
  int remainingSeconds() const { return remaining_; }
  HWND handle() const { return hwnd_; }
  QComboBox* combo() const { return combo_; }
  QLabel* countdown() const { return countdown_; }

  void accept() override;
  void reject() override {}  // Esc does nothing; the countdown goes on

 private:
  void tick();
  void showCountdown();

 public:
  // Ends the countdown; the splash then waits for OK.
  void stopCountdown();
  bool countingDown() const { return !ended_ && !stopped_; }

 private:

  const tagHOSTSETTING& settings_;
  bool japanese_;
  QComboBox* combo_;
  QLabel* countdown_;
  int remaining_ = 0;
  HWND hwnd_ = 0;
  std::string chosen_;
  bool ended_ = false;
  bool stopped_ = false;
};

// The pattern of a filter entry "description|pattern|" ("*.bip"), empty without one.
std::string FilterPattern(const std::string& entry);

// The condition list with the entry beginning with SelectSetting selected.
void FillConditionCombo(QComboBox* combo, const tagHOSTSETTING& settings);
// The combo's text, "PreviousSetting" standing for the condition used before.
std::string ChosenCondition(const QComboBox* combo, const tagHOSTSETTING& settings);

class CMesCondLoadDlg : public QDialog {
 public:
  CMesCondLoadDlg(const tagHOSTSETTING& settings, bool japanese, QWidget* parent = nullptr);
  void accept() override;
  const std::string& chosen() const { return chosen_; }
  QComboBox* combo() const { return combo_; }

 private:
  const tagHOSTSETTING& settings_;
  QComboBox* combo_;
  std::string chosen_;
};

class CMesCondPreSaveDlg : public QDialog {
 public:
  CMesCondPreSaveDlg(bool japanese, QWidget* parent = nullptr);
  int exec() override;
  int nextStart = 0;  // set by the caller before exec, read after
  int save = 0;       // 1 after Yes
  QCheckBox* check() const { return check_; }
  void yes();
  void no();

 private:
  QCheckBox* check_;
};

class CMesCondUsrSaveDlg : public QDialog {
 public:
  CMesCondUsrSaveDlg(const tagHOSTSETTING& settings, bool japanese, HostUi& ui, QWidget* parent = nullptr);
  int exec() override;
  void accept() override;
  std::string name;  // preset by the caller; the validated name after IDOK
  QLineEdit* edit() const { return edit_; }

 private:
  const tagHOSTSETTING& settings_;
  bool japanese_;
  HostUi& ui_;
  QLineEdit* edit_;
};

class CAboutDlg : public QDialog {
 public:
  CAboutDlg(const std::string& imagePath, const std::string& software, const std::string& version, bool japanese,
            QWidget* parent = nullptr);
  void SetCopyrightText(const std::string& text);
  void SetSupportOSText(const std::string& text);

 private:
  QLabel* copyright_;
  QLabel* supportOS_;
};

// The auto-save file type: the host's two table types and the active module's types.
class CAutoSaveDlg : public QDialog {
 public:
  CAutoSaveDlg(COrvexApp* app, bool japanese, QWidget* parent = nullptr);
  void accept() override;
  QComboBox* combo() const { return combo_; }

 private:
  COrvexApp* app_;
  QComboBox* combo_;
};

class CPropertyDlg : public QDialog {
 public:
  CPropertyDlg(bool japanese, QWidget* parent = nullptr);
  BOOL SetText(const char* text);
  QPlainTextEdit* edit() const { return edit_; }

 private:
  QPlainTextEdit* edit_;
};

// The saturation warning: modeless, OK only hides it.
class CAssertDlg : public QDialog {
 public:
  CAssertDlg(bool japanese, QWidget* parent = nullptr);
  BOOL Create();
  // The units reported saturated, one line each.
  void SetUnits(const std::vector<int>& units);
  QListWidget* units() const { return units_; }

 private:
  bool japanese_;
  QListWidget* units_;
};

// The exposure-adjustment notice: modeless, placed at the middle of the main window's
// client area.
class CAutoGainDlg : public QDialog {
 public:
  CAutoGainDlg(bool japanese, QWidget* mainWindow);
  BOOL Create();
  // Non-empty texts replace the message, the value and the caption.
  void SetTexts(const char* message, const char* value, const char* caption);
  QLabel* message() const { return message_; }
  QLabel* value() const { return value_; }

 private:
  QWidget* main_;
  QLabel* message_;
  QLabel* value_;
};

// One message box at a time on a thread of its own; the box itself is shown by the
// user-interface thread (the thread waits for its answer) so that no window is made off
// that thread.
class CMessageBoxThread {
 public:
  explicit CMessageBoxThread(HostUi& ui) : ui_(ui) {}
  ~CMessageBoxThread();
  void Clear();
  void Free();
  BOOL SetText(const char* text);
  BOOL SetCaption(const char* text);
  // -1 while a box is on screen, else 0 at once.
  int ShowOnThread(HWND owner, const char* text, const char* caption, UINT type);
  bool showing() const { return showing_.load(); }
  int result() const { return result_.load(); }

 private:
  HostUi& ui_;
  HWND owner_ = 0;
  std::string text_, caption_;
  bool hasText_ = false, hasCaption_ = false;
  UINT type_ = 0;
  std::atomic<int> result_{0};
  std::atomic<bool> showing_{false};
  std::thread thread_;
};

}  // namespace orvex::host::frame
