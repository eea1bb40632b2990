/*
 * Exercises the binding that loads a graph module by name and forwards calls to its entry points.
 * The tests follow it through its states: unbound, rejected on load, bound to a stub and, when
 * HAVE_PLOTLINE is defined, bound to a module that draws real graphs. Unbound and rejected
 * bindings go through the same set of failure checks, so both must behave alike. Load results are
 * also compared with what the dynamic loader still holds, which catches a library left open.
 */
#include "framework/kit/graph_binding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/window.h"
#include "support/qt_app.h"

namespace plat = orvex::platform;
using orvex::framework::CSovMesSbGraph;

namespace {

// Whether the library file is still mapped into the process.
bool stillLoaded(const std::string& file) {
  // RTLD_NOLOAD never maps the file; it yields a handle only if the library is already resident.
  // That handle adds a reference, so it must be closed or the probe itself would keep the library
  // loaded. ORVEX_BIN and the file name are joined with no separator between them.
  void* h = ::dlopen((std::string(ORVEX_BIN) + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) ::dlclose(h);
  return h != nullptr;
}

// Every wrapper of a binding without entry points answers its failure value.
void expectFailureValues(CSovMesSbGraph& g) {
  // The text and a hold recognisable values so that the checks below can show a failed call leaves
  // the caller's buffers untouched.
  char text[16] = "x";
  double a = 5, b = 6;
  RECT r{0, 0, 10, 10};
  const double xs[2] = {1, 2};
  EXPECT_EQ(g.GetModuleType(), -1);
  EXPECT_EQ(g.GetDLLVersion(text, sizeof text), -1);
  EXPECT_EQ(g.GetDLLDate(text, sizeof text), -1);
  EXPECT_STREQ(text, "x");
  EXPECT_EQ(g.CreateGraph(1, &r, 1, 0), 0u);
  // The failure value here is -1, which is nonzero, so a caller that treats the result as a plain
  // truth value would read an unbound binding as auto scaling.
  EXPECT_EQ(g.GetAutoScale(1, 0), -1);
  EXPECT_EQ(g.GetFixedScale(1, 0, &a, &b), 0);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(g.SetJapanese(TRUE), 0);
  EXPECT_EQ(g.UpdateGraph(1, r), 0);
  EXPECT_EQ(g.PrintGraph(1, 0, r), 0);
  EXPECT_EQ(g.AddGraph(1, xs, xs, 2), -1);
  EXPECT_EQ(g.AddCursor(1, 0, 0, 1.0), -1);
  EXPECT_EQ(g.GetOnCursor(1, 0, 0), -1);
  EXPECT_EQ(g.Add3DGraph(1, xs, xs, 2, 0.0), -1);
  EXPECT_EQ(g.AddXYGraph(1, 0.3, 0.3), -1);
  EXPECT_EQ(g.AddLuvGraph(1, 50, 0.2, 0.4), -1);
  EXPECT_EQ(g.GetCursorPosition(1, 0), 0.0);
  EXPECT_EQ(g.AddMark(1, 0, 1, 1), 0);
  EXPECT_EQ(g.GetGraphCount(1), 0);
  EXPECT_EQ(g.GetCursorIndex(1, 0), 0);
  EXPECT_EQ(g.SetXYGraphStyle(1, 0, 0), 0);
}

TEST(GraphBinding, UnboundWrappersAnswerTheirFailureValues) {
  CSovMesSbGraph g;
  EXPECT_FALSE(g.IsLoaded());
  EXPECT_EQ(g.ModuleType(), -1);
  expectFailureValues(g);
  EXPECT_EQ(g.Free(), 0);
}

// Files that are rejected: each leaves the binding unbound and the library released.
TEST(GraphBinding, RejectedModulesAreReleased) {
  struct Case {
    const char* name;  // as a caller names it
    const char* file;  // the file it maps to, empty when there is none
  } cases[] = {
      {"NoSuchGraph.dll", ""},
      {"GraphStubNoJapanese.dll", "libGraphStubNoJapanese.so"},  // a required name missing
      {"GraphStubNegative.dll", "libGraphStubNegative.so"},      // a negative module type
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSovMesSbGraph g;
    EXPECT_EQ(g.Load(c.name), -1);
    EXPECT_FALSE(g.IsLoaded());
    EXPECT_EQ(g.ModuleType(), -1);
    // The missing module has no file to probe; the other two were opened before being turned down,
    // so they must be unmapped again.
    if (*c.file) {
      EXPECT_FALSE(stillLoaded(c.file));
    }
    expectFailureValues(g);
  }
  CSovMesSbGraph g;
  EXPECT_EQ(g.Load(nullptr), -1);
}

TEST(GraphBinding, OnlyTheRequiredNamesAreNeeded) {
  CSovMesSbGraph g;
  // Load returns the module's own reported type on success, here the stub's default.
  ASSERT_EQ(g.Load("GraphStubComplete.dll"), GRPMOD_TYPE_XY);
  EXPECT_TRUE(g.IsLoaded());
  // The .dll name is mapped to a shared object: the extension is dropped, then lib and .so are put
  // around the rest.
  EXPECT_TRUE(stillLoaded("libGraphStubComplete.so"));
  EXPECT_EQ(g.SetJapanese(TRUE), 1);
  // The stub exports none of the optional names.
  EXPECT_EQ(g.AddLuvGraph(1, 50, 0.2, 0.4), -1);
  EXPECT_EQ(g.AddCursor(1, 0, 0, 1.0), -1);
  EXPECT_EQ(g.GetCursorPosition(1, 0), 0.0);
  EXPECT_EQ(g.AddMark(1, 0, 1, 1), 0);

  // A second load keeps the first module, whatever the name.
  EXPECT_EQ(g.Load("GraphStubNoJapanese.dll"), GRPMOD_TYPE_XY);
  // A null name fails on an unbound binding, but here the loaded module's type comes back, so the
  // name plays no part once bound.
  EXPECT_EQ(g.Load(nullptr), GRPMOD_TYPE_XY);
  EXPECT_EQ(g.SetJapanese(TRUE), 1);

  EXPECT_EQ(g.Free(), 0);
  EXPECT_FALSE(g.IsLoaded());
  EXPECT_EQ(g.ModuleType(), -1);
  // Free must drop the last reference, and a repeated Free below still answers 0.
  EXPECT_FALSE(stillLoaded("libGraphStubComplete.so"));
  EXPECT_EQ(g.SetJapanese(TRUE), 0);
  EXPECT_EQ(g.Free(), 0);
}

#ifdef HAVE_PLOTLINE
TEST(GraphBinding, PlotlineGraphWithSeriesCursorAndMark) {
  // Qt needs a QApplication before any QWidget is constructed.
  orvex::test::qtApp();
  CSovMesSbGraph g;
  ASSERT_EQ(g.Load("Plotline.dll"), GRPMOD_TYPE_2D);
  char version[32] = {};
  EXPECT_GT(g.GetDLLVersion(version, sizeof version), 0);
  EXPECT_EQ(g.AddLuvGraph(1, 50, 0.2, 0.4), -1);  // not a Plotline entry point

  auto parent = std::make_unique<QWidget>();
  parent->resize(400, 300);
  // CreateGraph takes a window handle, so the widget is registered first; its handler answers 0 to
  // every message.
  HWND parentHwnd = plat::registerWindow(parent.get(), [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  RECT rect{0, 0, 400, 300};
  HWND graph = g.CreateGraph(parentHwnd, &rect, 7, 0);
  ASSERT_NE(graph, 0u);

  static const double x[5] = {400, 450, 500, 550, 600};
  static const double y[5] = {1, 4, 9, 4, 1};
  int series = g.AddGraph(graph, x, y, 5);
  ASSERT_GE(series, 0);
  EXPECT_EQ(g.GetGraphCount(graph), 1);
  EXPECT_TRUE(g.SetGraphStyle(graph, series, GRPMOD_PS_SOLID, 1, RGB(255, 0, 0)));

  int cursor = g.AddCursor(graph, series, GRPMOD_AXIS_X, 500.0);
  ASSERT_GE(cursor, 0);
  EXPECT_EQ(g.GetCursorCount(graph), 1);
  EXPECT_DOUBLE_EQ(g.GetCursorPosition(graph, cursor), 500.0);
  EXPECT_TRUE(g.UpdateCursorPosition(graph, cursor, 550.0));
  EXPECT_DOUBLE_EQ(g.GetCursorPosition(graph, cursor), 550.0);
  // The cursor now sits at 550, which is x[3], so the zero-based index is 3.
  EXPECT_EQ(g.GetCursorIndex(graph, cursor), 3);

  int mark = g.AddMark(graph, GRPMOD_MARK_ABOVE, 500.0, 9.0);
  EXPECT_GE(mark, 0);
  EXPECT_TRUE(g.SetMarkLabel(graph, mark, "peak"));
  EXPECT_FALSE(g.UpdateMarkPosition(graph, mark + 100, 450.0, 4.0));  // unknown mark
  EXPECT_TRUE(g.DeleteMark(graph, mark));
  EXPECT_FALSE(g.SetMarkLabel(graph, mark, "gone"));

  double lo = 0, hi = 0;
  EXPECT_TRUE(g.GetFixedScale(graph, GRPMOD_AXIS_X, &lo, &hi));  // automatic: the series' range
  EXPECT_DOUBLE_EQ(lo, 400.0);
  EXPECT_DOUBLE_EQ(hi, 600.0);
  EXPECT_TRUE(g.SetAutoScale(graph, GRPMOD_AXIS_X, FALSE));
  EXPECT_FALSE(g.GetAutoScale(graph, GRPMOD_AXIS_X));
  // The bounds are passed in reverse, 580 then 420, and read back in order as 420 and 580.
  EXPECT_TRUE(g.SetFixedScale(graph, GRPMOD_AXIS_X, 580.0, 420.0));
  EXPECT_TRUE(g.GetFixedScale(graph, GRPMOD_AXIS_X, &lo, &hi));
  EXPECT_DOUBLE_EQ(lo, 420.0);
  EXPECT_DOUBLE_EQ(hi, 580.0);
  EXPECT_TRUE(g.UpdateGraph(graph, RECT{0, 0, 300, 200}));

  EXPECT_TRUE(g.DeleteGraph(graph, series));
  EXPECT_EQ(g.GetGraphCount(graph), 0);
  EXPECT_TRUE(g.DestroyGraph(graph));
  EXPECT_FALSE(g.DestroyGraph(graph));
  // Free comes last because it can unmap the module's code, which widgets still alive might need.
  parent.reset();
  g.Free();
}
#endif

}  // namespace
