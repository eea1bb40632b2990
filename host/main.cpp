// The Orvex program. Until the main frame exists the host runs its start-up and its
// modules without windows of its own, and ends on SIGINT or SIGTERM.
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/ui.h"
#include "platform/binding.h"

namespace {

std::atomic<bool> g_stop{false};

void onSignal(int) { g_stop = true; }

void anchor() {}

// Without windows the program's messages go to the standard error stream.
class ConsoleUi : public orvex::host::HeadlessUi {
 public:
  int messageBox(const std::string& text, const std::string& caption, UINT style) override {
    std::fprintf(stderr, "%s: %s\n", caption.empty() ? "Orvex" : caption.c_str(), text.c_str());
    return HeadlessUi::messageBox(text, caption, style);
  }
  void splashStatus(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ConsoleUi ui;
  orvex::host::COrvexApp orvex(ui, orvex::platform::modulePathOf(reinterpret_cast<const void*>(&anchor)));
  if (!orvex.InitInstance(args)) {
    orvex.ExitInstance();
    return 1;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [] {
    if (g_stop) QCoreApplication::quit();
  });
  poll.start(100);
  application.exec();
  orvex.CloseAll();
  return orvex.ExitInstance();
}
