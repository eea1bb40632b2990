// The point results of the absorbance and reflectance modules and the result blocks of one
// frame over the data pool.
#include <cmath>
#include <limits>

#include "basic_fixture.h"
#include "modules/basic/common/calc.h"

namespace orvex::test {
namespace {

using namespace orvex::basic;
using framework::tagSOVMES_POINT_RECORD;

// Checks the calculations at two levels. Single point records go through CalcAbsPoint and
// CalcRefPoint, whose return code and dResult are compared with a table of expected values. Whole
// frames go through ComputeAbsFrame and ComputeRefFrame, which take data (kind 10) and reference
// (kind 12) from a data pool group and leave their results in blocks of the same group. Both
// levels try the same edge cases: inputs at the 1e-6 guard, negative references and a scaling
// factor.
struct PointCase {
  const char* name;
  // Data, reference and factor. A factor of 0 means unscaled: "half" expects 0.5 / 1.0 = 0.5, not
  // 0.
  double d, r, f;
  double transmittance, absorption, absorbance, reflectance;
};

// Expected values are exact doubles of the operations the modules perform.
const PointCase kCases[] = {
    {"half", 0.5, 1.0, 0.0, 0.5, 0.5, 0.3010299956639812, 0.5},
    {"quarter of half", 0.25, 0.5, 0.0, 0.5, 0.5, std::log10(2.0), 0.5},
    {"quarter of half times 100", 0.25, 0.5, 100.0, 50.0, 50.0, 100.0 * std::log10(2.0), 50.0},
    {"reference below guard", 0.5, 5e-7, 0.0, 0.0, 0.0, std::log10(5e-7 / 0.5), 0.0},
    {"negative reference below guard", 0.5, -5e-7, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"reference exactly at guard", 0.5, 1e-6, 0.0, 0.0, 0.0, std::log10(1e-6 / 0.5), 0.0},
    {"data exactly at guard", 1e-6, 1.0, 0.0, 1e-6, 1.0 - 1e-6, 0.0, 1e-6},
    {"ratio 1e200 clamps", 1e-5, 1e195, 0.0, 1e-5 / 1e195, 1.0 - 1e-5 / 1e195, 100.0, 1e-5 / 1e195},
    {"ratio 1e200 clamps then factor", 1e-5, 1e195, 2.5, 2.5 * (1e-5 / 1e195), 2.5 * (1.0 - 1e-5 / 1e195), 250.0,
     2.5 * (1e-5 / 1e195)},
    {"ratio 0.01 has no lower clamp", 1.0, 0.01, 0.0, 100.0, 1.0 - 100.0, -2.0, 100.0},
    {"negative reference", 2.0, -1.0, 0.0, -2.0, 3.0, 0.0, -2.0},
    {"both zero", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
};

TEST(BasicPointTest, TableOfPointCases) {
  for (const PointCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The index is the type passed to CalcAbsPoint, so the order matters: 0 transmittance, 1
    // absorption, 2 absorbance.
    const double expected[3] = {c.transmittance, c.absorption, c.absorbance};
    for (int type = 0; type < 3; ++type) {
      // The record takes factor, data, reference, in another order than the table. No case expects
      // -7.0, so a call that returns 0 without writing its result fails.
      tagSOVMES_POINT_RECORD p{{0, 0}, c.f, c.d, c.r, -7.0};
      ASSERT_EQ(CalcAbsPoint(&p, 5, type), 0);
      EXPECT_DOUBLE_EQ(p.dResult, expected[type]) << "type " << type;
    }
    tagSOVMES_POINT_RECORD p{{0, 0}, c.f, c.d, c.r, -7.0};
    ASSERT_EQ(CalcRefPoint(&p, 5), 0);
    EXPECT_DOUBLE_EQ(p.dResult, c.reflectance);
  }
  // The first case bit for bit.
  EXPECT_EQ(AbsPointValue(0.5, 1.0, 0.0, kAbsorbance), 0.3010299956639812);
}

TEST(BasicPointTest, OtherItemsAndTypes) {
  tagSOVMES_POINT_RECORD p{{0, 0}, 0.0, 0.5, 1.0, -7.0};
  // Item 5 is the one that is computed; its neighbours must fail without writing.
  for (int item : {0, 4, 6}) {
    EXPECT_EQ(CalcAbsPoint(&p, item, 0), -1);
    EXPECT_EQ(CalcRefPoint(&p, item), -1);
    EXPECT_EQ(p.dResult, -7.0);  // untouched
  }
  EXPECT_EQ(CalcAbsPoint(nullptr, 5, 0), -1);
  // Unlike an unknown item, an unknown type succeeds and writes 0. The first pass proves the
  // write, since dResult still holds -7.0 before it.
  for (int type : {-1, 3, 16}) {
    ASSERT_EQ(CalcAbsPoint(&p, 5, type), 0);
    EXPECT_EQ(p.dResult, 0.0);
  }
  // The reflectance module ignores the type.
  basic::CBasicControl ref(ReflectanceProfile()), std(StandardProfile());
  // Type 2 in the absorbance module would give log10(1.0 / 0.5), about 0.301, so 0.5 shows that
  // the type had no effect.
  ASSERT_EQ(ref.CalcPoint(&p, 5, 2), 0);
  EXPECT_EQ(p.dResult, 0.5);
  p.dResult = -7.0;
  EXPECT_EQ(std.CalcPoint(&p, 5, 0), 0);
  EXPECT_EQ(p.dResult, -7.0);  // computes nothing
}

class FrameBlocks : public BasicFixture<basic::CAbsApp> {
 protected:
  void SetUp() override {
    BasicFixture::SetUp();
    ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  }
  // Makes a one-frame group with room for data and reference, which the caller fills and later
  // deletes. Without resultBlocks the three result counts stay 0 from the zeroed info.
  int makeGroup(int points, bool withCalibration, bool resultBlocks = true) {
    auto& pool = app.DataPool();
    int g = pool.CreateGroupID();
    tagGROUPINFO info{};
    info.wPoints = static_cast<uint16_t>(points);
    info.wSampleCount = info.wReferenceCount = 1;
    if (resultBlocks) info.wResultCount = info.wResult2Count = info.wResult3Count = 1;
    EXPECT_TRUE(pool.AllocGroup(g, &info));
    if (withCalibration) {
      std::vector<double> f(static_cast<size_t>(points), 100.0);
      // The size is in bytes, 8 for each double.
      pool.SetGroupData(g, GROUPITEM_CALIB, f.data(), points * 8);
    }
    return g;
  }
};

TEST_F(FrameBlocks, ThreeResultsPerPointWithAndWithoutCalibration) {
  for (bool withCalibration : {false, true})
    for (bool use : {false, true}) {
      SCOPED_TRACE(testing::Message() << "calibration " << withCalibration << " use " << use);
      int g = makeGroup(4, withCalibration);
      deliver(g, 0, 10, {0.5, 1.0, 1e-6, 2.0});
      deliver(g, 0, 12, {1.0, 0.01, 1.0, -1.0});
      ASSERT_EQ(ComputeAbsFrame(app.DataPool(), g, 0, use), 1);
      // The factor needs both a stored calibration and the use flag, so one of the four
      // combinations scales by 100.
      const double f = withCalibration && use ? 100.0 : 1.0;
      const double* t = app.DataPool().GetBlockDataPtr(g, 0, 11);
      const double* a = app.DataPool().GetBlockDataPtr(g, 0, 13);
      const double* o = app.DataPool().GetBlockDataPtr(g, 0, 14);
      EXPECT_EQ(t[0], 0.5 * f);
      EXPECT_EQ(a[0], 0.5 * f);
      EXPECT_EQ(o[0], 0.3010299956639812 * f);
      // log10(0.01 / 1.0) = -2: small ratios are not clamped.
      EXPECT_EQ(o[1], -2.0 * f);
      EXPECT_EQ(o[2], 0.0);
      // A reference of -1.0 passes the guard by its magnitude, so 2.0 / -1.0 = -2, while the
      // absorbance of a negative ratio is 0.
      EXPECT_EQ(t[3], -2.0 * f);
      EXPECT_EQ(o[3], 0.0);
      ASSERT_EQ(ComputeRefFrame(app.DataPool(), g, 0, use), 1);
      EXPECT_EQ(t[0], 0.5 * f);
      app.DataPool().DeleteGroupID(g);
    }
}

TEST_F(FrameBlocks, MissingBlocksComputeNothing) {
  int g = makeGroup(3, false, false);
  deliver(g, 0, 10, {1, 2, 3});
  // The return value is 1 even when nothing can be computed, so callers can't use it to tell
  // whether results exist.
  EXPECT_EQ(ComputeAbsFrame(app.DataPool(), g, 0, false), 1);
  EXPECT_EQ(ComputeAbsFrame(app.DataPool(), g, 5, false), 1);       // no such frame
  EXPECT_EQ(ComputeAbsFrame(app.DataPool(), 999999, 0, false), 1);  // no such group
  EXPECT_EQ(ComputeRefFrame(app.DataPool(), g, 0, false), 1);
  app.DataPool().DeleteGroupID(g);
}

}  // namespace
}  // namespace orvex::test
