/*
 * Drives a CGridWnd through its public calls and through simulated keys, clicks and drags, then
 * checks texts, colours, selection, scrolling and painted pixels. Each test builds its own Grid,
 * which sets up the Qt application before the widget. Cell calls take the row first, while
 * SetSelection and GetSelection take the column first, so the same cell is written in two orders.
 * The clipboard is shared between Grid objects, so the paste test sets or clears it beforehand.
 * The paint tests grab the viewport and measure its pixels.
 */
#include "framework/table/grid_wnd.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/qt_app.h"

using namespace orvex::framework;

namespace {

// Base classes are constructed before members, so inheriting from this makes the application exist
// before the grid is built; Qt does not allow a widget without a QApplication.
struct AppFirst {
  AppFirst() { orvex::test::qtApp(); }
};

// A grid with texts "r,c" in every data cell unless told otherwise.
struct Grid : AppFirst {
  CGridWnd grid;
  // With fill set, cell (2, 3) holds "2,3"; the fixed cells in row 0 and column 0 stay without
  // text. The size decides how many rows are visible, which the scrolling test depends on.
  explicit Grid(int rows = 4, int columns = 6, bool fill = false) : grid(rows, columns) {
    grid.resize(400, 200);
    if (fill)
      for (int r = 1; r < rows; ++r)
        for (int c = 1; c < columns; ++c) grid.SetCellText(r, c, (std::to_string(r) + "," + std::to_string(c)).c_str());
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&grid, k, m); }
  std::string clipboard() const { return QGuiApplication::clipboard()->text().toStdString(); }
  void setClipboard(const char* text) { QGuiApplication::clipboard()->setText(QString::fromUtf8(text)); }
  std::string text(int r, int c) const {
    const char* t = grid.GetCellData(r, c);
    return t ? t : "";
  }
};

TEST(GridGeometry, IndexesAndDefaults) {
  Grid g;
  // An index is row times column count plus column: (3, 5) is 3 * 6 + 5 = 23. Each coordinate is
  // checked by itself, since (1, 6) would otherwise give 12, the index of (2, 0).
  struct Case { int row, column, index; } cases[] = {{3, 5, 23}, {4, 0, -1}, {0, 0, 0}, {1, 6, -1}, {-1, 2, -1}, {2, 1, 13}};
  for (const Case& c : cases) EXPECT_EQ(g.grid.CellIndex(c.row, c.column), c.index) << c.row << "," << c.column;
  int r = 0, c = 0;
  g.grid.IndexToCell(23, &r, &c);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c, 5);
  g.grid.IndexToCell(24, &r, &c);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(c, -1);
  g.grid.IndexToCell(-1, &r, &c);
  EXPECT_EQ(r, -1);
  // Alignments: fixed cells centred, data cells right; data cells look read-only.
  EXPECT_EQ(g.grid.GetCellAlign(0, 3), kAlignCentre);
  EXPECT_EQ(g.grid.GetCellAlign(2, 0), kAlignCentre);
  EXPECT_EQ(g.grid.GetCellAlign(2, 3), kAlignRight);
  EXPECT_EQ(g.grid.GetCellAlign(9, 9), -1);
  EXPECT_EQ(g.grid.GetCellBkColor(2, 3), kColourFace);
  EXPECT_EQ(g.grid.GetBrushColor(1), kColourWindow);
  EXPECT_EQ(g.grid.GetBrushColor(2), kColourHighlight);
  EXPECT_EQ(g.grid.GetBrushColor(99), kColourWindow);
  // Row height 3/2 of the character height, column width 5 widest characters.
  const QFontMetrics m(g.grid.GetFont());
  EXPECT_EQ(g.grid.GetRowHeight(2), m.height() * 3 / 2);
  EXPECT_EQ(g.grid.GetColumnWidth(4), 5 * m.maxWidth());
  EXPECT_EQ(g.grid.GetFont().family(), QStringLiteral("Verdana"));
  EXPECT_EQ(g.grid.GetFont().pointSize(), 8);
  // A background colour reuses its brush.
  const int brush = g.grid.SetCellBkColor(1, 1, RGB(1, 2, 3));
  EXPECT_EQ(brush, 4);
  EXPECT_EQ(g.grid.SetCellBkColor(2, 2, RGB(1, 2, 3)), brush);
  EXPECT_EQ(g.grid.SetCellBkColor(2, 2, kColourWindow), kBrushEditable);
  EXPECT_EQ(g.grid.SetCellBkColor(9, 2, kColourWindow), -1);
}

TEST(GridCells, TextsAndEditFlags) {
  Grid g;
  char buffer[4];
  EXPECT_FALSE(g.grid.GetCellText(1, 1, buffer, sizeof buffer));
  EXPECT_TRUE(g.grid.SetCellText(1, 1, "12345"));
  // Four bytes hold three characters and the terminator, so "12345" comes back as "123" and the
  // call still reports success.
  EXPECT_TRUE(g.grid.GetCellText(1, 1, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "123");
  EXPECT_TRUE(g.grid.SetCellText(1, 1, ""));
  EXPECT_EQ(g.grid.GetCellData(1, 1), nullptr);
  EXPECT_FALSE(g.grid.SetCellText(1, 1, nullptr));
  EXPECT_FALSE(g.grid.SetCellText(4, 1, "x"));
  EXPECT_FALSE(g.grid.GetCellText(1, 1, nullptr, 4));
  g.grid.SetColumnEditable(0, 3, 1);  // row >= 0: nothing
  EXPECT_EQ(g.grid.GetCellEditable(2, 3), 0);
  // Row -1 addresses the whole column, and column -1 extends that to the other columns. A cell
  // outside the grid, such as (3, 6), reads as not editable.
  g.grid.SetColumnEditable(-1, 3, 1);
  EXPECT_EQ(g.grid.GetCellEditable(2, 3), 1);
  EXPECT_EQ(g.grid.GetCellEditable(2, 2), 0);
  g.grid.SetColumnEditable(-1, -1, 1);
  EXPECT_EQ(g.grid.GetCellEditable(3, 5), 1);
  EXPECT_EQ(g.grid.GetCellEditable(3, 6), 0);
}

TEST(GridSelection, RecolouringStaysInsideDataCells) {
  Grid g;
  g.grid.SetColumnEditable(-1, 2, 1);
  // Arguments are column, row, column, row: the corners (3, 2) and (1, 1) are stored as columns 1
  // to 3 and rows 1 to 2.
  g.grid.SetSelection(3, 2, 1, 1);  // corners ordered
  int c1, r1, c2, r2;
  g.grid.GetSelection(&c1, &r1, &c2, &r2);
  EXPECT_EQ((std::array<int, 4>{c1, r1, c2, r2}), (std::array<int, 4>{1, 1, 3, 2}));
  EXPECT_EQ(g.grid.GetCellBkColor(2, 2), kColourHighlight);
  EXPECT_EQ(g.grid.GetCellTextColor(2, 2), kColourHighlightText);
  // Outside the data cells: not stored, the old cells look unselected.
  g.grid.SetSelection(0, 0, 2, 2);
  g.grid.GetSelection(&c1, &r1, &c2, &r2);
  EXPECT_EQ(c2, 3);
  EXPECT_EQ(g.grid.GetCellBkColor(1, 3), kColourFace);
  EXPECT_EQ(g.grid.GetCellBkColor(2, 2), kColourHighlight);  // inside the new rectangle
  EXPECT_EQ(g.grid.GetCellBkColor(0, 2), kColourFace);       // fixed cells never recoloured
  // All, then back to one cell: every data cell by its edit flag.
  g.grid.SetSelection(1, 1, 5, 3);
  g.grid.SetSelection(4, 3, 4, 3);
  EXPECT_EQ(g.grid.GetCellBkColor(1, 2), kColourWindow);
  EXPECT_EQ(g.grid.GetCellBkColor(1, 1), kColourFace);
  EXPECT_EQ(g.grid.GetCellTextColor(1, 1), kColourText);
}

TEST(GridClipboard, CopyGivesTabsAndCrLf) {
  Grid g;
  g.grid.SetCellText(1, 1, "a");
  g.grid.SetCellText(1, 2, "b");
  g.grid.SetCellText(2, 1, "c");
  g.grid.SetSelection(1, 1, 2, 2);
  EXPECT_TRUE(g.grid.OnCopy());
  EXPECT_EQ(g.clipboard(), "a\tb\r\nc\t\r\n");
}

// A cut is all or nothing: one read-only cell with text in the selection leaves cell (1, 1) and
// the clipboard as they were. A read-only cell without text does not stop it, because there is
// nothing to remove.
TEST(GridClipboard, CutRefusesReadOnlyTextAndClearsOtherwise) {
  Grid g(4, 6, true);
  g.grid.SetColumnEditable(-1, 1, 1);
  g.setClipboard("before");
  g.grid.SetSelection(1, 1, 2, 1);  // (1,2) is read-only with text
  EXPECT_FALSE(g.grid.OnCut());
  EXPECT_EQ(g.text(1, 1), "1,1");
  EXPECT_EQ(g.clipboard(), "before");
  g.grid.SetCellText(2, 2, "");
  g.grid.SetSelection(1, 2, 2, 2);  // read-only (2,2) without text
  EXPECT_TRUE(g.grid.OnCut());
  EXPECT_EQ(g.clipboard(), "2,1\t\r\n");
  EXPECT_EQ(g.grid.GetCellData(2, 1), nullptr);
}

TEST(GridClipboard, PasteTable) {
  // Pasting starts at the current cell, (1, 1) in a new grid, and writes value by value until one
  // has no place or meets a read-only cell. The values before that stay, so FALSE does not mean an
  // unchanged grid: in the last case the first 9 is stored and cell (1, 2) keeps "1,2".
  struct Case {
    const char* name;
    int editableColumn;  // -1: every data column
    const char* text;
    bool ok;
    std::vector<std::pair<std::pair<int, int>, std::string>> cells;  // expected texts
  } cases[] = {
      {"two by two", -1, "1\t2\r\n3\t4\r\n", true, {{{1, 1}, "1"}, {{1, 2}, "2"}, {{2, 1}, "3"}, {{2, 2}, "4"}, {{3, 1}, "3,1"}}},
      {"one value", -1, "7", true, {{{1, 1}, "7"}, {{1, 2}, "1,2"}, {{2, 1}, "2,1"}}},
      {"ragged, LF only", -1, "1\n2\t3\t4\n5", true, {{{1, 1}, "1"}, {{2, 1}, "2"}, {{2, 3}, "4"}, {{3, 1}, "5"}, {{3, 2}, "3,2"}}},
      {"more rows than the grid", -1, "1\n2\n3\n4\n", false, {{{3, 1}, "3"}}},
      {"more columns than the grid", -1, "1\t2\t3\t4\t5\t6", false, {{{1, 5}, "5"}, {{1, 4}, "4"}}},
      {"read-only second cell", 1, "9\t9", false, {{{1, 1}, "9"}, {{1, 2}, "1,2"}}},
  };
  for (const Case& c : cases) {
    Grid g(4, 6, true);
    if (c.editableColumn < 0) {
      for (int column = 1; column < 6; ++column) g.grid.SetColumnEditable(-1, column, 1);
    } else {
      g.grid.SetColumnEditable(-1, c.editableColumn, 1);
    }
    g.setClipboard(c.text);
    EXPECT_EQ(g.grid.OnPaste(), c.ok ? TRUE : FALSE) << c.name;
    for (const auto& [cell, text] : c.cells) EXPECT_EQ(g.text(cell.first, cell.second), text) << c.name;
  }
  Grid empty;
  empty.grid.SetColumnEditable(-1, -1, 1);
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(empty.grid.OnPaste());
}

TEST(GridKeys, MovementScrollingAndPageDownNearTheEnd) {
  Grid g(40, 6);
  const int page = g.grid.rowPage();
  ASSERT_GT(page, 1);
  ASSERT_LT(page, 30);
  g.key(Qt::Key_Right);
  EXPECT_EQ(g.grid.currentColumn(), 2);
  g.key(Qt::Key_Left);
  g.key(Qt::Key_Left);  // refused at column 1
  EXPECT_EQ(g.grid.currentColumn(), 1);
  g.key(Qt::Key_PageDown);
  EXPECT_EQ(g.grid.currentRow(), 1 + page);
  // Shift with Down moves the current cell and keeps the other end of the selection. Two plain Up
  // keys then lead from row 2 + page to row page and collapse the selection.
  g.key(Qt::Key_Down, Qt::ShiftModifier);
  int c1, r1, c2, r2;
  g.grid.GetSelection(&c1, &r1, &c2, &r2);
  EXPECT_EQ(r1, 1 + page);
  EXPECT_EQ(r2, 2 + page);
  g.key(Qt::Key_Up);
  g.key(Qt::Key_Up);
  EXPECT_EQ(g.grid.currentRow(), page);
  g.grid.GetSelection(&c1, &r1, &c2, &r2);
  EXPECT_EQ(r1, r2);
  // Down past the visible rows scrolls.
  while (g.grid.currentRow() < 39) g.key(Qt::Key_Down);
  EXPECT_GT(g.grid.firstVisibleRow(), 0);
  EXPECT_GE(g.grid.firstVisibleRow() + g.grid.rowPage(), 39);
  // Page Down with fewer rows than a page left does not move.
  g.key(Qt::Key_PageUp);
  const int row = g.grid.currentRow();
  ASSERT_GT(row + page, 39);
  g.key(Qt::Key_PageDown);
  EXPECT_EQ(g.grid.currentRow(), row);
  // Down on the last row scrolls by one row at most up to the range.
  while (g.grid.currentRow() < 39) g.key(Qt::Key_Down);
  // Fifty presses are more than the 39 data rows could need, so the first visible row must stop at
  // 38 by its limit.
  for (int i = 0; i < 50; ++i) g.key(Qt::Key_Down);
  EXPECT_EQ(g.grid.firstVisibleRow(), 38);
  EXPECT_EQ(g.grid.currentRow(), 39);
}

TEST(GridEdit, TypingEnterEscAndGrowth) {
  Grid g;
  g.grid.SetColumnEditable(-1, 1, 1);
  g.grid.SetCellText(1, 1, "old");
  g.grid.show();
  // A typed character opens the editor and replaces the old text, whereas F2 below opens it with
  // the text kept.
  QTest::keyClick(&g.grid, '5');
  ASSERT_TRUE(g.grid.isEditing());
  EXPECT_EQ(g.grid.editor()->text(), QStringLiteral("5"));
  QTest::keyClicks(g.grid.editor(), "25");
  QTest::keyClick(g.grid.editor(), Qt::Key_Return);
  EXPECT_FALSE(g.grid.isEditing());
  EXPECT_EQ(g.text(1, 1), "525");
  // Esc keeps the cell.
  QTest::keyClick(&g.grid, Qt::Key_F2);
  ASSERT_TRUE(g.grid.isEditing());
  EXPECT_EQ(g.grid.editor()->text(), QStringLiteral("525"));
  QTest::keyClicks(g.grid.editor(), "999");
  QTest::keyClick(g.grid.editor(), Qt::Key_Escape);
  EXPECT_EQ(g.text(1, 1), "525");
  // A long text widens the edit control.
  QTest::keyClick(&g.grid, '1');
  const int width = g.grid.editor()->width();
  QTest::keyClicks(g.grid.editor(), "234567890123456");
  EXPECT_GT(g.grid.editor()->width(), width);
  QTest::keyClick(g.grid.editor(), Qt::Key_Escape);
  // A read-only cell does not open.
  g.key(Qt::Key_Right);
  QTest::keyClick(&g.grid, '7');
  EXPECT_FALSE(g.grid.isEditing());
}

TEST(GridMouse, ResizeKeepsTwentyFivePixels) {
  Grid g;
  g.grid.show();
  const int left = g.grid.GetColumnWidth(0);
  const int right = left + g.grid.GetColumnWidth(1);
  QWidget* vp = g.grid.viewport();
  const int y = g.grid.GetRowHeight(0) / 2;
  // The border at a column's right edge belongs to that column. One row height lower, below the
  // titles, the hit test gives -1.
  ASSERT_EQ(g.grid.HitTestColumnBorder(right, y), 1);
  EXPECT_EQ(g.grid.HitTestColumnBorder(right, y + g.grid.GetRowHeight(0)), -1);
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(right, y));
  // Letting go 5 pixels right of the column's left edge asks for a width of 5, which is raised to
  // the minimum. The next drag must therefore start at left + kMinColumnWidth, where the border
  // now is.
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(left + 5, y));
  EXPECT_EQ(g.grid.GetColumnWidth(1), kMinColumnWidth);
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(left + kMinColumnWidth, y));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(left + 80, y));
  EXPECT_EQ(g.grid.GetColumnWidth(1), 80);
  // A click on a column title selects the column.
  const QPoint title(left + 80 + g.grid.GetColumnWidth(2) / 2, y);
  QTest::mouseClick(vp, Qt::LeftButton, {}, title);
  int c1, r1, c2, r2;
  g.grid.GetSelection(&c1, &r1, &c2, &r2);
  EXPECT_EQ((std::array<int, 4>{c1, r1, c2, r2}), (std::array<int, 4>{2, 1, 2, 3}));
  // A drag from a data cell selects the rectangle up to the pointer; Shift extends a click.
  const int rowY = g.grid.GetRowHeight(0) + g.grid.GetRowHeight(1) / 2;
  // Column 1 is 80 pixels wide by now, so left + 40 is its middle and left + 90 lies 10 pixels
  // inside column 2; two row heights below row 1 is row 3.
  const QPoint cell11(left + 40, rowY), cell32(left + 80 + 10, rowY + 2 * g.grid.GetRowHeight(1));
  QTest::mousePress(vp, Qt::LeftButton, {}, cell11);
  // The move is built by hand so that it reports the left button as held while no button changes,
  // as in a real drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(cell32), vp->mapToGlobal(QPointF(cell32)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &move);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, cell32);
  g.grid.GetSelection(&c1, &r1, &c2, &r2);
  EXPECT_EQ((std::array<int, 4>{c1, r1, c2, r2}), (std::array<int, 4>{1, 1, 2, 3}));
  EXPECT_EQ(g.grid.currentRow(), 1);
  // The anchor is still (1, 1) after the drag, so a Shift click in row 2 shrinks the selection
  // from three rows to two.
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(left + 80 + 10, rowY + g.grid.GetRowHeight(1)));
  g.grid.GetSelection(&c1, &r1, &c2, &r2);
  EXPECT_EQ((std::array<int, 4>{c1, r1, c2, r2}), (std::array<int, 4>{1, 1, 2, 2}));
}

// Counts pixels whose colour differs beyond a small tolerance.
int differingPixels(const QImage& a, const QImage& b) {
  // Images of different size cannot be compared point by point; the result is one more than the
  // pixel count, above any limit that is a fraction of it.
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 48) ++n;
    }
  return n;
}

TEST(GridPaint, FourBySixWithEditableColumnSelectionAndDots) {
  Grid g;
  g.grid.resize(680, 110);
  const char* titles[] = {"WaveLength", "Calib", "Intensity", "Reference", "Result"};
  for (int c = 1; c < 6; ++c) g.grid.SetCellText(0, c, titles[c - 1]);
  for (int r = 1; r < 4; ++r) {
    g.grid.SetCellText(r, 0, std::to_string(r).c_str());
    for (int c = 1; c < 6; ++c) g.grid.SetCellText(r, c, std::to_string(380 + r * c).c_str());
  }
  g.grid.SetCellText(2, 4, "123456789012345");
  g.grid.SetColumnEditable(-1, 3, 1);
  g.grid.SetSelection(1, 1, 5, 3);
  g.grid.SetSelection(2, 2, 3, 3);
  g.grid.show();
  const QImage shot = g.grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  shot.save("/tmp/orvex_grid_4x6.png");
  // Dots instead of the too wide number: the cell has dark pixels but no digit shapes can
  // be checked cheaply; the golden image holds the look.
  const QImage golden(QStringLiteral(ORVEX_TABLE_GOLDEN "grid_4x6.png"));
  // The reference is written just when it could not be loaded and the variable is set; the test
  // then skips, as comparing a picture with itself proves nothing.
  if (golden.isNull() && std::getenv("ORVEX_WRITE_GOLDEN")) {
    shot.save(QStringLiteral(ORVEX_TABLE_GOLDEN "grid_4x6.png"));
    GTEST_SKIP() << "golden written";
  }
  ASSERT_FALSE(golden.isNull());
  // Fewer than 2 percent of the pixels may differ, for example fewer than 200 of 10000, which
  // leaves room for small differences in font rendering.
  EXPECT_LT(differingPixels(shot, golden.convertToFormat(QImage::Format_RGB32)), shot.width() * shot.height() / 50);
}

// The rows and columns of a cell's dark (text) pixels in a rendering of the grid.
struct Ink {
  // The start values form an empty box, so the first dark pixel sets all four. Without one, bottom
  // stays less than top and height gives 0.
  int top = 1 << 20, bottom = -1, left = 1 << 20, right = -1;
  int height() const { return bottom < top ? 0 : bottom - top + 1; }
  int width() const { return right < left ? 0 : right - left + 1; }
};
// The cell's corner is the sum of the widths and heights before it, which holds while the grid is
// not scrolled.
Ink inkOf(CGridWnd& grid, int row, int column) {
  const QImage shot = grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int x0 = 0, y0 = 0;
  for (int c = 0; c < column; ++c) x0 += grid.GetColumnWidth(c);
  for (int r = 0; r < row; ++r) y0 += grid.GetRowHeight(r);
  Ink ink;
  // Inside the cell's frame: 2 pixels off each edge.
  for (int y = y0 + 2; y < y0 + grid.GetRowHeight(row) - 2 && y < shot.height(); ++y)
    for (int x = x0 + 2; x < x0 + grid.GetColumnWidth(column) - 2 && x < shot.width(); ++x) {
      const QColor p = shot.pixelColor(x, y);
      if (p.red() + p.green() + p.blue() >= 300) continue;
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
    }
  return ink;
}

TEST(GridPaint, DotsUntilTheColumnIsWidened) {
  Grid g;
  g.grid.resize(900, 110);
  g.grid.SetCellText(2, 4, "123456789012345");
  g.grid.SetCellText(1, 4, "42");
  g.grid.show();
  const Ink dots = inkOf(g.grid, 2, 4), digits = inkOf(g.grid, 1, 4);
  // A row of dots across the whole cell, lower than the digits of a number that fits.
  ASSERT_GT(dots.width(), 0);
  ASSERT_GT(digits.height(), 4);
  EXPECT_LE(dots.height(), 3);
  EXPECT_GE(dots.width(), g.grid.GetColumnWidth(4) - 8);
  g.grid.SetColumnWidth(4, 400);
  const Ink wide = inkOf(g.grid, 2, 4);
  EXPECT_EQ(wide.height(), digits.height());  // the number itself, right-aligned
  // Dots across 400 pixels would have to reach at least 392 by the measure used above, so a width
  // below 390 shows that they are gone.
  EXPECT_LT(wide.width(), 390);
}

}  // namespace
