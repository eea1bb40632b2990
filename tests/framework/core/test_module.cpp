// The test module as a library: one application object, and probes through which the
// host's tests read what the framework did.
#include <cstdlib>
#include <cstring>

#include "test_app.h"

namespace {
orvex::test::TestApp g_app;
}

extern "C" {

// "statuses", "controls", "autoSaves", "measuring" (windows not idle).
ORVEX_EXPORT int TestFw_Int(const char* name) {
  std::string n = name ? name : "";
  orvex::framework::CSovMesModule* m = g_app.Module();
  if (n == "statuses") return m ? m->GetStatusCount() : -1;
  if (n == "controls") return static_cast<int>(g_app.Controls().size());
  if (n == "autoSaves") return g_app.autoSaves;
  if (n == "measuring") {
    int busy = 0;
    for (auto* c : g_app.Controls()) busy += c->wMeasureState != 0 ? 1 : 0;
    return busy;
  }
  if (n == "key1" || n == "key2") {
    auto controls = g_app.Controls();
    size_t i = n == "key1" ? 0 : 1;
    return i < controls.size() ? static_cast<int>(controls[i]->hWndKey) : 0;
  }
  if (n == "idle") {
    int idle = 0;
    for (auto* c : g_app.Controls())
      if (auto* w = g_app.Window(c->hWndKey)) idle += w->idle;
    return idle;
  }
  if (n == "frameMessages" || n == "endMessages") {
    int total = 0;
    for (auto* c : g_app.Controls())
      if (auto* w = g_app.Window(c->hWndKey)) total += n == "frameMessages" ? w->frameMessages.load() : w->endMessages.load();
    return total;
  }
  return -99999;
}
ORVEX_EXPORT void TestFw_Set(const char* name, int value) {
  std::string n = name ? name : "";
  if (n == "autoSave" && g_app.Module() && g_app.Module()->pSetting) g_app.Module()->pSetting->bAutoSave = value;
  if (n == "photonCounting" && g_app.Module() && g_app.Module()->pSetting)
    g_app.Module()->pSetting->bPhotonCounting = value;
  if (n == "reference") g_app.canReference = value;
  // "second<k>": the k-th window's reference unit.
  if (n.rfind("second", 0) == 0) {
    auto controls = g_app.Controls();
    size_t i = static_cast<size_t>(std::atoi(n.c_str() + 6) - 1);
    if (i < controls.size()) controls[i]->SetSecondUnit(value);
  }
}
// "events": the hooks' log; copied into the caller's buffer, answers the length.
ORVEX_EXPORT int TestFw_Text(const char* name, char* buffer, int size) {
  std::string text = std::string(name ? name : "") == "events" ? g_app.Events() : std::string();
  if (buffer && size > 0 && text.size() < static_cast<size_t>(size)) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}
ORVEX_EXPORT void TestFw_ClearEvents() { g_app.ClearEvents(); }
}
