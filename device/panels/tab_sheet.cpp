/*
 * Shows one of several page widgets at a time below a tab bar. The index of a page in pages_ is
 * also the index of its tab, so adding and removing must change both together, and active_ holds
 * the shown index or -1. Switching from code and by a click both end in SetActivePage, but only a
 * click also notifies a window above the sheet. AddPage leaves the new page hidden until Show or
 * SetActivePage runs.
 */
#include "tab_sheet.h"

#include <QFrame>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/window.h"

namespace orvex::device {

namespace plat = orvex::platform;

CTabSheet::CTabSheet(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new QTabBar(this);
  bar_->setDrawBase(false);
  bar_->setExpanding(false);
  pane_ = new QFrame(this);
  pane_->setFrameShape(QFrame::StyledPanel);
  paneLayout_ = new QGridLayout(pane_);
  paneLayout_->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(bar_);
  layout->addWidget(pane_, 1);
  // Changes made from code block the bar's signals, so this is the user's selection.
  QObject::connect(bar_, &QTabBar::currentChanged, this, [this](int index) { userSelected(index); });
}

CTabSheet::~CTabSheet() {
  // The pages belong to the owner: hand back every page still inside the sheet (also the
  // removed ones) so that deleting the sheet does not delete them.
  for (QWidget* page : pane_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    page->hide();
    page->setParent(nullptr);
  }
}

int CTabSheet::AddPage(QWidget* page, int templateId, const char* title) {
  // The template id is only checked for zero. A page already in the sheet is refused, since
  // GetPageIndex could find only its first entry.
  if (!page || templateId == 0 || GetPageIndex(page) >= 0) return -1;
  const int position = GetPageCount();
  page->setParent(pane_);
  page->setWindowFlags(Qt::Widget);
  page->hide();
  // Pages share the one grid cell, which works because SetActivePage hides the old page before it
  // shows the next.
  paneLayout_->addWidget(page, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  const QString text = title ? QString::fromUtf8(title) : page->windowTitle();
  pages_.push_back(page);
  QSignalBlocker block(bar_);
  bar_->insertTab(position, text);
  // The bar selects its first tab by itself; the shown page is the sheet's choice.
  bar_->setCurrentIndex(active_ >= 0 && active_ < bar_->count() ? active_ : -1);
  return position;
}

void CTabSheet::RemovePage(QWidget* page) {
  const int index = GetPageIndex(page);
  if (index < 0) return;
  // Keeps active_ on the same page when an earlier one goes: with page 2 shown, removing page 0
  // makes it 1. Removing the shown page 2 moves to page 1; removing the shown page 0 keeps 0, now
  // the page that followed.
  if (index == active_ && active_ > 0) --active_;
  else if (index < active_) --active_;
  pages_.erase(pages_.begin() + index);
  paneLayout_->removeWidget(page);
  {
    // Removing the current tab makes the bar select another by itself, which unblocked would reach
    // userSelected as if the user had clicked.
    QSignalBlocker block(bar_);
    if (index < bar_->count()) bar_->removeTab(index);
  }
  if (pages_.empty()) active_ = -1;
  const int show = active_;
  active_ = -1;  // the removed page may have been the shown one: nothing else to hide
  if (show >= 0) SetActivePage(show);
}

BOOL CTabSheet::SetActivePage(int index) {
  // Only an index past the end fails. A negative one hides the shown page, leaves none active and
  // still returns TRUE.
  if (index >= GetPageCount()) return FALSE;
  if (QWidget* shown = GetPage(active_)) shown->hide();
  {
    QSignalBlocker block(bar_);
    bar_->setCurrentIndex(index < 0 ? -1 : index);
  }
  if (QWidget* page = GetPage(index)) {
    page->show();
    page->update();
  }
  active_ = index < 0 ? -1 : index;
  return TRUE;
}

BOOL CTabSheet::SetActivePage(QWidget* page) {
  const int index = GetPageIndex(page);
  if (index < 0) return FALSE;
  return SetActivePage(index);
}

int CTabSheet::GetPageIndex(const QWidget* page) const {
  if (!page) return -1;
  const auto it = std::find(pages_.begin(), pages_.end(), page);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

QWidget* CTabSheet::GetPage(int index) const {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return pages_[static_cast<size_t>(index)];
}

void CTabSheet::SetPageTitle(int index, const char* text) {
  if (!text || index < 0 || index >= GetPageCount() || index >= bar_->count()) return;
  bar_->setTabText(index, QString::fromUtf8(text));
  SetActivePage(active_);
}

BOOL CTabSheet::Show(QWidget* parent) {
  if (pages_.empty()) return FALSE;
  if (!parentWidget() && parent) setParent(parent);
  const int index = active_ >= 0 && active_ < GetPageCount() ? active_ : 0;
  SetActivePage(index);
  return TRUE;
}

void CTabSheet::DeleteAllItems() {
  QSignalBlocker block(bar_);
  while (bar_->count() > 0) bar_->removeTab(0);
  // Only the list is emptied. The widgets stay children of the pane, where the destructor finds
  // them and hands them back.
  pages_.clear();
  active_ = -1;
}

std::string CTabSheet::tabText(int index) const { return bar_->tabText(index).toStdString(); }

int CTabSheet::tabCount() const { return bar_->count(); }

void CTabSheet::userSelected(int index) {
  // The page changes before the message goes out, so the receiver already finds the new one
  // active. The nearest ancestor with a window handle gets it, and the search stops there.
  SetActivePage(index);
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (const HWND hwnd = plat::windowHandleOf(w)) {
      plat::sendMessage(hwnd, WM_TABSHEET_SELCHANGE, static_cast<WPARAM>(index), 0);
      return;
    }
  }
}

}  // namespace orvex::device
