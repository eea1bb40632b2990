// The Window menu's table of measurement windows and their saved positions.
#include <QMenu>
#include <QWidget>

#include "host/app.h"
#include "host/binding.h"
#include "host/frame/frame.h"
#include "host/util.h"
#include "platform/profile.h"
#include "platform/window.h"

namespace orvex::host::frame {

BOOL CMainFrame::RemoveModuleWindow(HWND window, bool destroy) {
  const tagTOOL_PARAM* m = activeModule();
  if (!app_ || !m) return FALSE;
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (window && it->window != window) continue;
    HWND target = it->window;
    if (QAction* a = action(it->menuId)) {
      windowMenu_->removeAction(a);
      actions_.erase(it->menuId);
      delete a;
    }
    SaveWindowPosition(target, app_->hostIni());
    windows_.erase(it);
    std::erase(activation_, target);
    if (destroy) apl::DestroyUI(m->hModule, m->nHandle, static_cast<int>(target));
    break;
  }
  return TRUE;
}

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

void CMainFrame::refreshWindowMenuTitles() {
  for (const WindowEntry& e : windows_)
    if (QWidget* w = platform::windowWidget(e.window))
      if (QAction* a = action(e.menuId)) a->setText(w->windowTitle().left(255));
}

BOOL CMainFrame::SaveWindowPosition(HWND window, const std::string& ini) {
  QWidget* inner = platform::windowWidget(window);
  QWidget* w = platform::placedWidget(inner);
  if (ini.empty() || !app_ || !w) return FALSE;
  QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
  platform::ProfileRect r{topLeft.x(), topLeft.y(), w->width(), w->height()};
  return platform::writeProfileRect(ini, "WindowPosition", inner->windowTitle().left(255).toStdString(), r);
}

BOOL CMainFrame::RestoreWindowPosition(HWND window, const std::string& ini) {
  QWidget* inner = platform::windowWidget(window);
  QWidget* w = platform::placedWidget(inner);
  if (ini.empty() || !app_ || !w) return FALSE;
  platform::ProfileRect r;
  if (!platform::profileRect(ini, "WindowPosition", inner->windowTitle().left(255).toStdString(), r)) return FALSE;
  if (r.width <= 0 || r.height <= 0) return FALSE;
  QPoint at = w->parentWidget() ? w->parentWidget()->mapFromGlobal(QPoint(r.left, r.top)) : QPoint(r.left, r.top);
  w->setGeometry(at.x(), at.y(), r.width, r.height);
  return TRUE;
}

BOOL CMainFrame::SaveAllWindowPositions(const std::string& ini) {
  if (ini.empty() || !app_) return FALSE;
  for (const WindowEntry& e : windows_) SaveWindowPosition(e.window, ini);
  return TRUE;
}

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

void CMainFrame::HandleDroppedFiles(const std::vector<std::string>& paths) {
  if (!app_) return;
  for (const std::string& p : paths)
    if (p.size() <= 260 && !IsFolder(p.c_str())) app_->OpenModuleWindow(p.c_str());
}

}  // namespace orvex::host::frame
