/*
 * Builds a flat report list on a tree widget: callers insert columns, then rows and cell texts,
 * and a delegate draws each cell in its row's colour. The colours sit in a vector matched to rows
 * by index alone; inserting or clearing rows leaves it untouched, so callers keep the two in step.
 * The delegate, the text shortening and the column fitting share the same text margins, and a
 * change to one must reach the others. Double-clicks go to the parent window as a posted message.
 */
#include "framework/compare/list_view_ex.h"

#include <QHeaderView>
#include <QStyle>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "platform/window.h"

namespace orvex::framework {

namespace {

// A COLORREF holds red in its lowest byte, so 0x0000FF gives pure red.
QColor toColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Draws one cell of a row: the row's colours, the text shortened to the cell, the grid.
class RowDelegate : public QStyledItemDelegate {
 public:
  explicit RowDelegate(CListViewEx* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row(), column = index.column();
    const QPalette& pal = option.palette;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    // A selected row that fails the focus or per-row test is drawn as an ordinary row, although it
    // stays selected.
    const bool highlighted = selected && (list_->hasFocus() || list_->ShowSelectionAlways()) && list_->ShowsSelection(row);
    QColor text, back;
    if (!list_->isEnabled()) {
      text = pal.color(QPalette::WindowText);
      back = pal.color(QPalette::Button);
    } else if (highlighted) {
      text = pal.color(QPalette::HighlightedText);
      back = pal.color(QPalette::Highlight);
    } else {
      // With the first-column flag, column 0 is black and the others take the row's colour.
      text = column == 0 && list_->FirstColumnBlack() ? QColor(0, 0, 0) : toColor(list_->GetRowTextColor(row));
      back = pal.color(QPalette::Base);
    }
    const QRect r = option.rect;
    p->save();
    p->fillRect(r, back);
    const std::string full = index.data().toString().toStdString();
    // Twice the inset used below (2 or 6 pixels a side), so a 100-pixel cell outside column 0 has
    // 88 pixels for text.
    const int offset = column == 0 ? 4 : 12;
    const std::string shown = CListViewEx::ShortenText(option.fontMetrics, full, r.width(), offset);
    Qt::Alignment align = Qt::AlignLeft;
    // Only uncut text follows the header's alignment; shortened text and column 0 stay left. The
    // mask drops vertical flags, which would clash with AlignVCenter below.
    if (shown == full && column > 0)
      align = static_cast<Qt::Alignment>(list_->headerItem()->textAlignment(column)) & Qt::AlignHorizontal_Mask;
    if (!align) align = Qt::AlignLeft;
    const int inset = column == 0 ? 2 : 6;
    p->setPen(text);
    p->drawText(r.adjusted(inset, 0, -inset, 0), static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine),
                QString::fromStdString(shown));
    p->setPen(QPen(pal.color(QPalette::Button), 0));
    p->drawLine(r.right(), r.top(), r.right(), r.bottom());
    p->setPen(QPen(list_->RowLineColour(row), 0));
    p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    // The focus frame marks the row through its first cell only. It is shrunk by one because
    // drawRect covers one pixel more than the rectangle's width and height.
    if (column == 0 && (option.state & QStyle::State_HasFocus) && list_->hasFocus() && list_->ShowsSelection(row)) {
      p->setPen(QPen(pal.color(QPalette::WindowText), 0, Qt::DotLine));
      p->drawRect(r.adjusted(0, 0, -1, -1));
    }
    p->restore();
  }

 private:
  // Not owned: the list is this delegate's QObject parent and so outlives it.
  CListViewEx* list_;
};

}  // namespace

// ---- CFixedHeader

CFixedHeader::CFixedHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(false);
  setSectionsMovable(false);
  // Fixed stops resizing by the user, while setColumnWidth still works.
  setSectionResizeMode(QHeaderView::Fixed);
  setStretchLastSection(false);
}

// The base handlers are not called, so no press, drag or double-click reaches the header's own
// section handling.
void CFixedHeader::mousePressEvent(QMouseEvent* e) { e->accept(); }
void CFixedHeader::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
void CFixedHeader::mouseMoveEvent(QMouseEvent* e) { e->accept(); }

bool CFixedHeader::viewportEvent(QEvent* e) {
  // The sizing cursor is never shown over the dividers.
  if (e->type() == QEvent::HoverMove || e->type() == QEvent::HoverEnter) {
    viewport()->unsetCursor();
    return true;
  }
  return QHeaderView::viewportEvent(e);
}

// ---- CListViewEx

CListViewEx::CListViewEx(QWidget* parent) : QTreeWidget(parent) {
  setHeader(new CFixedHeader(this));
  setRootIsDecorated(false);
  // paintEvent also depends on this: it takes the height of row 0 for the whole grid.
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // setItemDelegate takes no ownership; the parent passed here is what frees the delegate.
  setItemDelegate(new RowDelegate(this));
  // A tree widget starts with one column; zero lets the first InsertColumn create column 0.
  setColumnCount(0);
}

CListViewEx::~CListViewEx() = default;

QColor CListViewEx::RowLineColour(int) const { return palette().color(QPalette::Button); }

// Returns the colour's index, which is the row it applies to. With reset the list starts over and
// the result is 0.
int CListViewEx::AddRowTextColor(COLORREF colour, BOOL reset) {
  if (reset) rowColours_.clear();
  rowColours_.push_back(colour);
  return static_cast<int>(rowColours_.size()) - 1;
}

BOOL CListViewEx::SetRowTextColor(int row, COLORREF colour) {
  if (row < 0 || row >= static_cast<int>(rowColours_.size())) return 0;
  rowColours_[static_cast<size_t>(row)] = colour;
  viewport()->update();
  return 1;
}

// A row without a stored colour gets 0, which is black.
COLORREF CListViewEx::GetRowTextColor(int row) const {
  if (row < 0 || row >= static_cast<int>(rowColours_.size())) return 0;
  return rowColours_[static_cast<size_t>(row)];
}

// Later colours move up one place, matching a row removed from the list: after erasing 1, the
// colour of row 2 belongs to row 1.
void CListViewEx::RemoveRowTextColor(int row) {
  if (row >= 0 && row < static_cast<int>(rowColours_.size())) rowColours_.erase(rowColours_.begin() + row);
}

int CListViewEx::GetFirstSelectedRow(BOOL visibleOnly) const {
  if (visibleOnly && !hasFocus() && !showSelectionAlways_) return -1;
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i)->isSelected()) return i;
  return -1;
}

// Only writes ones and never clears, so the caller zeroes the array first; count bounds the
// writes.
BOOL CListViewEx::GetSelectionFlags(BOOL visibleOnly, int* flags, int count) const {
  if (!flags) return TRUE;
  if (visibleOnly && !hasFocus() && !showSelectionAlways_) return TRUE;
  for (int i = 0; i < topLevelItemCount() && i < count; ++i)
    if (topLevelItem(i)->isSelected()) flags[i] = 1;
  return TRUE;
}

std::string CListViewEx::ShortenText(const QFontMetrics& m, const std::string& text, int width, int offset) {
  QString q = QString::fromStdString(text);
  if (m.horizontalAdvance(q) + offset <= width) return text;
  // Cut at character boundaries (UTF-16 code points, never inside a pair).
  QString cut = q;
  const QString dots = QStringLiteral("...");
  // With 10-pixel glyphs, width 60 and offset 4, "Sample" needs 64 and is cut until "Sa..." needs
  // 54. The loop also ends at one remaining unit, so a very narrow cell can get text wider than
  // itself.
  while (cut.size() > 1) {
    int drop = (cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate()) ? 2 : 1;
    cut.chop(drop);
    if (m.horizontalAdvance(cut + dots) + offset <= width) break;
  }
  return (cut + dots).toStdString();
}

// An out-of-range position appends; the result is the index really used. Only header text,
// alignment and width shift, while cells of existing rows keep their column numbers.
int CListViewEx::InsertColumn(int column, const std::string& title, int width, Qt::Alignment align) {
  int n = columnCount();
  if (column < 0 || column > n) column = n;
  setColumnCount(n + 1);
  QTreeWidgetItem* h = headerItem();
  // Runs downwards so that no column is overwritten before it is copied: inserting at 1 of 3 moves
  // 2 to 3, then 1 to 2.
  for (int c = n; c > column; --c) {
    h->setText(c, h->text(c - 1));
    h->setTextAlignment(c, Qt::Alignment(h->textAlignment(c - 1)));
    setColumnWidth(c, columnWidth(c - 1));
  }
  h->setText(column, QString::fromStdString(title));
  h->setTextAlignment(column, align);
  setColumnWidth(column, width);
  return column;
}

// The 4 extra pixels exceed what ShortenText asks for, so the widest cell stays whole: 50 pixels
// of text in column 1 give 66, where 62 would fit. Columns beyond the minimum list have no lower
// limit.
void CListViewEx::FitColumnsToText(const std::vector<int>& minimum) {
  const QFontMetrics cells(font());
  const QFontMetrics titles(header()->font());
  for (int c = 0; c < columnCount(); ++c) {
    // The title with the header's margins; each cell with the row drawing's offset.
    int need = titles.horizontalAdvance(headerItem()->text(c)) + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
    const int offset = c == 0 ? 4 : 12;
    for (int r = 0; r < topLevelItemCount(); ++r)
      need = std::max(need, cells.horizontalAdvance(topLevelItem(r)->text(c)) + offset + 4);
    const int least = c < static_cast<int>(minimum.size()) ? minimum[static_cast<size_t>(c)] : 0;
    setColumnWidth(c, std::max(least, need));
  }
}

BOOL CListViewEx::SetColumnTitle(int column, const std::string& title) {
  if (column < 0 || column >= columnCount()) return FALSE;
  headerItem()->setText(column, QString::fromStdString(title));
  return TRUE;
}

std::string CListViewEx::ColumnTitle(int column) const {
  if (column < 0 || column >= columnCount()) return {};
  return headerItem()->text(column).toStdString();
}

BOOL CListViewEx::DeleteAllColumns() {
  setColumnCount(0);
  return TRUE;
}

// An out-of-range row appends, and the index really used is returned. The row's colour is added
// separately.
int CListViewEx::InsertRow(int row, const std::string& text) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, QString::fromStdString(text));
  if (row < 0 || row > topLevelItemCount()) row = topLevelItemCount();
  insertTopLevelItem(row, item);
  return row;
}

BOOL CListViewEx::SetItemText(int row, int column, const std::string& text) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item || column < 0 || column >= columnCount()) return FALSE;
  QString q = QString::fromStdString(text);
  // Skipping equal text spares a change notification and repaint when values are refreshed
  // unchanged.
  if (item->text(column) != q) item->setText(column, q);
  return TRUE;
}

std::string CListViewEx::ItemText(int row, int column) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column).toStdString() : std::string();
}

BOOL CListViewEx::DeleteAllRows() {
  // Removes the rows but keeps the columns; stored row colours stay until AddRowTextColor resets
  // them.
  clear();
  return TRUE;
}

void CListViewEx::paintEvent(QPaintEvent* e) {
  // The grid first, over the whole client area, so that it continues below the last row;
  // the rows then draw themselves (and their own grid lines) over it.
  if (columnCount() > 0) {
    // Scoped to this block because the base paintEvent opens its own painter on the same viewport,
    // and two may not be active at once.
    QPainter p(viewport());
    p.setPen(QPen(palette().color(QPalette::Button), 0));
    const int width = viewport()->width(), height = viewport()->height();
    // Starts left of the viewport by the scroll amount, so lines follow the columns: widths 100
    // and 80 scrolled by 30 give lines at 69 and 150.
    int x = -horizontalScrollBar()->value();
    for (int c = 0; c < columnCount(); ++c) {
      x += columnWidth(c);
      const bool last = c == columnCount() - 1;
      if (x >= width) break;
      const int at = last ? x : x - 1;
      p.drawLine(at, 0, at, height);
    }
    // Without rows there is nothing to measure, so the header's height stands in; the check below
    // prevents a division by zero.
    const int rowHeight = RowCount() > 0 ? visualItemRect(topLevelItem(0)).height() : header()->height() - 3;
    if (rowHeight > 0)
      for (int k = 1; k <= height / rowHeight; ++k) p.drawLine(0, k * rowHeight - 1, width, k * rowHeight - 1);
  }
  QTreeWidget::paintEvent(e);
}

void CListViewEx::keyPressEvent(QKeyEvent* e) {
  // In extended selection these keys move the current item without selecting it; swallowing them
  // keeps the two together.
  if ((e->modifiers() & Qt::ControlModifier) && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
    e->accept();
    return;
  }
  QTreeWidget::keyPressEvent(e);
}

void CListViewEx::mouseDoubleClickEvent(QMouseEvent* e) {
  QWidget* parent = parentWidget();
  if (HWND target = parent ? platform::windowHandleOf(parent) : 0) {
    QPoint at = viewport()->mapTo(parent, e->position().toPoint());
    WPARAM keys = 0x0001;  // the left button
    if (e->modifiers() & Qt::ShiftModifier) keys |= 0x0004;
    if (e->modifiers() & Qt::ControlModifier) keys |= 0x0008;
    // Packs x into the low word and y into the high word: (120, 40) becomes 0x00280078. The masks
    // keep a negative x from spilling into y.
    LPARAM pos = static_cast<LPARAM>((static_cast<uint32_t>(at.y() & 0xFFFF) << 16) | (at.x() & 0xFFFF));
    // Posted rather than sent, so the parent handles it after this event has finished with the
    // list.
    platform::postMessage(target, kListDoubleClick, keys, pos);
  }
  QTreeWidget::mouseDoubleClickEvent(e);
}

}  // namespace orvex::framework
