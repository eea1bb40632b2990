/*
 * Answers a message box in one of three ways, tried in this order: the handler the process
 * installed, then a line on standard error with the default answer when there is no QApplication
 * or the caller is off the user-interface thread, and last a modal QMessageBox. The handler is
 * shared by all threads under one mutex.
 */
#include "platform/dialogs/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <mutex>

#include "platform/window.h"

namespace orvex::platform {
namespace {

std::mutex handlerMutex;
// Callers hold handlerMutex while they use the reference.
MessageBoxHandler& handlerSlot() {
  static MessageBoxHandler handler;
  return handler;
}

// 0x24 (MB_YESNO with the question icon) masks to 4 and gives IDYES; MB_OKCANCEL gives IDOK.
int defaultAnswer(unsigned flags) { return (flags & 0xF) == MB_YESNO ? IDYES : IDOK; }

}  // namespace

void setMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(handlerMutex);
  handlerSlot() = std::move(handler);
}

int messageBox(HWND parent, const std::string& text, const std::string& caption, unsigned flags) {
  // The handler is copied under the lock and called after its release, so it may itself call
  // messageBox or setMessageBoxHandler without a deadlock.
  MessageBoxHandler handler;
  {
    std::lock_guard lock(handlerMutex);
    handler = handlerSlot();
  }
  if (handler) return handler(parent, text, caption, flags);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !isUiThread()) {
    fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return defaultAnswer(flags);
  }
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  switch (flags & 0xF) {
    case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; break;
    default: break;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The second hex digit holds the icon: 0x34 splits into buttons 0x4 and icon 0x30. Higher bits
  // such as MB_TASKMODAL fall outside both masks.
  switch (flags & 0xF0) {
    case MB_ICONSTOP: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
  }
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), buttons,
                  windowWidget(parent));
  switch (box.exec()) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDOK;
  }
}

}  // namespace orvex::platform
