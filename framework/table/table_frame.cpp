/*
 * Runs the table window from loading the column arrays to writing them back. Open builds the
 * frame, sizes it, creates the grid and loads the numbers. From then on two parallel arrays,
 * values_ and changed_, hold each cell's full-precision double and a mark saying where its current
 * value comes from. Edits mark a cell as text, a recalculation replaces kept values, and WriteBack
 * copies marked cells into the borrowed arrays. Menu actions and window messages lead into the
 * same methods. CreateFrame, SetTableSize and CreateGrid have to run in that order, and closed_
 * keeps the closing write-back to a single run.
 */
#include "framework/table/table_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <cstring>

#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::framework {

namespace {

struct TextEntry {
  int id;
  platform::BilingualText text;
};

// One row serves both languages. The English menu and error ids have no row here, so tableText
// maps them to the Japanese ids before it searches.
constexpr TextEntry kTexts[] = {
    {kTableMenuJapanese, {"編集(&E)", "Edit(&E)"}},
    {kCmdEditCopy, {"コピー(&C)", "Copy(&C)"}},
    {kCmdEditCut, {"切り取り(&T)", "Cut(&T)"}},
    {kCmdEditPaste, {"貼り付け(&P)", "Paste(&P)"}},
    {kCmdRecalculation, {"再計算", "ReCalculation"}},
    {kStrEditErrorJapanese, {"編集エラー", "Edit error"}},
};

// Sizes the formatting buffer in storeValue and limits the parse in cellValue, where one byte is
// left for the NUL: at most 127 bytes of a cell's text are read as a number.
constexpr int kCellTextSize = 128;

// What happened to a data cell since the table opened.
constexpr char kUnchanged = 0;
constexpr char kTextEdited = 1;    // the operator changed the text: the value is the text's
constexpr char kValueChanged = 2;  // a recalculation changed the kept value

// A message's packed row and column; 0xFFFF in either word means -1.
void unpackCell(WPARAM wParam, int* row, int* column, bool wide) {
  // The low word is the row, the high word the column. With wide set, 0x0003FFFF gives row -1 and
  // column 3; without it the row is 65535.
  const UINT r = platform::lowWord(wParam), c = platform::highWord(wParam);
  *row = wide && r == 0xFFFF ? -1 : static_cast<int>(r);
  *column = wide && c == 0xFFFF ? -1 : static_cast<int>(c);
}

}  // namespace

const char* tableText(int id, platform::Language language) {
  if (id == kTableMenuEnglish) id = kTableMenuJapanese;
  if (id == kStrEditErrorEnglish) id = kStrEditErrorJapanese;
  for (const TextEntry& e : kTexts)
    if (e.id == id) return e.text.in(language);
  return "";
}

CTableFrame::CTableFrame(TableHost* host, platform::Language language) : host_(host), language_(language) {
  // Qt deletes the frame once a close is accepted, so it must be created with new, and pointers to
  // it must not be used after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  hwnd_ = platform::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM l) { return WindowProc(msg, w, l); });
}

void TableHost::tableClosing(CTableFrame& frame) { frame.WriteBack(); }

CTableFrame::~CTableFrame() {
  // Deleted without being closed: the owner window is going, so it is not asked to redraw.
  if (!closed_) {
    closed_ = true;
    WriteBack(false);
  }
  // Has to follow the write-back, which reads edited texts from the grid. Deleting a child widget
  // also takes it off its parent's list, so Qt does not delete it a second time with the view.
  delete grid_;
  grid_ = nullptr;
  delete doc_;
  if (host_) host_->tableGone(this);
}

BOOL CTableFrame::CreateFrame(QWidget* parent, const char* title, TableRecalcCallback recalc, UINT menuId) {
  doc_ = new CTableDoc;
  // Qt::Window keeps this a separate window although it has a parent. The parent still owns it, so
  // deleting the parent destroys the frame without a closeEvent.
  setParent(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(title ? title : ""));
  view_ = new CTableView(this);
  auto* layout = new QVBoxLayout(view_);
  layout->setContentsMargins(0, 0, 0, 0);
  setCentralWidget(view_);
  if (menuId == 0) menuId = kTableMenuJapanese;
  if (menuId == kTableMenuJapanese && language_ == platform::Language::English) menuId = kTableMenuEnglish;
  menuId_ = menuId;
  QMenu* edit = menuBar()->addMenu(QString::fromUtf8(tableText(kTableMenuJapanese, language_)));
  for (int id : {kCmdEditCopy, kCmdEditCut, kCmdEditPaste, kCmdRecalculation}) {
    QAction* action = edit->addAction(QString::fromUtf8(tableText(id, language_)));
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  }
  recalc_ = std::move(recalc);
  return TRUE;
}

int CTableFrame::SetTableSize(int rows, int columns) {
  // Both counts include the title row and the row-number column. They take effect in CreateGrid,
  // which sizes the grid and the two cell arrays from them.
  rows_ = rows;
  columns_ = columns;
  return 1;
}

BOOL CTableFrame::CreateGrid() {
  if (!view_ || rows_ <= 0 || columns_ <= 0) return FALSE;
  // A repeated call starts afresh: the old grid goes, and all kept values and marks are reset.
  delete grid_;
  grid_ = new CGridWnd(rows_, columns_, view_);
  grid_->setObjectName(QStringLiteral("grid%1").arg(kGridControlId));
  view_->layout()->addWidget(grid_);
  // Cells are stored row by row at row * columns_ + column: with 5 columns, cell (2, 3) is element
  // 13. Row 0 and column 0 have elements too, which keeps the index simple.
  values_.assign(static_cast<size_t>(rows_) * columns_, 0.0);
  changed_.assign(static_cast<size_t>(rows_) * columns_, 0);
  grid_->onCellEdited = [this](int row, int column) { changed_[static_cast<size_t>(row) * columns_ + column] = kTextEdited; };
  grid_->show();
  grid_->Paint();
  return TRUE;
}

BOOL CTableFrame::SetColumnTitle(int column, const char* text) {
  // Column 0 holds the row numbers and takes no title.
  if (column <= 0 || column >= columns_) return FALSE;
  return SetCellText(0, column, text);
}

BOOL CTableFrame::SetCellText(int row, int column, const char* text) {
  return grid_ ? grid_->SetCellText(row, column, text) : FALSE;
}

BOOL CTableFrame::SetCellNumber(int row, int column, double value) {
  if (!grid_ || !grid_->GetCell(row, column)) return FALSE;
  // A number set this way counts as unchanged, so WriteBack skips the cell until an edit or a
  // recalculation marks it.
  storeValue(row, column, value, false);
  return TRUE;
}

// The cell shows six significant digits while values_ keeps the whole double: 1234.5678 appears as
// 1234.57. Callers must have checked that the grid and the cell exist.
void CTableFrame::storeValue(int row, int column, double value, bool changed) {
  char text[kCellTextSize] = {};
  platform::formatC(text, sizeof text, "%g", value);
  grid_->SetCellText(row, column, text);
  const size_t index = static_cast<size_t>(row) * columns_ + column;
  // A recalculation marks the cell if its bits differ from the kept value, so an identical NaN is
  // no change. A cell already marked stays marked even when the result equals the kept value,
  // because the array has not received it yet.
  if (!changed) changed_[index] = kUnchanged;
  else if (changed_[index] != kUnchanged || std::memcmp(&values_[index], &value, sizeof value) != 0)
    changed_[index] = kValueChanged;
  values_[index] = value;
}

bool CTableFrame::cellValue(int row, int column, double* value) const {
  const char* text = grid_->GetCellData(row, column);
  if (!text) return false;
  const size_t index = static_cast<size_t>(row) * columns_ + column;
  // The shown text is rounded, so it is parsed only after an operator's edit; otherwise the kept
  // double is the exact value.
  if (changed_[index] != kTextEdited) {
    *value = values_[index];
    return true;
  }
  return platform::parseFiniteDecimalC(std::string(text).substr(0, kCellTextSize - 1), *value);
}

BOOL CTableFrame::GetCellNumber(int row, int column, double* value) const {
  if (!grid_ || !value || !grid_->GetCell(row, column)) return FALSE;
  return cellValue(row, column, value) ? TRUE : FALSE;
}

void CTableFrame::SetColumnAttribute(int row, int column, int editable) {
  if (grid_) grid_->SetColumnEditable(row, column, editable);
}

BOOL CTableFrame::FitToGrid() {
  if (!grid_) return FALSE;
  int width = 0, height = 0;
  grid_->GetTotalSize(&width, &height);
  const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int menu = menuBar()->sizeHint().height();
  width += 2 * border + scroll;
  height += menu + 2 * border;
  // The whole window (its frame too) fits the work area of the screen it opens on.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    const QRect outer = frameGeometry();
    // Before the window is first shown, Qt may not know its frame, and the outer and inner sizes
    // are then equal. The style's border and title bar sizes serve as the least allowance.
    const int frameW = std::max(outer.width() - this->width(), 2 * border);
    const int frameH = std::max(outer.height() - this->height(), style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border);
    width = std::max(1, std::min(width, area.width() - frameW));
    height = std::max(1, std::min(height, area.height() - frameH));
    resize(width, height);
    // Moved up or left as far as needed to show it whole.
    const QRect placed(frameGeometry().topLeft(), QSize(width + frameW, height + frameH));
    // With a work area from 0 to 1919, a window 1800 wide placed at 300 ends at 2099, so it shifts
    // by -180 to 120. The two lines below stop the shift at the left and top edges, which win if
    // both sides cannot fit.
    QPoint shift(std::min(0, area.right() - placed.right()), std::min(0, area.bottom() - placed.bottom()));
    shift.rx() = std::max(shift.x(), area.left() - placed.left());
    shift.ry() = std::max(shift.y(), area.top() - placed.top());
    if (!shift.isNull()) move(pos() + shift);
  } else {
    resize(width, height);
  }
  // The selection is saved first because selecting all data cells replaces it. These calls take
  // the column before the row, unlike the cell methods.
  int c1, r1, c2, r2;
  grid_->GetSelection(&c1, &r1, &c2, &r2);
  grid_->SetSelection(1, 1, columns_ - 1, rows_ - 1);
  grid_->SetSelection(c1, r1, c2, r2);
  return TRUE;
}

int CTableFrame::Recalculate() {
  if (!recalc_) return 0;
  // The first row that cannot be computed ends the run. Rows before it keep their new results, and
  // the answer is still 1.
  for (int row = 1; row < rows_; ++row)
    if (!RecalculateRow(row)) break;
  if (grid_) grid_->viewport()->update();
  return 1;
}

BOOL CTableFrame::RecalculateRow(int row) {
  if (!grid_ || !recalc_ || row < 1 || row >= rows_) return FALSE;
  // A cell without a number keeps the value it had.
  std::vector<double> rowValues(values_.begin() + static_cast<ptrdiff_t>(row) * columns_ + 1,
                                values_.begin() + static_cast<ptrdiff_t>(row + 1) * columns_);
  // Grid column c is element c - 1 of the row handed to the call-back. The row starts from the
  // kept values, so a failed read leaves the old number in place.
  for (int c = 1; c < columns_; ++c) cellValue(row, c, &rowValues[c - 1]);
  // The call-back works on a copy, so a non-zero answer leaves the row's cells, texts and marks
  // untouched.
  if (recalc_(host_ ? host_->tableWindowKey() : 0, rowValues.data(), columns_ - 1) != 0) return FALSE;
  // A column without values stays empty.
  for (int c = 1; c < columns_; ++c)
    if (static_cast<size_t>(c - 1) >= dataColumns_.size() || dataColumns_[static_cast<size_t>(c - 1)].values)
      storeValue(row, c, rowValues[c - 1], true);
  return TRUE;
}

int CTableFrame::WriteBack(bool refresh) {
  if (!grid_) return 0;
  // The arrays belong to the host: without one, or when they no longer hold the group's
  // data, nothing is written.
  if (!host_ || !host_->tableDataValid()) return -1;
  int written = 0;
  for (size_t k = 0; k < dataColumns_.size(); ++k) {
    const int column = static_cast<int>(k) + 1;
    double* target = dataColumns_[k].values;
    if (!target) continue;
    for (int row = 1; row <= pointCount_ && row < rows_; ++row) {
      const size_t index = static_cast<size_t>(row) * columns_ + column;
      if (changed_[index] == kUnchanged) continue;
      double value;
      // An edited text that is not a number keeps its mark, so a corrected text can still be
      // written by a later call. The mark decides where the value is read from, so it is cleared
      // only after this read.
      if (!cellValue(row, column, &value)) continue;
      target[row - 1] = value;
      // Written: from now on the cell stands for the array's value again.
      values_[index] = value;
      changed_[index] = kUnchanged;
      ++written;
    }
  }
  // The host is told even when no value was written.
  if (refresh) host_->tableUpdated();
  return written;
}

void CTableFrame::closing() {
  if (closed_) return;
  // Set before the host is called, so a close arriving during that call does not start a second
  // write-back. The destructor also checks it.
  closed_ = true;
  if (host_) host_->tableClosing(*this);
}

void CTableFrame::CloseTable() {
  closing();
  // This raises closeEvent, whose own call to closing() then returns at once.
  close();
}

void CTableFrame::closeEvent(QCloseEvent* event) {
  closing();
  QMainWindow::closeEvent(event);
}

void CTableFrame::editError() {
  platform::messageBox(hwnd_, tableText(kStrEditErrorJapanese, language_), "", platform::MB_OK);
}

void CTableFrame::OnCommand(int id) {
  switch (id) {
    case kCmdEditCopy:
      if (grid_) grid_->OnCopy();
      break;
    case kCmdEditCut:
      if (!grid_ || !grid_->OnCut()) editError();
      break;
    case kCmdEditPaste:
      if (!grid_ || !grid_->OnPaste()) editError();
      break;
    case kCmdRecalculation:
      Recalculate();
      break;
    default:
      break;
  }
}

LRESULT CTableFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  int row = 0, column = 0;
  switch (msg) {
    case kTableMsgCreateGrid:
      return CreateGrid();
    case kTableMsgSetTableSize:
      // The message carries the columns in wParam and the rows in lParam, the reverse of the
      // method's order.
      return SetTableSize(static_cast<int>(lParam), static_cast<int>(wParam));
    case kTableMsgSetCellNumber:
      unpackCell(wParam, &row, &column, false);
      return lParam ? SetCellNumber(row, column, *reinterpret_cast<const double*>(lParam)) : 0;
    case kTableMsgGetCellNumber:
      unpackCell(wParam, &row, &column, false);
      return lParam ? GetCellNumber(row, column, reinterpret_cast<double*>(lParam)) : 0;
    case kTableMsgSetCellText:
      unpackCell(wParam, &row, &column, false);
      // By message, text is accepted only where the row or the column is 0 or 1; cell (2, 2)
      // answers 0. Direct calls to SetCellText have no such limit.
      if (!(row <= 1 || column <= 1)) return 0;
      return SetCellText(row, column, reinterpret_cast<const char*>(lParam));
    case kTableMsgFitToGrid:
      return FitToGrid();
    case kTableMsgSetAttribute:
      unpackCell(wParam, &row, &column, true);
      SetColumnAttribute(row, column, static_cast<int>(lParam));
      return 1;
    case kTableMsgSetTitle:
      if (!wParam) return 0;
      setWindowTitle(QString::fromUtf8(reinterpret_cast<const char*>(wParam)));
      return 1;
    case platform::WM_COMMAND:
      OnCommand(static_cast<int>(platform::lowWord(wParam)));
      return 0;
    default:
      return 0;
  }
}

CTableFrame* CTableFrame::Open(QWidget* parent, const char* title, const std::vector<TableColumn>& columns,
                               int pointCount, TableHost* host, TableRecalcCallback recalc,
                               platform::Language language) {
  // Columns with neither values nor keepEmpty are dropped first, so element k of this list is grid
  // column k + 1 everywhere else.
  std::vector<TableColumn> shown;
  for (const TableColumn& c : columns)
    if (c.values || c.keepEmpty) shown.push_back(c);
  if (shown.empty() || pointCount < 0) return nullptr;
  auto* frame = new CTableFrame(host, language);
  frame->CreateFrame(parent, title, std::move(recalc), 0);
  // Three shown columns and 100 points make a grid of 101 rows and 4 columns. Zero points are
  // allowed and leave just the title row.
  frame->SetTableSize(pointCount + 1, static_cast<int>(shown.size()) + 1);
  frame->CreateGrid();
  frame->pointCount_ = pointCount;
  // Must be set before Recalculate, which looks here to leave columns without values empty.
  frame->dataColumns_ = shown;
  for (size_t k = 0; k < shown.size(); ++k) {
    const int column = static_cast<int>(k) + 1;
    frame->SetColumnTitle(column, shown[k].title.c_str());
    frame->SetColumnAttribute(-1, column, shown[k].editable && shown[k].values ? 1 : 0);
    if (shown[k].values)
      for (int i = 0; i < pointCount; ++i) frame->SetCellNumber(i + 1, column, shown[k].values[i]);
  }
  for (int i = 1; i <= pointCount; ++i) frame->SetCellText(i, 0, platform::strformatC("%d", i).c_str());
  // Runs once all numbers are loaded. Results that differ from the arrays are marked here, so they
  // are written back on closing even if the operator edits nothing.
  frame->Recalculate();
  // Where a new overlapped window goes by default; its size follows the grid.
  frame->move(platform::defaultWindowRect(parent).topLeft());
  frame->FitToGrid();
  frame->show();
  platform::bringToFront(frame);
  return frame;
}

}  // namespace orvex::framework
