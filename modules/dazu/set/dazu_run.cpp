#include "modules/dazu/set/dazu_run.h"

#include <cmath>
#include <limits>
#include <thread>

#include "platform/clock.h"

namespace orvex::dazu {

using colour::DazuSeries;

namespace {

constexpr double kWhole = 1e-9;

// A quotient taken whole when it is within 1e-9 of a whole number, else its integer part;
// -1 for a quotient that is no number or too large.
int64_t wholeQuotient(double q) {
  if (!std::isfinite(q) || std::fabs(q) > 1e9) return -1;
  const double r = std::round(q);
  if (std::fabs(q - r) <= kWhole * std::max(1.0, std::fabs(r))) return static_cast<int64_t>(r);
  return static_cast<int64_t>(std::floor(q));
}

// v / d, or 0 when d is 0 (or the quotient is no number).
double quotient(double v, double d) {
  if (d == 0.0) return 0.0;
  const double q = v / d;
  return std::isfinite(q) ? q : 0.0;
}

}  // namespace

int LinearPointCount(double start, double end, double step) {
  if (!(step > 0) || !(end > start)) return 0;
  const int64_t q = wholeQuotient((end - start) / step);
  if (q < 0 || q > 1000000) return 0;
  return static_cast<int>(q + 1);
}

double LinearLevel(double start, double step, int k) {
  const double v = start + static_cast<double>(k) * step;
  // The point meant to stand at 0 stands at 0 exactly.
  const double zero = step != 0.0 ? -start / step : -1.0;
  if (zero >= 0 && std::fabs(zero - std::round(zero)) <= kWhole * std::max(1.0, std::fabs(zero)) &&
      static_cast<int64_t>(std::round(zero)) == k)
    return 0.0;
  return v;
}

int AngularPointCount(double start, double end, double step) {
  if (!(end >= start) || !(step >= 0.002) || !(step <= 15.0)) return 0;
  const double s = start / step;
  if (std::fabs(s - std::round(s)) > kWhole * std::max(1.0, std::fabs(s))) return 0;
  const int64_t q = wholeQuotient((end - start) / step);
  if (q < 0 || q > 1000000) return 0;
  return static_cast<int>(q + 1);
}

double LogLevel(double start, double end, int points, int i) {
  if (points < 2) return start;
  const double a = std::log10(start), b = std::log10(end);
  return std::pow(10.0, a + i * (b - a) / (points - 1));
}

void IDazuRunHost::Pause(int ms) { platform::sleepMs(static_cast<uint32_t>(ms)); }

std::string CDazuRun::text(const char* english, const char* japaneseText) const {
  return japanese ? japaneseText : english;
}

void CDazuRun::storePlanned(int i) {
  if (data_.m_nSourceMode == 1)
    CDazuData::Put(data_.S(colour::kSeriesPlannedVoltage), i, data_.m_dNextLevel);
  else
    CDazuData::Put(data_.S(colour::kSeriesPlannedCurrent), i, data_.m_dNextLevel * 1000.0);
}

void CDazuRun::outputOff() {
  if (inst_.SetOutput(0) != 0) data_.m_bSourceOpen = 0;
  data_.m_bOutputOn = 0;
}

void CDazuRun::finish() {
  data_.m_bMeasuring = 0;
  host_.PostUpdate();
  host_.RunEnded();
}

// A level, output or reading that failed: output off, the run ends.
void CDazuRun::fail() {
  outputOff();
  data_.m_bStop = 1;
  finish();
  host_.StopMeasurement();
}

bool CDazuRun::applyLevel(bool first) {
  if (inst_.SetSourceLevel(data_.m_dNextLevel) != 0) {
    fail();
    return false;
  }
  if (!data_.m_bOutputOn) {
    if (inst_.SetOutput(1) != 0) {
      data_.m_bSourceOpen = 0;
      fail();
      return false;
    }
    data_.m_bOutputOn = 1;
  }
  if (first && data_.m_bDelayedStart) {
    for (int t = settings_.WaitTime; t >= 1; --t) {
      if (data_.m_bStop) break;
      host_.Pause(1000);
    }
  }
  return true;
}

// The reading after the level of point i and its electrical values.
bool CDazuRun::readPoint(int i) {
  float reading = 0;
  if (inst_.ReadSource(&reading) != 0) {
    fail();
    return false;
  }
  const bool meter = settings_.CurrentMeasure == 1 && ReadPowerMeter();
  std::lock_guard<std::mutex> g(data_.lock());
  const bool voltageSource = data_.m_nSourceMode == 1;
  double current = voltageSource ? reading * 1000.0 : data_.m_dNextLevel * 1000.0;
  double voltage = voltageSource ? data_.m_dNextLevel : reading;
  if (meter) {
    current = PowerMeterValue(readings_, 1) * 1000.0;
    voltage = PowerMeterValue(readings_, 0);
  }
  CDazuData::Put(data_.S(colour::kSeriesCurrent), i, current);
  CDazuData::Put(data_.S(colour::kSeriesVoltage), i, voltage);
  CDazuData::Put(data_.S(colour::kSeriesCurrentDensity), i, quotient(current, data_.m_dAreaCm2));
  CDazuData::Put(data_.S(colour::kSeriesElectricPower), i, voltage * current / 1000.0);
  return true;
}

bool CDazuRun::ReadPowerMeter() {
  std::array<char, CTmcInstrument::kPowerMeterReplySize> reply{};
  int r;
  {
    std::lock_guard<std::recursive_mutex> g(inst_.instrumentLock());
    r = inst_.powerMeter().ReadPowerMeter(reply.data());
  }
  reply.back() = 0;
  readings_ = ParsePowerMeterReply(r == 0 ? reply.data() : "");
  std::lock_guard<std::mutex> g(data_.lock());
  data_.m_aReading = readings_.items;
  data_.m_tsElapsed = readings_.elapsed;
  return r == 0;
}

double CDazuRun::CalcPowerEfficiency(double value) const {
  const int i = data_.m_nPoint;
  double power;
  if (settings_.WattMeasure == 1) {
    power = PowerMeterValue(readings_, 2);
  } else {
    if (!CDazuData::Has(data_.S(colour::kSeriesCurrent), i) || !CDazuData::Has(data_.S(colour::kSeriesVoltage), i))
      return 0.0;
    power = CDazuData::At(data_.S(colour::kSeriesVoltage), i) * CDazuData::At(data_.S(colour::kSeriesCurrent), i) / 1000.0;
  }
  return quotient(value, power);
}

int CDazuRun::Start() {
  CDazuData& d = data_;
  if (d.m_bMeasuring || d.m_bMonitoring) return -1;
  if (d.m_nMode != 0 && d.m_nMode != 1) return -1;
  const std::string rangeError = text("Measure range error.", "計測範囲エラー");
  auto refuse = [&](const std::string& message) {
    if (!message.empty()) host_.Box(message, "ERROR");
    d.m_bMeasuring = 0;
    host_.RunEnded();
    return -1;
  };
  d.m_bMeasuring = 1;
  if (!d.m_bSourceOpen) {
    inst_.CloseSource();
    inst_.OpenSource();
    if (!d.m_bSourceOpen) return refuse("");
  }
  d.m_bStop = 0;
  {
    std::lock_guard<std::mutex> g(d.lock());
    // The run's series; the power-meter items, R1-R15 and the electric power stay.
    std::array<std::vector<double>, 6> meter;
    for (int k = 0; k < 6; ++k) meter[static_cast<size_t>(k)] = d.X(static_cast<ExtraSeries>(kMeterItem18 + k));
    auto power = d.S(colour::kSeriesElectricPower);
    auto cri = d.cri;
    d.ClearSeries();
    for (int k = 0; k < 6; ++k) d.X(static_cast<ExtraSeries>(kMeterItem18 + k)) = std::move(meter[static_cast<size_t>(k)]);
    d.S(colour::kSeriesElectricPower) = std::move(power);
    d.cri = std::move(cri);
    d.ResetCorrections();
    d.m_dSphereSum = {};
    d.m_dLambertSum = {};
    d.m_nPoint = 0;
  }
  d.m_dStartLevel = d.m_dStartInput;
  ScaleByUnitPrefix(d.m_dStartLevel, d.m_nStartUnit);
  d.m_dEndLevel = d.m_dEndInput;
  ScaleByUnitPrefix(d.m_dEndLevel, d.m_nEndUnit);
  d.m_dStepLevel = d.m_dStepInput;
  ScaleByUnitPrefix(d.m_dStepLevel, d.m_nStepUnit);
  const bool tableLoaded = d.LoadExposureTable();
  if (d.m_nInterval < 0) return refuse(rangeError);
  const bool voltageSource = d.m_nSourceMode == 1;
  int points = 0;
  if (!d.m_bTimeBehavior) {
    std::vector<double> stored;
    if (d.m_nStepMethod == 0) {
      points = LinearPointCount(d.m_dStartLevel, d.m_dEndLevel, d.m_dStepLevel);
    } else if (d.m_nStepMethod == 1) {
      if (!(d.m_dStartLevel > 0) || !(d.m_dEndLevel > d.m_dStartLevel)) return refuse(rangeError);
      points = d.m_dStepCount >= -2147483648.0 && d.m_dStepCount <= 2147483647.0 ? static_cast<int>(d.m_dStepCount) : 0;
      if (points >= 2 && points <= 10000)
        for (int i = 0; i < points; ++i)
          stored.push_back(LogLevel(d.m_dStartLevel, d.m_dEndLevel, points, i) * (voltageSource ? 1.0 : 1000.0));
    } else {
      points = static_cast<int>(std::min<size_t>(d.m_aLevelList.size(), 100000));
      stored = d.m_aLevelList;
    }
    if (points < 2 || points > 10000) return refuse(rangeError);
    d.m_bLevelsStored = d.m_nStepMethod != 0;
    if (d.m_bLevelsStored) {
      std::lock_guard<std::mutex> g(d.lock());
      d.S(voltageSource ? colour::kSeriesPlannedVoltage : colour::kSeriesPlannedCurrent) = stored;
      d.m_dNextLevel = voltageSource ? stored[0] : stored[0] / 1000.0;
    } else {
      d.m_dNextLevel = LinearLevel(d.m_dStartLevel, d.m_dStepLevel, 0);
      std::lock_guard<std::mutex> g(d.lock());
      storePlanned(0);
    }
  } else {
    points = d.m_nMeasureTotal;
    if (d.m_dStartLevel < 0 || points < 2 || points > 30000) return refuse(rangeError);
    d.m_bLevelsStored = 0;
    d.m_dNextLevel = d.m_dStartLevel;
    std::lock_guard<std::mutex> g(d.lock());
    storePlanned(0);
  }
  d.m_nSweepPoints = points;
  d.m_dCompliance = voltageSource ? settings_.ComplianceLimitCurrent : settings_.ComplianceLimitVoltage;
  if (inst_.ConfigureSource() != 0) {
    d.m_bSourceOpen = 0;
    return refuse("");
  }
  if (!applyLevel(true)) return -1;
  if (d.m_bStop) {
    // Stopped during the countdown.
    outputOff();
    finish();
    return -1;
  }
  if (!readPoint(0)) return -1;
  {
    std::lock_guard<std::mutex> g(d.lock());
    CDazuData::Put(d.S(colour::kSeriesAngle), 0, 0.0);
    CDazuData::Put(d.X(kAngleDisp), 0, 0.0);
  }
  if (tableLoaded) {
    exposure_ = d.m_expTable.Lookup(d.m_nSourceMode, d.m_dNextLevel);
    host_.SetExposure(exposure_);
    host_.Pause(100);
  }
  host_.Dark(2);
  host_.Dark(2);
  if (host_.SetCount(points) != points) {
    outputOff();
    return refuse("");
  }
  d.m_nIntervalSec = d.m_nInterval * (settings_.IntervalUnit == 1 ? 60 : 1);
  if (!host_.CheckInterval()) {
    outputOff();
    return refuse("");
  }
  host_.SetInterval(d.m_nIntervalSec);
  host_.StartMeasurement();
  return 0;
}

void CDazuRun::Step() {
  CDazuData& d = data_;
  if (!d.m_bMeasuring) return;
  const int i = d.m_nPoint;
  const bool voltageSource = d.m_nSourceMode == 1;
  {
    std::lock_guard<std::mutex> g(d.lock());
    tagCOLOR_RESULT r{};
    CDazuData::FrameQuantities q;
    d.PrepareColourRequest(&r);
    const double cMode = d.m_nMode == 0 && settings_.ModelNo == 0 ? d.m_dEqeCoef : 1.0;
    d.CalcFrameQuantities(i, 0.0, cMode, &r, &q);
    const double L = q.luminance;
    double radiant = q.integral * settings_.WattCoeff2 * d.m_dStandardCoeff * settings_.StandardCoeff2 *
                     d.m_dLmCoeff / kEfficacy;
    if (settings_.ColorTableNew == 0) radiant /= 5.0;
    CDazuData::Put(d.S(colour::kSeriesRadiantFlux), i, radiant);
    CDazuData::Put(d.S(colour::kSeriesRadiantIntensity), i, radiant);
    CDazuData::Put(d.S(colour::kSeriesCct), i, r.cct);
    CDazuData::Put(d.S(colour::kSeriesDuv), i, r.duv);
    if (d.m_nChromaSystem == 0) {
      CDazuData::Put(d.S(colour::kSeriesChromaX), i, r.x);
      CDazuData::Put(d.S(colour::kSeriesChromaY), i, r.y);
      CDazuData::Put(d.S(colour::kSeriesDominantWavelength), i, r.dominantWavelength);
      CDazuData::Put(d.S(colour::kSeriesExcitationPurity), i, r.purity);
      CDazuData::Put(d.S(colour::kSeriesDistTemperature), i, r.distTemp);
      CDazuData::Put(d.S(colour::kSeriesRa), i, std::isnan(r.Ra) ? 0.0 : r.Ra);
    } else {
      CDazuData::Put(d.S(colour::kSeriesChromaX), i, r.u);
      CDazuData::Put(d.S(colour::kSeriesChromaY), i, r.v);
    }
    CDazuData::Put(d.X(kPhotonSum), i, r.photonSum);
    CDazuData::Put(d.X(kCountSum), i, r.intensitySum);
    const double current = CDazuData::At(d.S(colour::kSeriesCurrent), i);
    const double density = CDazuData::At(d.S(colour::kSeriesCurrentDensity), i);
    double lumValue;
    if (d.m_nMode == 1) {
      lumValue = L;
      double eff = quotient(1000.0 * L, current);
      if (settings_.ModelNo == 1) eff /= kPi;
      if (settings_.ModelNo == 3 && d.m_nCondition == 0) eff = 0.0;
      CDazuData::Put(d.S(colour::kSeriesCurrentEfficiency), i, eff);
      if (d.m_nCondition == 0) {
        CDazuData::Put(d.S(colour::kSeriesPowerEfficiency), i,
                       CalcPowerEfficiency(L) * d.m_dStandardCoeff * settings_.StandardCoeff2);
        const double eqe = (settings_.CalcExternalQE == 0 ? q.eqe : d.CalcEQE(L, i, 1.0)) * d.m_dStandardCoeff *
                           settings_.StandardCoeff2;
        CDazuData::Put(d.S(colour::kSeriesEqe), i, eqe);
        CDazuData::Put(d.S(colour::kSeriesDiffEqe), i,
                       i >= 2 ? eqe - CDazuData::At(d.S(colour::kSeriesEqe), i - 1) : 0.0);
      }
      CDazuData::Put(d.S(colour::kSeriesLuminance), i, density * eff * 0.001 / 0.0001);
    } else {
      lumValue = d.m_dStandardCoeff * L * settings_.StandardCoeff2;
      if (settings_.ModelNo == 0) {
        CDazuData::Put(d.S(colour::kSeriesCurrentEfficiency), i, d.CalcCurrentEff(L));
        CDazuData::Put(d.S(colour::kSeriesLuminance), i, L);
        if (d.m_nCondition == 0) {
          CDazuData::Put(d.S(colour::kSeriesCoeffPowerEfficiency), i, d.CalcPowerEff(L, i));
          const double eqe = settings_.CalcExternalQE == 0 ? q.eqe : d.CalcEQE(L, i, d.m_dEqeCoef);
          CDazuData::Put(d.S(colour::kSeriesEqe), i, eqe);
        }
      } else {
        double eff = (settings_.ModelNo == 2 || settings_.ModelNo == 3) ? quotient(lumValue, current) * 1000.0 : 0.0;
        if (settings_.ModelNo == 2 && d.m_nCondition == 0) eff = 0.0;
        CDazuData::Put(d.S(colour::kSeriesCurrentEfficiency), i, eff);
        if (d.m_nCondition == 0) CDazuData::Put(d.S(colour::kSeriesPowerEfficiency), i, CalcPowerEfficiency(L));
        CDazuData::Put(d.S(colour::kSeriesLuminance), i,
                       d.m_nCondition == 0 ? L : density * eff * 0.001 / 0.0001);
      }
    }
    CDazuData::Put(d.S(colour::kSeriesLuminous), i, lumValue);
    if (d.m_nCondition == 0) CDazuData::Put(d.X(kLumEfficacy), i, quotient(lumValue, radiant));
    // Peak and width of this frame's own spectrum.
    std::vector<double> x, s;
    if (d.frames() && d.frames()->Spectrum(i, x, s) && !s.empty()) {
      size_t peak = 0;
      for (size_t j = 1; j < s.size(); ++j)
        if (s[j] > s[peak]) peak = j;
      const double half = s[peak] / 2.0;
      size_t lo = peak, hi = peak;
      while (lo > 0 && s[lo - 1] >= half) --lo;
      while (hi + 1 < s.size() && s[hi + 1] >= half) ++hi;
      CDazuData::Put(d.S(colour::kSeriesPeakWavelength), i, x[peak]);
      CDazuData::Put(d.S(colour::kSeriesPeakWidth), i, x[hi] - x[lo]);
    }
  }
  // The end of the run.
  if (i >= d.m_nSweepPoints - 1) {
    outputOff();
    {
      std::lock_guard<std::mutex> g(d.lock());
      d.m_nPoint = i + 1;
    }
    finish();
    return;
  }
  {
    std::lock_guard<std::mutex> g(d.lock());
    d.m_nPoint = i + 1;
    CDazuData::Put(d.S(colour::kSeriesAngle), i + 1, 0.0);
    CDazuData::Put(d.X(kAngleDisp), i + 1, 0.0);
  }
  host_.PostUpdate();
  if (d.m_bStop) return;
  const int n = i + 1;
  if (d.m_bTimeBehavior)
    d.m_dNextLevel = d.m_dStartLevel;
  else if (!d.m_bLevelsStored)
    d.m_dNextLevel = LinearLevel(d.m_dStartLevel, d.m_dStepLevel, n);
  else
    d.m_dNextLevel = voltageSource ? CDazuData::At(d.S(colour::kSeriesPlannedVoltage), n)
                                   : CDazuData::At(d.S(colour::kSeriesPlannedCurrent), n) / 1000.0;
  if (!d.m_bLevelsStored) {
    std::lock_guard<std::mutex> g(d.lock());
    storePlanned(n);
  }
  if (!applyLevel(false)) return;
  if (!readPoint(n)) return;
  if (d.m_expTable.loaded) {
    const int e = d.m_expTable.Lookup(d.m_nSourceMode, d.m_dNextLevel);
    if (e != exposure_) {
      host_.SetExposure(e);
      host_.SetShutter(0);
      host_.Pause(100);
      host_.Dark(2);
      exposure_ = e;
      host_.SetShutter(1);
      host_.Pause(100);
    }
  }
}

void CDazuRun::Stop(const std::function<void()>& pump) {
  CDazuData& d = data_;
  if (!d.m_bMeasuring || d.m_bStop) return;
  d.m_bStop = 1;
  d.m_bMeasuring = 0;
  inst_.stage().Stop();
  host_.StopMeasurement();
  // A step that runs finishes its point first; its calls into the window are answered.
  std::unique_lock<std::mutex> g(stepLock_, std::try_to_lock);
  while (!g.owns_lock()) {
    if (pump) pump();
    else std::this_thread::yield();
    g.try_lock();
  }
  outputOff();
  host_.PostUpdate();
  host_.RunEnded();
}

}  // namespace orvex::dazu
