// The measurement window in-process: two channel windows measuring frame by frame from a
// worker thread, browsing, display masks, the measurement bar, file names, the data bar,
// closing and the bar state.
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>

#include "framework/core/strings.h"
#include "platform/profile.h"
#include "window_fixture.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Drives real measurement windows inside the test process, largely by passing command ids to a
// frame's OnCommand, and reads the outcome from button captions, bar texts, view kinds and the
// control record. Each test opens the module through openWithWindows; the handles it returns lead
// to the frame through frame(key) and to the record that frame works on through control(key).
// Stored frames are set up by filling the data pool group first, then the frame count and current
// frame in the record, and then refreshing the window. Where a measurement runs, its notices
// arrive through the host, and the user-interface thread has to be pumped before the window leaves
// the measuring state.
class Window : public WindowFixture {};

std::string caption(CSovBaseFrm* f, UINT id) {
  QPushButton* b = f->MeasureBar()->GetControl(id, 0);
  return b ? b->text().toStdString() : "<none>";
}
// A button that is not on the bar counts as disabled instead of crashing the test.
bool enabled(CSovBaseFrm* f, UINT id) {
  QPushButton* b = f->MeasureBar()->GetControl(id, 0);
  return b && b->isEnabled();
}

// Runs a whole ten-frame measurement in each window in turn, with a worker thread as the device
// and this thread as the user interface. The second pass also shows that the first window's count
// stays at 10 while its neighbour measures.
TEST_F(Window, TwoChannelWindowsRedrawEveryFrameOfAMeasurement) {
  std::vector<HWND> keys = openWithWindows(2);
  for (HWND key : keys) {
    ASSERT_NE(frame(key), nullptr);
    EXPECT_EQ(frame(key)->IsCreated(), 1);
    EXPECT_EQ(frame(key)->GetViewCount(), 2);  // data and reference rows
    EXPECT_EQ(control(key)->wDisplayMask, 1);
  }
  TestFrame* f1 = frame(keys[0]);
  // Both windows measure one after the other, each on its own unit.
  for (size_t w = 0; w < keys.size(); ++w) {
    TestFrame* f = frame(keys[w]);
    // Units count from 1 while the window index counts from 0: window 0 measures on unit 1, window
    // 1 on unit 2.
    const int unit = static_cast<int>(w) + 1;
    f->OnCommand(2101);  // Measure
    ASSERT_EQ(control(keys[w])->wMeasureState, kTypeSingle) << messages;
    EXPECT_EQ(caption(f, 2101), "Stop");
    EXPECT_TRUE(enabled(f, 2101));
    EXPECT_FALSE(enabled(f, 2103));
    const int group = control(keys[w])->nGroup;
    tagGROUPINFO info{};
    ASSERT_TRUE(app.DataPool().GetGroupInformation(group, &info));
    // Starting the measurement has sized the group: 10 is the repeat count that the fixture gives
    // each unit. The device below writes into this group, so it must exist before the thread
    // starts.
    ASSERT_EQ(info.wSampleCount, 10);
    // The device: the x axis first, then frame by frame, each notice once the window has
    // drawn the frame before; then its end.
    std::atomic<bool> done{false};
    // The frames are written and announced off the user-interface thread, while the pumping below
    // lets the window draw them. The device and the pump must therefore overlap: joining the
    // thread before pumping would leave each frame undrawn until its wait ran out.
    std::thread device([&] {
      WriteAxis(group, 256, 400.0, 1.0, 10);
      for (int fr = 0; fr < 10; ++fr) {
        WriteFrame(group, fr, 256, true);
        // The block is written before its notice goes out, since the window reads the frame from
        // the pool when it handles the notice.
        EXPECT_EQ(host.frameDone(unit, fr), 0);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Holding back the next notice until this frame is drawn makes the count exact: after
        // frame 0 handled must reach 1, after frame 9 it must reach 10. The 10 s limit keeps a
        // window that stops drawing from blocking the thread for good.
        while (f->handled < fr + 1 && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_EQ(host.end(unit), 0);
      done = true;
    });
    // Both conditions are needed: done says that the device has sent its last call, and state 0
    // says that the window has dealt with the end notice.
    ASSERT_TRUE(pumpUntil([&] { return done && control(keys[w])->wMeasureState == 0; }));
    device.join();
    EXPECT_EQ(f->handled, 10) << "window " << w;
    // The last frame drawn is frame 9 of the data kind.
    EXPECT_DOUBLE_EQ(f->lastFirstY, TestSpectrum(BLOCKKIND_SAMPLE, 9, 0, 256));
    EXPECT_EQ(caption(f, 2101), "Measure(&A)");
    EXPECT_TRUE(enabled(f, 2101));
    EXPECT_TRUE(enabled(f, 2103));
    EXPECT_EQ(f->DataBar()->ControlText(1502), "10 / 10");
    // WriteAxis puts the frames 0.25 s apart, so frame 9 lies at 9 * 0.25 = 2.25 s, shown with
    // three decimals.
    EXPECT_EQ(f->DataBar()->ControlText(3008), "2.250");
    EXPECT_EQ(f->DataBar()->ControlText(3012), "s");
  }
  EXPECT_EQ(f1->handled, 10);
  EXPECT_TRUE(messages.empty()) << messages;
}

// Checks the scroll bar's position separately from the frame the window shows, because several
// scroll codes move only the position.
TEST_F(Window, BrowsingSelectsStoredFramesOnly) {
  std::vector<HWND> keys = openWithWindows(1);
  CSovMesControl* c = control(keys[0]);
  TestFrame* f = frame(keys[0]);
  FillGroup(c->nGroup, 10, true);
  c->nFrameCount = 10;
  c->nCurrentFrame = 9;
  f->RecalcAndUpdate();
  CSovBaseDataBar* bar = f->DataBar();
  EXPECT_EQ(bar->ControlText(1502), "10 / 10");
  // Looks the view and its line up anew on each call, so it reads what the window shows at that
  // moment and holds no pointer across a redraw.
  auto line0 = [&] { return f->GetViewByKind(1)->ViewData()->GetLine(0)->y[0]; };
  EXPECT_DOUBLE_EQ(line0(), TestSpectrum(BLOCKKIND_SAMPLE, 9, 0, 256));
  struct Step {
    // Positions count from 1 and frames from 0. Line and page steps move the position and leave
    // the frame until SB_ENDSCROLL: from 10, a line left gives position 9 with frame 9 still
    // shown, and the end of the scroll then selects frame 8. SB_LEFT and SB_THUMBTRACK select at
    // once, while SB_RIGHT and SB_THUMBPOSITION leave the frame alone. The rows build on each
    // other, so their order matters.
    int code, thumb, position, frame;
  } steps[] = {{SB_LINELEFT, 0, 9, 9},       {SB_ENDSCROLL, 0, 9, 8},     {SB_PAGELEFT, 0, 7, 8},
               {SB_PAGERIGHT, 0, 9, 8},      {SB_LEFT, 0, 1, 0},          {SB_RIGHT, 0, 10, 0},
               {SB_THUMBPOSITION, 4, 4, 0},  {SB_THUMBTRACK, 6, 6, 5},    {SB_LINERIGHT, 0, 7, 5},
               {SB_LINELEFT, 0, 6, 5},       {SB_ENDSCROLL, 0, 6, 5}};
  for (const Step& s : steps) {
    bar->OnHScroll(s.code, s.thumb);
    EXPECT_EQ(bar->GetScrollPosition(nullptr), s.position) << s.code;
    EXPECT_EQ(c->nCurrentFrame, s.frame) << s.code;
  }
  EXPECT_DOUBLE_EQ(line0(), TestSpectrum(BLOCKKIND_SAMPLE, 5, 0, 256));
  // Frames outside the group are not selected.
  for (int outside : {10, 11, -1, -5}) {
    f->SelectFrame(outside);
    EXPECT_EQ(c->nCurrentFrame, 5) << outside;
  }
  // Page steps: a twentieth of the range, at least 2.
  c->nFrameCount = 100;
  bar->SetCount(100);
  bar->SetPosition(50);
  bar->OnHScroll(SB_PAGERIGHT, 0);
  // The step is 4 and not 5, which fits the span from 1 to 100: 99 / 20 truncates to 4. In the
  // ten-frame steps above, 9 / 20 gives 0 and the minimum of 2 applies.
  EXPECT_EQ(bar->GetScrollPosition(nullptr), 54);
}

// Covers the mask arithmetic on its own first, then the same rules through the select bar's
// buttons and the views that result.
TEST_F(Window, DisplayMasks) {
  // Set before the module is opened, so that the windows are created with the time view available.
  app.selTime = 1;
  std::vector<HWND> keys = openWithWindows(1);
  TestFrame* f = frame(keys[0]);
  CSovMesControl* c = control(keys[0]);
  struct Case {
    // The low byte holds the kinds and the high byte the view mode. Without a mode, kinds add up:
    // 0x0003 plus 0x0004 gives 0x0007. With a mode only one kind remains: 0x0003 plus 0x0100 keeps
    // the lowest, giving 0x0101, and adding 0x0002 to 0x0101 replaces the kind, giving 0x0102. A
    // mode without a kind is dropped, so 0x0000 plus 0x0100 stays 0.
    uint16_t mask, add, remove, result;
  } cases[] = {{0x0001, 0x0000, 0x0001, 0x0000}, {0x0003, 0x0100, 0xFF00, 0x0101}, {0x0101, 0x0002, 0x0000, 0x0102},
               {0x0101, 0x0200, 0xFF00, 0x0201}, {0x0003, 0x0004, 0x0000, 0x0007}, {0x0006, 0x0000, 0x0002, 0x0004},
               {0x0102, 0x0000, 0xFF00, 0x0002}, {0x0000, 0x0100, 0xFF00, 0x0000}, {0x0005, 0x0000, 0x0000, 0x0005}};
  for (const Case& k : cases)
    EXPECT_EQ(f->CalcDisplayMask(k.mask, k.add, k.remove), k.result) << std::hex << k.mask << " " << k.add;
  FillGroup(c->nGroup, 3, true);
  c->nFrameCount = 3;
  // The select bar's buttons: Data alone pressed again empties every row.
  f->OnCommand(2201);
  EXPECT_EQ(c->wDisplayMask, 0);
  for (int i = 0; i < f->GetViewCount(); ++i) EXPECT_EQ(f->GetView(i)->GraphHandle(), 0u) << i;
  struct Press {
    UINT id;
    uint16_t mask;
  } presses[] = {{2201, 0x0001}, {2203, 0x0003}, {2209, 0x0101}, {2203, 0x0102}, {2209, 0x0002}};
  // Each press starts from the mask the previous one left. The time button works as a switch:
  // 0x0003 becomes 0x0101, choosing the reference moves it to 0x0102, and the second time press
  // returns to the plain reference, 0x0002.
  for (const Press& p : presses) {
    f->OnCommand(p.id);
    EXPECT_EQ(c->wDisplayMask, p.mask) << p.id;
  }
  // Time view of the reference: row 0 the reference spectra, row 1 the time view.
  f->OnCommand(2209);
  EXPECT_EQ(c->wDisplayMask, 0x0102);
  EXPECT_EQ(f->GetView(0)->Kind(), 2);
  EXPECT_EQ(f->GetView(1)->Kind(), 0x0102);
  QPushButton* time = f->SelectBar()->GetControl(2209, 0);
  ASSERT_NE(time, nullptr);
  EXPECT_TRUE(time->isChecked());
  // A lookup with two kinds or two modes combined finds no view, whereas the time mode alone is
  // enough to find the time view.
  EXPECT_EQ(f->GetViewByKind(0x0003), nullptr);
  EXPECT_EQ(f->GetViewByKind(0x0300), nullptr);
  EXPECT_EQ(f->GetViewByKind(0x0100), f->GetView(1));
  // The time view's bar takes the analysis entries, at most 127 characters each.
  ASSERT_NE(dynamic_cast<CSovTimeInfoBar*>(f->GetView(1)->InfoBar()), nullptr);
  // They follow the entries of the analysis list that the window put there.
  auto* list = qobject_cast<QComboBox*>(f->GetView(1)->InfoBar()->Control(1801));
  ASSERT_NE(list, nullptr);
  const int before = list->count();
  // The return value is the index of the new entry, so the first text sent lands at the old count.
  // A null text adds nothing and returns -1.
  EXPECT_EQ(f->SendGraphText("Peak Counts"), before);
  EXPECT_EQ(f->SendGraphText(std::string(300, 'x').c_str()), before + 1);
  EXPECT_EQ(list->itemText(before + 1).size(), 127);
  EXPECT_EQ(f->SendGraphText(nullptr), -1);
}

// Builds frames directly from a module and a control made by hand, so each combination of
// capabilities can be tried without reopening the host's module.
TEST_F(Window, RowsFollowTheSelectCapabilities) {
  // There is one row per available kind, but at least one row, and at least two when the time view
  // is offered: data alone with time gives 2 rows, and no capability at all still gives 1.
  struct Case {
    int data, reference, result, time, rows;
  } cases[] = {{1, 1, 1, 1, 3}, {1, 0, 0, 1, 2}, {1, 0, 0, 0, 1}, {0, 0, 0, 0, 1}, {1, 1, 0, 0, 2}};
  ASSERT_EQ(openWithWindows(0).size(), 0u);
  for (const Case& k : cases) {
    CSovMesModule module;
    module.bSelData = k.data;
    module.bSelReference = k.reference;
    module.bSelResult = k.result;
    module.bSelTime = k.time;
    CSovMesControl c;
    // Declared after the module and the control whose addresses it is given, so it is destroyed
    // before them at the end of each pass.
    CSovBaseFrm f(view.get());
    ASSERT_EQ(f.Create(&module, &c, "[Rows]"), 0);
    EXPECT_EQ(f.GetViewCount(), k.rows);
    // Two select-bar buttons are present whatever the capabilities: with data and time only, the
    // count is 1 + 2 + 1 = 4.
    EXPECT_EQ(f.Splitter()->count(), k.rows);
    // Select-bar slots move left when a capability is missing; the rest stay empty.
    EXPECT_EQ(f.SelectBar()->HostedCount(), k.data + k.reference + k.result + 2 + k.time);
    // The third slot is filled only when all three kinds are available; with fewer, the kinds move
    // left and leave it empty.
    EXPECT_EQ(f.SelectBar()->GetControl(2, MF_BYPOSITION) == nullptr, k.data + k.reference + k.result <= 2);
  }
}

// While something runs, only the button that started it stays enabled, and it reads "Stop"; the
// others are disabled and keep their captions. In state 1 the kinds decide which button that is:
// 0x0002 alone means the reference button, 0xFFFF the measure button.
TEST_F(Window, MeasurementBarStates) {
  std::vector<HWND> keys = openWithWindows(1);
  TestFrame* f = frame(keys[0]);
  CSovMesControl* c = control(keys[0]);
  struct Case {
    const char* what;
    int second;
    uint16_t state, kinds;
    bool measure, monitor, reference, dark, setup;
    const char *measureText, *monitorText, *referenceText;
  } cases[] = {
      {"idle", 1, 0, 0, true, true, true, true, true, "Measure(&A)", "Monitor(&M)", "Reference(&R)"},
      {"idle without reference unit", 0, 0, 0, true, true, true, true, true, "Measure(&A)", "Monitor(&M)",
       "Reference(&R)"},
      {"single", 1, 1, 0xFFFF, true, false, false, false, false, "Stop", "Monitor(&M)", "Reference(&R)"},
      {"reference", 1, 1, 0x0002, false, false, true, false, false, "Measure(&A)", "Monitor(&M)", "Stop"},
      {"live", 1, 2, 0xFFFF, false, true, false, false, false, "Measure(&A)", "Stop", "Reference(&R)"},
      {"idle again", 1, 0, 0, true, true, true, true, true, "Measure(&A)", "Monitor(&M)", "Reference(&R)"}};
  for (const Case& k : cases) {
    c->wMeasureState = 0;  // every state starts from idle
    f->UpdateMeasureButtons();
    c->SetSecondUnit(k.second);
    c->wMeasureState = k.state;
    c->wMeasureKinds = k.kinds;
    f->UpdateMeasureButtons();
    EXPECT_EQ(enabled(f, 2101), k.measure) << k.what;
    EXPECT_EQ(enabled(f, 2103), k.monitor) << k.what;
    EXPECT_EQ(enabled(f, 2105), k.reference) << k.what;
    EXPECT_EQ(enabled(f, 2107), k.dark) << k.what;
    EXPECT_EQ(enabled(f, 2109), k.setup) << k.what;
    EXPECT_EQ(caption(f, 2101), k.measureText) << k.what;
    EXPECT_EQ(caption(f, 2103), k.monitorText) << k.what;
    EXPECT_EQ(caption(f, 2105), k.referenceText) << k.what;
  }
  c->wMeasureState = 0;
  // Japanese captions come from the same ids.
  SetJapaneseLanguage(1);
  f->UpdateMeasureButtons();
  EXPECT_EQ(caption(f, 2101), "測定(&A)");
  // The language is set by a free function and not per window, so it is put back for the checks
  // and tests that follow.
  SetJapaneseLanguage(0);
  f->UpdateMeasureButtons();
  // A start the host refuses pops the button up again.
  host.refuseStarts = true;
  // OnCommand is called directly, without a click, so the pressed state that a click would leave
  // has to be set by hand before the refusal can undo it.
  f->MeasureBar()->GetControl(2101, 0)->setChecked(true);
  f->OnCommand(2101);
  EXPECT_FALSE(f->IsMeasureButtonChecked(2101));
  EXPECT_EQ(c->wMeasureState, 0);
}

// A reference run temporarily changes the unit's repeat count; the saved count has to come back
// both when the start is refused and when the run ends normally.
TEST_F(Window, RefusedReferenceRestoresTheRepeatCount) {
  std::vector<HWND> keys = openWithWindows(1);
  TestFrame* f = frame(keys[0]);
  host.units[0].repeat = 7;
  host.refuseStarts = true;
  host.clearCalls();
  f->MeasureBar()->GetControl(2105, 0)->setChecked(true);
  f->OnCommand(2105);
  EXPECT_EQ(control(keys[0])->wMeasureState, 0);
  EXPECT_FALSE(f->IsMeasureButtonChecked(2105));
  // Asked, set to 1 for the run, and set back to 7 when the run was refused.
  EXPECT_NE(host.parameterCalls().find("701:1:0;"), std::string::npos) << host.parameterCalls();
  EXPECT_NE(host.parameterCalls().find("702:1:1;"), std::string::npos) << host.parameterCalls();
  // Matching the end of the log shows that restoring the count is the last parameter call, and the
  // leading semicolon makes the match begin at a whole entry.
  EXPECT_TRUE(host.parameterCalls().ends_with(";702:1:7;")) << host.parameterCalls();
  // An accepted reference run ends with the saved count restored too.
  host.refuseStarts = false;
  host.clearCalls();
  f->OnCommand(2105);
  ASSERT_EQ(control(keys[0])->wMeasureState, kTypeSingle);
  EXPECT_EQ(caption(f, 2105), "Stop");
  ASSERT_EQ(host.frame(1, 0, {}), 0);  // the device's one reference frame, then its end
  ASSERT_EQ(host.end(1), 0);
  // The end notice takes effect on the user-interface thread, so the restored count can be checked
  // only after pumping.
  ASSERT_TRUE(pumpUntil([&] { return control(keys[0])->wMeasureState == 0; }));
  EXPECT_TRUE(host.parameterCalls().ends_with(";702:1:7;")) << host.parameterCalls();
}

// Follows the file number through its two homes, the number field of a window's data bar and the
// counter in the module's settings record, which all windows of the module share.
TEST_F(Window, AutomaticFileNames) {
  std::vector<HWND> keys = openWithWindows(2);
  TestFrame* f = frame(keys[0]);
  CSovMesControl* c = control(keys[0]);
  CSovMesSettingParam* s = app.Module()->pSetting.get();
  // A new window shows the record's counter plus one.
  EXPECT_EQ(f->DataBar()->ControlText(1600), "Sample");
  EXPECT_EQ(f->GetFileNumber(), 1);
  // The second window continues from the counter the first one advanced, so the windows show 1 and
  // 2 and the record ends at 2.
  EXPECT_EQ(frame(keys[1])->GetFileNumber(), 2);
  EXPECT_EQ(s->nSampleNo, 2);
  s->strSaveDirectory = "/data/";
  f->DataBar()->SetSampleNumber(12);
  EXPECT_EQ(f->MakeAutoFileName(), 1);
  // The automatic path carries a "_1" suffix, which GetFileName below leaves off.
  EXPECT_EQ(c->strFilePath, "/data/Sample0012_1");
  char name[64] = {};
  EXPECT_EQ(f->GetFileName(name, sizeof name), 16);
  EXPECT_STREQ(name, "/data/Sample0012");
  // The name has 6 + 6 + 4 = 16 characters and needs a 17th byte for its terminator, so a 16-byte
  // buffer is refused with 0 and not given a shortened name.
  EXPECT_EQ(f->GetFileName(name, 16), 0);
  EXPECT_EQ(f->GetFileName(nullptr, 64), 0);
  s->strSaveDirectory = "/data";
  // A save directory without its closing slash gives the same path as one with it.
  EXPECT_EQ(f->GetFileName(name, sizeof name), 16);
  EXPECT_STREQ(name, "/data/Sample0012");
  // The counter passes 9999: the field shows 0, the counter goes on.
  s->nSampleNo = 9999;
  EXPECT_EQ(f->NextFileNumber(), 0);
  EXPECT_EQ(s->nSampleNo, 10000);
  EXPECT_EQ(f->DataBar()->ControlText(1601), "0000");
  s->nSampleNo = 6;
  EXPECT_EQ(f->NextFileNumber(), 7);
  EXPECT_EQ(f->DataBar()->ControlText(1601), "0007");
  f->OnCommand(1602);  // Clear
  EXPECT_EQ(s->nSampleNo, 0);
  EXPECT_EQ(f->DataBar()->ControlText(1601), "0000");
  // Leaving the number field stores it in the record.
  f->DataBar()->SetSampleNumber(42);
  f->DataBar()->OnNumberKillFocus();
  EXPECT_EQ(s->nSampleNo, 42);
  // A path gives the folder, the number and the name.
  EXPECT_EQ(f->SetFileName("/d/x/Sample0012.txp", 64), 1);
  EXPECT_EQ(c->strFolder, "/d/x/");
  EXPECT_EQ(f->GetFileNumber(), 12);
  EXPECT_EQ(f->DataBar()->ControlText(1600), "Sample");
  EXPECT_EQ(f->SetFileName("/e/abc.txp", 64), 1);
  EXPECT_EQ(c->strFolder, "/e/");
  // "abc" has no four-digit number at its end: the folder is taken over, but the name field keeps
  // "Sample".
  EXPECT_EQ(f->DataBar()->ControlText(1600), "Sample");
  EXPECT_EQ(f->SetFileName("", 64), 0);
  EXPECT_EQ(f->SetFileName("/e/abcd.txp", 0), 0);
  // The host asks through the framework's event.
  char asked[64] = {};
  EXPECT_GT(app.DoEventAction(APLMOD_MODULE_NUMBER, APLEV_GET_FILE_NAME, asked, sizeof asked, static_cast<int>(keys[0])), 0);
}

// Checks the texts of the data bar together with its limits: positions stay between 1 and the
// frame count, and the position is padded to two characters, as in " 5 / 5" against "10 / 10".
TEST_F(Window, DataBarTexts) {
  std::vector<HWND> keys = openWithWindows(1);
  TestFrame* f = frame(keys[0]);
  CSovMesControl* c = control(keys[0]);
  CSovBaseDataBar* bar = f->DataBar();
  // A window without frames: one position, the bar disabled.
  EXPECT_EQ(bar->ControlText(1502), " 1 / 1");
  EXPECT_FALSE(bar->Control(1501)->isEnabled());
  int maximum = -1;
  EXPECT_EQ(bar->GetScrollPosition(&maximum), 1);
  EXPECT_EQ(maximum, 1);
  EXPECT_EQ(bar->ControlText(3010), "Send to Comparison analysis");
  EXPECT_EQ(bar->ControlText(1602), "Clear");
  EXPECT_FALSE(f->IsSendToCompareChecked());
  FillGroup(c->nGroup, 5, false);
  c->nFrameCount = 5;
  c->nCurrentFrame = 4;
  f->ResetDataBar();
  EXPECT_TRUE(bar->Control(1501)->isEnabled());
  EXPECT_EQ(bar->ControlText(1502), " 5 / 5");
  EXPECT_EQ(bar->ControlText(3008), "1.000");
  bar->SetCount(4);
  // Reducing the count to 4 pulls the position back from 5 to the new last one.
  EXPECT_EQ(bar->ControlText(1502), " 4 / 4");
  bar->SetPosition(0);
  // Position 0 is raised to 1, which is frame 0 and so time 0.000.
  EXPECT_EQ(bar->ControlText(1502), " 1 / 4");
  EXPECT_EQ(bar->ControlText(3008), "0.000");
  char buffer[16];
  EXPECT_EQ(bar->GetSampleName(nullptr, 16), -1);
  bar->SetSampleName("abcdefghijklmnopqrstuvwxyz");
  // Unlike GetFileName, this call shortens: 26 characters into 16 bytes leave 15 and the
  // terminator.
  EXPECT_EQ(bar->GetSampleName(buffer, sizeof buffer), 15);
  EXPECT_EQ(bar->GetSelectedSample(buffer, sizeof buffer), -1);
  // A window without a data unit cannot edit the name and number.
  c->SetFirstUnit(0);
  f->ResetDataBar();
  EXPECT_FALSE(bar->Control(1600)->isEnabled());
  EXPECT_FALSE(bar->Control(1602)->isEnabled());
}

TEST_F(Window, CloseIsIgnoredWhileMeasuringAndTellsTheHostOtherwise) {
  std::vector<HWND> keys = openWithWindows(2);
  control(keys[0])->wMeasureState = kTypeLive;
  platform::sendMessage(keys[0], platform::WM_CLOSE, 0, 0);
  // Qt carries out deferred deletions only when their events are delivered. Flushing them here
  // means that a window wrongly marked for deletion would really be gone before the checks that it
  // still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_NE(app.Frame(keys[0]), nullptr);
  EXPECT_NE(control(keys[0]), nullptr);
  control(keys[0])->wMeasureState = 0;
  host.clearCalls();
  platform::sendMessage(keys[0], platform::WM_CLOSE, 0, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(app.Frame(keys[0]), nullptr);
  EXPECT_EQ(control(keys[0]), nullptr);
  EXPECT_FALSE(platform::isWindow(keys[0]));
  EXPECT_NE(host.calls().find("800;"), std::string::npos) << host.calls();
  // Activation by the host's view tells the host which window has the focus.
  host.clearCalls();
  // The last argument names the window being activated, so keys[1] sees itself gaining the focus.
  // The exact comparison also shows that the host is told once and nothing else.
  platform::sendMessage(keys[1], platform::WM_MDIACTIVATE, 0, keys[1]);
  EXPECT_EQ(host.calls(), "802;");
}

TEST_F(Window, DarkAsksTheHostUnlessSomethingRuns) {
  std::vector<HWND> keys = openWithWindows(2);
  TestFrame* f = frame(keys[1]);
  host.clearCalls();
  f->OnCommand(2107);
  EXPECT_EQ(host.calls(), "801;");
  // While a unit is recorded as running the button pops up and the host is not asked.
  tagSOVMES_DEVICE_STATUS s{keys[0], 1, control(keys[0])->nGroup, kRoleData, kTypeSingle, 0, -1, 3, kStateStarted, 0};
  ASSERT_TRUE(app.Module()->AddStatus(&s));
  host.clearCalls();
  // Qt ignores setChecked on a button that is not checkable, so the button is made checkable
  // first; otherwise the check that it pops up would prove nothing.
  f->MeasureBar()->GetControl(2107, 0)->setCheckable(true);
  f->MeasureBar()->GetControl(2107, 0)->setChecked(true);
  f->OnCommand(2108);
  EXPECT_EQ(host.calls(), "");
  EXPECT_FALSE(f->IsMeasureButtonChecked(2107));
  // No real run stands behind this record, so no end notice would remove it; it is cleared before
  // TearDown closes the module.
  app.Module()->ClearStatus();
}

TEST_F(Window, ToolBarStatesAndTheInformationBarFollowTheDataSettings) {
  std::vector<HWND> keys = openWithWindows(1);
  TestFrame* f = frame(keys[0]);
  CSovMesControl* c = control(keys[0]);
  FillGroup(c->nGroup, 3, false);
  c->nFrameCount = 3;
  c->nCurrentFrame = 1;
  f->RecalcAndUpdate();
  CSovMesGrpViewData* d = FindViewData(c, 1);
  ASSERT_NE(d, nullptr);
  struct Case {
    int flag, zoom, info, labels, grid, cursors, deltaLambda;
  } cases[] = {{1, 1, 0, 1, 0, 1, 1}, {0, 0, 1, 0, 1, 0, 0}};
  for (const Case& k : cases) {
    SetFrameFlags(c, 1, k.flag);
    d->param.nZoomTracker = k.zoom;
    d->param.nInfoPanel = k.info;
    d->param.nLabels = k.labels;
    d->param.nGrid = k.grid;
    d->param.nCursors = k.cursors;
    d->param.nDeltaLambda = k.deltaLambda;
    // The settings are written straight into the view data, so the tool bar has to be told to read
    // them again before its actions are checked.
    f->UpdateChooseButton();
    EXPECT_EQ(f->ToolAction(2008)->isChecked(), k.flag != 0);
    EXPECT_EQ(f->ToolAction(2001)->isChecked(), k.zoom != 0);
    EXPECT_EQ(f->ToolAction(2003)->isChecked(), k.info != 0);
    EXPECT_EQ(f->ToolAction(2004)->isChecked(), k.labels != 0);
    EXPECT_EQ(f->ToolAction(2005)->isChecked(), k.grid != 0);
    EXPECT_EQ(f->ToolAction(2006)->isChecked(), k.cursors != 0);
    EXPECT_EQ(f->ToolAction(2015)->isEnabled(), k.deltaLambda != 0);
  }
  // A hidden information bar leaves the whole row to the graph.
  CSovBaseView* v = f->GetViewByKind(1);
  ASSERT_NE(v->InfoBar(), nullptr);
  v->ShowInfoBar(0);
  RECT graph{}, bar{};
  v->GetGraphRect(&graph);
  EXPECT_EQ(graph.right, v->width());
  v->GetInfoBarRect(&bar);
  EXPECT_EQ(bar.right - bar.left, 0);
  v->ShowInfoBar(1);
  v->GetGraphRect(&graph);
  EXPECT_EQ(graph.right, v->width() - CSovInfoBar::BarWidth());
  EXPECT_FALSE(v->InfoBar()->isHidden());
}

// Opens the table by the same framework event the host would use, and checks that the window's own
// texts survive it and that closing clears the record's table pointer.
TEST_F(Window, TheDataTableOpensOverTheWindow) {
  std::vector<HWND> keys = openWithWindows(1);
  TestFrame* f = frame(keys[0]);
  CSovMesControl* c = control(keys[0]);
  FillGroup(c->nGroup, 3, true);
  c->nFrameCount = 3;
  c->nCurrentFrame = 2;
  f->RecalcAndUpdate();
  EXPECT_TRUE(f->HasDataBar());
  EXPECT_EQ(f->GetTitleText(), "[Test]");
  EXPECT_EQ(app.DoEventAction(APLMOD_MODULE_NUMBER, APLEV_OPEN_TABLE, nullptr, static_cast<int>(keys[0]), 0), 1);
  EXPECT_NE(c->TableFrame(), nullptr);
  // The window recalculated after the table opened: the browsing texts are back.
  EXPECT_EQ(f->DataBar()->ControlText(1502), " 3 / 3");
  c->CloseTable();
  EXPECT_EQ(c->TableFrame(), nullptr);
}

TEST_F(Window, BarStateIsStoredUnderItsSection) {
  std::vector<HWND> keys = openWithWindows(1);
  const int number = control(keys[0])->nNumber;
  app.SaveWindowStates();
  // The section name ends in the window's number, so each window stores its bars separately;
  // window number 1 would use "TOOLBAR1".
  std::string section = "TOOLBAR" + std::to_string(number);
  EXPECT_FALSE(platform::profileString(app.IniPath(), section, "State").empty());
}

}  // namespace
}  // namespace orvex::test
