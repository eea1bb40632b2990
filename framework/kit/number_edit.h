// The numeric edit field of the modules' dialogs: it filters typed characters, cleans the
// text, keeps the value inside a range, rounds it to a step, shows a fixed number of
// decimals, steps the digit at the caret with the arrow keys and the wheel, and tells its
// parent about every text it sets as if the user had left the field (WM_COMMAND with
// EN_KILLFOCUS, sent to the nearest ancestor that has a window handle).
#pragma once

#include <QLineEdit>
#include <cfloat>
#include <string>

#include "orvex/wintypes.h"

namespace orvex::framework {

class CNumberEdit : public QLineEdit {
 public:
  explicit CNumberEdit(QWidget* parent = nullptr, int controlId = 0);
  ~CNumberEdit() override;

  int controlId() const { return id_; }
  void setControlId(int id) { id_ = id; }
  HWND handle() const { return hwnd_; }

  // Set by the owner directly.
  BOOL m_bDecimal = FALSE;  // the point is accepted and decimals are shown
  BOOL m_bSign = FALSE;     // a leading "+" or "-" is accepted and the sign is always shown

  void SetRange(double min, double max, double step);
  void SetDouble(double value);
  void SetInt(int value);
  // Nothing when text equals the stored text; null only shows and notifies again.
  void SetText(const char* text);
  void SetText(const std::string& text) { SetText(text.c_str()); }
  // The window's text, or the stored text when that is empty.
  std::string GetText() const;
  int GetInt() const;
  double GetDouble() const;

  void Clean();
  void Reformat(int digit, BOOL up);
  void StepDigit(BOOL up);

  // As EM_LIMITTEXT: the longest text the cleaning keeps.
  void LimitText(int limit);
  int textLimit() const { return limit_; }
  double minimum() const { return min_; }
  double maximum() const { return max_; }
  double step() const { return step_; }
  const std::string& storedText() const { return stored_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void notifyParent();
  bool acceptsCharacter(QChar c) const;

  int id_;
  HWND hwnd_ = 0;
  int limit_ = 512;
  double max_ = DBL_MAX;
  double min_ = -DBL_MAX;
  double step_ = 0.0;
  std::string stored_;
};

// The number of decimals a rounding step shows: the digits after the point of the step
// written with "%g", also when "%g" writes it with an exponent (1e-06 shows 6).
int decimalsOfStep(double step);

}  // namespace orvex::framework
