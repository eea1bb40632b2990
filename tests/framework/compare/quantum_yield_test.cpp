// The four-cursor comparison: the view data's cursors and their ini keys, the quantum-yield
// table by hand, and the quantum-yield set (".QUA"): its golden form, round trip and the
// malformed sets that are refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/compare/compare_view.h"
#include "framework/core/utility.h"
#include "framework/numeric/spectrum.h"
#include "platform/cnumber.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "test_compare.h"

using namespace orvex::framework;
using orvex::test::makeSourceGroup;
using orvex::test::testPool;

namespace {

// Binary mode keeps the "\r\n" line ends, so comparing with saved text is byte for byte. A file
// that cannot be opened gives an empty string, so a missing golden file shows up as a text
// mismatch.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The PL/EL build's manager, bound to the data pool.
struct QuaMng : orvex::test::QuaCompareMng {
  QuaMng() {
    orvex::test::qtApp();
    // The ASSERT_ macros return from their function, which a constructor does not allow, so a
    // failed Init is recorded and the test still runs on.
    EXPECT_TRUE(Init(&testPool()));
  }
};

// Reads the whole attribute record first, so that writing it back changes the position and nothing
// else. It acts on the view data of the kind now displayed, which must exist: the pointer is used
// unchecked.
void setCursor(CCompareMng& m, int cursor, double position) {
  CCompareViewData* vd = m.FindViewData(m.DisplayKind());
  tagSOVMES_CURSOR_ATTRIB a{};
  vd->GetCursorAttrib(&a, cursor);
  a.dPosition = position;
  vd->SetCursorAttrib(cursor, &a);
}

// Two entries on x = 400 .. 404, the second named with a "(", four cursor positions, the
// Data view analysed with its quantum yields.
void fillTwo(QuaMng& m) {
  // The spectra are 0, 1.5, 3, 4.5, 6 and 10 to 14. A failing ASSERT_ in this helper ends the
  // helper, not the calling test.
  int a = makeSourceGroup(1, 5, [](int, int i) { return 1.5 * i; });
  int b = makeSourceGroup(1, 5, [](int, int i) { return 10.0 + i; });
  ASSERT_TRUE(m.AddGroup(a, 0));
  ASSERT_TRUE(m.AddGroup(b, 0));
  m.SetName(1, "sample (blue)");
  setCursor(m, 1, 400.0);
  setCursor(m, 2, 401.0);
  // Lies between two points on purpose of the round trip: 402.4 is nearest to 402, which is index
  // 2.
  setCursor(m, 3, 402.4);
  setCursor(m, 4, 404.0);
  m.UpdateAll(TRUE, 0);
  CCompareViewData* data = m.FindViewData(1);
  for (int i = 0; i < 2; ++i) {
    CCompareData* e = data->GetEntry(i);
    e->ranges.flags = 0;
    // Points 0, 1, 2 and 4 are the nearest ones to the four cursor positions set above, so the two
    // analysed ranges match what the cursors mark.
    ASSERT_TRUE(AnalyzeTwoRanges(e->x.data(), e->y.data(), 5, 0, 1, 2, 4, 50, &e->ranges));
  }
  // Has to follow the analysis of both entries: a yield is worked out from the range sums of the
  // sample and of entry 0, the reference.
  ComputeQuantumYields(data);
}

TEST(FourCursors, ViewDataColoursDefaultsAndIniKeys) {
  CCompareViewData vd;
  vd.SetFourCursors();
  ASSERT_GE(vd.cursors.size(), 5u);
  // A COLORREF holds red in its low byte, so 255 is pure red and 16711680 (0xFF0000) pure blue.
  const COLORREF colours[5] = {RGB(0, 255, 255), 255, 255, 16711680, 16711680};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(vd.cursors[static_cast<size_t>(i)].nID, -1);
    EXPECT_EQ(vd.cursors[static_cast<size_t>(i)].crColor, colours[i]);
  }
  // The stored indices count from 0 while the cursors and their ini keys count from 1:
  // nCursorPosVal[3] belongs to cursor 4 and is written as CursorPosVal4.
  EXPECT_EQ(vd.nCursorPosVal[0], 358);
  EXPECT_EQ(vd.nCursorPosVal[3], 760);
  // Reset keeps index and position.
  vd.cursors[3].nPoint = 12;
  vd.cursors[3].dPosition = 5.5;
  vd.cursors[3].nID = 4;
  vd.Reset();
  EXPECT_EQ(vd.cursors[3].nPoint, 12);
  EXPECT_EQ(vd.cursors[3].dPosition, 5.5);
  EXPECT_EQ(vd.cursors[3].nID, -1);

  orvex::test::TempFolder dir;
  const std::string ini = dir.path() + "/Glowmod.ini";
  struct Case {
    WORD kind;
    bool reads;
  };
  // The three kinds share one ini file but have their own sections. All of them write their cursor
  // keys; kinds 8 and 16 do not read them back and stay at the defaults, 358 for cursor 1 and 0
  // for the next-use flag.
  for (const Case c : {Case{1, true}, Case{8, false}, Case{16, false}}) {
    SCOPED_TRACE(c.kind);
    CCompareViewData w;
    w.SetFourCursors();
    w.kind = c.kind;
    w.SetIniPath(ini);
    w.nCursorPosNextUse = 1;
    w.nCursorPosVal[2] = 77;
    // Cursor 1 on the graph writes its present index; cursor 3 without one its stored index.
    w.cursors[1].nID = 0;
    w.cursors[1].nPoint = 41;
    ASSERT_EQ(w.WriteSettings(1), 1);
    // The section name ends in the kind as two hexadecimal digits, so kind 16 gives "10".
    const std::string section = w.kind == 1 ? "GraphSetup_1_01" : c.kind == 8 ? "GraphSetup_1_08" : "GraphSetup_1_10";
    EXPECT_EQ(ReadProfileInteger(section.c_str(), "CursorPosVal1", 0, ini), 41);
    EXPECT_EQ(ReadProfileInteger(section.c_str(), "CursorPosVal3", 0, ini), 77);
    EXPECT_EQ(ReadProfileInteger(section.c_str(), "CursorPosVal4", 0, ini), 760);
    EXPECT_TRUE(ReadProfileBool(section.c_str(), "CursorPosNextUse", 0, ini));
    CCompareViewData r;
    r.SetFourCursors();
    r.kind = c.kind;
    r.SetIniPath(ini);
    r.ReadSettings(1);
    EXPECT_EQ(r.nCursorPosVal[0], c.reads ? 41 : 358);
    EXPECT_EQ(r.nCursorPosNextUse, c.reads ? 1 : 0);
  }
}

// The framework manager's four-cursor time profiles: the first unit code by quantity code
// (the kind's low byte), with cursors 3 and 4 (codes 2 and 3) against time as well.
TEST(FourCursors, TimeProfileViewDataUnitsByQuantityCode) {
  QuaMng m;
  // Bit 1 of the code decides first: where it is clear the unit is 6. Where it is set, codes 2, 3,
  // 14 and 15 give 12, and codes 6, 7, 10 and 11 give 3. Bit 0 changes nothing.
  const int first[16] = {6, 6, 12, 12, 6, 6, 3, 3, 6, 6, 3, 3, 6, 6, 12, 12};
  for (int code = 0; code < 16; ++code) {
    SCOPED_TRACE(code);
    CCompareViewData* vd = m.CreateViewData(static_cast<WORD>(0x100 | code));
    ASSERT_NE(vd, nullptr);
    EXPECT_EQ(vd->param.nUnitTypeX, first[code]);
    EXPECT_EQ(vd->param.nUnitTypeY, 6);
    EXPECT_EQ(vd->param.nUnitTypeZ, 0);
    EXPECT_EQ(vd->param.strLabelX, GetUnitLabel(static_cast<UINT>(first[code])));
  }
}

TEST(QuantumYield, TableByHand) {
  struct Entry {
    double l, e, r;
  };
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::vector<std::string> cells;  // the quantum-yield cell of every row
  };
  // For s1 this is (250 - 50) / (1000 - 600) = 0.5, times 1000 / 2000, plus 50 / 2000, which makes
  // 0.275; s2 comes to the same. That is a tie at two decimals, so the expected cells are
  // formatted from the computed double instead of being typed in. The sample's own r does not
  // enter.
  auto qy = [](Entry ref, Entry s) { return ((s.e - ref.e) / (ref.l - s.l)) * (ref.l / ref.r) + ref.e / ref.r; };
  const Entry ref{1000, 50, 2000}, s1{600, 250, 1800}, s2{200, 450, 1500};
  std::string c1, c2;
  orvex::platform::appendFixedC(c1, qy(ref, s1), 2);
  orvex::platform::appendFixedC(c2, qy(ref, s2), 2);
  std::string e0;
  // With E_0 = 0 the last term drops out: 250 / 400 * 1000 / 2000 = 0.3125.
  orvex::platform::appendFixedC(e0, (250.0 / (1000 - 600)) * 1000 / 2000, 2);
  const Case cases[] = {
      {"one entry: an empty cell", {ref}, {""}},
      {"reference and two samples", {ref, s1, s2}, {"", c1, c2}},
      {"E_0 = 0: E_i / (L_0 - L_i) * L_0 / R_0", {{1000, 0, 2000}, s1}, {"", e0}},
      {"L_i = L_0: not finite", {ref, {1000, 80, 1900}}, {"", "---"}},
      {"R_0 = 0: not finite", {{1000, 50, 0}, s1}, {"", "---"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCompareViewData vd;
    vd.SetFourCursors();
    for (const Entry& e : c.entries) {
      std::vector<double> x{1, 2}, y{1, 2};
      ASSERT_TRUE(vd.AddEntry(&x, &y));
      tagSOVMES_RANGE_RESULT& r = vd.entries.back()->ranges;
      r.weighted1 = e.l;
      r.weighted2 = e.e;
      r.weightedAll = e.r;
      // A value no case expects, so a row that ComputeQuantumYields skips is noticed. Row 0 has to
      // be overwritten too, with 0.
      r.quantumYield = 99;
    }
    ASSERT_TRUE(ComputeQuantumYields(&vd));
    for (size_t i = 0; i < c.entries.size(); ++i) {
      const double v = vd.GetEntry(static_cast<int>(i))->ranges.quantumYield;
      // The row number matters to the cell: row 0 holds the value 0 but shows an empty text, and a
      // value that is not finite is stored as NaN and shows "---".
      EXPECT_EQ(QuantumYieldCell(static_cast<int>(i), v), c.cells[i]) << i;
      if (i == 0) {
        EXPECT_EQ(v, 0.0);
      }
      if (c.cells[i] == "---") {
        EXPECT_TRUE(std::isnan(v));
      }
    }
  }
  EXPECT_EQ(QuantumYieldCell(1, 12345678.126), "12345678.13");
  EXPECT_FALSE(ComputeQuantumYields(nullptr));
}

TEST(QuantumYieldSet, GoldenAndRoundTrip) {
  QuaMng m;
  fillTwo(m);
  std::string text;
  // The comment contains a TAB and a line break, the separators of the set itself; the golden file
  // fixes how they are written.
  ASSERT_TRUE(m.SaveQuantumYieldText(text, "a\tcomment\r\nline"));
  EXPECT_EQ(text, readFile(GOLDEN_DIR "/two_entries.qua"));
  orvex::test::TempFolder dir;
  const std::string path = dir.path() + "/two.QUA";
  ASSERT_TRUE(m.SaveQuantumYield(path.c_str(), "a\tcomment\r\nline"));
  EXPECT_EQ(readFile(path), text);

  QuaMng back;
  const int oldGroup = back.GetGroupID();
  CCompareViewData* data = back.FindViewData(1);
  // Set so that the load's reset to 0 can be seen.
  data->nCursorPosUsed = 1;
  ASSERT_TRUE(back.LoadQuantumYield(path.c_str()));
  EXPECT_NE(back.GetGroupID(), oldGroup);
  // The name line holds the names cut before their "(".
  EXPECT_EQ(back.Names(), (std::vector<std::string>{"1", "sample "}));
  // Positions 400, 401, 402.4 and 404 are the nearest points 0, 1, 2 and 4; used once again.
  EXPECT_EQ(data->nCursorPosVal[0], 0);
  EXPECT_EQ(data->nCursorPosVal[1], 1);
  EXPECT_EQ(data->nCursorPosVal[2], 2);
  EXPECT_EQ(data->nCursorPosVal[3], 4);
  EXPECT_EQ(data->nCursorPosUsed, 0);
  back.UpdateAll(TRUE, 0);
  ASSERT_EQ(data->GetEntryCount(), 2);
  EXPECT_EQ(data->GetEntry(1)->y[3], 13.0);
  EXPECT_EQ(data->GetEntry(0)->x[4], 404.0);
  // Saved again, the table is the same (the quantum yields are computed anew by the table).
  std::string again;
  ASSERT_TRUE(back.SaveQuantumYieldText(again, ""));
  // Starts at the end of the "Wavelength" heading line. The + 2 steps over the line break before
  // the heading, so that the second search finds the one after it. The lines above are left out
  // because they hold the comment and the names, and those differ once "sample (blue)" has been
  // cut.
  auto table = [](const std::string& s) { return s.substr(s.find("\r\n", s.find("\r\nWavelength") + 2)); };
  EXPECT_EQ(table(again), table(text));
  EXPECT_FALSE(back.LoadQuantumYield((dir.path() + "/missing.QUA").c_str()));
}

TEST(QuantumYieldSet, OneEntryNameLine) {
  QuaMng m;
  int a = makeSourceGroup(1, 3, [](int, int i) { return 2.0 * i; });
  ASSERT_TRUE(m.AddGroup(a, 0));
  m.SetName(0, "ref (x)");
  std::string text;
  ASSERT_TRUE(m.SaveQuantumYieldText(text, ""));
  // The first name is not cut at its "(", in either line, so "ref (x)" reads back whole.
  EXPECT_NE(text.find("\r\n\t\tref (x)\t\r\nWavelength\tref (x)\t\r\n"), std::string::npos) << text;
  QuaMng back;
  ASSERT_TRUE(back.LoadQuantumYieldText(text));
  EXPECT_EQ(back.Names(), (std::vector<std::string>{"ref (x)"}));
}

// Saved again before its Data view is analysed, a loaded set has an empty last name: the
// line ends in its TAB and reads back.
TEST(QuantumYieldSet, AnEmptyLastNameReadsBack) {
  QuaMng m;
  fillTwo(m);
  std::string text;
  ASSERT_TRUE(m.SaveQuantumYieldText(text, ""));
  QuaMng back;
  ASSERT_TRUE(back.LoadQuantumYieldText(text));
  std::string again;
  ASSERT_TRUE(back.SaveQuantumYieldText(again, ""));
  QuaMng third;
  ASSERT_TRUE(third.LoadQuantumYieldText(again)) << again.substr(0, 200);
  ASSERT_EQ(third.Names().size(), 2u);
  EXPECT_EQ(third.Names()[1], "");
}

// A name read with a zero byte in it is saved whole: the set reads back to the same name.
TEST(QuantumYieldSet, ANameWithAZeroByteIsSavedWhole) {
  QuaMng m;
  fillTwo(m);
  // The length must be given: without it the string would end at the zero byte and be just "samp".
  const std::string odd("samp\0le", 7);
  m.SetName(1, odd);
  // The rename comes after the update made in fillTwo, so the views are updated again before
  // saving.
  m.UpdateAll(TRUE, 0);
  std::string text;
  ASSERT_TRUE(m.SaveQuantumYieldText(text, ""));
  QuaMng back;
  ASSERT_TRUE(back.LoadQuantumYieldText(text));
  ASSERT_EQ(back.Names().size(), 2u);
  EXPECT_EQ(back.Names()[1], odd);
}

TEST(QuantumYieldSet, MalformedSetsAreRefusedAndChangeNothing) {
  QuaMng m;
  fillTwo(m);
  std::string good;
  ASSERT_TRUE(m.SaveQuantumYieldText(good, "c"));
  std::vector<std::string> lines;
  // Splits the good set into lines without their ends; join puts the ends back.
  for (size_t pos = 0, next; (next = good.find("\r\n", pos)) != std::string::npos; pos = next + 2)
    lines.push_back(good.substr(pos, next - pos));
  auto join = [](const std::vector<std::string>& l, size_t count) {
    std::string s;
    for (size_t i = 0; i < count && i < l.size(); ++i) s += l[i] + "\r\n";
    return s;
  };
  auto with = [&](size_t line, const std::string& text) {
    auto l = lines;
    l[line] = text;
    return join(l, l.size());
  };
  std::vector<std::pair<std::string, std::string>> cases = {
      {"COL", with(0, "COL")},
      {"nine numbers", with(2, "2\t5\t1\t0\t0\t0\t400.0\t401.0\t402.4\t")},
      {"count 0", with(2, "0\t5\t1\t0\t0\t0\t400\t401\t402\t404\tc\t")},
      {"count 65536", with(2, "65536\t5\t1\t0\t0\t0\t400\t401\t402\t404\tc\t")},
      {"count -1", with(2, "-1\t5\t1\t0\t0\t0\t400\t401\t402\t404\tc\t")},
      {"points 65536", with(2, "2\t65536\t1\t0\t0\t0\t400\t401\t402\t404\tc\t")},
      {"more values than the file holds", with(2, "2\t9000\t1\t0\t0\t0\t400\t401\t402\t404\tc\t")},
      {"a count that is no number", with(2, "2x\t5\t1\t0\t0\t0\t400\t401\t402\t404\tc\t")},
      {"a position that is no number", with(2, "2\t5\t1\t0\t0\t0\t400\tabc\t402\t404\tc\t")},
      {"a value that is no number", with(7, "402.000000\t3.000000\tnan\t")},
      {"a short table line", with(7, "402.000000\t3.000000\t")},
      {"a name missing", with(3, "\t\t1")},
  };
  // Stops one short of the full number of lines, which would give the good set again; 0 lines is
  // the empty text.
  for (size_t count = 0; count < lines.size(); ++count) cases.emplace_back("cut to " + std::to_string(count) + " lines", join(lines, count));
  // Cut inside the last line: its last value is lost.
  cases.emplace_back("cut inside the last line", good.substr(0, good.size() - 12));

  QuaMng target;
  int a = makeSourceGroup(1, 5, [](int, int i) { return 7.0 + i; });
  ASSERT_TRUE(target.AddGroup(a, 0));
  target.SetName(0, "kept");
  CCompareViewData* data = target.FindViewData(1);
  data->nCursorPosVal[2] = 123;
  data->nCursorPosUsed = 1;
  const int group = target.GetGroupID();
  // One target serves all the cases, so it must hold its own group, name and cursor values after
  // each refusal. The good set loaded at the end shows that the refusals came from the damage.
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(target.LoadQuantumYieldText(text));
    EXPECT_EQ(target.GetGroupID(), group);
    EXPECT_EQ(target.Names(), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(data->nCursorPosVal[2], 123);
    EXPECT_EQ(data->nCursorPosUsed, 1);
  }
  // The good set loads.
  EXPECT_TRUE(target.LoadQuantumYieldText(good));
}

TEST(QuantumYieldSet, ComparisonFileKeepsTwoCursorsAndWithTextIsTheSame) {
  QuaMng m;
  fillTwo(m);
  orvex::test::TempFolder dir;
  const std::string a = dir.path() + "/a.cmp", b = dir.path() + "/b.cmp";
  ASSERT_TRUE(m.SaveFile(a.c_str()));
  ASSERT_TRUE(m.SaveFileWithText(b.c_str(), "any text"));
  EXPECT_EQ(readFile(a), readFile(b));
  const std::string text = readFile(a);
  EXPECT_EQ(text.substr(0, 11), "QUA\r\n1.00\r\n");
  // The header line: six counts and the positions of cursors 1 and 2 only.
  EXPECT_NE(text.find("\r\n2\t5\t1\t0\t0\t1\t400.000000\t401.000000\t\r\n"), std::string::npos) << text;
  QuaMng back;
  // The file has no position for cursor 3, so this value has to survive the load.
  setCursor(back, 3, 9.0);
  ASSERT_TRUE(back.LoadFile(a.c_str()));
  // Unlike the quantum-yield set, the comparison file keeps "sample (blue)" uncut.
  EXPECT_EQ(back.Names(), m.Names());
  // Cursors count from 0 in this call and from 1 in setCursor, so 2 is cursor 3.
  EXPECT_EQ(back.GetCursorPositionOf(1, 2), 9.0);
}

}  // namespace
