// The entry points: registry, results, series rules, ranges, cursors and marks.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "graph_fixture.h"

namespace {

using orvex::test::GraphTest;

// The result is the number of characters stored without the terminator: at most size - 1, and 13
// for the whole text.
TEST(Plotline, VersionTexts) {
  char b[32];
  struct Case {
    int size, result;
    const char* text;
  } cases[] = {{5, 4, "Vers"}, {13, 12, "Version 1.0."}, {14, 13, "Version 1.0.0"}, {32, 13, "Version 1.0.0"}};
  for (const Case& c : cases) {
    // Filling the buffer with 'x' makes EXPECT_STREQ fail unless the call writes the terminator
    // itself.
    std::memset(b, 'x', sizeof b);
    EXPECT_EQ(GRPMOD_GetDLLVersion(b, c.size), c.result);
    EXPECT_STREQ(b, c.text);
  }
  std::memset(b, 'x', sizeof b);
  // With no room even for a terminator the call fails and leaves the buffer alone.
  EXPECT_EQ(GRPMOD_GetDLLVersion(b, 0), -1);
  EXPECT_EQ(b[0], 'x');
  EXPECT_EQ(GRPMOD_GetDLLVersion(nullptr, 10), -1);
  EXPECT_EQ(GRPMOD_GetDLLDate(b, sizeof b), 28);
  EXPECT_STREQ(b, "Fri Nov 30 14:08:31 JST 2001");
  EXPECT_EQ(GRPMOD_GetModuleType(), GRPMOD_TYPE_2D);
  EXPECT_EQ(GRPMOD_SetJapanese(1), 1);
}

// Handles are checked at both ends of a graph's life: creation needs a rectangle and a registered
// parent, and a handle stops working whether the graph is destroyed by call or along with its
// widget.
TEST_F(GraphTest, RegistryAndUnknownHandles) {
  RECT r{0, 0, 100, 100};
  EXPECT_EQ(GRPMOD_CreateGraph(0, &r, 1, 0), 0u);
  EXPECT_EQ(GRPMOD_CreateGraph(parentHwnd, nullptr, 1, 0), 0u);
  EXPECT_EQ(GRPMOD_CreateGraph(parentHwnd + 1000, &r, 1, 0), 0u);
  HWND a = makeGraph(), b = makeGraph(10, 10, 200, 200);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(ctrl(b)->widget()->parentWidget(), parent.get());
  EXPECT_EQ(GRPMOD_DestroyGraph(a), 1);
  EXPECT_EQ(GRPMOD_DestroyGraph(a), 0);
  EXPECT_EQ(GRPMOD_GetGraphCount(b), 0);  // the second graph is untouched
  double x[] = {1, 2}, y[] = {1, 2};
  // 0 is a success here, the id of the first series; failure is -1.
  EXPECT_EQ(GRPMOD_AddGraph(b, x, y, 2), 0);
  // Every entry point answers its unknown-graph value for the destroyed handle.
  EXPECT_EQ(GRPMOD_AddGraph(a, x, y, 2), -1);
  EXPECT_EQ(GRPMOD_AddCursor(a, -1, 0, 1.0), -1);
  EXPECT_EQ(GRPMOD_AddMark(a, 0, 1, 1), -1);
  EXPECT_EQ(GRPMOD_GetCursorPosition(a, 0), 0.0);
  // For an unknown graph these two return 0, though 0 is also a valid id or index. A live graph
  // answers -1 when nothing is hit or the cursor has no index.
  EXPECT_EQ(GRPMOD_GetOnCursor(a, 1, 1), 0);
  EXPECT_EQ(GRPMOD_GetCursorIndex(a, 0), 0);
  EXPECT_EQ(GRPMOD_SetScaleType(a, 0, 1), 0);
  EXPECT_EQ(GRPMOD_ClearGraph(a), 0);
  EXPECT_EQ(GRPMOD_SetShowMarks(a, 1), 0);
  EXPECT_EQ(GRPMOD_SetShowMarks(b, 1), 1);
  EXPECT_EQ(GRPMOD_SetMarkStyle(b, 0, 1, 2, 3), 1);
  EXPECT_EQ(GRPMOD_ClearGraph(0), 0);
  // A window destroyed by its parent leaves a handle that names no graph.
  delete ctrl(b)->widget();
  EXPECT_EQ(GRPMOD_GetGraphCount(b), 0);
  EXPECT_EQ(GRPMOD_AddGraph(b, x, y, 2), -1);
  EXPECT_EQ(GRPMOD_DestroyGraph(b), 0);
}

// The X values must keep the direction of their first step, and a later series must also fit the
// direction of those already in the graph. A refused series takes no id and leaves the count
// unchanged.
TEST_F(GraphTest, SeriesAcceptanceRules) {
  HWND g = makeGraph();
  double up[] = {1, 2, 3, 2}, flat[] = {1, 1, 3, 2}, y[] = {0, 1, 2, 3};
  double down[] = {5, 4, 3}, same[] = {3, 3, 3}, one[] = {7};
  // up rises from 1 to 3 and then falls back to 2.
  EXPECT_EQ(GRPMOD_AddGraph(g, up, y, 4), -1);  // not monotonic
  EXPECT_EQ(GRPMOD_AddGraph(g, nullptr, y, 3), -1);
  EXPECT_EQ(GRPMOD_AddGraph(g, up, nullptr, 3), -1);
  EXPECT_EQ(GRPMOD_AddGraph(g, up, y, 0), -1);
  EXPECT_EQ(GRPMOD_GetGraphCount(g), 0);
  EXPECT_EQ(GRPMOD_AddGraph(g, flat, y, 4), 0);  // first step 0: any order passes
  EXPECT_EQ(GRPMOD_AddGraph(g, down, y, 3), -1);  // against the graph's direction
  EXPECT_EQ(GRPMOD_AddGraph(g, same, y, 3), 1);  // equal ends fit both directions
  EXPECT_EQ(GRPMOD_AddGraph(g, one, y, 1), 2);
  EXPECT_EQ(GRPMOD_DeleteGraph(g, 1), 1);
  // An id without a series still gives 1, so the result doesn't tell whether anything was deleted.
  EXPECT_EQ(GRPMOD_DeleteGraph(g, 42), 1);
  EXPECT_EQ(GRPMOD_AddGraph(g, same, y, 3), 1);  // the freed id is reused
  // Series 0 and 2 stayed, and the new one filled the gap at 1.
  EXPECT_EQ(GRPMOD_GetGraphCount(g), 3);
  EXPECT_EQ(GRPMOD_SetGraphStyle(g, 99, 0, 1, RGB(0, 0, 0)), 1);
  EXPECT_EQ(GRPMOD_DeleteAllGraph(g), 1);
  EXPECT_EQ(GRPMOD_AddGraph(g, down, y, 3), 0);  // an empty graph takes either direction
}

// Follows one graph from automatic ranges through fixed ones to the reset by ClearGraph; each step
// depends on the state left by the previous one.
TEST_F(GraphTest, RangesAsDrawn) {
  HWND g = makeGraph();
  double mn, mx;
  EXPECT_EQ(GRPMOD_GetFixedScale(g, 0, &mn, &mx), 0);  // automatic without series
  double x[] = {400, 500, 600}, y[] = {10, 20, 15};
  GRPMOD_AddGraph(g, x, y, 3);
  ASSERT_EQ(GRPMOD_GetFixedScale(g, 0, &mn, &mx), 1);
  EXPECT_DOUBLE_EQ(mn, 400);
  EXPECT_DOUBLE_EQ(mx, 600);
  ASSERT_EQ(GRPMOD_GetFixedScale(g, 1, &mn, &mx), 1);
  // The Y span is 10, so the 5 % margin adds 0.5 at each end: 10 to 9.5 and 20 to 20.5. X gets no
  // margin.
  EXPECT_DOUBLE_EQ(mn, 9.5);
  EXPECT_DOUBLE_EQ(mx, 20.5);
  EXPECT_EQ(GRPMOD_GetFixedScale(g, 2, &mn, &mx), 0);

  EXPECT_EQ(GRPMOD_SetFixedScale(g, 1, 5, 1), 1);  // stored, used once automatic is off
  EXPECT_EQ(GRPMOD_GetAutoScale(g, 1), 1);
  EXPECT_EQ(GRPMOD_SetAutoScale(g, 1, 0), 1);
  EXPECT_EQ(GRPMOD_GetAutoScale(g, 1), 0);
  GRPMOD_GetFixedScale(g, 1, &mn, &mx);
  // The ends were given as 5 and 1 and come back in ascending order.
  EXPECT_DOUBLE_EQ(mn, 1);
  EXPECT_DOUBLE_EQ(mx, 5);
  EXPECT_EQ(GRPMOD_SetAutoScale(g, 0, 0), 1);
  EXPECT_EQ(GRPMOD_GetFixedScale(g, 0, &mn, &mx), 0);  // fixed without a range
  // Only axes 0 and 1 have ranges; 2, -1 and 3 are refused.
  EXPECT_EQ(GRPMOD_SetAutoScale(g, 2, 1), 0);
  EXPECT_EQ(GRPMOD_SetFixedScale(g, -1, 1, 2), 0);
  EXPECT_EQ(GRPMOD_GetAutoScale(g, 3), 0);

  // The scale type reports what it did.
  EXPECT_EQ(GRPMOD_SetScaleType(g, 1, GRPMOD_SCALE_LOG10), 1);
  EXPECT_EQ(GRPMOD_SetScaleType(g, 1, 7), 0);
  EXPECT_EQ(GRPMOD_SetScaleType(g, 2, 1), 0);
  EXPECT_EQ(GRPMOD_SetScaleType(g, 0x10000, GRPMOD_SCALE_LINEAR), 1);  // low 16 bits: X
  // Neither the refused type 7 nor the call for X changed the Y axis.
  EXPECT_EQ(ctrl(g)->plot().scaleType(1), GRPMOD_SCALE_LOG10);
  EXPECT_EQ(GRPMOD_ClearGraph(g), 1);
  EXPECT_EQ(ctrl(g)->plot().scaleType(1), GRPMOD_SCALE_LINEAR);
  EXPECT_EQ(GRPMOD_GetAutoScale(g, 1), 1);
}

// The graph keeps the caller's pointers instead of copying, so the arrays have to stay valid for
// as long as it paints. The length is fixed when the series is added.
TEST_F(GraphTest, BorrowedArraysAreReadAtEveryPaint) {
  HWND g = makeGraph();
  double x[] = {0, 1, 2, 3}, y[] = {0, 1, 2, 3};
  GRPMOD_AddGraph(g, x, y, 3);  // n stays 3
  y[1] = 100;
  y[3] = 1000;
  paint(g);
  double mn, mx;
  GRPMOD_GetFixedScale(g, 1, &mn, &mx);
  // The first three values are now 0, 100 and 2: a span of 100 with a margin of 5 at each end. The
  // 1000 in y[3] lies beyond n and doesn't count.
  EXPECT_DOUBLE_EQ(mx, 105);
  EXPECT_DOUBLE_EQ(mn, -5);
}

// Most of the checks here are simply that each paint returns. The inputs aim at the range search,
// the tick loop and the conversion to pixels.
TEST_F(GraphTest, NonFiniteValuesNeitherCrashNorHang) {
  HWND g = makeGraph();
  double x[] = {0, 1, 2, 3, 4}, y[] = {NAN, INFINITY, 2, -INFINITY, 1};
  ASSERT_EQ(GRPMOD_AddGraph(g, x, y, 5), 0);
  paint(g);
  double mn, mx;
  ASSERT_EQ(GRPMOD_GetFixedScale(g, 1, &mn, &mx), 1);  // the finite values set the range
  // Only 2 and 1 are finite: a span of 1 and a margin of 0.05.
  EXPECT_DOUBLE_EQ(mn, 0.95);
  EXPECT_DOUBLE_EQ(mx, 2.05);
  GRPMOD_SetFixedScale(g, 0, NAN, INFINITY);
  GRPMOD_SetAutoScale(g, 0, 0);
  // Both ends are finite, but their difference of 2e308 overflows a double to infinity.
  GRPMOD_SetFixedScale(g, 1, -1e308, 1e308);
  GRPMOD_SetAutoScale(g, 1, 0);
  paint(g);
  GRPMOD_SetScaleType(g, 1, GRPMOD_SCALE_LN);
  GRPMOD_SetFixedScale(g, 1, 1, 1e300);
  GRPMOD_AddCursor(g, -1, 0, NAN);
  GRPMOD_AddMark(g, 1, INFINITY, NAN);
  paint(g);
  double tiny[] = {1, 1 + 1e-15}, ty[] = {1e15, 1e15 + 1};
  // Clearing brings back linear, automatic axes, so the next series sets the ranges instead of the
  // fixed values above.
  GRPMOD_ClearGraph(g);
  // Doubles near 1 are about 2.2e-16 apart, so the X span of 1e-15 holds only a handful of them
  // and neighbouring ticks can round to the same number.
  GRPMOD_AddGraph(g, tiny, ty, 2);  // a step too small for the magnitude of the values
  paint(g);
  SUCCEED();
}

// A cursor bound to a series sits on one of its points; a free one keeps the exact position it was
// given.
TEST_F(GraphTest, CursorsSnapBindAndGoWithTheirSeries) {
  HWND g = makeGraph();
  double x[] = {400, 401, 402}, y[] = {1, 5, 2};
  int s = GRPMOD_AddGraph(g, x, y, 3);
  paint(g);
  int free = GRPMOD_AddCursor(g, -1, GRPMOD_AXIS_X, 400.3);
  // The distances to 400, 401 and 402 are 0.6, 0.4 and 1.4, so it snaps to 401.
  int bound = GRPMOD_AddCursor(g, s, GRPMOD_AXIS_X, 400.6);
  int stray = GRPMOD_AddCursor(g, 7, GRPMOD_AXIS_X, 401.2);  // no such series: free
  EXPECT_EQ(GRPMOD_AddCursor(g, s, GRPMOD_AXIS_Z, 1.0), -1);
  EXPECT_EQ(GRPMOD_GetCursorCount(g), 3);
  EXPECT_DOUBLE_EQ(GRPMOD_GetCursorPosition(g, free), 400.3);
  EXPECT_DOUBLE_EQ(GRPMOD_GetCursorPosition(g, bound), 401);
  EXPECT_DOUBLE_EQ(GRPMOD_GetCursorPosition(g, stray), 401.2);
  EXPECT_EQ(GRPMOD_GetCursorIndex(g, bound), 1);
  EXPECT_EQ(GRPMOD_GetCursorIndex(g, free), -1);
  // 400.5 is equally far from 400 and 401.
  EXPECT_EQ(GRPMOD_UpdateCursorPosition(g, bound, 400.5), 1);
  EXPECT_DOUBLE_EQ(GRPMOD_GetCursorPosition(g, bound), 400);  // the first of equal distances
  EXPECT_EQ(GRPMOD_UpdateCursorIndex(g, bound, 2), 1);
  EXPECT_DOUBLE_EQ(GRPMOD_GetCursorPosition(g, bound), 402);
  EXPECT_EQ(GRPMOD_UpdateCursorIndex(g, bound, 3), 1);  // out of range: nothing moves
  EXPECT_EQ(GRPMOD_UpdateCursorIndex(g, bound, -1), 1);
  EXPECT_DOUBLE_EQ(GRPMOD_GetCursorPosition(g, bound), 402);
  // Updating an unknown cursor reports 1 as well, and reading its position gives 0.0.
  EXPECT_EQ(GRPMOD_UpdateCursorPosition(g, 99, 1.0), 1);
  EXPECT_EQ(GRPMOD_GetCursorPosition(g, 99), 0.0);
  int horizontal = GRPMOD_AddCursor(g, s, GRPMOD_AXIS_Y, 4.4);
  // A Y cursor snaps to the nearest Y value: 4.4 is 0.6 from 5, but 2.4 from 2 and 3.4 from 1.
  EXPECT_DOUBLE_EQ(GRPMOD_GetCursorPosition(g, horizontal), 5);
  GRPMOD_SetShowGraphs(g, 0);
  EXPECT_EQ(GRPMOD_GetCursorIndex(g, bound), -1);  // its series is hidden
  GRPMOD_SetShowGraphs(g, 1);

  EXPECT_EQ(GRPMOD_DeleteGraph(g, s), 1);  // takes its bound cursors along
  // bound and horizontal went with the series. free and stray remain, since stray was never tied
  // to one.
  EXPECT_EQ(GRPMOD_GetCursorCount(g), 2);
  // An unknown id gives 1 while other cursors exist; 0 comes only once the list is empty.
  EXPECT_EQ(GRPMOD_DeleteCursor(g, 55), 1);
  EXPECT_EQ(GRPMOD_DeleteAllCursor(g), 1);
  EXPECT_EQ(GRPMOD_DeleteCursor(g, free), 0);  // no cursor at all
  EXPECT_EQ(GRPMOD_AddCursor(g, -1, 0, 1), 0);  // ids start again at 0
}

TEST_F(GraphTest, CursorMovesRepaintOnlyTheOverlay) {
  HWND g = makeGraph();
  double x[] = {0, 50, 100}, y[] = {0, 10, 5};
  GRPMOD_AddGraph(g, x, y, 3);
  paint(g);
  // Taken after the first paint, so any later increase means the graph itself was drawn again.
  const int renders = ctrl(g)->renderCount();
  int c = GRPMOD_AddCursor(g, -1, 0, 20);
  const RECT p = ctrl(g)->plot().plotRect();
  // Readable without another paint: AddCursor has already placed the line using the last layout.
  const int col20 = ctrl(g)->plot().cursor(c)->drawnPixel;
  // The X axis runs from 0 to 100, so 20 lies at 0.2 of the plot width, rounded to the nearest
  // pixel.
  EXPECT_EQ(col20, p.left + static_cast<int>(std::floor(0.2 * (p.right - p.left) + 0.5)));
  GRPMOD_UpdateCursorPosition(g, c, 60);
  GRPMOD_UpdateCursorPosition(g, c, 60);  // same pixel: nothing drawn
  EXPECT_EQ(ctrl(g)->renderCount(), renders);
  // The hit test uses the new line, within one pixel.
  const int col60 = ctrl(g)->plot().cursor(c)->drawnPixel;
  int mid = (p.top + p.bottom) / 2;
  EXPECT_EQ(GRPMOD_GetOnCursor(g, col60 + 1, mid), c);
  EXPECT_EQ(GRPMOD_GetOnCursor(g, col60 - 2, mid), -1);
  // The old column no longer answers once the cursor has moved.
  EXPECT_EQ(GRPMOD_GetOnCursor(g, col20, mid), -1);
  // A cursor beyond the axis end sits one pixel outside the plot, where it is still hit.
  GRPMOD_UpdateCursorPosition(g, c, -5);
  EXPECT_EQ(GRPMOD_GetOnCursor(g, p.left - 1, mid), c);
  EXPECT_EQ(ctrl(g)->renderCount(), renders);
  GRPMOD_SetShowCursors(g, 0);
  paint(g);
  EXPECT_EQ(GRPMOD_GetOnCursor(g, p.left - 1, mid), -1);
}

TEST_F(GraphTest, Marks) {
  HWND g = makeGraph();
  double x[] = {0, 50, 100}, y[] = {0, 10, 5};
  GRPMOD_AddGraph(g, x, y, 3);
  int m = GRPMOD_AddMark(g, GRPMOD_MARK_ABOVE, 50, 10);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(GRPMOD_AddMark(g, GRPMOD_MARK_BELOW, 100, 5), 1);
  EXPECT_EQ(GRPMOD_SetMarkLabel(g, m, "peak"), 1);
  EXPECT_EQ(GRPMOD_SetMarkLabel(g, m, nullptr), 0);
  EXPECT_EQ(GRPMOD_SetMarkLabel(g, 9, "x"), 0);
  // Painting sets the drawn X range, here 0 to 100, against which UpdateMarkPosition checks the
  // new position.
  paint(g);
  EXPECT_EQ(GRPMOD_UpdateMarkPosition(g, m, 100, 5), 1);
  EXPECT_EQ(GRPMOD_UpdateMarkPosition(g, m, 500, 5), 0);  // outside the drawn X range
  EXPECT_EQ(GRPMOD_UpdateMarkPosition(g, 9, 50, 5), 0);
  // Deleting an unknown mark gives 1, whereas labelling or moving one gives 0.
  EXPECT_EQ(GRPMOD_DeleteMark(g, 9), 1);
  EXPECT_EQ(GRPMOD_DeleteAllMark(g), 1);
  // Ids start again at 0 after DeleteAllMark.
  EXPECT_EQ(GRPMOD_AddMark(g, 0, 1, 1), 0);
}

}  // namespace

namespace {

TEST_F(GraphTest, UpdateGraphMovesAndLaysOutAnew) {
  HWND g = makeGraph();
  double x[] = {7}, y[] = {3};
  GRPMOD_AddGraph(g, x, y, 1);  // one point: X ends 5 % either side of it
  paint(g);
  double mn, mx;
  GRPMOD_GetFixedScale(g, 0, &mn, &mx);
  // 5 % of 7 is 0.35, hence 6.65 and 7.35.
  EXPECT_DOUBLE_EQ(mn, 6.65);
  EXPECT_DOUBLE_EQ(mx, 7.35);
  const RECT before = ctrl(g)->plot().plotRect();
  // The arguments are edges: 20 to 620 and 30 to 430 make a widget of 600 by 400.
  EXPECT_EQ(GRPMOD_UpdateGraph(g, 20, 30, 620, 430), 1);
  EXPECT_EQ(ctrl(g)->widget()->geometry(), QRect(20, 30, 600, 400));
  paint(g);
  const RECT after = ctrl(g)->plot().plotRect();
  // The graph grew from 400 by 300 to 600 by 400. The space right of and below the plot stays the
  // same, so these edges move by the full 200 and 100 pixels.
  EXPECT_EQ(after.right - before.right, 200);
  EXPECT_EQ(after.bottom - before.bottom, 100);
}

}  // namespace
