// The text list in columns and the measurement-condition header.
#include <gtest/gtest.h>

#include "line_graph.h"
#include "recorder.h"

namespace {

using orvex::dazu::CLineGraph;
using orvex::dazu::MeasureConditionRecord;

// Draws two kinds of CLineGraph, 8 for the text list and 11 for the header, and compares texts,
// positions and fonts with layouts worked out by hand. Each test sets the kind and its content
// before Draw, then reads the recorder or the positions the graph has kept. Header wraps these
// steps for the header tests, on screen or printing.
QStringList numbered(int n) {
  QStringList lines;
  for (int i = 0; i < n; ++i) lines << QString("Line %1").arg(i);
  return lines;
}

TEST(TextList, ColumnsByLanguage) {
  // The language changes only the column step: 25 cells of 20 put the second column at x = 680 in
  // Japanese, 35 cells put it at 880 otherwise.
  for (bool japanese : {false, true}) {
    CLineGraph g(japanese);
    g.SetKind(8);
    g.SetTextLines(numbered(30), std::vector<uint16_t>(30, 0));
    dazutest::Recorder device;
    {
      QPainter p(&device);
      g.Draw(p, {0, 0, 1700, 400});
    }
    // base 1700 / 1.7 = 1000: cw 20, ch 40; panel 180..1640 x 40..280; rows 44 apart.
    EXPECT_EQ(g.PanelCharWidth(), 20);
    const auto& at = g.TextLinePositions();
    ASSERT_EQ(at.size(), 30u);
    EXPECT_EQ(at[0], QPoint(180, 40));
    EXPECT_EQ(at[1], QPoint(180, 84));
    // 40, 84, 128, 172, 216, 260: the sixth row reaches 304 >= 280, the next starts a column.
    EXPECT_EQ(at[6], QPoint(180 + (japanese ? 25 : 35) * 20, 40));
    EXPECT_EQ(device.rec().textList().size(), 30);
  }
}

TEST(TextList, EmptyListDrawsThePanel) {
  CLineGraph g;
  g.SetKind(8);
  dazutest::Recorder device;
  {
    QPainter p(&device);
    g.Draw(p, {0, 0, 1700, 400});
  }
  EXPECT_TRUE(device.rec().texts.empty());
  EXPECT_EQ(device.rec().rects.size(), 2u);  // the white fill and the white panel
}

// Draws in the constructor; the record may be null, and the callers keep theirs alive throughout.
struct Header {
  explicit Header(bool printing, const MeasureConditionRecord* record) {
    g.SetKind(11);
    g.SetHeaderRecord(record);
    QPainter p(&device);
    g.Draw(p, {0, 0, 1700, 300}, printing);
  }
  CLineGraph g;
  dazutest::Recorder device;
};

MeasureConditionRecord sample() {
  MeasureConditionRecord r;
  r.productNumber = "LX-200";
  r.productName = "White LED";
  r.measurer = "K. Sato";
  r.place = "Lab 3";
  // An empty field still gets its row, with the label alone.
  r.remarks = "";
  r.title = "LED test";
  r.date = "2026/12/17";
  // Shown with one decimal, as 12.3 s.
  r.energisingTime = 12.34;
  return r;
}

TEST(HeaderPanel, RowsAndTheDateWhenPrinting) {
  const MeasureConditionRecord r = sample();
  Header screen(false, &r);
  const QStringList rows = screen.device.rec().textList();
  // Labels and values mix scripts, which can reach the recorder as separate runs; whole rows
  // compare equal because it joins them.
  EXPECT_EQ(rows, QStringList({"LED test", "品番: LX-200", "品名: White LED", "測定日: 2026/12/17", "測定者: K. Sato",
                               "測定場所: Lab 3", "通電時間: 12.3 s", "備考: "}));
  const auto* title = screen.device.rec().find("LED test");
  EXPECT_TRUE(title->font.underline());
  EXPECT_EQ(title->font.weight(), 600);
  Header printed(true, &r);
  const auto& rec = printed.device.rec();
  const auto* date = rec.find("2026/12/17");
  const auto* label = rec.find("測定日");
  ASSERT_NE(date, nullptr);
  ASSERT_NE(label, nullptr);
  // base 1000, printing cell 18 x 36: panel right 1700 - 18; date 10 bytes, label 6 bytes.
  EXPECT_NEAR(date->at.x(), 1682 - 18 * 10, 0.5);
  // The label's three characters count two bytes each, so 6 cells at 1.5 width take 162 pixels:
  // 1682 - 162 - 180 = 1340.
  EXPECT_NEAR(label->at.x(), 1682 - static_cast<int>(1.5 * 18 * 6) - 18 * 10, 0.5);
  // 0.7 * 36 = 25.2, cut to 25.
  EXPECT_EQ(date->font.pixelSize(), static_cast<int>(0.7 * 36));
  // Two more than the eight on screen, which matches the date and its label being set apart.
  EXPECT_EQ(rec.texts.size(), 10u);
}

TEST(HeaderPanel, RowGeometry) {
  const MeasureConditionRecord r = sample();
  Header h(false, &r);
  const auto& rec = h.device.rec();
  // Rows 1.5 base cells (60) apart below the panel top 40; right fields at the middle 850.
  const auto* first = rec.find("品番: LX-200");
  const auto* second = rec.find("品名: White LED");
  const auto* fourth = rec.find("備考: ");
  EXPECT_NEAR(first->at.x(), 20, 0.5);
  EXPECT_NEAR(second->at.x(), 20 + 830, 0.5);
  // Fields go two to a row, so the seventh starts the fourth row: 3 * 60 = 180 below the first.
  EXPECT_NEAR(fourth->at.y() - first->at.y(), 180, 0.5);
}

TEST(HeaderPanel, NoRecordDrawsThePanelOnly) {
  // Printing is on, so this also shows that no date is drawn without a record.
  Header h(true, nullptr);
  EXPECT_TRUE(h.device.rec().texts.empty());
}

}  // namespace
