/*
 * Asks the user for a file name, through an installed handler if there is one and otherwise
 * through a Qt dialog. The request's "description|pattern" filter list is rewritten for Qt, and
 * the folder of an accepted choice is remembered per kind of dialog as the next starting point.
 * Handler and folders each have their own mutex, and neither is held while the handler or the
 * dialog runs.
 */
#include "platform/dialogs/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cctype>
#include <map>
#include <mutex>
#include <vector>

#include "platform/window.h"

namespace orvex::platform {
namespace {

std::mutex handlerMutex;
FileDialogHandler& handlerSlot() {
  static FileDialogHandler handler;
  return handler;
}

}  // namespace

void setFileDialogHandler(FileDialogHandler handler) {
  std::lock_guard lock(handlerMutex);
  handlerSlot() = std::move(handler);
}

namespace {

// The globs of a pattern or of a description's closing "( ... )": split at blanks and ";".
std::vector<std::string> globsOf(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  // The added blank ends the last word, which would otherwise be lost.
  for (char c : text + ' ') {
    if (c == ' ' || c == ';' || c == '\t') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

// True when the description already ends with the pattern's globs in parentheses
// ("Text ( *.ABS )" for "*.abs"; the dialog matches names without regard to case).
bool namesItsPattern(const std::string& description, const std::string& pattern) {
  size_t end = description.find_last_not_of(' ');
  if (end == std::string::npos || description[end] != ')') return false;
  size_t open = description.rfind('(', end);
  if (open == std::string::npos) return false;
  const std::vector<std::string> shown = globsOf(description.substr(open + 1, end - open - 1));
  // The globs must agree in order as well as in content.
  return !shown.empty() && shown == globsOf(pattern);
}

std::mutex folderMutex;
// The folder where the last dialog of each kind (open or save, and its filter) was closed.
std::map<std::string, std::string>& lastFolders() {
  static std::map<std::string, std::string> folders;
  return folders;
}
// The raw filter text is part of the key, so two dialogs share a folder only if their filters are
// identical.
std::string kindOf(const FileDialogRequest& r) { return (r.open ? "open|" : "save|") + r.filter; }

}  // namespace

// "Scans|*.abs;*.dat|All ( *.* )|*.*||" becomes "Scans (*.abs *.dat);;All ( *.* )": the second
// description already shows its pattern and is left alone. A last description with no bar after it
// is dropped.
std::string qtFilterOf(const std::string& filter) {
  std::string out;
  size_t pos = 0;
  while (pos < filter.size()) {
    size_t bar = filter.find('|', pos);
    if (bar == std::string::npos) break;
    std::string description = filter.substr(pos, bar - pos);
    if (description.empty()) break;  // "||" ends the list
    size_t end = filter.find('|', bar + 1);
    if (end == std::string::npos) end = filter.size();
    std::string pattern = filter.substr(bar + 1, end - bar - 1);
    for (char& c : pattern)
      if (c == ';') c = ' ';
    if (!out.empty()) out += ";;";
    out += namesItsPattern(description, pattern) ? description : description + " (" + pattern + ")";
    pos = end + 1;
  }
  return out;
}

std::string lastDialogFolder(const FileDialogRequest& request) {
  std::lock_guard lock(folderMutex);
  auto it = lastFolders().find(kindOf(request));
  return it == lastFolders().end() ? std::string() : it->second;
}

void noteDialogClosed(const FileDialogRequest& request, const std::string& chosen) {
  const std::string folder = QFileInfo(QString::fromStdString(chosen)).absolutePath().toStdString();
  std::lock_guard lock(folderMutex);
  lastFolders()[kindOf(request)] = folder;
}

std::optional<std::string> fileDialog(const FileDialogRequest& request) {
  FileDialogHandler handler;
  {
    std::lock_guard lock(handlerMutex);
    // Works on a copy so that the lock is released before the call; a handler may then replace
    // itself without a deadlock.
    handler = handlerSlot();
  }
  if (handler) return handler(request);
  // Without a widget application, or off the UI thread, the caller gets the same empty result as
  // for a cancelled dialog.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !isUiThread()) return std::nullopt;
  QFileDialog dialog(windowWidget(request.parent));
  dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilter(QString::fromStdString(qtFilterOf(request.filter)));
  dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension).toLower());
  if (!(request.flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // A name without a folder starts where the last dialog of this kind was closed.
  const QString last = QString::fromStdString(lastDialogFolder(request));
  // The remembered folder may have been deleted since.
  if (!last.isEmpty() && QDir(last).exists()) dialog.setDirectory(last);
  if (!request.fileName.empty()) {
    QFileInfo initial(QString::fromStdString(request.fileName));
    // Runs after the remembered folder is set, so an existing folder in the request wins. A bare
    // name has the path "." and leaves the remembered folder in place.
    if (initial.dir().exists() && initial.path() != ".") dialog.setDirectory(initial.dir());
    dialog.selectFile(initial.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const std::string chosen = dialog.selectedFiles().front().toStdString();
  // Reached only on acceptance: cancelling keeps the former folder, and names supplied by a
  // handler are not recorded here.
  noteDialogClosed(request, chosen);
  return chosen;
}

}  // namespace orvex::platform
