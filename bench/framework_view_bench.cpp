// The measurement window's drawing paths, offscreen.
// BM_FrameReadyToPainted: a frame-ready message handled by a measuring window with a data
//   and a reference view (P = 4096), both views painted. Target: 5 ms.
// BM_IdleRefresh/F/P: the refresh of an idle data view over F frames of P points (every
//   frame processed, the current one drawn), painted. Target: 50 ms at F = 1000, P = 4096.
// BM_DragMove: one mouse move while cursor 1 is dragged (F = 1000, P = 2048), painted.
//   Target: 16 ms.
// BM_TimeProfileRefresh/type: the refresh of a time-profile view over F = 1000 frames of
//   P = 2048 points (peak height, type 3; the value at cursor 1, type 0), painted.
//   Target: 16 ms. BM_TimeProfileUncached/type: the same with every frame analysed again
//   (the first refresh after a build or a cursor move).
// BM_DeltaLambda: the delta-lambda command on 1000 frames of 2048 points in three kinds
//   (data, result, reference) onto a step of 1 (512 points), with the window's refresh
//   afterwards. Target: 0.5 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstring>

#include "framework/core/sovbaseapp.h"
#include "framework/dialogs/small_dialogs.h"
#include "framework/window/commands.h"
#include "framework/window/sovbasefrm.h"
#include "orvex/grpmod.h"
#include "platform/binding.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace {

using namespace orvex::framework;

// Times what the measurement window does between an event and the finished picture. One module
// with one window is built on first use and shared by all benchmarks; each fills the control's
// group with frames of its own shape, triggers a refresh, message or command, and repaints the
// visible graphs. Because the window is shared, a benchmark has to undo the measuring state, drag,
// display mask or dialog runner it sets, or the next one would time something else. The host
// procedure answers the framework's queries with fixed values, such as two devices.
int hostProc(HINSTANCE, int, uint16_t code, void*, int, int) {
  switch (code) {
    case OPMCMD_DEVICE_COUNT: return 2;
    case OPMCMD_PARAM_CHANNEL: return 1024;
    case OPMCMD_PARAM_GETCOUNT: return 1;
    default: return 0;
  }
}

class BenchApp : public CSovBaseApp {
 public:
  int SetupCapabilities() override {
    CSovMesModule* m = Module();
    m->bCanMeasure = m->bCanMonitor = m->bCanReference = m->bCanSetup = 1;
    m->bSelData = m->bSelReference = 1;
    m->bSelTime = 1;
    return 1;
  }
  // Makes the window and its control and returns the handle by which World finds the control
  // again. AddControl comes before Create, which needs the control; the app owns the control, so c
  // is borrowed.
  HWND CreateUI(int, int, int) override {
    auto* frame = new CSovBaseFrm(parent);
    CSovMesControl* c = AddControl(std::make_unique<CSovMesControl>(), frame);
    frame->resize(900, 700);
    frame->Create(Module(), c, "[Bench]");
    frame->show();
    return frame->WindowHandle();
  }
  // Must be set before CreateUI is called, as the new window is built as its child.
  QWidget* parent = nullptr;
};

// The module, its window and the control, ready for measuring. The constructor's steps depend on
// each other: the module is opened before its window is created, and the handle from CreateUI is
// the key for the later calls.
struct World {
  BenchApp app;
  QWidget view;
  CSovBaseFrm* frame = nullptr;
  CSovMesControl* control = nullptr;
  World() {
    orvex::platform::setMessageBoxHandler([](HWND, const std::string&, const std::string&, unsigned) { return 1; });
    static auto pool = orvex::platform::Library::load(
        orvex::platform::moduleFolderOf(reinterpret_cast<const void*>(&hostProc)), "Datapool.dll");
    if (pool) pool->entryAs<int (*)()>("Datapool_Initialize")();
    HWND h = orvex::platform::registerWindow(&view, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    app.parent = &view;
    view.resize(1000, 800);
    // A child widget counts as visible only while its parents are shown, and paint() skips graphs
    // that are not visible.
    view.show();
    tagSOVMES_OPENMODULE record{1, h, &hostProc};
    if (app.OpenModule(&record) != APLMOD_MODULE_NUMBER) std::abort();
    HWND key = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
    app.SetMesLogUnitID(APLMOD_MODULE_NUMBER, key, 1);
    control = app.FindControl(0, key);
    // Units 1 and 2 match the two devices reported by hostProc and the two statuses added in
    // BM_FrameReadyToPainted.
    control->SetSecondUnit(2);
    // The cast holds because CreateUI attaches the control to a CSovBaseFrm; another window type
    // there would break it.
    frame = static_cast<CSovBaseFrm*>(control->pFrame);
  }
  // A group of frames x points of both kinds, shown with the mask.
  void prepare(int frames, int points, uint16_t mask) {
    auto& pool = app.DataPool();
    tagGROUPINFO info{};
    // The counts are stored in 16 bits, so points and frames must each stay at or below 65535.
    info.wPoints = static_cast<uint16_t>(points);
    info.wSampleCount = info.wReferenceCount = static_cast<uint16_t>(frames);
    info.bWavelength = 1;
    // The group is reused by every benchmark with another shape, so its old blocks go before the
    // new allocation.
    pool.ClearGroup(control->nGroup);
    pool.AllocGroup(control->nGroup, &info);
    std::vector<double> x(static_cast<size_t>(points)), y(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i) x[static_cast<size_t>(i)] = 300.0 + 0.25 * i;
    pool.SetGroupData(control->nGroup, GROUPITEM_XAXIS, x.data(), points * 8);
    std::vector<double> t(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) t[static_cast<size_t>(f)] = 0.5 * f;
    pool.SetGroupData(control->nGroup, GROUPITEM_BLOCKVALUES, t.data(), frames * 8);
    for (int f = 0; f < frames; ++f) {
      // The peak moves one point to the right and rises by 1 with each frame, so frames differ.
      // With 2048 points, frame 10 has its top at point 1024 + 10 = 1034 with the value 1010.
      for (int i = 0; i < points; ++i)
        y[static_cast<size_t>(i)] = 1000.0 * std::exp(-std::pow((i - points / 2.0 - f) / (points / 20.0), 2)) + f;
      for (int kind : {BLOCKKIND_SAMPLE, BLOCKKIND_REFERENCE})
        if (pool.SetBlockData(control->nGroup, -1, y.data(), points * 8, kind) < 0) std::abort();
    }
    // The frame count, current frame and mask are set before RecalcAndUpdate, which brings the
    // views in line with them.
    control->nFrameCount = frames;
    control->nCurrentFrame = frames - 1;
    control->wDisplayMask = mask;
    frame->RecalcAndUpdate();
    // Handles the events left over from the rebuild now, so that they do not fall into the first
    // timed pass.
    QCoreApplication::processEvents();
    // Every frame is there and the data view draws the current one.
    CSovBaseView* v = frame->GetViewByKind(1);
    // Kind 1 is looked up whatever the mask is, so each mask passed to prepare must contain 1, as
    // 1, 3 and 0x101 do.
    if (!v || static_cast<int>(v->ViewData()->frames.size()) != frames || !v->ViewData()->GetFrameData(frames - 1) ||
        v->ViewData()->GetFrameData(frames - 1)->y.size() != static_cast<size_t>(points))
      std::abort();
  }
  void paint() {
    for (int i = 0; i < frame->GetViewCount(); ++i)
      if (QWidget* g = orvex::platform::windowWidget(frame->GetView(i)->GraphHandle()); g && g->isVisible()) {
        // repaint() draws before it returns. update() would just queue a paint event, and the
        // drawing would escape the clock.
        g->repaint();
        ++painted;
        area = g->width() * g->height();
      }
  }
  // Counts graph repaints over all benchmarks; BM_FrameReadyToPainted sets it back to 0 after
  // reporting it.
  long painted = 0;
  // Width times height of the graph painted last, not a sum over the views.
  int area = 0;
};

// Built on the first call, which must come after main has made the QApplication, since World holds
// widgets. It is never deleted, so no widget is destroyed after the QApplication is gone.
World& world() {
  static World* w = new World;
  return *w;
}

void BM_FrameReadyToPainted(benchmark::State& state) {
  World& w = world();
  // Mask 3 is 1 + 2, the data view and the reference view together.
  w.prepare(10, 4096, 3);
  // Both units measure: the views show the current frame alone.
  for (int unit : {1, 2}) {
    tagSOVMES_DEVICE_STATUS s{w.control->hWndKey, unit, w.control->nGroup, static_cast<uint16_t>(unit), kTypeSingle,
                              0, 0, 10, kStateStarted, 0};
    w.app.Module()->AddStatus(&s);
  }
  w.control->wMeasureState = kTypeSingle;
  int frame = 0;
  for (auto _ : state) {
    w.control->nCurrentFrame = frame;
    // Advances before the message is sent, so the message carries the frame after the current one:
    // the first pass has current frame 0 and sends 1, the tenth has 9 and sends 0.
    frame = (frame + 1) % 10;
    orvex::platform::sendMessage(w.control->hWndKey, WM_SOVMES_FRAMEREADY, static_cast<WPARAM>(frame), 1);
    w.paint();
  }
  state.counters["graph_px"] = w.area;
  // kAvgIterations divides the count by the number of passes, so two visible graphs painted per
  // pass show as 2.
  state.counters["painted"] = benchmark::Counter(static_cast<double>(w.painted), benchmark::Counter::kAvgIterations);
  w.painted = 0;
  // Leaving the statuses or the measure state set would make the later benchmarks run on a
  // measuring window instead of an idle one.
  w.app.Module()->ClearStatus();
  w.control->wMeasureState = 0;
}
BENCHMARK(BM_FrameReadyToPainted)->Unit(benchmark::kMillisecond);

void BM_IdleRefresh(benchmark::State& state) {
  World& w = world();
  // The first argument is the number of frames and the second the points, so
  // BM_IdleRefresh/1000/4096 is the case with the target.
  w.prepare(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 1);
  for (auto _ : state) {
    w.frame->RefreshKindViews();
    w.paint();
  }
  state.counters["graph_px"] = w.area;
}
BENCHMARK(BM_IdleRefresh)
    ->ArgsProduct({{1, 100, 1000}, {1024, 4096}})
    ->Unit(benchmark::kMillisecond);

void BM_DragMove(benchmark::State& state) {
  World& w = world();
  w.prepare(1000, 2048, 1);
  CSovBaseView* v = w.frame->GetViewByKind(1);
  // Puts the view in the middle of dragging cursor 1, so a bare move message counts as a drag
  // without a button press first.
  v->ViewData()->nCursorDrag = 1;
  for (auto _ : state) {
    v->WindowProc(WM_GRPMOD_MOUSEMOVE, 0, 0);
    w.paint();
  }
  v->ViewData()->nCursorDrag = 0;
}
BENCHMARK(BM_DragMove)->Unit(benchmark::kMillisecond);

// Shared body of the two time-profile benchmarks. They differ in one step: without the cache it is
// cleared in every pass, inside the timed part, so all 1000 frames are analysed again.
void timeProfile(benchmark::State& state, bool cached) {
  World& w = world();
  // 0x101 shows the time profile (0x100) beside the data view (1), which the check in prepare
  // needs.
  w.prepare(1000, 2048, 0x101);
  CSovBaseView* v = w.frame->GetViewByKind(0x100);
  if (!v || !v->ViewData() || v->ViewData()->lines.size() != 3) std::abort();
  v->SetAnalysisType(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!cached) v->ProfileCache().Clear();
    v->UpdateData(0);
    w.paint();
  }
  // Every frame has its value.
  if (v->ViewData()->GetLine(0)->y[999] == 0.0) std::abort();
  state.counters["reused"] = v->ProfileCache().reused;
  state.counters["analysed"] = v->ProfileCache().computed;
  // Goes back to the data view alone, so that later benchmarks do not refresh the profile as well.
  w.control->wDisplayMask = 1;
  w.frame->RecalcAndUpdate();
}
void BM_TimeProfileRefresh(benchmark::State& state) { timeProfile(state, true); }
void BM_TimeProfileUncached(benchmark::State& state) { timeProfile(state, false); }
BENCHMARK(BM_TimeProfileRefresh)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeProfileUncached)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
void BM_DeltaLambda(benchmark::State& state) {
  World& w = world();
  const int frames = 1000, points = 2048;
  // Answers the command's dialog by entering a step of 1 and pressing OK. The cast is right only
  // while CDeltaLambdaDlg is the one dialog opened during the loop.
  SetDialogRunner([](CSovDialog& d) {
    static_cast<CDeltaLambdaDlg&>(d).Edit().SetDouble(1.0);
    return IDC_OK;
  });
  std::vector<double> x(points), y(points);
  // 2048 points at 0.25 apart cover 512 units, hence the 512 points expected for a step of 1.
  for (int i = 0; i < points; ++i) x[static_cast<size_t>(i)] = 300.0 + 0.25 * i;
  long grid = 0;
  for (auto _ : state) {
    // The command moves the control to a new group with fewer points, so the full input is rebuilt
    // untimed before every pass.
    state.PauseTiming();
    auto& pool = w.app.DataPool();
    tagGROUPINFO info{};
    info.wPoints = points;
    info.wSampleCount = info.wResultCount = info.wReferenceCount = frames;
    pool.ClearGroup(w.control->nGroup);
    pool.AllocGroup(w.control->nGroup, &info);
    pool.SetGroupData(w.control->nGroup, GROUPITEM_XAXIS, x.data(), points * 8);
    for (int f = 0; f < frames; ++f) {
      for (int i = 0; i < points; ++i) y[static_cast<size_t>(i)] = std::sin(0.01 * i + f) * 1000.0 + 2000.0;
      for (int kind : {BLOCKKIND_SAMPLE, BLOCKKIND_RESULT, BLOCKKIND_REFERENCE})
        if (pool.SetBlockData(w.control->nGroup, -1, y.data(), points * 8, kind) < 0) std::abort();
    }
    w.control->nFrameCount = frames;
    w.control->nCurrentFrame = 0;
    w.control->wDisplayMask = 1;
    const int before = w.control->nGroup;
    state.ResumeTiming();
    // Runs the command to its end, dialog and refresh included, before returning; the checks below
    // rely on that.
    w.frame->OnCommand(2015);
    state.PauseTiming();
    tagGROUPINFO after{};
    // The control must have changed to another group that still has all 1000 frames of each kind.
    // Fewer points are expected, fewer frames are not.
    if (w.control->nGroup == before || !pool.GetGroupInformation(w.control->nGroup, &after) ||
        after.wSampleCount != frames || after.wReferenceCount != frames || after.wResultCount != frames)
      std::abort();
    grid = after.wPoints;
    state.ResumeTiming();
  }
  state.counters["grid"] = static_cast<double>(grid);
  // Takes the runner out again, so that its cast is not applied to a dialog of another type.
  SetDialogRunner({});
}
BENCHMARK(BM_DeltaLambda)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
