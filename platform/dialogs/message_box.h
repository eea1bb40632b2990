// Modal message boxes. On the user-interface thread of a running application the box is
// shown; elsewhere (no application, a worker thread) the text goes to the standard error
// stream and the default button answers. A process may install a handler that answers
// every box instead (tests do), one per process.
#pragma once

#include <functional>
#include <string>

#include "platform/export.h"
#include "orvex/wintypes.h"

namespace orvex::platform {

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONSTOP = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_TASKMODAL = 0x2000;
constexpr unsigned MB_SETFOREGROUND = 0x10000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using MessageBoxHandler =
    std::function<int(HWND parent, const std::string& text, const std::string& caption, unsigned flags)>;

// Shows text (UTF-8) with the buttons of flags; answers the button pressed.
ORVEX_PLATFORM_API int messageBox(HWND parent, const std::string& text, const std::string& caption,
                                  unsigned flags);
// Replaces how boxes are answered; an empty handler restores the default.
ORVEX_PLATFORM_API void setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace orvex::platform
