// The Orvex program: the main frame, the splash and the host core. With --headless (or
// without a display) the host runs without windows of its own, reports its messages on
// the standard error stream (the channels of each device once it has started) and ends on
// SIGINT or SIGTERM: a run in progress is stopped as with the Stop button, and the program
// ends as on exit (its ini written, the modules and devices closed).
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/binding.h"
#include "host/frame/frame.h"
#include "host/ui.h"
#include "platform/binding.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace {

std::atomic<bool> g_stop{false};

void onSignal(int) { g_stop = true; }

void anchor() {}

// How often the headless host looks for a signal, and how long it lets a stopped run end.
constexpr int kSignalPollMs = 20;
constexpr uint32_t kStopEndMs = 1500;

// Without windows the program's messages go to the standard error stream.
class ConsoleUi : public orvex::host::HeadlessUi {
 public:
  int messageBox(const std::string& text, const std::string& caption, UINT style) override {
    std::fprintf(stderr, "%s: %s\n", caption.empty() ? "Orvex" : caption.c_str(), text.c_str());
    return HeadlessUi::messageBox(text, caption, style);
  }
  void splashStatus(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

int runHeadless(const std::vector<std::string>& args, const std::string& exe) {
  ConsoleUi ui;
  // The modules' boxes too: said on the standard error stream and answered at once (a box
  // no one can see would wait for ever).
  orvex::platform::setMessageBoxHandler(
      [&ui](HWND, const std::string& text, const std::string& caption, unsigned flags) {
        return ui.messageBox(text, caption, flags);
      });
  orvex::host::COrvexApp orvex(ui, exe);
  if (!orvex.InitInstance(args)) {
    orvex.ExitInstance();
    return 1;
  }
  // The channels of every device, as the host has listed them.
  for (const auto& device : orvex.settings().devices)
    if (device.hModule) std::fprintf(stderr, "[ %s ] Channel %d\n", device.szName, device.nChannel);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  QTimer poll;
  bool stopping = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!g_stop || stopping) return;
    stopping = true;
    poll.stop();
    // The module's Stop, as the main frame's button sends it, and a bounded wait for the ends.
    if (orvex.IsMeasuring())
      if (orvex::host::tagTOOL_PARAM* m = orvex.activeModule(); m && m->hModule)
        orvex::host::apl::DoEventAction(m->hModule, APLMOD_MODULE_NUMBER, APLEV_STOP, nullptr, 0, 0);
    orvex::platform::pumpUntil([&] { return !orvex.IsMeasuring(); }, kStopEndMs);
    // Not quit(): that is a request the module's windows may refuse by ignoring their close.
    QCoreApplication::exit(0);
  });
  poll.start(kSignalPollMs);
  QApplication::exec();
  // As on exit, without a condition to save; a run that would not end is left to the close.
  ui.preSaveAnswer = orvex::platform::IDNO;
  if (!orvex.ExitSequence()) orvex.CloseAll();
  const int result = orvex.ExitInstance();
  orvex::platform::setMessageBoxHandler({});
  return result;
}

int runWindowed(const std::vector<std::string>& args, const std::string& exe) {
  orvex::host::frame::CMainFrame frame;
  orvex::host::COrvexApp orvex(frame, exe);
  frame.setApp(&orvex);
  if (!orvex.InitInstance(args)) {
    frame.endSplash();
    orvex.ExitInstance();
    return 1;
  }
  frame.afterStart();
  // On top, maximised (its stored place is the one it takes when restored).
  frame.showMaximized();
  frame.raise();
  frame.endSplash();
  if (!orvex.commandLineFile().empty()) frame.document().OpenDocument(orvex.commandLineFile().c_str());
  QApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(qApp, &QApplication::lastWindowClosed, [&frame] {
    if (!frame.isVisible()) QCoreApplication::quit();
  });
  QApplication::exec();
  orvex.CloseAll();
  return orvex.ExitInstance();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) headless = true;
    else args.emplace_back(argv[i]);
  }
  QApplication application(argc, argv);
  std::string exe = orvex::platform::modulePathOf(reinterpret_cast<const void*>(&anchor));
  return headless ? runHeadless(args, exe) : runWindowed(args, exe);
}
