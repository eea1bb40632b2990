// Plotpair's entry points, called as a caller binds them: by name from libPlotpair.so.
#include <gtest/gtest.h>

#include <QPainter>

#include <cstring>

#include "graph_test_support.h"
#include "orvex/plotpair.h"

namespace {

using graphtest::Module;
using graphtest::Parent;

// Checks the Plotpair library purely through its exported C entry points, looked up by name. The
// module is loaded on the first call to pp() and then shared by the tests, while PP() fetches a
// typed function pointer at each use. Each test gets a fresh parent window from the fixture,
// creates graphs inside it with a diagram type from 0 to 3, and judges them by return values,
// printed pixels or the messages the parent received. The diagram type decides which axis codes
// and which kind of point a graph accepts.
const Module& pp() {
  static Module m("Plotpair.dll");
  return m;
}

// One name supplies both the pointer type and the lookup string, so the two cannot drift apart.
#define PP(name) pp().fn<PFN_##name>(#name)

class Plotpair : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no entry point is called through a
  // library that did not load.
  void SetUp() override { ASSERT_TRUE(pp().loaded()); }
  HWND create(int diagram) {
    RECT r{10, 10, 310, 260};
    HWND g = PP(GRPMOD_CreateGraph)(parent.hwnd(), &r, 100, diagram);
    // An ASSERT would not compile here, since gtest's fatal assertions need a function returning
    // void.
    EXPECT_NE(g, 0u);
    return g;
  }
  Parent parent;
};

TEST_F(Plotpair, ExportsItsTwentySixEntryPoints) {
  for (int i = 0; i < GRPMOD_REQUIRED_ENTRIES; ++i) EXPECT_TRUE(pp().has(grpmodEntryNames[i])) << grpmodEntryNames[i];
  for (const char* name : {"GRPMOD_AddXYGraph", "GRPMOD_AddLuvGraph", "GRPMOD_DeleteGraph", "GRPMOD_SetShowGrid",
                           "GRPMOD_SetXYGraphStyle"})
    EXPECT_TRUE(pp().has(name)) << name;
  // These must stay absent: a caller that binds by name can tell from a failed lookup that the
  // module lacks the feature.
  for (const char* name : {"GRPMOD_AddGraph", "GRPMOD_AddCursor", "GRPMOD_AddMark", "GRPMOD_SetScaleType",
                           "GRPMOD_ReverseScale", "GRPMOD_Add3DGraph", "GRPMOD_SetZoomTracker"})
    EXPECT_FALSE(pp().has(name)) << name;
  EXPECT_EQ(PP(GRPMOD_GetModuleType)(), GRPMOD_TYPE_XY);
  EXPECT_EQ(PP(GRPMOD_SetJapanese)(1), 1);
}

TEST_F(Plotpair, VersionTextsFitTheBuffer) {
  char b[32];
  std::memset(b, 'x', sizeof b);
  // The size includes the terminator and the result does not: 5 bytes hold "Vers" plus the zero,
  // and 4 is returned.
  EXPECT_EQ(PP(GRPMOD_GetDLLVersion)(b, 5), 4);
  EXPECT_STREQ(b, "Vers");
  EXPECT_EQ(b[5], 'x');  // only size bytes are written
  EXPECT_EQ(PP(GRPMOD_GetDLLVersion)(b, 32), 13);
  EXPECT_STREQ(b, "Version 1.0.0");
  EXPECT_EQ(PP(GRPMOD_GetDLLDate)(b, 32), 28);
  EXPECT_STREQ(b, "Fri Nov 30 14:08:31 JST 2001");
  // A null buffer or a size of 0 gives -1, which cannot be mistaken for a text length.
  EXPECT_EQ(PP(GRPMOD_GetDLLVersion)(nullptr, 5), -1);
  EXPECT_EQ(PP(GRPMOD_GetDLLDate)(b, 0), -1);
}

TEST_F(Plotpair, CreationNeedsAParentWindowAndARectangle) {
  RECT r{0, 0, 100, 100};
  EXPECT_EQ(PP(GRPMOD_CreateGraph)(0, &r, 1, 0), 0u);
  EXPECT_EQ(PP(GRPMOD_CreateGraph)(parent.hwnd(), nullptr, 1, 0), 0u);
  EXPECT_EQ(PP(GRPMOD_CreateGraph)(0xFFFFFF, &r, 1, 0), 0u);  // names no window
  HWND a = create(0), b = create(0);
  EXPECT_NE(a, b);
  EXPECT_EQ(PP(GRPMOD_DestroyGraph)(a), 1);
  EXPECT_EQ(PP(GRPMOD_DestroyGraph)(a), 0);
  // Point ids start at 0, so a failed add answers -1, where the other calls answer 0.
  EXPECT_EQ(PP(GRPMOD_AddXYGraph)(a, 0.3, 0.3), -1);
  EXPECT_EQ(PP(GRPMOD_AddXYGraph)(b, 0.3, 0.3), 0);  // the second graph is untouched
  EXPECT_EQ(PP(GRPMOD_DestroyGraph)(b), 1);
}

TEST_F(Plotpair, UnknownHandlesChangeNothing) {
  const HWND none = 0x7FFFFFF0;
  // Recognisable start values show whether a failing getter writes to its output arguments.
  double lo = 5, hi = 6;
  EXPECT_EQ(PP(GRPMOD_ClearGraph)(none), 0);
  EXPECT_EQ(PP(GRPMOD_DeleteAllGraph)(none), 0);
  EXPECT_EQ(PP(GRPMOD_UpdateGraph)(none, 0, 0, 10, 10), 0);
  EXPECT_EQ(PP(GRPMOD_SetShowGraphs)(none, 1), 0);
  EXPECT_EQ(PP(GRPMOD_SetTitle)(none, "t"), 0);
  EXPECT_EQ(PP(GRPMOD_SetLabel)(none, 0, "t"), 0);
  EXPECT_EQ(PP(GRPMOD_SetAutoScale)(none, 0, 1), 0);
  EXPECT_EQ(PP(GRPMOD_GetAutoScale)(none, 0), 0);
  EXPECT_EQ(PP(GRPMOD_AddXYGraph)(none, 0.1, 0.1), -1);
  EXPECT_EQ(PP(GRPMOD_AddLuvGraph)(none, 50, 0.1, 0.1), -1);
  EXPECT_EQ(PP(GRPMOD_DeleteGraph)(none, 0), 0);
  EXPECT_EQ(PP(GRPMOD_SetXYGraphStyle)(none, 0, 0), 0);
  EXPECT_EQ(PP(GRPMOD_PrintGraph)(none, 0, 0, 0, 10, 10), 0);
  EXPECT_EQ(PP(GRPMOD_GetFixedScale)(none, 0, &lo, &hi), 0);
  EXPECT_EQ(lo, 5);
}

// Which axis codes each diagram type accepts: SetLabel, SetUnit, SetAutoScale and
// GetAutoScale all follow the same matrix.
TEST_F(Plotpair, AxisCodeValidityMatrix) {
  struct Row {
    int code;
    bool valid[4];  // in types 0, 1, 2, 3
  } const rows[] = {
      {0, {1, 0, 0, 0}}, {1, {1, 0, 0, 0}},  {2, {0, 0, 0, 0}},       {3, {0, 0, 1, 1}},
      {4, {0, 1, 0, 1}}, {5, {0, 1, 0, 1}},  {6, {0, 0, 1, 0}},       {7, {0, 0, 1, 0}},
      {8, {0, 0, 0, 0}}, {-1, {0, 0, 0, 0}}, {0x10004, {0, 1, 0, 1}},  // only the low 16 bits count
  };
  for (int type = 0; type < 4; ++type) {
    HWND g = create(type);
    for (const Row& r : rows) {
      const int expected = r.valid[type] ? 1 : 0;
      EXPECT_EQ(PP(GRPMOD_SetLabel)(g, r.code, "label"), expected) << "type " << type << " code " << r.code;
      EXPECT_EQ(PP(GRPMOD_SetUnit)(g, r.code, "unit"), expected) << "type " << type << " code " << r.code;
      // Asked before this row sets anything, so on a fresh graph a 1 also shows that automatic
      // scaling starts switched on for a valid axis.
      EXPECT_EQ(PP(GRPMOD_GetAutoScale)(g, r.code), expected) << "type " << type << " code " << r.code;
      EXPECT_EQ(PP(GRPMOD_SetAutoScale)(g, r.code, 1), expected) << "type " << type << " code " << r.code;
      // A 0 is returned even for a valid axis, and the setting stays on: in types 1 and 3 the
      // later row 0x10004 names the same axis as code 4 and still expects 1 from GetAutoScale.
      EXPECT_EQ(PP(GRPMOD_SetAutoScale)(g, r.code, 0), 0);
      EXPECT_EQ(PP(GRPMOD_SetAutoScale)(g, r.code, 2), 0);  // only exactly 1 turns it on
    }
    PP(GRPMOD_DestroyGraph)(g);
  }
}

TEST_F(Plotpair, FixedScalesAreNotSupported) {
  HWND g = create(0);
  double lo = 7, hi = 8;
  EXPECT_EQ(PP(GRPMOD_SetFixedScale)(g, 0, 0.0, 1.0), 0);
  EXPECT_EQ(PP(GRPMOD_GetFixedScale)(g, 0, &lo, &hi), 0);
  EXPECT_EQ(lo, 7);
  EXPECT_EQ(hi, 8);
  PP(GRPMOD_DestroyGraph)(g);
}

TEST_F(Plotpair, PointsBelongToThePlainFamilyAndTakeTheSmallestFreeId) {
  HWND g = create(0);
  EXPECT_EQ(PP(GRPMOD_AddLuvGraph)(g, 50, 0.1, 0.1), -1);
  EXPECT_EQ(PP(GRPMOD_AddXYGraph)(g, 0.31, 0.33), 0);
  EXPECT_EQ(PP(GRPMOD_AddXYGraph)(g, 0.32, 0.33), 1);
  EXPECT_EQ(PP(GRPMOD_AddXYGraph)(g, 0.33, 0.33), 2);
  EXPECT_EQ(PP(GRPMOD_DeleteGraph)(g, 1), 1);
  // Ids 0 and 2 are in use, so the gap left by 1 is filled before 3 is handed out.
  EXPECT_EQ(PP(GRPMOD_AddXYGraph)(g, 0.34, 0.33), 1);
  // Deleting an absent id succeeds as long as the graph exists, whereas styling one fails.
  EXPECT_EQ(PP(GRPMOD_DeleteGraph)(g, 42), 1);  // no such entry
  EXPECT_EQ(PP(GRPMOD_SetGraphStyle)(g, 42, GRPMOD_PS_SOLID, 2, RGB(255, 0, 0)), 0);
  EXPECT_EQ(PP(GRPMOD_SetGraphStyle)(g, 2, GRPMOD_PS_SOLID, 2, RGB(255, 0, 0)), 1);
  EXPECT_EQ(PP(GRPMOD_DeleteAllGraph)(g), 1);
  EXPECT_EQ(PP(GRPMOD_AddXYGraph)(g, 0.3, 0.3), 0);
  PP(GRPMOD_DestroyGraph)(g);

  HWND l = create(2);
  // Type 2 takes only lightness points, the mirror image of the refusal in type 0 above.
  EXPECT_EQ(PP(GRPMOD_AddXYGraph)(l, 0.3, 0.3), -1);
  PP(GRPMOD_DestroyGraph)(l);
}

TEST_F(Plotpair, LightnessPairsAreAddressedByTheirFirstId) {
  HWND g = create(3);
  // Each call uses two consecutive ids and returns the first, so the second call gets 2 and also
  // occupies 3.
  EXPECT_EQ(PP(GRPMOD_AddLuvGraph)(g, 50, 2, -1), 0);  // the point takes id 1
  EXPECT_EQ(PP(GRPMOD_AddLuvGraph)(g, 60, 1, 1), 2);
  EXPECT_EQ(PP(GRPMOD_SetGraphStyle)(g, 2, GRPMOD_PS_DOT, 1, RGB(0, 0, 255)), 1);
  // Styling needs both the given id and the next one; 3 is the second half of the pair 2 and 3.
  EXPECT_EQ(PP(GRPMOD_SetGraphStyle)(g, 3, GRPMOD_PS_DOT, 1, RGB(0, 0, 255)), 0);  // id 4 is missing
  EXPECT_EQ(PP(GRPMOD_DeleteGraph)(g, 0), 1);                                      // removes 0 and 1
  EXPECT_EQ(PP(GRPMOD_AddLuvGraph)(g, 55, 0, 0), 0);
  EXPECT_EQ(PP(GRPMOD_AddLuvGraph)(g, 56, 0, 0), 4);  // 0 to 3 are taken again
  PP(GRPMOD_DestroyGraph)(g);
}

TEST_F(Plotpair, DiagramSwitchesStayInTheFamily) {
  HWND g = create(0);
  // Types 0 and 1 form one family and 2 and 3 the other; this call may switch only within a
  // family.
  EXPECT_EQ(PP(GRPMOD_SetXYGraphStyle)(g, 1, 1), 1);
  // The label calls reveal the current type, since code 0 is valid only in type 0 and code 4 is
  // not valid there.
  EXPECT_EQ(PP(GRPMOD_SetLabel)(g, 0, "x"), 0);  // type 1 now
  EXPECT_EQ(PP(GRPMOD_SetLabel)(g, 4, "u'"), 1);
  EXPECT_EQ(PP(GRPMOD_SetXYGraphStyle)(g, 2, 0), 0);  // refused, the observer stays 10 degrees
  EXPECT_EQ(PP(GRPMOD_SetXYGraphStyle)(g, 9, 0), 1);  // keeps type 1, sets 2 degrees
  EXPECT_EQ(PP(GRPMOD_GetAutoScale)(g, 4), 1);
  EXPECT_EQ(PP(GRPMOD_GetAutoScale)(g, 0), 0);
  PP(GRPMOD_DestroyGraph)(g);

  HWND l = create(3);
  EXPECT_EQ(PP(GRPMOD_SetXYGraphStyle)(l, 2, 0), 1);
  EXPECT_EQ(PP(GRPMOD_SetXYGraphStyle)(l, 0, 0), 0);
  // Clearing is the one step here that crosses families, so afterwards type 3 is refused and plain
  // points are accepted.
  EXPECT_EQ(PP(GRPMOD_ClearGraph)(l), 1);  // back to type 0, for good
  EXPECT_EQ(PP(GRPMOD_SetXYGraphStyle)(l, 3, 0), 0);
  EXPECT_EQ(PP(GRPMOD_AddXYGraph)(l, 0.3, 0.3), 0);
  PP(GRPMOD_DestroyGraph)(l);

  HWND odd = create(0x20001);  // low 16 bits: type 1
  EXPECT_EQ(PP(GRPMOD_GetAutoScale)(odd, 4), 1);
  HWND bad = create(7);  // unknown: type 0
  EXPECT_EQ(PP(GRPMOD_GetAutoScale)(bad, 0), 1);
  PP(GRPMOD_DestroyGraph)(odd);
  PP(GRPMOD_DestroyGraph)(bad);
}

TEST_F(Plotpair, PrintGraphDrawsIntoTheCallersPainter) {
  HWND g = create(0);
  PP(GRPMOD_AddXYGraph)(g, 0.3127, 0.3290);
  QImage page(800, 600, QImage::Format_RGB32);
  // Black, so that the white background painted by the graph stands out from pixels it never
  // touched.
  page.fill(Qt::black);
  QPainter painter(&page);
  EXPECT_EQ(PP(GRPMOD_PrintGraph)(g, reinterpret_cast<GRPMOD_DC>(&painter), 100, 100, 700, 500), 1);
  // Painting must be finished before the image is read back.
  painter.end();
  EXPECT_EQ(page.pixel(50, 50) & 0xFFFFFFu, 0u);  // outside the rectangle
  EXPECT_EQ(page.pixel(105, 105) & 0xFFFFFFu, 0xFFFFFFu);
  PP(GRPMOD_DestroyGraph)(g);
}

TEST_F(Plotpair, MouseNotificationsCarryOnlyTheKeysHeld) {
  HWND g = create(0);  // at (10, 10) in the parent
  using graphtest::mouse;
  mouse(g, QEvent::MouseButtonPress, Qt::LeftButton, {20, 30}, Qt::ShiftModifier | Qt::ControlModifier);
  mouse(g, QEvent::MouseButtonRelease, Qt::LeftButton, {20, 30});
  auto posted = parent.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].msg, static_cast<UINT>(WM_GRPMOD_LBUTTONDOWN));
  // Shift counts 4 and Control 8, making 12; the pressed left button adds nothing to the value.
  EXPECT_EQ(posted[0].w, 12u);
  // The graph's offset of (10, 10) is added, y in the high half: 30 + 10 = 40 and 20 + 10 = 30.
  EXPECT_EQ(posted[0].l, (40 << 16) | 30);  // parent client coordinates
  EXPECT_EQ(posted[1].msg, static_cast<UINT>(WM_GRPMOD_LBUTTONUP));
  EXPECT_EQ(posted[1].w, 0u);
  parent.clear();

  // Double-clicks: the second press arrives as the double-click message.
  struct {
    Qt::MouseButton button;
    std::vector<UINT> expected;
  } const clicks[] = {
      {Qt::LeftButton, {WM_GRPMOD_LBUTTONDOWN, WM_GRPMOD_LBUTTONUP, WM_GRPMOD_LBUTTONUP}},
      {Qt::MiddleButton, {WM_GRPMOD_MBUTTONDOWN, WM_GRPMOD_MBUTTONUP, WM_GRPMOD_LBUTTONDBLCLK, WM_GRPMOD_MBUTTONUP}},
      {Qt::RightButton, {WM_GRPMOD_RBUTTONDOWN, WM_GRPMOD_RBUTTONUP, WM_GRPMOD_RBUTTONDBLCLK, WM_GRPMOD_RBUTTONUP}},
  };
  // The four events follow the order in which Qt reports a real double-click; the list is cleared
  // after each button so that the sequences stay separate.
  for (const auto& c : clicks) {
    mouse(g, QEvent::MouseButtonPress, c.button, {5, 5});
    mouse(g, QEvent::MouseButtonRelease, c.button, {5, 5});
    mouse(g, QEvent::MouseButtonDblClick, c.button, {5, 5});
    mouse(g, QEvent::MouseButtonRelease, c.button, {5, 5});
    EXPECT_EQ(parent.messages(), c.expected) << "button " << c.button;
    parent.clear();
  }
  mouse(g, QEvent::MouseMove, Qt::NoButton, {7, 8}, Qt::ControlModifier);
  posted = parent.posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].msg, static_cast<UINT>(WM_GRPMOD_MOUSEMOVE));
  // With no button involved, Control alone gives 8.
  EXPECT_EQ(posted[0].w, 8u);
  PP(GRPMOD_DestroyGraph)(g);
}

}  // namespace
