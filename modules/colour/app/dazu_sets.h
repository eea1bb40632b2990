// The DAZU extension as the colour application reaches it: one data set (control dialog,
// result window with its document and views) per measurement window, all sharing the set
// index. Lumivolt's DAZU layers implement it; the tests use a fake. Chromix has none.
//
// Threads: every call comes from the user-interface thread except the frame step
// (IsMeasuring .. TakeSpectrum), which runs on the device's worker thread; ProcessStep is
// called with the application's DAZU lock held.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "colorimetry.h"
#include "orvex/wintypes.h"

class QPainter;

namespace orvex::colour {

class CColourWindow;

// The point series of a data set, in the order the colour data file stores them (one
// value per measured point, angle or time). The alternative series are those the result
// views show in mode 1 with the alternative-series flag.
enum DazuSeries : int {
  kSeriesCurrentDensity = 0,  // mA/cm2
  kSeriesPlannedCurrent,      // planned levels of a current-source sweep (mA)
  kSeriesCurrent,             // mA
  kSeriesPlannedVoltage,      // planned levels of a voltage-source sweep (V)
  kSeriesVoltage,             // V
  kSeriesLuminance,           // cd/m2
  kSeriesCurrentEfficiency,   // cd/A
  kSeriesAltCurrentEfficiency,
  kSeriesCoeffPowerEfficiency,  // lm/W, recomputed from the power-efficiency coefficient
  kSeriesPowerEfficiency,       // lm/W
  kSeriesAltPowerEfficiency,
  kSeriesEqe,  // %
  kSeriesAltEqe,
  kSeriesDiffEqe,  // %
  kSeriesAltDiffEqe,
  kSeriesChromaX,
  kSeriesChromaY,
  kSeriesDominantWavelength,  // nm
  kSeriesExcitationPurity,    // %
  kSeriesDistTemperature,     // K
  kSeriesCct,                 // K
  kSeriesDuv,
  kSeriesRa,
  kSeriesTime,          // s
  kSeriesAngle,         // degree
  kSeriesDistribution,  // light distribution
  kSeriesPeakWavelength,  // nm
  kSeriesPeakWidth,       // nm
  kSeriesLuminous,        // flux, or intensity with luminousIntensity
  kSeriesRadiantFlux,       // W
  kSeriesRadiantIntensity,  // W/sr
  kSeriesElectricPower,     // W: current x voltage / 1000
  kSeriesDistributionPhoton,
  kSeriesDistributionEnergy,
  kDazuSeriesCount
};

// The axis ranges of one LED-mode panel.
struct CDazuPanelRange {
  int32_t fixedX = 0, fixedY = 0;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// One window's DAZU data set: the members its colour data file keeps (in the file's
// order), then those only the text results read. Unit indexes: 0 micro, 1 milli, 2 unit.
struct CDazuDataSet {
  int32_t plannedPoints = 0;
  int32_t voltageSource = 0;  // 1: the source drives a voltage, 0 a current
  int32_t measuredPoints = 0;
  int32_t menuLuminous = 0, menuEqe = 0, menuAngular = 0;  // the measurement menus' switches
  int32_t mode = 0;  // 0 current efficiency, 1 EQE, 2 angular distribution, 3 LED
  int32_t stepUnit = 0, logSpacing = 0, startUnit = 0, monitorUnit = 0, stopUnit = 0;
  double deviceArea = 1.0;  // cm2
  double stopLevel = 0, monitorLevel = 0, startLevel = 0, stepLevel = 0;
  int32_t interval = 0;  // s
  std::string temperature;
  int32_t patternFile = 0, timeBehaviour = 0, angleLevelUnit = 0;
  double luminanceCoeff = 0;
  std::array<int32_t, 20> graphItems{};  // x item and y item of graphs 1 to 10
  int32_t elGraph = 0;                   // 0 current density, 1 current, 2 voltage
  std::array<int32_t, 8> resultScales{};  // the result document's x and y scale of graphs 1-4
  int32_t reserved1 = 0, reserved2 = 0;
  int32_t alternativeSeries = 0;
  std::string ledCurrentText;
  int32_t ledCurrentUnit = 0;
  std::string ledVoltageText;
  int32_t ledVoltageUnit = 0;
  int32_t delayedStart = 0, luminousIntensity = 0;
  std::string standardCoeffName;
  std::array<int32_t, 22> ledGraph{};  // LEDGraph1 to LEDGraph22
  std::array<CDazuPanelRange, 2> ledSpectrumRange{}, ledXyRange{};
  int32_t chromaStandard = 0;
  std::array<double, 8> chromaCorners{};  // x, y of corners 1 to 4
  std::string conditionName;              // the measurement condition
  int32_t lambertianCircle = 0, viewAngleShown = 0, tiltShown = 0;
  // Title, product number, product name, date, measurer, place, remarks.
  std::array<std::string, 7> measureConditionTexts;
  std::array<double, 16> ledJudge{};  // standard value and tolerance of eight items
  double energizingTime = 0;
  std::array<std::vector<double>, kDazuSeriesCount> series;
  std::vector<std::string> readingTexts = std::vector<std::string>(18);
  tagCOLOR_RESULT colour{};
  // View angle and tilt: plain, cursor 1, area; -1.0 for a value not measured.
  std::array<double, 6> viewAngleTilt{-1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
  double energyCoeff = 0, photonCoeff = 0, eqeCoeff = 0, powerCoeff = 0;
  double logStepLevel = 0;  // the level typed in the log-step field

  // Not in the file: read by the text results and the views.
  std::string editLogStep, editEqeCoeff, editPowerCoeff, editAllLightCoeff, editDeviceArea;  // 3553 3862 3863 3602 3528
  std::string patternFilePath;
  int32_t measureCount = 0, multiMeasure = 0, reducedItems = 0, measuring = 0;
  std::vector<double> absorptionFactors;  // one per wavelength point (mode 1)
  std::vector<double> distributionCursor1, distributionArea;  // not stored
};

// The range analysis of one stored spectrum: its point, the value at cursor 1 and the area.
struct CDazuPointAnalysis {
  int point = 0;
  double cursor1 = 0, area = 0;
};

class IDazuSets {
 public:
  virtual ~IDazuSets() = default;
  virtual int Count() = 0;
  // Window creation: the set's dialog (mode 1 for a loaded file) from the language's template.
  virtual bool CreateSet(int index, int mode, int dialogTemplate, HWND parent) = 0;
  virtual void AttachFrame(int index, CColourWindow* frame) = 0;
  virtual void SetTitle(int index, const std::string& title, const std::string& condition) = 0;
  virtual int DialogWidth(int index) = 0;
  virtual void MoveDialog(int index, int x, int y) = 0;
  virtual void OpenResultWindow(int index, int mode) = 0;
  // Closing: one set, or every set (dialogs and documents deleted, lists emptied).
  virtual void CloseSet(int index) = 0;
  virtual void DeleteAll() = 0;
  // Settings: the first set's controls into the settings and the two window rectangles.
  virtual void StoreControlsToSettings(int index) = 0;
  virtual RECT ResultWindowRect(int index) = 0;
  virtual RECT DialogRect(int index) = 0;
  virtual bool FromFile(int index) = 0;
  // After a data file was loaded into the set.
  virtual void RefreshAfterLoad(int index, const std::string& title) = 0;
  virtual int Print(int index, QPainter* painter, const RECT& page) = 0;
  // The set's views refresh (the polar entries changed).
  virtual void UpdateViews(int index) = 0;
  // The axes of the EL and light-distribution kinds.
  virtual int SourceMode(int index) = 0;
  virtual int Mode(int index) = 0;
  virtual int ELItem(int index) = 0;
  virtual int Condition(int index) = 0;
  // The frame step of the first set.
  virtual bool IsMeasuring(int index) = 0;
  virtual double StageAngle(int index) = 0;
  virtual void ProcessStep(int index) = 0;
  virtual bool IsMonitoring(int index) = 0;
  virtual void UpdateMonitorValues(int index) = 0;
  virtual void ResetMonitorPoint(int index) = 0;
  virtual bool AbsorptionWaiting(int index) = 0;
  virtual void TakeSpectrum(int index, int group, int frame) = 0;
  // The window's measurement ended while the set's run was still measuring (the host's
  // Stop): the run stops as the dialog's Stop does, its output off (user-interface thread).
  virtual void RunInterrupted(int index) {}

  // ---- The data set's members (colour data file, text results, EL and light-distribution
  // item lists). A set that does not exist answers null / false and is never touched.
  virtual const CDazuDataSet* DataSet(int index) { return nullptr; }
  // A loaded file: the set takes the members, clears its measuring flag, refills its
  // measure items from its menu switches and mode and shows its members in its controls.
  virtual bool LoadDataSet(int index, const CDazuDataSet& members) { return false; }
  // Re-evaluation from the stored spectra of a set that is not measuring: each analysis
  // gives its point the cursor-1 value and the area (and their light distributions), then
  // the angle curves are built again. False when the set does not exist or measures.
  virtual bool Reevaluate(int index, const std::vector<CDazuPointAnalysis>& points) { return false; }

  // ---- The set's result view (its result document's first view); answers for a set
  // without a view: false, 0 and empty.
  virtual bool HasResultView(int index) { return false; }
  // x-axis kind of a graph's x item; series code of its y item over that kind (graph 1
  // asks with firstAxis).
  virtual int XAxisKind(int index, int xItem) { return 0; }
  virtual int YSeriesCode(int index, int yItem, int xKind, bool firstAxis) { return 0; }
  virtual std::string XAxisTitle(int index, int kind) { return {}; }
  virtual std::string YAxisTitle(int index, int code) { return {}; }
  virtual int CurveCount(int index, int kind, int code) { return 0; }
  virtual std::vector<double> XData(int index, int kind) { return {}; }
  // One entry per curve, null for a curve without data; valid while the set is unchanged.
  virtual std::vector<const std::vector<double>*> YData(int index, int kind, int code) { return {}; }
  // The LED-mode result table: a column's title (ending in its own TAB) and a cell's text.
  virtual std::string ColumnTitle(int index, int code) { return {}; }
  virtual std::string CellText(int index, int code, int point) { return {}; }
  // A part of the table at once: each code's title and the cells of the points first to
  // first + rows - 1 (cells[i][k] is code k's of point first + i). A set with a view reads
  // one copy of its data for all of them; this form asks ColumnTitle and CellText one by one.
  struct LedTable {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> cells;
  };
  virtual LedTable LedTableTexts(int index, const std::vector<int>& codes, int first, int rows) {
    LedTable t;
    for (int code : codes) t.titles.push_back(ColumnTitle(index, code));
    for (int point = first; point < first + rows; ++point) {
      std::vector<std::string>& row = t.cells.emplace_back();
      for (int code : codes) row.push_back(CellText(index, code, point));
    }
    return t;
  }
};

// Set index of sets: null without the sets or for an index outside them.
inline const CDazuDataSet* DataSetAt(IDazuSets* sets, int index) {
  return sets && index >= 0 && index < sets->Count() ? sets->DataSet(index) : nullptr;
}

}  // namespace orvex::colour
