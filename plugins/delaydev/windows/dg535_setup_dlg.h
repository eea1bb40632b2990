// CDG535SetupDlg: the setup window (template 130, "DG535 Setup"): the trigger, the
// reference and sign of each delay, which delay rows the delay window shows, and the
// seven outputs. Every change goes to the DG535 at once; a refused one is undone.
#pragma once

#include "dg535_window.h"

class QComboBox;

namespace orvex::delaydev {

// Control ids of template 130.
enum : int {
  kSetupMode = 1019,
  kSetupRate = 1020,
  kSetupBurstRate = 1036,
  kSetupTrigImpedance = 1021,
  kSetupSlope = 1022,
  kSetupLevel = 1023,
  kSetupBurstCount = 1024,
  kSetupBurstPeriod = 1025,
  kSetupApply = 1012,
  kSetupStatus = 1064,
};
// One output row: channel, row check box (0 for T0, AB, CD), reference and sign lists (0
// for none), impedance, mode, amplitude, offset, polarity.
struct SetupRowIds {
  int channel, check, ref, sign, impedance, mode, amplitude, offset, polarity;
};
extern const SetupRowIds kSetupRows[7];

// The next rate after step n: the fourth significant digit, never finer than 0.001 Hz;
// step 0 cuts the value to that resolution.
double rateStep(double value, int n);

class CDG535SetupDlg : public DelaydevWindow {
 public:
  using DelaydevWindow::DelaydevWindow;

  void Reload() override;
  // The four row check boxes from the manager's flags (at the first show).
  void TakeRowFlags();
  // A number edit's change with step n (0: it lost the focus).
  void EditChange(int id, int n);
  // A list's selection made (the value of its selected item).
  void ListChange(int id);
  void CheckClicked(int row);
  void OnApply();

 protected:
  const char* caption() const override { return "DG535 Setup"; }
  QRect templateRect() const override { return QRect(0, 0, 235, 270); }
  plugindlg::DialogUnits Units(const QFont& font) const override;
  void Build(QDialog* window, const plugindlg::DialogUnits& u) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void StorePosition(int x, int y) override;
  bool KnownPosition(int& x, int& y) override;

 private:
  void applyTriggerEnabling();
  void applyOutputEnabling(const SetupRowIds& row);
  void select(int id, int value);
  int selected(int id) const;
  void showEdit(int id, const QString& text);
  void showEditValue(int id);
  // Sends one change, undoing the record on failure, then shows the status.
  template <typename Send>
  void change(const tagDG535PARAM& copy, Send send);
};

}  // namespace orvex::delaydev
