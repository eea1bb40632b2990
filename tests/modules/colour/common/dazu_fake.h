// A test DAZU extension: data sets held in memory and a result view over their series
// (graph x items name the x kind, y items the series code). The sweep factory fills a set
// with a three-point sweep of every quantity, one short series among them.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "modules/colour/app/dazu_sets.h"

namespace orvex::test {

using colour::CDazuDataSet;

// Set numbers are plain indices into the sets vector, and a number out of range gets an empty,
// null, false or zero answer rather than a read past the end. The x and y items pass through
// unchanged as kind and code, so a test picks a graph's data directly through graphItems.
class FakeDazuSets : public colour::IDazuSets {
 public:
  // DataSet and YData hand out pointers into this vector, so adding a set can move the storage and
  // leave earlier pointers dangling.
  std::vector<CDazuDataSet> sets;
  // Has to stay as long as sets: HasResultView checks the index against sets alone and then reads
  // here, so add through Add or push to both.
  std::vector<bool> views;  // per set: has a result view
  std::vector<double> wavelengths = {400.0, 550.0, 700.0};
  std::vector<std::vector<double>> spectra;  // the view's EL spectra (kind 2, code -1)
  // Counts successful loads only; a load refused for its index leaves it as it was, which lets a
  // test prove that no set was touched.
  int loads = 0;

  // Returns the new set's number: the first call gives 0, the second 1.
  int Add(const CDazuDataSet& d, bool view = true) {
    sets.push_back(d);
    views.push_back(view);
    return static_cast<int>(sets.size()) - 1;
  }
  // The negative check comes first because -1 cast to size_t would become a huge index.
  bool valid(int i) const { return i >= 0 && i < static_cast<int>(sets.size()); }

  int Count() override { return static_cast<int>(sets.size()); }
  const CDazuDataSet* DataSet(int i) override { return valid(i) ? &sets[static_cast<size_t>(i)] : nullptr; }
  // Assigns the whole set, so members the caller left at their defaults overwrite what was held. A
  // pointer taken earlier from DataSet stays good and sees the new values.
  bool LoadDataSet(int i, const CDazuDataSet& d) override {
    if (!valid(i)) return false;
    sets[static_cast<size_t>(i)] = d;
    ++loads;
    return true;
  }
  bool HasResultView(int i) override { return valid(i) && views[static_cast<size_t>(i)]; }
  int XAxisKind(int, int xItem) override { return xItem; }
  int YSeriesCode(int, int yItem, int, bool) override { return yItem; }
  std::string XAxisTitle(int, int kind) override {
    static const char* t[] = {"Current density [mA/cm2]", "Current [mA]", "WaveLength [nm]", "Voltage [V]",
                              "Time [s]", "Angle [degree]"};
    // The titles follow the kind numbers of the switch in XData, so a new kind needs an entry in
    // both and a higher bound here.
    return kind >= 0 && kind < 6 ? t[kind] : "X";
  }
  std::string YAxisTitle(int, int code) override {
    static const std::map<int, std::string> t = {{0, "Luminance [cd/m2]"}, {1, "Voltage [V]"},
                                                 {2, "Current efficiency [cd/A]"}, {3, "x,y"},
                                                 {9, "CCT [K]"}, {11, "CRI"}, {13, "EQE [%]"},
                                                 {16, "Light distribution"}, {19, "Luminous Flux [lm]"},
                                                 {30, "No data"}};
    auto it = t.find(code);
    // A code without a title still gets a distinct one: code 7 gives "Y7".
    return it == t.end() ? "Y" + std::to_string(code) : it->second;
  }
  // The counts match the size of what YData returns for a valid set: two for the x and y
  // chromaticity pair, one per spectrum for -1, else one, even for a code whose curve has no data.
  int CurveCount(int i, int, int code) override {
    if (code == 3) return 2;
    if (code == -1) return static_cast<int>(spectra.size());
    return valid(i) ? 1 : 0;
  }
  // Returns a copy, unlike YData, so the result outlives changes to the set.
  std::vector<double> XData(int i, int kind) override {
    if (!valid(i)) return {};
    const auto& s = sets[static_cast<size_t>(i)].series;
    switch (kind) {
      case 0: return s[colour::kSeriesCurrentDensity];
      case 1: return s[colour::kSeriesCurrent];
      case 2: return wavelengths;
      case 3: return s[colour::kSeriesVoltage];
      case 4: return s[colour::kSeriesTime];
      case 5: return s[colour::kSeriesAngle];
    }
    return {};
  }
  // The pointers are borrowed from sets or spectra and hold only while those vectors are not
  // resized.
  std::vector<const std::vector<double>*> YData(int i, int, int code) override {
    if (!valid(i)) return {};
    const auto& s = sets[static_cast<size_t>(i)].series;
    if (code == 3) return {&s[colour::kSeriesChromaX], &s[colour::kSeriesChromaY]};
    if (code == -1) {
      std::vector<const std::vector<double>*> out;
      // The loop variable must be a reference: the address of a copy would dangle after each pass.
      for (const auto& v : spectra) out.push_back(&v);
      return out;
    }
    static const std::map<int, int> rows = {{0, colour::kSeriesLuminance}, {1, colour::kSeriesVoltage},
                                            {2, colour::kSeriesCurrentEfficiency}, {9, colour::kSeriesCct},
                                            {11, colour::kSeriesRa}, {13, colour::kSeriesEqe},
                                            {16, colour::kSeriesDistribution}, {19, colour::kSeriesLuminous}};
    auto it = rows.find(code);
    // Code 30 of the sweep's graph 7 ends here: one curve is announced but its pointer is null, so
    // a caller must test it before reading.
    if (it == rows.end()) return {nullptr};  // a curve without data
    return {&s[static_cast<size_t>(it->second)]};
  }
  // Item 21 ("---") has no column, as the result texts give it.
  std::string ColumnTitle(int, int code) override { return code == 21 ? std::string() : "Col" + std::to_string(code) + "\t"; }
  // Code 4 fills two columns with one tab-separated text; other cells name their own place, so
  // code 9 at point 2 reads "9.2".
  std::string CellText(int, int code, int point) override {
    if (code == 4) return point == 0 ? "0.312\t0.329" : "0.450\t0.410";
    char t[32];
    std::snprintf(t, sizeof t, "%d.%d", code, point);
    return t;
  }

  // The rest of the extension: not used by these tests.
  bool CreateSet(int, int, int, HWND) override { return false; }
  void AttachFrame(int, colour::CColourWindow*) override {}
  void SetTitle(int, const std::string&, const std::string&) override {}
  int DialogWidth(int) override { return 0; }
  void MoveDialog(int, int, int) override {}
  void OpenResultWindow(int, int) override {}
  void CloseSet(int) override {}
  // Both lists are cleared together to keep their lengths equal; spectra, wavelengths and the load
  // count survive.
  void DeleteAll() override { sets.clear(); views.clear(); }
  void StoreControlsToSettings(int) override {}
  RECT ResultWindowRect(int) override { return RECT{0, 0, 0, 0}; }
  RECT DialogRect(int) override { return RECT{0, 0, 0, 0}; }
  bool FromFile(int) override { return false; }
  void RefreshAfterLoad(int, const std::string&) override {}
  int Print(int, QPainter*, const RECT&) override { return 0; }
  void UpdateViews(int) override {}
  int SourceMode(int i) override { return valid(i) ? sets[static_cast<size_t>(i)].voltageSource : 0; }
  int Mode(int i) override { return valid(i) ? sets[static_cast<size_t>(i)].mode : 0; }
  int ELItem(int) override { return 0; }
  int Condition(int) override { return 0; }
  // A fixed answer: the set's own measuring member has no influence here.
  bool IsMeasuring(int) override { return false; }
  double StageAngle(int) override { return 0; }
  void ProcessStep(int) override {}
  bool IsMonitoring(int) override { return false; }
  void UpdateMonitorValues(int) override {}
  void ResetMonitorPoint(int) override {}
  bool AbsorptionWaiting(int) override { return false; }
  void TakeSpectrum(int, int, int) override {}
};

// A three-point sweep in a mode with every member set; the CRI series is one value short.
inline CDazuDataSet MakeSweep(int mode) {
  CDazuDataSet d;
  d.plannedPoints = 3;
  d.voltageSource = mode == 1 ? 1 : 0;
  d.measuredPoints = 3;
  d.menuLuminous = 1;
  d.menuEqe = 1;
  d.menuAngular = mode == 2;
  d.mode = mode;
  d.stepUnit = 1;
  d.logSpacing = 0;
  d.startUnit = 1;
  d.monitorUnit = 0;
  d.stopUnit = 2;
  d.deviceArea = 0.04;
  // Outside mode 2 the levels agree with the three planned points: 0.5, 1.5 and 2.5 in steps of
  // 1.0.
  d.stopLevel = mode == 2 ? 80.0 : 2.5;
  d.monitorLevel = 0.125;
  d.startLevel = mode == 2 ? -80.0 : 0.5;
  d.stepLevel = mode == 2 ? 10.0 : 1.0;
  d.interval = 5;
  d.temperature = "25 C";
  d.timeBehaviour = 0;
  d.angleLevelUnit = 1;
  d.luminanceCoeff = 1.125;
  // Graphs: (x kind, y code) for graphs 1 to 10.
  const int graphs[20] = {0, 0, 0, 2, 3, 0, 0, 3, 3, 13, 0, 11, 0, 30, 3, 9, 0, 19, 3, 1};
  // Graph n takes entries 2n-2 and 2n-1: graph 5 reads entries 8 and 9, which are 3 and 13, EQE
  // over voltage.
  for (int i = 0; i < 20; ++i) d.graphItems[static_cast<size_t>(i)] = graphs[i];
  d.elGraph = 1;
  for (int i = 0; i < 8; ++i) d.resultScales[static_cast<size_t>(i)] = i % 3;
  d.reserved1 = 7;
  d.reserved2 = -7;
  // Switched on by default, so a test that wants the normal efficiency series in modes other than
  // 0 has to clear it.
  d.alternativeSeries = 1;
  d.ledCurrentText = "20.0";
  d.ledCurrentUnit = 1;
  d.ledVoltageText = "3.0";
  d.ledVoltageUnit = 2;
  d.delayedStart = 1;
  d.luminousIntensity = 0;
  d.standardCoeffName = "Std LED A";
  // Each slot holds its own index, so a shifted or dropped entry shows in a comparison.
  for (int i = 0; i < 22; ++i) d.ledGraph[static_cast<size_t>(i)] = i;
  d.ledSpectrumRange[0] = {1, 0, 380, 780, 0, 1e4};
  d.ledSpectrumRange[1] = {0, 1, 400, 700, -1, 2};
  d.chromaStandard = 1;
  d.chromaCorners = {0.30, 0.31, 0.32, 0.31, 0.32, 0.33, 0.30, 0.33};
  d.ledXyRange[0] = {1, 1, 0, 0.8, 0, 0.9};
  d.ledXyRange[1] = {0, 0, 0.1, 0.7, 0.2, 0.6};
  // The save test searches the text results for this name to tell the two windows' sets apart.
  d.conditionName = "Condition A";
  d.lambertianCircle = 1;
  d.viewAngleShown = 1;
  d.tiltShown = 1;
  d.measureConditionTexts = {"Title", "P-100", "Green OLED", "2026/12/17", "K. Ito", "Lab 2", "none"};
  for (int i = 0; i < 16; ++i) d.ledJudge[static_cast<size_t>(i)] = 0.5 * i;
  d.energizingTime = 2.5;
  auto& s = d.series;
  // These agree with the current and the device area: 0.5 mA/cm2 times 0.04 cm2 is 0.02 mA. The
  // damaged-section test finds this series by a count of 3 followed by 0.5, so keep the length and
  // the first value.
  s[colour::kSeriesCurrentDensity] = {0.5, 1.25, 2.5};
  s[colour::kSeriesPlannedCurrent] = {0.02, 0.05, 0.1};
  s[colour::kSeriesCurrent] = {0.02, 0.05, 0.1};
  // Left empty on purpose of the load test, which expects an empty series to come back empty.
  s[colour::kSeriesPlannedVoltage] = {};
  s[colour::kSeriesVoltage] = {3.125, 3.5, 4.0625};
  s[colour::kSeriesLuminance] = {105.5, 260.25, 512.0};
  // Luminance over current density: 105.5 cd/m2 at 0.5 mA/cm2, which is 5 A/m2, gives 21.1 cd/A.
  s[colour::kSeriesCurrentEfficiency] = {21.1, 20.82, 20.48};
  // Shorter than measuredPoints, like several series below, so readers must go by each series' own
  // length.
  s[colour::kSeriesAltCurrentEfficiency] = {21.0, 20.8};
  s[colour::kSeriesCoeffPowerEfficiency] = {18.5, 17.25, 15.0};
  s[colour::kSeriesPowerEfficiency] = {19.5, 18.25, 16.0};
  s[colour::kSeriesAltPowerEfficiency] = {19.0};
  s[colour::kSeriesEqe] = {5.5, 5.375, 5.25};
  s[colour::kSeriesAltEqe] = {};
  s[colour::kSeriesDiffEqe] = {5.75, 5.0, 4.5};
  s[colour::kSeriesAltDiffEqe] = {};
  s[colour::kSeriesChromaX] = {0.3127, 0.3131, 0.3135};
  s[colour::kSeriesChromaY] = {0.329, 0.3293, 0.3301};
  s[colour::kSeriesDominantWavelength] = {520.5, 521.0, 521.5};
  s[colour::kSeriesExcitationPurity] = {12.5, 12.75, 13.0};
  s[colour::kSeriesDistTemperature] = {6504.0, 6490.0, 6470.0};
  s[colour::kSeriesCct] = {6504.0, 6480.0, 6455.0};
  s[colour::kSeriesDuv] = {0.0032, 0.0031, -2.5e-05};
  s[colour::kSeriesRa] = {82.5, 83.0};  // one value short
  // Time is filled in mode 0 only, and angle and the distributions in mode 2 only; elsewhere they
  // are empty and a graph over them has no points.
  s[colour::kSeriesTime] = mode == 0 ? std::vector<double>{0, 5, 10} : std::vector<double>{};
  s[colour::kSeriesAngle] = mode == 2 ? std::vector<double>{-80, 0, 80} : std::vector<double>{};
  s[colour::kSeriesDistribution] = mode == 2 ? std::vector<double>{0.17, 1.0, 0.17} : std::vector<double>{};
  s[colour::kSeriesPeakWavelength] = {521.0, 521.5, 522.0};
  s[colour::kSeriesPeakWidth] = {31.5, 32.0, 32.5};
  s[colour::kSeriesLuminous] = {0.0125, 0.031, 0.0625};
  s[colour::kSeriesRadiantFlux] = {1.5e-05, 3.5e-05, 7.25e-05};
  s[colour::kSeriesRadiantIntensity] = {4.5e-06, 1.1e-05};
  // Voltage times current in watts: 3.125 V at 0.02 mA is 6.25e-05 W.
  s[colour::kSeriesElectricPower] = {6.25e-05, 0.000175, 0.00040625};
  s[colour::kSeriesDistributionPhoton] = mode == 2 ? std::vector<double>{0.2, 1.0, 0.2} : std::vector<double>{};
  s[colour::kSeriesDistributionEnergy] = mode == 2 ? std::vector<double>{0.25, 1.0, 0.25} : std::vector<double>{};
  // The damaged-section test locates these texts by the count 18 followed by "R0=1.0E+00", so the
  // first text must keep this form.
  for (size_t i = 0; i < d.readingTexts.size(); ++i) d.readingTexts[i] = "R" + std::to_string(i) + "=1.0E+00";
  d.readingTexts[3] = "-1.0";
  d.colour.measType = 1;
  d.colour.observer = 2;
  d.colour.X = 95.047;
  d.colour.Y = 100.0;
  d.colour.Z = 108.883;
  d.viewAngleTilt = {120.5, 2.25, -1.0, 1.5, 118.0, -1.0};
  d.energyCoeff = 1.5;
  d.photonCoeff = 2.5;
  d.eqeCoeff = 0.875;
  d.powerCoeff = 1.0625;
  // The version test expects exactly this value from a version 14 section and the target's old one
  // from earlier versions.
  d.logStepLevel = 0.25;
  d.editLogStep = "10";
  d.editEqeCoeff = "0.875";
  // The edit text is a separate member rounded to three decimals, so it does not equal powerCoeff,
  // which is 1.0625.
  d.editPowerCoeff = "1.063";
  d.editAllLightCoeff = "2.000";
  d.editDeviceArea = "0.04";
  d.patternFilePath = "/data/pattern.txt";
  d.measureCount = 4;
  d.multiMeasure = 0;
  d.absorptionFactors = mode == 1 ? std::vector<double>{1.01, 1.02, 1.03} : std::vector<double>{};
  // Must follow the loop that copies the graph table, which would otherwise overwrite it. Only
  // mode 2 fills the angle and distribution series this graph needs.
  if (mode == 2) {
    d.graphItems[0] = 5;  // graph 1: the light distribution over the angle
    d.graphItems[1] = 16;
  }
  return d;
}

}  // namespace orvex::test
