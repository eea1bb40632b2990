/*
 * Drops key presses that do not belong in a number edit. The filter object passes each press to
 * NumberEditKeeps, which first has VirtualKeyOf turn the Qt key into a Windows virtual-key code
 * and then tests that code against ranges. Modifiers other than the keypad flag play no part in
 * the decision.
 */
#include "modules/dazu/dialogs/number_keys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

namespace orvex::dazu {

namespace {

constexpr int kDecimal = 0x6E, kPeriod = 0xBE;

class NumberKeyFilter : public QObject {
 public:
  // The edit is the parent and deletes the filter with itself, so edit_ stays valid for the
  // filter's life.
  NumberKeyFilter(QLineEdit* edit, bool decimalPoint) : QObject(edit), edit_(edit), decimalPoint_(decimalPoint) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == edit_ && event->type() == QEvent::KeyPress &&
        !NumberEditKeeps(*static_cast<QKeyEvent*>(event), decimalPoint_, edit_->text()))
      return true;
    return QObject::eventFilter(watched, event);
  }

 private:
  QLineEdit* edit_;
  bool decimalPoint_;
};

}  // namespace

int VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  const bool pad = (event.modifiers() & Qt::KeypadModifier) != 0;
  // The keypad flag tells the two digit blocks apart: 5 gives 0x35 on the main row and 0x65 on the
  // pad.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return (pad ? 0x60 : 0x30) + (key - Qt::Key_0);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 0x41 + (key - Qt::Key_A);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Clear: return 0x0C;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Kana_Lock:
    case Qt::Key_Kana_Shift:
    case Qt::Key_Hangul: return 0x15;
    case Qt::Key_Hangul_Jeonja: return 0x17;
    case Qt::Key_Hangul_End: return 0x18;
    case Qt::Key_Kanji:
    case Qt::Key_Hangul_Hanja: return 0x19;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Henkan: return 0x1C;
    case Qt::Key_Muhenkan: return 0x1D;
    case Qt::Key_Mode_switch: return 0x1F;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Select: return 0x29;
    case Qt::Key_Printer: return 0x2A;
    case Qt::Key_Execute: return 0x2B;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Help: return 0x2F;
    case Qt::Key_Meta: return 0x5B;
    // The main-row asterisk has no code of its own here and gives 0, which NumberEditKeeps drops.
    case Qt::Key_Asterisk: return pad ? 0x6A : 0;
    case Qt::Key_Plus: return pad ? 0x6B : 0xBB;
    case Qt::Key_Minus: return pad ? 0x6D : 0xBD;
    case Qt::Key_Period: return pad ? kDecimal : kPeriod;
    case Qt::Key_Slash: return pad ? 0x6F : 0xBF;
    case Qt::Key_Comma: return 0xBC;
    default: return 0;
  }
}

bool NumberEditKeeps(const QKeyEvent& event, bool decimalPoint, const QString& text) {
  const int vk = VirtualKeyOf(event);
  if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x60 && vk <= 0x69)) return true;
  if (vk == 0x08 || vk == 0x09 || vk == 0x0C || vk == 0x0D) return true;
  // Space is 32 and falls between the two ranges, so it is dropped; Delete is 46 and is kept. F1
  // is 0x70, or 112, and lies beyond both.
  if ((vk >= 16 && vk <= 31) || (vk >= 33 && vk <= 47)) return true;
  // With "1.5" in the edit a second point is dropped; with "15" it is kept.
  return decimalPoint && (vk == kDecimal || vk == kPeriod) && !text.contains(QLatin1Char('.'));
}

void FilterNumberKeys(QLineEdit* edit, bool decimalPoint) {
  if (edit) edit->installEventFilter(new NumberKeyFilter(edit, decimalPoint));
}

}  // namespace orvex::dazu
