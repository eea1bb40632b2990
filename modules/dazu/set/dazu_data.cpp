/*
 * Holds the measured series of one data set and turns spectra and electrical readings into
 * luminance, efficiencies, external quantum efficiency and angular distributions. Spectra come
 * from the bound IDazuFrames, pass through frameColour, which applies the absorption correction
 * once per frame, and are then integrated with the coefficients that Bind derives from the
 * settings. Results are mostly stored through Put at the index of their point, so points have to
 * arrive in order. Bind has to come before the calculations, which otherwise give 0 or false for
 * lack of frames or settings. Snapshot and Load take the series lock themselves; the calculations
 * do not, and leave that to their caller.
 */
#include "dazu_data.h"

#include <algorithm>
#include <cmath>

#include "colour_tables.h"
#include "framework/numeric/spectrum.h"

namespace orvex::dazu {

using colour::CChromixSettingParam;

// ---- Helpers ----

std::optional<std::string> UnitLabelText(int code, int condition) {
  // Codes 3 and 4 depend on the condition: 0 gives the total quantities W and lm, another value
  // the quantities per solid angle, W/sr and cd.
  switch (code) {
    case 0: case 17: return std::string("V");
    case 1: case 18: return std::string("A");
    case 2: return std::string("W");
    case 3: return std::string(condition != 0 ? "W/sr" : "W");
    case 4: return std::string(condition != 0 ? "cd" : "lm");
    case 5: return std::string("VA");
    case 6: return std::string("var");
    case 7: return std::string("PF");
    case 8: return std::string("deg");
    case 9: return std::string("VHz");
    case 10: return std::string("AHz");
    case 11: return std::string("Wh");
    case 12: return std::string("Wh+");
    case 13: return std::string("Wh-");
    case 14: return std::string("Ah");
    case 15: return std::string("Ah+");
    case 16: return std::string("Ah-");
    case 19: return std::string("TIME");
    case 20: return std::string();
    // An unknown code gives no value at all, which a caller can tell apart from the deliberately
    // empty text of code 20.
    default: return std::nullopt;
  }
}

// Returns the unit and rescales value to match it, so a caller that needs the base unit afterwards
// must pass a copy. In the tables index 0 is the base unit, 1 and 2 are the larger units, and the
// smaller ones start at 3.
std::string FormatWithUnit(double& value, int kind) {
  static const char* const kVolt[] = {"V", "kV", "MV", "mV", "uV"};
  static const char* const kAmp[] = {"A", "kA", "MA", "mA", "uA"};
  static const char* const kWatt[] = {"W", "kW", "MW", "mW", "uW", "nW", "pW"};
  const char* const* units = kind == 2 ? kWatt : kind == 1 ? kAmp : kVolt;
  if (value == 0.0) return units[0];
  if (value >= 1000.0) {
    int up = 0;
    // The loop goes on while the number is above 100, not 1000: 1500 V becomes 1.5 kV, but 250000
    // V passes 250 and ends as 0.25 MV.
    while (up < 2 && std::fabs(value) > 100.0) {
      value /= 1000.0;
      ++up;
    }
    return units[up];
  }
  // Watts may go down four steps to pW, volts and amperes two steps to the micro unit. A smaller
  // value stays below 1 in the last unit.
  const int most = kind == 2 ? 4 : 2;
  int down = 0;
  while (down < most && std::fabs(value) < 1.0) {
    value *= 1000.0;
    ++down;
  }
  // One step down picks index 3: 0.02 A becomes 20 and units[3], "mA".
  return down == 0 ? units[0] : units[2 + down];
}

// The index is the position in the lists of UnitComboEntries: 0 micro, 1 milli, anything else the
// base unit. A change in the order of those lists has to be made here too.
void ScaleByUnitPrefix(double& value, int unitIndex) {
  if (unitIndex == 0) value /= 1e6;
  else if (unitIndex == 1) value /= 1e3;
}

std::vector<std::string> UnitComboEntries(int kind) {
  if (kind == 0) return {"uA", "mA", "A"};
  return {"uV", "mV", "V"};
}

// Two sums over the samples from lo to hi, both limits included: photon weights a sample by bin
// width and wavelength, count adds the bare samples. Either output pointer may be null.
void WindowSums(std::span<const double> x, std::span<const double> s, double lo, double hi, double* photon,
                double* count) {
  double p = 0, c = 0;
  const size_t n = std::min(x.size(), s.size());
  // A single sample has no neighbour and thus no width: it enters count, while photon stays 0.
  if (n == 1 && x[0] >= lo && x[0] <= hi) c = s[0];
  // Bin widths as BinWidth gives them, each distance taken once.
  double left = n > 1 ? std::fabs(x[1] - x[0]) : 0.0;
  for (size_t j = 0; n > 1 && j < n; ++j) {
    const double right = j + 1 < n ? std::fabs(x[j + 1] - x[j]) : left;
    if (x[j] >= lo && x[j] <= hi) {
      // End samples take the distance to their one neighbour, inner ones the mean of both
      // distances: wavelengths 400, 401 and 403 get the widths 1, 1.5 and 2.
      const double w = j == 0 ? right : j == n - 1 ? left : (left + right) / 2.0;
      p += w * x[j] * s[j];
      c += s[j];
    }
    left = right;
  }
  if (photon) *photon = p;
  if (count) *count = c;
}

// ---- Data set ----

CDazuData::CDazuData() {
  // A reading text starts as the single character "0", so it reads as a number before a meter has
  // delivered anything.
  for (auto& t : m_aReading) t.assign(1, '0');
}

// Both pointers are kept without ownership and must outlive their use here. The coefficients are
// computed from the settings as they stand now, so a later change of LmCoeff, CdCoeff or
// ColorTableNew needs another Bind.
void CDazuData::Bind(CChromixSettingParam* settings, IDazuFrames* frames) {
  settings_ = settings;
  frames_ = frames;
  if (settings_) {
    // With ColorTableNew 0 the coefficients carry a factor of 5. The radiant flux in
    // UpdateMonitorValues and the photon count in eqeOf divide it out again.
    const double five = settings_->ColorTableNew == 0 ? 5.0 : 1.0;
    m_dLmCoeff = settings_->LmCoeff * five;
    m_dCdCoeff = settings_->CdCoeff * five;
  }
}

// Writes or appends, but never leaves a gap: with three values, index 2 overwrites, index 3
// appends, and index 5 or a negative index is dropped. A skipped point therefore makes the later
// ones vanish too.
void CDazuData::Put(std::vector<double>& s, int i, double v) {
  if (i < 0) return;
  const size_t k = static_cast<size_t>(i);
  if (k < s.size()) s[k] = v;
  else if (k == s.size()) s.push_back(v);
}

// Empties what an LED measurement fills. Series not named here, such as the angles, keep their
// values, and so does m_nPoint.
void CDazuData::ClearLedSeries() {
  for (DazuSeries c : {colour::kSeriesCurrent, colour::kSeriesVoltage, colour::kSeriesRadiantFlux,
                       colour::kSeriesRadiantIntensity, colour::kSeriesElectricPower, colour::kSeriesLuminous,
                       colour::kSeriesCurrentEfficiency, colour::kSeriesAltCurrentEfficiency,
                       colour::kSeriesCurrentDensity, colour::kSeriesPeakWavelength, colour::kSeriesPeakWidth,
                       colour::kSeriesChromaX, colour::kSeriesChromaY, colour::kSeriesPowerEfficiency,
                       colour::kSeriesAltPowerEfficiency, colour::kSeriesEqe, colour::kSeriesLuminance,
                       colour::kSeriesCct, colour::kSeriesDuv})
    S(c).clear();
  X(kLumEfficacy).clear();
  // Relies on the six meter item series standing one after the other in the ExtraSeries
  // enumeration from kMeterItem18.
  for (int k = 0; k < 6; ++k) X(static_cast<ExtraSeries>(kMeterItem18 + k)).clear();
  for (auto& r : cri) r.clear();
  ResetCorrections();
}

void CDazuData::ClearSeries() {
  for (auto& s : set.series) s.clear();
  for (auto& s : extra) s.clear();
  for (auto& s : cri) s.clear();
  m_nPoint = 0;
}

// Copies the series and the members beside them under one lock, so that the result belongs to one
// moment and can be used without the lock. A caller must not hold the lock already.
CDazuDataSet CDazuData::Snapshot() const {
  std::lock_guard<std::mutex> guard(lock_);
  CDazuDataSet d = set;
  d.plannedPoints = m_nSweepPoints;
  d.voltageSource = m_nSourceMode == 1 ? 1 : 0;
  d.measuredPoints = m_nPoint;
  d.menuLuminous = m_bLuminousMenu;
  d.menuEqe = m_bEqeMenu;
  d.menuAngular = m_bAngularMenu;
  d.mode = m_nMode;
  d.stepUnit = m_nStepUnit;
  d.logSpacing = m_nStepMethod;
  d.startUnit = m_nStartUnit;
  d.monitorUnit = m_nMonitorUnit;
  d.stopUnit = m_nEndUnit;
  d.deviceArea = m_dAreaCm2;
  d.stopLevel = m_dEndInput;
  d.monitorLevel = m_dMonitorInput;
  d.startLevel = m_dStartInput;
  d.stepLevel = m_dStepInput;
  d.interval = m_nInterval;
  d.temperature = m_sTemperature;
  d.patternFile = m_bPatternFile;
  d.timeBehaviour = m_bTimeBehavior;
  d.angleLevelUnit = m_nRotationUnit;
  d.luminanceCoeff = m_dCoefLuminance;
  d.alternativeSeries = m_bUseCorrection;
  d.ledCurrentText = m_sManualCurrent;
  d.ledCurrentUnit = m_nManualCurrentUnit;
  d.ledVoltageText = m_sManualVoltage;
  d.ledVoltageUnit = m_nManualVoltageUnit;
  d.delayedStart = m_bDelayedStart;
  // Only zero or non-zero survives for the condition; Load has to choose a number again.
  d.luminousIntensity = m_nCondition != 0 ? 1 : 0;
  d.standardCoeffName = m_sStandardName;
  d.readingTexts = m_aReading;
  d.colour = m_colorResult;
  d.viewAngleTilt = {m_dHalfWidth, m_dPeakAngle, m_dHalfWidthCurs1, m_dPeakAngleCurs1, m_dHalfWidthArea, m_dPeakAngleArea};
  d.energyCoeff = m_dCoefEnergy;
  d.photonCoeff = m_dCoefPhoton;
  d.eqeCoeff = m_dEqeCoef;
  d.powerCoeff = m_dPowerEffCoef;
  d.logStepLevel = m_dStepCount;
  d.editLogStep = m_sLogStep;
  d.editEqeCoeff = m_sEqeCoef;
  d.editPowerCoeff = m_sPowerEffCoef;
  d.editAllLightCoeff = m_sAllLightCoeff;
  d.editDeviceArea = m_sDeviceArea;
  d.patternFilePath = m_sPatternFile;
  d.measureCount = m_nMultiCount;
  d.multiMeasure = m_bMultiMeasure;
  d.reducedItems = m_nChromaSystem == 1 ? 1 : 0;
  d.measuring = m_bMeasuring.load();
  d.absorptionFactors = m_aCorrection;
  d.distributionCursor1 = extra[kDistCurs1];
  d.distributionArea = extra[kDistArea];
  return d;
}

// The counterpart of Snapshot: a member added to one has to be added to the other, or it is lost
// on the way through a CDazuDataSet.
void CDazuData::Load(const CDazuDataSet& d) {
  std::lock_guard<std::mutex> guard(lock_);
  set = d;
  // A loaded set is not being measured, even if the snapshot was taken during a run; m_bMeasuring
  // is cleared below for the same reason.
  set.measuring = 0;
  m_nSweepPoints = d.plannedPoints;
  m_nSourceMode = d.voltageSource ? 1 : 0;
  m_nPoint = d.measuredPoints;
  m_bLuminousMenu = d.menuLuminous;
  m_bEqeMenu = d.menuEqe;
  m_bAngularMenu = d.menuAngular;
  m_nMode = d.mode;
  m_nStepUnit = d.stepUnit;
  m_nStepMethod = d.logSpacing;
  m_nStartUnit = d.startUnit;
  m_nMonitorUnit = d.monitorUnit;
  m_nEndUnit = d.stopUnit;
  m_dAreaCm2 = d.deviceArea;
  m_dEndInput = d.stopLevel;
  m_dMonitorInput = d.monitorLevel;
  m_dStartInput = d.startLevel;
  m_dStepInput = d.stepLevel;
  m_nInterval = d.interval;
  m_sTemperature = d.temperature;
  m_bPatternFile = d.patternFile;
  m_bTimeBehavior = d.timeBehaviour;
  m_nRotationUnit = d.angleLevelUnit;
  m_dCoefLuminance = d.luminanceCoeff;
  m_bUseCorrection = d.alternativeSeries;
  m_sManualCurrent = d.ledCurrentText;
  m_nManualCurrentUnit = d.ledCurrentUnit;
  m_sManualVoltage = d.ledVoltageText;
  m_nManualVoltageUnit = d.ledVoltageUnit;
  m_bDelayedStart = d.delayedStart;
  // The snapshot holds just a flag. When it is set, a current condition of 3 stays 3 and a 0
  // becomes 1; when it is clear, the condition becomes 0.
  m_nCondition = d.luminousIntensity ? std::max(m_nCondition, 1) : 0;
  m_sStandardName = d.standardCoeffName;
  m_aReading = d.readingTexts;
  // Other code counts on 18 reading texts, whatever number the loaded set brings.
  m_aReading.resize(18);
  m_colorResult = d.colour;
  m_dHalfWidth = d.viewAngleTilt[0];
  m_dPeakAngle = d.viewAngleTilt[1];
  m_dHalfWidthCurs1 = d.viewAngleTilt[2];
  m_dPeakAngleCurs1 = d.viewAngleTilt[3];
  m_dHalfWidthArea = d.viewAngleTilt[4];
  m_dPeakAngleArea = d.viewAngleTilt[5];
  m_dCoefEnergy = d.energyCoeff;
  m_dCoefPhoton = d.photonCoeff;
  m_dEqeCoef = d.eqeCoeff;
  m_dPowerEffCoef = d.powerCoeff;
  m_dStepCount = d.logStepLevel;
  m_sLogStep = d.editLogStep;
  m_sEqeCoef = d.editEqeCoeff;
  m_sPowerEffCoef = d.editPowerCoeff;
  m_sAllLightCoeff = d.editAllLightCoeff;
  m_sDeviceArea = d.editDeviceArea;
  m_sPatternFile = d.patternFilePath;
  m_nMultiCount = d.measureCount;
  m_bMultiMeasure = d.multiMeasure;
  m_nChromaSystem = d.reducedItems ? 1 : 0;
  m_bMeasuring = 0;
  m_aCorrection = d.absorptionFactors;
  extra[kDistCurs1] = d.distributionCursor1;
  extra[kDistArea] = d.distributionArea;
}

// For frames whose pool data is already divided by the absorption factors: without the marks
// frameColour would divide them a second time. A negative count leaves no marks.
void CDazuData::MarkAllCorrected(int frames) {
  corrected_.assign(static_cast<size_t>(std::max(frames, 0)), 1);
}

// ---- Auxiliary files ----

bool CDazuData::LoadExposureTable() { return m_expTable.Load(ExposureTableFile()); }

int CDazuData::ReadTimePattern() { return dazu::ReadTimePattern(m_sPatternFile, m_pattern); }

void CDazuData::ReadLevelList(const std::string& file) { m_aLevelList = dazu::ReadLevelList(file); }

// ---- Quantities ----

double CDazuData::LumCoeff() const {
  const int model = settings_ ? settings_->ModelNo : 0;
  // The luminous flux coefficient applies in modes 1 and 3 and with a non-zero ModelNo. The cd
  // coefficient is left for the other modes with ModelNo 0, which is also assumed without
  // settings.
  return m_nMode == 1 || m_nMode == 3 || model != 0 ? m_dLmCoeff : m_dCdCoeff;
}

// Fills in only what is wanted from the evaluation, not the results. For a chroma system other
// than 0 or 1 it returns false and leaves r as it was.
bool CDazuData::PrepareColourRequest(tagCOLOR_RESULT* r) const {
  if (!r || (m_nChromaSystem != 0 && m_nChromaSystem != 1)) return false;
  *r = tagCOLOR_RESULT{};
  r->measType = 1;
  r->observer = static_cast<uint16_t>(m_nObserver);
  r->dayLightType = static_cast<int16_t>(settings_ ? settings_->DayLightType : 1);
  if (m_nChromaSystem == 0) {
    r->wantXy = 1;
    r->wantDominant = 1;
    r->wantDistTemp = 1;
  } else {
    r->wantUvPrime = 1;
  }
  // Colour temperature, Duv and colour rendering are requested only for ColorMeasType 1.
  if (settings_ && settings_->ColorMeasType == 1) {
    r->wantCct = 1;
    r->wantDuv = 1;
    r->wantCri = 1;
  }
  return true;
}

// True only for a spectrum that is not empty and has as many wavelengths as samples, because the
// calculations index both arrays with one counter.
bool CDazuData::frameSpectrum(int frame, std::vector<double>& x, std::vector<double>& s) {
  if (!frames_ || frame < 0) return false;
  return frames_->Spectrum(frame, x, s) && !x.empty() && x.size() == s.size();
}

bool CDazuData::CalcFrameColor(tagCOLOR_RESULT* result, int frame) {
  if (!result || !frames_) return false;
  std::vector<double> x, s;
  if (!frameSpectrum(frame, x, s)) return false;
  std::span<const double> view(s);
  return frameColour(result, frame, x, view);
}

// The span s is both input and output: with the correction in use it points to the shared
// kCorrSpectrum buffer afterwards. Callers go on with it to integrate corrected data, but must
// finish before the next call refills the buffer. The frame index must not be negative.
bool CDazuData::frameColour(tagCOLOR_RESULT* result, int frame, std::span<const double> x, std::span<const double>& s) {
  if (m_bUseCorrection && !m_aCorrection.empty()) {
    const size_t f = static_cast<size_t>(frame);
    if (corrected_.size() <= f) corrected_.resize(f + 1, 0);
    std::vector<double>& corr = X(kCorrSpectrum);
    if (!corrected_[f]) {
      // Divided once per frame: the pool then holds the corrected spectrum, which every
      // later evaluation of the frame takes as it is.
      corr.assign(s.size(), 0.0);
      // A missing or zero factor gives a sample of 0 rather than a division by zero.
      for (size_t j = 0; j < s.size(); ++j)
        corr[j] = j < m_aCorrection.size() && m_aCorrection[j] != 0.0 ? s[j] / m_aCorrection[j] : 0.0;
      // The frame is marked after the pool has accepted the corrected samples. If the write fails
      // it stays unmarked, and the next call divides the original data again.
      if (!frames_->WriteSample(frame, corr)) return false;
      corrected_[f] = 1;
    } else {
      corr.assign(s.begin(), s.end());
    }
    s = std::span<const double>(corr);
  }
  double photon = 0, count = 0;
  // These sums use the fixed window from 360 to 830 nm, not the window of the settings, and the
  // corrected samples where there are any.
  WindowSums(x, s, 360.0, 830.0, &photon, &count);
  if (!frames_->EvaluateColour(frame, result)) return false;
  // Stored after the evaluation has succeeded; on failure the sums do not reach the result.
  result->photonSum = photon;
  result->intensitySum = count;
  return true;
}

// Takes luminance, integral and quantum efficiency from a single read of the frame. It still
// returns true when the colour could not be evaluated, with the luminance left at 0.
bool CDazuData::CalcFrameQuantities(int frame, double value, double c, tagCOLOR_RESULT* result, FrameQuantities* out) {
  if (!out || !result) return false;
  *out = FrameQuantities{};
  std::vector<double> xCopy, sCopy;
  std::span<const double> x, s;
  if (!frames_ || frame < 0) return false;
  // The borrowed views avoid a copy. If they cannot be had or do not match, the spectrum is copied
  // into vectors declared outside this block, since x and s go on pointing into them.
  if (!frames_->Borrow(frame, x, s) || x.empty() || x.size() != s.size()) {
    if (!frameSpectrum(frame, xCopy, sCopy)) return false;
    x = xCopy;
    s = sCopy;
  }
  // The readings are tested before frameColour, so a frame without current or voltage costs no
  // colour evaluation and keeps a luminance of 0.
  if (Has(S(colour::kSeriesCurrent), frame) && Has(S(colour::kSeriesVoltage), frame) && frameColour(result, frame, x, s))
    out->luminance = std::max(result->Y, 0.0) * LumCoeff();
  out->integral = integralOf(x, s);
  out->eqe = eqeOf(x, s, value, frame, c);
  return true;
}

bool CDazuData::CalcLuminance(double* out, tagCOLOR_RESULT* result) {
  if (!out || !result || !frames_) return false;
  if (!CalcFrameColor(result, frames_->LatestFrame())) return false;
  if (result->Y < 0) result->Y = 0;
  *out = result->Y * LumCoeff();
  return true;
}

// Returns 0 without a usable spectrum, 1 when only the integral is valid and 2 when the luminance
// is too. The quantum efficiency is computed on request, and only in the last case.
int CDazuData::CalcLatestFrameQuantities(int i, bool wantEqe, tagCOLOR_RESULT* result, FrameQuantities* out) {
  if (!out || !result || !frames_) return 0;
  *out = FrameQuantities{};
  const int frame = frames_->LatestFrame();
  std::vector<double> x, s;
  if (!frameSpectrum(frame, x, s)) return 0;
  std::span<const double> view(s);
  const bool coloured = frameColour(result, frame, x, view);
  // The integral belongs to LastFrame, which may differ from LatestFrame; the spectrum in hand
  // serves only when both name the same frame.
  out->integral = frames_->LastFrame() == frame ? integralOf(x, view) : IntegrateWattWindow();
  if (!coloured) return 1;
  if (result->Y < 0) result->Y = 0;
  out->luminance = result->Y * LumCoeff();
  // The efficiency pairs the spectrum of point i with the current of point i, so the spectrum in
  // hand is reused only if it is that point's; otherwise CalcEQE fetches the right one.
  if (wantEqe) out->eqe = frame == i ? eqeOf(x, view, out->luminance, i, 1.0) : CalcEQE(out->luminance, i, 1.0);
  return 2;
}

double CDazuData::CalcLuminanceAt(int i) {
  if (!Has(S(colour::kSeriesCurrent), i) || !Has(S(colour::kSeriesVoltage), i)) return 0.0;
  tagCOLOR_RESULT r{};
  if (!PrepareColourRequest(&r) || !CalcFrameColor(&r, i)) return 0.0;
  return std::max(r.Y, 0.0) * LumCoeff();
}

// Works on the point m_nPoint, which must be set beforehand. The density is in mA per square
// centimetre, and the factor 10 makes it A per square metre: 1000 cd/m2 at 500 mA/cm2 gives 1000 /
// 5000 = 0.2 cd/A.
double CDazuData::CalcCurrentEff(double luminance) const {
  const auto& j = S(colour::kSeriesCurrentDensity);
  if (!Has(j, m_nPoint) || j[static_cast<size_t>(m_nPoint)] == 0.0) return 0.0;
  return luminance / (j[static_cast<size_t>(m_nPoint)] * 10.0);
}

double CDazuData::CalcCurrentEffAt(int i) {
  const auto& j = S(colour::kSeriesCurrentDensity);
  // Tested before the luminance, which needs a spectrum read and a colour evaluation.
  if (!Has(j, i) || j[static_cast<size_t>(i)] == 0.0) return 0.0;
  const double l = CalcLuminanceAt(i);
  return l / (j[static_cast<size_t>(i)] * 10.0);
}

double CDazuData::powerDensity(int i) const {
  if (!Has(S(colour::kSeriesCurrent), i) || !Has(S(colour::kSeriesVoltage), i) || m_dAreaCm2 == 0.0) return 0.0;
  // From mA, V and cm2 to W per square metre: 20 mA at 3 V on 0.04 cm2 is 0.06 W on 0.000004 m2,
  // or 15000.
  return At(S(colour::kSeriesCurrent), i) * At(S(colour::kSeriesVoltage), i) / (m_dAreaCm2 * 1e-4) / 1000.0;
}

double CDazuData::CalcPowerEff(double value, int i) const {
  if (!Has(S(colour::kSeriesCurrent), i) || !Has(S(colour::kSeriesVoltage), i)) return 0.0;
  // Mode 0 uses the entered coefficient, mode 2 the one CalcAngularFlux found. In the other modes
  // the factor, and with it the result, is 0.
  const double c = m_nMode == 0 ? m_dPowerEffCoef : m_nMode == 2 ? m_dCoefLuminance : 0.0;
  if (m_dAreaCm2 == 0.0) return 0.0;
  const double p = powerDensity(i);
  if (p == 0.0) return 0.0;
  // The factor pi turns a luminance into the flux per area of a Lambertian surface: 1000 cd/m2 at
  // 15000 W/m2 and a coefficient of 1 gives about 0.209 lm/W.
  return c * value / p * kPi;
}

double CDazuData::CalcPowerEffAt(int i, double coefficient) {
  if (m_dAreaCm2 == 0.0) return 0.0;
  const double p = powerDensity(i);
  if (p == 0.0) return 0.0;
  const double l = CalcLuminanceAt(i);
  return l * coefficient / p * kPi;
}

// Goes back from lm/W to cd/A for the point m_nPoint: p * eta / pi is the luminance, times the
// area in square metres the intensity, divided by amperes the result. With 15000 W/m2, 0.209 lm/W,
// 0.04 cm2 and 20 mA this gives about 0.2, as CalcCurrentEff does.
double CDazuData::CalcCurrentEffFromPowerEff(double eta) const {
  const int i = m_nPoint;
  const double current = At(S(colour::kSeriesCurrent), i);
  if (m_dAreaCm2 == 0.0 || current == 0.0) return 0.0;
  const double p = powerDensity(i);
  return m_dAreaCm2 * 1e-4 * (p * eta / kPi) / (current / 1000.0);
}

double CDazuData::IntegrateWattWindow() {
  if (!frames_ || !settings_) return 0.0;
  std::vector<double> x, s;
  if (!frameSpectrum(frames_->LastFrame(), x, s)) return 0.0;
  return integralOf(x, s);
}

// Sums the spectrum in steps of 1 nm, taking the mean of the samples that fall into a step, so a
// finer sample spacing does not raise the total. The wavelengths must ascend.
double CDazuData::integralOf(std::span<const double> x, std::span<const double> s) {
  if (!settings_ || x.empty() || x.size() != s.size()) return 0.0;
  const size_t n = x.size();
  // The window is narrowed in the settings themselves, not in a copy, so eqeOf and later calls see
  // the narrowed limits as well.
  if (settings_->StartWLWatt < x[0]) settings_->StartWLWatt = x[0];
  if (settings_->EndWLWatt > x[n - 1]) settings_->EndWLWatt = x[n - 1];
  const double start = settings_->StartWLWatt, end = settings_->EndWLWatt;
  // Both ends count: a window from 380 to 780 nm has 401 bins.
  const double bins = std::floor(end - start + 1.0);
  size_t j0 = 0;
  for (size_t j = 0; j < n; ++j)
    if (x[j] <= start - 0.5) j0 = j;
  double total = 0, sum = 0;
  int count = 0;
  int64_t stored = 0, k = 0;
  for (size_t j = j0; j < n && static_cast<double>(stored) < bins; ++j) {
    // Bin k ends half a nanometre above start + k. With a start of 400, samples at 400.0 and 400.4
    // are averaged into bin 0, and one at 400.8 closes it and opens bin 1.
    if (x[j] > start + static_cast<double>(k) + 0.5) {
      total += count > 0 ? sum / count : sum;
      ++stored;
      // A sample beyond the edge opens the next bin with its own value.
      ++k;
      sum = s[j];
      count = 1;
      continue;
    }
    sum += s[j];
    ++count;
  }
  return total;
}

double CDazuData::CalcEQE(double value, int i, double c) {
  if (!settings_) return 0.0;
  std::vector<double> x, s;
  if (!frameSpectrum(i, x, s)) return 0.0;
  return eqeOf(x, s, value, i, c);
}

// Returns per cent. With CalcExternalQE 0 the photons are counted from the calibrated spectrum;
// otherwise the spectrum supplies only the shape, and value supplies the absolute level. A missing
// current gives 0 either way.
double CDazuData::eqeOf(std::span<const double> x, std::span<const double> s, double value, int i, double c) {
  if (!settings_ || x.empty() || x.size() != s.size()) return 0.0;
  const double current = At(S(colour::kSeriesCurrent), i);
  // The current series is in mA; divided by 1000 and by the elementary charge it becomes electrons
  // per second.
  const double electrons = Has(S(colour::kSeriesCurrent), i) ? current / 1000.0 / kCharge : 0.0;
  const size_t n = x.size();
  const double a = m_dAreaCm2;
  const CChromixSettingParam& st = *settings_;
  if (st.CalcExternalQE == 0) {
    // One buffer per thread, kept: a frame's step re-bins every frame.
    thread_local std::vector<double> bins;
    // The buffer only grows, so entries from m onwards may be left over from another spectrum and
    // must not be read.
    if (bins.size() < n) bins.resize(n);
    const int m = framework::RebinSpectrum1nmFromStart(bins.data(), s.data(), x.data(), static_cast<int>(n));
    const double first = std::floor(x[0]);
    double sum = 0;
    for (int j = 0; j < m; ++j) {
      // Bin j stands for a whole nanometre counted from the floor of the first wavelength: a
      // spectrum starting at 380.6 has its first bin at 380.
      const double lambda = first + j;
      if (lambda >= st.StartWLWatt && lambda <= st.EndWLWatt) sum += 1e-9 * bins[static_cast<size_t>(j)] * lambda;
    }
    double photons;
    // With ModelNo 0 the luminance calibration needs pi and the area in square metres to become a
    // flux, and c corrects for the angular distribution. With another ModelNo the calibration
    // already gives the flux, and value and c play no part.
    if (st.ModelNo == 0)
      photons = c * st.WattCoeff * sum * m_dCdCoeff * kPi * a * 1e-4 / (kPlanck * kEfficacy * kLight);
    else
      photons = st.WattCoeff * sum * m_dLmCoeff / (kPlanck * kEfficacy * kLight);
    if (st.ColorTableNew == 0) photons /= 5.0;
    if (electrons == 0.0) return 0.0;
    return photons / electrons * 100.0;
  }
  // For ModelNo 0 value is a luminance already. Otherwise it is a flux, turned into the luminance
  // of a Lambertian surface of this area.
  const double g = st.ModelNo == 0 ? value : value / (a * kPi * 1e-4);
  // V(lambda): the y-bar column from 360 nm, of the 1-nm or the 5-nm table.
  const bool fine = st.ColorTableNew != 0;
  double vs = 0, widthSum = 0, photonSum = 0;
  int used = 0;
  // One walk per table (its y-bar column read straight), the bin widths as BinWidth gives
  // them with each distance taken once.
  auto walk = [&](auto ybar, int rows, double step, double perStep) {
    const double top = 360.0 + step * (rows - 1);
    int row = 0;
    double left = n > 1 ? std::fabs(x[1] - x[0]) : 0.0;
    for (size_t j = 0; j < n; ++j) {
      const double right = j + 1 < n ? std::fabs(x[j + 1] - x[j]) : left;
      const double w = n < 2 ? 0.0 : j == 0 ? right : j == n - 1 ? left : (left + right) / 2.0;
      left = right;
      const double xj = x[j];
      if (xj < st.StartWL || xj > st.EndWL) continue;
      while (row + 1 < rows - 1 && xj > 360.0 + step * (row + 1)) ++row;
      const double x0 = 360.0 + step * row;
      double v = 0.0;
      // In the 5 nm table 557 nm lies in row 39, which starts at 555: the value is that of row 39
      // plus 2 * 0.2 = 0.4 of the step to row 40.
      if (xj >= x0 && xj <= top) v = ybar(row) + (ybar(row + 1) - ybar(row)) * ((xj - x0) * perStep);
      vs += v * s[j];
      widthSum += w;
      photonSum += 1e-9 * s[j] * xj * w;
      ++used;
    }
  };
  // A product per point, not a division by the step.
  if (fine)
    walk([](int r) { return static_cast<double>(colour::tables::kCmf1nm[0][r].y); }, colour::kGrid1nm, 1.0, 1.0);
  else
    walk([](int r) { return static_cast<double>(colour::tables::kCmf5nm[0][r].y); }, colour::kGrid5nm, 5.0, 0.2);
  if (used == 0) return 0.0;
  // Each bin width relative to the mean width over the window.
  const double wm = widthSum / used;
  // The V(lambda) sum carries no bin widths, so they are taken out of the photon sum as well. With
  // even spacing the widths cancel completely, and with uneven spacing only their ratio to the
  // mean remains.
  photonSum = wm != 0.0 ? photonSum / wm : 0.0;
  const double density = At(S(colour::kSeriesCurrentDensity), i);
  // Each of these ends up in a denominator or stands for a missing reading, so the answer is 0
  // before the division.
  if (!Has(S(colour::kSeriesCurrentDensity), i) || density == 0.0 || electrons == 0.0 || vs == 0.0) return 0.0;
  // The factor 10 turns mA per square centimetre into A per square metre. The photon sum over the
  // V(lambda) sum scales the luminance g to photons, and c corrects for the angular distribution.
  return 100.0 * c * photonSum * kCharge * kPi * g / (10.0 * density * kPlanck * kEfficacy * kLight * vs);
}

// Handles the arrival of point i and returns only what this call adds to the sphere sum; the
// caller accumulates. The state in ref and done must be kept between the calls of one curve, and
// points have to come in sweep order.
double CDazuData::NormalizeDistribution(double* ref, int* done, std::vector<double>& disp, std::vector<double>& dist,
                                        const std::vector<double>& values, int i) const {
  const auto& angle = S(colour::kSeriesAngle);
  if (!Has(angle, i) || !ref || !done) return 0.0;
  const bool divByCos = settings_ && settings_->DivByCos;
  const bool lambertian = settings_ && settings_->LambertianLumen;
  const double stepRad = m_dStepInput * kPi / 180.0;
  // The value at angle 0 is the reference. Until it has been seen, points add nothing to the sum.
  if (std::fabs(angle[static_cast<size_t>(i)]) < 1e-15) *ref = At(values, i);
  double sum = 0;
  auto handle = [&](int k) {
    const double th = At(angle, k) * kPi / 180.0;
    // Unless DivByCos is set, a value is weighted with the cosine of its angle.
    const double e = divByCos ? At(values, k) : std::fabs(std::cos(th)) * At(values, k);
    double out;
    if (*ref != 0.0) {
      // The ring at angle theta covers 2 pi sin(theta) times the step in radians of solid angle,
      // and the value enters relative to the reference.
      sum += e * 2.0 * kPi / *ref * std::fabs(std::sin(th)) * stepRad;
      out = lambertian ? e : e / *ref;
    } else {
      out = lambertian ? e : 0.0;
    }
    if (disp.size() <= static_cast<size_t>(k)) disp.resize(static_cast<size_t>(k) + 1, 0.0);
    if (dist.size() <= static_cast<size_t>(k)) dist.resize(static_cast<size_t>(k) + 1, 0.0);
    disp[static_cast<size_t>(k)] = out;
    dist[static_cast<size_t>(k)] = out;
  };
  const double ai = angle[static_cast<size_t>(i)];
  // Points at negative angles come before their reference. In a sweep from -20 to 20 in steps of
  // 10, points 0 and 1 return 0; at point 2, angle 0, they are made up for together, and done
  // keeps that from happening twice.
  if (ai >= 0 && m_dStartInput < 0 && *done == 0) {
    for (int k = 0; k < i; ++k) handle(k);
    *done = 1;
  }
  if (ai >= 0) handle(i);
  return sum;
}

// Scales by the largest value instead of the one at angle 0 and redoes the whole curve on each
// call, because a new maximum changes the earlier points as well. If values and angles differ in
// number, it returns 0 and leaves the curves alone.
double CDazuData::NormalizeDistributionByMax(std::vector<double>& disp, std::vector<double>& dist,
                                             const std::vector<double>& values, int) const {
  const auto& angle = S(colour::kSeriesAngle);
  if (values.size() != angle.size() || values.empty()) return 0.0;
  const bool divByCos = settings_ && settings_->DivByCos;
  const bool lambertian = settings_ && settings_->LambertianLumen;
  const double stepRad = m_dStepInput * kPi / 180.0;
  double m = 0;
  for (double v : values) m = std::max(m, v);
  disp.assign(values.size(), 0.0);
  dist.assign(values.size(), 0.0);
  double sum = 0;
  for (size_t k = 0; k < values.size(); ++k) {
    const double th = angle[k] * kPi / 180.0;
    const double e = divByCos ? values[k] : std::fabs(std::cos(th)) * values[k];
    // The maximum starts from 0, so a curve without a positive value takes the other branch and
    // adds nothing to the sum.
    if (m != 0.0) {
      dist[k] = lambertian ? e : e / m;
      sum += e * 2.0 * kPi / m * std::fabs(std::sin(th)) * stepRad;
    } else {
      dist[k] = lambertian ? e : 0.0;
    }
    disp[k] = dist[k];
  }
  return sum;
}

// Prepares the curves for display. A sweep that starts below 0 is copied as measured; one that
// starts at 0 or above is mirrored about its first point to show both sides.
void CDazuData::BuildAngleCurves() {
  // Dropping the references means that NormalizeDistribution must meet angle 0 again before it can
  // scale.
  for (auto& r : m_dDistRef) r = DistRef{};
  struct Pair {
    std::vector<double>* disp;
    const std::vector<double>* measured;
  };
  // The angles have to stay first: index 0 is the one negated in the mirrored half, and
  // FindPeakAndWidth reads kAngleDisp.
  const Pair pairs[] = {{&X(kAngleDisp), &S(colour::kSeriesAngle)},
                        {&X(kDistLumDisp), &S(colour::kSeriesDistribution)},
                        {&X(kDistCurs1Disp), &X(kDistCurs1)},
                        {&X(kDistAreaDisp), &X(kDistArea)},
                        {&X(kDistPhotonDisp), &S(colour::kSeriesDistributionPhoton)},
                        {&X(kDistEnergyDisp), &S(colour::kSeriesDistributionEnergy)}};
  if (m_dStartInput < 0) {
    for (const Pair& p : pairs) *p.disp = *p.measured;
    // The peak and width are sought only when the sweep reaches both sides of 0.
    if (m_dEndInput > 0) {
      FindPeakAndWidth(X(kDistLumDisp), &m_dPeakAngle, &m_dHalfWidth);
      FindPeakAndWidth(X(kDistCurs1Disp), &m_dPeakAngleCurs1, &m_dHalfWidthCurs1);
      FindPeakAndWidth(X(kDistAreaDisp), &m_dPeakAngleArea, &m_dHalfWidthArea);
    }
    return;
  }
  const int n = m_nPoint;
  for (size_t q = 0; q < std::size(pairs); ++q) {
    const Pair& p = pairs[q];
    std::vector<double> out;
    if (n > 0) {
      out.resize(static_cast<size_t>(2 * n - 1));
      for (int j = 0; j < 2 * n - 1; ++j) {
        // Three points give five places that read points 2, 1, 0, 1, 2. Angles 0, 10, 20 become
        // -20, -10, 0, 10, 20, and the first point is not doubled.
        const int k = j < n - 1 ? n - 1 - j : j - n + 1;
        double v = At(*p.measured, k);
        if (q == 0 && j < n - 1) v = -v;
        out[static_cast<size_t>(j)] = v;
      }
    }
    *p.disp = std::move(out);
  }
}

// Finds the highest point and the full angle between the two places where the curve falls to half
// of it. If one side does not fall below half, the peak is still set but width keeps its former
// value. Among equal maxima the first is taken.
void CDazuData::FindPeakAndWidth(const std::vector<double>& curve, double* peak, double* width) const {
  const auto& angle = X(kAngleDisp);
  const int n = static_cast<int>(std::min(curve.size(), angle.size()));
  if (n == 0 || !peak || !width) return;
  int b = 0;
  for (int k = 1; k < n; ++k)
    if (curve[static_cast<size_t>(k)] > curve[static_cast<size_t>(b)]) b = k;
  *peak = angle[static_cast<size_t>(b)];
  const double h = curve[static_cast<size_t>(b)] / 2.0;
  // Where the line through points lo and hi reaches the half level, when they lie more than
  // a degree apart; else the angle of the point given.
  auto cross = [&](int lo, int hi, int otherwise) {
    const double a0 = angle[static_cast<size_t>(lo)], a1 = angle[static_cast<size_t>(hi)];
    const double y0 = curve[static_cast<size_t>(lo)], y1 = curve[static_cast<size_t>(hi)];
    // Between 20 degrees at 0.8 and 30 degrees at 0.3, a half level of 0.5 is reached at 20 + 0.3
    // * 10 / 0.5 = 26 degrees.
    if (a1 - a0 > 1.0 && y1 != y0) return a0 + (h - y0) * (a1 - a0) / (y1 - y0);
    return angle[static_cast<size_t>(otherwise)];
  };
  int l = -1;
  for (int k = b - 1; k >= 1; --k)
    if (curve[static_cast<size_t>(k)] < h) {
      l = k;
      break;
    }
  if (l < 0) return;
  int r = -1;
  for (int k = b + 1; k < n; ++k)
    if (curve[static_cast<size_t>(k)] < h) {
      r = k;
      break;
    }
  if (r < 0) return;
  // The full angle between the two half-value angles, wherever they lie (a tilted emitter's
  // crossings may both lie on one side of 0).
  *width = cross(r - 1, r, r) - cross(l, l + 1, l + 1);
}

void CDazuData::UpdatePointValues(int i) {
  if (!frames_) return;
  double c1 = 0, area = 0;
  if (!frames_->CursorValues(i, &c1, &area)) return;
  TakePointValues(i, c1, area);
}

// The raw values are stored first, since the normalising methods read them by index and the one by
// maximum needs as many values as angles.
void CDazuData::TakePointValues(int i, double c1, double area) {
  Put(X(kCurs1Value), i, c1);
  Put(X(kAreaValue), i, area);
  const int model = settings_ ? settings_->ModelNo : 0;
  if (model == 0 || model == 1) {
    // Slots 1 and 2 of m_dDistRef belong to these two curves; CalcAngularFlux uses 0, 3 and 4.
    // Sharing a slot would mix the references of different curves.
    NormalizeDistribution(&m_dDistRef[1].value, &m_dDistRef[1].done, X(kDistCurs1Disp), X(kDistCurs1),
                          X(kCurs1Value), i);
    NormalizeDistribution(&m_dDistRef[2].value, &m_dDistRef[2].done, X(kDistAreaDisp), X(kDistArea),
                          X(kAreaValue), i);
  } else {
    NormalizeDistributionByMax(X(kDistCurs1Disp), X(kDistCurs1), X(kCurs1Value), i);
    NormalizeDistributionByMax(X(kDistAreaDisp), X(kDistArea), X(kAreaValue), i);
  }
}

// Takes the efficiencies of an angular sweep from its point at exactly 0 degrees. Without such a
// point nothing is written.
void CDazuData::CalcZeroAngleValues() {
  const auto& angle = S(colour::kSeriesAngle);
  int i = -1;
  for (size_t k = 0; k < angle.size(); ++k)
    if (angle[k] == 0.0) {
      i = static_cast<int>(k);
      break;
    }
  if (i < 0 || !settings_) return;
  auto pick = [&](int which) {
    return which == 0 ? m_dCoefLuminance : which == 1 ? m_dCoefEnergy : m_dCoefPhoton;
  };
  const double eqe = CalcEQE(At(S(colour::kSeriesLuminous), i), i, pick(settings_->LtcExtQ));
  // The three results go to index 0 of their series, wherever the zero angle lies in the sweep.
  Put(S(colour::kSeriesEqe), 0, eqe);
  const double pe = CalcPowerEffAt(i, pick(settings_->LtcW));
  Put(S(colour::kSeriesCoeffPowerEfficiency), 0, pe);
  const double ce = CalcCurrentEffAt(i);
  Put(S(colour::kSeriesCurrentEfficiency), 0, ce);
}

// Finds how far the measured angular distribution departs from a Lambertian one, as three
// coefficients for luminance, energy and photons. It applies to ModelNo 0 only, and returns 0 if
// the spectrum of a point cannot be read.
int CDazuData::CalcAngularFlux() {
  if (!settings_ || settings_->ModelNo != 0) return 0;
  auto& photon = X(kPhotonSum);
  auto& count = X(kCountSum);
  for (int p = 0; p < m_nPoint; ++p) {
    std::vector<double> x, s;
    if (!frameSpectrum(p, x, s)) return 0;
    double ps = 0, cs = 0;
    WindowSums(x, s, settings_->StartWL, settings_->EndWL, &ps, &cs);
    if (photon.size() <= static_cast<size_t>(p)) photon.resize(static_cast<size_t>(p) + 1, 0.0);
    if (count.size() <= static_cast<size_t>(p)) count.resize(static_cast<size_t>(p) + 1, 0.0);
    photon[static_cast<size_t>(p)] = ps;
    count[static_cast<size_t>(p)] = cs;
  }
  // With the marks cleared, the points at negative angles are processed again in the replay below.
  m_dDistRef[0].done = m_dDistRef[3].done = m_dDistRef[4].done = 0;
  m_dSphereSum = {0, 0, 0};
  const int points = static_cast<int>(S(colour::kSeriesAngle).size());
  // Replays the sweep point by point, because NormalizeDistribution works incrementally and
  // returns only a share of the sum each time.
  for (int j = 0; j < points; ++j) {
    m_dSphereSum[0] += NormalizeDistribution(&m_dDistRef[0].value, &m_dDistRef[0].done, X(kDistLumDisp),
                                             S(colour::kSeriesDistribution), S(colour::kSeriesLuminance), j);
    m_dSphereSum[1] += NormalizeDistribution(&m_dDistRef[3].value, &m_dDistRef[3].done, X(kDistPhotonDisp),
                                             S(colour::kSeriesDistributionPhoton), photon, j);
    m_dSphereSum[2] += NormalizeDistribution(&m_dDistRef[4].value, &m_dDistRef[4].done, X(kDistEnergyDisp),
                                             S(colour::kSeriesDistributionEnergy), count, j);
  }
  m_dLambertSum = {0, 0, 0};
  const double a0 = At(S(colour::kSeriesAngle), 0);
  const double stepRad = m_dStepInput * kPi / 180.0;
  // The sum an ideal Lambertian emitter would give on the same angles. Using the same grid lets
  // the step error largely cancel, so such an emitter comes out near 1.
  for (int j = 0; j < m_nSweepPoints; ++j) {
    const double th = (j * m_dStepInput + a0) * kPi / 180.0;
    const double term = std::fabs(std::sin(th)) * std::fabs(std::cos(th)) * 2.0 * kPi * stepRad;
    for (double& l : m_dLambertSum) l += term;
  }
  auto ratio = [](double a, double b) { return b != 0.0 ? a / b : 0.0; };
  m_dCoefLuminance = ratio(m_dSphereSum[0], m_dLambertSum[0]);
  // The order differs: in the sums index 1 is photons and 2 energy.
  m_dCoefEnergy = ratio(m_dSphereSum[2], m_dLambertSum[2]);
  m_dCoefPhoton = ratio(m_dSphereSum[1], m_dLambertSum[1]);
  return 1;
}

double CDazuData::GetUncalibratedValue() const {
  const auto& lum = S(colour::kSeriesLuminous);
  if (!m_bMonitoring || lum.empty() || !settings_) return -1.0;
  const double d = m_dStandardCoeff * settings_->StandardCoeff2;
  if (d == 0.0) return -1.0;
  double v = lum[0] / d;
  if (settings_->CalDialog != 0) {
    if (settings_->WattCoeff2 == 0.0) return -1.0;
    v /= settings_->WattCoeff2;
  }
  return v;
}

// The coefficient is taken over only in mode 0 with ModelNo 0. Otherwise the points are recomputed
// with the one already held, and a closed set is left alone.
void CDazuData::ApplyEqeCoefficient(double coefficient) {
  if (m_bClosed) return;
  if (settings_ && settings_->ModelNo == 0 && m_nMode == 0) m_dEqeCoef = coefficient;
  for (int i = 0; i < m_nPoint; ++i) {
    const double v = CalcEQE(At(S(colour::kSeriesLuminous), i), i, m_dEqeCoef);
    Put(S(colour::kSeriesEqe), i, v);
  }
}

// Outside mode 0 the argument is not stored, and CalcPowerEff chooses its factor by the mode.
void CDazuData::ApplyPowerEffCoefficient(double coefficient) {
  if (m_bClosed) return;
  if (m_nMode == 0) m_dPowerEffCoef = coefficient;
  for (int i = 0; i < m_nPoint; ++i) {
    const auto& lum = S(colour::kSeriesLuminous);
    // A stored luminous value is preferred; the spectrum is evaluated again only for a point that
    // has none.
    const double value = Has(lum, i) ? lum[static_cast<size_t>(i)] : CalcLuminanceAt(i);
    Put(S(colour::kSeriesCoeffPowerEfficiency), i, CalcPowerEff(value, i));
  }
}

}  // namespace orvex::dazu
