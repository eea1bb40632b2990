// The data table of a measurement window: opened over the window's group with the window's
// title, and closed with its write-back when the window goes.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <cstring>
#include <vector>

#include "framework/table/table_frame.h"
#include "window_fixture.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Edits one value in a measurement window's data table and then destroys the window, to show that
// the table goes with it and that the edit reaches the data pool. Copies of the blocks taken
// before and after let the check cover the edited point, its neighbours and the reference.
class WindowTable : public WindowFixture {};

TEST_F(WindowTable, TheWindowsRemovalClosesItsTableWithTheWriteBack) {
  std::vector<HWND> keys = openWithWindows(1);
  CSovMesControl* c = control(keys[0]);
  const int group = c->nGroup;
  FillGroup(group, 2, true, 16);
  c->nCurrentFrame = 1;
  c->nFrameCount = 2;
  auto& pool = app.DataPool();
  // Values are copied out because the write-back changes the block behind the pointer. A missing
  // block gives an empty vector.
  auto copy = [&](int kind) {
    const double* p = pool.GetBlockDataPtr(group, 1, kind);
    return p ? std::vector<double>(p, p + 16) : std::vector<double>{};
  };
  const std::vector<double> sample = copy(BLOCKKIND_SAMPLE), reference = copy(BLOCKKIND_REFERENCE);
  ASSERT_EQ(app.DoEventAction(APLMOD_MODULE_NUMBER, APLEV_OPEN_TABLE, nullptr, static_cast<int>(keys[0]), 0), 1);
  CTableFrame* table = c->TableFrame();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->parentWidget(), frame(keys[0]));
  EXPECT_EQ(table->windowTitle(), frame(keys[0])->windowTitle());
  // One heading row plus 16 points.
  EXPECT_EQ(table->grid()->GetRowCount(), 17);
  const char* title = table->grid()->GetCellData(0, 3);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title, "Intensity");
  // The operator edits one intensity.
  CGridWnd* g = table->grid();
  g->MoveCurrent(FALSE, TRUE, TRUE, FALSE);
  g->MoveCurrent(FALSE, TRUE, TRUE, FALSE);
  g->MoveCurrent(TRUE, TRUE, TRUE, FALSE);  // (2, 3): point 1
  QTest::keyClick(g, Qt::Key_F2);
  ASSERT_TRUE(g->isEditing());
  g->editor()->clear();
  QTest::keyClicks(g->editor(), "12.5");
  QTest::keyClick(g->editor(), Qt::Key_Return);
  // The guard turns null when the table is deleted, which the plain pointer could not show.
  QPointer<CTableFrame> guard(table);
  ASSERT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, keys[0], nullptr), 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  std::vector<double> expected = sample;
  // Grid row 2 is point 1, since row 0 holds the headings.
  expected[1] = 12.5;
  const std::vector<double> after = copy(BLOCKKIND_SAMPLE);
  ASSERT_EQ(after.size(), expected.size());
  // Comparing bytes shows that untouched values were not rounded on their way through the grid's
  // text.
  EXPECT_EQ(std::memcmp(after.data(), expected.data(), after.size() * sizeof(double)), 0);
  EXPECT_EQ(copy(BLOCKKIND_REFERENCE), reference);
}

}  // namespace
}  // namespace orvex::test
