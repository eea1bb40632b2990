/*
 * Checks CTabSheet, a tab control that shows one of several borrowed pages at a time, against a
 * real Qt tab bar. The fixture registers an owner widget as a window whose handler records each
 * message, and creates the sheet on that owner. The tests then change pages through the sheet's
 * methods or by a mouse click, and compare the active index, the hidden state of the pages and the
 * recorded messages. The pages belong to the fixture, so the sheet has to be deleted before them,
 * and some tests run TearDown and SetUp by hand to start again.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <memory>
#include <vector>

#include "device/panels/tab_sheet.h"
#include "panels_app.h"
#include "platform/window.h"

namespace {

using orvex::device::CTabSheet;
using orvex::device::WM_TABSHEET_SELCHANGE;
namespace plat = orvex::platform;

class TabSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvex::device::test::panelsApp();
    owner = std::make_unique<QWidget>();
    // The handler captures this and appends to messages, so a test can tell a selection reported
    // to the owner from a silent one.
    hwnd = plat::registerWindow(owner.get(), [this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      messages.push_back({msg, w, l});
      return 0;
    });
    sheet = new CTabSheet(owner.get());
    sheet->resize(300, 200);
  }
  void TearDown() override {
    // The sheet goes first, while the pages it borrows and its owner still exist.
    delete sheet;
    pages.clear();
    owner.reset();
  }
  // Adds n pages titled "P0", "P1", ...
  void addPages(int n) {
    // Numbering starts at 0 and AddPage must return the same number, so this works only on an
    // empty sheet.
    for (int i = 0; i < n; ++i) {
      pages.push_back(std::make_unique<QWidget>());
      const std::string title = "P" + std::to_string(i);
      ASSERT_EQ(sheet->AddPage(pages.back().get(), 131, title.c_str()), i);
    }
  }
  // The indexes of the pages that are not hidden.
  std::vector<int> shown() const {
    std::vector<int> r;
    // isHidden reports the page's own state. isVisible would be false for each page as long as the
    // owner window is not shown, which is the case in most tests here.
    for (size_t i = 0; i < pages.size(); ++i)
      if (!pages[i]->isHidden()) r.push_back(static_cast<int>(i));
    return r;
  }

  struct Msg {
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  std::unique_ptr<QWidget> owner;
  HWND hwnd = 0;
  CTabSheet* sheet = nullptr;
  std::vector<std::unique_ptr<QWidget>> pages;
  std::vector<Msg> messages;
};

TEST_F(TabSheetTest, AddPageRefusesNullPageZeroTemplateAndRepeats) {
  QWidget page;
  EXPECT_EQ(sheet->AddPage(nullptr, 131, "x"), -1);
  EXPECT_EQ(sheet->AddPage(&page, 0, "x"), -1);
  EXPECT_EQ(sheet->GetPageCount(), 0);
  // With a null title the tab takes the page's window title, so it is set before the page is
  // added.
  page.setWindowTitle("Own title");
  EXPECT_EQ(sheet->AddPage(&page, 131, nullptr), 0);
  EXPECT_EQ(sheet->tabText(0), "Own title");
  EXPECT_EQ(sheet->AddPage(&page, 131, "again"), -1);
  EXPECT_EQ(sheet->GetPageCount(), 1);
  EXPECT_EQ(sheet->tabCount(), 1);
  // The page is a local that ends before TearDown deletes the sheet, so it is taken out first.
  sheet->RemovePage(&page);
}

TEST_F(TabSheetTest, ShowWithoutPagesFailsAndShowsNothing) {
  EXPECT_FALSE(sheet->Show(owner.get()));
  EXPECT_EQ(sheet->GetActiveIndex(), -1);
  EXPECT_EQ(sheet->GetActivePage(), nullptr);
}

TEST_F(TabSheetTest, ShowSelectsTheFirstPageAndOnlyItIsVisible) {
  addPages(3);
  // Adding pages selects nothing; the first page becomes active only through Show.
  EXPECT_EQ(sheet->GetActiveIndex(), -1);
  EXPECT_EQ(shown(), std::vector<int>{});
  EXPECT_TRUE(sheet->Show(owner.get()));
  EXPECT_EQ(sheet->GetActiveIndex(), 0);
  EXPECT_EQ(sheet->GetActivePage(), pages[0].get());
  EXPECT_EQ(shown(), std::vector<int>{0});
  EXPECT_EQ(sheet->tabBar()->currentIndex(), 0);
  EXPECT_TRUE(messages.empty()) << "changes made from code are not the user's selection";
}

TEST_F(TabSheetTest, SetActivePageByIndexAndByPage) {
  addPages(3);
  sheet->Show();
  EXPECT_TRUE(sheet->SetActivePage(2));
  EXPECT_EQ(shown(), std::vector<int>{2});
  EXPECT_FALSE(sheet->SetActivePage(3)) << "the page count is outside";
  EXPECT_EQ(sheet->GetActiveIndex(), 2);
  EXPECT_EQ(shown(), std::vector<int>{2});
  EXPECT_TRUE(sheet->SetActivePage(pages[1].get()));
  EXPECT_EQ(shown(), std::vector<int>{1});
  QWidget stranger;
  EXPECT_FALSE(sheet->SetActivePage(&stranger));
  EXPECT_FALSE(sheet->SetActivePage(static_cast<QWidget*>(nullptr)));
  EXPECT_EQ(sheet->GetActiveIndex(), 1);
  // Unlike 3, the index -1 is accepted: it clears the selection and hides the page that was shown.
  EXPECT_TRUE(sheet->SetActivePage(-1));
  EXPECT_EQ(sheet->GetActiveIndex(), -1);
  EXPECT_EQ(shown(), std::vector<int>{});
}

TEST_F(TabSheetTest, LookupsOutsideThePagesGiveNull) {
  addPages(2);
  EXPECT_EQ(sheet->GetPage(-1), nullptr);
  EXPECT_EQ(sheet->GetPage(2), nullptr);
  EXPECT_EQ(sheet->GetPage(1), pages[1].get());
  EXPECT_EQ(sheet->GetPageIndex(nullptr), -1);
  EXPECT_EQ(sheet->GetPageIndex(pages[1].get()), 1);
}

// Removing a page: which page is shown afterwards.
TEST_F(TabSheetTest, RemovePageKeepsAShownPage) {
  struct Case {
    int active, removed;
    int activeAfter;          // index in the sheet after the removal
    int shownPageAfter;       // original page number shown, -1 none
  };
  // When the active page goes, the one before it is shown, or at position 0 the one that moves
  // there. With page 1 of 0, 1, 2 active and removed, index 0 is next, which is page 0.
  const Case cases[] = {
      {0, 0, 0, 1},  // the page that moved into position 0
      {2, 2, 1, 1},
      {1, 1, 0, 0},
      {2, 0, 1, 2},  // an earlier page goes: the same page stays shown
      {0, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "active " << c.active << " removed " << c.removed);
    // Each case needs a fresh sheet with three pages. The last one is left for the TearDown that
    // the framework calls itself.
    TearDown();
    SetUp();
    addPages(3);
    sheet->Show();
    sheet->SetActivePage(c.active);
    // The fixture's vector keeps the removed page, so original page numbers stay valid while the
    // sheet's indexes shift.
    QWidget* removed = pages[static_cast<size_t>(c.removed)].get();
    sheet->RemovePage(removed);
    EXPECT_EQ(sheet->GetPageCount(), 2);
    EXPECT_EQ(sheet->tabCount(), 2);
    EXPECT_EQ(sheet->GetActiveIndex(), c.activeAfter);
    EXPECT_EQ(sheet->GetActivePage(), pages[static_cast<size_t>(c.shownPageAfter)].get());
    std::vector<int> visible = shown();
    std::erase(visible, c.removed);  // the removed page itself is left as it was
    EXPECT_EQ(visible, std::vector<int>{c.shownPageAfter});
  }
}

TEST_F(TabSheetTest, RemoveUnknownOrNullChangesNothing) {
  addPages(2);
  sheet->Show();
  QWidget stranger;
  sheet->RemovePage(&stranger);
  sheet->RemovePage(nullptr);
  EXPECT_EQ(sheet->GetPageCount(), 2);
  EXPECT_EQ(sheet->GetActiveIndex(), 0);
  sheet->RemovePage(pages[0].get());
  sheet->RemovePage(pages[1].get());
  EXPECT_EQ(sheet->GetPageCount(), 0);
  EXPECT_EQ(sheet->GetActivePage(), nullptr);
  EXPECT_FALSE(sheet->Show());
}

TEST_F(TabSheetTest, SetPageTitle) {
  addPages(2);
  sheet->Show();
  sheet->SetActivePage(1);
  sheet->SetPageTitle(0, "Unit 3");
  EXPECT_EQ(sheet->tabText(0), "Unit 3");
  EXPECT_EQ(shown(), std::vector<int>{1});
  // A null title and the indexes just outside 0 to 1 are ignored, so both tabs keep their text.
  sheet->SetPageTitle(0, nullptr);
  sheet->SetPageTitle(2, "x");
  sheet->SetPageTitle(-1, "x");
  EXPECT_EQ(sheet->tabText(0), "Unit 3");
  EXPECT_EQ(sheet->tabText(1), "P1");
}

TEST_F(TabSheetTest, UserSelectionShowsThePageAndTellsTheOwner) {
  addPages(3);
  sheet->Show();
  // The click needs a window on screen with its tab bar laid out, so the test waits for exposure
  // before it reads tabRect.
  owner->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
  QTabBar* bar = sheet->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
  EXPECT_EQ(sheet->GetActiveIndex(), 2);
  EXPECT_EQ(shown(), std::vector<int>{2});
  // One message in total: the earlier Show sent none, and the click reports the new index once in
  // the first parameter.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].msg, WM_TABSHEET_SELCHANGE);
  EXPECT_EQ(messages[0].w, 2u);
  EXPECT_EQ(messages[0].l, 0);
}

TEST_F(TabSheetTest, DeleteAllItemsAndDestructionLeaveThePagesToTheOwner) {
  addPages(2);
  sheet->Show();
  sheet->DeleteAllItems();
  EXPECT_EQ(sheet->GetPageCount(), 0);
  EXPECT_EQ(sheet->tabCount(), 0);
  // Clearing the pages here would delete them a second time if DeleteAllItems had already done so.
  TearDown();
  SetUp();
  addPages(2);
  // A QPointer turns null when its widget is destroyed. One page is still in the sheet when the
  // sheet is deleted, the other was taken out before.
  QPointer<QWidget> kept = pages[0].get(), removed = pages[1].get();
  sheet->RemovePage(removed);
  delete sheet;
  // TearDown deletes the sheet again, which does nothing on a null pointer.
  sheet = nullptr;
  EXPECT_FALSE(kept.isNull()) << "the sheet does not delete borrowed pages";
  EXPECT_FALSE(removed.isNull());
}

}  // namespace
