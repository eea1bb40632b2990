/*
 * Opens a CTableFrame on arrays held by a small Host and checks what reaches the cells, the
 * recalculation call back, the message box and, after closing, the arrays. The arrays must be
 * filled before the table opens, because it is given raw pointers into the vectors. An array index
 * is one less than its grid row, since row 0 holds the titles. The cells show six significant
 * digits while the values behind them stay exact, and the write back tests rely on that
 * difference.
 */
#include "framework/table/table_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"
#include "support/qt_app.h"

using namespace orvex::framework;
namespace plat = orvex::platform;

namespace {

// A measurement control's side of the table: its arrays, whether they still hold the
// group's data, and what the table told it.
struct Host : TableHost {
  // The table is given the addresses of these vectors' elements, so none may grow or be replaced
  // while a frame is open.
  std::vector<double> x, calib, intensity, reference, result;
  bool valid = true;
  int updates = 0;
  bool gone = false;
  HWND tableWindowKey() const override { return 77; }
  bool tableDataValid() const override { return valid; }
  void tableUpdated() override { ++updates; }
  void tableGone(CTableFrame*) override { gone = true; }
};

struct Table : ::testing::Test {
  Table() { orvex::test::qtApp(); }
  // The body runs before the members go, so the frame is deleted while the host and the parent
  // window still exist. The message box handler can hold this fixture's address and must not
  // outlive it.
  ~Table() override {
    delete frame;
    plat::setMessageBoxHandler({});
  }
  Host host;
  QWidget owner;
  CTableFrame* frame = nullptr;
  std::vector<std::string> boxes;
  std::vector<std::pair<HWND, int>> calls;  // key, count

  // Values are appended, so a second call needs a new Host first. Thirds and sevenths have no
  // short decimal form, so a value that passed through the cell text would come back changed.
  void fillHost(int points, bool withReference = true, bool withResult = true) {
    for (int i = 0; i < points; ++i) {
      host.x.push_back(1234.56789 + i);
      host.calib.push_back(0.1 * i + 1e-9);
      host.intensity.push_back(100.0 / 3.0 + i);
      if (withReference) host.reference.push_back(50.0 + i / 7.0);
      if (withResult) host.result.push_back(0.0);
    }
  }
  std::vector<TableColumn> columns() {
    // An empty vector gives a null pointer, and the table leaves that column out: three filled
    // arrays make four grid columns, row numbers included.
    auto col = [](const char* t, std::vector<double>& v, bool e) { return TableColumn{t, v.empty() ? nullptr : v.data(), e}; };
    return {col("WaveLength", host.x, false), col("Calib", host.calib, false), col("Intensity", host.intensity, true),
            col("Reference", host.reference, true), col("Result", host.result, false)};
  }
  // Result = intensity / reference for full rows; other counts refused.
  TableRecalcCallback ratio(int onlyCount = 5) {
    return [this, onlyCount](HWND key, double* v, int count) {
      calls.emplace_back(key, count);
      if (count != onlyCount) return -1;
      v[4] = v[3] != 0 ? v[2] / v[3] : 0.0;
      return 0;
    };
  }
  void open(int points, TableRecalcCallback recalc, plat::Language language = plat::Language::English) {
    frame = CTableFrame::Open(&owner, "Window 1", columns(), points, &host, std::move(recalc), language);
    ASSERT_NE(frame, nullptr);
  }
  std::string cell(int r, int c) const {
    const char* t = frame->grid()->GetCellData(r, c);
    return t ? t : "";
  }
  void recordBoxes() {
    plat::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return plat::IDOK;
    });
  }
  void closeTable() {
    // CloseTable deletes the frame through a posted event, which is sent here by hand since no
    // event loop runs. The guard turns null when the frame goes, and frame is cleared so that the
    // destructor does not delete it twice.
    QPointer<CTableFrame> guard(frame);
    frame->CloseTable();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    frame = nullptr;
  }
};

TEST_F(Table, ColumnsRowNumbersAndFormats) {
  fillHost(3, false, false);
  open(3, nullptr);
  CGridWnd* g = frame->grid();
  EXPECT_EQ(g->GetRowCount(), 4);
  EXPECT_EQ(g->GetColumnCount(), 4);
  EXPECT_EQ(cell(0, 1), "WaveLength");
  EXPECT_EQ(cell(0, 2), "Calib");
  EXPECT_EQ(cell(0, 3), "Intensity");
  EXPECT_EQ(cell(1, 0), "1");
  EXPECT_EQ(cell(3, 0), "3");
  // Six significant digits turn 1234.56789 into 1234.57, and the second intensity, 100 / 3 + 1,
  // into 34.3333.
  EXPECT_EQ(cell(1, 1), "1234.57");
  EXPECT_EQ(cell(2, 3), "34.3333");
  EXPECT_EQ(g->GetCellEditable(2, 3), 1);
  EXPECT_EQ(g->GetCellEditable(2, 1), 0);
  // Colours by edit flag after the fit.
  EXPECT_EQ(g->GetCellBkColor(2, 3), kColourWindow);
  EXPECT_EQ(g->GetCellBkColor(2, 1), kColourFace);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Window 1"));
  EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(frame->parentWidget(), &owner);
  EXPECT_EQ(frame->menuId(), static_cast<UINT>(kTableMenuEnglish));
  // The cell shows "%g" but keeps the value.
  double v = 0;
  EXPECT_TRUE(frame->GetCellNumber(1, 1, &v));
  EXPECT_EQ(v, 1234.56789);
}

// A table of many points opens no taller or wider than the work area of its screen, its
// frame included, and whole on it.
TEST_F(Table, ALongTableFitsItsScreen) {
  fillHost(4000, false, false);
  open(4000, nullptr);
  frame->show();
  QApplication::processEvents();
  ASSERT_NE(frame->screen(), nullptr);
  const QRect area = frame->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(frame->frameGeometry())) << frame->frameGeometry().height() << " in " << area.height();
  // The lower bound keeps an almost empty window from passing as one that fits.
  EXPECT_GT(frame->height(), area.height() / 2);
}

TEST_F(Table, NothingOpensWithoutColumns) {
  EXPECT_EQ(CTableFrame::Open(&owner, "w", columns(), 0, &host, nullptr, plat::Language::English), nullptr);
}

TEST_F(Table, MenusInBothLanguages) {
  fillHost(2);
  struct Case { plat::Language language; UINT menu; const char* edit; const char* recalc; } cases[] = {
      {plat::Language::English, kTableMenuEnglish, "Edit(&E)", "ReCalculation"},
      {plat::Language::Japanese, kTableMenuJapanese, "編集(&E)", "再計算"}};
  for (const Case& c : cases) {
    open(2, nullptr, c.language);
    EXPECT_EQ(frame->menuId(), c.menu);
    const QList<QAction*> menus = frame->menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text().toStdString(), c.edit);
    const QList<QAction*> items = menus[0]->menu()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[3]->text().toStdString(), c.recalc);
    EXPECT_EQ(items[0]->data().toInt(), kCmdEditCopy);
    EXPECT_EQ(items[1]->data().toInt(), kCmdEditCut);
    EXPECT_EQ(items[2]->data().toInt(), kCmdEditPaste);
    EXPECT_EQ(items[3]->data().toInt(), kCmdRecalculation);
    frame->grab().save(QString("/tmp/orvex_table_%1.png").arg(c.language == plat::Language::English ? "en" : "ja"));
    // The next open replaces the pointer, so the first language's frame has to be deleted here;
    // the destructor would miss it.
    delete frame;
    frame = nullptr;
  }
  EXPECT_STREQ(tableText(kStrEditErrorEnglish, plat::Language::English), "Edit error");
}

TEST_F(Table, RecalculationThroughTheCallBack) {
  fillHost(3);
  open(3, ratio());
  // Opening already calls back once for each of the three rows, with the host's key 77 and five
  // values.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], (std::pair<HWND, int>(77, 5)));
  EXPECT_EQ(cell(1, 5), plat::strformatC("%g", host.intensity[0] / host.reference[0]));
  // An edited intensity changes that row's result on ReCalculation.
  frame->grid()->SetCellText(2, 3, "100");
  frame->grid()->onCellEdited(2, 3);
  frame->OnCommand(kCmdRecalculation);
  EXPECT_EQ(cell(2, 5), plat::strformatC("%g", 100.0 / host.reference[1]));
  // A text that is not a number, or no text, keeps the value the cell had.
  frame->grid()->SetCellText(3, 3, "abc");
  frame->grid()->onCellEdited(3, 3);
  frame->grid()->SetCellText(3, 4, "");
  frame->grid()->onCellEdited(3, 4);
  frame->OnCommand(kCmdRecalculation);
  EXPECT_EQ(cell(3, 5), plat::strformatC("%g", host.intensity[2] / host.reference[2]));
  EXPECT_EQ(cell(3, 3), plat::strformatC("%g", host.intensity[2]));
}

TEST_F(Table, RecalculationRefusingTheCountStopsAtRowOne) {
  fillHost(3, true, false);  // four data columns
  open(3, ratio(5));
  // Without the result array a row has four values, which ratio(5) refuses; the -1 ends the run,
  // so rows 2 and 3 are not tried.
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].second, 4);
  closeTable();
  EXPECT_TRUE(host.gone);
}

TEST_F(Table, MessageInterface) {
  fillHost(3);
  open(3, nullptr);
  const HWND h = frame->handle();
  ASSERT_TRUE(plat::isWindow(h));
  // The row goes in the low 16 bits and the column above them: at(2, 3) is 2 + 3 * 65536 = 196610.
  auto at = [](int r, int c) { return static_cast<WPARAM>(r | (c << 16)); };
  EXPECT_EQ(plat::sendMessage(h, kTableMsgSetCellText, at(2, 3), reinterpret_cast<LPARAM>("x")), 0);
  EXPECT_EQ(cell(2, 3), "34.3333");
  EXPECT_EQ(plat::sendMessage(h, kTableMsgSetCellText, at(2, 1), reinterpret_cast<LPARAM>("x")), 1);
  EXPECT_EQ(cell(2, 1), "x");
  double v = 2.5;
  EXPECT_EQ(plat::sendMessage(h, kTableMsgSetCellNumber, at(3, 4), reinterpret_cast<LPARAM>(&v)), 1);
  EXPECT_EQ(cell(3, 4), "2.5");
  EXPECT_EQ(plat::sendMessage(h, kTableMsgSetCellNumber, at(3, 4), 0), 0);
  double out = 0;
  EXPECT_EQ(plat::sendMessage(h, kTableMsgGetCellNumber, at(3, 4), reinterpret_cast<LPARAM>(&out)), 1);
  EXPECT_EQ(out, 2.5);
  // A low word of 0xFFFF takes the place of row -1, so the whole of column 1 becomes editable.
  EXPECT_EQ(plat::sendMessage(h, kTableMsgSetAttribute, 0xFFFF | (1 << 16), 1), 1);
  EXPECT_EQ(frame->grid()->GetCellEditable(2, 1), 1);
  EXPECT_EQ(plat::sendMessage(h, kTableMsgSetTitle, reinterpret_cast<WPARAM>("T"), 0), 1);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("T"));
  EXPECT_EQ(plat::sendMessage(h, kTableMsgSetTitle, 0, 0), 0);
  EXPECT_EQ(plat::sendMessage(h, kTableMsgFitToGrid, 0, 0), 1);
}

TEST_F(Table, EditErrorOnRefusedCutAndPaste) {
  fillHost(3);
  open(3, nullptr);
  recordBoxes();
  frame->grid()->SetSelection(1, 1, 3, 1);  // read-only WaveLength with text
  frame->OnCommand(kCmdEditCut);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Edit error");
  EXPECT_EQ(cell(1, 1), "1234.57");
  QGuiApplication::clipboard()->setText("5");
  frame->OnCommand(kCmdEditPaste);  // current cell (1, 1) is read-only
  EXPECT_EQ(boxes.size(), 2u);
  frame->OnCommand(kCmdEditCopy);
  // Copy takes the texts as shown, not the exact values, and works on read-only cells, so no third
  // box appears.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "1234.57\t1e-09\t33.3333\r\n");
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(Table, CloseWithoutEditsLeavesTheGroupBitIdentical) {
  fillHost(5);
  const Host before = host;
  open(5, [](HWND, double*, int) { return 0; });
  closeTable();
  // Comparing the bits is stricter than ==, which would not tell 0.0 from -0.0. The host is still
  // told of one update although nothing was edited.
  EXPECT_EQ(std::memcmp(host.x.data(), before.x.data(), 5 * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(host.calib.data(), before.calib.data(), 5 * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(host.intensity.data(), before.intensity.data(), 5 * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(host.reference.data(), before.reference.data(), 5 * sizeof(double)), 0);
  EXPECT_EQ(host.updates, 1);
  EXPECT_TRUE(host.gone);
}

TEST_F(Table, OneEditChangesExactlyOneValue) {
  struct Case { const char* typed; bool changes; double value; } cases[] = {
      {"42.125", true, 42.125}, {"12abc", false, 0}, {"", false, 0}};
  for (const Case& c : cases) {
    host = Host{};
    fillHost(4);
    const Host before = host;
    open(4, nullptr);
    CGridWnd* g = frame->grid();
    g->SetSelection(3, 2, 3, 2);
    g->SetCellText(2, 3, c.typed);
    g->onCellEdited(2, 3);
    closeTable();
    for (int i = 0; i < 4; ++i) {
      const bool target = i == 1;
      // "12abc" is not taken as 12: a text that is not wholly a number leaves the old value, and
      // so does an empty one.
      EXPECT_EQ(host.intensity[i], target && c.changes ? c.value : before.intensity[i]) << c.typed << " " << i;
      EXPECT_EQ(host.x[i], before.x[i]);
      EXPECT_EQ(host.reference[i], before.reference[i]);
    }
  }
}

TEST_F(Table, NoWriteBackWhenTheDataChangedSinceOpening) {
  fillHost(3);
  const Host before = host;
  open(3, nullptr);
  frame->grid()->SetCellText(1, 3, "9");
  frame->grid()->onCellEdited(1, 3);
  host.valid = false;  // a measurement started
  EXPECT_EQ(frame->WriteBack(), -1);
  closeTable();
  EXPECT_EQ(host.intensity, before.intensity);
  EXPECT_EQ(host.updates, 0);
  // A table whose control went writes nothing and tells nobody.
  open(3, nullptr);
  frame->grid()->SetCellText(1, 3, "9");
  frame->grid()->onCellEdited(1, 3);
  // The data counts as valid again and the flag is cleared, so that ReleaseHost alone can explain
  // why nothing is written and nobody is told.
  host.valid = true;
  host.gone = false;
  frame->ReleaseHost();
  closeTable();
  EXPECT_EQ(host.intensity, before.intensity);
  EXPECT_FALSE(host.gone);
}

TEST_F(Table, PasteAndRecalculationWriteBackAtFullPrecision) {
  fillHost(3);
  open(3, ratio());
  CGridWnd* g = frame->grid();
  // Current cell (1, 1); move to the Intensity column of row 1.
  g->MoveCurrent(FALSE, TRUE, TRUE, FALSE);
  g->MoveCurrent(FALSE, TRUE, TRUE, FALSE);
  QGuiApplication::clipboard()->setText("1.23456789\t2\r\n");
  // The values land in columns 3 and 4 without a separate edit notice. Six-digit texts would give
  // back 1.23457, so the exact comparisons after closing show that the pasted digits arrive whole;
  // the result is 1.23456789 / 2 = 0.617283945.
  EXPECT_TRUE(g->OnPaste());
  frame->Recalculate();
  closeTable();
  EXPECT_EQ(host.intensity[0], 1.23456789);
  EXPECT_EQ(host.reference[0], 2.0);
  EXPECT_EQ(host.result[0], 1.23456789 / 2.0);
  EXPECT_EQ(host.x[0], 1234.56789);
}

}  // namespace
