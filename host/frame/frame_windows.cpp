// The Window menu's table of measurement windows and their saved positions.
#include <QMenu>
#include <QWidget>

#include "host/app.h"
#include "host/binding.h"
#include "host/frame/frame.h"
#include "host/util.h"
#include "platform/cnumber.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"

namespace orvex::host::frame {

// Takes one window out of the menu, the table and the activation list. A window of 0 matches the
// first entry. The result is TRUE even if nothing matched; FALSE means there is no app or no
// active module.
BOOL CMainFrame::RemoveModuleWindow(HWND window, bool destroy, bool keepPlace) {
  const tagTOOL_PARAM* m = activeModule();
  if (!app_ || !m) return FALSE;
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (window && it->window != window) continue;
    // Copied because the entry is erased before the handle is used for the last time.
    HWND target = it->window;
    if (QAction* a = action(it->menuId)) {
      windowMenu_->removeAction(a);
      actions_.erase(it->menuId);
      delete a;
    }
    // Must come before the erase: the key depends on the window's place in windows_, which tells
    // windows with equal titles apart.
    if (keepPlace) SaveWindowPosition(target, app_->hostIni());
    windows_.erase(it);
    std::erase(activation_, target);
    // Comes last, when the table no longer lists a window that is about to go.
    if (destroy) apl::DestroyUI(m->hModule, m->nHandle, static_cast<int>(target));
    break;
  }
  return TRUE;
}

// The active window counts only if it is in the table. Otherwise the last entry of activation_ is
// used, or 0 if there is none.
HWND CMainFrame::focusedModuleWindow() const {
  HWND active = view_->activeWindow();
  for (const WindowEntry& e : windows_)
    if (e.window == active) return active;
  return activation_.empty() ? 0 : activation_.back();
}

void CMainFrame::markActiveWindowEntry() {
  HWND active = focusedModuleWindow();
  for (const WindowEntry& e : windows_)
    if (QAction* a = action(e.menuId)) a->setChecked(e.window == active);
}

// Titles are cut to 255 characters, the same limit that positionKeyOf uses. An entry whose widget
// is gone keeps its old text.
void CMainFrame::refreshWindowMenuTitles() {
  for (const WindowEntry& e : windows_)
    if (QWidget* w = platform::windowWidget(e.window))
      if (QAction* a = action(e.menuId)) a->setText(w->windowTitle().left(255));
}

namespace {

constexpr const char* kPositionSection = "WindowPosition";

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// Also strips '\r', because the lines are split at '\n' only and a CRLF file leaves one at each
// end.
std::string_view trimmed(std::string_view v) {
  while (!v.empty() && (isBlank(static_cast<unsigned char>(v.front())) || v.front() == '\r')) v.remove_prefix(1);
  while (!v.empty() && (isBlank(static_cast<unsigned char>(v.back())) || v.back() == '\r')) v.remove_suffix(1);
  return v;
}

}  // namespace

// Turns a title into a key that the ini format reads back unchanged. "[Mirrex]" becomes
// "%5BMirrex%5D", and the second window of that title gets "%5BMirrex%5D#2". Blanks are encoded
// only at the ends, and bytes from 0x80 up pass as they are, so UTF-8 titles stay readable. An
// empty title gives an empty key, which callers treat as no key.
std::string CMainFrame::WindowPositionKey(const std::string& title, int ordinal) {
  std::string key;
  for (size_t i = 0; i < title.size(); ++i) {
    const auto c = static_cast<unsigned char>(title[i]);
    // What the ini format reads in a key of its own: a section bracket, the separator, a
    // comment mark, quotes, line ends and blanks at either end; '%' and '#' are this
    // encoding's own.
    const bool edge = (i == 0 || i + 1 == title.size()) && isBlank(c);
    if (c < 0x20 || c == 0x7F || c == '%' || c == '#' || c == '=' || c == '[' || c == ']' || c == ';' || c == '"' ||
        c == '\'' || edge)
      key += platform::strformatC("%%%02X", c);
    else
      key += static_cast<char>(c);
  }
  if (!key.empty() && ordinal > 1) key += "#" + std::to_string(ordinal);
  return key;
}

// For three windows titled A, B, A in menu order the ordinals are 1, 1 and 2. Closing the first A
// makes the other one number 1, so a key holds only for the current order.
std::string CMainFrame::positionKeyOf(HWND window) const {
  QWidget* inner = platform::windowWidget(window);
  if (!inner) return {};
  const QString title = inner->windowTitle().left(255);
  // Windows of one title are told apart by their order in the Window menu.
  int ordinal = 1;
  for (const WindowEntry& e : windows_) {
    if (e.window == window) break;
    if (QWidget* other = platform::windowWidget(e.window); other && other->windowTitle().left(255) == title) ++ordinal;
  }
  return WindowPositionKey(title.toStdString(), ordinal);
}

BOOL CMainFrame::SaveWindowPosition(HWND window, const std::string& ini) {
  QWidget* inner = platform::windowWidget(window);
  QWidget* w = platform::placedWidget(inner);
  if (ini.empty() || !app_ || !w) return FALSE;
  // The upgrade comes before any access to the section, so that old lines can't hide the keys from
  // the read or the write.
  upgradeOnce(ini);
  const std::string key = positionKeyOf(window);
  if (key.empty()) return FALSE;
  // Saved in screen coordinates; RestoreWindowPosition converts them back to those of the parent.
  QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
  platform::ProfileRect r{topLeft.x(), topLeft.y(), w->width(), w->height()};
  return platform::writeProfileRect(ini, kPositionSection, key, r);
}

BOOL CMainFrame::RestoreWindowPosition(HWND window, const std::string& ini) {
  QWidget* inner = platform::windowWidget(window);
  QWidget* w = platform::placedWidget(inner);
  if (ini.empty() || !app_ || !w) return FALSE;
  upgradeOnce(ini);
  const std::string key = positionKeyOf(window);
  platform::ProfileRect r;
  if (key.empty() || !platform::profileRect(ini, kPositionSection, key, r)) return FALSE;
  // A stored size of zero or less would make the window impossible to see or grab, so the window
  // keeps its present place.
  if (r.width <= 0 || r.height <= 0) return FALSE;
  QPoint at = w->parentWidget() ? w->parentWidget()->mapFromGlobal(QPoint(r.left, r.top)) : QPoint(r.left, r.top);
  w->setGeometry(at.x(), at.y(), r.width, r.height);
  return TRUE;
}

// insert reports true only for a path not seen before, so each ini file is handled once per frame.
// The path is noted before the upgrade runs, so a failed one isn't repeated.
void CMainFrame::upgradeOnce(const std::string& ini) {
  if (upgraded_.insert(ini).second) UpgradeWindowPositions(ini);
}

int CMainFrame::UpgradeWindowPositions(const std::string& ini) {
  // Earlier versions wrote a title as it was: "[Mirrex]=l,t,w,h" reads as a section header,
  // and every save added another copy. Such lines inside the section go (the first of each
  // title becomes its key), so the keys after them are the section's again.
  platform::FileImage image;
  if (ini.empty() || !platform::readRegularFile(ini, image, nullptr, platform::kMaxProfileBytes)) return 0;
  const std::string_view text(image.bytes.get(), image.size);
  std::vector<std::string> kept;
  std::vector<std::pair<std::string, std::string>> found;  // title, value
  bool inside = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    const std::string_view t = trimmed(line);
    if (!t.empty() && t.front() == '[') {
      // In "[Mirrex]=1,2,3,4" nothing stands between ']' and '=', so it is an old title line.
      // "[Name]" has no '=', and "[a=b]" has it inside the brackets, so both are headers.
      const size_t close = t.find(']');
      const size_t eq = t.find('=');
      const bool header = close != std::string_view::npos && (eq == std::string_view::npos || eq < close ||
                                                               trimmed(t.substr(close + 1, eq - close - 1)).size() > 0);
      if (inside && !header && eq != std::string_view::npos) {
        std::string title(trimmed(t.substr(0, eq)));
        bool seen = false;
        // Titles that differ only in case count as one, and the first one found wins.
        for (const auto& f : found) seen = seen || platform::equalsNoCase(f.first, title);
        if (!seen) found.emplace_back(title, std::string(trimmed(t.substr(eq + 1))));
        continue;
      }
      if (header) inside = platform::equalsNoCase(trimmed(t.substr(1, close - 1)), kPositionSection);
    }
    kept.emplace_back(line);
  }
  if (found.empty()) return 0;
  std::string out;
  for (const std::string& l : kept) {
    out += l;
    // Every line ends in CRLF afterwards; a line that already kept its '\r' doesn't get a second
    // one.
    if (out.empty() || out.back() != '\r') out += '\r';
    out += '\n';
  }
  // The old lines must be gone before keys are written, as they would still cut the section short.
  // If the file can't be replaced, no key is written.
  if (!platform::replaceFileContents(ini, out.data(), out.size())) return 0;
  for (const auto& [title, value] : found) {
    const std::string key = WindowPositionKey(title, 1);
    // A key that already has a value is newer than the old line and is kept.
    if (!key.empty() && platform::profileString(ini, kPositionSection, key).empty())
      platform::writeProfileString(ini, kPositionSection, key.c_str(), value.c_str());
  }
  return static_cast<int>(found.size());
}

// The results of single windows are ignored: one without a widget or title doesn't stop the
// others.
BOOL CMainFrame::SaveAllWindowPositions(const std::string& ini) {
  if (ini.empty() || !app_) return FALSE;
  for (const WindowEntry& e : windows_) SaveWindowPosition(e.window, ini);
  return TRUE;
}

// Hands the windows over in table order, which is also the order of their menu entries.
void CMainFrame::tile(bool columns) {
  std::vector<HWND> list;
  for (const WindowEntry& e : windows_) list.push_back(e.window);
  TileWindows(view_->handle(), nullptr, list.data(), static_cast<int>(list.size()), columns);
}

void CMainFrame::cascade() {
  std::vector<HWND> list;
  for (const WindowEntry& e : windows_) list.push_back(e.window);
  CascadeWindows(view_->handle(), nullptr, list.data(), static_cast<int>(list.size()));
}

// Skips folders and paths of more than 260 bytes; the rest are opened in the order they were
// dropped.
void CMainFrame::HandleDroppedFiles(const std::vector<std::string>& paths) {
  if (!app_) return;
  for (const std::string& p : paths)
    if (p.size() <= 260 && !IsFolder(p.c_str())) app_->OpenModuleWindow(p.c_str());
}

}  // namespace orvex::host::frame
