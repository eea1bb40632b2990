// CSpinEdit: the number edit of the Delaydev windows. Arrow keys, the mouse wheel and the
// loss of the focus become messages to the parent window (wParam: the edit's id), which
// applies the value at once.
#pragma once

#include <QLineEdit>

#include "orvex/wintypes.h"

namespace orvex::delaydev {

class CSpinEdit : public QLineEdit {
 public:
  explicit CSpinEdit(QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  HWND parentWindow() const;
  LRESULT toParent(HWND parent, UINT message, LPARAM lParam);
  // The part of a notch the wheel has turned and not yet stepped.
  int wheelRest_ = 0;
};

// Whole notches of 120 in the turned delta plus the rest carried from before; the rest
// left over goes back into rest. A turn against the carried rest starts afresh.
int wheelNotches(int& rest, int delta);

}  // namespace orvex::delaydev
