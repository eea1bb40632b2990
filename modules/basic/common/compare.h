// The comparison managers of the three modules and the data sections of their ".cmp" files
// (after the type word, the version "1.00" and the header line):
// - "ABS": a names line of 2 + 5n fields (two empty, then the n names four times each
//   followed by a TAB and once more TAB-separated), a titles line ("Wavelength",
//   "Calibration", Data-k, Reference-k, Transmittance-k, Absorption-k, Absorbance-k) and
//   one line per point (x axis, calibration, then the values of the kinds 10, 12, 11, 13
//   and 14); no line ends with a TAB;
// - "REF": the framework's spectrum section (kinds 10, 12 and 11, every title and value
//   TAB-ended);
// - "STD": a names line of 1 + n fields, a titles line (Wavelength, Data-k) and one line
//   per point (x axis and the n values of kind 10); no line ends with a TAB.
// Used on the user-interface thread only, like every comparison manager.
#pragma once

#include <string>
#include <vector>

#include "framework/compare/compare_mng.h"
#include "modules/basic/common/profile.h"

namespace orvex::basic {

// TAB-separated fields of a line, empty ones kept.
std::vector<std::string> SplitFields(const std::string& line);

class CAbsCompareMng : public framework::CCompareMng {
 public:
  CAbsCompareMng();
  ~CAbsCompareMng() override;
  BOOL WriteData(framework::CCompareFile& f, const framework::CCompareSaveHeader& header,
                 const framework::CCompareSaveInfo& info) override;
  BOOL ReadData(framework::CCompareFile& f, framework::CCompareSaveHeader& header,
                const framework::CCompareSaveInfo& info) override;
  // Kinds 10 to 14, n blocks each.
  void SetGroupCounts(tagGROUPINFO* info, int n) const override;
};

class CRefCompareMng : public framework::CCompareMng {
 public:
  CRefCompareMng();
  BOOL WriteData(framework::CCompareFile& f, const framework::CCompareSaveHeader& header,
                 const framework::CCompareSaveInfo& info) override;
  BOOL ReadData(framework::CCompareFile& f, framework::CCompareSaveHeader& header,
                const framework::CCompareSaveInfo& info) override;
  // Kinds 10, 11 and 12.
  void SetGroupCounts(tagGROUPINFO* info, int n) const override;
};

class CStdCompareMng : public framework::CCompareMng {
 public:
  CStdCompareMng();
  BOOL WriteData(framework::CCompareFile& f, const framework::CCompareSaveHeader& header,
                 const framework::CCompareSaveInfo& info) override;
  BOOL ReadData(framework::CCompareFile& f, framework::CCompareSaveHeader& header,
                const framework::CCompareSaveInfo& info) override;
};

}  // namespace orvex::basic
