// The built-in tables against the files they were generated from and against the values
// the CIE publishes for their telling rows.
#include <gtest/gtest.h>

#include <cmath>

#include "colour_tables.h"
#include "reference_data.h"

namespace {

using namespace orvex::colour;
using namespace colourtest;
namespace t = orvex::colour::tables;

// Compares the built-in tables with the files read by readIt8 and readCsv, and then with a few
// literal rows, which would still catch a table and its file going wrong together. The first index
// of the observer tables is 0 for 2 degrees and 1 for 10 degrees. Equality is exact where the
// table carries the file's own numbers; a tolerance appears where one side was rounded or
// computed. The tables start at different wavelengths, so many row numbers below carry an offset.
const char* kCmf5Files[2] = {"cmf/CIE1931-2deg-XYZ.cmf", "cmf/CIE1964-10deg-XYZ.cmf"};
const char* kCmf1Files[2] = {"cie1931_2deg_1nm.csv", "cie1964_10deg_1nm.csv"};

TEST(ColourTables, ObserversEqualTheirSources) {
  for (int o = 0; o < 2; ++o) {
    SCOPED_TRACE(o);
    const It8 cmf5 = readIt8(colord(kCmf5Files[o]));
    // The counts are asserted before the loops index into the rows.
    ASSERT_EQ(cmf5.sets.size(), 3u);
    ASSERT_EQ(cmf5.sets[0].size(), 95u);
    const auto rows = readCsv(carried(kCmf1Files[o]));
    ASSERT_EQ(rows.size(), 471u);
    for (int k = 0; k < kGrid1nm; ++k) {
      const auto& c = t::kCmf1nm[o][k];
      ASSERT_EQ(std::stoi(rows[k][0]), 360 + k);
      // Each 1-nm value is the float nearest to the published number.
      EXPECT_EQ(c.x, std::strtof(rows[k][1].c_str(), nullptr)) << 360 + k;
      EXPECT_EQ(c.y, std::strtof(rows[k][2].c_str(), nullptr)) << 360 + k;
      EXPECT_EQ(c.z, std::strtof(rows[k][3].c_str(), nullptr)) << 360 + k;
      if (k % 5) continue;
      // Every fifth carried row equals colord-data's 5-nm row, and so does the 5-nm table.
      for (int c3 = 0; c3 < 3; ++c3) {
        const double five = std::stod(cmf5.sets[c3][k / 5]);
        EXPECT_EQ(std::stod(rows[k][1 + c3]), five) << 360 + k;
      }
      // One 5-nm row matches every fifth 1-nm row: k = 195 is 555 nm and reads row 39.
      const auto& d = t::kCmf5nm[o][k / 5];
      EXPECT_EQ(d.x, std::stod(cmf5.sets[0][k / 5]));
      EXPECT_EQ(d.y, std::stod(cmf5.sets[1][k / 5]));
      EXPECT_EQ(d.z, std::stod(cmf5.sets[2][k / 5]));
    }
  }
  // The telling rows at 555 nm.
  EXPECT_EQ(t::kCmf5nm[0][39].x, 0.5120501);
  EXPECT_EQ(t::kCmf5nm[0][39].y, 1.0);
  EXPECT_EQ(t::kCmf5nm[0][39].z, 0.005749999);
  EXPECT_EQ(t::kCmf5nm[1][39].x, 0.616053);
  EXPECT_EQ(t::kCmf5nm[1][39].y, 0.99911);
  EXPECT_EQ(t::kCmf5nm[1][39].z, 0.001091);
}

TEST(ColourTables, LocusIsTheRoundedChromaticityOfTheOneNanometreTable) {
  for (int o = 0; o < 2; ++o) {
    const auto rows = readCsv(carried(kCmf1Files[o]));
    for (int i = 0; i < kLocusPoints; ++i) {
      // The file starts at 360 nm and the locus at 380 nm, 20 rows later.
      const auto& r = rows[20 + i];
      const double x = std::stod(r[1]), y = std::stod(r[2]), z = std::stod(r[3]);
      // Rounding to five decimals moves a value by at most 5e-6; the extra 1e-12 absorbs
      // floating-point error.
      EXPECT_NEAR(t::kLocus[o][i].x, x / (x + y + z), 5e-6 + 1e-12) << o << " " << 380 + i;
      EXPECT_NEAR(t::kLocus[o][i].y, y / (x + y + z), 5e-6 + 1e-12) << o << " " << 380 + i;
      // Rounding again must change nothing, which shows that the stored value is itself the
      // rounded one.
      EXPECT_EQ(t::kLocus[o][i].x, std::round(t::kLocus[o][i].x * 1e5) / 1e5);
    }
  }
  struct Row {
    int nm;
    double x, y;
  };
  for (const Row& r : {Row{380, 0.17411, 0.00496}, Row{500, 0.00817, 0.53842},
                       Row{700, 0.73469, 0.26531}}) {
    EXPECT_EQ(t::kLocus[0][r.nm - 380].x, r.x) << r.nm;
    EXPECT_EQ(t::kLocus[0][r.nm - 380].y, r.y) << r.nm;
  }
}

TEST(ColourTables, IsotemperatureLinesMeetTheTellingRows) {
  struct Row {
    int observer, line;
    double u, v, t;
  };
  const Row rows[] = {{0, 0, 0.180046, 0.263577, -4.09562},  {0, 10, 0.190312, 0.293293, -2.08544},
                      {0, 64, 0.349746, 0.360483, 0.012722}, {1, 0, 0.177107, 0.265867, -3.15533},
                      {1, 10, 0.189114, 0.294169, -1.77276}, {1, 64, 0.350279, 0.360752, 0.008108}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.observer << " line " << r.line);
    EXPECT_NEAR(t::kIsoU[r.observer][r.line], r.u, 6e-5);
    EXPECT_NEAR(t::kIsoV[r.observer][r.line], r.v, 6e-5);
    // The slopes run from about -4 down in size to 0.008, so the limit is one percent of each;
    // fabs keeps it positive for negative slopes.
    EXPECT_NEAR(t::kIsoT[r.observer][r.line], r.t, 0.01 * std::fabs(r.t));
  }
  // Every line is a point of the Planckian locus: its temperature comes back from (u, v).
  for (int o = 0; o < 2; ++o) {
    for (int i = 1; i < kIsoLines - 1; ++i) {
      double kelvin = 0;
      ASSERT_EQ(CalcCctFromUv(o, t::kIsoU[o][i], t::kIsoV[o][i], &kelvin), 0);
      EXPECT_NEAR(1e6 / kelvin, 10.0 * i, 0.05) << o << " line " << i;
    }
  }
}

TEST(ColourTables, DaylightComponentsEqualColordData) {
  const It8 f = readIt8(colord("ref/CIE-1986-daylight-SPD.cmf"));
  ASSERT_EQ(f.sets.size(), 3u);
  // 107 rows at 5-nm steps cover 300 to 830 nm, so row 52 checked below is 560 nm, where the first
  // component is 100.
  ASSERT_EQ(f.sets[0].size(), 107u);
  for (int r = 0; r < 107; ++r) {
    EXPECT_EQ(t::kDaylight[r].s0, std::stod(f.sets[0][r]));
    EXPECT_EQ(t::kDaylight[r].s1, std::stod(f.sets[1][r]));
    EXPECT_EQ(t::kDaylight[r].s2, std::stod(f.sets[2][r]));
  }
  EXPECT_EQ(t::kDaylight[0].s0, 0.04);
  EXPECT_EQ(t::kDaylight[0].s1, 0.02);
  EXPECT_EQ(t::kDaylight[0].s2, 0.0);
  EXPECT_EQ(t::kDaylight[52].s0, 100.0);
}

TEST(ColourTables, StandardIlluminants) {
  // Columns from colord-data (times 100, two decimals): A, B (to 770 nm), C, D55, D65.
  struct Source {
    int column;
    const char* file;
    double lastNm;
  };
  // D50 in column 3 is checked further down against a coarser file, and D75 in column 6 through
  // the literal rows.
  for (const Source& s : {Source{0, "CIE-A.sp", 780}, Source{1, "CIE-B.sp", 770},
                          Source{2, "CIE-C.sp", 780}, Source{4, "CIE-D55.sp", 780},
                          Source{5, "CIE-D65.sp", 780}}) {
    const It8 f = readIt8(colord(std::string("illuminant/") + s.file));
    // For B the loop ends at j = 78, which is 770 nm; the two rows from the tail file supply 775
    // and 780 nm.
    for (int j = 0; j < kGrid81 && 380 + 5 * j <= s.lastNm; ++j)
      EXPECT_NEAR(t::kStandardIlluminants[j][s.column], 100 * f.at(0, 380 + 5 * j), 0.005 + 1e-9)
          << s.file << " " << 380 + 5 * j;
  }
  const auto tail = readCsv(carried("illuminant_b_tail.csv"));
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(t::kStandardIlluminants[79][1], std::stod(tail[0][1]));
  EXPECT_EQ(t::kStandardIlluminants[80][1], std::stod(tail[1][1]));
  // D50 from the daylight components agrees with colord-data's D50, which has one decimal.
  const It8 d50 = readIt8(colord("illuminant/CIE-D50.sp"));
  for (int j = 0; j < kGrid81; ++j)
    EXPECT_NEAR(t::kStandardIlluminants[j][3], 100 * d50.at(0, 380 + 5 * j), 0.1) << 380 + 5 * j;
  // The telling rows (A, B, C, D50, D55, D65, D75) at 380, 560 and 780 nm.
  const double rows[3][7] = {{9.80, 22.40, 33.00, 24.49, 32.58, 49.98, 66.70},
                             {100.00, 102.80, 105.30, 100.00, 100.00, 100.00, 100.00},
                             {241.68, 87.00, 59.10, 78.27, 71.82, 63.38, 58.32}};
  // Row j is 380 + 5j nm, so row 36 is 560 nm, where all but B and C are normalised to 100.
  const int at[3] = {0, 36, 80};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 7; ++c) EXPECT_EQ(t::kStandardIlluminants[at[r]][c], rows[r][c]) << r << c;
}

TEST(ColourTables, TestSamples) {
  const auto rows = readCsv(carried("cie13_3_tcs_5nm.csv"));
  ASSERT_EQ(rows.size(), 95u);
  const It8 tcs = readIt8(colord("ref/CIE-TCS.sp"));
  ASSERT_GE(tcs.sets.size(), 14u);
  for (int j = 0; j < kGrid81; ++j) {
    // The file begins at 360 nm and the table at 380 nm, four rows later. Column 0 holds the
    // wavelength, so sample i is in column 1 + i.
    ASSERT_EQ(std::stoi(rows[j + 4][0]), 380 + 5 * j);
    for (int i = 0; i < 14; ++i) {
      EXPECT_EQ(t::kTestSamples[j][i], std::stod(rows[j + 4][1 + i])) << 380 + 5 * j << " " << i;
      // colord-data rounds the same table to two decimals.
      EXPECT_NEAR(t::kTestSamples[j][i], tcs.at(i, 380 + 5 * j), 0.005 + 1e-9) << i;
    }
  }
  EXPECT_EQ(t::kTestSamples[0][0], 0.219);
  EXPECT_EQ(t::kTestSamples[0][7], 0.104);
  EXPECT_EQ(t::kTestSamples[0][13], 0.036);
  // The loop stops at sample index 13, so the fifteenth sample is checked by these literals at
  // 380, 580 and 780 nm.
  EXPECT_EQ(t::kTestSamples[0][14], 0.131);
  EXPECT_EQ(t::kTestSamples[40][14], 0.285);
  EXPECT_EQ(t::kTestSamples[80][14], 0.611);
}

}  // namespace
