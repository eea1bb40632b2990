// The delay window's cost of one arrow step: the key, the row read, the delay sent to the
// simulated DG535 with its "ES" query (send and enter sleeps 0), the five fields shown and
// repainted and the status line (target: under 5 ms per step).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "platform/window.h"
#include "plugins/delaydev/delaydev_app.h"
#include "plugins/delaydev/windows/dg535_delay_dlg.h"
#include "plugins/delaydev/windows/dialog_manager.h"
#include "support/temp_folder.h"

namespace {

using namespace orvex;

void BM_DelayWindowArrowStep(benchmark::State& state) {
  gpibsim::Bus bus;
  bus.setLogging(false);
  bus.attach(15, std::make_shared<gpibsim::Dg535>());
  gpib::ScopedBackend use(bus);
  test::TempFolder dir;
  dir.write("Delaydev.INI",
            "[DELAYDEV_DLL_INITIALIZE_SECTION]\r\nDG535_SEND_SLEEP=0\r\nDG535_ENTER_SLEEP=0\r\n");
  delaydev::setDialogManagerFactory(&delaydev::makeDialogManager);
  QWidget host;
  const HWND hostWindow = platform::registerWindow(&host, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  {
    delaydev::CDelaydevApp app(dir.path() + "/");
    tagDEVOPENINFO info{};
    info.size = sizeof info;
    info.hWnd = hostWindow;
    if (app.DEV_OpenEx(&info) <= 0) {
      state.SkipWithError("no open");
      return;
    }
    QWidget* window = platform::windowWidget(app.DEV_CreateUI(16));
    auto* field = window ? window->findChild<QLineEdit*>(QString::number(delaydev::kDelayFieldIds[0][2])) : nullptr;
    if (!field) {
      state.SkipWithError("no delay window");
      return;
    }
    field->setCursorPosition(2);
    const int before = bus.transfers(15);
    bool up = true;
    for (auto _ : state) {
      QKeyEvent key(QEvent::KeyPress, up ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
      QApplication::sendEvent(field, &key);
      up = !up;
    }
    // Bus transfers per step (the delay and its status query: 2 writes and a read).
    state.counters["transfers"] = benchmark::Counter(bus.transfers(15) - before, benchmark::Counter::kAvgIterations);
    app.ExitInstance();
  }
  delaydev::setDialogManagerFactory(nullptr);
}
BENCHMARK(BM_DelayWindowArrowStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
