// Kinds 8 and 11 of the line graph: the text list in columns and the measurement-condition
// header.
#include "graph/kit/control_kit.h"
#include "line_graph.h"

namespace orvex::dazu {

using graphkit::truncToInt;

void CLineGraph::SetTextLines(const QStringList& lines, const std::vector<uint16_t>& flags) {
  lines_ = lines;
  lineFlags_ = flags;
}

// Fills a column from top to bottom, then moves right, and records one position for each line in
// the order of lines_. The number of columns is not limited by the panel's right edge.
void CLineGraph::drawTextLines(Dc& dc) {
  QPainter& p = dc.p;
  const int cw = panelCw_, ch = panelCh_;
  const RECT panel = makeRect(outer_.left + 9 * cw, outer_.top + ch, outer_.right - 3 * cw, outer_.bottom - 3 * ch);
  p.fillRect(qrect(panel), windowColor());
  linePositions_.clear();
  const int column = (japanese_ ? 25 : 35) * cw;
  const int rowStep = truncToInt(ch * 10 / 9.0);
  int x = panel.left, y = panel.top;
  for (const QString& line : lines_) {
    drawText(dc, x, y, line);
    linePositions_.emplace_back(x, y);
    y += rowStep;
    // Tested after drawing, so a line that starts just above the bottom edge still belongs to this
    // column.
    if (y >= panel.bottom) {
      x += column;
      y = panel.top;
    }
  }
}

void CLineGraph::drawHeader(Dc& dc) {
  QPainter& p = dc.p;
  const int cw = panelCw_, ch = panelCh_;
  const RECT panel = makeRect(outer_.left + cw, outer_.top + ch, outer_.right - cw, outer_.bottom - ch);
  if (!header_) return;
  const MeasureConditionRecord& r = *header_;
  const QFont previous = p.font();
  QFont titleFont = previous;
  titleFont.setWeight(static_cast<QFont::Weight>(600));
  titleFont.setUnderline(true);
  p.setFont(titleFont);
  const int width = panel.right - panel.left;
  // Centred by an estimated width: with a panel 600 wide, a length of 10 and a charWidth of 8, the
  // title starts 300 - 40 = 260 from the panel's left edge.
  drawText(dc, panel.left + width / 2 - sjisLength(r.title) * charWidth / 2, panel.top, r.title);
  const int small = truncToInt(0.7 * ch);
  if (dc.printing) {
    p.setFont(plainFont(small, 400, false));
    const QString label = QStringLiteral("測定日");
    const int dateLen = sjisLength(r.date);
    drawText(dc, panel.right - cw * dateLen, panel.top, r.date);
    // Both texts are placed back from the right edge: with cw 8, a date length of 10 and a label
    // length of 6, the date starts 80 before the edge and the label 152 before it.
    drawText(dc, panel.right - truncToInt(1.5 * cw * sjisLength(label)) - cw * dateLen, panel.top, label);
  }
  p.setFont(plainFont(small, 400, true));
  const int rowStep = truncToInt(1.5 * charHeight);
  const int middle = panel.left + width / 2;
  const char* kLabels[4][2] = {
      {"品番: %s", "品名: %s"}, {"測定日: %s", "測定者: %s"}, {"測定場所: %s", nullptr}, {"備考: %s", nullptr}};
  const QString* kFields[4][2] = {
      {&r.productNumber, &r.productName}, {&r.date, &r.measurer}, {&r.place, nullptr}, {&r.remarks, nullptr}};
  for (int row = 0; row < 4; ++row) {
    const int y = panel.top + (row + 1) * rowStep;
    for (int side = 0; side < 2; ++side) {
      const int x = side == 0 ? panel.left : middle;
      QString text;
      // A null label marks a cell without a text field: the right cell of row 2 takes the
      // energising time instead, and that of row 3 stays empty.
      if (kLabels[row][side]) {
        text = cformat(kLabels[row][side], kFields[row][side]->toUtf8().constData());
      } else if (row == 2) {
        text = cformat("通電時間: %.1f s", r.energisingTime);
      } else {
        continue;
      }
      drawText(dc, x, y, text);
    }
  }
  p.setFont(previous);
}

}  // namespace orvex::dazu
