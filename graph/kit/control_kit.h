// Pieces shared by the Plotpair and Plotstack graph controls: the version texts, the
// control registry of a module, the child-control window with its mouse notifications,
// and small drawing helpers in the terms of the graph code (pen styles, COLORREF, text
// anchored at a corner).
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "orvex/grpmod.h"

namespace orvex::graphkit {

// Fills all size bytes of buffer with zero and copies as much of text as fits with a
// terminator. Returns the number of characters copied, -1 for a null buffer or size < 1.
int copyVersionText(char* buffer, int size, const char* text);

// A text given by a caller (null gives the empty text).
QString textFrom(const char* text);

QColor colorFromRef(COLORREF colour);
// A pen of a Windows pen style (GRPMOD_PS_), width in pixels (0: one pixel) and colour.
QPen penFromStyle(int penStyle, int width, COLORREF colour);

// v truncated toward zero into the int range; NaN gives INT32_MIN.
inline int truncToInt(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(v);
}

// The smallest non-negative id that no element of items carries (idOf gives an element's id).
template <class Items, class IdOf>
int smallestFreeId(const Items& items, IdOf idOf) {
  std::vector<bool> used(items.size() + 1, false);
  for (const auto& item : items) {
    const int id = idOf(item);
    if (id >= 0 && static_cast<size_t>(id) < used.size()) used[static_cast<size_t>(id)] = true;
  }
  int id = 0;
  while (used[static_cast<size_t>(id)]) ++id;
  return id;
}

// The screen font of the graphs: 12 pixels high, normal weight, default face.
QFont screenFont();
// A copy of base with a cell height in pixels and, when width > 0, characters stretched
// to about that average width; fixed pitch when asked. A height below 1 keeps base.
QFont sizedFont(const QFont& base, int height, int width, bool fixedPitch);

// Text placement by a reference point, as a text-alignment mode would place it.
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Bottom };
void drawTextAt(QPainter& p, int x, int y, const QString& text, HAlign h = HAlign::Left, VAlign v = VAlign::Top);
// The same, the text turned counter-clockwise by degrees about the reference point.
void drawTurnedText(QPainter& p, int x, int y, double degrees, const QString& text, HAlign h, VAlign v);

// The wParam of a graph notification: GRPMOD_MK_SHIFT and GRPMOD_MK_CONTROL by the keys
// held down, no button flags.
WPARAM keyFlags(Qt::KeyboardModifiers modifiers);
// The lParam: x in the low and y in the high 16 bits, each modulo 65536.
LPARAM packPoint(int x, int y);

// A graph control: a child window of the caller's window that posts the mouse
// notifications to its parent (left, right and middle presses and releases, right and
// middle double-clicks, moves; a middle double-click posts WM_GRPMOD_LBUTTONDBLCLK, a
// left double-click posts nothing) and paints through paintGraph().
class GraphControl : public QWidget {
 public:
  explicit GraphControl(QWidget* parent);
  ~GraphControl() override;
  HWND handle() const { return hwnd_; }
  HWND parentHandle() const;

 protected:
  virtual void paintGraph(QPainter& painter, const QRect& client) = 0;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void notify(UINT message, QMouseEvent* event);
  HWND hwnd_ = 0;
};

bool applicationAlive();

// The parent widget of a caller's window handle, null when it names no widget.
QWidget* parentWidgetOf(HWND parent);

// The controls of one module in order of creation. The registry owns them; a control
// whose window its parent destroyed is no longer found and is gone from the list.
template <class Control>
class Registry {
 public:
  // At unloading; controls are only deleted while the application object still exists.
  ~Registry() {
    if (applicationAlive()) clear();
  }
  Control* find(HWND hwnd) {
    if (hwnd == 0) return nullptr;
    for (auto& c : controls_)
      if (c && c->handle() == hwnd) return c.data();
    return nullptr;
  }
  // fn(control) for a live control, 0 for an unknown handle.
  template <class Fn>
  BOOL apply(HWND hwnd, Fn fn) {
    Control* c = find(hwnd);
    return c ? static_cast<BOOL>(fn(*c)) : 0;
  }
  // Creates a control as a child of the parent window at rect; 0 on failure.
  template <class... Args>
  Control* create(HWND parent, const RECT* rect, Args&&... args);
  bool destroy(HWND hwnd) {
    prune();
    for (auto it = controls_.begin(); it != controls_.end(); ++it) {
      if (*it && (*it)->handle() == hwnd && hwnd != 0) {
        Control* c = it->data();
        controls_.erase(it);
        delete c;
        return true;
      }
    }
    return false;
  }
  void clear() {
    auto list = std::move(controls_);
    controls_.clear();
    for (auto& c : list) delete c.data();
  }

 private:
  void prune() {
    std::erase_if(controls_, [](const QPointer<Control>& c) { return c.isNull(); });
  }
  std::vector<QPointer<Control>> controls_;
};

template <class Control>
template <class... Args>
Control* Registry<Control>::create(HWND parent, const RECT* rect, Args&&... args) {
  if (parent == 0 || rect == nullptr) return nullptr;
  QWidget* pw = parentWidgetOf(parent);
  if (!pw) return nullptr;
  prune();
  auto* c = new Control(pw, std::forward<Args>(args)...);
  if (c->handle() == 0) {
    delete c;
    return nullptr;
  }
  c->setGeometry(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  c->show();
  controls_.emplace_back(c);
  return c;
}

}  // namespace orvex::graphkit
