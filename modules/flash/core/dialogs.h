// The run's small dialogs: the Pause dialog (162/163) shown before a step marked Pause, the
// Delay dialog (164/165) in which the operator types a delay when no generator is open, and
// the numeric edit of the Delay dialog and the Delay/Shutter window.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <string>

#include "modules/flash/core/delay_time.h"

class QComboBox;
class QLabel;

namespace orvex::flash {

// The character rule of the numeric edit for c typed into text with the selection [start,
// end): digits and control characters, "." once, "-" once and only at position 0; "-" only
// with minus allowed, "." only with the point allowed.
bool AcceptNumChar(const std::string& text, int selStart, int selEnd, char c, bool noMinus, bool pointAllowed);

class CFlashNumEdit : public QLineEdit {
 public:
  explicit CFlashNumEdit(QWidget* parent = nullptr);
  bool noMinus = false;
  bool pointAllowed = true;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

class CPauseDlg : public QDialog {
 public:
  explicit CPauseDlg(QWidget* parent);
  void SetDataName(const char* name);
  void SetDelayText(const char* text);

 private:
  QLabel* name_;
  QLabel* delay_;
};

class CDelayDlg : public QDialog {
 public:
  explicit CDelayDlg(QWidget* parent, const CManualDelay& state);
  // The state as entered (read on OK).
  CManualDelay State() const { return state_; }
  void accept() override;

 private:
  CManualDelay state_;
  CFlashNumEdit* value_;
  QComboBox* unit_;
  QLabel* unitLabel_;
};

// The shower of the Pause dialog for the run's gate: shows it without blocking over the
// window of parent and answers done(1) for OK, done(0) for Cancel; returns its closer.
std::function<void()> ShowPauseDialog(HWND parent, const std::string& name, const std::string& delay,
                                      std::function<void(int)> done);
std::function<void()> ShowDelayDialog(HWND parent, CManualDelay state, std::function<void(int, CManualDelay)> done);

}  // namespace orvex::flash
