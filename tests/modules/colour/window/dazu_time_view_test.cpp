// The spectrum and time views of a Lumivolt window with its DAZU data set: the time view
// trends a DAZU cursor item from the set's series over the frame times, the set is
// re-evaluated from the stored spectra before a view redraws while it does not measure,
// and a spectrum view places its first cursors at the stored positions. Chromix keeps the
// framework's cursor rule. Picture: the CCT trend (dazu_time_trend.png beside the program).
#include <gtest/gtest.h>

#include "../common/dazu_fake.h"
#include "colour_window_fixture.h"
#include "framework/numeric/cursor_analysis.h"
#include "framework/window/viewdata_link.h"
#include "modules/colour/common/dazu_trend.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

// Sets made by the application as it opens each window (a mode-0 sweep, then an angular
// one); the re-evaluations and the redraw requests of the result views are recorded.
class ReevaluatedSets : public FakeDazuSets {
 public:
  bool measuring = false;
  std::vector<std::pair<int, std::vector<CDazuPointAnalysis>>> reevaluations;
  std::vector<int> updates;
  bool CreateSet(int index, int, int, HWND) override {
    Add(MakeSweep(index % 2 == 0 ? 0 : 2));
    return true;
  }
  void UpdateViews(int index) override { updates.push_back(index); }
  bool IsMeasuring(int) override { return measuring; }
  bool Reevaluate(int index, const std::vector<CDazuPointAnalysis>& points) override {
    reevaluations.emplace_back(index, points);
    return true;
  }
};

std::vector<std::vector<double>> fiveSpectra() {
  std::vector<std::vector<double>> s;
  for (int k = 0; k < 5; ++k) {
    std::vector<double> v(95);
    for (int i = 0; i < 95; ++i) v[static_cast<size_t>(i)] = 100.0 + 10.0 * k + (i - 47) * (i - 47) * 0.01 * (k + 1);
    s.push_back(v);
  }
  return s;
}

class TimeViewFixture : public ColourWindowFixture {
 protected:
  explicit TimeViewFixture(const ColourProfile& profile) : ColourWindowFixture(profile) {}
  void storedCursors(HWND key, bool dazu);
};

class DazuTimeView : public TimeViewFixture {
 protected:
  DazuTimeView() : TimeViewFixture(LumivoltProfile()) {}
  void SetUp() override {
    ColourWindowFixture::SetUp();
    app.SetDazuSets(sets);
  }
  // The frame times of the window's group.
  std::vector<double> times(HWND key, int n) {
    const double* t = app.DataPool().GetGroupDataPtr(control(key)->nGroup, GROUPITEM_BLOCKVALUES);
    return t ? std::vector<double>(t, t + n) : std::vector<double>();
  }
  std::shared_ptr<ReevaluatedSets> sets = std::make_shared<ReevaluatedSets>();
};

TEST_F(DazuTimeView, TrendsTheSetsItemOverTheFrameTimes) {
  std::vector<HWND> keys = openWithWindows(1);
  const HWND key = keys[0];
  measure(key, fiveSpectra());
  CSovMesFrm* f = frame(key);
  f->ToggleTimeView();
  auto* t = dynamic_cast<CChromixView*>(f->GetViewByKind(0x100));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->ViewData(), nullptr);
  // Frames 5 s apart.
  const double seconds[5] = {0.0, 5.0, 10.0, 15.0, 20.0};
  ASSERT_TRUE(app.DataPool().SetGroupData(control(key)->nGroup, GROUPITEM_BLOCKVALUES, seconds, sizeof seconds));
  const std::vector<double> x = times(key, 5);
  ASSERT_EQ(x, std::vector<double>(seconds, seconds + 5));
  // The set holds three points against five frames: the trend ends at the third point and
  // the later frames lie on it (nothing is read past the series).
  auto& s = sets->sets[0].series;
  s[kSeriesRa] = {80.0, 82.0};  // a point without its colour
  struct Case {
    int code, voltageSource;
    std::vector<double> line0, line1;
  } cases[] = {
      {20, 0, s[kSeriesCct], {}},
      {12, 0, s[kSeriesLuminance], {}},
      {13, 0, s[kSeriesVoltage], {}},
      {13, 1, s[kSeriesCurrent], {}},
      {14, 0, s[kSeriesChromaX], s[kSeriesChromaY]},
      {22, 0, s[kSeriesRa], {}},
      {23, 0, s[kSeriesLuminous], {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.code << " " << k.voltageSource);
    sets->sets[0].voltageSource = k.voltageSource;
    t->ViewData()->nSelected = k.code;
    ASSERT_EQ(t->UpdateData(0), 1);
    auto expect = [&](const framework::CGrpLineData* l, const std::vector<double>& y) {
      ASSERT_EQ(l->y.size(), 5u);
      const size_t n = y.size();
      for (size_t i = 0; i < 5; ++i) {
        const size_t at = std::min(i, n - 1);
        EXPECT_EQ(l->x[i], x[at]) << i;
        EXPECT_EQ(l->y[i], y[at]) << i;
      }
    };
    expect(t->ViewData()->GetLine(0), k.line0);
    if (!k.line1.empty()) expect(t->ViewData()->GetLine(1), k.line1);
  }
  // A changed set (message 2126) redraws the trend.
  t->ViewData()->nSelected = 20;
  t->UpdateData(0);
  s[kSeriesCct] = {3000.0, 3100.0, 3200.0, 3300.0, 3400.0, 3500.0};
  link(key)->PostDAZUUpdate(0);
  drain();
  EXPECT_EQ(t->ViewData()->GetLine(0)->y, (std::vector<double>{3000.0, 3100.0, 3200.0, 3300.0, 3400.0}));
  // The picture: the CCT trend under the spectrum (dazu_time_trend.png beside the program).
  f->UpdateCursorInfo();
  f->resize(900, 600);
  f->show();
  drain();
  EXPECT_TRUE(renderToPng(f, "dazu_time_trend.png"));
  // A framework item is the framework's trend again (the sample's count at cursor 1).
  t->ViewData()->nSelected = 0;
  ASSERT_EQ(t->UpdateData(0), 1);
  EXPECT_NE(t->ViewData()->GetLine(0)->y[0], 3000.0);
}

TEST_F(DazuTimeView, IdleSetIsReevaluatedBeforeARedraw) {
  std::vector<HWND> keys = openWithWindows(2);
  const HWND key = keys[0];
  measure(key, fiveSpectra());
  CSovMesFrm* f = frame(key);
  auto* spectrum = dynamic_cast<CChromixView*>(f->GetViewByKind(0x0001));
  ASSERT_NE(spectrum, nullptr);
  int i1 = -1, i2 = -1;
  ASSERT_TRUE(spectrum->GetCursors(&i1, nullptr, nullptr, &i2, nullptr, nullptr));
  ASSERT_GE(i1, 0);
  ASSERT_GE(i2, 0);
  sets->reevaluations.clear();
  sets->updates.clear();
  f->RedrawViews();
  // One re-evaluation of the window's set from the spectrum view: each stored spectrum
  // analysed between its two cursors; then every set's result windows redraw.
  ASSERT_EQ(sets->reevaluations.size(), 1u);
  EXPECT_EQ(sets->reevaluations[0].first, 0);
  const std::vector<CDazuPointAnalysis>& got = sets->reevaluations[0].second;
  ASSERT_EQ(got.size(), 5u);
  const std::vector<std::vector<double>> spectra = fiveSpectra();
  const std::vector<double> x = axis();
  for (int k = 0; k < 5; ++k) {
    framework::tagSOVMES_RANGE_ANALYSIS r{};
    ASSERT_TRUE(framework::AnalyzeRange(x.data(), spectra[static_cast<size_t>(k)].data(), 95, i1, i2,
                                        spectrum->ViewData()->param.nInfWavLenVal, &r));
    EXPECT_EQ(got[static_cast<size_t>(k)].point, k);
    EXPECT_DOUBLE_EQ(got[static_cast<size_t>(k)].cursor1, r.y1);
    EXPECT_DOUBLE_EQ(got[static_cast<size_t>(k)].area, r.area);
  }
  EXPECT_EQ(sets->updates, (std::vector<int>{0, 1}));
  // While the set measures nothing is re-evaluated; a view without two cursors (the EL
  // view) re-evaluates nothing either.
  sets->reevaluations.clear();
  sets->measuring = true;
  f->RedrawViews();
  EXPECT_TRUE(sets->reevaluations.empty());
  sets->measuring = false;
  f->OnSelectCommand(kSelectEl);
  ASSERT_NE(view(key, kKindEl), nullptr);
  sets->reevaluations.clear();
  view(key, kKindEl)->UpdateInfoByKind();
  EXPECT_TRUE(sets->reevaluations.empty());
  EXPECT_EQ(view(key, kKindEl)->ReevaluateDazu(0), 0);
  EXPECT_EQ(spectrum->ReevaluateDazu(2), 0);  // outside the sets
}

// The spectrum view's first cursors go to the stored point indexes even with the
// next-use setting off; cursors made later take the framework's defaults. A Chromix window
// keeps the framework's rule (the stored indexes only with the setting on).
void TimeViewFixture::storedCursors(HWND key, bool dazu) {
  CSovMesFrm* f = frame(key);
  ASSERT_NE(f, nullptr);
  framework::CSovMesGrpViewData* d = framework::FindViewData(control(key), 1);
  ASSERT_NE(d, nullptr);
  d->param.nCursorPosNextUse = 0;
  d->param.nCursorPosVal1 = 10;
  d->param.nCursorPosVal2 = 60;
  measure(key, fiveSpectra());
  auto* spectrum = dynamic_cast<CChromixView*>(f->GetViewByKind(0x0001));
  ASSERT_NE(spectrum, nullptr);
  int i1 = -1, i2 = -1;
  ASSERT_TRUE(spectrum->GetCursors(&i1, nullptr, nullptr, &i2, nullptr, nullptr));
  if (dazu) {
    EXPECT_EQ(i1, 10);
    EXPECT_EQ(i2, 60);
  } else {
    EXPECT_NE(i1, 10);
    EXPECT_NE(i2, 60);
  }
  EXPECT_EQ(d->param.nCursorPosNextUse, 0);
  // New cursors later (their records without a point): the defaults.
  d->cursors[1].nPoint = d->cursors[2].nPoint = -1;
  spectrum->BuildByKind();
  spectrum->UpdateData(0);
  ASSERT_TRUE(spectrum->GetCursors(&i1, nullptr, nullptr, &i2, nullptr, nullptr));
  // 0.67 x first + 0.33 x last and the mirror image on the 95 points of 360 to 830 nm.
  EXPECT_EQ(i1, 31);
  EXPECT_EQ(i2, 63);
}

TEST_F(DazuTimeView, FirstCursorsAtTheStoredPositions) { storedCursors(openWithWindows(1)[0], true); }

class ChromixTimeView : public TimeViewFixture {
 protected:
  ChromixTimeView() : TimeViewFixture(ChromixProfile()) {}
};

TEST_F(ChromixTimeView, FrameworkCursorRule) { storedCursors(openWithWindows(1)[0], false); }

}  // namespace
}  // namespace orvex::test
