// The PL/EL build's comparison window: a reference and a sample measurement on a 300-900 nm
// axis (an excitation band and an emission band) in the "QUA" manager with four cursors;
// the graph carries cursors 1 to 4, the fit places them at 35, 65, 25 and 75 %, and the
// grid is the quantum-yield table, its values equal to an independent computation at the
// graph's cursor indexes. Pictures: glowmod_compare_en.png, glowmod_compare_ja.png.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <cmath>
#include <string>
#include <vector>

#include "framework/compare/compare_view.h"
#include "framework/core/sbmem.h"
#include "framework/numeric/spectrum.h"
#include "modules/colour/compare/colour_compare_frm.h"
#include "platform/cnumber.h"
#include "support/data_pool.h"
#include "support/qt_app.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;
using framework::CSovMesSbGraph;
using framework::CSovMesSbMem;

void pump() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

constexpr int kPoints = 601;  // 300 .. 900 nm at 1 nm

// Excitation light at 450 nm of height excitation, emission at 620 nm of height emission.
int measuredGroup(double excitation, double emission) {
  CSovMesSbMem& pool = LoadedDataPool();
  const int id = pool.CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = kPoints;
  info.wSampleCount = 1;
  info.bDark = info.bSensitivity = info.bWavelength = 1;
  pool.AllocGroup(id, &info);
  std::vector<double> x(kPoints), y(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    x[static_cast<size_t>(i)] = 300.0 + i;
    const double a = (x[static_cast<size_t>(i)] - 450) / 12, b = (x[static_cast<size_t>(i)] - 620) / 30;
    y[static_cast<size_t>(i)] = excitation * std::exp(-a * a) + emission * std::exp(-b * b) + 5;
  }
  pool.SetGroupData(id, GROUPITEM_XAXIS, x.data(), kPoints * 8);
  pool.SetBlockData(id, -1, y.data(), kPoints * 8, BLOCKKIND_SAMPLE);
  return id;
}

struct Host : framework::CCompareHost {
  int kinds = -1;  // bit i: SupportsKind(i)
  bool SupportsKind(int which) const override { return (kinds >> which) & 1; }
  void ComparisonClosed(framework::CCompareFrm*) override {}
  LRESULT CallHost(int, WPARAM, HWND, int) override { return 0; }
};

CSovMesSbGraph& graph2d() {
  static CSovMesSbGraph g;
  if (!g.IsLoaded()) g.Load("Plotline.dll");
  return g;
}

TEST(GlowmodCompareWindow, FourCursorsAndTheQuantumYieldTable) {
  qtApp();
  if (!graph2d().IsLoaded()) GTEST_SKIP() << "no 2-D graph module beside the test";
  for (auto language : {platform::Language::English, platform::Language::Japanese}) {
    CChromixSettingParam settings;
    CColCompareMng mng;
    mng.SetComparisonType("QUA", "1.00");
    mng.SetFourCursors(true);
    mng.SetColourSource(&settings, nullptr);
    ASSERT_TRUE(mng.Init(&LoadedDataPool()));
    ASSERT_TRUE(mng.AddGroupFrames(measuredGroup(1000, 40), 0, 1));
    ASSERT_TRUE(mng.AddGroupFrames(measuredGroup(600, 300), 0, 1));
    Host host;
    QWidget hostWindow;
    hostWindow.resize(1400, 1000);
    QPointer<CColCompareFrm> frame = new CColCompareFrm(&host, &mng, &graph2d(), nullptr, language);
    framework::CCompareFrm::Open(&hostWindow, frame);
    frame->resize(1300, 900);
    pump();
    framework::CCompareView* view = frame->GetGraphView();
    framework::CCompareViewData* vd = mng.FindViewData(1);
    ASSERT_TRUE(vd && vd->FourCursors());
    ASSERT_EQ(vd->GetEntryCount(), 2);
    for (int c = 1; c <= 4; ++c) EXPECT_GE(vd->cursors[static_cast<size_t>(c)].nID, 0) << c;
    // The fit: 35, 65, 25 and 75 % of the shown range.
    ASSERT_TRUE(view->FitCursors());
    double lo = 0, hi = 0;
    ASSERT_TRUE(graph2d().GetFixedScale(view->Graph(), 0, &lo, &hi));
    const double at[4] = {0.65 * lo + 0.35 * hi, 0.35 * lo + 0.65 * hi, 0.75 * lo + 0.25 * hi, 0.25 * lo + 0.75 * hi};
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(vd->cursors[static_cast<size_t>(c + 1)].dPosition, at[c], 1.0) << c;
    EXPECT_LT(vd->cursors[3].dPosition, vd->cursors[1].dPosition);
    EXPECT_GT(vd->cursors[4].dPosition, vd->cursors[2].dPosition);
    frame->UpdateGraphView();
    pump();
    framework::CListViewEx* list = frame->GetGridView()->List();
    ASSERT_EQ(list->ColumnCount(), framework::kQuantumYieldColumns);
    ASSERT_EQ(list->RowCount(), 2);
    // An independent computation at the graph's cursor indexes.
    int index[4];
    for (int c = 0; c < 4; ++c) index[c] = graph2d().GetCursorIndex(view->Graph(), vd->cursors[static_cast<size_t>(c + 1)].nID);
    auto weighted = [&](const std::vector<double>& x, const std::vector<double>& y, int a, int b) {
      if (a > b) std::swap(a, b);
      double sum = 0;
      for (int i = a; i <= b; ++i) {
        const double w = i == a ? std::fabs(x[i + 1] - x[i]) : i == b ? std::fabs(x[i] - x[i - 1])
                                                                     : (std::fabs(x[i] - x[i - 1]) + std::fabs(x[i + 1] - x[i])) / 2;
        sum += x[i] * y[i] * w;
      }
      return sum;
    };
    const auto& e0 = *vd->GetEntry(0);
    const auto& e1 = *vd->GetEntry(1);
    const double l0 = weighted(e0.x, e0.y, index[0], index[1]), el0 = weighted(e0.x, e0.y, index[2], index[3]),
                 r0 = weighted(e0.x, e0.y, 0, kPoints - 1);
    const double l1 = weighted(e1.x, e1.y, index[0], index[1]), el1 = weighted(e1.x, e1.y, index[2], index[3]);
    const double qy = ((el1 - el0) / (l0 - l1)) * (l0 / r0) + el0 / r0;
    EXPECT_NEAR(e1.ranges.quantumYield, qy, 1e-12 * std::fabs(qy));
    std::string cell;
    platform::appendFixedC(cell, qy, 2);
    EXPECT_EQ(list->ItemText(1, 3), cell);
    EXPECT_EQ(list->ItemText(0, 3), "");
    cell.clear();
    platform::appendFixedC(cell, l0, 2);
    EXPECT_EQ(list->ItemText(0, 1), cell);
    EXPECT_EQ(list->ColumnTitle(1).rfind("Cursor1-2: ", 0), 0u) << list->ColumnTitle(1);
    EXPECT_NE(list->ColumnTitle(2).find("(nm)"), std::string::npos) << list->ColumnTitle(2);
    EXPECT_EQ(list->ColumnTitle(3), "QuantumYield");
    // The time-profile axes the view reports (the quantity code in the kind's low byte): time
    // against the view's x unit for the wavelength codes, its y unit for the others; codes 2,
    // 3 and above 13 keep the y unit. The 3-D kind: the view's x and y units against time.
    for (int code = 0; code < 16; ++code) {
      SCOPED_TRACE(code);
      int ux = 0, uy = 0, uz = -1;
      std::string lx, ly, lz;
      ASSERT_TRUE(view->GetAxisInfo(static_cast<WORD>(0x100 | code), &ux, &uy, &uz, &lx, &ly, &lz));
      const bool wavelength = code == 6 || code == 7 || (code >= 10 && code <= 13);
      EXPECT_EQ(ux, 12);
      EXPECT_EQ(uy, wavelength ? vd->param.nUnitTypeX : vd->param.nUnitTypeY);
      EXPECT_EQ(uz, 0);
      EXPECT_EQ(lx, "Time");
      EXPECT_EQ(ly, framework::GetUnitLabel(static_cast<UINT>(uy)));
    }
    EXPECT_NE(vd->param.nUnitTypeX, vd->param.nUnitTypeY);
    int ux = 0, uy = 0, uz = 0;
    ASSERT_TRUE(view->GetAxisInfo(0x201, &ux, &uy, &uz, nullptr, nullptr, nullptr));
    EXPECT_EQ(ux, vd->param.nUnitTypeX);
    EXPECT_EQ(uy, vd->param.nUnitTypeY);
    EXPECT_EQ(uz, 12);
    const bool ja = language == platform::Language::Japanese;
    EXPECT_TRUE(frame->grab().toImage().save(ja ? IMAGE_DIR "/glowmod_compare_ja.png" : IMAGE_DIR "/glowmod_compare_en.png"));
    frame->close();
    delete frame.data();
    pump();
  }
}

// A new four-cursor time-profile view data (the quantity code in the kind's low byte) takes
// its first unit code from the code: wavelength for the peak and trough wavelengths and
// widths, time above 13, intensity otherwise (also for cursors 3 and 4 in this manager); the
// second unit is intensity, the third none. The two-cursor manager keeps the defaults.
TEST(GlowmodCompareWindow, TimeProfileViewDataUnitsByQuantityCode) {
  qtApp();
  const int first[16] = {6, 6, 6, 6, 6, 6, 3, 3, 6, 6, 3, 3, 6, 6, 12, 12};
  CColCompareMng mng;
  mng.SetFourCursors(true);
  CColCompareMng two;
  framework::CCompareViewData fresh;
  fresh.Reset();
  for (int code = 0; code < 16; ++code) {
    SCOPED_TRACE(code);
    const WORD kind = static_cast<WORD>(0x100 | code);
    framework::CCompareViewData* vd = mng.CreateViewData(kind);
    ASSERT_NE(vd, nullptr);
    EXPECT_EQ(vd->kind, kind);
    EXPECT_EQ(vd->param.nUnitTypeX, first[code]);
    EXPECT_EQ(vd->param.nUnitTypeY, 6);
    EXPECT_EQ(vd->param.nUnitTypeZ, 0);
    EXPECT_EQ(vd->param.strLabelX, framework::GetUnitLabel(static_cast<UINT>(first[code])));
    EXPECT_EQ(vd->param.strLabelY, "Intensity");
    EXPECT_EQ(mng.CreateViewData(kind), vd);
    framework::CCompareViewData* old = two.CreateViewData(kind);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->param.nUnitTypeX, fresh.param.nUnitTypeX);
    EXPECT_EQ(old->param.nUnitTypeY, fresh.param.nUnitTypeY);
  }
}

// Six entries: Data, an empty entry, XY, an empty entry, Lab/Luv and 2100. The buttons the
// module offers fill them from the left; Reference, Result and Absorbance are not on the bar.
TEST(GlowmodCompareWindow, SelectBarOfSixEntries) {
  qtApp();
  if (!graph2d().IsLoaded()) GTEST_SKIP() << "no 2-D graph module beside the test";
  const std::vector<UINT> made = {2201, 0, kSelectChromaticity, 0, kSelectColourSpace, 2100};
  const int xy = 1 << kSupportsChromaticity, lab = 1 << kSupportsColourSpace;
  struct Case {
    int kinds;
    std::vector<UINT> hosted;  // by position, 0 an empty entry
  } cases[] = {
      {-1, {2201, 0, kSelectChromaticity, 0, kSelectColourSpace}},
      {0x1 | xy, {2201, 0, kSelectChromaticity, 0}},
      {0xE | lab, {0, 0, kSelectColourSpace}},
  };
  CChromixSettingParam settings;
  CColCompareMng mng;
  mng.SetComparisonType("QUA", "1.00");
  mng.SetFourCursors(true);
  mng.SetColourSource(&settings, nullptr);
  ASSERT_TRUE(mng.Init(&LoadedDataPool()));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kinds 0x" << std::hex << c.kinds);
    Host host;
    host.kinds = c.kinds;
    QWidget hostWindow;
    QPointer<CColCompareFrm> frame = new CColCompareFrm(&host, &mng, &graph2d(), nullptr, platform::Language::English);
    framework::CCustomToolBar* bar = frame->SelectBar();
    ASSERT_NE(bar, nullptr);
    std::vector<UINT> slotIds, hosted;
    for (int i = 0; i < bar->SlotCount(); ++i) slotIds.push_back(bar->SlotId(i));
    for (int i = 0; i < bar->HostedCount(); ++i) {
      QPushButton* b = bar->GetControl(static_cast<UINT>(i), framework::MF_BYPOSITION);
      hosted.push_back(b ? b->property("controlId").toUInt() : 0u);
      if (b) {
        EXPECT_EQ(b->width(), 80);
      }
    }
    std::vector<UINT> expectedSlots = made;
    for (size_t i = 0; i < c.hosted.size(); ++i)
      if (c.hosted[i]) expectedSlots[i] = c.hosted[i];
    EXPECT_EQ(slotIds, expectedSlots);
    EXPECT_EQ(hosted, c.hosted);
    delete frame.data();
    pump();
  }
}

}  // namespace
}  // namespace orvex::test
