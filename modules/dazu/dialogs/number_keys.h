// The key filter of the set-up dialogs' number edits: a key press is kept only when it is a
// digit (main row or number pad), backspace, tab, clear, return, one of the keys of codes
// 16 to 31 (shift, control, menu, pause, caps lock, the input-method keys, escape) or 33 to
// 47 (page up and down, end, home, the arrows, select, print, execute, snapshot, insert,
// delete, help). With decimalPoint, one decimal point (main or number pad) is kept too while
// the edit's text has none.
#pragma once

#include <QString>

class QKeyEvent;
class QLineEdit;

namespace orvex::dazu {

// The desktop's key code of a key press (0 for a key without one here).
int VirtualKeyOf(const QKeyEvent& event);
bool NumberEditKeeps(const QKeyEvent& event, bool decimalPoint = false, const QString& text = QString());
// Installs the filter on edit: dropped key presses never reach it.
void FilterNumberKeys(QLineEdit* edit, bool decimalPoint = false);

}  // namespace orvex::dazu
