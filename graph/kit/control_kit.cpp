/*
 * Converts Windows-style colours, pen styles, font sizes and text anchors to their Qt forms, and
 * provides the widget base that graph controls share. The drawing helpers keep no state beyond the
 * painter they are given. GraphControl registers a window handle for its lifetime, passes painting
 * on to paintGraph, and turns mouse events into messages. Those go through notify, which converts
 * the position to the parent's coordinates and posts it with the key flags.
 */
#include "control_kit.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <algorithm>
#include <cstring>

#include "platform/window.h"

namespace orvex::graphkit {

namespace plat = orvex::platform;

// Returns the bytes copied without the terminator, or -1 without a usable buffer. Longer text is
// cut: size 4 and "12345" give "123" and 3. The clearing beforehand supplies the terminator.
int copyVersionText(char* buffer, int size, const char* text) {
  if (buffer == nullptr || size < 1) return -1;
  std::memset(buffer, 0, static_cast<size_t>(size));
  int n = std::min(static_cast<int>(std::strlen(text)), size - 1);
  std::memcpy(buffer, text, static_cast<size_t>(n));
  return n;
}

QString textFrom(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// Red sits in the lowest byte: 0x00FF8000 becomes red 0, green 128, blue 255.
QColor colorFromRef(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QPen penFromStyle(int penStyle, int width, COLORREF colour) {
  Qt::PenStyle style = Qt::SolidLine;
  switch (penStyle) {
    case GRPMOD_PS_DASH:
      style = Qt::DashLine;
      break;
    case GRPMOD_PS_DOT:
      style = Qt::DotLine;
      break;
    case GRPMOD_PS_DASHDOT:
      style = Qt::DashDotLine;
      break;
    case GRPMOD_PS_DASHDOTDOT:
      style = Qt::DashDotDotLine;
      break;
    case GRPMOD_PS_NULL:
      style = Qt::NoPen;
      break;
    default:
      break;
  }
  QPen pen(colorFromRef(colour), std::max(width, 0), style);
  // Widths of 0 and 1 stay one device pixel under any painter scaling; wider pens scale with the
  // drawing.
  pen.setCosmetic(width <= 1);
  return pen;
}

QFont screenFont() {
  QFont f;
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(12);
  f.setWeight(QFont::Normal);
  return f;
}

QFont sizedFont(const QFont& base, int height, int width, bool fixedPitch) {
  QFont f(base);
  // Without a positive height the base font is returned unchanged, and width and fixedPitch are
  // ignored.
  if (height < 1) return f;
  if (fixedPitch) {
    f.setFixedPitch(true);
    f.setStyleHint(QFont::Monospace);
    f.setFamily(QStringLiteral("monospace"));
  }
  f.setPixelSize(height);
  // Any stretch of the base font is removed first, so the width measured below is the natural one.
  // A wanted width of 9 against a natural 6 then gives a stretch of 150.
  f.setStretch(QFont::Unstretched);
  if (width > 0) {
    int natural = QFontMetrics(f).averageCharWidth();
    if (natural > 0) f.setStretch(std::clamp(100 * width / natural, 1, 4000));
  }
  return f;
}

// Offset from the anchor to the start of the baseline, which is where drawText places text. Top
// puts the baseline one ascent below the anchor; any other vertical choice puts the bottom of the
// descent on it.
static QPoint alignedOrigin(const QFontMetrics& fm, const QString& text, HAlign h, VAlign v) {
  int w = fm.horizontalAdvance(text);
  int x = h == HAlign::Left ? 0 : h == HAlign::Center ? -w / 2 : -w;
  int y = v == VAlign::Top ? fm.ascent() : -fm.descent();
  return {x, y};
}

void drawTextAt(QPainter& p, int x, int y, const QString& text, HAlign h, VAlign v) {
  if (text.isEmpty()) return;
  p.drawText(QPoint(x, y) + alignedOrigin(p.fontMetrics(), text, h, v), text);
}

void drawTurnedText(QPainter& p, int x, int y, double degrees, const QString& text, HAlign h, VAlign v) {
  if (text.isEmpty()) return;
  p.save();
  p.translate(x, y);
  // Qt turns clockwise for positive angles, so the sign change makes degrees count
  // counter-clockwise. Moving the origin first makes the text turn about its anchor.
  p.rotate(-degrees);
  p.drawText(alignedOrigin(p.fontMetrics(), text, h, v), text);
  p.restore();
}

WPARAM keyFlags(Qt::KeyboardModifiers m) {
  WPARAM w = 0;
  if (m & Qt::ShiftModifier) w |= GRPMOD_MK_SHIFT;
  if (m & Qt::ControlModifier) w |= GRPMOD_MK_CONTROL;
  return w;
}

// x goes in the low 16 bits and y in the high ones. The masks keep a negative x from spilling into
// y: (-1, 2) gives 0x0002FFFF, so a reader must take each half as signed.
LPARAM packPoint(int x, int y) {
  uint32_t v = (static_cast<uint32_t>(x) & 0xFFFFu) | ((static_cast<uint32_t>(y) & 0xFFFFu) << 16);
  return static_cast<LPARAM>(v);
}

bool applicationAlive() { return QCoreApplication::instance() != nullptr; }

QWidget* parentWidgetOf(HWND parent) { return plat::windowWidget(parent); }

GraphControl::GraphControl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // every paint covers the client area
  // Moves then arrive with no button held, which mouseMoveEvent needs to report them all.
  setMouseTracking(true);
  // The handler answers 0 to every message; the handle only identifies the widget.
  hwnd_ = plat::registerWindow(this, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
}

GraphControl::~GraphControl() {
  if (hwnd_) plat::unregisterWindow(hwnd_);
}

HWND GraphControl::parentHandle() const { return parentWidget() ? plat::windowHandleOf(parentWidget()) : 0; }

void GraphControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintGraph(painter, rect());
}

// Posts rather than sends, so the parent handles the message after this event has returned. Going
// through global coordinates gives a point in the parent's client area, and without a parent
// handle nothing is posted.
void GraphControl::notify(UINT message, QMouseEvent* event) {
  HWND parent = parentHandle();
  if (parent == 0) return;
  QPoint at = parentWidget()->mapFromGlobal(event->globalPosition().toPoint());
  plat::postMessage(parent, message, keyFlags(event->modifiers()), packPoint(at.x(), at.y()));
}

void GraphControl::mousePressEvent(QMouseEvent* event) {
  switch (event->button()) {
    case Qt::LeftButton:
      notify(WM_GRPMOD_LBUTTONDOWN, event);
      break;
    case Qt::RightButton:
      notify(WM_GRPMOD_RBUTTONDOWN, event);
      break;
    case Qt::MiddleButton:
      notify(WM_GRPMOD_MBUTTONDOWN, event);
      break;
    default:
      break;
  }
}

void GraphControl::mouseReleaseEvent(QMouseEvent* event) {
  switch (event->button()) {
    case Qt::LeftButton:
      setCursor(Qt::ArrowCursor);
      notify(WM_GRPMOD_LBUTTONUP, event);
      break;
    case Qt::RightButton:
      notify(WM_GRPMOD_RBUTTONUP, event);
      break;
    case Qt::MiddleButton:
      notify(WM_GRPMOD_MBUTTONUP, event);
      break;
    default:
      break;
  }
}

void GraphControl::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double-click arrives only as this event.
  switch (event->button()) {
    case Qt::MiddleButton:
      notify(WM_GRPMOD_LBUTTONDBLCLK, event);
      break;
    case Qt::RightButton:
      notify(WM_GRPMOD_RBUTTONDBLCLK, event);
      break;
    default:
      break;  // a left double-click posts nothing
  }
}

void GraphControl::mouseMoveEvent(QMouseEvent* event) {
  // During a drag, moves also arrive from outside the widget; these leave the cursor alone but are
  // still reported.
  if (rect().contains(event->position().toPoint())) setCursor(Qt::ArrowCursor);
  notify(WM_GRPMOD_MOUSEMOVE, event);
}

}  // namespace orvex::graphkit
