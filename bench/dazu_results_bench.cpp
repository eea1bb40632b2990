// The DAZU result windows at 1920 x 1080 over the Lumivolt application in this process.
// BM_SweepGraphs: the view's set-up and paint of a 100-step sweep's four graphs (target
//   16 ms, and 1.3 times BM_SweepPanelsAlone: the same four panels, their data given once,
//   only drawn).
// BM_LedPage: the LED page of a multi-measurement of 100 spectra of 1024 points (header,
//   spectra, chromaticity diagram with 100 marks), set-up and paint (target 1.2 times
//   BM_LedPanelsAlone, the same panels only drawn).
// BM_PolarFill: window 0's polar plot filled with its own curve and ten overlays of 181
//   angles (target 5 ms).
// BM_TableRefill: the LED result table of 1000 points by 20 items refilled as the frame
//   does it (list, columns, rows, cells and the four statistics rows; target 50 ms).
// BM_FormatCellText: 20000 cells of that set formatted by the view (target 10 ms).
// BM_TablePrint: that table printed into a 2000 x 1500 page (target 30 ms).
// BM_TableTexts / BM_TableTextsCellByCell: the texts of that table as the text result
//   takes them, from one copy of the set, beside one answer per cell (each its own copy).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <cmath>
#include <cstring>

#include "modules/colour/app/app.h"
#include "modules/dazu/results/dazu_results.h"
#include "modules/dazu/results/grid_view.h"
#include "platform/binding.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"

namespace {

using namespace orvex::colour;
using namespace orvex::dazu;

constexpr int kWidth = 1920, kHeight = 1080, kPoints = 1024;

// Answers the module's questions as a host with one device of 1024 points would; a command not
// listed gets 0. Its address also serves World to find the folder of this program.
int hostProc(HINSTANCE, int, uint16_t code, void*, int, int) {
  switch (code) {
    case OPMCMD_DEVICE_COUNT: return 1;
    case OPMCMD_PARAM_CHANNEL: return kPoints;
    case OPMCMD_PARAM_GETCOUNT: return 100;
    case OPMCMD_PARAM_GETEXPOTIME: return 10;
    default: return 0;
  }
}

// A window without a visible surface: it registers a handle whose procedure answers 0 to every
// message, and its other overrides do nothing or return fixed values. The handle is registered on
// owner_, which is a member so that it lives as long as the window.
class BenchWindow : public CColourWindow {
 public:
  explicit BenchWindow(CChromixApp& app) : app_(app) {
    hwnd_ = orvex::platform::registerWindow(&owner_, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  }
  HWND WindowHandle() const override { return hwnd_; }
  void ResetViews() override {}
  void SetTitleText(const char*) override {}
  BOOL SetDisplayMask(uint16_t) override { return 1; }
  void RecalcAndUpdate() override {}
  void UpdateAllViews() override {}
  int MakeAutoFileName() override { return 1; }
  void OnMeasureStart(uint16_t) override {}
  void OnMeasureEnd(uint16_t) override {}
  int NextFileNumber() override { return 0; }
  int GetFileName(char*, int) override { return 0; }
  int SetFileName(const char*, int) override { return 0; }
  void OnUnitFrame(int, int, bool) override {}

 private:
  CChromixApp& app_;
  QObject owner_;
  HWND hwnd_;
};

class BenchApp : public CChromixApp {
 public:
  BenchApp() : CChromixApp(LumivoltProfile()) {}
  void UseIni(const std::string& ini) { SetIniPaths(ini, ""); }
};

// The application, the two data sets and the result windows that the benchmarks share. Series,
// axis pairs and settings left by one benchmark are still there for the next, so each sets what it
// depends on before it opens its window.
struct World {
  BenchApp app;
  std::shared_ptr<CDazuSets> sets;
  std::unique_ptr<CDazuResults> results;
  World() {
    // Message boxes are answered with 1 at once; a box waiting for a click would hold up the run.
    orvex::platform::setMessageBoxHandler([](HWND, const std::string&, const std::string&, unsigned) { return 1; });
    // The library handle is static so that it stays loaded after the constructor returns. Its
    // initialisation is called before the application is given any work.
    static auto pool = orvex::platform::Library::load(
        orvex::platform::moduleFolderOf(reinterpret_cast<const void*>(&hostProc)), "Datapool.dll");
    if (pool) pool->entryAs<int (*)()>("Datapool_Initialize")();
    // The ini path lies in a newly made folder, so settings from an earlier run are not picked up.
    app.UseIni(orvex::platform::makeTempDir("/tmp", "orvex-bench-") + "/Lumivolt.ini");
    // The factory has to be in place before the CreateUI calls below, so that the windows made are
    // BenchWindow objects.
    app.SetWindowFactory([](CChromixApp& a, CChromixControl&, int) { return std::make_unique<BenchWindow>(a); });
    sets = std::make_shared<CDazuSets>(app);
    results = std::make_unique<CDazuResults>(app, *sets);
    results->Bind();
    app.SetDazuSets(sets);
    tagSOVMES_OPENMODULE record{1, 0, &hostProc};
    // The calls below pass APLMOD_MODULE_NUMBER as the module's number, so any other answer ends
    // the run.
    if (app.OpenModule(&record) != APLMOD_MODULE_NUMBER) std::abort();
    // Two units are made because the benchmarks work on sets 0 and 1; the polar plot needs both.
    for (int i = 0; i < 2; ++i) {
      HWND key = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
      app.SetMesLogUnitID(APLMOD_MODULE_NUMBER, key, 1);
    }
  }
  CDazuData& data(int i) { return sets->Dialog(i)->data(); }
  // Closes window i and opens it again in the given mode. The mode is written between the two, so
  // the new window starts with it, and pending events are processed after the resize so that the
  // view has its final size. Go on with the returned view, not with one obtained before the call.
  CIVILView* reopen(int i, int mode) {
    results->CloseResultWindow(i);
    data(i).m_nMode = mode;
    results->OpenResultWindow(i, 0);
    CIVILFrm* f = results->Frame(i);
    f->resize(kWidth, kHeight);
    QCoreApplication::processEvents();
    return f->view();
  }
  // Replaces the series of set i by n points under the data's lock, so a reader that takes the
  // lock does not see series of unequal length. Point 0 has density 0.1, current 0.2, voltage 2.1
  // and luminance 1; point 99 has 10, 20, 12 and 10000.
  void sweep(int i, int n) {
    CDazuData& d = data(i);
    std::lock_guard<std::mutex> g(d.lock());
    d.ClearSeries();
    for (int k = 0; k < n; ++k) {
      const double c = 0.1 * (k + 1);
      d.S(kSeriesCurrentDensity).push_back(c);
      d.S(kSeriesPlannedCurrent).push_back(2 * c);
      d.S(kSeriesCurrent).push_back(2 * c);
      d.S(kSeriesVoltage).push_back(2 + c);
      d.S(kSeriesLuminance).push_back(100 * c * c);
      d.S(kSeriesCurrentEfficiency).push_back(10 + c);
      d.S(kSeriesChromaX).push_back(0.3 + 0.001 * k);
      d.S(kSeriesChromaY).push_back(0.4 - 0.001 * k);
    }
    d.m_nPoint = n;
  }
  // Each mode has ten consecutive slots, so pair 0 of mode 2 is entry 20. More than ten pairs
  // would run into the next mode's slots.
  void pairs(int mode, std::vector<std::pair<int, int>> p) {
    for (size_t g = 0; g < p.size(); ++g)
      app.Settings()->GraphAxisPairs[static_cast<size_t>(mode * 10) + g] = {p[g].first, p[g].second};
  }
};

// Built on the first call, which comes after main has created the QApplication that the windows
// need. It is not deleted; it lives until the process ends.
World& world() {
  static World* w = new World;
  return *w;
}

// Times whole OnDraw calls, so what the view does to prepare its panels is part of each iteration,
// unlike in the benchmarks that draw the panels themselves.
void paint(CIVILView& v, benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    v.OnDraw(p);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

// Axis pairs and series are written before the window opens, and only the painting is timed.
void BM_SweepGraphs(benchmark::State& state) {
  World& w = world();
  w.pairs(0, {{0, 0}, {1, 1}, {2, 5}, {0, 2}});
  w.sweep(0, 100);
  CIVILView* v = w.reopen(0, 0);
  paint(*v, state);
}

void BM_SweepPanelsAlone(benchmark::State& state) {
  World& w = world();
  w.pairs(0, {{0, 0}, {1, 1}, {2, 5}, {0, 2}});
  w.sweep(0, 100);
  CIVILView* v = w.reopen(0, 0);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  {
    // This painter sits in its own block because an image can have only one active painter at a
    // time; it must be gone before the loop opens the next.
    QPainter p(&image);
    v->OnDraw(p);  // the panels set up once
  }
  // The same size and mode as the view's own page, so the panels are drawn at matching rectangles
  // and the times can be compared.
  const CPanelRects r = ScreenLayout(RECT{0, 0, kWidth, kHeight}, 0, 0);
  for (auto _ : state) {
    QPainter p(&image);
    for (int g = 0; g < 4; ++g) v->m_graph[static_cast<size_t>(g)]->Draw(p, r.graph[static_cast<size_t>(g)]);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

// Fills the data pool group of unit 0 with 100 spectra, gives set 0 a sweep of 100 points to
// match, and opens window 0 in mode 3. It leaves m_bMultiMeasure set, which the callers clear when
// they are done.
CIVILView* ledView(World& w) {
  const int group = w.app.m_aGroupIds[0];
  tagGROUPINFO info{};
  info.wPoints = kPoints;
  info.wSampleCount = 100;
  // The group gets its size first; the axis and the sample blocks below are written into it.
  w.app.DataPool().AllocGroup(group, &info);
  std::vector<double> x(kPoints);
  for (int j = 0; j < kPoints; ++j) x[static_cast<size_t>(j)] = 380 + j * 400.0 / kPoints;
  // The length is in bytes: 1024 doubles are 8192.
  w.app.DataPool().SetGroupData(group, GROUPITEM_XAXIS, x.data(), kPoints * static_cast<int>(sizeof(double)));
  for (int i = 0; i < 100; ++i) {
    // The spectrum is written straight into the pool's block, so a null pointer must end the run
    // here.
    double* b = w.app.DataPool().GetBlockDataPtr(group, i, BLOCKKIND_SAMPLE);
    if (!b) std::abort();
    for (int j = 0; j < kPoints; ++j) {
      const double t = (x[static_cast<size_t>(j)] - 450 - i) / 20;
      b[j] = (1 + 0.01 * i) * std::exp(-t * t);
    }
  }
  w.sweep(0, 100);
  CChromixSettingParam& s = *w.app.Settings();
  // Entries 20 and 21 come after the twenty table items that tableFrame writes, so the two uses of
  // the array do not overlap.
  s.LEDGraph[20] = 0;
  s.LEDGraph[21] = 1;
  w.data(0).m_bMultiMeasure = 1;
  return w.reopen(0, 3);
}

void BM_LedPage(benchmark::State& state) {
  World& w = world();
  CIVILView* v = ledView(w);
  paint(*v, state);
  // The world is shared, so the flag is cleared for later benchmarks that use set 0.
  w.data(0).m_bMultiMeasure = 0;
}

void BM_LedPanelsAlone(benchmark::State& state) {
  World& w = world();
  CIVILView* v = ledView(w);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  {
    QPainter p(&image);
    v->OnDraw(p);
  }
  const CPanelRects r = ScreenLayout(RECT{0, 0, kWidth, kHeight}, 3, 0);
  for (auto _ : state) {
    QPainter p(&image);
    // The header panel is number 4 and has a rectangle of its own; panels 0 and 1 take the first
    // two graph rectangles.
    v->m_graph[4]->Draw(p, r.header);
    v->m_graph[0]->Draw(p, r.graph[0]);
    v->m_graph[1]->Draw(p, r.graph[1]);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  w.data(0).m_bMultiMeasure = 0;
}

// Both sets get the same cosine curve over -90 to 90 degrees. Window 1 is then used as the source
// of ten overlays, while the timed loop refills the plot of window 0.
void BM_PolarFill(benchmark::State& state) {
  World& w = world();
  w.pairs(2, {{6, 0}, {1, 1}, {2, 5}, {0, 2}});
  for (int i = 0; i < 2; ++i) {
    CDazuData& d = w.data(i);
    // The lock is held only while one set is filled and is released before reopen works on the
    // windows.
    std::lock_guard<std::mutex> g(d.lock());
    d.X(kAngleDisp).clear();
    d.X(kDistLumDisp).clear();
    for (int deg = -90; deg <= 90; ++deg) {
      d.X(kAngleDisp).push_back(deg);
      d.X(kDistLumDisp).push_back(std::cos(deg * M_PI / 180));
    }
  }
  CIVILView* v = w.reopen(0, 2);
  w.reopen(1, 2);
  w.results->GraphMembers(1).m_nXItem[0] = 6;
  w.results->GraphMembers(1).m_nYItem[0] = 0;
  // The library may call this function more than once, so entries from an earlier call are
  // dropped; otherwise the overlays would pile up beyond ten.
  w.results->ClearPolarEntries();
  w.results->m_nCurrentResult = 1;
  for (int k = 0; k < 10; ++k) w.results->View(1)->OnAddPolarPlot();
  for (auto _ : state) {
    v->SetupGraphs();
    benchmark::DoNotOptimize(v->m_polar->seriesCount());
  }
  state.counters["series"] = v->m_polar->seriesCount();
}

constexpr int kTablePoints = 1000;
// The twenty items of the table, every kind among them (pair, 15 and 7 values).
constexpr int kTableItems[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// Fills set 1 and opens its table once, then returns the same frame as long as window 1 still has
// it. The library may call a benchmark several times, and the set-up would otherwise be repeated.
// If the window has been reopened with another frame, everything is built again.
CIVILFrm* tableFrame(World& w) {
  static CIVILFrm* frame = nullptr;
  if (frame && w.results->Frame(1) == frame) return frame;
  CDazuData& d = w.data(1);
  {
    std::lock_guard<std::mutex> g(d.lock());
    d.ClearSeries();
    for (int k = 0; k < kTablePoints; ++k) {
      const double t = 0.001 * k;
      for (DazuSeries c : {kSeriesLuminous, kSeriesPeakWavelength, kSeriesPeakWidth, kSeriesDominantWavelength, kSeriesRa,
                           kSeriesDistTemperature, kSeriesCct, kSeriesDuv, kSeriesVoltage, kSeriesCurrent,
                           kSeriesElectricPower, kSeriesPowerEfficiency, kSeriesEqe, kSeriesRadiantFlux})
        d.S(c).push_back(1.5 + t + c);
      // The series number is part of the value, so columns differ: at point 0 a series numbered 3
      // holds 4.5.
      d.S(kSeriesChromaX).push_back(0.3 + 0.0001 * k);
      d.S(kSeriesChromaY).push_back(0.4 - 0.0001 * k);
      for (auto& r : d.cri) r.push_back(80 + t);
      for (auto& x : d.extra) x.push_back(2.5 + t);
    }
    // The count must match the 1000 values pushed into each series above.
    d.m_nPoint = kTablePoints;
    d.m_bMultiMeasure = 1;
    d.set.ledJudge[0] = 2.0;
    d.set.ledJudge[1] = 0.2;
  }
  CChromixSettingParam& s = *w.app.Settings();
  for (size_t i = 0; i < 20; ++i) s.LEDGraph[i] = kTableItems[i];
  s.StandardChk.fill(1);
  // The window is opened after the data and the item list are in place, so it starts from the
  // complete table.
  w.reopen(1, 3);
  frame = w.results->Frame(1);
  return frame;
}

void BM_TableRefill(benchmark::State& state) {
  World& w = world();
  CIVILFrm* f = tableFrame(w);
  for (auto _ : state) {
    f->FillTable();
    benchmark::DoNotOptimize(f->table()->m_pList->RowCount());
  }
  state.counters["rows"] = f->table()->m_pList->RowCount();
  state.counters["columns"] = f->table()->m_pList->ColumnCount();
}

void BM_FormatCellText(benchmark::State& state) {
  World& w = world();
  CIVILView* v = tableFrame(w)->view();
  // The table's data are in set 1, so the view is pointed there before it formats cells.
  v->SetDataIndex(1);
  // One string takes every cell, so its buffer can be reused instead of being allocated 20000
  // times.
  std::string text;
  for (auto _ : state) {
    for (int r = 0; r < kTablePoints; ++r)
      for (int item : kTableItems) {
        v->FormatCellText(item, text, r);
        benchmark::DoNotOptimize(text.data());
      }
  }
  state.counters["cells"] = kTablePoints * 20;
}

void BM_TablePrint(benchmark::State& state) {
  World& w = world();
  CIVILGridView* t = tableFrame(w)->table();
  QImage page(2000, 1500, QImage::Format_RGB32);
  const RECT r{0, 0, 2000, 1500};
  for (auto _ : state) {
    QPainter p(&page);
    t->Print(&p, &r);
    p.end();
    benchmark::DoNotOptimize(page.constBits());
  }
}

// tableFrame is called only to have set 1 filled. The item list is copied into a vector before the
// loop, so that copy is not timed.
void BM_TableTexts(benchmark::State& state) {
  World& w = world();
  tableFrame(w);
  const std::vector<int> items(std::begin(kTableItems), std::end(kTableItems));
  for (auto _ : state) {
    IDazuSets::LedTable t = w.sets->LedTableTexts(1, items, 0, kTablePoints);
    benchmark::DoNotOptimize(t.cells.data());
  }
}

// Asks for the same 20000 texts one call at a time, as the measure for BM_TableTexts.
void BM_TableTextsCellByCell(benchmark::State& state) {
  World& w = world();
  tableFrame(w);
  for (auto _ : state) {
    for (int r = 0; r < kTablePoints; ++r)
      for (int item : kTableItems) {
        std::string text = w.sets->CellText(1, item, r);
        benchmark::DoNotOptimize(text.data());
      }
  }
}

BENCHMARK(BM_SweepGraphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepPanelsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedPanelsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolarFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableRefill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatCellText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablePrint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableTexts)->Unit(benchmark::kMillisecond);
// Fixed at one iteration, since a single pass already makes 20000 separate calls.
BENCHMARK(BM_TableTextsCellByCell)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Set before the QApplication is built, and over any value from the environment, so no display
  // is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Leaves without running destructors, static or local, so neither the shared world nor the
  // application object is taken down.
  std::_Exit(0);
}
