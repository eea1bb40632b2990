// The curves of the colour views of the DAZU results: the EL kind (0x1000) draws an item of
// the window's data set over the current density, the current or the voltage (the set's EL
// graph setting), the light-distribution kind (0x2000) over the stage angle.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "modules/colour/app/dazu_sets.h"
#include "orvex/wintypes.h"

namespace orvex::colour {

// The ten line colours; a line of item code c takes position c mod 10, its second line
// (c + 1) mod 10.
COLORREF DazuLineColour(int position);

struct CDazuCurves {
  std::vector<double> x;
  std::vector<std::vector<double>> y;  // line 0 and, for code 3, line 1
  bool unchanged = false;              // a code without series: the lines keep their values
};

// The curves of item code for a set: x by the EL graph setting (or the angle), at most
// measuredPoints values; y per code (the alternative series with the alternative-series
// flag in mode 1; zeros for codes 2, 12, 13 and 14 under an intensity condition). spectra:
// the number of spectra the group holds; points from there on repeat the last held point.
// latest: the index of the latest acquired frame while a run measures (-1 otherwise); the
// points after it take its x value. Each line ends at the shorter of x and its series.
// False without points.
bool BuildDazuCurves(const CDazuDataSet& set, bool el, int code, int spectra, int latest, CDazuCurves* out);

// The series a DAZU view draws as x: the EL graph setting's (0 current density, 1 current,
// 2 voltage) for the EL kind, the angle for the light distribution.
int DazuXSeries(const CDazuDataSet& set, bool el);

// Where a new cursor goes: 0.33 x last + 0.65 x first; false when the x range is 1e-6 or
// less.
bool DazuCursorStart(const std::vector<double>& x, double* position);

}  // namespace orvex::colour

namespace orvex::colour {

// What the information text of a DAZU view is made of: the kind, item code, the cursor's x,
// the y of line 0 and of line 1 at the cursor, the unit texts of the graph parameter's x
// and y unit codes, and the data set's and settings' switches.
struct CDazuInfoSource {
  bool el = true;
  int code = 0;
  double x = 0, y = 0, y1 = 0;
  std::string xUnit, yUnit;
  int condition = 0, model = 0, chromaSystem = 0, observer = 10, sourceMode = 0, mode = 0;
  bool divByCos = false;
  bool japanese = false;  // the colour-system block's names ("xy色度系", "視野角")
};
// The information text (CR LF lines): the cursor line, for codes 3 to 11 the colour-system
// block, then the code's value line. Empty for a code without value line after the cursor.
// The value lines are the same in both languages.
std::string FormatDazuInfo(const CDazuInfoSource& s);
// The text into buffer when it is shorter than size: 1; else 0 (nothing copied).
int FormatDazuInfo(char* buffer, size_t size, const CDazuInfoSource& s);

// The y unit a DAZU graph shows: the graph parameter's unit text; in the light
// distribution emptied for "cd/m2" (any case) with DivByCos, mode 2 and ModelNo 0; code 19
// with ModelNo not 0 shows "lm" (no condition) or "cd" (an intensity condition).
std::string DazuGraphYUnit(bool el, int code, const std::string& unit, int condition, int model, int mode,
                           bool divByCos);

// The value line of the spectrum view's cursor information for a DAZU cursor item (12 to
// 22, and the luminous item 23): y the value at the cursor, y1 the value of line 1 there
// (item 14), unit the y unit text; sourceMode and condition of the window's set. Empty for
// any other item (the caller keeps its intensity line).
std::string DazuCursorValueLine(int code, double y, double y1, const std::string& unit, int sourceMode,
                                int condition);

}  // namespace orvex::colour
