/*
 * Gives Qt objects window handles, message procedures and timers in the Win32 manner.
 * registerWindow attaches a port object that lives on its owner's thread; posted messages and
 * sends from other threads reach it as Qt events, while a send from its own thread calls the
 * procedure directly. A waiting sender shares a Reply with its event, which is answered when the
 * event is handled or destroyed. Calls to the user-interface thread use the same scheme. The rest
 * places windows on screens and pumps events while waiting.
 */
#include "window.h"

#include <algorithm>
#include <chrono>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QApplication>
#include <QMdiSubWindow>
#include <QStyle>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "clock.h"
#include "handles.h"

namespace orvex::platform {
namespace {

// The handle is kept on the owner as a dynamic property, which is how windowHandleOf gets from an
// object to its port.
const char* const kHandleProperty = "orvexHwnd";

const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::User + 0x4F0);
const QEvent::Type kSentType = static_cast<QEvent::Type>(QEvent::User + 0x4F1);
const QEvent::Type kCallType = static_cast<QEvent::Type>(QEvent::User + 0x4F2);

// Registry lock: held while a port is looked up and an event is queued to it, and while a
// port is unregistered, so that no event is queued to a port that is being destroyed.
std::mutex& registryLock() {
  // Not freed, so that a port released while statics are being destroyed still finds a working
  // mutex.
  static std::mutex* m = new std::mutex;
  return *m;
}

struct Reply {
  std::mutex lock;
  std::condition_variable cv;
  bool done = false;
  LRESULT result = 0;
  // The first answer wins. A handled event finishes with the real result, and its destructor then
  // calls finish(0), which must not overwrite it.
  void finish(LRESULT r) {
    std::lock_guard<std::mutex> g(lock);
    if (done) return;
    result = r;
    done = true;
    cv.notify_all();
  }
};

// What a thread did before it queued an event happens before the event is handled: the
// queue itself orders that, and this release/acquire pair says so in a form the thread
// sanitizer sees too (the queue's own locks live in Qt, which is not built with it).
std::atomic<unsigned> handOffs{0};
void publishHandOff() { handOffs.fetch_add(1, std::memory_order_release); }
void receiveHandOff() { (void)handOffs.load(std::memory_order_acquire); }

class MessageEvent : public QEvent {
 public:
  MessageEvent(QEvent::Type t, UINT m, WPARAM w, LPARAM l, std::shared_ptr<Reply> r = nullptr)
      : QEvent(t), msg(m), wParam(w), lParam(l), reply(std::move(r)) {}
  // An event deleted undelivered (its window went away) still answers its sender.
  ~MessageEvent() override {
    if (reply) reply->finish(0);
  }
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  std::shared_ptr<Reply> reply;
};

class CallEvent : public QEvent {
 public:
  CallEvent(std::function<void()> f, std::shared_ptr<Reply> r)
      : QEvent(kCallType), fn(std::move(f)), reply(std::move(r)) {}
  ~CallEvent() override {
    if (reply) reply->finish(0);
  }
  std::function<void()> fn;
  std::shared_ptr<Reply> reply;
};

// Queues a fully built event to target.
template <typename Event>
void queueEvent(QObject* target, Event* event) {
  publishHandOff();
  QCoreApplication::postEvent(target, event);
}

class WindowPort : public QObject {
 public:
  WindowPort(QObject* owner, MessageProc p) : proc(std::move(p)), owner_(owner) {
    if (owner) {
      // Qt requires parent and child to live on the same thread, so the move comes before
      // setParent. As a child, the port is deleted with its owner.
      moveToThread(owner->thread());
      setParent(owner);
    }
  }
  ~WindowPort() override { release(); }

  // May run twice: unregisterWindow calls it and the destructor calls it again, when hwnd is
  // already 0 and nothing is left to do.
  void release() {
    std::lock_guard<std::mutex> g(registryLock());
    if (hwnd) {
      freeHandle(hwnd);
      if (owner_) owner_->setProperty(kHandleProperty, QVariant());
      hwnd = 0;
    }
  }

  LRESULT dispatch(UINT msg, WPARAM w, LPARAM l) {
    MessageProc p = proc;  // the procedure may replace itself or destroy the window
    return p ? p(hwnd, msg, w, l) : 0;
  }

  bool event(QEvent* e) override {
    receiveHandOff();
    if (e->type() == kPostedType || e->type() == kSentType) {
      auto* m = static_cast<MessageEvent*>(e);
      LRESULT r = dispatch(m->msg, m->wParam, m->lParam);
      if (m->reply) m->reply->finish(r);
      return true;
    }
    return QObject::event(e);
  }

  void startTimer(uintptr_t id, UINT ms) {
    // A reference into the map: a new id starts as null and gets a timer, a known id restarts its
    // timer with the new period.
    QTimer*& t = timers[id];
    if (!t) {
      t = new QTimer(this);
      QObject::connect(t, &QTimer::timeout, this, [this, id] { dispatch(WM_TIMER, id, 0); });
    }
    t->start(static_cast<int>(ms));
  }

  bool stopTimer(uintptr_t id) {
    auto it = timers.find(id);
    if (it == timers.end()) return false;
    it->second->stop();
    // The procedure may stop a timer while handling that timer's own WM_TIMER, so the object must
    // outlive the signal being delivered.
    it->second->deleteLater();
    timers.erase(it);
    return true;
  }

  MessageProc proc;
  HWND hwnd = 0;
  std::map<uintptr_t, QTimer*> timers;

 private:
  QPointer<QObject> owner_;
};

WindowPort* portOf(HWND hwnd) { return static_cast<WindowPort*>(handleObject(hwnd, HandleKind::Window)); }

// Receives calls queued to the user-interface thread.
class UiCaller : public QObject {
 public:
  bool event(QEvent* e) override {
    receiveHandOff();
    if (e->type() == kCallType) {
      auto* c = static_cast<CallEvent*>(e);
      if (c->fn) c->fn();
      if (c->reply) c->reply->finish(1);
      return true;
    }
    return QObject::event(e);
  }
};

UiCaller* uiCaller() {
  // Made on first use on (or moved to) the application's thread; lives with the process.
  static UiCaller* caller = [] {
    auto* c = new UiCaller;
    if (auto* app = QCoreApplication::instance()) c->moveToThread(app->thread());
    return c;
  }();
  return caller;
}

// Waits for the answer and looks every 50 ms whether the window still exists, so a sender does not
// hang on a window that is gone; the result then stays 0. With hwnd 0 that check is off and only
// the answer ends the wait.
void waitFor(Reply& r, HWND hwnd) {
  std::unique_lock<std::mutex> g(r.lock);
  while (!r.done) {
    r.cv.wait_for(g, std::chrono::milliseconds(50));
    if (!r.done && hwnd && !isWindow(hwnd)) break;
  }
}

}  // namespace

HWND registerWindow(QObject* owner, MessageProc proc) {
  // Registering an owner again keeps its handle and changes only the procedure, so handles already
  // given out stay valid.
  if (HWND existing = windowHandleOf(owner)) {
    if (WindowPort* p = portOf(existing)) {
      std::lock_guard<std::mutex> g(registryLock());
      p->proc = std::move(proc);
      return existing;
    }
  }
  auto* port = new WindowPort(owner, std::move(proc));
  std::lock_guard<std::mutex> g(registryLock());
  port->hwnd = allocHandle(HandleKind::Window, port);
  if (!port->hwnd) {
    port->deleteLater();
    return 0;
  }
  if (owner) owner->setProperty(kHandleProperty, QVariant::fromValue<quint32>(port->hwnd));
  return port->hwnd;
}

void unregisterWindow(HWND hwnd) {
  WindowPort* p = portOf(hwnd);
  if (!p) return;
  // Released first, so no new message can find the port. Deleting it then drops the events still
  // queued, and their destructors answer the waiting senders with 0.
  p->release();
  if (p->thread() == QThread::currentThread()) {
    p->setParent(nullptr);
    delete p;
  } else {
    // The port may be handling an event on its own thread right now, so its deletion is left to
    // that thread's event loop.
    p->deleteLater();
  }
}

bool isWindow(HWND hwnd) { return portOf(hwnd) != nullptr; }

QObject* windowObject(HWND hwnd) {
  WindowPort* p = portOf(hwnd);
  return p ? p->parent() : nullptr;
}

QWidget* windowWidget(HWND hwnd) { return qobject_cast<QWidget*>(windowObject(hwnd)); }

QWidget* placedWidget(QWidget* w) {
  // A widget inside an MDI frame is moved and sized through the frame; moving the inner widget
  // would only shift it within the frame.
  if (auto* frame = w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr; frame && frame->widget() == w)
    return frame;
  return w;
}

void bringToFront(QWidget* w) {
  if (!w) return;
  QWidget* top = w->window();
  // show() would leave a minimized window minimized. showNormal() also undoes a maximized state,
  // so it is kept for this case.
  if (top->isMinimized()) top->showNormal();
  else top->show();
  top->raise();
  top->activateWindow();
}

// Returns the top-left corner for a frame. A stored place that still overlaps a screen is kept on
// the screen it shares the most area with; otherwise, as when a monitor was removed, the frame is
// centred on the owner's window or on the primary screen. Either way the result is then moved into
// the available area.
QPoint placeOnScreen(const QRect& stored, const QSize& frameSize, const QWidget* owner) {
  QScreen* screen = nullptr;
  if (!stored.isEmpty()) {
    int best = 0;
    for (QScreen* s : QGuiApplication::screens()) {
      QRect common = s->availableGeometry().intersected(stored);
      if (common.width() * common.height() > best) best = common.width() * common.height(), screen = s;
    }
  }
  QRect area;
  QPoint at = stored.topLeft();
  if (!screen) {
    QRect around = owner ? owner->window()->frameGeometry() : QRect();
    screen = !around.isEmpty() ? QGuiApplication::screenAt(around.center()) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return stored.topLeft();
    if (around.isEmpty()) around = screen->availableGeometry();
    at = around.center() - QPoint(frameSize.width() / 2, frameSize.height() / 2);
  }
  area = screen->availableGeometry();
  // On an area from 0 to 1919, an 800-wide frame stored at 1500 moves to 1120. For a frame wider
  // than the area the outer max wins, so its left edge stays visible. The + 1 is there because
  // QRect::right() is the last pixel inside.
  at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frameSize.width())));
  at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frameSize.height())));
  return at;
}

QRect cascadedRect(const QRect& area, int index, int step) {
  const QSize size(area.width() * 3 / 4, area.height() * 3 / 4);
  step = std::max(step, 1);
  const int room = std::min(area.width() - size.width(), area.height() - size.height());
  // The number of steps that fit before the window would leave the area. For 1000 by 800 and step
  // 25 the window is 750 by 600, room is 200 and places is 9, so index 10 wraps to place 1, offset
  // 25. The step is at least 1, which keeps the division valid.
  const int places = std::max(room / step, 0) + 1;
  const int at = (std::max(index, 0) % places) * step;
  return QRect(area.topLeft() + QPoint(at, at), size);
}

namespace {

// Counts the windows already placed for a parent; defaultWindowRect and defaultChildRect advance
// the same count.
constexpr char kCascadeProperty[] = "orvexCascadeCount";

QRect workAreaOf(const QWidget* parent) {
  QScreen* screen = parent ? parent->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The cascade place of the next window of parent (counted on parent; on the process without).
int nextCascadeIndex(const QWidget* parent) {
  static std::atomic<int> withoutParent{0};
  if (!parent) return withoutParent++;
  auto* owner = const_cast<QWidget*>(parent);
  const int index = owner->property(kCascadeProperty).toInt();
  owner->setProperty(kCascadeProperty, index + 1);
  return index;
}

int captionHeight(const QWidget* parent) {
  const QStyle* style = parent ? parent->style() : QApplication::style();
  return style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 20;
}

}  // namespace

QRect defaultWindowRect(const QWidget* parent) {
  return cascadedRect(workAreaOf(parent), nextCascadeIndex(parent), captionHeight(parent));
}

QRect defaultChildRect(const QWidget* parent) {
  // Child coordinates start at the parent's corner, so only the size of the work area is used, not
  // its position on the desktop.
  const QRect area = workAreaOf(parent);
  return cascadedRect(QRect(QPoint(0, 0), area.size()), nextCascadeIndex(parent), captionHeight(parent));
}

HWND windowHandleOf(const QObject* owner) {
  if (!owner) return 0;
  QVariant v = owner->property(kHandleProperty);
  if (!v.isValid()) return 0;
  HWND h = v.value<quint32>();
  // A handle freed since it was stored on the owner is reported as 0.
  return isWindow(h) ? h : 0;
}

bool postMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> g(registryLock());
  WindowPort* p = portOf(hwnd);
  if (!p) return false;
  queueEvent(p, new MessageEvent(kPostedType, msg, wParam, lParam));
  return true;
}

LRESULT sendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Shared, because the sender may stop waiting while the event still exists and will answer
  // later.
  auto reply = std::make_shared<Reply>();
  {
    std::lock_guard<std::mutex> g(registryLock());
    WindowPort* p = portOf(hwnd);
    if (!p) return 0;
    if (p->thread() != QThread::currentThread()) {
      queueEvent(p, new MessageEvent(kSentType, msg, wParam, lParam, reply));
    } else {
      // Waiting here for this thread's own queue would block for good, so an empty reply marks the
      // direct call below. That call is made after the lock is released, since the procedure may
      // itself post or send, and the mutex is not recursive.
      reply.reset();
    }
  }
  if (!reply) {
    WindowPort* p = portOf(hwnd);
    return p ? p->dispatch(msg, wParam, lParam) : 0;
  }
  waitFor(*reply, hwnd);
  std::lock_guard<std::mutex> g(reply->lock);
  return reply->result;
}

uintptr_t setTimer(HWND hwnd, uintptr_t id, UINT periodMs) {
  std::lock_guard<std::mutex> g(registryLock());
  WindowPort* p = portOf(hwnd);
  if (!p) return 0;
  // 0 is the failure result, so a timer asked for with id 0 runs as id 1; killTimer needs the
  // returned id.
  if (id == 0) id = 1;
  if (p->thread() == QThread::currentThread()) {
    p->startTimer(id, periodMs);
  } else {
    // A QTimer has to be started on the thread it lives on, so the request is queued there. The
    // guard turns it into nothing if the port is destroyed first.
    QPointer<WindowPort> guard(p);
    QMetaObject::invokeMethod(
        p, [guard, id, periodMs] { if (guard) guard->startTimer(id, periodMs); }, Qt::QueuedConnection);
  }
  return id;
}

bool killTimer(HWND hwnd, uintptr_t id) {
  std::lock_guard<std::mutex> g(registryLock());
  WindowPort* p = portOf(hwnd);
  if (!p) return false;
  if (p->thread() == QThread::currentThread()) return p->stopTimer(id);
  QPointer<WindowPort> guard(p);
  QMetaObject::invokeMethod(p, [guard, id] { if (guard) guard->stopTimer(id); }, Qt::QueuedConnection);
  // From another thread, true means that the request was queued, not that such a timer existed.
  return true;
}

bool isUiThread() {
  auto* app = QCoreApplication::instance();
  return app && app->thread() == QThread::currentThread();
}

void callOnUiThread(const std::function<void()>& fn) {
  if (!fn) return;
  // On the user-interface thread, waiting would block the very thread that has to run fn; without
  // an application there is no event loop to run it.
  if (isUiThread() || !QCoreApplication::instance()) {
    fn();
    return;
  }
  auto reply = std::make_shared<Reply>();
  queueEvent(uiCaller(), new CallEvent(fn, reply));
  waitFor(*reply, 0);
}

void postToUiThread(std::function<void()> fn) {
  if (!fn) return;
  // Queued even when called on the user-interface thread, so fn runs after the current handler
  // returns to the event loop. With no reply, nobody waits for it.
  queueEvent(uiCaller(), new CallEvent(std::move(fn), nullptr));
}

void pumpPending() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Delivers what the handlers above have posted in the meantime.
  QCoreApplication::sendPostedEvents();
}

void pumpFor(uint32_t ms) {
  uint64_t deadline = nowMs() + ms;
  for (;;) {
    // Pumps before looking at the clock, so even 0 ms handles the pending events once.
    pumpPending();
    uint64_t now = nowMs();
    if (now >= deadline) break;
    // Pauses of at most 1 ms keep events flowing without spinning the processor.
    sleepMs(static_cast<uint32_t>(std::min<uint64_t>(deadline - now, 1)));
  }
}

// Pumps events until done() holds. The condition is tested before the limit, so a time-out of 0
// still gets one pump and one test; UINT32_MAX waits without limit. At the limit done() is asked
// once more, for a condition that came true in between.
bool pumpUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  uint64_t start = nowMs();
  const auto realStart = std::chrono::steady_clock::now();
  for (;;) {
    pumpPending();
    if (done()) return true;
    // The limit has passed when it has on the platform clock and in real time: a replaced
    // clock that runs ahead (each pause here moves it) does not cut short the wait for
    // another thread on a busy machine.
    if (timeoutMs != UINT32_MAX && nowMs() - start >= timeoutMs &&
        std::chrono::steady_clock::now() - realStart >= std::chrono::milliseconds(timeoutMs))
      return done();
    sleepMs(1);
  }
}

}  // namespace orvex::platform
