/*
 * Wraps system, Qt and platform-layer calls in small functions that report failure through their
 * return values. File paths given to the whole-file functions pass through a case-insensitive
 * lookup before they are opened. The clipboard methods share one accessor that gives null outside
 * a desktop application's own thread, and pasting files runs from GetText through PasteFiles and
 * CopyFile to CopyFilesWithProgress. The folder selection asks a replaceable handler first and the
 * desktop's dialog only without one. Return conventions differ: some functions answer 1 for
 * success, the copy functions 0.
 */
#include "framework/core/utility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QWidget>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/beep.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"

namespace orvex::framework {
namespace {

bool given(const char* path) { return path && *path; }

// The clipboard of a running desktop application on its own thread, else null.
QClipboard* clipboard() {
  // The cast gives null both without an application object and for a console QCoreApplication,
  // neither of which has a clipboard.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !platform::isUiThread()) return nullptr;
  return QGuiApplication::clipboard();
}

}  // namespace

BOOL ReadFileToBuffer(const char* path, void* buffer, int size, uint32_t* bytesRead) {
  if (!given(path) || !buffer) return 0;
  // A regular file only: a FIFO or a device is refused, not waited on or read without end.
  int fd = platform::openRegularFile(platform::resolveNoCase(path));
  if (fd < 0) return 0;
  // A zero or negative size asks for nothing, so the loop is skipped and the answer is 0.
  size_t done = 0, want = size > 0 ? static_cast<size_t>(size) : 0;
  while (done < want) {
    // One read may deliver less than asked, so each round continues behind the bytes already
    // stored.
    ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    // End of file and a read error both stop here and keep what has arrived so far.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (bytesRead) *bytesRead = static_cast<uint32_t>(done);
  // A short file is a success: 10 bytes read into a buffer of 100 give 1 with a count of 10. An
  // empty file gives 0.
  return done > 0 ? 1 : 0;
}

BOOL WriteBufferToFile(const char* path, const void* buffer, int size, uint32_t* bytesWritten) {
  if (bytesWritten) *bytesWritten = 0;
  if (!given(path) || !buffer) return 0;
  std::string target = platform::resolveNoCase(path);
  // The temporary file lies in the target's folder because rename can replace a file in one step
  // only within a file system.
  std::string temp = target + ".XXXXXX";
  // mkstemp writes the real name over the X's in temp, which the later rename and unlink rely on.
  // It creates the file for its owner alone, so the mode is widened afterwards.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return 0;
  ::fchmod(fd, 0644);
  size_t done = 0, want = size > 0 ? static_cast<size_t>(size) : 0;
  while (done < want) {
    ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The data is forced to disk before the rename, so that the target's name does not come to point
  // at contents still unwritten. A size of zero or less counts as failure and leaves the old file
  // in place.
  bool whole = done == want && want > 0 && ::fsync(fd) == 0;
  // close stands first so that it runs even when whole is already false; the other way round the
  // descriptor would leak.
  whole = ::close(fd) == 0 && whole;
  // The count is given on failure too, so a nonzero count alone does not mean that the target was
  // replaced.
  if (bytesWritten) *bytesWritten = static_cast<uint32_t>(done);
  // Only a whole file replaces the old one.
  if (!whole || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  return 1;
}

// A path that is not given answers -1. Zero is ambiguous: an empty file, a missing one and one too
// large to count all give it.
int GetFileSizeByName(const char* path) {
  if (!given(path)) return -1;
  struct stat st {};
  if (::stat(platform::resolveNoCase(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // A file larger than an int counts cannot be measured: it is not taken for a smaller one.
  return st.st_size > 0x7FFFFFFF ? 0 : static_cast<int>(st.st_size);
}

double GetDriveFreeSpace(const char* path) {
  if (!given(path)) return -1.0;
  // The folder is measured, not the file, so the file need not exist yet.
  std::string folder(platform::folderPart(path));
  struct statvfs fs {};
  if (::statvfs(folder.empty() ? "/" : folder.c_str(), &fs) != 0) return -1.0;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
  // bytes give 4096000. Doubles keep the product from overflowing an integer.
  return static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
}

BOOL CheckSavePath(const char* path, uint32_t size, bool checkFreeSpace) {
  if (!given(path) || path[0] != '/' || platform::fileNamePart(path).empty()) return 0;
  if (!checkFreeSpace) return 1;
  double free = GetDriveFreeSpace(path);
  // A negative value means the space is unknown and passes. With 500 bytes free, a size of 500
  // passes and 501 fails.
  return free < 0.0 || free >= static_cast<double>(size) ? 1 : 0;
}

BOOL WriteProfileBool(const char* section, const char* key, BOOL value, const std::string& ini) {
  return platform::writeProfileBool(ini, section, key, value != 0) ? 1 : 0;
}
BOOL ReadProfileBool(const char* section, const char* key, BOOL def, const std::string& ini) {
  return platform::profileBool(ini, section, key, def != 0) ? 1 : 0;
}
BOOL WriteProfileInteger(const char* section, const char* key, int value, const std::string& ini) {
  return platform::writeProfileInt(ini, section, key, value) ? 1 : 0;
}
int ReadProfileInteger(const char* section, const char* key, int def, const std::string& ini) {
  return platform::profileInt(ini, section, key, def);
}
BOOL WriteProfileDouble(const char* section, const char* key, double value, const std::string& ini,
                        const char* format) {
  // A null format falls back to the same "%g" that the declaration uses as its default.
  return platform::writeProfileDouble(ini, section, key, value, format ? format : "%g") ? 1 : 0;
}
double ReadProfileDouble(const char* section, const char* key, double def, const std::string& ini) {
  return platform::profileDouble(ini, section, key, def);
}
BOOL WriteProfileText(const char* section, const char* key, const std::string& value, const std::string& ini) {
  return platform::writeProfileString(ini, section, key, value.c_str()) ? 1 : 0;
}
int ReadProfileString(const char* section, const char* key, const char* def, std::string& value,
                      const std::string& ini) {
  value = platform::profileString(ini, section, key, def ? def : "", 16384);
  // The length is in bytes, so a Japanese character in UTF-8 counts more than once.
  return static_cast<int>(value.size());
}

int ShowLastErrorBox(HWND owner, int error, const char* title, unsigned type) {
  // errno is picked up before any other call can change it. A caller passing 0 must likewise call
  // this straight after the failure.
  int code = error ? error : errno;
  return platform::messageBox(owner, std::strerror(code), title ? title : "LastError", type | platform::MB_TASKMODAL);
}

BOOL PlayBeep(int type, uint32_t frequency, uint32_t duration) {
  return platform::consoleBeep(type, frequency, duration);
}

HWND FindFrameAncestor(HWND window) {
  QWidget* w = platform::windowWidget(window);
  for (; w; w = w->parentWidget()) {
    // Equal minimum and maximum sizes mean that the user cannot resize the widget, so the search
    // moves on to its parent.
    bool fixed = w->minimumSize() == w->maximumSize();
    if (w->isWindow() && !fixed && !(w->windowFlags() & Qt::FramelessWindowHint)) return platform::windowHandleOf(w);
  }
  return 0;
}

namespace {
// The handler is shared by all CFolderSelect objects and has no lock, so set it on the thread that
// browses.
CFolderSelect::Handler& folderHandler() {
  static CFolderSelect::Handler handler;
  return handler;
}
}  // namespace

void CFolderSelect::SetHandler(Handler handler) { folderHandler() = std::move(handler); }

CFolderSelect::CFolderSelect(HWND owner, const char* root, const char* prompt, unsigned flags, int image)
    : owner_(owner), root_(root ? root : ""), prompt_(prompt ? prompt : ""), flags_(flags), image_(image) {}

int CFolderSelect::Browse() {
  std::string start = path_;
  if (!start.empty() && (start.back() == '/' || start.back() == '\\')) start.pop_back();
  // The path is stored without its trailing separator even if the user then cancels: "/data/"
  // becomes "/data".
  path_ = start;
  // Only the local start falls back to the working folder; path_ stays empty unless a folder is
  // chosen.
  if (start.empty()) start = std::filesystem::current_path().string();
  std::string title = title_.empty() ? "Select Folder" : title_;
  std::string prompt = prompt_.empty() ? "Please select folder." : prompt_;
  std::optional<std::string> chosen;
  if (folderHandler()) {
    chosen = folderHandler()(start, title, prompt);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) && platform::isUiThread()) {
    QString folder = QFileDialog::getExistingDirectory(platform::windowWidget(owner_), QString::fromStdString(title),
                                                       QString::fromStdString(start), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty()) chosen = folder.toStdString();
  }
  // The handler's answer is checked like the dialog's: a name that is no existing folder counts as
  // a cancel.
  if (!chosen || chosen->empty() || !platform::isFolder(*chosen)) return 2;
  path_ = *chosen;
  return 1;
}

BOOL CClipboardHelper::IsFormatAvailable(const char* mimeType) {
  QClipboard* c = clipboard();
  const QMimeData* data = c ? c->mimeData() : nullptr;
  return data && mimeType && data->hasFormat(mimeType) ? 1 : 0;
}

BOOL CClipboardHelper::Empty() {
  QClipboard* c = clipboard();
  if (!c) return 0;
  c->clear();
  return 1;
}

BOOL CClipboardHelper::SetStrings(const std::vector<std::string>& lines) {
  QClipboard* c = clipboard();
  if (!c) return 0;
  std::string all;
  // No separator is added, so each line must bring its own line end: "a\n" and "b\n" give
  // "a\nb\n".
  for (const std::string& line : lines) all += line;
  c->setText(QString::fromStdString(all));
  return 1;
}

int CClipboardHelper::GetText(std::string* io) {
  QClipboard* c = clipboard();
  const QMimeData* data = c ? c->mimeData() : nullptr;
  if (!data || !io) return 0;
  // io names the copy's destination on entry here, so files are pasted only when it is filled;
  // with an empty io the text is tried instead.
  if (data->hasUrls() && !io->empty()) return PasteFiles(io);
  if (data->hasText()) {
    *io = data->text().toStdString();
    return 1;
  }
  return 0;
}

int CClipboardHelper::PasteFiles(const std::string* target) {
  QClipboard* c = clipboard();
  const QMimeData* data = c ? c->mimeData() : nullptr;
  // No clipboard is told apart from a copy that worked.
  if (!data || !target) return -1;
  QString first;
  // Web links are passed over, so a list holding nothing but those ends as "no file list" with 1.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) {
      first = url.toLocalFile();
      break;
    }
  if (first.isEmpty()) return 1;
  std::string from = first.toStdString().substr(0, 260);
  return CopyFile(target->c_str(), from.c_str(), nullptr);
}

int CClipboardHelper::CopyFile(const char* to, const char* from, const char* progressTitle) {
  return CopyFilesWithProgress(to, from, progressTitle ? progressTitle : "ファイルをコピーしています…", 0);
}

int CopyFilesWithProgress(const char* to, const char* from, const char* progressTitle, int operation) {
  if (!given(to) || !given(from)) return -1;
  std::error_code ec;
  namespace fs = std::filesystem;
  fs::path target = to;
  // A folder as target keeps the source's name: "/in/a.txt" to "/out" becomes "/out/a.txt".
  if (fs::is_directory(target, ec)) target /= fs::path(from).filename();
  if (operation == 1) {
    // Renaming moves a file without copying but fails between file systems; the move then goes on
    // as a copy followed by a removal.
    fs::rename(from, target, ec);
    if (!ec) return 0;
    ec.clear();
  }
  fs::copy_file(from, target, fs::copy_options::overwrite_existing, ec);
  // The -1 keeps a failure from ever being answered as 0, which means success. Returning here also
  // leaves the source of a failed move in place.
  if (ec) return ec.value() ? ec.value() : -1;
  if (operation == 1) fs::remove(from, ec);
  return 0;
}

}  // namespace orvex::framework
