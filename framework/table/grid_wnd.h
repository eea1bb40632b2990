// The grid control of the data table: R x C text cells with a title row (row 0) and a
// row-number column (column 0), per-cell alignment, colours and edit flag, a current cell
// with a focus frame, a rectangular selection, editing in place, column resizing with the
// mouse, scrolling by whole rows and columns, and tab-separated copy, cut and paste through
// the clipboard. It paints itself; it is not a list or table widget of the toolkit.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QLineEdit>
#include <functional>
#include <string>
#include <vector>

#include "orvex/wintypes.h"

namespace orvex::framework {

class CGridWnd;

// Text alignments of a cell.
constexpr int kAlignLeft = 0;
constexpr int kAlignRight = 2;
constexpr int kAlignCentre = 6;

// Indexes of the grid's brush list at creation.
constexpr int kBrushFixed = 0;
constexpr int kBrushEditable = 1;
constexpr int kBrushSelected = 2;
constexpr int kBrushReadOnly = 3;

// The system colours the grid draws with.
constexpr COLORREF kColourFace = RGB(212, 208, 200);
constexpr COLORREF kColourWindow = RGB(255, 255, 255);
constexpr COLORREF kColourHighlight = RGB(10, 36, 106);
constexpr COLORREF kColourText = RGB(0, 0, 0);
constexpr COLORREF kColourHighlightText = RGB(255, 255, 255);
constexpr COLORREF kColourShadow = RGB(128, 128, 128);

// The smallest width a column can be dragged to.
constexpr int kMinColumnWidth = 25;

struct GridCell {
  int align = kAlignRight;
  std::string text;  // empty: no text
  COLORREF textColour = kColourText;
  int brush = kBrushReadOnly;
  int reserved = 0;
  int editable = 0;
};

// The one-line edit control that edits the current cell. Enter ends the edit keeping the
// text, Esc throws it away; the control grows by two characters when the text nears its
// right edge.
class CPageEdit : public QLineEdit {
 public:
  explicit CPageEdit(CGridWnd* grid);
  int averageCharWidth() const { return averageCharWidth_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  CGridWnd* grid_;
  int averageCharWidth_ = 0;
};

class CGridWnd : public QAbstractScrollArea {
 public:
  CGridWnd(int rows, int columns, QWidget* parent = nullptr);
  ~CGridWnd() override;

  // Size and cells.
  int GetRowCount() const { return rows_; }
  int GetColumnCount() const { return columns_; }
  int CellIndex(int row, int column) const;
  void IndexToCell(int index, int* row, int* column) const;
  GridCell* GetCell(int row, int column);
  const GridCell* GetCell(int row, int column) const;
  GridCell* GetCellAt(int index);

  BOOL SetCellText(int row, int column, const char* text);
  BOOL GetCellText(int row, int column, char* buffer, int size) const;
  // The cell's text, null for none.
  const char* GetCellData(int row, int column) const;

  COLORREF GetBrushColor(int brushIndex) const;
  COLORREF GetCellBkColor(int row, int column) const;
  int SetCellBkColor(int row, int column, COLORREF colour);
  COLORREF GetCellTextColor(int row, int column) const;
  BOOL SetCellTextColor(int row, int column, COLORREF colour);
  BOOL SetCellAlign(int row, int column, int align);
  int GetCellAlign(int row, int column) const;
  const QFont& GetFont() const { return font_; }

  // With row < 0: the edit flag of every cell of the column (every column when column < 0).
  int SetColumnEditable(int row, int column, int editable);
  int GetCellEditable(int row, int column) const;

  int GetRowHeight(int row) const { return rowHeights_[row]; }
  int GetColumnWidth(int column) const { return columnWidths_[column]; }
  void SetColumnWidth(int column, int width);
  int GetTotalSize(int* width, int* height) const;

  // Selection corners; a selection is stored only when all four lie inside the data cells.
  int SetSelection(int column1, int row1, int column2, int row2);
  int GetSelection(int* column1, int* row1, int* column2, int* row2) const;
  int ClearSelection();
  int currentRow() const { return currentRow_; }
  int currentColumn() const { return currentColumn_; }
  int firstVisibleRow() const { return firstRow_; }
  int firstVisibleColumn() const { return firstColumn_; }
  int rowPage() const { return rowPage_; }
  int columnPage() const { return columnPage_; }

  // The cell under a point of the viewport; FALSE (both -1) beyond the last.
  BOOL CellFromPoint(int* row, int* column, const QPoint& point) const;
  // The column whose right border lies within 1 pixel of x when y is in the title row.
  int HitTestColumnBorder(int x, int y) const;

  BOOL MoveCurrent(BOOL vertical, BOOL oneStep, BOOL forward, BOOL extend);
  // Opens the edit control on the current cell when it is editable; first, when not 0, is
  // typed into it.
  bool BeginEdit(QChar first = QChar());
  BOOL EndEdit(BOOL accept);
  bool isEditing() const;
  CPageEdit* editor() const { return edit_; }

  // Clipboard: copy (and cut) the selection; paste from the current cell.
  BOOL CopySelection(BOOL cut);
  BOOL PasteText(BOOL emptyClipboard);
  BOOL OnCopy() { return CopySelection(FALSE); }
  BOOL OnCut();
  BOOL OnPaste() { return PasteText(FALSE); }
  // The clipboard text the copy of the selection gives (tabs, rows ended by CR LF).
  std::string SelectionText() const;
  // Pastes text as PasteText does with the clipboard's text.
  BOOL PasteFrom(const std::string& text);

  int RecalcScrollBars();
  BOOL Paint();

  // Called when the operator changes a cell's text (edit, paste, cut, clear); the table
  // window uses it to know which values to write back.
  std::function<void(int row, int column)> onCellEdited;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  friend class CPageEdit;
  bool inData(int row, int column) const;
  void recolour(int column1, int row1, int column2, int row2, bool selected);
  QRect cellRect(int row, int column) const;  // viewport coordinates; empty when hidden
  void drawCell(class QPainter& painter, int row, int column, const QRect& rect) const;
  void drawCellText(QPainter& painter, int row, int column, QRect rect) const;
  void drawRaised(QPainter& painter, const QRect& rect) const;
  void scrollTo(bool vertical, int first);
  void edited(int row, int column);
  int visibleFit(bool vertical) const;

  int rows_;
  int columns_;
  std::vector<GridCell> cells_;
  std::vector<int> rowHeights_;
  std::vector<int> columnWidths_;
  std::vector<COLORREF> brushes_;
  QFont font_;
  CPageEdit* edit_ = nullptr;

  int currentRow_ = 1, currentColumn_ = 1;
  int previousRow_ = 1, previousColumn_ = 1;
  int anchorRow_ = 1, anchorColumn_ = 1;  // the selection corner that stays under Shift
  int selColumn1_ = 0, selRow1_ = 0, selColumn2_ = 0, selRow2_ = 0;
  bool hasSelection_ = false;
  int firstColumn_ = 0, firstRow_ = 0;
  int columnPage_ = 1, rowPage_ = 1;
  int resizeColumn_ = -1, resizeLeft_ = 0;
  bool dragging_ = false;
  bool settingScroll_ = false;
};

}  // namespace orvex::framework
