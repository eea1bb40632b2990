// The LED graph settings dialogs over the colour application in this process: the item
// lists of both conditions, the checks enabling their edits, the two range dialogs and
// their refusals, the range buttons, OK through the ini, the display-only path, the marks
// following the standards, the table's double-click, and pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <cstdlib>

#include "modules/colour/app/colour_fixture.h"
#include "modules/dazu/results/dazu_results.h"
#include "modules/dazu/results/led_graph_dlg.h"
#include "platform/dialogs/message_box.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::dazu;
using namespace orvex::colour;
using framework::findControl;

QLineEdit* editOf(QWidget* d, int id) { return findControl<QLineEdit>(d, id); }
QCheckBox* checkOf(QWidget* d, int id) { return findControl<QCheckBox>(d, id); }
QComboBox* listOf(QWidget* d, int id) { return findControl<QComboBox>(d, id); }
void choose(QWidget* d, int id, int index) {
  QComboBox* c = listOf(d, id);
  c->setCurrentIndex(index);
  emit c->activated(index);
}
void click(QWidget* d, int id) { findControl<QAbstractButton>(d, id)->click(); }

struct LedGraphDialog : ColourFixture {
  LedGraphDialog() : ColourFixture(LumivoltProfile()) {}
  void SetUp() override {
    ColourFixture::SetUp();
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, unsigned f) {
      boxes.push_back({text, caption, f});
      return platform::IDOK;
    });
    sets = std::make_shared<CDazuSets>(app);
    results = std::make_unique<CDazuResults>(app, *sets);
    results->Bind();
    app.SetDazuSets(sets);
    keys = openWithWindows(1);
  }
  void TearDown() override {
    ColourFixture::TearDown();
    app.SetDazuSets(nullptr);
    results.reset();
  }
  CDazuData& data() { return sets->Dialog(0)->data(); }
  CChromixSettingParam& settings() { return *app.Settings(); }
  // The set's LED window (mode 3) with Multi Meas and n points of voltage.
  CIVILFrm* ledWindow(std::vector<double> volts) {
    {
      std::lock_guard<std::mutex> g(data().lock());
      data().S(kSeriesVoltage) = volts;
      data().m_nPoint = static_cast<int>(volts.size());
      data().m_bMultiMeasure = 1;
      data().m_nMultiCount = static_cast<int>(volts.size());
    }
    results->CloseResultWindow(0);
    data().m_nMode = 3;
    results->OpenResultWindow(0, 0);
    CIVILFrm* f = results->Frame(0);
    EXPECT_NE(f, nullptr);
    if (f) f->resize(1000, 800);
    drain();
    return f;
  }
  void keep(QWidget* w, const std::string& name) {
    w->adjustSize();
    const QImage image = w->grab().toImage();
    EXPECT_GT(image.width(), 100) << name;
    image.save(QString::fromStdString(folder.file(name)));
    if (const char* dir = std::getenv("DAZU_RESULTS_PNG")) image.save(QString(dir) + "/" + QString::fromStdString(name));
  }
  struct Box {
    std::string text, caption;
    unsigned flags;
  };
  std::vector<Box> boxes;
  std::vector<HWND> keys;
  std::shared_ptr<CDazuSets> sets;
  std::unique_ptr<CDazuResults> results;
};

TEST_F(LedGraphDialog, ListsTextsAndEnabledEdits) {
  struct Case {
    int condition;
    bool japanese;
    int entries;
    std::vector<std::pair<int, const char*>> at;  // list index and text
    const char* check;
    const char* unit;
    const char* axisRange;
  } cases[] = {
      {0, false, 22, {{0, "Luminous Flux"}, {18, "Power efficiency"}, {19, "EQE"}, {20, "Radiant Flux"}, {21, "---"}},
       "Luminous Flux", "lm", "Axis Range"},
      {1, false, 21, {{0, "Luminous Intensity"}, {18, "Current efficiency [cd/A]"}, {19, "Radiant Intensity"}, {20, "---"}},
       "Luminous Intensity", "cd", "Axis Range"},
      {0, true, 22, {{0, "光束"}, {19, "外部量子効率"}, {21, "---"}}, "光束", "lm", "軸範囲"},
      {2, true, 21, {{0, "光度"}, {20, "---"}}, "光度", "cd", "軸範囲"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition * 10 + c.japanese);
    data().m_nCondition = c.condition;
    settings().StandardChk = {0, 1, 0, 0, 0, 1, 0, 0};
    settings().LEDPlotpairFixed = 0;
    CLedGraphDlg dlg(*results, 0, c.japanese);
    EXPECT_EQ(dlg.templateId(), c.japanese ? 1346 : 10023);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle().toStdString(), c.japanese ? "グラフ設定" : "Graph Setting");
    for (int i = 0; i < 20; ++i) ASSERT_EQ(listOf(&dlg, 3734 + i)->count(), c.entries) << i;
    for (const auto& [i, text] : c.at) EXPECT_EQ(listOf(&dlg, 3753)->itemText(i).toStdString(), text) << i;
    for (int id : {3754, 3755}) {
      ASSERT_EQ(listOf(&dlg, id)->count(), 2);
      EXPECT_EQ(listOf(&dlg, id)->itemText(1).toStdString(), c.japanese ? "x y グラフ" : "x y GRAPH");
    }
    for (int id : {3796, 3783}) EXPECT_EQ(findControl<QPushButton>(&dlg, id)->text().toStdString(), c.axisRange);
    EXPECT_EQ(checkOf(&dlg, 3826)->text().toStdString(), c.check);
    EXPECT_EQ(findControl<QLabel>(&dlg, 3827)->text().toStdString(), c.unit);
    // Each pair follows its check: voltage and Ra on, the corners off with check 7.
    EXPECT_TRUE(editOf(&dlg, 3688)->isEnabled());
    EXPECT_TRUE(editOf(&dlg, 3833)->isEnabled());
    EXPECT_FALSE(editOf(&dlg, 3824)->isEnabled());
    EXPECT_FALSE(editOf(&dlg, 3782)->isEnabled());
    // Unchecking "Voltage" disables both its edits at once; check 7 enables the corners.
    click(&dlg, 3837);
    EXPECT_FALSE(editOf(&dlg, 3688)->isEnabled());
    EXPECT_FALSE(editOf(&dlg, 3816)->isEnabled());
    EXPECT_EQ(dlg.members().m_bCheck[1], 0);
    click(&dlg, 3659);
    for (int id : CLedGraphDlg::kCornerX) EXPECT_TRUE(editOf(&dlg, id)->isEnabled()) << id;
    for (int id : CLedGraphDlg::kCornerY) EXPECT_TRUE(editOf(&dlg, id)->isEnabled()) << id;
    EXPECT_EQ(dlg.members().m_bColourStandard, 1);
    // Standards 7 and 8 and the hidden list are not shown.
    for (int id : {3693, 3822, 3694, 3823, 3817}) EXPECT_FALSE(dlg.GetDlgItem(id)->isVisibleTo(&dlg)) << id;
    dlg.OnCancel();
  }
}

// "Range Setting" and "Color Standard": a fixed axis whose maximum is not above its minimum
// keeps the dialog open with its axis named; an axis not fixed is not tested.
TEST_F(LedGraphDialog, RangeDialogsRefuseEmptyRanges) {
  struct Case {
    int fixedX;
    const char *minX, *maxX;
    int fixedY;
    const char *minY, *maxY;
    const char* axis;  // null: accepted
  } cases[] = {
      {1, "380", "380", 0, "0", "1", "X"},      {1, "380", "780", 0, "0", "1", nullptr},
      {0, "780", "380", 1, "0", "1", nullptr},  {0, "780", "380", 1, "2", "1", "Y"},
      {1, "1", "0", 1, "2", "1", "X"},          {1, "0.1", "0.8", 1, "0.5", "0.5", "Y"},
      {1, "-1e-3", "-2e-3", 0, "0", "0", "X"},  {0, " 780 ", "+1e3", 0, "5", "-5", nullptr},
      // Texts that are no numbers are reported before any range, fixed or not.
      {0, "x", "780", 0, "5", "-5", "number"},  {1, "380", "3,8e2", 1, "1", "0", "number"},
      {0, "0", "1", 0, "1e400", "1", "number"}, {0, "0", "1", 0, "0", "", "number"},
  };
  for (bool japanese : {false, true})
    for (int kind = 0; kind < 2; ++kind)
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.minX) + " " + c.maxX + " " + c.minY + " " + c.maxY + " " + std::to_string(kind));
        std::unique_ptr<framework::CSovDialog> dlg;
        // Ids of x fixed, x minimum, x maximum, y fixed, y minimum, y maximum.
        std::array<int, 6> ids;
        if (kind == 0) {
          dlg = std::make_unique<CXYRange>(japanese);
          ids = {3777, 3776, 3780, 3778, 3779, 3781};
          EXPECT_EQ(dlg->templateId(), japanese ? 1357 : 10026);
          EXPECT_EQ(dlg->windowTitle().toStdString(), japanese ? "範囲設定" : "Range Setting");
        } else {
          dlg = std::make_unique<CXYStandard>(japanese);
          ids = {3783, 3784, 3785, 3786, 3787, 3788};
          EXPECT_EQ(dlg->templateId(), japanese ? 1356 : 10027);
          EXPECT_EQ(dlg->windowTitle().toStdString(), japanese ? "色度規格" : "Color Standard");
        }
        dlg->show();
        checkOf(dlg.get(), ids[0])->setChecked(c.fixedX);
        editOf(dlg.get(), ids[1])->setText(c.minX);
        editOf(dlg.get(), ids[2])->setText(c.maxX);
        checkOf(dlg.get(), ids[3])->setChecked(c.fixedY);
        editOf(dlg.get(), ids[4])->setText(c.minY);
        editOf(dlg.get(), ids[5])->setText(c.maxY);
        boxes.clear();
        dlg->OnOK();
        if (c.axis) {
          ASSERT_EQ(boxes.size(), 1u);
          const std::string axis = c.axis;
          if (axis == "number") {
            EXPECT_EQ(boxes[0].text, japanese ? "数値を入力してください。" : "Please enter a number.");
            EXPECT_EQ(boxes[0].caption, dlg->windowTitle().toStdString());
          } else {
            EXPECT_EQ(boxes[0].text, japanese ? "グラフ " + axis + "軸表示範囲エラー" : "Graph " + axis + " Axis range error.");
            EXPECT_EQ(boxes[0].caption, "error");
          }
          EXPECT_EQ(boxes[0].flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);
          EXPECT_TRUE(dlg->isVisible());
          EXPECT_EQ(dlg->result(), 0);
          dlg->OnCancel();
        } else {
          EXPECT_TRUE(boxes.empty());
          EXPECT_EQ(dlg->result(), QDialog::Accepted);
        }
      }
  // A maximum that is no number is refused too.
  EXPECT_EQ(AxisRangeError(1, 0, std::nan(""), 0, 0, 0, false), "Graph X Axis range error.");
  EXPECT_EQ(AxisRangeError(0, 0, std::nan(""), 1, std::nan(""), 1, false), "Graph Y Axis range error.");
}

// Each graph's button opens "Range Setting" for a spectrum and "Color Standard" for a
// chromaticity diagram, each with its own ranges of that graph; the answer is kept on OK only.
TEST_F(LedGraphDialog, RangeButtonsKeepEachGraphsRanges) {
  settings().LEDGraph[20] = 0;
  settings().LEDGraph[21] = 1;
  settings().LEDGraphFixedX1 = 1, settings().LEDGraphMinX1 = 380, settings().LEDGraphMaxX1 = 780;
  settings().LEDGraphFixedX2 = 1, settings().LEDGraphMinX2 = 400, settings().LEDGraphMaxX2 = 700;
  settings().LEDPlotpairFixedY1 = 1, settings().LEDPlotpairMinY1 = 0.1, settings().LEDPlotpairMaxY1 = 0.6;
  settings().LEDPlotpairMinX2 = 0.2, settings().LEDPlotpairMaxX2 = 0.5;
  settings().LEDPlotpairFixed = 1;
  settings().LEDGraphStandardX = {0.3, 0.4, 0.3, 0.4};
  settings().LEDGraphStandardY = {0.3, 0.3, 0.4, 0.4};
  CLedGraphDlg dlg(*results, 0, false);
  // Each run: what the dialog was given (kind, x fixed, x minimum, x maximum, y minimum),
  // then its typed answer through the controls and its OK or Cancel.
  struct Seen {
    std::string kind;
    std::vector<std::string> shown;
  };
  std::vector<Seen> seen;
  std::vector<std::pair<int, std::string>> typed;  // control id, text
  bool cancel = false;
  dlg.runRangeDialog = [&](framework::CSovDialog& d) {
    d.show();
    const bool standard = dynamic_cast<CXYStandard*>(&d) != nullptr;
    const std::array<int, 4> ids = standard ? std::array<int, 4>{3784, 3785, 3787, 3788}
                                            : std::array<int, 4>{3776, 3780, 3779, 3781};
    Seen s{standard ? "standard" : "range", {checkOf(&d, standard ? 3783 : 3777)->isChecked() ? "1" : "0"}};
    for (int id : ids) s.shown.push_back(editOf(&d, id)->text().toStdString());
    if (standard) {
      s.shown.push_back(checkOf(&d, 3659)->isChecked() ? "1" : "0");
      s.shown.push_back(editOf(&d, 3781)->text().toStdString());
      EXPECT_FALSE(editOf(&d, 3781)->isVisibleTo(&d));
    }
    seen.push_back(s);
    for (const auto& [id, text] : typed) editOf(&d, id)->setText(QString::fromStdString(text));
    if (cancel) {
      d.OnCancel();
      return framework::IDC_CANCEL;
    }
    d.OnOK();
    return d.result() == QDialog::Accepted ? framework::IDC_OK : framework::IDC_CANCEL;
  };
  dlg.show();
  using V = std::vector<std::string>;
  // Graph 1 a spectrum, graph 2 the diagram.
  typed = {{3780, "700"}};
  click(&dlg, 3796);
  typed = {{3785, "0.55"}};
  click(&dlg, 3783);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, "range");
  EXPECT_EQ(seen[0].shown, (V{"1", "380", "780", "0", "0"}));
  EXPECT_EQ(seen[1].kind, "standard");
  EXPECT_EQ(seen[1].shown, (V{"0", "0.2", "0.5", "0", "0", "1", "0.4"}));
  EXPECT_EQ(dlg.members().m_spectrum[0].maxX, 700);
  EXPECT_EQ(dlg.members().m_xy[1].maxX, 0.55);
  EXPECT_EQ(dlg.members().m_dCornerX[3], 0.4);  // passed through
  // Graph 1 switched to the diagram: its own chromaticity ranges; back: its spectrum's.
  choose(&dlg, 3754, 1);
  EXPECT_EQ(findControl<QPushButton>(&dlg, 3796)->text(), "Axis Range");
  typed = {};
  click(&dlg, 3796);
  EXPECT_EQ(seen[2].kind, "standard");
  EXPECT_EQ(seen[2].shown, (V{"0", "0", "0", "0.1", "0.6", "1", "0.4"}));
  choose(&dlg, 3754, 0);
  cancel = true;
  typed = {{3780, "900"}};
  click(&dlg, 3796);
  EXPECT_EQ(seen[3].shown, (V{"1", "380", "700", "0", "0"}));
  EXPECT_EQ(dlg.members().m_spectrum[0].maxX, 700);  // Cancel keeps
  // Graph 2's spectrum ranges are its own; a refused answer (then given up) is not taken.
  choose(&dlg, 3755, 0);
  cancel = false;
  typed = {{3776, "500"}, {3780, "500"}};
  boxes.clear();
  click(&dlg, 3783);
  EXPECT_EQ(seen[4].kind, "range");
  EXPECT_EQ(seen[4].shown, (V{"1", "400", "700", "0", "0"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Graph X Axis range error.");
  EXPECT_EQ(dlg.members().m_spectrum[1].minX, 400);
  dlg.OnCancel();
}

// OK writes every field into the settings (the colour standard twice), sets the view's
// reset flag, refills the table and has the window's EL view follow; the ini keeps them.
TEST_F(LedGraphDialog, OkStoresThroughTheIniAndRefreshes) {
  CChromixSettingParam& st = settings();
  st.LEDGraph.fill(23);
  st.LEDGraph[0] = 11;
  st.StandardChk = {0, 0, 0, 0, 0, 0, 0, 1};  // check 8 has no control
  st.StandardBase[6] = 7.5, st.StandardRange[7] = 8.25;
  st.StandardItem = 3;  // the hidden list has no entries
  CIVILFrm* f = ledWindow({3.1, 4.0, 2.9});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->table()->m_nValueColumns, 1);
  // Cancel stores nothing.
  {
    CLedGraphDlg dlg(*results, 0, false);
    dlg.show();
    choose(&dlg, 3735, 12);
    dlg.OnCancel();
    EXPECT_EQ(st.LEDGraph[1], 23);
  }
  CIVILView* v = results->View(0);
  v->m_bLedReset = 0;
  const int updates = window(keys[0])->dazuUpdates;
  {
    CLedGraphDlg dlg(*results, 0, false);
    dlg.show();
    choose(&dlg, 3735, 12);  // item 2: Current
    choose(&dlg, 3755, 1);
    click(&dlg, 3837);
    editOf(&dlg, 3688)->setText("3");
    editOf(&dlg, 3816)->setText("0.5");
    click(&dlg, 3659);
    const char* corners[8] = {"0.31", "0.32", "0.41", "0.33", "0.34", "0.42", "0.43", "0.44"};
    for (int i = 0; i < 8; ++i) editOf(&dlg, 3775 + i)->setText(corners[i]);
    // Graph 1's spectrum range and graph 2's chromaticity range, answered as typed.
    dlg.runRangeDialog = [](framework::CSovDialog& d) {
      if (auto* r = dynamic_cast<CXYRange*>(&d)) r->m_bFixedX = 1, r->m_dMinX = 390, r->m_dMaxX = 760.5;
      if (auto* x = dynamic_cast<CXYStandard*>(&d)) x->m_bFixedY = 1, x->m_dMinY = 0.2, x->m_dMaxY = 0.7;
      return framework::IDC_OK;
    };
    click(&dlg, 3796);
    click(&dlg, 3783);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  EXPECT_EQ(st.LEDGraph[1], 12);
  EXPECT_EQ(st.LEDGraph[2], 23);  // a selection beyond the list stays as it was
  EXPECT_EQ(st.LEDGraph[21], 1);
  EXPECT_EQ(st.StandardChk, (std::array<int32_t, 8>{0, 1, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(st.LEDPlotpairFixed, 1);
  EXPECT_EQ(st.StandardBase[1], 3.0);
  EXPECT_EQ(st.StandardRange[1], 0.5);
  EXPECT_EQ(st.StandardBase[6], 7.5);
  EXPECT_EQ(st.StandardRange[7], 8.25);
  EXPECT_EQ(st.StandardItem, 3);
  EXPECT_EQ(st.LEDGraphStandardX, (std::array<double, 4>{0.31, 0.41, 0.34, 0.43}));
  EXPECT_EQ(st.LEDGraphStandardY, (std::array<double, 4>{0.32, 0.33, 0.42, 0.44}));
  auto ranges = [&st] {
    return std::vector<double>{double(st.LEDGraphFixedX1), st.LEDGraphMinX1,     st.LEDGraphMaxX1,
                               double(st.LEDPlotpairFixedY2), st.LEDPlotpairMinY2, st.LEDPlotpairMaxY2};
  };
  const std::vector<double> typedRanges{1, 390, 760.5, 1, 0.2, 0.7};
  EXPECT_EQ(ranges(), typedRanges);
  EXPECT_EQ(v->m_bLedReset, 1);
  EXPECT_EQ(window(keys[0])->dazuUpdates, updates + 1);
  EXPECT_EQ(f->table()->m_nValueColumns, 2);  // the table refilled with the new item
  EXPECT_EQ(f->table()->m_pList->ColumnTitle(2).substr(0, 7), "Current");
  // Through the ini.
  ASSERT_EQ(app.WriteSettings(), 1);
  const CChromixSettingParam written = st;
  st.LEDGraph.fill(0);
  st.StandardChk.fill(0);
  st.StandardBase.fill(0);
  st.StandardRange.fill(0);
  st.LEDGraphStandardX.fill(0);
  st.LEDPlotpairFixed = 0;
  st.StandardItem = 0;
  st.LEDGraphFixedX1 = 0, st.LEDGraphMaxX1 = 0, st.LEDPlotpairFixedY2 = 0, st.LEDPlotpairMinY2 = 0;
  ASSERT_EQ(app.ReadSettings(), 1);
  EXPECT_EQ(ranges(), typedRanges);
  EXPECT_EQ(st.LEDGraph, written.LEDGraph);
  EXPECT_EQ(st.StandardChk, written.StandardChk);
  EXPECT_EQ(st.StandardBase, written.StandardBase);
  EXPECT_EQ(st.StandardRange, written.StandardRange);
  EXPECT_EQ(st.LEDGraphStandardX, written.LEDGraphStandardX);
  EXPECT_EQ(st.LEDPlotpairFixed, 1);
  EXPECT_EQ(st.StandardItem, 3);
  // The dialog opened again shows what the settings hold.
  CLedGraphDlg again(*results, 0, false);
  again.show();
  EXPECT_EQ(listOf(&again, 3735)->currentIndex(), 12);
  EXPECT_EQ(editOf(&again, 3688)->text(), "3");
  EXPECT_TRUE(checkOf(&again, 3659)->isChecked());
  again.OnCancel();
}

// The standards typed reach the set's marks at once: 3 +- 0.5 V marks 4.0 V only (the set's
// judging pairs were never filled, so every checked value was marked against 0 +- 0); a
// text that is no number is reported rather than stored as 0.
TEST_F(LedGraphDialog, StandardsTypedJudgeTheSetsCells) {
  settings().LEDGraph.fill(23);
  settings().LEDGraph[0] = 11;
  CIVILFrm* f = ledWindow({3.1, 4.0, 2.9});
  ASSERT_NE(f, nullptr);
  CLedGraphDlg dlg(*results, 0, false);
  dlg.show();
  click(&dlg, 3837);
  // A base typed with a comma is reported and nothing is stored.
  editOf(&dlg, 3688)->setText("3,0");
  editOf(&dlg, 3816)->setText("0.5");
  boxes.clear();
  dlg.OnOK();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please enter a number.");
  EXPECT_EQ(dlg.result(), 0);
  EXPECT_EQ(settings().StandardChk[1], 0);
  EXPECT_EQ(settings().StandardRange[1], 0);
  editOf(&dlg, 3688)->setText("3");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(results->CellText(0, 11, 0), "3.10");
  EXPECT_EQ(results->CellText(0, 11, 1), "* 4.00");
  EXPECT_EQ(results->CellText(0, 11, 2), "2.90");
  EXPECT_EQ(f->table()->m_pList->ItemText(2, 1), "* 4.00");
  EXPECT_EQ(data().set.ledJudge[2], 3.0);
  EXPECT_EQ(data().set.ledJudge[3], 0.5);
}

// A display-only set's dialog shows the set's own graph settings and stores nothing; OK still
// refreshes its window.
TEST_F(LedGraphDialog, DisplayOnlyStoresNothing) {
  CChromixSettingParam& st = settings();
  st.LEDGraph.fill(5);
  st.LEDGraphMaxX1 = 780;
  st.StandardBase[0] = 100;
  {
    std::lock_guard<std::mutex> g(data().lock());
    data().m_bFromFile = 1;
    data().set.ledGraph.fill(23);
    data().set.ledGraph[0] = 9;
    data().set.ledGraph[20] = 1;
    data().set.ledSpectrumRange[0].maxX = 650;
    data().set.chromaStandard = 1;
    data().set.chromaCorners = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
  }
  CIVILFrm* f = ledWindow({3.0});
  ASSERT_NE(f, nullptr);
  const CChromixSettingParam before = st;
  results->View(0)->m_bLedReset = 0;
  const int updates = window(keys[0])->dazuUpdates;
  {
    CLedGraphDlg dlg(*results, 0, false);
    dlg.show();
    EXPECT_TRUE(dlg.DisplayOnly());
    EXPECT_EQ(listOf(&dlg, 3734)->currentIndex(), 9);
    EXPECT_EQ(listOf(&dlg, 3754)->currentIndex(), 1);
    EXPECT_EQ(dlg.members().m_spectrum[0].maxX, 650);
    EXPECT_EQ(editOf(&dlg, 3824)->text(), "100");  // the standards are the settings'
    EXPECT_EQ(editOf(&dlg, 3782)->text(), "0.8");
    EXPECT_TRUE(checkOf(&dlg, 3659)->isChecked());
    choose(&dlg, 3734, 3);
    editOf(&dlg, 3824)->setText("5");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  EXPECT_EQ(st.LEDGraph, before.LEDGraph);
  EXPECT_EQ(st.StandardBase, before.StandardBase);
  EXPECT_EQ(st.LEDGraphMaxX1, 780);
  EXPECT_EQ(st.LEDPlotpairFixed, before.LEDPlotpairFixed);
  EXPECT_EQ(data().set.ledGraph[0], 9);
  EXPECT_EQ(results->View(0)->m_bLedReset, 1);
  EXPECT_EQ(window(keys[0])->dazuUpdates, updates + 1);
  // The dialog keeps what it was given and edited between runs, until its window closes.
  {
    CLedGraphDlg again(*results, 0, false);
    again.show();
    EXPECT_EQ(listOf(&again, 3734)->currentIndex(), 3);
    again.OnCancel();
  }
  {
    std::lock_guard<std::mutex> g(data().lock());
    data().set.ledGraph[0] = 7;
  }
  ledWindow({3.0});
  CLedGraphDlg next(*results, 0, false);
  next.show();
  EXPECT_EQ(listOf(&next, 3734)->currentIndex(), 7);
  next.OnCancel();
}

// The table's double-click (2128) runs the set's LED graph dialog modally.
TEST_F(LedGraphDialog, TableDoubleClickRunsTheDialog) {
  CIVILFrm* f = ledWindow({3.0, 3.2});
  ASSERT_NE(f, nullptr);
  std::string seen;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<CLedGraphDlg*>(QApplication::activeModalWidget());
    if (!d) return;
    seen = std::to_string(d->templateId()) + " " + std::to_string(d->members().m_nIndex) + " " +
           d->windowTitle().toStdString();
    d->OnCancel();
  });
  f->table()->WindowProc(2128, 0, 0);
  EXPECT_EQ(seen, "10023 0 Graph Setting");
}

// The set dialog's "Graph Setting" button: the LED graph dialog in the LED mode, the graph
// settings dialog in the others.
TEST_F(LedGraphDialog, SetDialogsGraphButton) {
  ASSERT_NE(ledWindow({3.0}), nullptr);
  std::vector<std::string> opened;
  results->openLedGraphDialog = [&](int i) { opened.push_back("led" + std::to_string(i)); };
  results->openGraphSettings = [&](int i) { opened.push_back("graph" + std::to_string(i)); };
  auto* button = findControl<QAbstractButton>(sets->Dialog(0), 3527);
  ASSERT_NE(button, nullptr);
  button->click();
  data().m_nMode = 0;
  button->click();
  // Opening the window again binds the button once.
  results->CloseResultWindow(0);
  results->OpenResultWindow(0, 0);
  data().m_nMode = 3;
  button->click();
  EXPECT_EQ(opened, (std::vector<std::string>{"led0", "graph0", "led0"}));
}

TEST_F(LedGraphDialog, Pictures) {
  CChromixSettingParam& st = settings();
  for (size_t i = 0; i < 20; ++i) st.LEDGraph[i] = static_cast<int>(i);
  st.LEDGraph[20] = 0, st.LEDGraph[21] = 1;
  st.StandardChk = {1, 1, 1, 0, 1, 0, 1, 0};
  st.StandardBase = {100, 3.2, 350, 1, 5000, 80, 0, 0};
  st.StandardRange = {10, 0.2, 20, 0.1, 500, 5, 0, 0};
  st.LEDPlotpairFixed = 1;
  st.LEDGraphStandardX = {0.3, 0.35, 0.3, 0.35};
  st.LEDGraphStandardY = {0.3, 0.3, 0.35, 0.35};
  for (bool japanese : {false, true}) {
    const std::string suffix = japanese ? "_ja.png" : ".png";
    CLedGraphDlg g(*results, 0, japanese);
    g.show();
    EXPECT_EQ(findControl<QPushButton>(&g, framework::IDC_CANCEL)->text().toStdString(),
              japanese ? "キャンセル" : "Cancel");
    keep(&g, "led_graph_dialog" + suffix);
    g.OnCancel();
    CXYRange r(japanese);
    r.m_bFixedX = 1, r.m_dMinX = 380, r.m_dMaxX = 780, r.m_dMinY = 0, r.m_dMaxY = 1;
    r.show();
    keep(&r, "led_range_setting" + suffix);
    r.OnCancel();
    CXYStandard s(japanese);
    s.m_bFixedY = 1, s.m_dMinX = 0, s.m_dMaxX = 0.8, s.m_dMinY = 0, s.m_dMaxY = 0.9;
    s.show();
    EXPECT_FALSE(s.GetDlgItem(3659)->isVisibleTo(&s));
    EXPECT_FALSE(s.GetDlgItem(3659)->isEnabled());
    keep(&s, "led_color_standard" + suffix);
    s.OnCancel();
  }
}

}  // namespace
}  // namespace orvex::test
