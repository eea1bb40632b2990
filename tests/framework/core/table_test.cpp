// The data table through the framework core: opening over a window's group, the columns,
// the recalculation through the control, and what reaches the group when the table closes
// (by the operator, by a new table, by the window's removal) or does not (the group
// changed since opening).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <cstring>
#include <map>

#include "core_fixture.h"
#include "framework/table/table_frame.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// A module's control whose point calculation is data / reference for a full record.
class RatioControl : public CSovMesControl {
 public:
  int CalcPoint(tagSOVMES_POINT_RECORD* p, int item, int type) override {
    items.push_back(item);
    if (item != 5 || type != 0) return -1;
    p->dResult = p->dReference != 0 ? p->dData / p->dReference : 0.0;
    return 0;
  }
  std::vector<int> items;
};

// Every double of a group: the two items and every block of the seven kinds.
using Snapshot = std::map<std::pair<int, int>, std::vector<double>>;

class FrameworkTable : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    app.makeControl = [] { return std::make_unique<RatioControl>(); };
    key = openWithWindows(1)[0];
    c = static_cast<RatioControl*>(control(key));
    app.Window(key)->title = "Window 1";
  }
  void TearDown() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CoreFixture::TearDown();
  }
  CSovMesSbMem& pool() { return app.DataPool(); }

  // The window's group anew with points values per array and two frames of the kinds
  // given; the results are data / reference, as the module computes them.
  void fill(int points, bool reference = true, bool result = true, int frames = 2) {
    tagGROUPINFO info{};
    info.wPoints = static_cast<uint16_t>(points);
    info.wSampleCount = static_cast<uint16_t>(frames);
    info.wReferenceCount = static_cast<uint16_t>(reference ? frames : 0);
    info.wResultCount = static_cast<uint16_t>(result ? frames : 0);
    pool().ClearGroup(c->nGroup);
    ASSERT_TRUE(pool().AllocGroup(c->nGroup, &info));
    std::vector<double> x(points), calib(points);
    for (int i = 0; i < points; ++i) {
      x[i] = 1234.56789 + i;
      calib[i] = 0.1 * i + 1e-9;
    }
    const int bytes = points * static_cast<int>(sizeof(double));
    ASSERT_TRUE(pool().SetGroupData(c->nGroup, GROUPITEM_XAXIS, x.data(), bytes));
    ASSERT_TRUE(pool().SetGroupData(c->nGroup, GROUPITEM_CALIB, calib.data(), bytes));
    for (int frame = 0; frame < frames; ++frame) {
      std::vector<double> data(points), ref(points), ratio(points);
      for (int i = 0; i < points; ++i) {
        data[i] = 100.0 / 3.0 + i / 7.0 + frame * 1000.0;
        ref[i] = 50.0 / 3.0 + i / 9.0 + frame * 100.0;
        ratio[i] = data[i] / ref[i];
      }
      ASSERT_GE(pool().SetBlockData(c->nGroup, -1, data.data(), bytes, BLOCKKIND_SAMPLE), 0);
      if (reference) {
        ASSERT_GE(pool().SetBlockData(c->nGroup, -1, ref.data(), bytes, BLOCKKIND_REFERENCE), 0);
      }
      if (result) {
        ASSERT_GE(pool().SetBlockData(c->nGroup, -1, ratio.data(), bytes, BLOCKKIND_RESULT), 0);
      }
    }
    c->nCurrentFrame = 1;
    c->nFrameCount = frames;
  }
  Snapshot snapshot() {
    Snapshot out;
    tagGROUPINFO info{};
    pool().GetGroupInformation(c->nGroup, &info);
    auto take = [&](int a, int b, const double* p) {
      if (p) out[{a, b}].assign(p, p + info.wPoints);
    };
    take(0, GROUPITEM_XAXIS, pool().GetGroupDataPtr(c->nGroup, GROUPITEM_XAXIS));
    take(0, GROUPITEM_CALIB, pool().GetGroupDataPtr(c->nGroup, GROUPITEM_CALIB));
    for (int kind = BLOCKKIND_SAMPLE; kind <= BLOCKKIND_DARK; ++kind)
      for (int frame = 0; frame < 4; ++frame) take(kind, frame, pool().GetBlockDataPtr(c->nGroup, frame, kind));
    return out;
  }
  // The values that differ bit for bit: "array:point" each.
  static std::vector<std::string> differences(const Snapshot& a, const Snapshot& b) {
    std::vector<std::string> out;
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [where, values] : a) {
      auto it = b.find(where);
      if (it == b.end() || it->second.size() != values.size()) {
        out.push_back("shape");
        continue;
      }
      for (size_t i = 0; i < values.size(); ++i)
        if (std::memcmp(&values[i], &it->second[i], sizeof(double)) != 0)
          out.push_back(std::to_string(where.first) + "/" + std::to_string(where.second) + ":" + std::to_string(i));
    }
    return out;
  }
  CTableFrame* table() { return c->TableFrame(); }
  std::string cell(int r, int col) {
    const char* t = table()->grid()->GetCellData(r, col);
    return t ? t : "";
  }
  // The operator types text into cell (row, column) and presses Enter.
  void type(int row, int column, const char* text) {
    CGridWnd* g = table()->grid();
    while (g->currentRow() > row) g->MoveCurrent(TRUE, TRUE, FALSE, FALSE);
    while (g->currentRow() < row) g->MoveCurrent(TRUE, TRUE, TRUE, FALSE);
    while (g->currentColumn() > column) g->MoveCurrent(FALSE, TRUE, FALSE, FALSE);
    while (g->currentColumn() < column) g->MoveCurrent(FALSE, TRUE, TRUE, FALSE);
    QTest::keyClick(g, Qt::Key_F2);
    ASSERT_TRUE(g->isEditing());
    g->editor()->clear();
    QTest::keyClicks(g->editor(), text);
    QTest::keyClick(g->editor(), Qt::Key_Return);
  }
  // The operator closes the table window.
  void closeByOperator() {
    QPointer<CTableFrame> frame(table());
    ASSERT_TRUE(frame);
    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(c->hTableWnd, 0u);
    EXPECT_EQ(table(), nullptr);
  }
  int openTable() { return app.DoEventAction(APLMOD_MODULE_NUMBER, APLEV_OPEN_TABLE, nullptr, static_cast<int>(key), 0); }

  HWND key = 0;
  RatioControl* c = nullptr;
};

TEST_F(FrameworkTable, OpensOverTheWindowsGroupWithItsColumns) {
  fill(3, false, false);
  ASSERT_EQ(openTable(), 1);
  CTableFrame* t = table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(c->hTableWnd, t->handle());
  EXPECT_TRUE(platform::isWindow(c->hTableWnd));
  EXPECT_EQ(t->grid()->GetRowCount(), 4);
  EXPECT_EQ(t->grid()->GetColumnCount(), 4);
  EXPECT_EQ(cell(0, 1), "WaveLength");
  EXPECT_EQ(cell(0, 2), "Calib");
  EXPECT_EQ(cell(0, 3), "Intensity");
  EXPECT_EQ(cell(1, 0), "1");
  EXPECT_EQ(cell(3, 0), "3");
  EXPECT_EQ(cell(1, 1), "1234.57");
  EXPECT_EQ(t->grid()->GetCellEditable(1, 3), 1);
  EXPECT_EQ(t->grid()->GetCellEditable(1, 1), 0);
  // The frame shown is the control's current one (1).
  EXPECT_EQ(cell(1, 3), platform::strformatC("%g", 100.0 / 3.0 + 1000.0));
  EXPECT_EQ(t->windowTitle(), QStringLiteral("Window 1"));
  EXPECT_EQ(t->parentWidget(), app.Window(key));
  EXPECT_EQ(t->menuId(), static_cast<UINT>(kTableMenuEnglish));
  const std::string log = app.Window(key)->Log();
  EXPECT_NE(log.find("table;recalc;"), std::string::npos) << log;
  // Three columns: the module's calculation refuses the row, so the recalculation stops at row 1.
  EXPECT_EQ(c->items, std::vector<int>{3});
}

TEST_F(FrameworkTable, RefusalsOpenNothing) {
  EXPECT_EQ(c->OpenTable(nullptr, c->nGroup), -1);
  EXPECT_EQ(c->OpenTable(&pool(), -1), -1);
  EXPECT_EQ(app.DoEventAction(APLMOD_MODULE_NUMBER, APLEV_OPEN_TABLE, nullptr, 0, 0), -1);
  EXPECT_EQ(app.DoEventAction(APLMOD_MODULE_NUMBER, APLEV_OPEN_TABLE, nullptr, 4711, 0), -1);
  // A group without any of the arrays.
  tagGROUPINFO info{};
  ASSERT_TRUE(pool().AllocGroup(c->nGroup, &info));
  EXPECT_EQ(openTable(), 0);
  EXPECT_EQ(table(), nullptr);
  // A window without a data bar.
  fill(3);
  app.Window(key)->dataBar = 0;
  EXPECT_EQ(openTable(), 0);
  EXPECT_EQ(c->hTableWnd, 0u);
  EXPECT_EQ(c->UpdateTable(&pool(), c->nGroup), 0);  // no table open
}

TEST_F(FrameworkTable, CloseWithoutEditsLeavesTheGroupBitIdentical) {
  fill(5);
  const Snapshot before = snapshot();
  ASSERT_EQ(openTable(), 1);
  // Every row went through the module's calculation, which gives the stored results again.
  EXPECT_EQ(c->items.size(), 5u);
  table()->OnCommand(kCmdRecalculation);
  closeByOperator();
  EXPECT_EQ(differences(before, snapshot()), std::vector<std::string>{});
  EXPECT_NE(app.Window(key)->Log().rfind("recalc;"), std::string::npos);
}

TEST_F(FrameworkTable, OneEditChangesExactlyOneValue) {
  struct Case {
    const char* typed;
    bool changes;
    double value;
  } cases[] = {{"42.125", true, 42.125}, {"1.23456789012345", true, 1.23456789012345}, {"12abc", false, 0},
               {"", false, 0}};
  for (const Case& k : cases) {
    fill(4);
    const Snapshot before = snapshot();
    ASSERT_EQ(openTable(), 1);
    type(2, 4, k.typed);  // Reference, point 1
    closeByOperator();
    const std::vector<std::string> changed = differences(before, snapshot());
    if (!k.changes) {
      EXPECT_EQ(changed, std::vector<std::string>{}) << k.typed;
      continue;
    }
    EXPECT_EQ(changed, std::vector<std::string>{"12/1:1"}) << k.typed;
    EXPECT_EQ(pool().GetBlockDataPtr(c->nGroup, 1, BLOCKKIND_REFERENCE)[1], k.value) << k.typed;
  }
}

TEST_F(FrameworkTable, PasteAndRecalculationReachTheGroupAtFullPrecision) {
  fill(3);
  ASSERT_EQ(openTable(), 1);
  CGridWnd* g = table()->grid();
  for (int i = 0; i < 2; ++i) g->MoveCurrent(FALSE, TRUE, TRUE, FALSE);  // Intensity of row 1
  QGuiApplication::clipboard()->setText("1.23456789\t2\r\n");
  ASSERT_TRUE(g->OnPaste());
  table()->OnCommand(kCmdRecalculation);
  EXPECT_EQ(cell(1, 5), "0.617284");
  closeByOperator();
  EXPECT_EQ(pool().GetBlockDataPtr(c->nGroup, 1, BLOCKKIND_SAMPLE)[0], 1.23456789);
  EXPECT_EQ(pool().GetBlockDataPtr(c->nGroup, 1, BLOCKKIND_REFERENCE)[0], 2.0);
  EXPECT_EQ(pool().GetBlockDataPtr(c->nGroup, 1, BLOCKKIND_RESULT)[0], 1.23456789 / 2.0);
  EXPECT_EQ(pool().GetGroupDataPtr(c->nGroup, GROUPITEM_XAXIS)[0], 1234.56789);
}

TEST_F(FrameworkTable, NoWriteBackWhenTheGroupChangedSinceOpening) {
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a measurement started and ended",
       [this] {
         ASSERT_EQ(app.StartMeasurement(0, key, kKindsAll, kTypeSingle), 1);
         app.Module()->ClearStatus();
         c->wMeasureState = 0;
         // The new run's frames: as many points and blocks as before.
         fill(4);
       }},
      {"a measurement runs", [this] { c->wMeasureState = kTypeLive; }},
      {"the point count changed", [this] { fill(5); }},
      {"the block count changed", [this] { fill(4, true, true, 3); }},
      {"the contents were replaced in place",
       [this] {
         double* data = pool().GetBlockDataPtr(c->nGroup, 1, BLOCKKIND_SAMPLE);
         for (int i = 0; i < 4; ++i) data[i] = -1.0 - i;
         ++c->nDataGeneration;  // as whoever replaces the contents does
       }},
      {"a data file was set",
       [this] {
         host.addTable("/d/new.txp", {500, 501, 502, 503}, {{1, 2, 3, 4}});
         ASSERT_EQ(app.SetMesDataFile(APLMOD_MODULE_NUMBER, key, "/d/new.txp"), 1);
       }},
  };
  for (const Case& k : cases) {
    fill(4);
    ASSERT_EQ(openTable(), 1);
    type(1, 3, "9");
    type(2, 4, "8");
    k.change();
    const Snapshot changed = snapshot();
    const std::string logBefore = app.Window(key)->Log();
    EXPECT_EQ(c->UpdateTable(&pool(), c->nGroup), 0) << k.what;
    closeByOperator();
    EXPECT_EQ(differences(changed, snapshot()), std::vector<std::string>{}) << k.what;
    EXPECT_EQ(app.Window(key)->Log(), logBefore) << k.what;  // no refresh either
    c->wMeasureState = 0;
  }
}

TEST_F(FrameworkTable, ANewTableAndTheWindowsRemovalWriteBackFirst) {
  fill(3, true, false);
  ASSERT_EQ(openTable(), 1);
  QPointer<CTableFrame> first(table());
  type(1, 3, "5.5");
  ASSERT_EQ(openTable(), 1);  // the first table closes with its write-back
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(pool().GetBlockDataPtr(c->nGroup, 1, BLOCKKIND_SAMPLE)[0], 5.5);
  EXPECT_EQ(cell(1, 3), "5.5");
  // UpdateTable reads the open table back and keeps it open; only a table's own group.
  type(2, 3, "6.25");
  EXPECT_EQ(c->UpdateTable(&pool(), c->nGroup + 1), 0);
  EXPECT_EQ(c->UpdateTable(&pool(), c->nGroup), 1);
  EXPECT_EQ(pool().GetBlockDataPtr(c->nGroup, 1, BLOCKKIND_SAMPLE)[1], 6.25);
  type(3, 3, "7.75");
  // The window goes: its table closes with the write-back while the window still exists.
  const int group = c->nGroup;
  QPointer<CTableFrame> second(table());
  ASSERT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, key, nullptr), 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(pool().GetBlockDataPtr(group, 1, BLOCKKIND_SAMPLE)[2], 7.75);
}

TEST_F(FrameworkTable, AMeasuringWindowKeepsItsTable) {
  fill(3);
  ASSERT_EQ(openTable(), 1);
  c->wMeasureState = kTypeLive;
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, key, nullptr), 0);
  EXPECT_NE(table(), nullptr);
  c->wMeasureState = 0;
}

TEST_F(FrameworkTable, RecalculationCallBackNeedsTheWindowsControl) {
  fill(3);
  ASSERT_EQ(openTable(), 1);
  EXPECT_EQ(c->items, (std::vector<int>{5, 5, 5}));
  // The control is found by the window key: a control whose key changed is not reached.
  c->items.clear();
  c->hWndKey = 0;
  table()->OnCommand(kCmdRecalculation);
  EXPECT_TRUE(c->items.empty());
  c->hWndKey = key;
}

}  // namespace
}  // namespace orvex::test
