/*
 * Shows the four delays as rows of five unit fields and sends edits to the instrument. Build
 * creates the controls and records the margins that LayoutRows later uses to close the gaps left
 * by hidden rows, so it has to run first. Field events arrive in OnMessage; FieldChange reads the
 * row into record_, applies the step, writes the delay through the manager's application object
 * and redraws. Fields, labels and writes all work on record_, which is rolled back for that row
 * when such a write fails.
 */
#include "dg535_delay_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <cmath>

#include "dialog_manager.h"
#include "messages.h"
#include "spin_edit.h"
#include "platform/cnumber.h"

namespace orvex::delaydev {

namespace plat = orvex::platform;
using plugindlg::placeControl;

// Rows are delay indexes and columns are DelayUnit values. The ids are not consecutive (1017 comes
// before 1016, and 1018 is a label), so they must be looked up here and not calculated.
const int kDelayFieldIds[4][5] = {{1004, 1012, 1013, 1014, 1015},
                                  {1005, 1017, 1016, 1019, 1020},
                                  {1006, 1021, 1022, 1023, 1024},
                                  {1007, 1025, 1026, 1027, 1028}};
const int kDelayLabelIds[4] = {1018, 1029, 1030, 1031};
const int kDelayHeadingIds[5] = {1037, 1038, 1039, 1040, 1041};

namespace {

const double kUnitSize[5] = {1.0, 1e-3, 1e-6, 1e-9, 1e-12};

// The row and unit of a field id; false for other controls.
bool fieldOf(int id, int& row, int& unit) {
  for (row = 0; row < 4; ++row)
    for (unit = 0; unit < 5; ++unit)
      if (kDelayFieldIds[row][unit] == id) return true;
  // Here row is 4 and unit is 5, both past the tables, so callers must not use them after false.
  return false;
}

// With a selection its start counts, because the cursor may stand at either end of the selected
// text.
int caretOf(const QLineEdit* edit) { return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition(); }

char referenceLetter(int channel) {
  switch (channel) {
    case 1: return 'T';
    case 2: return 'A';
    case 3: return 'B';
    case 5: return 'C';
    case 6: return 'D';
    default: return '?';
  }
}

}  // namespace

// Row 2 with reference channel 2 and sign 1 gives "C=A+". The row letter works because delay
// indexes 0 to 3 are A to D.
std::string delayRowLabel(int row, int refChannel, int sign) {
  std::string s(1, static_cast<char>('A' + row));
  s += '=';
  s += referenceLetter(refChannel);
  s += sign ? '+' : '-';
  return s;
}

void CDG535DelayDlg::Build(QDialog* w, const plugindlg::DialogUnits& u) {
  static const char* const headings[5] = {"s", "ms", "us", "ns", "ps"};
  static const int headingX[5] = {46, 58, 75, 91, 108};
  static const int fieldX[5] = {34, 50, 66, 82, 100};
  for (int i = 0; i < 5; ++i) {
    auto* h = new QLabel(headings[i], w);
    placeControl(h, u, kDelayHeadingIds[i], QRect(headingX[i], 7, 10, 8));
  }
  for (int row = 0; row < 4; ++row) {
    const int y = 17 + 16 * row;
    auto* label = new QLineEdit(w);
    label->setReadOnly(true);
    placeControl(label, u, kDelayLabelIds[row], QRect(7, y, 24, 14));
    for (int unit = 0; unit < 5; ++unit) {
      auto* field = new CSpinEdit(w);
      field->setMaxLength(3);
      // Digits only, at most three, so no field can hold more than 999. An empty field is accepted
      // while typing.
      field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), field));
      placeControl(field, u, kDelayFieldIds[row][unit], QRect(fieldX[unit], y, 16, 14));
    }
  }
  auto* shot = new QPushButton("Single Shot", w);
  placeControl(shot, u, kDelaySingleShot, QRect(7, 81, 75, 14));
  auto* setup = new QPushButton("Setup ...", w);
  placeControl(setup, u, kDelaySetup, QRect(85, 81, 31, 14));
  auto* apply = new QPushButton("Apply", w);
  placeControl(apply, u, kDelayApply, QRect(85, 95, 31, 14));
  apply->hide();
  apply->setEnabled(false);
  // Otherwise Enter pressed in a field could trigger one of these buttons, as QDialog does with
  // auto-default buttons.
  for (QPushButton* b : {shot, setup, apply}) b->setAutoDefault(false);
  auto* status = new QLabel(w);
  status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  placeControl(status, u, kDelayStatus, QRect(7, 99, 75, 10));
  setStatusLine(status);
  QObject::connect(shot, &QPushButton::clicked, [this] { OnSingleShot(); });
  QObject::connect(setup, &QPushButton::clicked, [this] { OnSetup(); });
  QObject::connect(apply, &QPushButton::clicked, [this] { OnApply(); });

  // These pixel positions are taken once, before any layout, and serve LayoutRows as its fixed
  // margins. The added 1 is needed because QRect's bottom() is the last row inside the rectangle.
  const QLabel* firstHeading = control<QLabel>(kDelayHeadingIds[0]);
  headingTop_ = firstHeading->y();
  headingBottom_ = firstHeading->geometry().bottom() + 1;
  labelLeft_ = control(kDelayLabelIds[0])->x();
  Reload();
}

void CDG535DelayDlg::showRow(int row) {
  const int channel = delayChannelOf(row);
  for (int unit = 0; unit < 5; ++unit) {
    auto* field = control<QLineEdit>(kDelayFieldIds[row][unit]);
    // Always three digits, so that a caret position stands for the same decimal place whatever the
    // value: 7 appears as 007.
    field->setText(QString::fromStdString(plat::strformatC("%03d", record_.getTime(channel, unit))));
    field->repaint();
  }
}

void CDG535DelayDlg::Reload() {
  if (!HasWindow()) return;
  for (int row = 0; row < 4; ++row) showRow(row);
  RebuildLabels();
}

void CDG535DelayDlg::RebuildLabels() {
  if (!HasWindow()) return;
  for (int row = 0; row < 4; ++row)
    control<QLineEdit>(kDelayLabelIds[row])
        ->setText(QString::fromStdString(delayRowLabel(row, record_.refChannel[row], record_.sign[row])));
}

void CDG535DelayDlg::readRow(int row) {
  const int channel = delayChannelOf(row);
  for (int unit = 0; unit < 5; ++unit) {
    long v = plat::toIntC(control<QLineEdit>(kDelayFieldIds[row][unit])->text().toUtf8().constData());
    // Limited before the cast to int16_t. setTime may still lower picoseconds to a multiple of 5,
    // so a typed 007 is stored as 005.
    v = v < 0 ? 0 : v > 999 ? 999 : v;
    record_.setTime(channel, unit, static_cast<int16_t>(v));
  }
}

// Steps the delay by n units of the digit at the caret; n of 0 only takes over the typed text. It
// writes to the instrument even when nothing changed.
void CDG535DelayDlg::FieldChange(int id, int n) {
  int row = 0, unit = 0;
  if (!HasWindow() || !fieldOf(id, row, unit)) return;
  // Taken before readRow, so that a failed write undoes the typed digits as well as the step.
  const tagDG535PARAM copy = record_;
  WaitCursor wait;
  const int channel = delayChannelOf(row);
  auto* edit = control<QLineEdit>(id);
  const int caret = caretOf(edit);
  const int selection = edit->selectionLength();
  // Caret 0 steps by 100, caret 1 by 10, and caret 2 or 3 by 1. In the us field showing 120, one
  // step at caret 1 gives 130.
  const double weight = caret <= 2 ? std::pow(10.0, 2 - caret) : 1.0;
  readRow(row);
  const double t = record_.delaySeconds(channel);
  // The record keeps picoseconds in multiples of 5, so the last digit moves by 5; the steps of 10
  // and 100 already fit.
  if (unit == kPico && caret >= 2) n *= 5;
  // Adding to the whole delay lets a step carry into the next unit: 999 us plus 1 becomes 1 ms 000
  // us.
  const double next = t + n * weight * kUnitSize[unit];
  // Printing rounds to whole picoseconds, which removes binary noise before the digits are split.
  // A result below zero becomes a zero delay, since setDelayText clears the fields for negative
  // text.
  record_.setDelayText(channel, plat::strformatC("%.12lf", next).c_str());
  const int result = manager_.app()->WriteDelay(&record_, channel);
  if (result != 0)
    for (int u = 0; u < 5; ++u) record_.time[u][row] = copy.time[u][row];
  showRow(row);
  // showRow replaced the text, which moves the cursor to the end. Putting it back lets repeated
  // steps act on the same digit.
  if (selection > 0)
    edit->setSelection(caret, selection);
  else
    edit->setCursorPosition(caret);
  SetStatus(result);
}

// Returns 1 when the focus moved to a neighbouring unit in the same row, and 0 when the key was
// not used.
int CDG535DelayDlg::Arrow(int id, int key) {
  int row = 0, unit = 0;
  if (!HasWindow() || !fieldOf(id, row, unit)) return 0;
  const int caret = caretOf(control<QLineEdit>(id));
  int next = 0, at = 0;
  if (key == kVkLeft) {
    // Left leaves a field only from its first position and lands before the last digit of the next
    // larger unit.
    if (unit == kSeconds || caret != 0) return 0;
    next = unit - 1, at = 2;
  } else if (key == kVkRight) {
    // Right leaves from before or after the last digit: from caret 2 in us it goes to caret 0 in
    // ns.
    if (unit == kPico || caret < 2) return 0;
    next = unit + 1, at = 0;
  } else {
    return 0;
  }
  auto* target = control<QLineEdit>(kDelayFieldIds[row][next]);
  target->setFocus();
  target->setCursorPosition(at);
  return 1;
}

void CDG535DelayDlg::LayoutRows() {
  if (!HasWindow()) return;
  // Hiding a field that has the focus makes it lose it. While this is 0, OnMessage ignores that
  // event, so a layout does not write delays to the instrument.
  layoutDone_ = 0;
  QDialog* w = window();
  const int* flags = manager_.visibilityFlags();
  bool any = false;
  for (int row = 0; row < 4; ++row) {
    const bool shown = flags[row] != 0;
    any = any || shown;
    control(kDelayLabelIds[row])->setVisible(shown);
    for (int unit = 0; unit < 5; ++unit) control(kDelayFieldIds[row][unit])->setVisible(shown);
  }
  for (int id : kDelayHeadingIds) control(id)->setVisible(any);
  const int lowerFrame = w->frameGeometry().bottom() - w->geometry().bottom();
  int y = headingBottom_ + 5 - lowerFrame;
  // If no row is shown this value remains, and the buttons move up to headingTop_, the place of
  // the hidden headings.
  int lastBottom = headingTop_ - 2;
  for (int row = 0; row < 4; ++row) {
    // A hidden row takes no height, so the rows below it move up.
    if (!flags[row]) continue;
    QWidget* label = control(kDelayLabelIds[row]);
    label->move(label->x(), y);
    for (int unit = 0; unit < 5; ++unit) {
      QWidget* field = control(kDelayFieldIds[row][unit]);
      field->move(field->x(), y);
    }
    lastBottom = y + label->height();
    // With a label 20 pixels high at y 30, the next row starts at 55; if there is none, the
    // buttons go to 52.
    y = lastBottom + 5;
  }
  QWidget* shot = control(kDelaySingleShot);
  QWidget* setup = control(kDelaySetup);
  QWidget* status = control(kDelayStatus);
  shot->move(shot->x(), lastBottom + 2);
  setup->move(setup->x(), lastBottom + 2);
  status->move(status->x(), shot->y() + shot->height() + 4);
  // The right margin repeats the left one and the bottom margin the top one. The size is computed
  // from the moved controls, so this must come after the moves.
  w->setFixedSize(setup->x() + setup->width() + labelLeft_, status->y() + status->height() + headingTop_);
  status->repaint();
  layoutDone_ = 1;
}

void CDG535DelayDlg::OnSingleShot() {
  WaitCursor wait;
  ClearStatus();
  if (manager_.app()->SingleShot() != 0) Box(windowText(Text::SingleShotFailed, manager_.language()));
}

void CDG535DelayDlg::OnSetup() {
  const HWND parent = window() ? plat::windowHandleOf(window()->parentWidget()) : 0;
  // An answer of 0 means that the setup window did not open.
  if (plat::sendMessage(manager_.hwnd(), WM_DLGMGR_OPENSETUP, parent, 0) == 0)
    Box(windowText(Text::CannotOpenSetup, manager_.language()));
}

void CDG535DelayDlg::OnApply() {
  WaitCursor wait;
  window()->setWindowTitle(caption());
  // Hidden rows are read as well, so all four delays in the record match their fields before the
  // write.
  for (int row = 0; row < 4; ++row) readRow(row);
  const int result = manager_.app()->WriteDelays(&record_);
  // Shows the values as the record holds them after range checks and the write, before any message
  // appears. Unlike FieldChange, a failure here does not restore the earlier times.
  Reload();
  if (result > 0)
    Box(plat::strformatC(windowText(Text::DelayApplyRefused, manager_.language()), result).c_str());
  else if (result < 0)
    Box(windowText(Text::DelayApplyLost, manager_.language()));
}

LRESULT CDG535DelayDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const int id = static_cast<int>(wParam);
  switch (message) {
    case WM_SPINEDIT_STEP: FieldChange(id, static_cast<int>(lParam)); return 0;
    case WM_SPINEDIT_KILLFOCUS:
      // Leaving a field commits what was typed, as a step of 0, but only once a layout has
      // finished.
      if (layoutDone_ == 1) FieldChange(id, 0);
      return 0;
    case WM_SPINEDIT_ARROW: return Arrow(id, static_cast<int>(lParam));
    case WM_DLGMGR_REFRESHLABELS: RebuildLabels(); return 1;
    case WM_DLGMGR_REFRESH: Reload(); return 0;
    default: return 0;
  }
}

// The position is kept by the manager and not by this dialog; KnownPosition asks the same object
// for it.
void CDG535DelayDlg::StorePosition(int x, int y) { manager_.setDelayWindowPosition(x, y); }

bool CDG535DelayDlg::KnownPosition(int& x, int& y) { return manager_.GetDelayWindowPosition(x, y, 0); }

}  // namespace orvex::delaydev
