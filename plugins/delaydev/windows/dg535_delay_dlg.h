// CDG535DelayDlg: the delay window (template 129, "DG535"). Rows A-D (channels 2, 3, 5, 6)
// of five three-digit fields (s, ms, us, ns, ps) with a label naming the row, its
// reference and its sign. Every change of a field goes to the DG535 at once.
#pragma once

#include "dg535_window.h"

namespace orvex::delaydev {

// Control ids of template 129.
enum : int {
  kDelayApply = 1000,
  kDelaySingleShot = 1001,
  kDelaySetup = 1002,
  kDelayStatus = 1044,
};
// The five field ids of row r (0-3), s to ps, the label ids and the column headings.
extern const int kDelayFieldIds[4][5];
extern const int kDelayLabelIds[4];
extern const int kDelayHeadingIds[5];

// The label of a delay row: "A=" and the reference letter and sign, for example "A=T+".
std::string delayRowLabel(int row, int refChannel, int sign);

class CDG535DelayDlg : public DelaydevWindow {
 public:
  using DelaydevWindow::DelaydevWindow;

  void Reload() override;
  void BeforeShow() override { LayoutRows(); }
  void RebuildLabels();
  // Rows shown by the manager's visibility flags; the window fits them.
  void LayoutRows();
  // A field change with step n (0: applied as typed).
  void FieldChange(int id, int n);
  // Caret moves between the fields of a row; 1 when the key was handled.
  int Arrow(int id, int key);
  void OnSingleShot();
  void OnSetup();
  void OnApply();

 protected:
  const char* caption() const override { return "DG535"; }
  QRect templateRect() const override { return QRect(0, 0, 123, 116); }
  void Build(QDialog* window, const plugindlg::DialogUnits& u) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void StorePosition(int x, int y) override;
  bool KnownPosition(int& x, int& y) override;

 private:
  void showRow(int row);
  void readRow(int row);
  int layoutDone_ = 1;
  // Metrics taken at creation (pixels inside the window).
  int headingTop_ = 0, headingBottom_ = 0, labelLeft_ = 0;
};

}  // namespace orvex::delaydev
