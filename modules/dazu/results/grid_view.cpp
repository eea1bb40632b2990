/*
 * Builds, fills and prints the result table of a multi-measurement, taking titles and cell texts
 * from the window's CIVILView. CreateList comes first, as it computes the widths and kinds the
 * later steps use; then InsertColumns, AddNewRows and UpdateValues follow in that order. Every
 * step runs through Items and HasColumn in the same way, which keeps column numbers in agreement.
 * The statistics are computed from the cell texts, so they describe the rounded values on screen.
 */
#include "modules/dazu/results/grid_view.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "framework/compare/compare_view.h"
#include "modules/dazu/results/civil_view.h"
#include "modules/dazu/results/dazu_results.h"
#include "platform/cnumber.h"
#include "modules/dazu/results/result_texts.h"
#include "platform/window.h"

namespace orvex::dazu {

namespace {

// How many numbers a cell of each kind holds. InitColumnWidths gives kind 1 to item 4, kind 2 to
// item 6 and kind 3 to item 7; the rest hold one.
int valueCount(int kind) { return kind == 1 ? 2 : kind == 2 ? 15 : kind == 3 ? 7 : 1; }

// The standard slot (0 to 5) of an item; -1 for none.
int standardSlot(int item) {
  // The slot indexes StandardChk, and twice the slot finds the base in the judge values with its
  // tolerance right after it. Item 14 has slot 3 and therefore reads judge[6] and judge[7].
  switch (item) {
    case 0: return 0;
    case 11: return 1;
    case 12: return 2;
    case 14: return 3;
    case 9: return 4;
    case 5: return 5;
    default: return -1;
  }
}

// The vector must hold as many values as valueCount gives for the kind. avgOrDev matters just for
// single values, where averages and deviations get three decimals and extremes two.
std::string statText(const std::vector<double>& v, int kind, bool avgOrDev) {
  if (kind == 1) return platform::strformatC("%.3f %.3f", v[0], v[1]);
  if (kind == 2 || kind == 3) {
    std::string s;
    for (double d : v) s += platform::strformatC("%.2f ", d);
    return s;
  }
  return platform::strformatC(avgOrDev ? "%.3f" : "%.2f", v[0]);
}

}  // namespace

QColor CIVILListViewEx::RowLineColour(int row) const { return row == 0 ? QColor(0, 0, 0) : CListViewEx::RowLineColour(row); }

std::vector<double> TableCellValues(const std::string& text, int kind) {
  std::string t = text;
  // A star anywhere drops the first two characters, so "* 12.5" reads as 12.5. A lone "*" leaves
  // an empty text, which reads as 0.
  if (t.find('*') != std::string::npos) t = t.size() >= 2 ? t.substr(2) : std::string();
  const int n = valueCount(kind);
  std::vector<double> out(static_cast<size_t>(n), 0.0);
  if (kind == 1) {
    // Without a separator the whole text is x, and y keeps its 0.
    const size_t sp = t.find_first_of("\t ");
    out[0] = platform::parseDoubleC(t.substr(0, sp).c_str());
    if (sp != std::string::npos) out[1] = platform::parseDoubleC(t.c_str() + sp + 1);
  } else {
    const char* p = t.c_str();
    for (int i = 0; i < n && *p; ++i) {
      char* end = nullptr;
      const double v = platform::parseDoubleC(p, &end);
      // No progress means the rest is no number. "1 2 x" for kind 3 gives 1 and 2 followed by five
      // zeros.
      if (end == p) break;
      out[static_cast<size_t>(i)] = v;
      p = end;
    }
  }
  // One infinite or NaN cell would otherwise spoil the sum, and with it the average and deviation
  // of the whole column.
  for (double& d : out)
    if (!std::isfinite(d)) d = 0.0;
  return out;
}

CIVILGridView::CIVILGridView(CDazuResults& results, QWidget* parent) : QWidget(parent), results_(results) {
  // The handle gives the list a target for its messages, which end up in WindowProc. The lambda
  // captures this, so the destructor has to unregister the handle.
  hwnd_ = platform::registerWindow(this, [this](HWND, UINT m, WPARAM w, LPARAM l) { return WindowProc(m, w, l); });
}

CIVILGridView::~CIVILGridView() {
  DestroyList();
  platform::unregisterWindow(hwnd_);
}

LRESULT CIVILGridView::WindowProc(UINT msg, WPARAM, LPARAM) {
  if (msg == framework::kListDoubleClick)
    if (CIVILView* v = partner()) v->OpenLedGraphDialog();
  return 0;
}

CIVILView* CIVILGridView::partner() const { return results_.View(m_nIndex); }

std::array<int, 20> CIVILGridView::Items() const {
  std::array<int, 20> items;
  // HasColumn accepts 0 to 21, so an entry left at 23 gives no column. That is the result when
  // there are neither settings nor a loaded file.
  items.fill(23);
  CDazuData* d = results_.Data(m_nIndex);
  const colour::CChromixSettingParam* s = results_.Settings();
  bool fromFile = false;
  if (d) {
    // Held while the file's items are copied. A caller must not hold the same lock already.
    std::lock_guard<std::mutex> g(d->lock());
    fromFile = d->m_bFromFile != 0;
    if (fromFile)
      for (size_t i = 0; i < 20; ++i) items[i] = d->set.ledGraph[i];
  }
  if (!fromFile && s)
    for (size_t i = 0; i < 20; ++i) items[i] = s->LEDGraph[i];
  return items;
}

bool CIVILGridView::HasColumn(int item) const {
  CDazuData* d = results_.Data(m_nIndex);
  const bool intensity = d && d->m_nCondition != 0;
  return item >= 0 && item <= 21 && !IsEmptyLedItem(item, intensity);
}

// Kinds are stored by position among the 20 items, widths by table column. If item 0 is empty and
// item 1 is the first column, its kind is in m_aColumnKind[1] and its width in m_aColumnWidth[1],
// but after further gaps the two indices drift apart.
int CIVILGridView::InitColumnWidths(int) {
  m_aColumnWidth.clear();
  m_aColumnKind.fill(0);
  m_nValueColumns = 0;
  const std::array<int, 20> items = Items();
  for (size_t i = 0; i < 20; ++i) {
    if (!HasColumn(items[i])) continue;
    m_aColumnKind[i] = items[i] == 4 ? 1 : items[i] == 6 ? 2 : items[i] == 7 ? 3 : 0;
    ++m_nValueColumns;
  }
  m_aColumnWidth.push_back(45);
  for (int i = 0; i < m_nValueColumns; ++i) m_aColumnWidth.push_back(100);
  return 1;
}

int CIVILGridView::DestroyList() {
  delete m_pList;
  // The other methods test this pointer to see whether a list exists, so it must not keep the
  // deleted address.
  m_pList = nullptr;
  return 1;
}

BOOL CIVILGridView::CreateList(int arg) {
  DestroyList();
  m_pList = new CIVILListViewEx(this);
  m_pList->setGeometry(0, 0, width(), height());
  InitColumnWidths(arg);
  // Qt leaves a child hidden when it is added to a parent that is already visible, so it has to be
  // shown explicitly.
  m_pList->show();
  return 1;
}

BOOL CIVILGridView::ClearList() {
  if (!m_pList) return 0;
  // Goes from the last row to the first so that removing one colour does not shift those still to
  // be removed.
  for (int r = m_pList->RowCount() - 1; r >= 0; --r) m_pList->RemoveRowTextColor(r);
  m_pList->DeleteAllRows();
  m_pList->DeleteAllColumns();
  return 1;
}

int CIVILGridView::InsertColumns() {
  if (!m_pList) return 1;
  m_pList->InsertColumn(0, "N o.", m_aColumnWidth.empty() ? 45 : m_aColumnWidth[0]);
  CIVILView* v = partner();
  const std::array<int, 20> items = Items();
  // The partner reads the set once for every title.
  if (v) v->SetDataIndex(m_nIndex);
  int c = 1;
  for (size_t i = 0; i < 20; ++i) {
    // c advances just for items that give a column, so the table has no gaps. UpdateValues counts
    // in the same way and depends on it.
    if (!HasColumn(items[i])) continue;
    std::string title;
    if (v) v->FormatColumnTitle(items[i], title);
    while (!title.empty() && title.back() == '\t') title.pop_back();
    m_pList->InsertColumn(c, title, static_cast<size_t>(c) < m_aColumnWidth.size() ? m_aColumnWidth[static_cast<size_t>(c)] : 100);
    ++c;
  }
  return 1;
}

// Lays down n + 5 rows: the standards in row 0, the points in rows 1 to n and four statistics
// rows. UpdateValues writes to these positions, and CIVILListViewEx relies on the same count to
// tell points from statistics.
int CIVILGridView::AddNewRows() {
  CDazuData* d = results_.Data(m_nIndex);
  if (!m_pList || !d || !d->m_bMultiMeasure) return 1;
  const int n = d->m_nPoint;
  CIVILView* v = partner();
  const bool japanese = v && v->japanese();
  COLORREF pair[2] = {RGB(0, 128, 0), RGB(0, 0, 255)};
  if (v) v->GetCurveColors(-1, pair);
  for (int r = 0; r <= n; ++r) {
    m_pList->InsertRow(r, r == 0 ? ResultText(2028, japanese) : std::to_string(r));
    // Points 1 and 2 use the view's curve colours, or green and blue without a view; later ones
    // repeat by the last digit, so row 13 gets CurveColor(3). Colours are appended without a row
    // number, so each row must add exactly one, in row order.
    const COLORREF c = r == 0 ? RGB(0, 0, 0) : r == 1 ? pair[0] : r == 2 ? pair[1] : CurveColor(r % 10);
    m_pList->AddRowTextColor(c, FALSE);
  }
  int r = n + 1;
  for (const char* t : {"AVG", "MAX", "MIN", "STDEV"}) {
    m_pList->InsertRow(r++, t);
    m_pList->AddRowTextColor(RGB(0, 0, 0), FALSE);
  }
  return 1;
}

// Expects the columns and rows to exist already for the same items and point count. Each column
// gathers its values while the point rows are written, and the statistics follow from them.
int CIVILGridView::UpdateValues() {
  CDazuData* d = results_.Data(m_nIndex);
  CIVILView* v = partner();
  if (!m_pList || !d || !d->m_bMultiMeasure || !v) return 1;
  v->SetDataIndex(m_nIndex);
  const int n = d->m_nPoint;
  const std::array<int, 20> items = Items();
  const colour::CChromixSettingParam* s = results_.Settings();
  const std::array<double, 16> judge = v->source().ledJudge;
  const bool japanese = v->japanese();
  struct Column {
    int item, kind, c;
    std::vector<double> sum, max, min;
    std::vector<std::vector<double>> values;  // each point's, for the deviation
  };
  std::vector<Column> cols;
  int c = 1;
  for (size_t i = 0; i < 20; ++i)
    if (HasColumn(items[i])) cols.push_back({items[i], m_aColumnKind[i], c++, {}, {}, {}});
  // Row 0: the standards.
  for (Column& col : cols) {
    // An enabled standard shows its base and tolerance, and item 4 uses check 6 with a fixed text
    // because it has no slot. A column with neither keeps the default text.
    const int slot = standardSlot(col.item);
    std::string text = ResultText(2378, japanese);
    if (slot >= 0 && s && s->StandardChk[static_cast<size_t>(slot)])
      text = platform::strformatC("%.2f\xC2\xB1%.2f", judge[static_cast<size_t>(2 * slot)],
                                  judge[static_cast<size_t>(2 * slot + 1)]);
    else if (col.item == 4 && s && s->StandardChk[6])
      text = ResultText(2380, japanese);
    m_pList->SetItemText(0, col.c, text);
  }
  for (int r = 1; r <= n; ++r)
    for (Column& col : cols) {
      std::string text;
      // Row r shows point r - 1, since row 0 is taken by the standards.
      v->FormatCellText(col.item, text, r - 1);
      m_pList->SetItemText(r, col.c, text);
      col.values.push_back(TableCellValues(text, col.kind));
      const std::vector<double>& vals = col.values.back();
      // The first point sets the starting extremes. Starting from 0 would give a wrong maximum
      // when all values are negative and a wrong minimum when all are positive.
      if (r == 1) {
        col.sum.assign(vals.size(), 0.0);
        col.max = col.min = vals;
      }
      for (size_t k = 0; k < vals.size(); ++k) {
        col.sum[k] += vals[k];
        col.max[k] = std::max(col.max[k], vals[k]);
        col.min[k] = std::min(col.min[k], vals[k]);
      }
    }
  // Without points the statistics cells stay empty, and the divisions by n below are not reached.
  if (n == 0) return 1;
  for (Column& col : cols) {
    std::vector<double> avg = col.sum, dev(col.sum.size(), 0.0);
    for (double& a : avg) a /= n;
    // The cells read again (the same copy of the set gives the same texts).
    for (const std::vector<double>& vals : col.values)
      for (size_t k = 0; k < vals.size(); ++k) dev[k] += (vals[k] - avg[k]) * (vals[k] - avg[k]);
    // Divides by n, not n - 1. The values 1, 2 and 3 have average 2 and squares summing to 2, so
    // the deviation is the root of 2/3, shown as 0.816. A single point gives 0.
    for (double& x : dev) x = std::sqrt(x / n);
    // The four rows must follow the order of the labels in AddNewRows: AVG, MAX, MIN, STDEV.
    m_pList->SetItemText(n + 1, col.c, statText(avg, col.kind, true));
    m_pList->SetItemText(n + 2, col.c, statText(col.max, col.kind, false));
    m_pList->SetItemText(n + 3, col.c, statText(col.min, col.kind, false));
    m_pList->SetItemText(n + 4, col.c, statText(dev, col.kind, true));
  }
  return 1;
}

BOOL CIVILGridView::Print(QPainter* p, const RECT* rect) {
  if (!p || !rect) return 0;
  const QRect area(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  p->save();
  p->setClipRect(area);
  p->fillRect(area, Qt::white);
  const int horz = p->device() ? p->device()->width() : area.width();
  const int vert = p->device() ? p->device()->height() : area.height();
  // Text scales with the shorter side of the page: 2480 pixels give w = 11 and a font 22 pixels
  // high. The lower bound of 1 keeps the font size valid on tiny devices.
  const int w = std::max(1, std::min(horz, vert) / 220);
  QFont font(QStringLiteral("Monospace"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(2 * w);
  // Stretches the font so that a digit comes out about w pixels wide. With w = 11 and a natural
  // advance of 13 the factor is 84 percent; the clamp keeps it between 1 and 4000.
  font.setStretch(std::clamp(100 * w / std::max(1, QFontMetrics(font).horizontalAdvance('0')), 1, 4000));
  p->setFont(font);
  p->setPen(QPen(Qt::black, 0, Qt::SolidLine));
  const int h = std::max(1, QFontMetrics(font).height());
  const int n = m_pList ? m_pList->ColumnCount() : 0;
  // The added 10 keeps the divisor above zero when there is no list. A width of 2400 with five
  // columns gives d = 120 for the number column and b = 300 for a plain value column. Columns
  // reaching past the area are cut by the clip rectangle.
  const int d = area.width() / (2 * n + 10);
  const double b = 2.5 * d;
  // Column j's left edge and width.
  std::vector<int> left, width;
  int x = area.left();
  const std::array<int, 20> items = Items();
  std::vector<int> kinds;
  // Closes the gaps left by items without a column, so that column j finds its kind at j - 1.
  for (size_t i = 0; i < 20; ++i)
    if (HasColumn(items[i])) kinds.push_back(m_aColumnKind[i]);
  for (int j = 0; j < n; ++j) {
    int cw = d;
    if (j > 0) {
      const int kind = static_cast<size_t>(j - 1) < kinds.size() ? kinds[static_cast<size_t>(j - 1)] : 0;
      cw = static_cast<int>(kind == 1 ? 1.3 * b : kind == 2 ? 7.5 * b : kind == 3 ? 3.5 * b : b);
    }
    left.push_back(x);
    width.push_back(cw);
    x += cw;
  }
  int y = area.top();
  for (int j = 0; j < n; ++j)
    framework::CGridView::DrawCell(p, QRect(left[static_cast<size_t>(j)], y, width[static_cast<size_t>(j)], 4 * h),
                                   m_pList->ColumnTitle(j), RGB(0, 0, 0));
  y += 4 * h;
  for (int r = 0; m_pList && r < m_pList->RowCount(); ++r) {
    // QRect::bottom is the last pixel inside, so adding 1 gives the real edge. A row that ends
    // exactly on the edge is still printed.
    if (y + 2 * h > area.bottom() + 1) break;
    const COLORREF colour = m_pList->GetRowTextColor(r);
    for (int j = 0; j < n; ++j)
      framework::CGridView::DrawCell(p, QRect(left[static_cast<size_t>(j)], y, width[static_cast<size_t>(j)], 2 * h),
                                     m_pList->ItemText(r, j), colour);
    y += 2 * h;
  }
  p->restore();
  return 1;
}

void CIVILGridView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A resize can arrive before CreateList or after DestroyList, when there is no list to adjust.
  if (m_pList) m_pList->setGeometry(0, 0, e->size().width(), e->size().height());
}

}  // namespace orvex::dazu
