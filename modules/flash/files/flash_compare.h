// The flash comparison: type "GTE", version "1.00". A comparison group carries kinds 10, 11,
// 12, 15, 16 and 100 to 105, n blocks each (n entries).
//
// Its data lines, after the framework's type, version and header lines, fields TAB
// separated (no TAB after the last): line 1 two empty fields and the entry names for every
// column (n names four times for Data, Reference, Emission and Dark, n for each file kind
// whose count is not 0, n for Result); line 2 the titles "Wavelength", "Calibration" and
// "%s%c%d" of "Data", "Reference", "Emission", "Dark", "File1" to "File6" (those whose count
// is not 0) and "Result" with '-' and the entry number; then one line per point: the x
// axis and the calibration as "%lf", then the values of kinds 10, 12, 15, 16, the file
// kinds and 11 for every entry, a missing block as an empty field.
//
// Reading takes the file kinds from the titles of line 2 (a file kind whose titles are not
// there keeps zeros), every field of P point lines; a line cut short, a value that is not
// a number or fewer lines than points refuse the file, which leaves the comparison as it
// was.
#pragma once

#include "framework/compare/compare_mng.h"

namespace orvex::flash {

// "%.6f" of value into out (room for 32 characters) computed exactly in integers (the exact
// decimal rounding, an exact half to even, as the C library's); null, writing nothing, for
// zero, values of 1e12 or more in size, values below 2^-67 in size and non-finite values,
// which the caller formats the library's way.
char* WriteFixed6(char* out, double value);

class CFlashCompareMng : public framework::CCompareMng {
 public:
  CFlashCompareMng() {
    type_ = "GTE";
    version_ = "1.00";
  }
  // The counts of kinds 10, 11, 12, 15, 16 and 100 to 105 become n.
  void SetGroupCounts(tagGROUPINFO* info, int n) const override;
  BOOL WriteData(framework::CCompareFile& f, const framework::CCompareSaveHeader& header,
                 const framework::CCompareSaveInfo& info) override;
  BOOL ReadData(framework::CCompareFile& f, framework::CCompareSaveHeader& header,
                const framework::CCompareSaveInfo& info) override;
};

}  // namespace orvex::flash
