// The spectral-locus tables against the colour-matching functions they were made from.
#include "graph/kit/locus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace orvex::graphkit;

// One value per wavelength in each vector. A file that can't be opened leaves them empty, so ok()
// is false.
struct Cmf {
  double startNm = 0;
  std::vector<double> X, Y, Z;
  bool ok() const { return !X.empty() && X.size() == Y.size() && Y.size() == Z.size(); }
};

// Reads the three rows of a colord ".cmf" file.
Cmf readCmf(const std::string& path) {
  Cmf cmf;
  std::ifstream in(path);
  std::string line;
  bool data = false;
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    // The keyword is 17 characters long; stod skips the blanks before the number.
    if (line.rfind("SPECTRAL_START_NM", 0) == 0) cmf.startNm = std::stod(line.substr(17));
    if (line == "BEGIN_DATA") {
      data = true;
      continue;
    }
    if (line == "END_DATA") break;
    if (data) {
      std::istringstream s(line);
      std::vector<double> row;
      // Extraction ends at the first token that isn't a number. A blank line between the markers
      // still adds an empty row, which upsets the count of three below.
      for (double v; s >> v;) row.push_back(v);
      rows.push_back(row);
    }
  }
  // With more or fewer than three rows the vectors stay empty and ok() reports it.
  if (rows.size() == 3) cmf.X = rows[0], cmf.Y = rows[1], cmf.Z = rows[2];
  return cmf;
}

// Point i of a table lies at 380 + 5 * i nm, so 61 points end at 680 nm and 81 at 780 nm. places
// is the number of decimals the table was rounded to.
struct Case {
  const char* file;
  const LocusPoint* table;
  size_t count;
  bool uv;
  double places;
};

class LocusFromCmf : public ::testing::TestWithParam<Case> {};

TEST_P(LocusFromCmf, TablesMatchTheColourMatchingFunctions) {
  const Case& c = GetParam();
  const std::string path = std::string(ORVEX_CMF_DIR) + "/" + c.file;
  Cmf cmf = readCmf(path);
  if (!cmf.ok()) GTEST_SKIP() << path << " is not installed (package colord-data)";
  // Half a unit of the last decimal: 0.000005 for 5 places. The tiny factor leaves room for
  // floating-point error at the exact rounding limit.
  const double half = 0.5 * std::pow(10.0, -c.places) * (1 + 1e-9);
  for (size_t i = 0; i < c.count; ++i) {
    // Relies on a 5 nm step in the file and a start no later than 380 nm; a start at 360 nm would
    // give k = 4 for i = 0.
    const size_t k = static_cast<size_t>((380 + 5 * i - cmf.startNm) / 5);
    ASSERT_LT(k, cmf.X.size());
    const double s = cmf.X[k] + cmf.Y[k] + cmf.Z[k];
    double h = cmf.X[k] / s, v = cmf.Y[k] / s;
    if (c.uv) {
      // CIE 1976 u'v' from xy. d is computed first because h is overwritten before v is scaled.
      // For x = 0.17411, y = 0.00496, d is 2.7113, giving 0.2569 and 0.0165.
      const double d = -2 * h + 12 * v + 3;
      h = 4 * h / d;
      v = 9 * v / d;
    }
    EXPECT_NEAR(c.table[i].h, h, half) << c.file << " at " << 380 + 5 * i << " nm";
    EXPECT_NEAR(c.table[i].v, v, half) << c.file << " at " << 380 + 5 * i << " nm";
  }
}

INSTANTIATE_TEST_SUITE_P(Observers, LocusFromCmf,
                         ::testing::Values(Case{"CIE1931-2deg-XYZ.cmf", kLocusXy2, 61, false, 5},
                                           Case{"CIE1964-10deg-XYZ.cmf", kLocusXy10, 61, false, 5},
                                           Case{"CIE1931-2deg-XYZ.cmf", kLocusUv2, 81, true, 4},
                                           Case{"CIE1964-10deg-XYZ.cmf", kLocusUv10, 81, true, 4}));

TEST(Locus, KnownPointsAndFixedBoxes) {
  EXPECT_EQ(kLocusXy2[0].h, 0.17411);
  EXPECT_EQ(kLocusXy2[0].v, 0.00496);
  EXPECT_EQ(kLocusXy10[0].h, 0.18133);
  EXPECT_EQ(kLocusXy10[0].v, 0.01969);
  EXPECT_EQ(kLocusUv2[0].h, 0.2569);
  EXPECT_EQ(kLocusUv2[0].v, 0.0165);
  EXPECT_EQ(kLocusUv10[0].h, 0.2524);
  EXPECT_EQ(kLocusUv10[0].v, 0.0617);
  for (int i = 64; i < 81; ++i) {  // 700 nm to 780 nm
    EXPECT_EQ(kLocusUv2[i].h, 0.6234);
    EXPECT_EQ(kLocusUv2[i].v, 0.5065);
  }
  struct {
    int diagram, observer;
    LocusBox box;
    size_t count;
  } const boxes[] = {{0, 0, {0.00386, 0.73342, 0.00496, 0.8338}, 61},
                     {0, 1, {0.00559, 0.71976, 0.01781, 0.81698}, 61},
                     {1, 0, {0.0014, 0.6234, 0.0159, 0.5868}, 81},
                     {1, 1, {0.002, 0.5895, 0.0559, 0.5857}, 81}};
  for (const auto& b : boxes) {
    Locus l = locusFor(b.diagram, b.observer);
    EXPECT_EQ(l.count, b.count);
    EXPECT_EQ(l.box.hMin, b.box.hMin);
    EXPECT_EQ(l.box.hMax, b.box.hMax);
    EXPECT_EQ(l.box.vMin, b.box.vMin);
    EXPECT_EQ(l.box.vMax, b.box.vMax);
  }
}

}  // namespace
