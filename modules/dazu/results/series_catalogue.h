// The series catalogue of a DAZU result view: x items become x kinds, x kinds and y items
// become y codes, and every kind and code has its data, counts, titles, curve count and
// colours. It reads a copy of one data set (CSeriesSource), taken under the set's lock,
// so the run may go on writing while a view draws or a text result is written.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "modules/dazu/set/dazu_data.h"

namespace orvex::dazu {

// One entry of a Y list: its y code and the Japanese id of its text.
struct CYListItem {
  int code;
  int textId;
};

// What the Y and X lists depend on.
struct CListConditions {
  int modelNo = 0;
  int mode = 0;
  int condition = 0;
  int chromaSystem = 0;
};

// The Y list a graph offers for an X type (0 to 6; any other counts as angle); the five
// light distributions lead the angle list when graph1 is set.
std::vector<CYListItem> BuildYList(const CListConditions& c, int xType, bool graph1);
// The X list's text ids by ModelNo and mode.
std::vector<int> BuildXList(const CListConditions& c);
// The X type of an X list index (the graph settings dialog's rule); 0 outside the list.
int XItemType(int modelNo, int xItem);

// One data set as the catalogue reads it, copied under the set's lock.
struct CSeriesSource {
  bool valid = false;
  int mode = 0, chromaSystem = 0, condition = 0, sourceMode = 0, multiMeasure = 0, fromFile = 0;
  int point = 0, measuring = 0, timeBehavior = 0, absorption = 0;
  int modelNo = 0, divByCos = 0, lambertianLumen = 0;
  std::array<std::vector<double>, colour::kDazuSeriesCount> series;
  std::array<std::vector<double>, kExtraSeriesCount> extra;
  std::array<double, 16> ledJudge{};
  std::array<int32_t, 20> graphItems{};
  double peakAngle = -1, halfWidth = -1, peakAngleCurs1 = -1, halfWidthCurs1 = -1, peakAngleArea = -1,
         halfWidthArea = -1;
  // The group's x axis and sample spectra (taken with the spectra).
  std::vector<double> wavelength;
  std::vector<std::vector<double>> spectra;
  int spectraCount = 0;  // the stored spectra of the window
  // The LED-mode texts: R1 to R15 per point, the latest colour result and power-meter
  // reading texts, the monitoring flag, the effective-power choice and the standards.
  std::array<std::vector<double>, 15> cri;
  colour::tagCOLOR_RESULT latest{};
  std::vector<std::string> readings = std::vector<std::string>(18);
  int monitoring = 0, wattMeasure = 0, alternative = 0;
  std::array<int32_t, 8> standardChk{};
  int colourStandard = 0;
  std::array<double, 4> cornerX{}, cornerY{};
};

// Copies a data set (under its lock); the spectra too when withSpectra.
CSeriesSource TakeSource(CDazuData& data, bool withSpectra);

class CSeriesCatalogue {
 public:
  virtual ~CSeriesCatalogue() = default;
  // Where the data sets come from: null for an index without a set.
  using Lookup = std::function<CDazuData*(int index)>;
  void SetLookup(Lookup lookup) { lookup_ = std::move(lookup); }
  void SetJapanese(bool japanese) { japanese_ = japanese; }
  bool japanese() const { return japanese_; }

  // Selects the data set and copies it; false when there is none (the accessors then
  // answer nothing).
  bool SetDataIndex(int index);
  int dataIndex() const { return m_nIndex; }
  // Copies the selected set again (the spectra too when asked).
  bool Refresh(bool withSpectra);
  const CSeriesSource& source() const { return src_; }

  int GetXAxisKind(int xItem) const;
  int GetYSeriesCode(int yItem, int xKind, bool graph1) const;
  const double* GetXData(int xKind) const;
  int GetXCount(int xKind) const;
  // One pointer per curve into the copy (valid until the next copy); false for a code
  // outside the tables (out untouched).
  bool GetYData(int code, std::vector<const double*>& out) const;
  int GetYCount(int code) const;
  int GetCurveCount(int xKind, int code) const;
  void GetXAxisTitle(int xKind, std::string* out) const;
  void GetYAxisTitle(int code, std::string* out) const;
  void GetGraphTitle(int code, std::string* out, int xKind) const;
  void GetCurveColors(int code, COLORREF out[2]) const;
  BOOL IsWithinStandard(int item, double value) const;

  // The series of an x kind and of a y code (null for none).
  const std::vector<double>* XSeries(int xKind) const;
  const std::vector<double>* YSeries(int code) const;
  // The list conditions of the selected set.
  CListConditions Conditions() const;

 protected:
  int xNameId(int xKind) const;
  int yNameId(int code) const;
  int m_nIndex = -1;
  CSeriesSource src_;
  Lookup lookup_;
  bool japanese_ = false;
};

// The ten curve colours and a code's pair.
COLORREF CurveColor(int i);
bool IsLightDistributionCode(int code);

}  // namespace orvex::dazu
