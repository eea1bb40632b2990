// The coupler panes: for each of the seven "Analyze" entries the result pane's lines, its
// excess-loss and isolation arrays against a computation of their own from blocks 10, 11 and
// 12 (x 100 for percent; 10 log10 with the 1e-4 floor for dB; insertion loss negated); the
// entry table; isolation refused without exactly two channels.
#include <cmath>

#include "coupler_fixture.h"
#include "framework/window/viewdata_link.h"
#include "framework/compare/list_view_ex.h"
#include "modules/specan/app/view.h"
#include "platform/cnumber.h"

namespace orvex::test {
namespace {

using specan::AnalyzeEntry;

// The panes are checked against values worked out separately by the fixture's expected() and
// inUnit(). SelectResult() stores a choice, SetGraphData() then computes lines and arrays from it,
// and the table pane shows them at the cursors. Three channels come before two here, because the
// two-channel round ends with isolation chosen, which three channels do not allow.
TEST_F(CouplerView, EveryEntrysLinesAndArraysEqualTheirDefinitions) {
  for (int channels : {3, 2}) {
    fill(channels);
    specan::CSovBandviewView* view = resultView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsResultView());
    specan::CBandviewControl* c = control(key);
    framework::CSovMesGrpViewData* v = framework::FindViewData(c, 0x0004);
    ASSERT_NE(v, nullptr);
    for (int position = 0; position < specan::kAnalyzeEntries; ++position) {
      AnalyzeEntry e{};
      ASSERT_TRUE(specan::AnalyzeEntryAt(position, &e));
      // Kind 4101, isolation, needs exactly two channels. When it is refused the earlier choice
      // stays, so the checks below are skipped.
      const bool allowed = e.kind != 4101 || channels == 2;
      ASSERT_EQ(view->SelectResult(e.kind, e.unit), allowed) << position;
      if (!allowed) continue;
      // A choice is kept in two places: the kind in the control, the unit in the pane's view data.
      EXPECT_EQ(c->resultType, e.kind);
      EXPECT_EQ(v->param.nUnitTypeY, e.unit);
      for (int current = 0; current < channels; ++current) {
        // Must follow SelectResult(), since the lines and both arrays read below are filled for
        // the chosen kind, unit and current channel.
        ASSERT_TRUE(view->SetGraphData(&app.DataPool(), c->nGroup, 0x0004, current, v->param));
        for (int a = 0; a < channels; ++a) {
          framework::CGrpLineData* line = v->GetFrameData(a);
          ASSERT_NE(line, nullptr);
          ASSERT_EQ(line->y.size(), static_cast<size_t>(kPoints));
          for (int p = 0; p < kPoints; ++p) {
            // Unit 10 is percent and 9 is dB: a ratio of 0.25 becomes 25 or about -6.02. Insertion
            // loss changes sign after the conversion, giving +6.02.
            double want = inUnit(expected(e.kind, a, p), e.unit);
            if (e.kind == 4099) want = -want;
            EXPECT_DOUBLE_EQ(line->y[static_cast<size_t>(p)], want) << e.kind << " ch " << a << " p " << p;
          }
        }
        // The excess loss array is in dB for the current channel, whichever entry and unit the
        // lines show.
        ASSERT_EQ(view->ExcessLoss().size(), static_cast<size_t>(kPoints));
        for (int p = 0; p < kPoints; ++p)
          EXPECT_DOUBLE_EQ(view->ExcessLoss()[static_cast<size_t>(p)], inUnit(expected(4100, current, p), 9));
        // Isolation is one curve for the pair, the same for either current channel. With three
        // channels the array is empty, so its size must be checked before indexing.
        if (channels == 2) {
          ASSERT_EQ(view->Isolation().size(), static_cast<size_t>(kPoints));
          for (int p = 0; p < kPoints; ++p) EXPECT_DOUBLE_EQ(view->Isolation()[static_cast<size_t>(p)], inUnit(expected(4101, 0, p), 9));
        } else {
          EXPECT_TRUE(view->Isolation().empty());
        }
      }
    }
  }
}

TEST_F(CouplerView, AnalyzeEntriesAndIsolationRefusedWithThreeChannels) {
  struct Row {
    int position;
    uint16_t kind;
    int unit;
    const char* text;
  };
  // Only kinds 4097 and 4098 come in both units, percent first; the others have a dB entry alone,
  // which makes seven positions, 0 to 6.
  const Row rows[] = {{0, 4097, 10, "Transmittance(%)"},   {1, 4097, 9, "Transmittance(dB)"},
                      {2, 4098, 10, "Couppling Ratio(%)"}, {3, 4098, 9, "Couppling Ratio(dB)"},
                      {4, 4099, 9, "Insertion Loss(dB)"},  {5, 4100, 9, "Excess Loss(dB)"},
                      {6, 4101, 9, "ISO(dB)"}};
  for (const Row& r : rows) {
    AnalyzeEntry e{};
    ASSERT_TRUE(specan::AnalyzeEntryAt(r.position, &e));
    EXPECT_EQ(e.kind, r.kind);
    EXPECT_EQ(e.unit, r.unit);
    // AnalyzePosition() is the inverse of AnalyzeEntryAt() for every row.
    EXPECT_EQ(specan::AnalyzePosition(r.kind, r.unit), r.position);
    EXPECT_EQ(specan::AnalyzeEntryText(r.position), r.text);
  }
  EXPECT_EQ(specan::AnalyzePosition(4097, 10), 0);
  // A unit the kind does not have falls back to the kind's first entry: 4098 with unit 12 gives 2,
  // and 4099 with percent gives 4. An unknown kind gives -1.
  EXPECT_EQ(specan::AnalyzePosition(4098, 12), 2);
  EXPECT_EQ(specan::AnalyzePosition(4099, 10), 4);
  EXPECT_EQ(specan::AnalyzePosition(4102, 9), -1);
  AnalyzeEntry e{};
  EXPECT_FALSE(specan::AnalyzeEntryAt(7, &e));
  EXPECT_FALSE(specan::AnalyzeEntryAt(-1, &e));
  // Three channels: isolation is refused and the previous choice stays.
  fill(3);
  specan::CSovBandviewView* view = resultView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->SelectResult(4098, 9));
  EXPECT_FALSE(view->SelectResult(4101, 9));
  // A refused choice must leave both the kind and the unit as the accepted call set them.
  EXPECT_EQ(control(key)->resultType, 4098);
  EXPECT_EQ(framework::FindViewData(control(key), 0x0004)->param.nUnitTypeY, 9);
}

}  // namespace
}  // namespace orvex::test

namespace orvex::test {
namespace {

// The table pane over the "DUMMY" switch with channels 1, 3 and 6 selected.
struct CouplerTable : CouplerView {
  // Starts from BandviewFixture's SetUp, not CouplerView's, because the window is opened here on
  // the dummy switch. The selection counts from 0, so {0, 2, 5} reads "1", "3", "6" in the table.
  void SetUp() override {
    BandviewFixture::SetUp();
    key = openWith("DUMMY", true);
    select(key, {0, 2, 5});
  }
  // Looks the pane up on each call, because it exists only while CmpAna is on; a pointer should
  // not be kept across SetCmpAna().
  framework::CListViewEx* table() {
    auto* v = dynamic_cast<specan::CSovBandviewView*>(app.Frame(key)->GetViewByKind(0x0080));
    return v ? v->ResultList() : nullptr;
  }
  std::vector<std::string> column(int c) {
    std::vector<std::string> out;
    framework::CListViewEx* l = table();
    // Without a table the column comes back empty, so a comparison fails instead of crashing.
    for (int r = 0; l && r < l->RowCount(); ++r) out.push_back(l->ItemText(r, c));
    return out;
  }
  // Cursors 1 and 2 of the result pane on points i1 and i2, and the panes updated.
  void cursorsAt(int i1, int i2) {
    framework::CSovMesGrpViewData* v = framework::FindViewData(control(key), 0x0004);
    v->cursors[1].nPoint = i1;
    v->cursors[2].nPoint = i2;
    specan::CBandviewControl* c = control(key);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(resultView()->SetGraphData(&app.DataPool(), c->nGroup, 0x0004, c->nCurrentFrame, v->param));
  }
};

using Texts = std::vector<std::string>;

TEST_F(CouplerTable, RowsTitlesValuesAndColoursOfTheResultKind) {
  fill(3);
  specan::CBandviewControl* c = control(key);
  // Colours go by the spectrum's place in the selection, not by switch channel: index 2 colours
  // row 2, which is channel 6.
  c->graphColours[2] = RGB(200, 0, 0);
  app.Frame(key)->SetCmpAna(1);
  cursorsAt(2, 5);
  framework::CListViewEx* l = table();
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->FirstColumnBlack());
  ASSERT_EQ(l->ColumnCount(), 7);
  EXPECT_EQ(l->ColumnTitle(1), "ch");
  EXPECT_EQ(l->ColumnTitle(4), "Peak Counts");
  // Three channel rows, with the kind's label on the first only, then the excess loss and
  // isolation rows: 3 + 2 = 5.
  EXPECT_EQ(column(0), (Texts{"Transmittance(%)", "", "", "Excess Loss(dB)", "ISO(dB)"}));
  EXPECT_EQ(column(1), (Texts{"1", "3", "6", "", ""}));
  // Values at the cursors: the processed lines, by their definition.
  for (int a = 0; a < 3; ++a) {
    // Columns 2 and 3 hold the values at cursors 1 and 2, here points 2 and 5, compared as text
    // with two decimals.
    EXPECT_EQ(l->ItemText(a, 2), platform::strformatC("%.2lf", inUnit(res[a][2], 10))) << a;
    EXPECT_EQ(l->ItemText(a, 3), platform::strformatC("%.2lf", inUnit(res[a][5], 10))) << a;
  }
  EXPECT_EQ(l->GetRowTextColor(2), RGB(200, 0, 0));
  const int current = c->nCurrentFrame;
  // The excess loss row belongs to the current channel, so a current frame of -1 would leave
  // nothing to compute it from.
  ASSERT_GE(current, 0);
  EXPECT_EQ(l->ItemText(3, 2), platform::strformatC("%.2lf", inUnit(expected(4100, current, 2), 9)));
  EXPECT_EQ(l->ItemText(3, 3), platform::strformatC("%.2lf", inUnit(expected(4100, current, 5), 9)));
  // Three channels: no isolation.
  EXPECT_EQ(l->ItemText(4, 2), "-");
  EXPECT_EQ(l->ItemText(4, 3), "-");
}

TEST_F(CouplerTable, ExcessLossKindHasTwoRowsAndNamesSurviveARebuild) {
  fill(2);
  specan::CBandviewControl* c = control(key);
  select(key, {0, 2});
  c->channelNames[1] = "tap";
  // Excess loss has no channel rows, only the two closing ones. The kind is written straight to
  // the control, so SetCmpAna(1) is called to rebuild the table.
  c->resultType = 4100;
  app.Frame(key)->SetCmpAna(1);
  cursorsAt(1, 3);
  EXPECT_EQ(column(0), (Texts{"Excess Loss(dB)", "ISO(dB)"}));
  EXPECT_NE(table()->ItemText(1, 2), "-");
  c->resultType = 4097;
  app.Frame(key)->SetCmpAna(1);
  // Names are read from the control at each rebuild, by place in the selection; an unnamed channel
  // shows its number.
  EXPECT_EQ(column(1), (Texts{"1", "tap", "", ""}));
  // Two channels: the isolation row has values.
  cursorsAt(1, 3);
  // Two channel rows and the excess loss row come first, so isolation is row 3; cursor 1 stands on
  // point 1.
  EXPECT_EQ(table()->ItemText(3, 2), platform::strformatC("%.2lf", inUnit(expected(4101, 0, 1), 9)));
  // The window with the result and table panes.
  app.Frame(key)->resize(1100, 700);
  picture(app.Frame(key), "coupler_window_table_en", true);
  // CmpAna off: no table pane.
  app.Frame(key)->SetCmpAna(0);
  EXPECT_EQ(table(), nullptr);
}

}  // namespace
}  // namespace orvex::test
