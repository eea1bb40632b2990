// One window's DAZU data set without its windows: the sweep settings as typed, the run
// state, every point series (those the colour data file stores by their DazuSeries code in
// a CDazuDataSet, the others beside it) and the quantities computed over them. The
// control dialog (CIVILDlg) owns one and shows it; the run, the result windows and the
// files reach it through the dialog.
//
// Threads: the series and the counters are guarded by the series lock (lock()): the run's
// step and the loops write under it, the views and the files read under it (Snapshot).
// The quantity operations below do not lock themselves: their callers hold the lock (the
// step, the coefficient edits, RefreshAfterLoad take it). The run and stop flags are atomics.
// A series index outside the series reads 0 and writes nothing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "modules/colour/app/dazu_sets.h"
#include "modules/colour/app/settings.h"
#include "modules/dazu/set/aux_files.h"

namespace orvex::dazu {

using colour::CDazuDataSet;
using colour::DazuSeries;
using colour::tagCOLOR_RESULT;

// The series a data set keeps beside the file's.
enum ExtraSeries : int {
  kAngleDisp = 0,     // degree: angles of the displayed curves
  kDistLumDisp,       // the displayed light distribution
  kCorrSpectrum,      // the latest spectrum divided by the absorption correction
  kDistCurs1,         // light distribution of the cursor-1 value
  kDistCurs1Disp,
  kDistArea,  // light distribution of the area value
  kDistAreaDisp,
  kDistPhotonDisp,
  kDistEnergyDisp,
  kCurs1Value,  // counts
  kAreaValue,   // counts
  kLumEfficacy,  // lm/W
  kMeterItem18, kMeterItem17, kMeterItem7, kMeterItem5, kMeterItem2, kMeterItem6,
  kPhotonSum,  // photon-weighted window sum per point
  kCountSum,   // plain window sum per point
  kExtraSeriesCount
};

// The spectra of the window's data-pool group as the quantities read them. The module
// binds the window's group; tests feed their own.
class IDazuFrames {
 public:
  virtual ~IDazuFrames() = default;
  // The x axis and the sample block of a frame; false when there is none.
  virtual bool Spectrum(int frame, std::vector<double>& x, std::vector<double>& sample) = 0;
  // Replaces the sample block of a frame (the corrected spectrum); false when it cannot.
  virtual bool WriteSample(int frame, const std::vector<double>& sample) = 0;
  // The colour evaluation of a frame into result (its requests kept); false when it fails.
  virtual bool EvaluateColour(int frame, tagCOLOR_RESULT* result) = 0;
  // The x axis and sample block of a frame borrowed where they are kept (valid until the
  // frame is written again); false when the frames cannot lend them (then copied).
  virtual bool Borrow(int frame, std::span<const double>& x, std::span<const double>& sample) { return false; }
  // The elapsed time of a frame in s (the group's block values); false without one.
  virtual bool FrameTime(int frame, double* seconds) { return false; }
  // The frame the window's control reports as its latest; -1 without one.
  virtual int LatestFrame() = 0;
  // The last frame of the group; -1 without one.
  virtual int LastFrame() = 0;
  // The cursor-1 value and the area value of a frame over the window view's cursors and
  // level; false when the window has no such view.
  virtual bool CursorValues(int frame, double* cursor1, double* area) { return false; }
};

// Constants of the quantities.
constexpr double kCharge = 1.6022e-19;
constexpr double kPlanck = 6.626e-34;
constexpr double kLight = 2.998e8;
constexpr double kEfficacy = 683.0;
constexpr double kPi = 3.141592654;

// The unit of a reading item (0 to 20), by the measuring condition; nothing for another code.
std::optional<std::string> UnitLabelText(int code, int condition);
// Scales a reading in steps of 1000 (kind 2 watts, 1 amperes, else volts): the value in
// place, its unit text back.
std::string FormatWithUnit(double& value, int kind);
// A typed level into A or V: index 0 divides by 1e6, 1 by 1e3, others leave it.
void ScaleByUnitPrefix(double& value, int unitIndex);
// The entries of a unit list: "uA", "mA", "A" for kind 0, else "uV", "mV", "V".
std::vector<std::string> UnitComboEntries(int kind);

// Bin width of sample j of x (n samples): |x1 - x0| first, |x(n-1) - x(n-2)| last, else the
// mean of its two neighbours' distances.
inline double BinWidth(std::span<const double> x, size_t j) {
  const size_t n = x.size();
  if (n < 2) return 0.0;
  if (j == 0) return x[1] > x[0] ? x[1] - x[0] : x[0] - x[1];
  const double left = x[j] > x[j - 1] ? x[j] - x[j - 1] : x[j - 1] - x[j];
  if (j == n - 1) return left;
  const double right = x[j + 1] > x[j] ? x[j + 1] - x[j] : x[j] - x[j + 1];
  return (left + right) / 2.0;
}
// Over lo <= x <= hi: photon += w x s, count += s.
void WindowSums(std::span<const double> x, std::span<const double> s, double lo, double hi, double* photon,
                double* count);

class CDazuData {
 public:
  CDazuData();
  CDazuData(const CDazuData&) = delete;
  CDazuData& operator=(const CDazuData&) = delete;

  // What the quantities read: the settings record and the window's spectra (either may be
  // null: the quantities are 0 then).
  void Bind(colour::CChromixSettingParam* settings, IDazuFrames* frames);
  colour::CChromixSettingParam* settings() const { return settings_; }
  IDazuFrames* frames() const { return frames_; }
  std::mutex& lock() const { return lock_; }

  // ---- Series ----
  std::vector<double>& S(DazuSeries code) { return set.series[code]; }
  const std::vector<double>& S(DazuSeries code) const { return set.series[code]; }
  std::vector<double>& X(ExtraSeries code) { return extra[code]; }
  const std::vector<double>& X(ExtraSeries code) const { return extra[code]; }
  static double At(const std::vector<double>& s, int i) {
    return i >= 0 && static_cast<size_t>(i) < s.size() ? s[static_cast<size_t>(i)] : 0.0;
  }
  // Sets element i, appending when i is the size; nothing beyond.
  static void Put(std::vector<double>& s, int i, double v);
  static bool Has(const std::vector<double>& s, int i) { return i >= 0 && static_cast<size_t>(i) < s.size(); }
  // Every series empty, the point counter 0.
  void ClearSeries();
  // The series an LED-mode start (or LED-mode monitoring) fills, empty; the lock held.
  void ClearLedSeries();

  // ---- The file members (snapshot under the lock) ----
  // The CDazuDataSet of the set: the file members from the dialog's values.
  CDazuDataSet Snapshot() const;
  // Takes a loaded file's members (not the measuring flag).
  void Load(const CDazuDataSet& members);

  // ---- Quantities (callers hold the lock) ----
  double LumCoeff() const;
  // The colour request of the chromaticity system; false for a system other than 0 or 1.
  bool PrepareColourRequest(tagCOLOR_RESULT* result) const;
  bool CalcFrameColor(tagCOLOR_RESULT* result, int frame);
  bool CalcLuminance(double* out, tagCOLOR_RESULT* result);
  double CalcLuminanceAt(int i);
  double CalcCurrentEff(double luminance) const;
  double CalcCurrentEffAt(int i);
  double CalcPowerEff(double value, int i) const;
  double CalcPowerEffAt(int i, double coefficient);
  double CalcCurrentEffFromPowerEff(double powerEfficiency) const;
  double IntegrateWattWindow();
  double CalcEQE(double luminousValue, int i, double coefficient);
  double NormalizeDistribution(double* reference, int* done, std::vector<double>& disp, std::vector<double>& dist,
                               const std::vector<double>& values, int i) const;
  double NormalizeDistributionByMax(std::vector<double>& disp, std::vector<double>& dist,
                                    const std::vector<double>& values, int i) const;
  void BuildAngleCurves();
  void FindPeakAndWidth(const std::vector<double>& curve, double* peak, double* width) const;
  void UpdatePointValues(int i);
  // Point i takes a cursor-1 value and an area (as UpdatePointValues does with the values
  // of its frame).
  void TakePointValues(int i, double cursor1, double area);
  void CalcZeroAngleValues();
  int CalcAngularFlux();
  double GetUncalibratedValue() const;
  // One frame's luminance (its colour evaluated into result), window integral and EQE
  // from one read of its spectrum: as CalcLuminanceAt, IntegrateWattWindow (on this frame)
  // and CalcEQE. False when the frame has no spectrum (all three 0 then).
  struct FrameQuantities {
    double luminance = 0, integral = 0, eqe = 0;
  };
  bool CalcFrameQuantities(int frame, double luminousValue, double eqeCoefficient, tagCOLOR_RESULT* result,
                           FrameQuantities* out);
  // The latest frame's quantities for point i from one read of its spectrum: its colour
  // (into result) and luminance as CalcLuminance, with wantEqe the EQE of that luminance as
  // CalcEQE(luminance, i, 1) (frame i's), and the window integral as IntegrateWattWindow (each of the
  // corrected spectrum when the correction is in use). 0 without a spectrum (all 0), 1 with
  // its integral only (the colour not evaluated), 2 with all.
  int CalcLatestFrameQuantities(int i, bool wantEqe, tagCOLOR_RESULT* result, FrameQuantities* out);
  // The coefficient edits: every point again with the new coefficient.
  void ApplyEqeCoefficient(double coefficient);
  void ApplyPowerEffCoefficient(double coefficient);
  // A new run: every frame's spectrum is corrected afresh.
  void ResetCorrections() { corrected_.clear(); }
  // After a load: the stored spectra are taken as they were saved (not corrected again).
  void MarkAllCorrected(int frames);

  // ---- Auxiliary files ----
  // The exposure-time table from the working directory (m_expTable; its loaded flag).
  bool LoadExposureTable();
  // The time pattern of m_sPatternFile: 1 usable (m_pattern then holds it), 0 not.
  int ReadTimePattern();
  // The level list of a "Log Setting File" replaces m_aLevelList.
  void ReadLevelList(const std::string& file);

  // ---- The dialog's members (initial values as after construction) ----
  ExposureTable m_expTable;
  TimePattern m_pattern;
  CDazuDataSet set;
  std::array<std::vector<double>, kExtraSeriesCount> extra;
  std::array<std::vector<double>, 15> cri;  // R1 to R15 per point

  std::atomic<int> m_bOutputOn{0}, m_bSourceOpen{0}, m_bMonitoring{0}, m_bMeasuring{0}, m_bStop{0};
  std::atomic<int> m_bOutputLoop{0}, m_bClosed{0};
  double m_dCompliance = 0;
  double m_dEndLevel = 0, m_dStepLevel = 0, m_dStartLevel = 0;
  int m_nPoint = 0, m_nSweepPoints = 0;
  int m_nObserver = 2, m_nChromaSystem = 0;
  int m_nLogPoints = 0, m_bLevelsStored = 0;
  double m_dNextLevel = 0, m_dAngleNow = 0;
  int m_nZeroAngleIndex = 0, m_bDarkPending = 0;
  uint32_t m_dwLevelTick = 0;
  int m_bSampleOut = 0, m_bFromFile = 0, m_bStageReady = 0;
  int m_nIndex = 0;
  int m_bLuminousMenu = 0, m_bEqeMenu = 0, m_bAngularMenu = 0, m_bLedMenu = 0;
  int m_nMode = -1;
  double m_dCoefLuminance = 1.0, m_dCoefEnergy = 1.0, m_dCoefPhoton = 1.0;
  std::vector<std::string> m_aReading = std::vector<std::string>(18);
  int64_t m_tsElapsed = 0;
  std::string m_sStandardName;
  double m_dPeakAngle = -1.0, m_dHalfWidth = -1.0;
  double m_dPeakAngleCurs1 = -1.0, m_dHalfWidthCurs1 = -1.0;
  double m_dPeakAngleArea = -1.0, m_dHalfWidthArea = -1.0;
  double m_dMeasureScale = 1.0;
  std::vector<double> m_aLevelList;
  int m_bInitializing = 0;
  double m_dLmCoeff = 0, m_dCdCoeff = 0;
  int m_nIntervalSec = 0, m_nPulseUnit = 0;
  struct DistRef {
    double value = 0;
    int done = 0;
  };
  std::array<DistRef, 5> m_dDistRef{};  // luminance, CURS1, AREA, photon, energy
  std::array<double, 3> m_dSphereSum{}, m_dLambertSum{};  // luminance, photon, energy
  tagCOLOR_RESULT m_colorResult{};
  double m_dStandardCoeff = 1.0;
  int m_bInitPending = 1;
  double m_dEqeCoef = 0, m_dPowerEffCoef = 0;
  // The absorption correction: its spectrum and use flag.
  std::vector<double> m_aCorrection;
  int m_bUseCorrection = 0;

  // Bound to the controls.
  double m_dAreaCm2 = 1.0, m_dEndInput = 0, m_dMonitorInput = 0, m_dStartInput = 0, m_dStepInput = 0;
  double m_dStepCount = 0;
  int m_bReverse = 0;
  std::string m_sTemperature;
  int m_nMeasureTotal = 0;
  std::string m_sManualCurrent, m_sManualVoltage, m_sPatternFile;
  int m_nInterval = 0;
  int m_nSourceMode = -1, m_nStepUnit = -1, m_nStepMethod = -1, m_nMonitorUnit = -1, m_nStartUnit = -1,
      m_nEndUnit = -1;
  int m_bPatternFile = 0, m_bTimeBehavior = 0;
  int m_nRotationUnit = -1, m_nCondition = 0, m_nManualVoltageUnit = -1, m_nManualCurrentUnit = -1;
  int m_bDelayedStart = 0, m_nMultiCount = 0, m_bMultiMeasure = 0;
  double m_dPulseValue = 0;
  // 3553 (points), 3862, 3863, 3602, 3528 as typed.
  std::string m_sLogStep, m_sEqeCoef, m_sPowerEffCoef, m_sAllLightCoeff, m_sDeviceArea;
  // 3603, 3604 as typed: the energy and photon correction coefficients.
  std::string m_sEnergyCoeff, m_sPhotonCoeff;

 private:
  bool frameSpectrum(int frame, std::vector<double>& x, std::vector<double>& s);
  // The correction of a frame's spectrum (once per frame) and its colour; s corrected.
  bool frameColour(tagCOLOR_RESULT* result, int frame, std::span<const double> x, std::span<const double>& s);
  double integralOf(std::span<const double> x, std::span<const double> s);
  double eqeOf(std::span<const double> x, std::span<const double> s, double value, int i, double c);
  double powerDensity(int i) const;  // W/m2 of point i, 0 without it

  colour::CChromixSettingParam* settings_ = nullptr;
  IDazuFrames* frames_ = nullptr;
  mutable std::mutex lock_;
  std::vector<char> corrected_;  // per frame: its spectrum has been divided
};

}  // namespace orvex::dazu
