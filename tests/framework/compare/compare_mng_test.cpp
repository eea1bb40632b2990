// The comparison manager over the data pool: adding and removing spectra, the y
// processing and normalisation of the entries, names and colours, and comparison files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/numeric/spectrum.h"
#include "platform/dialogs/message_box.h"
#include "support/compare_files.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "test_compare.h"

using namespace orvex::framework;
using orvex::test::makeSourceGroup;
using orvex::test::TestCompareMng;
using orvex::test::testPool;

namespace {

// A comparison manager already bound to the shared test pool. The test application is created
// first, and a failing Init is reported with EXPECT because gtest's ASSERT macros return and
// cannot be used in a constructor.
struct Bound : TestCompareMng {
  Bound() {
    orvex::test::qtApp();
    EXPECT_TRUE(Init(&testPool()));
  }
};

// Counts the blocks of one kind in a pool group. The tests below use kind 10 for the sample values
// and 12 for the reference values.
int blocks(int group, int kind) { return testPool().GetBlockCount(group, kind); }

TEST(CompareMng, InitNeedsAGroup) {
  orvex::test::qtApp();
  TestCompareMng m;
  EXPECT_FALSE(m.Init(nullptr));
  std::string shown;
  // The handler captures the local string by reference, so it is taken out again right after the
  // Init it watches; left in place, it would write to a dead string in a later test. The bar
  // between text and caption shows that the caption is empty.
  orvex::platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string& caption, unsigned) {
    shown = text + "|" + caption;
    return 1;
  });
  CSovMesSbMem unbound;
  EXPECT_FALSE(m.Init(&unbound));
  orvex::platform::setMessageBoxHandler(nullptr);
  EXPECT_EQ(shown, "Error! MemGroup|");
  // After a failed Init the manager holds no pool, and the calls that need one must return false
  // rather than reach through the null pointer.
  EXPECT_EQ(m.DataPool(), nullptr);
  EXPECT_FALSE(m.AddGroup(1, 0));
  std::string text;
  EXPECT_FALSE(m.SaveText(text));

  Bound b;
  EXPECT_GT(b.GetGroupID(), 0);
  EXPECT_EQ(b.ViewDataCount(), 7);
  // The seven kinds are single bits from 1 to 64. A combination such as 3 is not a kind, and 1024
  // has no view data here, so both lookups give null.
  for (WORD k : {1, 2, 4, 8, 16, 32, 64}) ASSERT_NE(b.FindViewData(k), nullptr);
  EXPECT_EQ(b.FindViewData(3), nullptr);
  EXPECT_EQ(b.FindViewData(1024), nullptr);
  EXPECT_EQ(b.GetGraphParameter(16)->nUnitTypeY, 8);
  EXPECT_EQ(b.GetGraphParameter(4)->nUnitTypeY, 10);
  EXPECT_EQ(b.GetGraphParameter(1)->strLabelX, GetUnitLabel(3));
  EXPECT_EQ(b.KindToBlock(4), 11);
  EXPECT_EQ(b.KindToBlock(32), 10);
  EXPECT_EQ(b.BlockToKind(12), 2);
  EXPECT_EQ(b.BlockToKind(15), 1);
}

TEST(CompareMng, AddGroupKeepsBlocksInStepWithEntries) {
  Bound m;
  // Group a has two frames without reference values; frame 1 holds 20 + i. Group b has one frame,
  // 100 + i, with reference values twice the sample.
  int a = makeSourceGroup(2, 8, [](int f, int i) { return 10.0 * (f + 1) + i; }, false, 1);
  int b = makeSourceGroup(1, 8, [](int, int i) { return 100.0 + i; }, true, 0);
  int shortOne = makeSourceGroup(1, 4, [](int, int i) { return i; });
  EXPECT_FALSE(m.AddGroup(a, 5));  // no block there: nothing changes
  EXPECT_EQ(testPool().GetBlockMaxCount(m.GetGroupID()), 0);
  ASSERT_TRUE(m.AddGroup(a, 1));
  // The first spectrum added fixes the comparison's point count at 8, which is why the four-point
  // group is refused afterwards.
  tagGROUPINFO info{};
  ASSERT_TRUE(testPool().GetGroupInformation(m.GetGroupID(), &info));
  EXPECT_EQ(info.wPoints, 8);
  EXPECT_EQ(info.bWavelength, 1);
  EXPECT_EQ(info.bDark, 1);
  EXPECT_FALSE(m.AddGroup(shortOne, 0));  // other point count
  ASSERT_TRUE(m.AddGroup(b, 0));
  // The first source has no reference: a zero block keeps block 1 the second entry's.
  for (int kind : {10, 11, 12}) EXPECT_EQ(blocks(m.GetGroupID(), kind), 2);
  // Block 1 must belong to the second entry: 2 * (100 + 3) = 206. If the missing reference of the
  // first entry were skipped instead of filled with zeros, these values would sit at block 0 and
  // be shown for the wrong spectrum.
  const double* ref1 = testPool().GetBlockDataPtr(m.GetGroupID(), 1, 12);
  const double* ref0 = testPool().GetBlockDataPtr(m.GetGroupID(), 0, 12);
  ASSERT_TRUE(ref0 && ref1);
  EXPECT_EQ(ref0[3], 0.0);
  EXPECT_EQ(ref1[3], 206.0);
  EXPECT_EQ(m.Names(), (std::vector<std::string>{"1", "2"}));
  CCompareViewData* data = m.FindViewData(1);
  ASSERT_EQ(data->GetEntryCount(), 2);
  // Entry 0 is frame 1 of the first source, 10 * 2 + 2 = 22, and entry 1 is 100 + 2. Kind 2 shows
  // the reference blocks of the same entries, hence 204 below.
  EXPECT_EQ(data->GetEntry(0)->y[2], 22.0);
  EXPECT_EQ(data->GetEntry(1)->y[2], 102.0);
  EXPECT_EQ(data->GetEntry(1)->x[2], 402.0);
  EXPECT_EQ(m.FindViewData(2)->GetEntry(1)->y[2], 204.0);
  EXPECT_EQ(data->calibrated, 1);
  EXPECT_EQ(data->GetEntry(0)->GetLineColor(), kComparePalette[0]);
  EXPECT_EQ(data->GetEntry(1)->GetLineColor(), kComparePalette[1]);
}

TEST(CompareMng, DeleteEntryRenameAndPalette) {
  Bound m;
  // Twelve frames, of which eleven are added now: one more than the palette has colours. Frame 11
  // is kept for the add after the deletion.
  int src = makeSourceGroup(12, 4, [](int f, int i) { return f * 10.0 + i; });
  for (int f = 0; f < 11; ++f) ASSERT_TRUE(m.AddGroup(src, f));
  CCompareViewData* vd = m.FindViewData(1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(vd->GetEntry(i)->GetLineColor(), kComparePalette[i]);
  EXPECT_EQ(vd->GetEntry(10)->GetLineColor(), 0u);  // all ten in use
  // Without view data there are no entries whose colours could be taken, so the first palette
  // colour is free.
  EXPECT_EQ(m.PickFreeColor(nullptr), kComparePalette[0]);
  EXPECT_FALSE(m.IsColorUsed(nullptr, kComparePalette[0]));

  // Tabs separate the fields of a comparison file and line ends its lines, so each such character
  // in a name becomes a space; otherwise the names line could not be split again.
  EXPECT_TRUE(m.SetName(2, "a\tb\rc\nd"));
  EXPECT_EQ(m.GetName(2), "a b c d");
  EXPECT_FALSE(m.SetName(11, "x"));
  // Deleting must take the entry out of the views, the names and the pool blocks alike, because
  // all are matched by index. Frame 1 then moves to index 0, where point 1 reads 10 + 1 = 11.
  EXPECT_EQ(m.DeleteEntry(0), 1);
  EXPECT_EQ(vd->GetEntryCount(), 10);
  EXPECT_EQ(m.Names().size(), 10u);
  EXPECT_EQ(m.GetName(0), "2");  // not renumbered
  EXPECT_EQ(m.GetName(1), "a b c d");
  EXPECT_EQ(blocks(m.GetGroupID(), 10), 10);
  EXPECT_EQ(testPool().GetBlockDataPtr(m.GetGroupID(), 0, 10)[1], 11.0);
  EXPECT_EQ(vd->GetEntry(0)->y[1], 11.0);
  // The freed colour goes to the next entry; its name is the new count + 1.
  ASSERT_TRUE(m.AddGroup(src, 11));
  // The deletion left ten names, the last of them "11". The new entry is the eleventh, so it is
  // also named "11": names are labels, and only the index identifies an entry.
  EXPECT_EQ(vd->GetEntry(10)->GetLineColor(), kComparePalette[0]);
  EXPECT_EQ(m.GetName(10), "11");
  EXPECT_EQ(m.GetName(9), "11");  // a repeated name

  // The style is read back into a zeroed struct, so the colour and width must come from the entry.
  // Indices outside the list, negative ones included, are refused.
  tagSOVMES_PLOT_ATTRIB s{2, 3, RGB(1, 2, 3), 0}, got{};
  EXPECT_TRUE(m.SetEntryAttrib(4, &s));
  EXPECT_TRUE(m.GetEntryAttrib(4, &got));
  EXPECT_EQ(got.crColor, RGB(1, 2, 3));
  EXPECT_EQ(got.nWidth, 3);
  EXPECT_FALSE(m.GetEntryAttrib(40, &got));
  EXPECT_FALSE(m.GetEntryAttrib(-1, &got));
  EXPECT_FALSE(m.SetEntryAttrib(-1, &s));
}

// The y values a normalised entry must have: its processed values scaled so that the
// chosen point reaches the target; unchanged when the point lies outside.
std::vector<double> scaled(std::vector<double> y, int point, double target) {
  // A point of -1 marks a case in which no normalisation is expected.
  if (point < 0 || point >= static_cast<int>(y.size())) return y;
  // A zero at the chosen point gives factor 0 and so a flat zero curve, which avoids the division.
  // Otherwise a value of 9 with target 100 gives a factor of 100 / 9.
  double f = y[point] == 0 ? 0 : target / y[point];
  for (auto& v : y) v *= f;
  return y;
}

TEST(CompareMng, NormalisationModesAndReference) {
  // Three spectra with their maximum and minimum at different points.
  auto shape = [](int f, int i) {
    // Within points 1 to 5 the maxima lie at 2, 1 and 3 and the minima at 5, 2 and 5, so a point
    // taken from the wrong entry shows up in the result.
    static const double v[3][8] = {{1, 2, 9, 3, 2, 1, 4, 2}, {2, 8, 1, 3, 7, 6, 2, 5}, {3, 3, 4, 12, 2, 1, 6, 9}};
    return v[f][i];
  };
  // As the expected points show, mode 0 takes the maximum between the cursors, 1 the minimum, 2
  // the middle point, 3 the first cursor and 4 the second. With refObj 0 each entry uses its own
  // point; with 1 all use the point found in the reference entry.
  struct Case {
    int mode, refObj, c1, c2, reference;
    std::vector<int> points;  // expected normalisation point per entry, -1 unnormalised
  };
  // Cursors 1 and 5 give the middle point (1 + 5) / 2 = 3. With the cursors reversed, 5 and 2, the
  // first cursor's point is used. A reference of 9 falls back to the last entry, whose maximum is
  // at 3, and -4 to the first, whose maximum is at 2. A needed cursor at -1 or 99 leaves the
  // values unscaled.
  const Case cases[] = {
      {0, 0, 1, 5, 0, {2, 1, 3}},  {0, 1, 1, 5, 1, {1, 1, 1}},  {1, 0, 1, 5, 0, {5, 2, 5}},
      {1, 1, 1, 5, 2, {5, 5, 5}},  {2, 0, 1, 5, 0, {3, 3, 3}},  {2, 1, 1, 5, 0, {3, 3, 3}},
      {3, 0, 4, 6, 0, {4, 4, 4}},  {3, 1, 4, 6, 0, {4, 4, 4}},  {4, 0, 4, 6, 0, {6, 6, 6}},
      {4, 1, 4, 6, 0, {6, 6, 6}},  {0, 0, 5, 2, 0, {5, 5, 5}},  {0, 1, 1, 5, 9, {3, 3, 3}},
      {0, 0, -1, -1, 0, {-1, -1, -1}}, {3, 0, -1, 2, 0, {-1, -1, -1}}, {4, 1, 2, 99, 0, {-1, -1, -1}},
      {0, 1, 1, 5, -4, {2, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " ref " << c.refObj << " cursors " << c.c1 << ","
                                    << c.c2 << " reference " << c.reference);
    for (bool incremental : {false, true}) {
      if (incremental && c.reference != 0) continue;  // the adds use entry 0 as the reference
      SCOPED_TRACE(incremental ? "added one by one" : "rebuilt");
      Bound m;
      int src = makeSourceGroup(3, 8, shape);
      CCompareViewData* vd = m.FindViewData(1);
      // The parameters and cursors are set before the first add, because adding a spectrum already
      // processes it with them.
      vd->param.nNormalizeY = 1;
      vd->param.nNormModeY = c.mode;
      vd->param.nNormRefObj = c.refObj;
      vd->param.nNormVal = 100;
      vd->cursors[1].nPoint = c.c1;
      vd->cursors[2].nPoint = c.c2;
      for (int f = 0; f < 3; ++f) ASSERT_TRUE(m.AddGroup(src, f));  // each add updates incrementally
      // Added one by one, the state after the last add must already be the rebuilt one.
      if (!incremental) {
        // The explicit rebuild is what lets a case name a reference entry other than 0.
        ASSERT_TRUE(m.UpdateViewData(1, TRUE, c.reference));
      }
      ASSERT_EQ(vd->GetEntryCount(), 3);
      for (int j = 0; j < 3; ++j) {
        std::vector<double> raw(8);
        for (int i = 0; i < 8; ++i) raw[i] = shape(j, i);
        std::vector<double> want = scaled(raw, c.points[j], 100);
        const auto& got = vd->GetEntry(j)->y;
        ASSERT_EQ(got.size(), 8u);
        // The comparison allows for rounding, since the manager need not multiply and divide in
        // the same order as the helper.
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "entry " << j << " point " << i;
      }
    }
  }
}

TEST(CompareMng, ProcessingUsesTheKindsParameters) {
  Bound m;
  int src = makeSourceGroup(1, 6, [](int, int i) { return i * i; });
  CCompareViewData* vd = m.FindViewData(1);
  vd->param.nUnitTypeY = AXISUNIT_PERCENT;
  // Percent and factor multiply: point 3 holds 3 * 3 = 9, so the entry shows 9 * 100 * 0.5 = 450.
  m.SetFactor(0.5);
  ASSERT_TRUE(m.AddGroup(src, 0));
  EXPECT_DOUBLE_EQ(vd->GetEntry(0)->y[3], 9 * 100 * 0.5);
  vd->param.nDifferential = 1;
  // The entry was added before the differential was switched on, so it is processed again. Each
  // value is the point less its successor: at point 2, (4 - 9) * 100 * 0.5 = -250.
  ASSERT_TRUE(m.UpdateAll(TRUE, 0));
  EXPECT_DOUBLE_EQ(vd->GetEntry(0)->y[2], (4.0 - 9.0) * 100 * 0.5);
  std::vector<double> out;
  EXPECT_FALSE(m.ProcessValues(nullptr, vd->GetEntry(0)->y.data(), 6, out));
  EXPECT_FALSE(m.CopyValues(nullptr, 3, out));
  EXPECT_FALSE(m.CopyValues(out.data(), 0, out));
}

// ---- files

std::string readFile(const std::string& path) {
  // Binary mode keeps the CR LF line ends, which the comparisons with SaveText check byte for
  // byte. A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Two entries of four points, with reference values on the second, cursors placed.
void fillTwo(TestCompareMng& m) {
  // The entries hold 0, 1.5, 3, 4.5 and 10 to 13, the second with reference values 20 to 26. The
  // wavelengths are 400 to 403, so the cursor at 402.5 lies between two points and its position
  // must be saved as given.
  int a = makeSourceGroup(1, 4, [](int, int i) { return 1.5 * i; });
  int b = makeSourceGroup(1, 4, [](int, int i) { return 10.0 + i; }, true);
  ASSERT_TRUE(m.AddGroup(a, 0));
  ASSERT_TRUE(m.AddGroup(b, 0));
  m.SetName(1, "second one");
  m.SetCursorPosition(FALSE, 401.0);
  m.SetCursorPosition(TRUE, 402.5);
}

TEST(CompareFile, GoldenAndRoundTrip) {
  Bound m;
  fillTwo(m);
  std::string text;
  ASSERT_TRUE(m.SaveText(text));
  // The golden file depends on the exact values, name and cursor positions set by fillTwo;
  // changing any of them, or the format, means changing that file too.
  EXPECT_EQ(text, readFile(GOLDEN_DIR "/two_entries.cmp"));
  orvex::test::TempFolder dir;
  std::string path = dir.path() + "/two.cmp";
  ASSERT_TRUE(m.SaveFile(path.c_str()));
  EXPECT_EQ(readFile(path), text);

  Bound back;
  // Loading builds a new group and switches to it, which the changed ID shows.
  int oldGroup = back.GetGroupID();
  ASSERT_TRUE(back.LoadFile(path.c_str()));
  EXPECT_NE(back.GetGroupID(), oldGroup);
  EXPECT_EQ(back.Names(), (std::vector<std::string>{"1", "second one"}));
  back.UpdateAll(TRUE, 0);
  CCompareViewData* ref = back.FindViewData(2);
  ASSERT_EQ(ref->GetEntryCount(), 2);
  EXPECT_EQ(ref->GetEntry(1)->y[3], 26.0);
  EXPECT_EQ(back.FindViewData(1)->GetEntry(0)->y[3], 4.5);
  EXPECT_EQ(back.FindViewData(1)->GetEntry(0)->x[3], 403.0);
  EXPECT_EQ(back.GetGroupInfo(), 1);
  // The search for a line end followed by two tabs finds the names line, so the comparison starts
  // after the header that carries the cursor positions.
  std::string again;
  ASSERT_TRUE(back.SaveText(again));
  // The cursor positions are read but not applied.
  EXPECT_EQ(again.substr(again.find("\r\n\t\t")), text.substr(text.find("\r\n\t\t")));
  EXPECT_FALSE(back.LoadFile((dir.path() + "/missing.cmp").c_str()));
}

TEST(CompareFile, MalformedFilesAreRefusedAndChangeNothing) {
  Bound m;
  fillTwo(m);
  std::string good;
  ASSERT_TRUE(m.SaveText(good));
  auto lines = [&] {
    std::vector<std::string> out;
    size_t pos = 0, next;
    while ((next = good.find("\r\n", pos)) != std::string::npos) {
      out.push_back(good.substr(pos, next - pos));
      pos = next + 2;
    }
    return out;
  }();
  auto join = [](std::vector<std::string> l) {
    std::string s;
    for (auto& x : l) s += x + "\r\n";
    return s;
  };
  // Both helpers change a copy of the good lines, so each case differs from a valid file in one
  // line only.
  auto with = [&](int line, std::string text) {
    auto l = lines;
    l[line] = std::move(text);
    return join(l);
  };
  auto without = [&](int line) {
    auto l = lines;
    l.erase(l.begin() + line);
    return join(l);
  };
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  // The counts must be checked before they are narrowed: 65536 would become 0 in 16 bits. 65535
  // points fit the field, but the file has only four point lines, so the count must also be held
  // against the text that is there.
  const Case cases[] = {
      {"the file as written", good, true},
      {"LF line ends", [&] { std::string s; for (auto& l : lines) s += l + "\n"; return s; }(), true},
      {"type in another case", with(0, "std"), false},
      {"another type", with(0, "ABS"), false},
      {"empty type line", with(0, ""), false},
      {"no version line", join({lines[0]}), false},
      {"seven header fields", with(2, "2\t4\t1\t0\t0\t1\t401.000000\t"), false},
      {"flag 2 reads as 1", with(2, "2\t4\t2\t0\t2\t1\t401.000000\t402.500000\t"), true},
      {"negative block count", with(2, "-1\t4\t1\t0\t0\t1\t0\t0\t"), false},
      {"block count beyond 16 bits", with(2, "65536\t4\t1\t0\t0\t1\t0\t0\t"), false},
      {"huge block count", with(2, "99999999999999\t4\t1\t0\t0\t1\t0\t0\t"), false},
      {"no points", with(2, "2\t0\t1\t0\t0\t1\t0\t0\t"), false},
      {"points beyond 16 bits", with(2, "2\t70000\t1\t0\t0\t1\t0\t0\t"), false},
      {"more values than the file holds", with(2, "2\t65535\t1\t0\t0\t1\t0\t0\t"), false},
      {"short point line", with(6, "403.000000\t0.000000\t4.500000\t13.000000\t"), false},
      {"missing point line", without(7), false},
      {"only the first n names are read", with(3, "\t\t1\t1\tsecond one\t1"), true},
      {"too few names", with(3, "\t\t1"), false},
      {"no titles line", join({lines[0], lines[1], lines[2], lines[3]}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case loads over a filled comparison, so a refused text can be shown to leave the
    // group, names and entries as they were.
    Bound t;
    fillTwo(t);
    int group = t.GetGroupID();
    auto names = t.Names();
    EXPECT_EQ(t.LoadText(c.text), c.ok ? TRUE : FALSE);
    if (!c.ok) {
      EXPECT_EQ(t.GetGroupID(), group);
      EXPECT_EQ(t.Names(), names);
      EXPECT_EQ(t.FindViewData(1)->GetEntryCount(), 2);
    }
  }
  Bound flags;
  // Stored flags of 2 must come out as exactly 1, while the 0 between them stays 0.
  ASSERT_TRUE(flags.LoadText(with(2, "2\t4\t2\t0\t2\t1\t401.000000\t402.500000\t")));
  tagGROUPINFO info{};
  ASSERT_TRUE(testPool().GetGroupInformation(flags.GetGroupID(), &info));
  EXPECT_EQ(info.bDark, 1);
  EXPECT_EQ(info.bDeltaLambda, 1);
  EXPECT_EQ(info.bSensitivity, 0);
}

// LoadFile refuses paths that are no comparison file (a folder named x.cmp once threw
// std::bad_alloc out of the host, /dev/zero was read without end, a FIFO waited) and the
// file cut at every line end; a save goes to a new file, so a FIFO of its name is replaced,
// not waited on.
TEST(CompareFile, PathsAndCutFilesAreRefusedAndSavesNeverWait) {
  Bound m;
  fillTwo(m);
  std::string good;
  ASSERT_TRUE(m.SaveText(good));
  orvex::test::expectCompareFilesRefused(m, good);
  orvex::test::TempFolder dir;
  const std::string fifo = dir.file("fifo.cmp");
  // Opening a FIFO for writing normally blocks until a reader appears, so a save that opened the
  // name directly would hang the test here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(m.SaveFile(fifo.c_str()));
  EXPECT_EQ(readFile(fifo), good);
  EXPECT_FALSE(m.SaveFile(dir.path().c_str()));
}

TEST(CompareFile, SaveRefusals) {
  Bound m;
  std::string text;
  EXPECT_FALSE(m.SaveText(text));  // an empty comparison has no axes for its section
  CCompareMng base;  // no type word: its files cannot be read back
  ASSERT_TRUE(base.Init(&testPool()));
  ASSERT_TRUE(base.SaveText(text));
  // Without a type word the first line is empty, here followed by an empty version line and a
  // header with block count 0. LoadText refuses the empty type line.
  EXPECT_EQ(text.substr(0, 6), "\r\n\r\n0\t");
  EXPECT_FALSE(base.LoadText(text));
  EXPECT_FALSE(m.SaveFile("/nonexistent-folder/x.cmp"));
}

TEST(CompareMng, GroupFromImage) {
  Bound m;
  tagGROUPINFO info{};
  info.wPoints = 3;
  info.wSampleCount = 2;
  info.wExtraCount[1] = 1;
  // The image holds, after the header, three values of 7, three wavelengths, one value for each of
  // the two samples (0.5 and 1.5), the samples 1 to 3 and 4 to 6, and one extra block of nines: 3
  // + 3 + 2 + 6 + 3 = 17 doubles.
  std::vector<double> d = {7, 7, 7, 400, 401, 402, 0.5, 1.5, 1, 2, 3, 4, 5, 6, 9, 9, 9};
  std::vector<BYTE> image(sizeof info + d.size() * 8);
  std::memcpy(image.data(), &info, sizeof info);
  std::memcpy(image.data() + sizeof info, d.data(), d.size() * 8);
  const BYTE* cursor = image.data();
  // The refused call must not move the cursor, since the next call starts from the same one and
  // has to end exactly at the end of the image.
  EXPECT_EQ(m.CreateGroupFromImage(&cursor, image.size() - 1), -1);  // one byte short
  EXPECT_EQ(m.CreateGroupFromImage(nullptr), -1);
  int id = m.CreateGroupFromImage(&cursor, image.size());
  ASSERT_GT(id, 0);
  EXPECT_EQ(cursor, image.data() + image.size());
  EXPECT_EQ(testPool().GetBlockDataPtr(id, 1, 10)[2], 6.0);
  EXPECT_EQ(testPool().GetBlockDataPtr(id, 0, 101)[0], 9.0);
  EXPECT_EQ(testPool().GetGroupDataPtr(id, 8)[1], 401.0);
  EXPECT_EQ(testPool().GetGroupDataPtr(id, 9)[1], 1.5);
  tagGROUPINFO now{};
  testPool().GetGroupInformation(id, &now);
  // The header's flags were left at zero, so the three set here come from creating the group and
  // not from the image.
  EXPECT_EQ(now.bDark + now.bSensitivity + now.bWavelength, 3);
  // The pool is shared between tests, so the group made here is deleted by hand.
  testPool().DeleteGroupID(id);
}

}  // namespace
