// The bars of a measurement window: CCustomToolBar, a tool bar whose button slots carry
// child push buttons with text captions (the measurement bar and the select bar), and
// CSovBaseDataBar, the bar with the sample name and number of the automatic file name,
// the Clear and "Send to Comparison analysis" buttons and the scroll bar that browses the
// frames of the window's group, with the position, the frame time and its unit.
#pragma once

#include <QScrollBar>
#include <QToolBar>
#include <functional>
#include <string>
#include <vector>

#include "orvex/wintypes.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvex::framework {

class CSovBaseFrm;
class CSovMesControl;

class CCustomToolBar : public QToolBar {
 public:
  // Clicks of the hosted buttons go to command(id).
  CCustomToolBar(QWidget* parent, UINT barId, std::function<void(UINT)> command);
  UINT BarId() const { return barId_; }
  // The bar's button slots with their command ids (0 a separator).
  BOOL SetButtons(const std::vector<UINT>& ids);
  int SlotCount() const { return static_cast<int>(slots_.size()); }
  UINT SlotId(int slot) const;
  // A further slot at position (0 a separator), which must not lie before a slot that
  // already carries a hosted control; FALSE otherwise.
  BOOL InsertSlot(int position, UINT id);
  // Height of the bar's buttons.
  void SetButtonHeight(int height) { buttonHeight_ = height; }

  BOOL AddButton(UINT textId, UINT id, int width);
  BOOL AddControl(const char* text, UINT id, int width);
  // flags 1024 (MF_BYPOSITION): the list position; otherwise the control id.
  QPushButton* GetControl(UINT id, UINT flags) const;
  BOOL SetControlString(UINT id, UINT flags, const char* text);
  BOOL SetControlText(UINT id, UINT flags, UINT textId);
  int HostedCount() const { return static_cast<int>(hosted_.size()); }

 private:
  struct Slot {
    UINT id;
    QAction* action;
  };
  UINT barId_;
  std::function<void(UINT)> command_;
  std::vector<Slot> slots_;
  std::vector<QPushButton*> hosted_;  // null for a separator entry
  int buttonHeight_ = 20;
};

constexpr UINT MF_BYPOSITION = 1024;

// Windows scroll codes of the browsing.
enum : int {
  SB_LINELEFT = 0,
  SB_LINERIGHT = 1,
  SB_PAGELEFT = 2,
  SB_PAGERIGHT = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_LEFT = 6,
  SB_RIGHT = 7,
  SB_ENDSCROLL = 8
};

// The browsing scroll bar: Qt's actions reported as the scroll codes above.
class CBrowseScrollBar : public QScrollBar {
 public:
  CBrowseScrollBar(QWidget* parent, std::function<void(int, int)> scroll);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  std::function<void(int, int)> scroll_;
};

class CSovBaseDataBar : public QToolBar {
 public:
  // compareId: the control id of the "Send to Comparison analysis" button.
  explicit CSovBaseDataBar(QWidget* parent, int compareId = 3010);
  BOOL Create(CSovBaseFrm* frame);
  void SetControl(CSovMesControl* control) { control_ = control; }

  int GetSampleName(char* buffer, int size);
  void SetSampleName(const char* name);
  int GetSampleNumber();
  void SetSampleNumber(int n);
  void ShowSampleNumberText(const std::string& text);
  // Empties the position, frame-time and unit texts.
  void ClearBrowseTexts();
  int GetScrollPosition(int* maximum);
  BOOL IsSendToCompareChecked();
  void SetCount(int n);
  // The scroll position (clamped to the range), the position text and the frame time with
  // its unit.
  virtual void SetPosition(int position);
  void Reset();
  int GetSelectedSample(char* buffer, int size);
  // The browsing (WM_HSCROLL) with a scroll code and the thumb position.
  void OnHScroll(int code, int thumb);
  // The sample number's edit lost the focus: the number goes into the setting record.
  void OnNumberKillFocus();

  QWidget* Control(int id) const;
  std::string ControlText(int id) const;

 protected:
  CSovBaseFrm* frame_ = nullptr;
  CSovMesControl* control_ = nullptr;
  QWidget* form_ = nullptr;
  CBrowseScrollBar* scroll_ = nullptr;
  QLabel* position_ = nullptr;
  QLabel* time_ = nullptr;
  QLabel* unit_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* number_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* compare_ = nullptr;
  int compareId_ = 3010;
};

}  // namespace orvex::framework
