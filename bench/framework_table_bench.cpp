// The data table with 32767 points and five data columns (6 columns with the row numbers).
// Targets: open (fill, recalculation, first paint) <= 300 ms, page scroll <= 16 ms, copy
// all <= 150 ms, paste all <= 300 ms, close with write-back <= 50 ms.
// BM_Core*: the same open and close through the framework core, as a module does them: the
// window's group in the data pool, the open-table event, the recalculation through the
// control's point calculation, and the write-back of every cell through UpdateTable.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/sovbaseapp.h"
#include "framework/table/table_frame.h"
#include "platform/binding.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace {

using namespace orvex::framework;

// Times the data table in two settings: alone, over vectors held by a small host, and through a
// module opened in the framework core with its data in the pool. Both open the same table of five
// columns, paint its grid into an image and, for the write-back, paste one prepared clipboard text
// over all cells before closing. Work that a benchmark does not measure, such as closing after an
// open, runs with the clock paused. The paste and copy results are checked, so that a run that did
// nothing is reported as an error.
constexpr int kPoints = 32767;

// Supplies the five columns and answers the table's callbacks with fixed values. Value i of column
// c is 200 + i * 0.0312 + c / 3, so the first row of column 3 holds 201.
struct Host : TableHost {
  std::vector<double> data[5];
  Host() {
    for (int c = 0; c < 5; ++c) {
      data[c].resize(kPoints);
      for (int i = 0; i < kPoints; ++i) data[c][i] = 200.0 + i * 0.0312 + c / 3.0;
    }
  }
  // The columns carry pointers into data, not copies. The Host must therefore outlive every frame
  // opened over it, and its vectors must not be resized meanwhile.
  std::vector<TableColumn> columns() {
    const char* titles[] = {"WaveLength", "Calib", "Intensity", "Reference", "Result"};
    std::vector<TableColumn> out;
    for (int c = 0; c < 5; ++c) out.push_back({titles[c], data[c].data(), c == 2 || c == 3});
    return out;
  }
  HWND tableWindowKey() const override { return 1; }
  bool tableDataValid() const override { return true; }
  void tableUpdated() override {}
  void tableGone(CTableFrame*) override {}
};

// A whole table of new values as the clipboard holds it.
void newValuesOnClipboard() {
  std::string text;
  // One line per table row and one value per column. The checks after pasting look for 3.75 (third
  // column) and 6.25 (fifth), so they must change together with this text.
  for (int i = 0; i < kPoints; ++i) text += "1.25\t2.5\t3.75\t5\t6.25\r\n";
  QGuiApplication::clipboard()->setText(QString::fromLatin1(text.c_str()));
}

// Point calculation handed to the table: the fifth value becomes the third divided by the fourth.
// With 3.75 and 5 that is 0.75; a fourth value of 0 gives 0 instead of a division. A count other
// than 5 is refused before v is touched.
int ratio(HWND, double* v, int count) {
  if (count != 5) return -1;
  v[4] = v[3] != 0 ? v[2] / v[3] : 0.0;
  return 0;
}

// Paints the grid's whole window into an image, as a paint message would.
void paint(CGridWnd* g) {
  // Kept between calls and replaced only when the viewport changes size, so the timed paints do
  // not include allocating an image each time.
  static QImage image;
  if (image.size() != g->viewport()->size()) image = QImage(g->viewport()->size(), QImage::Format_RGB32);
  g->viewport()->render(&image);
}

// Opens the table and paints it once, so the time of opening includes the first paint. The caller
// owns the frame and deletes it.
CTableFrame* open(Host& host) {
  CTableFrame* f = CTableFrame::Open(nullptr, "bench", host.columns(), kPoints, &host, ratio,
                                     orvex::platform::Language::English);
  paint(f->grid());
  return f;
}

void BM_Open(benchmark::State& state) {
  Host host;
  for (auto _ : state) {
    CTableFrame* f = open(host);
    // Deleting the frame is the close with write-back, which BM_CloseWriteBack measures, so it is
    // kept out of the opening time.
    state.PauseTiming();
    delete f;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_PageScroll(benchmark::State& state) {
  Host host;
  CTableFrame* f = open(host);
  CGridWnd* g = f->grid();
  bool down = true;
  for (auto _ : state) {
    // When the grid can move no further the direction turns round, so scrolling goes on for as
    // many passes as the library asks. The pass that meets the end still paints.
    if (!g->MoveCurrent(TRUE, FALSE, down, FALSE)) down = !down;
    paint(g);
  }
  delete f;
}
BENCHMARK(BM_PageScroll)->Unit(benchmark::kMillisecond);

void BM_CopyAll(benchmark::State& state) {
  Host host;
  CTableFrame* f = open(host);
  // Data cells count from 1: columns 1 to 5 and rows 1 to 32767, which leaves out the column of
  // row numbers.
  f->grid()->SetSelection(1, 1, 5, kPoints);
  for (auto _ : state) benchmark::DoNotOptimize(f->grid()->OnCopy());
  // Every row of five values and its line end.
  if (QGuiApplication::clipboard()->text().count(QLatin1Char('\n')) != kPoints) state.SkipWithError("not all copied");
  delete f;
}
BENCHMARK(BM_CopyAll)->Unit(benchmark::kMillisecond);

void BM_PasteAll(benchmark::State& state) {
  Host host;
  CTableFrame* f = open(host);
  CGridWnd* g = f->grid();
  // Comes before the paste because the check below expects a pasted value in column 5, which
  // otherwise holds the calculated result.
  g->SetColumnEditable(-1, -1, 1);
  newValuesOnClipboard();
  for (auto _ : state) benchmark::DoNotOptimize(g->OnPaste());
  // Looks at the last cell of the last row. It must hold the pasted 6.25 itself, not the 0.75 that
  // ratio would give for the same row.
  if (!g->GetCellData(kPoints, 5) || std::string(g->GetCellData(kPoints, 5)) != "6.25") state.SkipWithError("not all pasted");
  delete f;
}
BENCHMARK(BM_PasteAll)->Unit(benchmark::kMillisecond);

void BM_CloseWriteBack(benchmark::State& state) {
  Host host;
  // Filling the clipboard once is enough, since pasting does not empty it.
  newValuesOnClipboard();
  for (auto _ : state) {
    // Deleting the frame uses it up, so each pass opens and pastes into a new one with the clock
    // stopped. The delete alone is timed.
    state.PauseTiming();
    CTableFrame* f = open(host);
    CGridWnd* g = f->grid();
    g->SetColumnEditable(-1, -1, 1);
    g->OnPaste();  // every cell changed
    state.ResumeTiming();
    delete f;
  }
}
BENCHMARK(BM_CloseWriteBack)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// Through the framework core.

int hostProc(HINSTANCE, int, uint16_t, void*, int, int) { return 0; }

// The least window a control can be attached to. Its constructor registers the handle, with a
// procedure that answers 0 to every message, and CoreBench passes that handle in the open-table
// event.
class BenchWindow : public QWidget, public CSovMesWindow {
 public:
  BenchWindow() { hwnd_ = orvex::platform::registerWindow(this, [](HWND, UINT, WPARAM, LPARAM) { return 0; }); }
  HWND WindowHandle() const override { return hwnd_; }
  void ResetViews() override {}
  void SetTitleText(const char*) override {}
  BOOL SetDisplayMask(uint16_t) override { return 1; }
  void RecalcAndUpdate() override {}
  void UpdateAllViews() override {}
  int MakeAutoFileName() override { return 1; }
  void OnMeasureStart(uint16_t) override {}
  void OnMeasureEnd(uint16_t) override {}
  int NextFileNumber() override { return 1; }
  int GetFileName(char*, int) override { return 0; }
  int SetFileName(const char*, int) override { return 0; }

 private:
  HWND hwnd_ = 0;
};

class RatioControl : public CSovMesControl {
 public:
  // Does the same division as ratio, but on the named fields of a point record. Item 5 is the
  // result column; other items are refused with -1 and leave the record alone.
  int CalcPoint(tagSOVMES_POINT_RECORD* p, int item, int) override {
    if (item != 5) return -1;
    p->dResult = p->dReference != 0 ? p->dData / p->dReference : 0.0;
    return 0;
  }
};

class BenchApp : public CSovBaseApp {
 public:
  int SetupCapabilities() override { return 1; }
};

// Sets up a module with one control and one group of a single frame, then opens and closes its
// table on demand. The destructor closes the module while app and window still exist, because
// members are destroyed after its body has run.
struct CoreBench {
  BenchApp app;
  BenchWindow window;
  CSovMesControl* control = nullptr;
  CoreBench() {
    // Answers each message box with 1 at once, so that no box can stop an unattended run.
    orvex::platform::setMessageBoxHandler([](HWND, const std::string&, const std::string&, unsigned) { return 1; });
    static auto pool = orvex::platform::Library::load(
        orvex::platform::moduleFolderOf(reinterpret_cast<const void*>(&hostProc)), "Datapool.dll");
    if (pool) pool->entryAs<int (*)()>("Datapool_Initialize")();
    tagSOVMES_OPENMODULE record{1, 0, &hostProc};
    if (app.OpenModule(&record) != APLMOD_MODULE_NUMBER) std::abort();
    // The app takes over the control through the unique_ptr; the pointer kept here is borrowed and
    // must not be deleted.
    control = app.AddControl(std::make_unique<RatioControl>(), &window);
    CSovMesSbMem& dp = app.DataPool();
    control->nGroup = dp.CreateGroupID();
    tagGROUPINFO info{};
    info.wPoints = kPoints;
    info.wSampleCount = info.wReferenceCount = info.wResultCount = 1;
    if (!dp.AllocGroup(control->nGroup, &info)) std::abort();
    // Used just as a source of values. It ends with the constructor, so nothing may keep pointers
    // into it.
    Host values;
    // The pool calls take sizes in bytes, not points: 32767 * 8 = 262,136.
    const int bytes = kPoints * static_cast<int>(sizeof(double));
    dp.SetGroupData(control->nGroup, GROUPITEM_XAXIS, values.data[0].data(), bytes);
    dp.SetGroupData(control->nGroup, GROUPITEM_CALIB, values.data[1].data(), bytes);
    // The kinds follow the column order of Host: 2 is the sample, 3 the reference and 4 the
    // result.
    dp.SetBlockData(control->nGroup, -1, values.data[2].data(), bytes, BLOCKKIND_SAMPLE);
    dp.SetBlockData(control->nGroup, -1, values.data[3].data(), bytes, BLOCKKIND_REFERENCE);
    dp.SetBlockData(control->nGroup, -1, values.data[4].data(), bytes, BLOCKKIND_RESULT);
    control->nCurrentFrame = 0;
  }
  ~CoreBench() { app.CloseModule(APLMOD_MODULE_NUMBER); }
  void open() {
    // A result other than 1 ends the program, so a table that did not open is never timed or
    // painted.
    if (app.DoEventAction(APLMOD_MODULE_NUMBER, APLEV_OPEN_TABLE, nullptr, static_cast<int>(window.WindowHandle()), 0) != 1)
      std::abort();
    paint(control->TableFrame()->grid());
  }
  void close() {
    control->CloseTable();
    // No event loop is running here, so objects given to deleteLater would pile up from pass to
    // pass. This deletes them at once, and in BM_CoreCloseWriteBack that work counts as part of
    // the close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

void BM_CoreOpen(benchmark::State& state) {
  CoreBench bench;
  for (auto _ : state) {
    bench.open();
    state.PauseTiming();
    bench.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CoreOpen)->Unit(benchmark::kMillisecond);

void BM_CoreCloseWriteBack(benchmark::State& state) {
  CoreBench bench;
  newValuesOnClipboard();
  for (auto _ : state) {
    state.PauseTiming();
    bench.open();
    CGridWnd* g = bench.control->TableFrame()->grid();
    g->SetColumnEditable(-1, -1, 1);
    g->OnPaste();  // every cell changed
    state.ResumeTiming();
    bench.close();
    // The clock stops again so that reading the value back is not timed, and restarts before the
    // pass ends to keep the calls in pairs.
    state.PauseTiming();
    // The pointer is fetched anew after each close. Index kPoints - 1 is the last row, which must
    // hold the 3.75 from the third column of the clipboard text.
    const double* data = bench.app.DataPool().GetBlockDataPtr(bench.control->nGroup, 0, BLOCKKIND_SAMPLE);
    if (!data || data[kPoints - 1] != 3.75) state.SkipWithError("not written back");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CoreCloseWriteBack)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the QApplication is built, since Qt picks its platform plugin there. With
  // it the benchmarks need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Runs after QApplication has taken its own options out of argc and argv, so the benchmark
  // library sees the rest.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
