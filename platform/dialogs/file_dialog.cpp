#include "platform/dialogs/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>

#include <mutex>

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

std::string qtFilterOf(const std::string& filter) {
  std::string out;
  size_t pos = 0;
  while (pos < filter.size()) {
    size_t bar = filter.find('|', pos);
    if (bar == std::string::npos) break;
    std::string description = filter.substr(pos, bar - pos);
    size_t end = filter.find('|', bar + 1);
    if (end == std::string::npos) end = filter.size();
    std::string pattern = filter.substr(bar + 1, end - bar - 1);
    for (char& c : pattern)
      if (c == ';') c = ' ';
    if (!out.empty()) out += ";;";
    out += description + " (" + pattern + ")";
    pos = end + 1;
  }
  return out;
}

std::optional<std::string> fileDialog(const FileDialogRequest& request) {
  FileDialogHandler handler;
  {
    std::lock_guard lock(handlerMutex);
    handler = handlerSlot();
  }
  if (handler) return handler(request);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !isUiThread()) return std::nullopt;
  QFileDialog dialog(windowWidget(request.parent));
  dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilter(QString::fromStdString(qtFilterOf(request.filter)));
  dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension).toLower());
  if (!(request.flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!request.fileName.empty()) {
    QFileInfo initial(QString::fromStdString(request.fileName));
    if (initial.dir().exists() && initial.path() != ".") dialog.setDirectory(initial.dir());
    dialog.selectFile(initial.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace orvex::platform
