/*
 * Keeps a numeric line edit's text in two places, the window and stored_, and brings typed input
 * into a valid form. Clean filters the characters, Reformat applies step, range and format, and
 * both finish in SetText, which updates the two copies and notifies the parent. StepDigit runs
 * Clean before Reformat because it finds the digit by its position in the cleaned text; losing
 * focus runs the same pair without stepping.
 */
#include "framework/kit/number_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::framework {

namespace plat = orvex::platform;

// 0.25 gives 2; 2.5e-05 has one mantissa decimal plus 5 from the exponent, so 6; 1e+06 gives -6,
// clamped to 0.
int decimalsOfStep(double step) {
  const std::string text = plat::strformatC("%g", step);
  const size_t e = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, e);
  const size_t point = mantissa.find('.');
  int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  if (e != std::string::npos) decimals -= std::atoi(text.c_str() + e + 1);
  return std::clamp(decimals, 0, 17);
}

CNumberEdit::CNumberEdit(QWidget* parent, int controlId) : QLineEdit(parent), id_(controlId) {
  hwnd_ = plat::registerWindow(this, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  setMaxLength(32767);
}

CNumberEdit::~CNumberEdit() = default;

// A limit of 0 or less turns off the cut in Clean.
void CNumberEdit::LimitText(int limit) {
  limit_ = limit;
  setMaxLength(limit > 0 ? limit : 32767);
}

// min must not exceed max, since Reformat hands both to std::clamp. Emptying stored_ makes SetText
// show and notify even when the number is unchanged.
void CNumberEdit::SetRange(double min, double max, double step) {
  min_ = min;
  max_ = max;
  step_ = step;
  const double value = plat::toDoubleC(stored_.c_str());
  stored_.clear();
  SetDouble(value);
}

void CNumberEdit::SetDouble(double value) { SetText(plat::strformatC("%g", value)); }

void CNumberEdit::SetInt(int value) { SetText(plat::strformatC("%d", value)); }

void CNumberEdit::SetText(const char* text) {
  if (text) {
    // This also stops a loop when the parent answers the notification by setting the same text
    // again.
    if (stored_ == text) return;
    stored_ = text;
  }
  setText(QString::fromStdString(stored_));
  notifyParent();
}

void CNumberEdit::notifyParent() {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (HWND parent = plat::windowHandleOf(w)) {
      plat::sendMessage(parent, plat::WM_COMMAND, plat::commandWParam(id_, plat::EN_KILLFOCUS), hwnd_);
      return;
    }
  }
}

// An emptied field therefore still counts as its last stored value.
std::string CNumberEdit::GetText() const {
  std::string shown = text().toStdString();
  return shown.empty() ? stored_ : shown;
}

int CNumberEdit::GetInt() const { return plat::toIntC(GetText().c_str()); }

double CNumberEdit::GetDouble() const { return plat::toDoubleC(GetText().c_str()); }

void CNumberEdit::Clean() {
  std::string in = GetText();
  if (limit_ > 0 && in.size() > static_cast<size_t>(limit_)) in.resize(limit_);
  std::string out;
  bool point = false;
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c >= '0' && c <= '9') {
      out += c;
    } else if (c == '.' && m_bDecimal && !point) {
      out += c;
      // The sign counts only at input position 0, so " -5" becomes "5".
      point = true;
    } else if ((c == '+' || c == '-') && m_bSign && i == 0) {
      out += c;
    }
  }
  if (!out.empty() && out.back() == '.') out.pop_back();
  // Leading zeros go but one digit stays: "-007" becomes "-7", "000" becomes "0", and "0.5" is
  // kept.
  const size_t digits = (!out.empty() && (out[0] == '+' || out[0] == '-')) ? 1 : 0;
  while (out.size() > digits + 1 && out[digits] == '0' && out[digits + 1] != '.') out.erase(digits, 1);
  // Read before SetText, because setText moves the caret to the end and drops the selection.
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
  SetText(out);
  // The window may still show an empty text when the stored text was unchanged.
  const int n = static_cast<int>(text().size());
  setSelection(std::min(start, n), std::min(end, n) - std::min(start, n));
  if (start == end) setCursorPosition(std::min(end, n));
}

void CNumberEdit::Reformat(int digit, BOOL up) {
  double value = GetDouble();
  if (digit != 0) {
    // Digit 1 steps by 1, 2 by 10, -1 by 0.1; 0 means no step.
    const double stepBy = std::pow(10.0, digit > 0 ? digit - 1 : digit);
    // A step that would cross zero flips the sign instead: 3 down by 10 gives -3, not -7.
    if (up)
      value = (value < 0 && -value < stepBy) ? -value : value + stepBy;
    else
      value = (value > 0 && value < stepBy) ? -value : value - stepBy;
  }
  value = std::clamp(value, min_, max_);
  int decimals = 0;
  if (step_ > 0) {
    // Multiples count from zero, not from min_: step 0.25 turns 1.3 into 1.25. Without a positive
    // step no decimals are shown.
    value = std::round(value / step_) * step_;
    decimals = decimalsOfStep(step_);
  }
  const char sign = value >= 0 ? '+' : '-';
  const double magnitude = std::fabs(value);
  std::string text;
  if (!m_bDecimal) {
    text = m_bSign ? plat::strformatC("%c%.0f", sign, magnitude) : plat::strformatC("%.0f", magnitude);
  } else {
    // Two decimals with a sign build "%c%.2f".
    const std::string format = m_bSign ? plat::strformatC("%%c%%.%df", decimals) : plat::strformatC("%%.%df", decimals);
    text = m_bSign ? plat::strformatC(format.c_str(), sign, magnitude) : plat::strformatC(format.c_str(), magnitude);
  }
  SetText(text);
}

void CNumberEdit::StepDigit(BOOL up) {
  Clean();
  const std::string before = GetText();
  const int n = static_cast<int>(before.size());
  const int caret = std::min(hasSelectedText() ? selectionEnd() : cursorPosition(), n);
  const int right = n - caret;
  const size_t point = before.rfind('.');
  int digit = 0;
  const bool afterSign = caret == 1 && (before[0] == '+' || before[0] == '-');
  if (caret > 0 && !afterSign) {
    // Picks the digit left of the caret. In "12.34" a caret at the end gives -2 (0.01), one just
    // after the point gives 0, and one just before it gives 1.
    if (point != std::string::npos)
      digit = right - static_cast<int>(n - point) + 1;
    else
      digit = right + 1;
  }
  Reformat(digit, up);
  const int after = static_cast<int>(GetText().size());
  // Keeps the caret on the same digit when the length changes: "99" to "100" moves it from 2 to 3.
  int pos = caret;
  if (after > n) ++pos;
  if (after < n) --pos;
  setCursorPosition(std::clamp(pos, 0, after));
}

bool CNumberEdit::acceptsCharacter(QChar c) const {
  // isDigit also accepts other scripts' digits, which Clean would drop.
  if (c.isDigit() && c.unicode() < 128) return true;
  if (c == '.') return m_bDecimal;
  if (c == '+' || c == '-') return m_bSign;
  return false;
}

void CNumberEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Cleaned first, so returnPressed handlers read the cleaned text.
      Clean();
      QLineEdit::keyPressEvent(event);
      return;
    case Qt::Key_Up:
      StepDigit(TRUE);
      return;
    case Qt::Key_Down:
      StepDigit(FALSE);
      return;
    case Qt::Key_Backspace:
      QLineEdit::keyPressEvent(event);
      return;
    default:
      break;
  }
  const QString typed = event->text();
  // Shortcuts skip the filter, so pasted text is filtered only by the next Clean.
  const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (printable) {
    for (QChar c : typed)
      if (!acceptsCharacter(c)) return;
  }
  QLineEdit::keyPressEvent(event);
}

void CNumberEdit::focusOutEvent(QFocusEvent* event) {
  Clean();
  // Digit 0 makes the up argument irrelevant.
  Reformat(0, TRUE);
  QLineEdit::focusOutEvent(event);
  // The edit's own focus-loss notification, changed text or not.
  notifyParent();
}

void CNumberEdit::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // Only the sign of delta counts: one step per event, whatever its size.
  if (delta > 0) StepDigit(TRUE);
  if (delta < 0) StepDigit(FALSE);
  QLineEdit::wheelEvent(event);
}

}  // namespace orvex::framework
