// The built-in tables of the colour library, written by tools/gen_colour_tables.py
// (see there for where each number comes from). Observer index 0 is the CIE 1931 2-degree
// observer, 1 the CIE 1964 10-degree observer.
#pragma once

namespace orvex::colour::tables {

struct CmfRow {
  double x, y, z;
};
struct CmfRowF {
  float x, y, z;
};
struct LocusPoint {
  double x, y;
};
struct DaylightRow {
  double s0, s1, s2;
};

// Colour-matching functions, 360 to 830 nm: at 5 nm (doubles) and at 1 nm (single precision).
extern const CmfRow kCmf5nm[2][95];
extern const CmfRowF kCmf1nm[2][471];
// Spectrum locus x, y, 380 to 700 nm at 1 nm (point i is 380 + i nm), five decimals.
extern const LocusPoint kLocus[2][321];
// Isotemperature lines: line i belongs to 10 i mired; (u, v) on the Planckian locus in the
// CIE 1960 diagram and t = -dv/du there.
extern const double kIsoU[2][65];
extern const double kIsoV[2][65];
extern const double kIsoT[2][65];
// Daylight components S0, S1, S2, 300 to 830 nm at 5 nm (row r is 300 + 5 r nm).
extern const DaylightRow kDaylight[107];
// Relative spectral power, 100 at 560 nm, 380 to 780 nm at 5 nm; columns A, B, C, D50, D55,
// D65, D75.
extern const double kStandardIlluminants[81][7];
// Spectral radiance factors of the test-colour samples 1 to 15, 380 to 780 nm at 5 nm.
extern const double kTestSamples[81][15];

}  // namespace orvex::colour::tables
