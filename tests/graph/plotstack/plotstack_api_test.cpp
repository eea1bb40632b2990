// Plotstack's entry points, called as a caller binds them: by name from libPlotstack.so.
#include <gtest/gtest.h>

#include <QPainter>

#include <cstring>
#include <memory>

#include "graph_test_support.h"
#include "orvex/plotstack.h"
#include "waterfall_data.h"

namespace {

using graphtest::Module;
using graphtest::Parent;

// Exercises the waterfall module through its exported C functions, as a caller outside the library
// would. The library is loaded once and shared by the tests, while the fixture gives each test its
// own parent window. A test creates a graph, passes its handle to the entry points, checks the
// returned codes, the posted messages or the painted pixels, and destroys the graph. Handles are
// the only link to a graph, so several tests also check what happens when one is unknown or has
// gone stale.
const Module& ps() {
  static Module m("Plotstack.dll");
  return m;
}

// One name yields both the function type and the exported string, so the two cannot drift apart. A
// missing export records a failure and yields a null pointer, which the call would then go
// through.
#define PS(name) ps().fn<PFN_##name>(#name)

class Plotstack : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test calls through entry points
  // that were never loaded.
  void SetUp() override { ASSERT_TRUE(ps().loaded()); }
  HWND create(int width = 480, int height = 360) {
    RECT r{0, 0, width, height};
    HWND g = PS(GRPMOD_CreateGraph)(parent.hwnd(), &r, 7, 0);
    // EXPECT is used because the ASSERT macros return without a value and so need a void function.
    EXPECT_NE(g, 0u);
    return g;
  }
  Parent parent{520, 400};
};

TEST_F(Plotstack, ExportsItsTwentyTwoEntryPoints) {
  // The names every graph module must export come from the shared table; Add3DGraph is checked
  // apart from them, and the names in the next loop must be absent.
  for (int i = 0; i < GRPMOD_REQUIRED_ENTRIES; ++i) EXPECT_TRUE(ps().has(grpmodEntryNames[i])) << grpmodEntryNames[i];
  EXPECT_TRUE(ps().has("GRPMOD_Add3DGraph"));
  for (const char* name :
       {"GRPMOD_AddGraph", "GRPMOD_DeleteGraph", "GRPMOD_AddCursor", "GRPMOD_SetShowGrid", "GRPMOD_AddXYGraph"})
    EXPECT_FALSE(ps().has(name)) << name;
  EXPECT_EQ(PS(GRPMOD_GetModuleType)(), GRPMOD_TYPE_3D);
  EXPECT_EQ(PS(GRPMOD_SetJapanese)(0), 1);
  char b[16];
  // The result is the text's length without its terminator: 3 for "1.0".
  EXPECT_EQ(PS(GRPMOD_GetDLLVersion)(b, sizeof b), 3);
  EXPECT_STREQ(b, "1.0");
  // A size of 4 holds three characters and the terminator, so the date is cut to "Oct" and 3 is
  // returned.
  EXPECT_EQ(PS(GRPMOD_GetDLLDate)(b, 4), 3);
  EXPECT_STREQ(b, "Oct");
  EXPECT_EQ(PS(GRPMOD_GetDLLDate)(nullptr, 4), -1);
}

TEST_F(Plotstack, ResultsForLiveAndUnknownGraphs) {
  HWND g = create();
  const HWND none = 0x7FFFFFF0;
  // These values are sentinels: GetFixedScale answers 0 and must leave both untouched, which is
  // checked after the loop.
  double lo = 1, hi = 2;
  // All calls run while the table is being filled, in the order written and on the same graph; the
  // loop below only compares results. A call that answers 0 for a live graph gets + 1, so the live
  // column is 1 throughout.
  struct {
    const char* what;
    BOOL live, unknown;
  } const rows[] = {
      {"ClearGraph", PS(GRPMOD_ClearGraph)(g), PS(GRPMOD_ClearGraph)(none)},
      {"DeleteAllGraph", PS(GRPMOD_DeleteAllGraph)(g), PS(GRPMOD_DeleteAllGraph)(none)},
      {"UpdateGraph", PS(GRPMOD_UpdateGraph)(g, 0, 0, 300, 200), PS(GRPMOD_UpdateGraph)(none, 0, 0, 1, 1)},
      {"SetShowGraphs", PS(GRPMOD_SetShowGraphs)(g, 1), PS(GRPMOD_SetShowGraphs)(none, 1)},
      {"SetShowScales", PS(GRPMOD_SetShowScales)(g, 1), PS(GRPMOD_SetShowScales)(none, 1)},
      {"SetShowLabels", PS(GRPMOD_SetShowLabels)(g, 1), PS(GRPMOD_SetShowLabels)(none, 1)},
      {"SetLabel 3", PS(GRPMOD_SetLabel)(g, 3, "x"), PS(GRPMOD_SetLabel)(none, 0, "x")},
      {"SetLabel -1", PS(GRPMOD_SetLabel)(g, -1, "x"), 0},
      {"SetUnit 4", PS(GRPMOD_SetUnit)(g, 4, "x"), PS(GRPMOD_SetUnit)(none, 0, "x")},
      {"SetTitle null", PS(GRPMOD_SetTitle)(g, nullptr), PS(GRPMOD_SetTitle)(none, "t")},
      {"SetGraphStyle", PS(GRPMOD_SetGraphStyle)(g, 99, 1, 2, RGB(1, 2, 3)),
       PS(GRPMOD_SetGraphStyle)(none, 0, 0, 0, 0)},
      {"GetAutoScale", PS(GRPMOD_GetAutoScale)(g, 0), PS(GRPMOD_GetAutoScale)(none, 0)},
      {"SetAutoScale", PS(GRPMOD_SetAutoScale)(g, 0, 1) + 1, PS(GRPMOD_SetAutoScale)(none, 0, 1)},
      {"SetFixedScale", PS(GRPMOD_SetFixedScale)(g, 0, 0, 1) + 1, PS(GRPMOD_SetFixedScale)(none, 0, 0, 1)},
      {"GetFixedScale", PS(GRPMOD_GetFixedScale)(g, 0, &lo, &hi) + 1, PS(GRPMOD_GetFixedScale)(none, 0, &lo, &hi)},
      {"PrintGraph null painter", PS(GRPMOD_PrintGraph)(g, 0, 0, 0, 10, 10) + 1,
       PS(GRPMOD_PrintGraph)(none, 0, 0, 0, 1, 1)},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.live, 1) << r.what;  // the calls that answer 0 for a live graph are given + 1
    EXPECT_EQ(r.unknown, 0) << r.what;
  }
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 2);
  double x[2] = {1, 2}, y[2] = {3, 4};
  // Failure is -1 here rather than 0, because 0 is the id of the first slice.
  EXPECT_EQ(PS(GRPMOD_Add3DGraph)(none, x, y, 2, 0.0), -1);
  EXPECT_EQ(PS(GRPMOD_DestroyGraph)(g), 1);
  // The first call removed the handle, so the second finds no graph.
  EXPECT_EQ(PS(GRPMOD_DestroyGraph)(g), 0);
}

TEST_F(Plotstack, SliceIdsAndMissingArrays) {
  HWND g = create();
  double x[3] = {1, 2, 3}, y[3] = {1, 4, 9};
  // Ids follow the order of addition, not the depth: depth 2.0 gets 0 and the nearer 1.0 gets 1.
  EXPECT_EQ(PS(GRPMOD_Add3DGraph)(g, x, y, 3, 2.0), 0);
  EXPECT_EQ(PS(GRPMOD_Add3DGraph)(g, x, y, 3, 1.0), 1);
  // A slice with points but without its arrays is refused instead of failing at paint.
  EXPECT_EQ(PS(GRPMOD_Add3DGraph)(g, nullptr, y, 3, 1.0), -1);
  // A refused slice uses up no id, so the next accepted one is 2. A negative count is treated like
  // zero points.
  EXPECT_EQ(PS(GRPMOD_Add3DGraph)(g, x, nullptr, 1, 1.0), -1);
  EXPECT_EQ(PS(GRPMOD_Add3DGraph)(g, nullptr, nullptr, 0, 5.0), 2);  // no points: nothing to read
  EXPECT_EQ(PS(GRPMOD_Add3DGraph)(g, nullptr, nullptr, -4, 6.0), 3);
  QImage shown = graphtest::screenPicture(g);  // paints the slices without points too
  EXPECT_FALSE(shown.isNull());
  EXPECT_EQ(PS(GRPMOD_DeleteAllGraph)(g), 1);
  EXPECT_EQ(PS(GRPMOD_Add3DGraph)(g, x, y, 3, 0.0), 0);  // ids start again
  PS(GRPMOD_DestroyGraph)(g);
}

TEST_F(Plotstack, AGraphWhoseParentWentAwayIsNoLongerFound) {
  auto other = std::make_unique<Parent>();
  RECT r{0, 0, 100, 100};
  HWND g = PS(GRPMOD_CreateGraph)(other->hwnd(), &r, 1, 0);
  ASSERT_NE(g, 0u);
  other.reset();  // destroys the control's window with its parent
  // The handle must have left the registry together with the window; otherwise this call would
  // reach a destroyed control.
  EXPECT_EQ(PS(GRPMOD_SetTitle)(g, "gone"), 0);
  EXPECT_EQ(PS(GRPMOD_DestroyGraph)(g), 0);
  HWND live = create();  // the registry goes on working
  EXPECT_EQ(PS(GRPMOD_SetTitle)(live, "here"), 1);
  PS(GRPMOD_DestroyGraph)(live);
}

TEST_F(Plotstack, PrintGraphDrawsIntoTheCallersPainter) {
  HWND g = create();
  double x[3] = {0, 1, 2}, y[3] = {0, 2, 1};
  PS(GRPMOD_Add3DGraph)(g, x, y, 3, 0);
  QImage page(600, 400, QImage::Format_RGB32);
  page.fill(Qt::black);
  QPainter painter(&page);
  // The device context is the QPainter's address, and the four numbers are left, top, right and
  // bottom, not a width and height.
  EXPECT_EQ(PS(GRPMOD_PrintGraph)(g, reinterpret_cast<GRPMOD_DC>(&painter), 50, 50, 550, 350), 1);
  painter.end();
  // The point at 10, 10 lies outside the rectangle and keeps the page's black; 60, 60 lies inside
  // and gets the white background.
  EXPECT_EQ(page.pixel(10, 10) & 0xFFFFFFu, 0u);
  EXPECT_EQ(page.pixel(60, 60) & 0xFFFFFFu, 0xFFFFFFu);
  PS(GRPMOD_DestroyGraph)(g);
}

TEST_F(Plotstack, NotificationsCarryOnlyTheKeys) {
  HWND g = create();
  graphtest::mouse(g, QEvent::MouseButtonPress, Qt::RightButton, {3, 4}, Qt::ShiftModifier);
  graphtest::mouse(g, QEvent::MouseButtonDblClick, Qt::MiddleButton, {3, 4});
  auto posted = parent.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].msg, static_cast<UINT>(WM_GRPMOD_RBUTTONDOWN));
  // Shift alone gives 4; the pressed button adds no bit.
  EXPECT_EQ(posted[0].w, 4u);
  // The position is packed with y in the high word: 4 * 65536 + 3 = 262147.
  EXPECT_EQ(posted[0].l, (4 << 16) | 3);
  // A double click of the middle button is reported with the left button's message.
  EXPECT_EQ(posted[1].msg, static_cast<UINT>(WM_GRPMOD_LBUTTONDBLCLK));
  PS(GRPMOD_DestroyGraph)(g);
}

TEST_F(Plotstack, FiftySliceWaterfall) {
  HWND g = create(480, 360);
  graphtest::Waterfall data(50, 400);
  // The slices share one x array and lie at depths 0 to 24.5. Checking each id against s stops the
  // test at the first refused slice.
  for (int s = 0; s < 50; ++s) ASSERT_EQ(PS(GRPMOD_Add3DGraph)(g, data.x.data(), data.y[s].data(), 400, 0.5 * s), s);
  PS(GRPMOD_SetTitle)(g, "Frames");
  PS(GRPMOD_SetLabel)(g, GRPMOD_AXIS_X, "Wavelength");
  PS(GRPMOD_SetLabel)(g, GRPMOD_AXIS_Y, "Counts");
  PS(GRPMOD_SetLabel)(g, GRPMOD_AXIS_Z, "Time");
  PS(GRPMOD_SetUnit)(g, GRPMOD_AXIS_X, "nm");
  PS(GRPMOD_SetUnit)(g, GRPMOD_AXIS_Y, "cnt");
  PS(GRPMOD_SetUnit)(g, GRPMOD_AXIS_Z, "s");
  // At 480 by 360 up to 518 of the 172800 pixels may differ.
  graphtest::expectGolden(graphtest::screenPicture(g), ORVEX_GOLDEN_DIR, "waterfall_50");
  PS(GRPMOD_DestroyGraph)(g);
}

// The pen of GRPMOD_SetGraphStyle draws the curves: a dark blue line two pixels wide.
TEST_F(Plotstack, GraphStyleDrawsTheCurves) {
  HWND g = create(480, 360);
  graphtest::Waterfall data(12, 400);
  for (int s = 0; s < 12; ++s) ASSERT_EQ(PS(GRPMOD_Add3DGraph)(g, data.x.data(), data.y[s].data(), 400, 0.5 * s), s);
  // The pen is set after the slices were added, so it has to reach slices already in the graph.
  EXPECT_EQ(PS(GRPMOD_SetGraphStyle)(g, 0, GRPMOD_PS_SOLID, 2, RGB(0, 0, 160)), 1);
  PS(GRPMOD_SetTitle)(g, "Frames");
  PS(GRPMOD_SetLabel)(g, GRPMOD_AXIS_X, "Wavelength");
  PS(GRPMOD_SetLabel)(g, GRPMOD_AXIS_Z, "Time");
  graphtest::expectGolden(graphtest::screenPicture(g), ORVEX_GOLDEN_DIR, "waterfall_pen");
  PS(GRPMOD_DestroyGraph)(g);
}

}  // namespace
