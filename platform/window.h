// Window handles and messages between threads, on Qt.
//
// A window handle (HWND, a 32-bit id from the handle table) names a message procedure
// that runs on the thread of the QObject it was registered for (normally a widget on the
// user-interface thread). Any thread may post or send to it:
// - postMessage queues the message and returns at once;
// - sendMessage calls the procedure directly when the caller is on the window's thread,
//   and otherwise queues it and waits for the result. The window's thread answers while it
//   runs its event loop or waits in pumpFor/pumpUntil, so a worker that sends to the
//   user-interface thread never deadlocks a user-interface thread that waits for that
//   worker through pumpUntil. A send to a window that goes away answers 0.
// Timers deliver WM_TIMER (wParam = timer id) to the procedure on the window's thread.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>

#include "platform/export.h"
#include "orvex/wintypes.h"

class QObject;
class QWidget;

namespace orvex::platform {

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
// Sent to a measurement window when the view makes it the active one (wParam: the window
// that lost that place or 0, lParam: the window that became active).
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_USER = 0x0400;

// How a dialog hears its own controls (one way for every dialog of the deliverables):
// - Each control's Qt signal is connected to the dialog's handler directly: a method of
//   its own, or the dialog's one switch over control ids, onCommand(id, code), called
//   with the code below that the control would have sent. A dialog never sends a window
//   message to itself.
// - The dialog's window procedure takes WM_COMMAND only for senders that know the window
//   by its handle and not the dialog's class: another deliverable (the host's print
//   request to its main frame, or a test standing for such a caller), and the shared
//   controls of the framework kit, which report to their parent's window (the number
//   edit field's EN_KILLFOCUS). It hands the id and the code to that same handler, so a
//   message and a click do the same.
// - A shared control that tells its parent more than a command uses a message of its own
//   (the tab sheet's selection change, the graph controls' mouse messages) for the same
//   reason.

// Notification codes a control sends its parent in the high word of WM_COMMAND's wParam
// (the control id in the low word, the control's window as lParam).
constexpr UINT BN_CLICKED = 0;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr WPARAM commandWParam(UINT id, UINT code) { return (static_cast<WPARAM>(code & 0xFFFF) << 16) | (id & 0xFFFF); }
constexpr UINT lowWord(uintptr_t v) { return static_cast<UINT>(v & 0xFFFF); }
constexpr UINT highWord(uintptr_t v) { return static_cast<UINT>((v >> 16) & 0xFFFF); }

using MessageProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Gives owner a window handle whose messages go to proc on owner's thread. The handle is
// released when owner is destroyed or unregisterWindow is called. One handle per object:
// registering an object again replaces its procedure and keeps its handle.
ORVEX_PLATFORM_API HWND registerWindow(QObject* owner, MessageProc proc);
ORVEX_PLATFORM_API void unregisterWindow(HWND hwnd);
ORVEX_PLATFORM_API bool isWindow(HWND hwnd);
ORVEX_PLATFORM_API QObject* windowObject(HWND hwnd);
// The widget behind a handle, null when the owner is not a widget.
ORVEX_PLATFORM_API QWidget* windowWidget(HWND hwnd);
// The handle of an object, 0 when it has none.
ORVEX_PLATFORM_API HWND windowHandleOf(const QObject* owner);
// The widget that carries a window's place and size on screen: the child frame (title
// bar, border) that an MDI view put around it, else the widget itself. Null for null.
ORVEX_PLATFORM_API QWidget* placedWidget(QWidget* w);
// Shows the top-level window of w in front of the others, with the focus (a minimised one
// is restored first). Nothing for null.
ORVEX_PLATFORM_API void bringToFront(QWidget* w);
// Where a top-level window of frameSize goes when it was stored at stored (frame
// rectangle): stored's top-left moved as little as needed for the window to lie inside
// the available area of the screen it is on; centred on owner (on the primary screen
// without one) when stored is empty or lies on no screen.
ORVEX_PLATFORM_API QPoint placeOnScreen(const QRect& stored, const QSize& frameSize, const QWidget* owner);
// The default rectangle of a new overlapped window (one that asks for no place or size):
// three quarters of the width and height of the work area, its top-left corner cascaded: the
// first window at the area's corner, each next one made with the same parent moved right and
// down by the caption height, back to the corner when it would leave the area. The work area
// is the available area of the screen parent is on (the primary screen without parent, 1024
// x 768 without any screen). defaultWindowRect is in screen coordinates (a pop-up owned by
// parent); defaultChildRect is the same rectangle from parent's own corner, for a window that
// becomes parent's child. Each call counts as one window made.
ORVEX_PLATFORM_API QRect defaultWindowRect(const QWidget* parent);
ORVEX_PLATFORM_API QRect defaultChildRect(const QWidget* parent);
// The rule itself: the index-th window (from 0) on area with the cascade step step.
ORVEX_PLATFORM_API QRect cascadedRect(const QRect& area, int index, int step);

ORVEX_PLATFORM_API bool postMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
ORVEX_PLATFORM_API LRESULT sendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Timers: returns the id (nonzero) or 0 when hwnd is not a window. Setting an id again
// restarts it with the new period.
ORVEX_PLATFORM_API uintptr_t setTimer(HWND hwnd, uintptr_t id, UINT periodMs);
ORVEX_PLATFORM_API bool killTimer(HWND hwnd, uintptr_t id);

// The user-interface thread is the thread of the application object.
ORVEX_PLATFORM_API bool isUiThread();
// Runs fn on the user-interface thread: at once when called there, else queued and waited
// for (answered while that thread runs its event loop or pumps).
ORVEX_PLATFORM_API void callOnUiThread(const std::function<void()>& fn);
// Queues fn to the user-interface thread and returns at once.
ORVEX_PLATFORM_API void postToUiThread(std::function<void()> fn);

// Dispatches the calling thread's messages until ms have passed on the platform clock.
ORVEX_PLATFORM_API void pumpFor(uint32_t ms);
// Dispatches the messages already pending for the calling thread and returns without waiting.
ORVEX_PLATFORM_API void pumpPending();
// Dispatches messages until done() is true or timeoutMs have passed (UINT32_MAX: no limit),
// on the platform clock and in real time both. Returns done().
ORVEX_PLATFORM_API bool pumpUntil(const std::function<bool()>& done, uint32_t timeoutMs);

}  // namespace orvex::platform
