// A tab control that hosts one page widget per tab and shows only the page of the
// selected tab. The pages are borrowed: the sheet's owner creates and deletes them. When
// the user selects another tab the sheet sends WM_TABSHEET_SELCHANGE (wParam the new
// index) to the nearest ancestor that has a window handle.
#pragma once

#include <QWidget>
#include <vector>

#include "orvex/wintypes.h"

class QTabBar;
class QGridLayout;
class QFrame;

namespace orvex::device {

constexpr UINT WM_TABSHEET_SELCHANGE = 0x700;

class CTabSheet : public QWidget {
 public:
  explicit CTabSheet(QWidget* parent = nullptr);
  ~CTabSheet() override;

  // Appends page with a tab titled title (the page's window title when title is null).
  // Returns the tab's position, or -1 when page is null, templateId is 0 or the page is
  // already in the sheet.
  int AddPage(QWidget* page, int templateId, const char* title = nullptr);
  // Takes page and its tab out of the sheet; the page itself is neither hidden nor
  // deleted. A null or unknown page changes nothing.
  void RemovePage(QWidget* page);
  // Shows the page at index; FALSE when index is not below the page count. A negative
  // index hides the shown page and leaves no page shown.
  BOOL SetActivePage(int index);
  BOOL SetActivePage(QWidget* page);
  int GetPageIndex(const QWidget* page) const;
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  QWidget* GetPage(int index) const;
  QWidget* GetActivePage() const { return GetPage(active_); }
  int GetActiveIndex() const { return active_; }
  // Sets the title of the tab at index; nothing for a null text or an index outside the
  // pages.
  void SetPageTitle(int index, const char* text);
  // Shows the active page (the first when none is active), giving the sheet the parent
  // when it has none yet. FALSE when there are no pages.
  BOOL Show(QWidget* parent = nullptr);
  // Removes every tab item and empties the page list (the owner's clean-up).
  void DeleteAllItems();

  QTabBar* tabBar() const { return bar_; }
  // The tab titles, in order (for the owner and tests).
  std::string tabText(int index) const;
  int tabCount() const;

 private:
  void userSelected(int index);

  QTabBar* bar_;
  QFrame* pane_;
  QGridLayout* paneLayout_;
  std::vector<QWidget*> pages_;
  int active_ = -1;
};

}  // namespace orvex::device
