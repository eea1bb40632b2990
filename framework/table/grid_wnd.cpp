/*
 * Draws and operates an editable cell grid on a plain scroll area. The cells lie in one row-major
 * vector, with row 0 and column 0 as titles that stay put while the data scrolls. Keys and mouse
 * move the current cell, the anchor and the stored selection; selecting writes colours into the
 * cells, and painting reads them back. Scroll positions go through the scroll bars, whose
 * scrollContentsBy sets firstRow_ and firstColumn_. A pending edit belongs to the current cell, so
 * it must end before that cell changes or the view scrolls. Edits, pastes and clears report
 * changed cells through onCellEdited; the plain setters do not.
 */
#include "framework/table/grid_wnd.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstring>

namespace orvex::framework {

namespace {

// A COLORREF keeps red in its lowest byte and blue in its third, the reverse of the usual
// 0xRRGGBB, so the bytes are taken apart one by one.
QColor qcolour(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

constexpr int kEditMaxChars = 255;

}  // namespace

// ---------------------------------------------------------------------------------------
// CPageEdit

CPageEdit::CPageEdit(CGridWnd* grid) : QLineEdit(grid->viewport()), grid_(grid) {
  // The viewport is the parent, so the editor's geometry uses the same coordinates as cellRect,
  // and Qt deletes the editor together with the grid.
  setFrame(true);
  hide();
}

void CPageEdit::keyPressEvent(QKeyEvent* event) {
  // Enter and Esc must not reach QLineEdit: EndEdit hides and clears this control, so nothing is
  // left here to process.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    grid_->EndEdit(TRUE);
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    grid_->EndEdit(FALSE);
    return;
  }
  QLineEdit::keyPressEvent(event);
  const QString t = text();
  // An empty text would make the average below divide by zero.
  if (t.isEmpty()) return;
  const int textWidth = QFontMetrics(font()).horizontalAdvance(t);
  // Mean width of the characters now in the field. Ten characters 60 pixels wide give 6, and the
  // control then widens by 12 once 60 + 12 reaches its inner width.
  averageCharWidth_ = std::max(1, textWidth / static_cast<int>(t.size()));
  if (textWidth + 2 * averageCharWidth_ >= contentsRect().width())
    resize(width() + 2 * averageCharWidth_, height());
}

void CPageEdit::showEvent(QShowEvent* event) {
  QLineEdit::showEvent(event);
  // Showing the editor is enough to send the keyboard to it, so BeginEdit does not set the focus
  // itself.
  setFocus();
}

// ---------------------------------------------------------------------------------------
// CGridWnd

CGridWnd::CGridWnd(int rows, int columns, QWidget* parent)
    : QAbstractScrollArea(parent),
      rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)),
      cells_(static_cast<size_t>(rows_) * columns_),
      rowHeights_(rows_),
      columnWidths_(columns_),
      brushes_{kColourFace, kColourWindow, kColourHighlight, kColourFace} {
  // Both counts are at least 1 by now, so the title row and column exist and rowHeights_[0] and
  // columnWidths_[0] can be read without a check elsewhere. The order of brushes_ must match the
  // kBrush indexes.
  font_ = QFont(QStringLiteral("Verdana"));
  font_.setPointSize(8);
  font_.setWeight(QFont::Normal);
  const QFontMetrics metrics(font_);
  const int rowHeight = metrics.height() * 3 / 2;
  const int columnWidth = 5 * metrics.maxWidth();
  std::fill(rowHeights_.begin(), rowHeights_.end(), rowHeight);
  std::fill(columnWidths_.begin(), columnWidths_.end(), columnWidth);
  // Title cells are centred; data cells keep the right alignment that GridCell starts with.
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c)
      if (r == 0 || c == 0) GetCell(r, c)->align = kAlignCentre;
  edit_ = new CPageEdit(this);
  edit_->setFont(font_);
  edit_->setMaxLength(kEditMaxChars);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  // Needs the row heights and column widths filled in above, as the pages and scroll ranges come
  // from them.
  RecalcScrollBars();
}

CGridWnd::~CGridWnd() = default;

// Row-major position, or -1 outside the grid. With 4 columns, row 2 column 3 gives 2 * 4 + 3 = 11.
int CGridWnd::CellIndex(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return -1;
  return row * columns_ + column;
}

// The inverse of CellIndex: with 4 columns, 11 gives row 2 and column 3. An index outside the grid
// gives -1 for both, and either pointer may be null.
void CGridWnd::IndexToCell(int index, int* row, int* column) const {
  const bool inside = index >= 0 && index < rows_ * columns_;
  if (row) *row = inside ? index / columns_ : -1;
  if (column) *column = inside ? index % columns_ : -1;
}

GridCell* CGridWnd::GetCell(int row, int column) {
  const int index = CellIndex(row, column);
  return index < 0 ? nullptr : &cells_[index];
}

const GridCell* CGridWnd::GetCell(int row, int column) const {
  const int index = CellIndex(row, column);
  return index < 0 ? nullptr : &cells_[index];
}

GridCell* CGridWnd::GetCellAt(int index) {
  return index < 0 || index >= rows_ * columns_ ? nullptr : &cells_[index];
}

// Neither repaints nor calls onCellEdited, so values loaded by the program are not reported as the
// operator's changes. A null text is refused and the old one stays.
BOOL CGridWnd::SetCellText(int row, int column, const char* text) {
  GridCell* cell = GetCell(row, column);
  if (!cell || !text) return FALSE;
  cell->text = text;
  return TRUE;
}

BOOL CGridWnd::GetCellText(int row, int column, char* buffer, int size) const {
  if (!buffer || size <= 0) return FALSE;
  // Cleared before the cell is looked up, so the buffer holds an empty string even when the cell
  // is missing or has no text. It also supplies the terminator: size 4 and text "12345" give
  // "123".
  std::memset(buffer, 0, size);
  const GridCell* cell = GetCell(row, column);
  if (!cell || cell->text.empty()) return FALSE;
  const size_t n = std::min(cell->text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, cell->text.data(), n);
  return TRUE;
}

// The pointer leads into the cell's own string, so it holds only until that text is next changed.
const char* CGridWnd::GetCellData(int row, int column) const {
  const GridCell* cell = GetCell(row, column);
  return cell && !cell->text.empty() ? cell->text.c_str() : nullptr;
}

COLORREF CGridWnd::GetBrushColor(int brushIndex) const {
  if (brushIndex < 0 || brushIndex >= static_cast<int>(brushes_.size())) return kColourWindow;
  return brushes_[brushIndex];
}

COLORREF CGridWnd::GetCellBkColor(int row, int column) const {
  const GridCell* cell = GetCell(row, column);
  return cell ? GetBrushColor(cell->brush) : kColourWindow;
}

// Brushes are shared by colour and added at the end when new; none is removed, so indexes held by
// other cells stay valid. The search takes the first match: kColourFace, listed at 0 and 3, gives
// 0. Returns the index, or -1 outside the grid.
int CGridWnd::SetCellBkColor(int row, int column, COLORREF colour) {
  GridCell* cell = GetCell(row, column);
  if (!cell) return -1;
  auto it = std::find(brushes_.begin(), brushes_.end(), colour);
  if (it == brushes_.end()) it = brushes_.insert(brushes_.end(), colour);
  cell->brush = static_cast<int>(it - brushes_.begin());
  return cell->brush;
}

COLORREF CGridWnd::GetCellTextColor(int row, int column) const {
  const GridCell* cell = GetCell(row, column);
  return cell ? cell->textColour : kColourText;
}

BOOL CGridWnd::SetCellTextColor(int row, int column, COLORREF colour) {
  GridCell* cell = GetCell(row, column);
  if (!cell) return FALSE;
  cell->textColour = colour;
  return TRUE;
}

BOOL CGridWnd::SetCellAlign(int row, int column, int align) {
  GridCell* cell = GetCell(row, column);
  if (!cell) return FALSE;
  cell->align = align;
  return TRUE;
}

int CGridWnd::GetCellAlign(int row, int column) const {
  const GridCell* cell = GetCell(row, column);
  return cell ? cell->align : -1;
}

int CGridWnd::SetColumnEditable(int row, int column, int editable) {
  if (row >= 0) return 1;
  // Only the flag changes here; the background follows it when recolour next deselects the cell.
  // Title cells get the flag too, but BeginEdit and PasteFrom refuse them through inData.
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c)
      if (column < 0 || c == column) cells_[r * columns_ + c].editable = editable;
  return 1;
}

int CGridWnd::GetCellEditable(int row, int column) const {
  const GridCell* cell = GetCell(row, column);
  return cell ? cell->editable : 0;
}

void CGridWnd::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= columns_) return;
  // Width 0 hides the column: its cellRect is empty, it is not drawn, and mousePressEvent will not
  // start dragging it.
  columnWidths_[column] = std::max(width, 0);
  RecalcScrollBars();
  viewport()->update();
}

int CGridWnd::GetTotalSize(int* width, int* height) const {
  int w = 0, h = 0;
  for (int x : columnWidths_) w += x;
  for (int y : rowHeights_) h += y;
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}

// Data cells start at 1 in both directions, so the title row and column are outside.
bool CGridWnd::inData(int row, int column) const {
  return row >= 1 && row < rows_ && column >= 1 && column < columns_;
}

void CGridWnd::recolour(int column1, int row1, int column2, int row2, bool selected) {
  // Clamped to the data cells, so title cells keep their look and corners of 0 or past the end do
  // no harm to the indexing.
  for (int r = std::max(row1, 1); r <= std::min(row2, rows_ - 1); ++r)
    for (int c = std::max(column1, 1); c <= std::min(column2, columns_ - 1); ++c) {
      GridCell& cell = cells_[r * columns_ + c];
      // A cell's earlier colours are not remembered. Deselecting gives black text and the brush
      // for its edit flag, which replaces colours set through SetCellTextColor or SetCellBkColor.
      cell.textColour = selected ? kColourHighlightText : kColourText;
      cell.brush = selected ? kBrushSelected : (cell.editable ? kBrushEditable : kBrushReadOnly);
    }
}

int CGridWnd::SetSelection(int column1, int row1, int column2, int row2) {
  // Corners may come in either order, as when dragging up or left from the anchor; the stored ones
  // are kept ascending because the loops over the selection rely on it.
  if (column1 > column2) std::swap(column1, column2);
  if (row1 > row2) std::swap(row1, row2);
  // The old area is reset before the new one is coloured. The other way round, cells in both areas
  // would lose their highlight.
  if (hasSelection_) recolour(selColumn1_, selRow1_, selColumn2_, selRow2_, false);
  recolour(column1, row1, column2, row2, true);
  if (inData(row1, column1) && inData(row2, column2)) {
    selColumn1_ = column1;
    selRow1_ = row1;
    selColumn2_ = column2;
    selRow2_ = row2;
    hasSelection_ = true;
    viewport()->update();
  }
  return 1;
}

// Before a first selection is stored all four values are 0, which is a title cell and so cannot be
// mistaken for a real selection.
int CGridWnd::GetSelection(int* column1, int* row1, int* column2, int* row2) const {
  if (column1) *column1 = selColumn1_;
  if (row1) *row1 = selRow1_;
  if (column2) *column2 = selColumn2_;
  if (row2) *row2 = selRow2_;
  return 1;
}

int CGridWnd::ClearSelection() {
  if (!hasSelection_) return 1;
  // Stored corners lie inside the data cells, so they index cells_ directly. Edit flags are not
  // looked at here; CopySelection checks them before a cut. Empty cells are passed over so that
  // they are not reported as changed.
  for (int r = selRow1_; r <= selRow2_; ++r)
    for (int c = selColumn1_; c <= selColumn2_; ++c)
      if (!cells_[r * columns_ + c].text.empty()) {
        cells_[r * columns_ + c].text.clear();
        edited(r, c);
      }
  viewport()->update();
  return 1;
}

void CGridWnd::edited(int row, int column) {
  // Calling an empty std::function throws, so a grid without a listener must be caught here.
  if (onCellEdited) onCellEdited(row, column);
}

// ---------------------------------------------------------------------------------------
// Geometry and scrolling

QRect CGridWnd::cellRect(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return {};
  // firstRow_ and firstColumn_ count the data rows and columns scrolled away. With firstRow_ 2,
  // rows 1 and 2 are hidden and row 3 stands right below the title row.
  if ((row > 0 && row <= firstRow_) || (column > 0 && column <= firstColumn_)) return {};
  int x = 0, y = 0;
  if (column > 0) {
    // The fixed column comes first, then the columns from the first visible one. With widths 40,
    // 50, 60, 70 and firstColumn_ 1, column 3 starts at 40 + 60 = 100. The viewport's far edge is
    // not considered, so a cell beyond it still gets a rectangle.
    x = columnWidths_[0];
    for (int c = firstColumn_ + 1; c < column; ++c) x += columnWidths_[c];
  }
  if (row > 0) {
    y = rowHeights_[0];
    for (int r = firstRow_ + 1; r < row; ++r) y += rowHeights_[r];
  }
  return QRect(x, y, columnWidths_[column], rowHeights_[row]);
}

BOOL CGridWnd::CellFromPoint(int* row, int* column, const QPoint& point) const {
  int r = -1, c = -1;
  int x = columnWidths_[0];
  if (point.x() >= 0 && point.x() < x) c = 0;
  // Walks the same layout as cellRect. The loop does not run when the fixed column was hit, and
  // since ranges exclude their right end, a border pixel belongs to one column and a column of
  // width 0 is not found.
  for (int i = firstColumn_ + 1; c < 0 && i < columns_; ++i) {
    if (point.x() >= x && point.x() < x + columnWidths_[i]) c = i;
    x += columnWidths_[i];
  }
  int y = rowHeights_[0];
  if (point.y() >= 0 && point.y() < y) r = 0;
  for (int i = firstRow_ + 1; r < 0 && i < rows_; ++i) {
    if (point.y() >= y && point.y() < y + rowHeights_[i]) r = i;
    y += rowHeights_[i];
  }
  // A hit needs both a row and a column; a miss in one direction clears the other as well.
  if (r < 0 || c < 0) r = c = -1;
  if (row) *row = r;
  if (column) *column = c;
  return r >= 0;
}

int CGridWnd::HitTestColumnBorder(int x, int y) const {
  if (y < 0 || y >= rowHeights_[0] || x <= 2) return -1;
  int right = columnWidths_[0];
  if (std::abs(x - right) <= 1) return 0;
  // The first match wins, so when a column of width 0 shares its border with the one before it,
  // the earlier column is returned.
  for (int c = firstColumn_ + 1; c < columns_; ++c) {
    right += columnWidths_[c];
    if (std::abs(x - right) <= 1) return c;
    // Borders only move right from here, so none further on can be within a pixel of x.
    if (right > x + 1) break;
  }
  return -1;
}

int CGridWnd::visibleFit(bool vertical) const {
  const std::vector<int>& sizes = vertical ? rowHeights_ : columnWidths_;
  const int first = vertical ? firstRow_ : firstColumn_;
  const int count = vertical ? rows_ : columns_;
  const int space = (vertical ? viewport()->height() : viewport()->width()) - sizes[0];
  int used = 0, n = 0;
  // Counts whole rows or columns that fit beside the fixed one: 200 pixels and heights of 60 give
  // 3.
  for (int i = first + 1; i < count && used + sizes[i] <= space; ++i, ++n) used += sizes[i];
  // At least 1, so that a page step moves even when not a single row or column fits.
  return std::max(n, 1);
}

int CGridWnd::RecalcScrollBars() {
  // Changing a bar's policy can resize the viewport, and resizeEvent calls back into this method;
  // the flag stops that recursion.
  if (settingScroll_) return 1;
  settingScroll_ = true;
  columnPage_ = visibleFit(false);
  rowPage_ = visibleFit(true);
  // A bar shows when its first visible row (column) is not the first or not all fit.
  int width = 0, height = 0;
  GetTotalSize(&width, &height);
  // Measured from the whole widget less its frame, not from the viewport, which shrinks when bars
  // are shown and would make the decision depend on its own result.
  const QSize area = size() - QSize(2 * frameWidth(), 2 * frameWidth());
  setHorizontalScrollBarPolicy(firstColumn_ == 0 && width <= area.width() ? Qt::ScrollBarAlwaysOff
                                                                          : Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(firstRow_ == 0 && height <= area.height() ? Qt::ScrollBarAlwaysOff
                                                                       : Qt::ScrollBarAlwaysOn);
  QScrollBar* h = horizontalScrollBar();
  // At the largest value the last column stands next to the fixed one. With 10 columns the maximum
  // is 8, and column 9 is the first shown.
  h->setRange(0, std::max(columns_ - 2, 0));
  h->setPageStep(columnPage_);
  h->setSingleStep(1);
  h->setValue(firstColumn_);
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, std::max(rows_ - 2, 0));
  v->setPageStep(rowPage_);
  v->setSingleStep(1);
  v->setValue(firstRow_);
  settingScroll_ = false;
  return 1;
}

void CGridWnd::scrollTo(bool vertical, int first) {
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  // Setting the bar leads to scrollContentsBy, so the bar and the first visible index stay in
  // step.
  first = std::clamp(first, 0, std::max((vertical ? rows_ : columns_) - 2, 0));
  (vertical ? verticalScrollBar() : horizontalScrollBar())->setValue(first);
}

void CGridWnd::scrollContentsBy(int, int) {
  // The editor sits at fixed coordinates while the cells move beneath it, so its text is stored
  // before the view shifts.
  if (isEditing()) EndEdit(TRUE);
  firstColumn_ = horizontalScrollBar()->value();
  firstRow_ = verticalScrollBar()->value();
  columnPage_ = visibleFit(false);
  rowPage_ = visibleFit(true);
  // Everything is repainted instead of shifting the picture, because the title row and column stay
  // in place when the data moves.
  viewport()->update();
}

void CGridWnd::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (!isMinimized()) RecalcScrollBars();
}

// ---------------------------------------------------------------------------------------
// Painting

void CGridWnd::drawRaised(QPainter& painter, const QRect& r) const {
  painter.fillRect(r, qcolour(kColourFace));
  painter.setPen(qcolour(kColourWindow));
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  // The shadow comes after the light edges and takes the corners they share.
  painter.setPen(qcolour(kColourShadow));
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
}

void CGridWnd::drawCellText(QPainter& painter, int row, int column, QRect rect) const {
  const GridCell& cell = cells_[row * columns_ + column];
  if (cell.text.empty()) return;
  rect.adjust(1, 1, -1, -1);
  const QFontMetrics metrics(font_);
  QString text = QString::fromUtf8(cell.text.c_str());
  const bool fixed = row == 0 || column == 0;
  int textWidth = metrics.horizontalAdvance(text);
  // Data text that is too wide is replaced by dots, so no partial value is shown; title text is
  // just clipped. With 40 pixels and a dot 3 wide, 40 / 3 + 2 = 15 dots fill the cell past its
  // edge, and the clip trims them.
  if (!fixed && textWidth > rect.width()) {
    const int dot = std::max(1, metrics.horizontalAdvance(QLatin1Char('.')));
    text = QString(rect.width() / dot + 2, QLatin1Char('.'));
    textWidth = metrics.horizontalAdvance(text);
  }
  int x = rect.left() + 2;
  if (cell.align == kAlignRight) x = rect.right() - 2 - textWidth;
  else if (cell.align == kAlignCentre) x = rect.left() + (rect.width() - textWidth) / 2;
  // The clip and pen belong to this cell alone; without the restore they would carry over to the
  // next one drawn.
  painter.save();
  painter.setClipRect(rect);
  painter.setPen(qcolour(cell.textColour));
  painter.drawText(QPoint(x, rect.bottom() - 2 - metrics.descent()), text);
  painter.restore();
}

void CGridWnd::drawCell(QPainter& painter, int row, int column, const QRect& rect) const {
  if (row == 0 || column == 0) {
    drawRaised(painter, rect);
    // The corner cell shows no text, even when it has some.
    if (row == 0 && column == 0) return;
    // The titles of the current row and column get an inner frame, so the position can be read off
    // both edges.
    const bool current = (row == 0 && column == currentColumn_) || (column == 0 && row == currentRow_);
    if (current) {
      painter.setPen(qcolour(kColourShadow));
      painter.drawRect(rect.adjusted(1, 1, -2, -2));
    }
  } else {
    painter.fillRect(rect, qcolour(GetBrushColor(cells_[row * columns_ + column].brush)));
  }
  drawCellText(painter, row, column, rect);
}

void CGridWnd::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setFont(font_);
  const QRect update = event->rect();
  // Also covers the area right of and below the last cell, which nothing later paints.
  painter.fillRect(update, qcolour(kColourFace));
  const int width = viewport()->width(), height = viewport()->height();
  // Rows and columns that reach into the window: the fixed ones, then from the first
  // visible one on.
  auto visible = [](const std::vector<int>& sizes, int first, int limit) {
    // The fixed index 0 is in the list however far the view is scrolled. The last entry may be
    // only partly visible, since adding stops once the position has passed the limit.
    std::vector<int> out{0};
    int pos = sizes[0];
    for (int i = first + 1; i < static_cast<int>(sizes.size()) && pos < limit; ++i) {
      out.push_back(i);
      pos += sizes[i];
    }
    return out;
  };
  const std::vector<int> visibleRows = visible(rowHeights_, firstRow_, height);
  const std::vector<int> visibleColumns = visible(columnWidths_, firstColumn_, width);
  int lastRight = 0, lastBottom = 0;
  for (int r : visibleRows)
    for (int c : visibleColumns) {
      const QRect rect = cellRect(r, c);
      lastRight = std::max(lastRight, rect.right() + 1);
      lastBottom = std::max(lastBottom, rect.bottom() + 1);
      if (rect.intersects(update)) drawCell(painter, r, c, rect);
    }
  // Grid lines under each row and after each column of the data area.
  painter.setPen(qcolour(kColourShadow));
  // Lines are drawn after the cells, whose fills would cover them, and end at the last cell, not
  // at the window's edge.
  for (int r : visibleRows) {
    const QRect rect = cellRect(r, 0);
    painter.drawLine(0, rect.bottom(), lastRight - 1, rect.bottom());
  }
  for (int c : visibleColumns) {
    const QRect rect = cellRect(0, c);
    painter.drawLine(rect.right(), 0, rect.right(), lastBottom - 1);
  }
  if (!isEditing()) {
    const QRect rect = cellRect(currentRow_, currentColumn_);
    // Empty when the current cell is scrolled away, in which case no frame is drawn.
    if (!rect.isEmpty()) {
      painter.setPen(QPen(qcolour(kColourText), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(rect.adjusted(2, 2, -2, -2));
    }
  }
}

BOOL CGridWnd::Paint() {
  // Paints before returning, where update() would wait for the event loop.
  viewport()->repaint();
  return TRUE;
}

// ---------------------------------------------------------------------------------------
// Movement and keys

BOOL CGridWnd::MoveCurrent(BOOL vertical, BOOL oneStep, BOOL forward, BOOL extend) {
  const int step = oneStep ? 1 : (vertical ? rowPage_ : columnPage_);
  int targetRow = currentRow_, targetColumn = currentColumn_;
  (vertical ? targetRow : targetColumn) += forward ? step : -step;
  // Scroll so that the target comes into view.
  const int target = vertical ? targetRow : targetColumn;
  const int first = vertical ? firstRow_ : firstColumn_;
  if (!forward) {
    // Going back, the view scrolls only when the target is hidden. With first 10, a page of 5 and
    // row 12 current, the target 7 is hidden and the view goes to 5, which puts row 6 on top.
    if (target >= 1 && target <= first) scrollTo(vertical, first - (oneStep ? 1 : step));
  } else if (target < (vertical ? rows_ : columns_)) {
    const QRect rect = cellRect(targetRow, targetColumn);
    const int limit = vertical ? viewport()->height() : viewport()->width();
    if (rect.isEmpty() || (vertical ? rect.bottom() : rect.right()) >= limit)
      scrollTo(vertical, first + (oneStep ? 1 : step));
  }
  // There is no partial step: a page that would pass the first or last data cell leaves the
  // current cell where it is.
  if (!inData(targetRow, targetColumn)) return FALSE;
  // Must come before currentRow_ and currentColumn_ change, since EndEdit stores the text in the
  // current cell.
  if (isEditing()) EndEdit(TRUE);
  // A plain move takes the anchor along and selects one cell; an extending move keeps it, so the
  // selection spans from the anchor to the target.
  if (!extend) {
    anchorRow_ = targetRow;
    anchorColumn_ = targetColumn;
  }
  previousRow_ = currentRow_;
  previousColumn_ = currentColumn_;
  currentRow_ = targetRow;
  currentColumn_ = targetColumn;
  SetSelection(anchorColumn_, anchorRow_, targetColumn, targetRow);
  viewport()->update();
  return TRUE;
}

// isHidden reads the editor's own state, so an open edit counts even while the window around it is
// not shown. The null test covers calls made before the editor exists.
bool CGridWnd::isEditing() const { return edit_ && !edit_->isHidden(); }

bool CGridWnd::BeginEdit(QChar first) {
  GridCell* cell = GetCell(currentRow_, currentColumn_);
  if (!cell || !cell->editable || !inData(currentRow_, currentColumn_)) return false;
  const QRect rect = cellRect(currentRow_, currentColumn_);
  // The current cell may be scrolled away or have no width, leaving no place for the editor.
  if (rect.isEmpty()) return false;
  edit_->setFont(font_);
  // Without a character the cell's text is loaded for changing; with one, it replaces the text, so
  // typing 5 on a cell holding 12 starts with "5".
  edit_->setText(first.isNull() ? QString::fromUtf8(cell->text.c_str()) : QString(first));
  edit_->setGeometry(rect.adjusted(2, 2, -2, -2));
  // Takes the highlight off while editing; the stored corners stay as they were.
  if (hasSelection_) recolour(selColumn1_, selRow1_, selColumn2_, selRow2_, false);
  edit_->show();
  viewport()->update();
  return true;
}

BOOL CGridWnd::EndEdit(BOOL accept) {
  if (!isEditing()) return FALSE;
  // Hidden first, so the listener called through edited() already finds the editing over, and a
  // second EndEdit from there returns at once.
  edit_->hide();
  if (accept) {
    const std::string text = edit_->text().left(kEditMaxChars).toUtf8().toStdString();
    GridCell* cell = GetCell(currentRow_, currentColumn_);
    // Unchanged text is not reported, so opening a cell and pressing Enter does not mark it as
    // edited.
    if (cell && cell->text != text) {
      cell->text = text;
      edited(currentRow_, currentColumn_);
    }
  }
  edit_->clear();
  setFocus();
  viewport()->update();
  return TRUE;
}

void CGridWnd::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_PageUp: MoveCurrent(TRUE, FALSE, FALSE, shift); return;
    case Qt::Key_PageDown: MoveCurrent(TRUE, FALSE, TRUE, shift); return;
    // Home and End move by a page of columns here, not to the ends of the row.
    case Qt::Key_Home: MoveCurrent(FALSE, FALSE, FALSE, shift); return;
    case Qt::Key_End: MoveCurrent(FALSE, FALSE, TRUE, shift); return;
    case Qt::Key_Left: MoveCurrent(FALSE, TRUE, FALSE, shift); return;
    case Qt::Key_Up: MoveCurrent(TRUE, TRUE, FALSE, shift); return;
    case Qt::Key_Right:
      // On the last column there is nowhere to move, so the key scrolls the view one column on;
      // Down does the same on the last row.
      if (currentColumn_ < columns_ - 1) MoveCurrent(FALSE, TRUE, TRUE, shift);
      else scrollTo(false, firstColumn_ + 1);
      return;
    case Qt::Key_Down:
      if (currentRow_ < rows_ - 1) MoveCurrent(TRUE, TRUE, TRUE, shift);
      else scrollTo(true, firstRow_ + 1);
      return;
    case Qt::Key_F2: BeginEdit(); return;
    default: break;
  }
  if (ctrl && event->key() == Qt::Key_C) { OnCopy(); return; }
  if (ctrl && event->key() == Qt::Key_V) { OnPaste(); return; }
  if (ctrl && event->key() == Qt::Key_X) { OnCut(); return; }
  const QString text = event->text();
  if (!ctrl && !text.isEmpty() && text[0].isPrint()) {
    const QChar ch = text[0];
    // A letter, digit or full stop becomes the start of the new text. For another printable
    // character BeginEdit loads the old text and it is cleared right after, so the editor opens
    // empty. The isEditing test covers a cell that refuses editing.
    const bool passOn = ch.isLetterOrNumber() || ch == QLatin1Char('.');
    BeginEdit(passOn ? ch : QChar());
    if (!passOn && isEditing()) edit_->clear();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------
// Mouse

void CGridWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (isEditing()) EndEdit(TRUE);
  setFocus();
  const QPoint p = event->position().toPoint();
  // Borders are tested before cells, so grabbing one in the title row does not select the column.
  const int border = HitTestColumnBorder(p.x(), p.y());
  if (border >= 0 && columnWidths_[border] != 0) {
    resizeColumn_ = border;
    resizeLeft_ = cellRect(0, border).left();
    if (border > 0 && cellRect(0, border).isEmpty()) resizeColumn_ = -1;
    if (resizeColumn_ >= 0) return;
  }
  int r, c;
  if (!CellFromPoint(&r, &c, p)) return;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  previousRow_ = currentRow_;
  previousColumn_ = currentColumn_;
  // The corner selects all data cells, a title its column or row, Shift extends from the anchor,
  // and a plain click selects one cell and starts a drag.
  if (r == 0 && c == 0) SetSelection(1, 1, columns_ - 1, rows_ - 1);
  else if (r == 0) SetSelection(c, 1, c, rows_ - 1);
  else if (c == 0) SetSelection(1, r, columns_ - 1, r);
  else if (shift) SetSelection(anchorColumn_, anchorRow_, c, r);
  else {
    SetSelection(c, r, c, r);
    dragging_ = true;
  }
  // The current cell and anchor go to the selection's top left corner: clicking the title of
  // column 3 makes row 1, column 3 current. A Shift click in the data keeps both, so it can be
  // repeated from the same anchor.
  if (!(shift && r > 0 && c > 0)) {
    currentRow_ = anchorRow_ = selRow1_ ? selRow1_ : 1;
    currentColumn_ = anchorColumn_ = selColumn1_ ? selColumn1_ : 1;
  }
  viewport()->update();
}

void CGridWnd::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (resizeColumn_ >= 0) {
    const int distance = p.x() - resizeLeft_;
    // Positions that are too narrow or past the viewport leave the last width. With the left edge
    // at 100, x = 130 gives 30, while x = 120 would give 20 and is ignored.
    if (distance > kMinColumnWidth - 1 && p.x() <= viewport()->width()) {
      columnWidths_[resizeColumn_] = std::max(distance, kMinColumnWidth);
      viewport()->update();
    }
    return;
  }
  // Mouse tracking is on, so the cursor changes over a border without a button held.
  viewport()->setCursor(HitTestColumnBorder(p.x(), p.y()) >= 0 ? Qt::SizeHorCursor : Qt::ArrowCursor);
  if (dragging_) {
    int r, c;
    // Over the titles or outside the cells the last selection stays. The current cell remains at
    // the anchor during the drag.
    if (CellFromPoint(&r, &c, p) && inData(r, c)) SetSelection(anchorColumn_, anchorRow_, c, r);
  }
}

void CGridWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (resizeColumn_ >= 0) {
    // Here the width is raised to the minimum: released at x = 110 with the left edge at 100, the
    // column becomes 25 wide. The bars are brought up to date only now, once the width is final.
    columnWidths_[resizeColumn_] = std::max(event->position().toPoint().x() - resizeLeft_, kMinColumnWidth);
    resizeColumn_ = -1;
    RecalcScrollBars();
    viewport()->update();
  }
  dragging_ = false;
}

// ---------------------------------------------------------------------------------------
// Clipboard

std::string CGridWnd::SelectionText() const {
  std::string out;
  if (!hasSelection_) return out;
  for (int r = selRow1_; r <= selRow2_; ++r) {
    for (int c = selColumn1_; c <= selColumn2_; ++c) {
      // Tabs stand between cells and each row ends in CR LF, the last one too. Two rows of two
      // cells give "a\tb\r\nc\td\r\n".
      if (c > selColumn1_) out += '\t';
      out += cells_[r * columns_ + c].text;
    }
    out += "\r\n";
  }
  return out;
}

BOOL CGridWnd::CopySelection(BOOL cut) {
  // The whole selection is checked before anything changes, so a cut takes all or nothing. Empty
  // read-only cells do not block it, as there is nothing in them to remove.
  if (cut && hasSelection_) {
    for (int r = selRow1_; r <= selRow2_; ++r)
      for (int c = selColumn1_; c <= selColumn2_; ++c) {
        const GridCell& cell = cells_[r * columns_ + c];
        if (!cell.editable && !cell.text.empty()) return FALSE;
      }
  }
  const std::string text = SelectionText();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return FALSE;
  clipboard->clear();
  clipboard->setText(QString::fromUtf8(text.c_str()));
  // Cells are cleared only after their text is on the clipboard.
  if (cut) ClearSelection();
  return TRUE;
}

BOOL CGridWnd::OnCut() {
  const BOOL ok = CopySelection(TRUE);
  if (ok) viewport()->update();
  return ok;
}

BOOL CGridWnd::PasteFrom(const std::string& text) {
  int row = currentRow_, column = currentColumn_;
  std::string collected;
  // Writes the collected field to the cell at row and column, which it sees by reference as the
  // loop moves them. It fails outside the data cells or on a read-only one, and reports only a
  // text that differs.
  auto store = [&]() -> bool {
    GridCell* cell = GetCell(row, column);
    if (!cell || !cell->editable || !inData(row, column)) return false;
    if (cell->text != collected) {
      cell->text = collected;
      edited(row, column);
    }
    collected.clear();
    return true;
  };
  int lastRow = row;
  int widest = column;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    // Starting at row 2, column 4, "1\t2\r\n3" puts 1 in (2,4), 2 in (2,5) and 3 in (3,4). An
    // empty field between separators empties its cell.
    if (ch == '\t' || ch == '\r' || ch == '\n') {
      // Stops at the first cell that refuses; those already written keep their new text and the
      // selection is left alone.
      if (!store()) { viewport()->update(); return FALSE; }
      lastRow = row;
      widest = std::max(widest, column);
      if (ch == '\t') {
        ++column;
      } else {
        // CR LF counts as one row end; taken apart, it would put a blank row between every two.
        if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++row;
        column = currentColumn_;
      }
    } else {
      collected += ch;
    }
  }
  // The last field may lack a row end. After a closing CR LF nothing is collected, so text from
  // SelectionText does not touch an extra row.
  if (!collected.empty()) {
    if (!store()) { viewport()->update(); return FALSE; }
    lastRow = row;
    widest = std::max(widest, column);
  }
  // The pasted cells are left selected.
  SetSelection(currentColumn_, currentRow_, widest, lastRow);
  viewport()->update();
  return TRUE;
}

BOOL CGridWnd::PasteText(BOOL emptyClipboard) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return FALSE;
  const QString text = clipboard->text();
  if (text.isEmpty()) return FALSE;
  if (!PasteFrom(text.toUtf8().toStdString())) return FALSE;
  // Emptied only after the whole text was stored, so a refused paste leaves the clipboard as it
  // was.
  if (emptyClipboard) clipboard->clear();
  return TRUE;
}

}  // namespace orvex::framework
