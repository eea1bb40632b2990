// A report list that draws whole rows itself (a delegate over a Qt item view): the
// selection spans every column, each row has its own text colour, grid lines separate rows
// and columns, texts too wide for their column end in "..." (left-aligned then), and the
// header (CFixedHeader) can be neither resized nor clicked. Ctrl with the up or down arrow
// is swallowed; a double-click posts kListDoubleClick to the parent window with the key
// flags and the position in the parent's coordinates (x low word, y high word).
#pragma once

#include <QColor>
#include <QHeaderView>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "orvex/wintypes.h"

class QFontMetrics;

namespace orvex::framework {

constexpr UINT kListDoubleClick = 2128;

class CFixedHeader : public QHeaderView {
 public:
  explicit CFixedHeader(QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  bool viewportEvent(QEvent* e) override;
};

class CListViewEx : public QTreeWidget {
 public:
  explicit CListViewEx(QWidget* parent);
  ~CListViewEx() override;

  int AddRowTextColor(COLORREF colour, BOOL reset);
  COLORREF GetRowTextColor(int row) const;
  // The colour of an existing row; 0 for a row without one.
  BOOL SetRowTextColor(int row, COLORREF colour);
  // While set, column 0 is drawn in black whatever the row's colour.
  void SetFirstColumnBlack(BOOL on) { firstColumnBlack_ = on != 0; }
  bool FirstColumnBlack() const { return firstColumnBlack_; }
  void RemoveRowTextColor(int row);
  int GetFirstSelectedRow(BOOL visibleOnly) const;
  BOOL GetSelectionFlags(BOOL visibleOnly, int* flags, int count) const;
  // The text itself when it fits (with the offset) in width; else cut character by
  // character from the end (at least one character stays) until it fits with "...".
  static std::string ShortenText(const QFontMetrics& metrics, const std::string& text, int width, int offset);

  // The list's report operations.
  int InsertColumn(int column, const std::string& title, int width, Qt::Alignment align = Qt::AlignLeft);
  BOOL SetColumnTitle(int column, const std::string& title);
  // Every column as wide as its title and its cells need, and at least its minimum.
  void FitColumnsToText(const std::vector<int>& minimum);
  std::string ColumnTitle(int column) const;
  int ColumnCount() const { return columnCount(); }
  BOOL DeleteAllColumns();
  int InsertRow(int row, const std::string& text);
  BOOL SetItemText(int row, int column, const std::string& text);
  std::string ItemText(int row, int column) const;
  int RowCount() const { return topLevelItemCount(); }
  BOOL DeleteAllRows();
  // The list shows its selection while it has no focus too (the default).
  void SetShowSelectionAlways(bool on) { showSelectionAlways_ = on; }
  bool ShowSelectionAlways() const { return showSelectionAlways_; }
  // Whether a selected (or focused) row shows it: every row here; a list of its own may keep
  // some rows looking unselected.
  virtual bool ShowsSelection(int row) const { return true; }
  // The line under a row: the button-face colour here.
  virtual QColor RowLineColour(int row) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  std::vector<COLORREF> rowColours_;
  bool showSelectionAlways_ = true;
  bool firstColumnBlack_ = false;
};

}  // namespace orvex::framework
