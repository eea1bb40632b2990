// The DAZU result table of a multi-measurement: a row of standards, one row per measured
// point with the LED result items as columns (their titles and cells are the result view's
// texts), and the AVG, MAX, MIN and STDEV rows. A double-click opens the LED graph dialog.
#pragma once

#include <QWidget>

class QPainter;
#include <array>
#include <string>
#include <vector>

#include "framework/compare/list_view_ex.h"

namespace orvex::dazu {

class CDazuResults;
class CIVILView;

// The table's list draws its rows as the report list does (texts cut with "...", column 0
// at offset 4 and 2 pixels in, the others at 12 and 6 pixels in, button-face grid lines),
// but a selection shows only on the point rows (from row 1 up to the fifth row from the
// end; the standard and statistics rows never look selected), and the line under row 0 is
// black.
class CIVILListViewEx : public framework::CListViewEx {
 public:
  using CListViewEx::CListViewEx;
  // Rows 1 up to the fifth from the end (the points) show their selection and focus.
  bool ShowsSelection(int row) const override { return row >= 1 && row <= RowCount() - 5; }
  QColor RowLineColour(int row) const override;
};

// The values a statistics cell reads from a cell text: the mark "* " dropped; one value,
// x and y split at a tab or blank, or 15 / 7 blank-separated values (missing ones 0).
std::vector<double> TableCellValues(const std::string& text, int kind);

class CIVILGridView : public QWidget {
 public:
  CIVILGridView(CDazuResults& results, QWidget* parent = nullptr);
  ~CIVILGridView() override;

  int InitColumnWidths(int ignored = 0);
  BOOL CreateList(int arg = 0);
  BOOL ClearList();
  int InsertColumns();
  int AddNewRows();
  int UpdateValues();
  int DestroyList();
  // The table printed into a rectangle of a page: header 4 text heights, rows 2, columns by
  // their kinds; rows that would end below the rectangle are left out. 0 without a painter.
  BOOL Print(QPainter* painter, const RECT* rect);

  CIVILListViewEx* m_pList = nullptr;
  std::vector<int> m_aColumnWidth;
  int m_nValueColumns = 0;
  int m_nIndex = 0;
  std::array<int, 20> m_aColumnKind{};
  // The 20 table items (the module's for a live set, the set's own for a loaded file).
  std::array<int, 20> Items() const;
  // Whether an item gives a column.
  bool HasColumn(int item) const;
  // The window message the list posts (kListDoubleClick opens the LED graph dialog).
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  CIVILView* partner() const;
  CDazuResults& results_;
  HWND hwnd_ = 0;
};

}  // namespace orvex::dazu
