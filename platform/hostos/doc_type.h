// Registration of a document type with the desktop: a shared-mime-info package that maps
// a file pattern to a MIME type, and a desktop entry that opens such files with the
// program. Both go into the user's data folder ($XDG_DATA_HOME, else ~/.local/share).
#pragma once

#include <string>

#include "platform/export.h"

namespace orvex::platform {

struct DocumentType {
  std::string mimeType;     // "application/x-orvex-document"
  std::string pattern;      // "*.sov"
  std::string description;  // "Orvex.Document"
  std::string appId;        // desktop-entry file name without ".desktop"
  std::string appName;      // Name= of the desktop entry
  std::string executable;   // full path of the program
};

// The user's data folder, empty when neither $XDG_DATA_HOME nor $HOME is set.
ORVEX_PLATFORM_API std::string userDataFolder();

// Writes "<data>/mime/packages/<appId>.xml" and "<data>/applications/<appId>.desktop",
// replacing earlier copies. False (with the reason in error) when a file cannot be
// written.
ORVEX_PLATFORM_API bool registerDocumentType(const DocumentType& type, std::string* error = nullptr);

// The Exec= value that starts executable with one file argument: the path quoted and
// escaped by the desktop-entry rules, followed by " %f".
ORVEX_PLATFORM_API std::string desktopExec(const std::string& executable);
// Text made safe inside XML character data and attribute values.
ORVEX_PLATFORM_API std::string xmlEscape(const std::string& text);

}  // namespace orvex::platform
