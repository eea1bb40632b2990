// The lists of the colour views of the DAZU results: the EL view's and the
// light-distribution view's "Analyze" lists (combo boxes 3561 and 3593) and the spectrum
// view's cursor-information list (1801). Each list is one table of (shown, text, code);
// a position in the combo box means the code of the shown entry at that position.
#pragma once

#include <string>
#include <vector>

#include "modules/colour/app/dazu_sets.h"

namespace orvex::colour {

// The code of the luminous first entry of the cursor-information list (mode 0, first
// chromaticity system, ModelNo not 0): the luminous value series, flux or intensity.
constexpr int kCursorItemLuminous = 23;

struct CDazuListEntry {
  int shown = 1;
  std::string text;
  int code = 0;
};

// What a list depends on: the data set's mode, chromaticity system (not 0: the reduced
// items), condition (not 0: luminous intensity), source mode (not 0: voltage source), the
// settings' ModelNo and the language.
struct CDazuListSource {
  int mode = 0, chromaSystem = 0, condition = 0, sourceMode = 0, model = 0;
  bool japanese = false;
};
CDazuListSource ListSourceOf(const CDazuDataSet& set, int model, bool japanese);

// The Analyze list of the EL view.
std::vector<CDazuListEntry> ElItemList(const CDazuListSource& s);
// The code an EL view takes when its code is not in the list: 19 in modes 1 and 3, else 19
// with ModelNo not 0 and 0 with ModelNo 0.
int ElItemFallback(const CDazuListSource& s);
// The Analyze list of the light-distribution view (haveSets: the application holds a set).
std::vector<CDazuListEntry> AdItemList(const CDazuListSource& s, bool haveSets = true);
int AdItemFallback(const CDazuListSource& s);
// The cursor-information list: the twelve cursor items (shown by the graph parameter's
// information flags: peak counts, peak wavelength, peak FWHM, area, trough counts, trough
// wavelength, trough FWHM, wavelength at) and then the set's DAZU entries.
std::vector<CDazuListEntry> CursorItemList(const CDazuListSource& s, const int flags[8]);

// The combo-box texts of a list's shown entries and the selection of code in it: the
// number of shown entries before the matching one (the first, or with lastMatch the last);
// without a match index 0 and matched false.
struct CDazuListSelection {
  std::vector<std::string> texts;
  int index = 0;
  bool matched = false;
};
CDazuListSelection SelectInList(const std::vector<CDazuListEntry>& list, int code, bool lastMatch = false);
// The code of the shown entry at position; -1 outside the list.
int CodeAtPosition(const std::vector<CDazuListEntry>& list, int position);

}  // namespace orvex::colour
