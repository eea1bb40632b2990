// The measurement window's commands: the rule for switches, Kill Data, the delta-lambda
// run against the numerics' re-binning, the time view's analysis list, the graph setup,
// the plot options and the filter coefficients, all through the window.
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include "framework/dialogs/graph_dlg.h"
#include "framework/dialogs/small_dialogs.h"
#include "framework/numeric/deltalambda.h"
#include "framework/window/commands.h"
#include "framework/window/info_bar.h"
#include "framework/window/viewdata_link.h"
#include "platform/dialogs/file_dialog.h"
#include "window_fixture.h"
// After gtest.
#include "../dialogs/dialog_test_support.h"

#include <fstream>
#include <sstream>

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Sends command ids to a measurement window and reads the effect from the control, the data pool,
// the view settings, the clipboard and saved files. openOne comes first in each test: it opens the
// window, fills the control's group and sets keys, c and f, which the rest of the test uses.
// Dialogs and message boxes are answered by handlers that a test installs before sending the
// command. Tests change control fields directly and then call RecalcAndUpdate where the views have
// to follow.
class Commands : public WindowFixture {
 protected:
  void TearDown() override {
    // The runners capture local variables of the test by reference. Those are gone by now, so the
    // runner is dropped before the window is torn down.
    SetDialogRunner({});
    WindowFixture::TearDown();
  }
  // One window showing data and reference with three stored frames.
  void openOne(int frames = 3, uint16_t mask = 0x0003) {
    keys = openWithWindows(1);
    c = control(keys[0]);
    f = frame(keys[0]);
    // The group is filled before the control's counts are set, so the counts never name frames
    // that the pool does not hold yet.
    FillGroup(c->nGroup, frames, true);
    c->nFrameCount = frames;
    // The last frame becomes the current one, index 2 of three; with no frames the index is 0 and
    // not -1.
    c->nCurrentFrame = frames > 0 ? frames - 1 : 0;
    c->wDisplayMask = mask;
    // The counts and the mask were written straight into the control, so the window has to be told
    // to rebuild its views from them.
    f->RecalcAndUpdate();
  }
  // A missing button reads the same as one that is not pressed; a test that expects false does not
  // prove that the button exists.
  bool checked(int id) {
    QAction* a = f->ToolAction(id);
    return a && a->isChecked();
  }
  // The pool takes the size in bytes, eight for each double. A failed read gives an empty vector,
  // which callers can tell from a spectrum of zeros.
  std::vector<double> block(int group, int index, int kind, int points) {
    std::vector<double> out(static_cast<size_t>(points));
    if (!app.DataPool().GetBlockData(group, index, out.data(), points * 8, kind)) out.clear();
    return out;
  }
  std::vector<HWND> keys;
  CSovMesControl* c = nullptr;
  TestFrame* f = nullptr;
};

// Seven switches run through the same five starting states. If the data or the reference has the
// switch on, a press turns it off everywhere, otherwise on everywhere. The time view does not
// count in the decision but takes the result.
TEST_F(Commands, SwitchesFollowTheFirstSingleKindThatIsOn) {
  app.selTime = 1;
  openOne();
  // The mask of openOne names kinds 1 and 2. The time settings are created here so that the loop
  // has a record for 0x100 to set and read.
  CreateViewData(c, 0x0100);
  struct Switch {
    UINT id;
    // A pointer to member lets one loop body reach a different field of the settings for each
    // switch.
    int CSovMesGraphParameter::*flag;
    int button;
  } switches[] = {{2001, &CSovMesGraphParameter::nZoomTracker, 2001}, {2003, &CSovMesGraphParameter::nInfoPanel, 2003},
                  {2004, &CSovMesGraphParameter::nLabels, 2004},       {2005, &CSovMesGraphParameter::nGrid, 2005},
                  {2006, &CSovMesGraphParameter::nCursors, 2006},      {2016, &CSovMesGraphParameter::nSmoothing, 2016},
                  {2017, &CSovMesGraphParameter::nDifferential, 2017}};
  // Which kinds have the switch on before the press, and the state after it.
  struct Case {
    const char* what;
    bool data, reference, time;
    int after;
  } cases[] = {{"only the reference on", false, true, false, 0},
               {"only the data on", true, false, false, 0},
               {"all off", false, false, false, 1},
               {"only the time view on (not a single kind)", false, false, true, 1},
               {"all on", true, true, true, 0}};
  for (const Switch& s : switches)
    for (const Case& k : cases) {
      SCOPED_TRACE(std::to_string(s.id) + ": " + k.what);
      // All three flags are set anew before each press, so the state left by the previous case has
      // no influence.
      FindViewData(c, 1)->param.*s.flag = k.data;
      FindViewData(c, 2)->param.*s.flag = k.reference;
      FindViewData(c, 0x100)->param.*s.flag = k.time;
      // One press must bring the three kinds to the same value, even where they differed before,
      // and the button must follow.
      f->OnCommand(s.id);
      for (uint16_t kind : {uint16_t(1), uint16_t(2), uint16_t(0x100)})
        EXPECT_EQ(FindViewData(c, kind)->param.*s.flag, k.after) << kind;
      EXPECT_EQ(checked(s.button), k.after != 0);
    }
}

// The question appears only with a current frame inside the count, no measurement running and no
// open table. After a deletion the index stays if a frame has moved into its place and otherwise
// steps back: 2 becomes 1, 0 stays 0, and the only frame leaves -1.
TEST_F(Commands, KillData) {
  struct Case {
    const char* what;
    // The pool's frames and the control's count are set separately, so a row can claim three
    // frames while the pool holds one. In that row the question is asked and answered with Yes,
    // yet count and index stay.
    int poolFrames, count, current, state;
    bool table;
    int answer;
    bool asked;
    int countAfter, currentAfter;
    int firstBlockAfter;  // the frame whose spectrum block 0 then holds (-1: none)
  } cases[] = {
      {"the last frame", 3, 3, 2, 0, false, platform::IDYES, true, 2, 1, 0},
      {"the first frame", 3, 3, 0, 0, false, platform::IDYES, true, 2, 0, 1},
      {"the only frame", 1, 1, 0, 0, false, platform::IDYES, true, 0, -1, -1},
      {"No", 3, 3, 1, 0, false, platform::IDNO, true, 3, 1, 0},
      {"no frame", 0, 0, 0, 0, false, platform::IDYES, false, 0, 0, -1},
      {"no current frame", 3, 3, -1, 0, false, platform::IDYES, false, 3, -1, 0},
      {"current beyond the count", 3, 3, 3, 0, false, platform::IDYES, false, 3, 3, 0},
      {"measuring", 3, 3, 2, 1, false, platform::IDYES, false, 3, 2, 0},
      {"table open", 3, 3, 2, 0, true, platform::IDYES, false, 3, 2, 0},
      {"the pool has no such block", 1, 3, 2, 0, false, platform::IDYES, true, 3, 2, 0},
  };
  openOne();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    int asked = 0;
    std::string text;
    platform::setMessageBoxHandler([&](HWND, const std::string& t, const std::string&, unsigned flags) {
      ++asked;
      text = t;
      // The low four bits of the flags hold the choice of buttons; masking them leaves icon and
      // default button open.
      EXPECT_EQ(flags & 0xF, platform::MB_YESNO);
      return k.answer;
    });
    // The group is refilled for every row, as an earlier row may have erased a frame and moved the
    // others.
    FillGroup(c->nGroup, k.poolFrames, true);
    c->nFrameCount = k.count;
    c->nCurrentFrame = k.current;
    f->RecalcAndUpdate();
    if (k.table) ASSERT_EQ(c->OpenTable(&app.DataPool(), c->nGroup), 1);
    // The state is raised just for the command and set back at once, so that the table is closed
    // and the next row prepared as if no measurement were running.
    c->wMeasureState = static_cast<uint16_t>(k.state);
    f->OnCommand(2009);
    c->wMeasureState = 0;
    if (k.table) c->CloseTable();
    EXPECT_EQ(asked, k.asked ? 1 : 0);
    if (k.asked) {
      EXPECT_EQ(text, "This operation will erase a current spectrum data\nOK?");
    }
    EXPECT_EQ(c->nFrameCount, k.countAfter);
    EXPECT_EQ(c->nCurrentFrame, k.currentAfter);
    const std::vector<double> first = block(c->nGroup, 0, BLOCKKIND_SAMPLE, 256);
    if (k.firstBlockAfter < 0) {
      // With no frame left, either a failed read or a count of zero is accepted.
      EXPECT_TRUE(first.empty() || app.DataPool().GetBlockCount(c->nGroup, BLOCKKIND_SAMPLE) <= 0);
    } else {
      ASSERT_FALSE(first.empty());
      // The test spectra differ by frame, so the first value tells which frame now sits in block
      // 0. After erasing the first frame that is the former frame 1.
      EXPECT_DOUBLE_EQ(first[0], TestSpectrum(BLOCKKIND_SAMPLE, k.firstBlockAfter, 0, 256));
    }
  }
  // KillData for callers outside the tool bar answers 1.
  platform::setMessageBoxHandler([](HWND, const std::string&, const std::string&, unsigned) { return platform::IDNO; });
  // The ready answer is No, so this 1 does not tell that a frame was erased.
  EXPECT_EQ(f->KillData(), 1);
}

// The run reads the old group, writes a new one with the coarser axis and moves the control over
// to it. The expected spectra come from calling Rebin directly on copies taken beforehand.
TEST_F(Commands, DeltaLambdaRebinsEveryKindOfEveryFrame) {
  openOne(0);
  auto& pool = app.DataPool();
  const int points = 1024, frames = 3;
  // The group number is remembered because the command gives the control another one.
  const int old = c->nGroup;
  // Data and reference in every frame, the first result kind in the first frame only.
  tagGROUPINFO start{};
  start.wPoints = points;
  start.wSampleCount = start.wReferenceCount = frames;
  start.wResultCount = 1;
  start.bWavelength = 1;
  pool.ClearGroup(old);
  ASSERT_TRUE(pool.AllocGroup(old, &start));
  // 1023 steps of 800/1023 make the axis run from 300 to 1100, a span of 800 that a step of 5
  // divides evenly.
  WriteAxis(old, points, 300.0, 800.0 / 1023.0, frames);
  for (int i = 0; i < frames; ++i) WriteFrame(old, i, points, true);
  std::vector<double> r(points);
  // A slope with a small sawtooth, so neighbouring points are not on one line: index 6 gives 9,
  // index 7 gives 3.5 and index 8 gives 5.
  for (int i = 0; i < points; ++i) r[i] = 0.5 * i + (i % 7);
  ASSERT_GE(pool.SetBlockData(old, -1, r.data(), points * 8, BLOCKKIND_RESULT), 0);
  c->nFrameCount = frames;
  c->nCurrentFrame = 0;
  f->RecalcAndUpdate();
  std::vector<double> x(points);
  ASSERT_TRUE(pool.GetGroupData(old, x.data(), points * 8, GROUPITEM_XAXIS));
  // The copies must be taken before the command, since the old group is released by it. The outer
  // index follows the order of kinds below; for the result kind just the first entry is used
  // later.
  std::vector<std::vector<double>> before[3];
  const int kinds[3] = {BLOCKKIND_SAMPLE, BLOCKKIND_RESULT, BLOCKKIND_REFERENCE};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < frames; ++i) before[k].push_back(block(old, i, kinds[k], points));

  double offeredMin = 0, offeredMax = 0, offeredValue = 0;
  // The runner stands in for the user. It notes the offered limits and value before it types 5, as
  // the checks after the command need what the dialog started with.
  SetDialogRunner([&](CSovDialog& d) {
    auto& dlg = dynamic_cast<CDeltaLambdaDlg&>(d);
    dlg.show();
    offeredMin = dlg.m_dMin;
    offeredMax = dlg.m_dMax;
    offeredValue = dlg.Edit().GetDouble();
    dlg.Edit().SetDouble(5.0);
    return IDC_OK;
  });
  f->OnCommand(2015);
  EXPECT_DOUBLE_EQ(offeredMin, 1.0);
  // The largest step offered is a third of the span, 800 / 3 or about 266.67; the tolerance allows
  // for rounding in the axis values.
  EXPECT_NEAR(offeredMax, 800.0 / 3.0, 1e-9);
  EXPECT_DOUBLE_EQ(offeredValue, 1.0);

  const int group = c->nGroup;
  // Code that keeps a group number across this command holds a number that no longer exists; it
  // has to be read from the control again.
  ASSERT_NE(group, old);
  tagGROUPINFO info{}, gone{};
  EXPECT_FALSE(pool.GetGroupInformation(old, &gone));
  ASSERT_TRUE(pool.GetGroupInformation(group, &info));
  // A span of 800 in steps of 5 has 160 intervals and so 161 points, both ends included.
  EXPECT_EQ(info.wPoints, 161);
  EXPECT_EQ(info.bDeltaLambda, 1);
  EXPECT_EQ(info.bWavelength, 1);
  EXPECT_EQ(info.wSampleCount, frames);
  EXPECT_EQ(info.wReferenceCount, frames);
  EXPECT_EQ(info.wResultCount, 1);
  std::vector<double> newX(161), times(frames);
  ASSERT_TRUE(pool.GetGroupData(group, newX.data(), 161 * 8, GROUPITEM_XAXIS));
  for (int j = 0; j < 161; ++j) EXPECT_DOUBLE_EQ(newX[j], 300.0 + 5.0 * j) << j;
  ASSERT_TRUE(pool.GetGroupData(group, times.data(), frames * 8, GROUPITEM_BLOCKVALUES));
  // The frame times are carried over to the new group unchanged: 0, 0.25 and 0.5.
  for (int i = 0; i < frames; ++i) EXPECT_DOUBLE_EQ(times[i], 0.25 * i);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < (kinds[k] == BLOCKKIND_RESULT ? 1 : frames); ++i) {
      SCOPED_TRACE(std::to_string(kinds[k]) + " frame " + std::to_string(i));
      std::vector<double> wantX, wantY;
      ASSERT_TRUE(Rebin(x, before[k][i], wantX, wantY, 5.0));
      // No tolerance is needed, as the same function runs on the same input with the same step.
      EXPECT_EQ(block(group, i, kinds[k], 161), wantY);
    }
  EXPECT_EQ(c->nFrameCount, frames);
}

// Each row stops the run at another stage, before the dialog, in it or during the calculation, and
// the control must be left with its old group unchanged.
TEST_F(Commands, DeltaLambdaRefusalsKeepTheGroup) {
  openOne(0);
  auto& pool = app.DataPool();
  struct Case {
    const char* what;
    int points;
    double x0, step;
    int state;
    double chosen;
    int answer;
    // The index of the re-binning call that is made to fail, counted from 0; -1 lets them all
    // pass. A value of 4 fails the fifth call, after some spectra have already been converted.
    int failAt;
    bool asked;
  } cases[] = {
      {"measuring", 256, 400.0, 1.0, 1, 5.0, IDC_OK, -1, false},
      {"one point", 1, 400.0, 1.0, 0, 5.0, IDC_OK, -1, false},
      {"a flat axis", 16, 400.0, 0.0, 0, 5.0, IDC_OK, -1, false},
      {"Cancel", 256, 400.0, 1.0, 0, 5.0, IDC_CANCEL, -1, true},
      {"a grid of one point", 4, 301.0, 1.0, 0, 5.0, IDC_OK, -1, true},
      {"the first re-binning fails", 256, 400.0, 1.0, 0, 5.0, IDC_OK, 0, true},
      {"a later re-binning fails", 256, 400.0, 1.0, 0, 5.0, IDC_OK, 4, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int old = c->nGroup;
    // The row for a grid of one point has its axis at 301 to 304. Its span of 3 is shorter than
    // the chosen step of 5, which is known only after the dialog, so that row is asked and then
    // refused.
    FillGroup(old, 3, true, k.points, k.x0, k.step);
    c->nFrameCount = 3;
    bool asked = false;
    SetDialogRunner([&](CSovDialog& d) {
      asked = true;
      dynamic_cast<CDeltaLambdaDlg&>(d).Edit().SetDouble(k.chosen);
      return k.answer;
    });
    f->rebinFailAt = k.failAt;
    // The counter starts again for every row; otherwise failAt would be measured against calls of
    // earlier rows.
    f->rebinCalls = 0;
    // A number is drawn and given back to learn where the pool's numbering stands. The check at
    // the end of the loop relies on the next group getting probe + 1, the number a run that failed
    // halfway would have used.
    const int probe = pool.CreateGroupID();
    pool.DeleteGroupID(probe);
    c->wMeasureState = static_cast<uint16_t>(k.state);
    f->OnCommand(2015);
    c->wMeasureState = 0;
    EXPECT_EQ(asked, k.asked);
    EXPECT_EQ(c->nGroup, old);
    tagGROUPINFO info{};
    ASSERT_TRUE(pool.GetGroupInformation(old, &info));
    EXPECT_EQ(info.wPoints, k.points);
    EXPECT_EQ(info.bDeltaLambda, 0);
    // A new group of a failed run is released again.
    EXPECT_FALSE(pool.GetGroupInformation(probe + 1, &info));
  }
  f->rebinFailAt = -1;
}

// The list shows a subset of the analysis types, so an entry's position and its type differ. Types
// 0, 1 and 2 are in every row; the others depend on the switches in the data settings or on the
// default setting.
TEST_F(Commands, AnalysisListCarriesTheTypes) {
  app.selTime = 1;
  // The mask joins the data, 0x0001, and the time view, 0x0100; the list sits on the time view's
  // bar.
  openOne(3, 0x0101);
  CSovBaseView* time = f->GetViewByKind(0x100);
  ASSERT_NE(time, nullptr);
  ASSERT_NE(time->InfoBar(), nullptr);
  auto* combo = qobject_cast<QComboBox*>(time->InfoBar()->Control(1801));
  ASSERT_NE(combo, nullptr);
  // One bit for each switch of the data settings, so the row with 255 turns on all eight.
  enum : unsigned { PeakCnt = 1, PeakWav = 2, PeakFwhm = 4, Area = 8, TrCnt = 16, TrWav = 32, TrFwhm = 64, WavAt = 128 };
  struct Case {
    const char* what;
    unsigned on;
    bool useDefault;
    // A type and not a position: the stored 9 in the list 0, 1, 2, 9, 10, 11 is the entry at
    // position 3.
    int stored;
    std::vector<int> types;
    // A stored type that is not in the list falls back to 2: with everything off, a stored 4
    // selects 2, and 2 is then written back to the settings.
    int selectedType;
  } cases[] = {
      {"all off", 0, false, 0, {0, 1, 2}, 0},
      {"all off, a switched-off type stored", 0, false, 4, {0, 1, 2}, 2},
      {"the peak quantities", PeakCnt | PeakWav | PeakFwhm, false, 5, {0, 1, 2, 3, 4, 5}, 5},
      {"trough width and wavelength at", TrFwhm | WavAt, false, 9, {0, 1, 2, 9, 10, 11}, 9},
      {"wavelength at [2]", TrFwhm | WavAt, false, 11, {0, 1, 2, 9, 10, 11}, 11},
      {"area only", Area, false, 6, {0, 1, 2, 6}, 6},
      {"everything", 255, false, 7, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 7},
      {"use default", 0, true, 4, {0, 1, 2, 3, 4, 5}, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The switches are taken from the data settings, although the selection is stored in those of
    // the time view.
    CSovMesGraphParameter& p = FindViewData(c, 1)->param;
    p.nInfPeakCnt = (k.on & PeakCnt) != 0;
    p.nInfPeakWavLen = (k.on & PeakWav) != 0;
    p.nInfPeakFWHM = (k.on & PeakFwhm) != 0;
    p.nInfArea = (k.on & Area) != 0;
    p.nInfTroughCnt = (k.on & TrCnt) != 0;
    p.nInfTroughWavLen = (k.on & TrWav) != 0;
    p.nInfTroughFWHM = (k.on & TrFwhm) != 0;
    p.nInfWavLenAt = (k.on & WavAt) != 0;
    p.nAutoDeltaTime = k.useDefault ? 1 : 0;
    p.nInfWavLenVal = 37;
    // With the default setting on, types 3, 4 and 5 are listed although every switch in that row
    // is off.
    c->bUseDefault = k.useDefault;
    time->ViewData()->nSelected = k.stored;
    ASSERT_TRUE(f->UpdateCursorInfo());
    std::vector<int> types;
    for (int i = 0; i < combo->count(); ++i) types.push_back(AnalysisTypeOfEntry(time->InfoBar(), i));
    EXPECT_EQ(types, k.types);
    char label[64];
    for (int i = 0; i < combo->count(); ++i)
      EXPECT_EQ(combo->itemText(i).toStdString(), CSovUtility::GetLabel(k.types[i], label, sizeof label));
    EXPECT_EQ(AnalysisTypeOfEntry(time->InfoBar(), combo->currentIndex()), k.selectedType);
    EXPECT_EQ(time->ViewData()->nSelected, k.selectedType);
    if (!k.useDefault) {
      // The 37 set in the data settings must have reached the bar's number field, and box 1802 is
      // clear while nAutoDeltaTime is 0.
      EXPECT_EQ(time->InfoBar()->GetInt(1803), 37);
      EXPECT_FALSE(time->InfoBar()->IsChecked(1802));
    }
  }
  // A position past the list and a missing bar both give -1, which is no valid type.
  EXPECT_EQ(AnalysisTypeOfEntry(time->InfoBar(), 99), -1);
  EXPECT_EQ(AnalysisTypeOfEntry(nullptr, 0), -1);
  // No time view: FALSE.
  c->wDisplayMask = 0x0001;
  // Clearing the mask alone does not remove the time view; the window has to be recalculated
  // first.
  f->RecalcAndUpdate();
  EXPECT_FALSE(f->UpdateCursorInfo());
}

// The same edits are made twice, first cancelled and then confirmed. The second pass must again be
// offered "Before", which shows that Cancel left nothing behind.
TEST_F(Commands, GraphSetupThroughTheWindow) {
  openOne(3, 0x0001);
  CSovMesGrpViewData* data = FindViewData(c, 1);
  data->param.strTitle = "Before";
  size_t scalePoints = 0;
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    SetDialogRunner([&](CSovDialog& d) {
      auto& dlg = dynamic_cast<CSovBaseGraphDlg&>(d);
      // The dialog works on the scale of the shown spectrum, so its length is the 256 points of
      // the group.
      scalePoints = dlg.WorkingScale().size();
      dlg.show();
      EXPECT_EQ(textOf(&dlg, IDC_GRAPH_TITLE), "Before");
      typeInto(&dlg, IDC_GRAPH_TITLE, "After");
      // Both edits are made before the decision, so Cancel has something to throw away.
      click(&dlg, IDC_GRAPH_USEDEFAULT);
      if (!confirm) return IDC_CANCEL;
      click(&dlg, IDC_OK);
      return IDC_OK;
    });
    f->OnGraphSetup(0);
    EXPECT_EQ(scalePoints, 256u);
    EXPECT_EQ(data->param.strTitle, confirm ? "After" : "Before");
    EXPECT_EQ(c->bUseDefault, confirm ? 1 : 0);
  }
  // No view at that row: no dialog.
  bool opened = false;
  SetDialogRunner([&](CSovDialog&) {
    opened = true;
    return IDC_CANCEL;
  });
  // The window shows one view, so row 7 does not exist.
  f->GraphSetupDialog(7, nullptr);
  EXPECT_FALSE(opened);
}

TEST_F(Commands, PlotOptionsAndFilterCoefficients) {
  openOne(3, 0x0003);
  c->nCurrentFrame = 1;
  CSovMesGrpViewData* data = FindViewData(c, 1);
  CSovMesGrpViewData* reference = FindViewData(c, 2);
  ASSERT_NE(data->GetFrameData(1), nullptr);
  ASSERT_NE(reference->GetFrameData(1), nullptr);
  data->GetFrameData(1)->style = {0, 1, RGB(255, 0, 0), 0};
  // A copy and not a reference, so a change to frame 0 would show in the comparison after the
  // dialog.
  const tagSOVMES_PLOT_ATTRIB untouched = data->GetFrameData(0)->style;
  // The colour question is answered in both passes, so with Cancel a chosen colour has to be
  // dropped again by the dialog.
  setColorDialogHandler([](QWidget*, COLORREF) -> std::optional<COLORREF> { return RGB(0, 200, 10); });
  std::string offeredStyle;
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    SetDialogRunner([&](CSovDialog& d) {
      auto& dlg = dynamic_cast<CSovBaseAttributeDlg&>(d);
      dlg.show();
      // The fixture has a control function of its own that hides the helper, hence the full
      // qualification.
      offeredStyle = ::orvex::test::control<QComboBox>(&dlg, IDC_LINE_STYLE)->currentText().toStdString();
      choose(&dlg, IDC_LINE_STYLE, 2);
      click(&dlg, IDC_CHANGE_COLOR);
      if (!confirm) return IDC_CANCEL;
      click(&dlg, IDC_OK);
      return IDC_OK;
    });
    f->OnCommand(2014);
    EXPECT_EQ(offeredStyle, "Solid");
    for (CSovMesGrpViewData* d : {data, reference}) {
      const tagSOVMES_PLOT_ATTRIB& frameStyle = d->GetFrameData(1)->style;
      if (confirm) {
        EXPECT_EQ(frameStyle.nPenStyle, 2);
        EXPECT_EQ(frameStyle.crColor, RGB(0, 200, 10));
        ASSERT_NE(d->GetLine(0), nullptr);
        EXPECT_EQ(d->GetLine(0)->style.nPenStyle, 2);
        EXPECT_EQ(d->GetLine(0)->style.crColor, RGB(0, 200, 10));
      } else if (d == data) {
        EXPECT_EQ(frameStyle.nPenStyle, 0);
        EXPECT_EQ(frameStyle.crColor, RGB(255, 0, 0));
      }
    }
    EXPECT_EQ(data->GetFrameData(0)->style.crColor, untouched.crColor);
  }
  setColorDialogHandler({});

  // The filter coefficients: offered from the data settings, copied into every kind on OK.
  data->param.dSmoothingCoef = 5;
  data->param.dDifferentialCoef = 3;
  reference->param.dSmoothingCoef = 9;
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    std::string offered;
    SetDialogRunner([&](CSovDialog& d) {
      d.show();
      offered = textOf(&d, IDC_SMOOTH_COEF) + " " + textOf(&d, IDC_DIFF_COEF);
      typeInto(&d, IDC_SMOOTH_COEF, "7");
      typeInto(&d, IDC_DIFF_COEF, "11");
      if (!confirm) return IDC_CANCEL;
      click(&d, IDC_OK);
      return IDC_OK;
    });
    f->OnCommand(2018);
    EXPECT_EQ(offered, "5 3");
    EXPECT_EQ(data->param.dSmoothingCoef, confirm ? 7 : 5);
    EXPECT_EQ(reference->param.dSmoothingCoef, confirm ? 7 : 9);
    EXPECT_EQ(reference->param.dDifferentialCoef, confirm ? 11 : reference->param.dDifferentialCoef);
  }
  // Without the data settings' current frame record nothing opens.
  c->nCurrentFrame = 7;
  bool opened = false;
  SetDialogRunner([&](CSovDialog&) {
    opened = true;
    return IDC_CANCEL;
  });
  f->OnCommand(2014);
  EXPECT_FALSE(opened);
}

TEST_F(Commands, PrintAsksTheHostAndChooseDataSwitchesTheFrame) {
  openOne(3, 0x0001);
  // Opening the window may already have called the host, so the log is emptied to leave just the
  // calls of the print command.
  host.clearCalls();
  f->OnCommand(2019);
  EXPECT_EQ(host.calls(), "900;");
  c->nCurrentFrame = 1;
  // The command toggles the flag of the current frame: on, off, on. Frame 0 must stay at 0
  // throughout, and the button follows the current frame.
  for (int expected : {1, 0, 1}) {
    f->OnCommand(2008);
    EXPECT_EQ(GetFrameFlags(c, 1), expected);
    EXPECT_EQ(GetFrameFlags(c, 0), 0);
    EXPECT_EQ(checked(2008), expected != 0);
  }
}

// Reads in binary mode so that line ends are compared as written. A file that does not exist gives
// an empty string.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The expected files are built from the pool's spectra with the table class directly, then
// compared byte for byte with what the save through the application wrote.
TEST_F(Commands, ForeignTypeSavesToTheChosenPath) {
  openOne(3, 0x0003);
  c->nCurrentFrame = 1;
  auto& pool = app.DataPool();
  // What the window's spectra give as tables: one kind with every frame headed by its time,
  // several kinds as the current frame of each.
  std::vector<double> x(256), times = {0.0, 0.25, 0.5};
  ASSERT_TRUE(pool.GetGroupData(c->nGroup, x.data(), 256 * 8, GROUPITEM_XAXIS));
  // frames has one column pair for each stored frame, headed by its time; kinds has the current
  // frame, index 1, once for the data and once for the reference.
  CColumnData frames, kinds;
  for (int b = 0; b < 3; ++b) {
    std::vector<double> y = block(c->nGroup, b, BLOCKKIND_SAMPLE, 256);
    frames.AddColumn(times[b], &x, &y);
  }
  for (int kind : {BLOCKKIND_SAMPLE, BLOCKKIND_REFERENCE}) {
    std::vector<double> y = block(c->nGroup, 1, kind, 256);
    kinds.AddColumn(&x, &y);
  }
  struct Case {
    const char* name;
    // The mask decides the table: 0x0001 names one kind and gives all its frames, 0x0003 names two
    // and gives the current frame of each.
    int mask;
    const CColumnData* table;
    BOOL noHeader;
  } cases[] = {{"a.txt", 0x0001, &frames, FALSE},
               {"b.TXP", 0x0001, &frames, FALSE},
               {"c.bip", 0x0001, &frames, FALSE},
               {"d.csv", 0x0003, &kinds, TRUE},
               {"e.txt", 0x0003, &kinds, TRUE}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The comparison file keeps the extension of the saved one, because the extension selects the
    // format.
    const std::string path = folder.file(k.name), want = folder.file(std::string("want_") + k.name);
    host.clearCalls();
    EXPECT_EQ(app.SaveModuleFile(path.c_str(), c->nGroup, k.mask), 0);
    ASSERT_EQ(k.table->SaveByExtension(want.c_str(), k.noHeader), 0);
    EXPECT_EQ(readAll(path), readAll(want));
    // Two empty files would also be equal, so the content is checked as well.
    EXPECT_FALSE(readAll(path).empty());
    EXPECT_EQ(host.calls().find("607;"), std::string::npos);  // not the host's save
  }
  // Failures are answered: a folder that does not exist, no path, an empty group.
  EXPECT_LT(app.SaveModuleFile(folder.file("missing/x.txt").c_str(), c->nGroup, 1), 0);
  EXPECT_EQ(app.SaveModuleFile(nullptr, c->nGroup, 1), -1);
  // The group is emptied only now, since the checks above need its frames; -10 sets this case
  // apart from the -1 for a missing path.
  FillGroup(c->nGroup, 0, false);
  EXPECT_EQ(app.SaveModuleFile(folder.file("empty.txt").c_str(), c->nGroup, 1), -10);
  // The module's own type is not written by the framework.
  EXPECT_EQ(app.SaveModuleFile(folder.file("own.STD").c_str(), c->nGroup, 1), 0);
  EXPECT_TRUE(readAll(folder.file("own.STD")).empty());
}

// Follows the output commands of one view: copy, save, cancelled save, failed save and delete. The
// file dialog is steered by changing the variable its handler returns.
TEST_F(Commands, ViewMenuReachesTheOutput) {
  openOne(3, 0x0001);
  CSovBaseView* v = f->GetViewByKind(1);
  ASSERT_NE(v, nullptr);
  // The menu of the view.
  QMenu menu;
  FillViewMenu(&menu, false);
  std::vector<int> ids;
  for (QAction* a : menu.actions())
    if (!a->isSeparator()) ids.push_back(a->data().toInt());
  EXPECT_EQ(ids, (std::vector<int>{40003, 40004, 40005, 40006, 40007, 40008}));
  // Copy as data: "@0" and one row per point.
  QGuiApplication::clipboard()->clear();
  EXPECT_TRUE(v->OnCommand(40003));
  const std::string copied = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_EQ(copied.rfind("@0\r\n", 0), 0u);
  // One heading row and 256 points make 257 line ends.
  EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 257);
  // Save as data goes through the control's save to the chosen file.
  std::vector<platform::FileDialogRequest> requests;
  // The handler captures this by reference, so each later assignment sets the next reply; an empty
  // optional stands for Cancel.
  std::optional<std::string> answer = folder.file("saved.txp");
  platform::setFileDialogHandler([&](const platform::FileDialogRequest& r) {
    requests.push_back(r);
    return answer;
  });
  EXPECT_TRUE(v->OnCommand(40005));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].defaultExtension, "txp");
  const std::string saved = readAll(folder.file("saved.txp"));
  EXPECT_EQ(saved.rfind("@0", 0), 0u);
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 257);
  // Through the control as the host asks for it (the selected profile's save).
  answer = folder.file("again.txt");
  EXPECT_EQ(c->SaveDataAs(1, 0), 1);
  const std::string again = readAll(folder.file("again.txt"));
  // The text file has one line end fewer than the txp file: 256 for the 256 points, without a
  // heading row.
  EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), 256);
  // Cancel: FALSE, no box; a file that cannot be written: FALSE with the box.
  answer.reset();
  messages.clear();
  EXPECT_FALSE(v->OnCommand(40005));
  // SaveDataAs tells three outcomes apart: 1 for saved, 0 for cancelled and -1 for a file that
  // could not be written. The view's command answers FALSE for both of the latter.
  EXPECT_EQ(c->SaveDataAs(1, 0), 0);
  EXPECT_TRUE(messages.empty());
  answer = folder.file("missing/x.txp");
  EXPECT_FALSE(v->OnCommand(40005));
  EXPECT_EQ(c->SaveDataAs(1, 0), -1);
  EXPECT_NE(messages.find("Could not save a file."), std::string::npos);
  platform::setFileDialogHandler({});
  // Delete: the window's Kill Data after the question.
  int asked = 0;
  platform::setMessageBoxHandler([&](HWND, const std::string&, const std::string&, unsigned) {
    ++asked;
    return platform::IDYES;
  });
  // The view passes the command on to the window, so the question comes once and the control's
  // count drops from 3 to 2.
  EXPECT_EQ(v->OnCommand(40008), 1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(c->nFrameCount, 2);
}

}  // namespace
}  // namespace orvex::test
