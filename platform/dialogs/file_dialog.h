// Open and save dialogs of the modules. On the user-interface thread of a running
// application the dialog is shown; elsewhere the request is cancelled. A process may
// install a handler that answers every dialog instead (tests do), one per process.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/export.h"
#include "orvex/wintypes.h"

namespace orvex::platform {

constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
constexpr unsigned OFN_HIDEREADONLY = 0x4;

struct FileDialogRequest {
  bool open = true;
  HWND parent = 0;
  // Without the dot ("WC"); appended, in lower case, to a chosen name without extension.
  std::string defaultExtension;
  // Initial file name (may hold a folder).
  std::string fileName;
  // Pairs of a description and a pattern, each ended by "|" ("Text ( *.txt )|*.txt|");
  // a pattern may list several globs separated by ";".
  std::string filter;
  unsigned flags = 0;
};

using FileDialogHandler = std::function<std::optional<std::string>(const FileDialogRequest&)>;

// The chosen path, or nothing when the dialog was cancelled.
ORVEX_PLATFORM_API std::optional<std::string> fileDialog(const FileDialogRequest& request);
// Replaces how dialogs are answered; an empty handler restores the default.
ORVEX_PLATFORM_API void setFileDialogHandler(FileDialogHandler handler);

// The filter in Qt's form: one "description (globs)" per pair, joined by ";;"; a
// description that ends with its globs in parentheses already ("Text ( *.ABS )") stands alone.
ORVEX_PLATFORM_API std::string qtFilterOf(const std::string& filter);
// The folder where the last dialog of the request's kind (open or save, and its filter) was
// closed with a file, empty before the first; a shown dialog starts there unless the
// request's file name holds a folder.
ORVEX_PLATFORM_API std::string lastDialogFolder(const FileDialogRequest& request);
ORVEX_PLATFORM_API void noteDialogClosed(const FileDialogRequest& request, const std::string& chosen);

}  // namespace orvex::platform
