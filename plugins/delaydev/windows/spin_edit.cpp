/*
 * Translates keys, wheel turns and focus loss into messages to the parent, whose answer can decide
 * what the edit does next. Stepping the value is left to the parent; other input goes to
 * QLineEdit.
 */
#include "spin_edit.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include "messages.h"

namespace orvex::delaydev {

namespace plat = orvex::platform;

CSpinEdit::CSpinEdit(QWidget* parent) : QLineEdit(parent) {}

HWND CSpinEdit::parentWindow() const { return parentWidget() ? plat::windowHandleOf(parentWidget()) : 0; }

LRESULT CSpinEdit::toParent(HWND parent, UINT message, LPARAM lParam) {
  // The id is the object name read as a number; a name that is not numeric sends 0.
  return plat::sendMessage(parent, message, static_cast<WPARAM>(objectName().toInt()), lParam);
}

void CSpinEdit::keyPressEvent(QKeyEvent* event) {
  const HWND parent = parentWindow();
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (parent) toParent(parent, WM_SPINEDIT_STEP, event->key() == Qt::Key_Up ? 1 : -1);
      event->accept();
      return;
    case Qt::Key_Left:
    case Qt::Key_Right:
      // A nonzero answer means the parent used the arrow; on 0 the text cursor moves as usual.
      if (parent && toParent(parent, WM_SPINEDIT_ARROW, event->key() == Qt::Key_Left ? kVkLeft : kVkRight) != 0) {
        event->accept();
        return;
      }
      break;
    default: break;
  }
  QLineEdit::keyPressEvent(event);
}

int wheelNotches(int& rest, int delta) {
  // From rest 0, a delta of 50 gives no notch, then 80 makes 130: one notch, rest 10. A following
  // -30 drops that 10 and leaves -30.
  if ((rest > 0 && delta < 0) || (rest < 0 && delta > 0)) rest = 0;
  rest += delta;
  const int notches = rest / 120;
  rest -= notches * 120;
  return notches;
}

void CSpinEdit::wheelEvent(QWheelEvent* event) {
  const HWND parent = parentWindow();
  if (parent) {
    const int notches = wheelNotches(wheelRest_, event->angleDelta().y());
    if (notches != 0) toParent(parent, WM_SPINEDIT_STEP, notches);
  }
  QLineEdit::wheelEvent(event);
}

void CSpinEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  const HWND parent = parentWindow();
  if (parent) toParent(parent, WM_SPINEDIT_KILLFOCUS, 0);
}

}  // namespace orvex::delaydev
