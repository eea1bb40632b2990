// The measurement-window test module as a library: one application object with real
// measurement windows, and probes through which the host's tests read them.
#include <cstring>
#include <string>

#include "win_app.h"

namespace {
orvex::test::WinApp g_app;

orvex::test::TestFrame* frameAt(size_t i) {
  auto controls = g_app.Controls();
  return i < controls.size() ? static_cast<orvex::test::TestFrame*>(g_app.Frame(controls[i]->hWndKey)) : nullptr;
}
}  // namespace

extern "C" {

// "key1"/"key2", "statuses", "measuring", "handled1"/"handled2" (frame-ready messages
// drawn), "views1" (rows of window 1), "state1".
ORVEX_EXPORT int TestWin_Int(const char* name) {
  std::string n = name ? name : "";
  if (n == "statuses") return g_app.Module() ? g_app.Module()->GetStatusCount() : -1;
  if (n == "measuring") {
    int busy = 0;
    for (auto* c : g_app.Controls()) busy += c->wMeasureState != 0 ? 1 : 0;
    return busy;
  }
  size_t i = n.empty() ? 0 : static_cast<size_t>(n.back() - '1');
  orvex::test::TestFrame* f = frameAt(i);
  if (!f) return -99999;
  if (n.rfind("key", 0) == 0) return static_cast<int>(f->WindowHandle());
  if (n.rfind("handled", 0) == 0) return f->handled;
  if (n.rfind("views", 0) == 0) return f->GetViewCount();
  return -99999;
}

// "bar<k>": the data bar's position text; "line<k>": the first value of what the data
// view shows now (line 0).
ORVEX_EXPORT int TestWin_Text(const char* name, char* buffer, int size) {
  std::string n = name ? name : "";
  std::string text;
  size_t i = n.empty() ? 0 : static_cast<size_t>(n.back() - '1');
  if (orvex::test::TestFrame* f = frameAt(i)) {
    if (n.rfind("bar", 0) == 0) text = f->DataBar()->ControlText(1502);
    if (n.rfind("line", 0) == 0)
      if (orvex::framework::CSovBaseView* v = f->GetViewByKind(1); v && v->ViewData())
        if (orvex::framework::CGrpLineData* line = v->ViewData()->GetLine(0); line && !line->y.empty())
          text = std::to_string(line->y.front());
  }
  if (buffer && size > 0 && text.size() < static_cast<size_t>(size)) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}
}
