/*
 * Carries a measurement from point to point: Start checks the typed range, prepares source and
 * stage, reads point 0 and starts the host's measurement, and each Step then works out the results
 * of the current point and sets up the next. The electrical values of a point are therefore stored
 * one step before its optical ones, except in mode 3, where stepLed does both. Series in data_ are
 * written under data_.lock(), while instrument calls use the set's own lock. m_bStop is tested
 * after waits and moves, and once m_bMeasuring is 0 a further Step returns at once.
 */
#include "modules/dazu/set/dazu_run.h"

#include <cmath>
#include <limits>
#include <thread>

#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::dazu {

using colour::DazuSeries;

namespace {

// Relative slack for quotients of decimal numbers: 0.3 / 0.1 gives 2.9999999999999996 in doubles
// and has to count as 3.
constexpr double kWhole = 1e-9;

// A quotient taken whole when it is within 1e-9 of a whole number, else its integer part;
// -1 for a quotient that is no number or too large.
int64_t wholeQuotient(double q) {
  // Tested before the casts below, because converting a NaN or a double beyond the integer's range
  // is undefined.
  if (!std::isfinite(q) || std::fabs(q) > 1e9) return -1;
  const double r = std::round(q);
  // The slack grows with the quotient, as its rounding error does. 2.9999999999999996 becomes 3
  // here, while 2.5 goes on to floor and becomes 2.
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

// Counts both ends: 0 to 10 by 2.5 has a quotient of 4 and gives 5 points. If the step doesn't
// fit, the last point stays below the end: 0 to 10 by 3 gives 4 points, up to 9. An answer of 0
// means a range that can't be used; the negated comparisons send NaN there too.
int LinearPointCount(double start, double end, double step) {
  if (!(step > 0) || !(end > start)) return 0;
  const int64_t q = wholeQuotient((end - start) / step);
  if (q < 0 || q > 1000000) return 0;
  return static_cast<int>(q + 1);
}

double LinearLevel(double start, double step, int k) {
  // Calculated from the start each time, not added up, so rounding errors don't grow along the
  // sweep.
  const double v = start + static_cast<double>(k) * step;
  // The point meant to stand at 0 stands at 0 exactly.
  const double zero = step != 0.0 ? -start / step : -1.0;
  // zero is the index at which the line crosses 0. With start -0.3 and step 0.1 it is about 3, and
  // point 3, which would come out near 5.6e-17, is returned as exactly 0. Step relies on this when
  // it looks for the zero angle with ==. A negative index means the sweep has no such point.
  if (zero >= 0 && std::fabs(zero - std::round(zero)) <= kWhole * std::max(1.0, std::fabs(zero)) &&
      static_cast<int64_t>(std::round(zero)) == k)
    return 0.0;
  return v;
}

int AngularPointCount(double start, double end, double step) {
  // Equal ends are allowed here and give 1 point, which Start then refuses as too few.
  if (!(end >= start) || !(step >= 0.002) || !(step <= 15.0)) return 0;
  const double s = start / step;
  // The start has to be a whole multiple of the step, so that a range around 0 has a point at 0.
  // Start -90 with step 1.5 gives -60 and is accepted; with step 0.7 it gives about -128.57 and is
  // refused.
  if (std::fabs(s - std::round(s)) > kWhole * std::max(1.0, std::fabs(s))) return 0;
  const int64_t q = wholeQuotient((end - start) / step);
  if (q < 0 || q > 1000000) return 0;
  return static_cast<int>(q + 1);
}

double LogLevel(double start, double end, int points, int i) {
  // With fewer than two points the division by points - 1 below would fail.
  if (points < 2) return start;
  // Equal steps in log10: 0.001 to 1 in 4 points gives 0.001, 0.01, 0.1 and 1. Both ends must be
  // above 0, which Start checks before it calls this.
  const double a = std::log10(start), b = std::log10(end);
  return std::pow(10.0, a + i * (b - a) / (points - 1));
}

void IDazuRunHost::Pause(int ms) { platform::sleepMs(static_cast<uint32_t>(ms)); }

std::string CDazuRun::text(const char* english, const char* japaneseText) const {
  return japanese ? japaneseText : english;
}

void CDazuRun::storePlanned(int i) {
  // Planned voltages are kept in V but planned currents in mA, while m_dNextLevel is in V or A:
  // 0.005 A is stored as 5. This takes no lock, so callers hold data_.lock().
  if (data_.m_nSourceMode == 1)
    CDazuData::Put(data_.S(colour::kSeriesPlannedVoltage), i, data_.m_dNextLevel);
  else
    CDazuData::Put(data_.S(colour::kSeriesPlannedCurrent), i, data_.m_dNextLevel * 1000.0);
}

void CDazuRun::outputOff() {
  // A source that doesn't obey is marked as not open, which makes the next start close it and open
  // it afresh.
  if (inst_.SetOutput(0) != 0) data_.m_bSourceOpen = 0;
  data_.m_bOutputOn = 0;
}

void CDazuRun::finish() {
  // Cleared before the host is told, so that a Step arriving during these calls does nothing.
  data_.m_bMeasuring = 0;
  host_.PostUpdate();
  host_.RunEnded();
}

// A level, output or reading that failed: output off, the run ends.
void CDazuRun::fail() {
  // The output goes off before any call to the host, which may take its time.
  outputOff();
  data_.m_bStop = 1;
  finish();
  host_.StopMeasurement();
}

bool CDazuRun::applyLevel(bool first) {
  // The level is sent before the output is switched on, so the output doesn't come on at an older
  // level. An answer of false means fail() has already ended the run, and the caller only has to
  // return.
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
  // The countdown of the first point runs with the output on. A stop during it still gives true,
  // so Start tests m_bStop afterwards.
  if (first) countdown();
  return true;
}

// The reading after the level of point i and its electrical values.
bool CDazuRun::readPoint(int i) {
  float reading = 0;
  if (inst_.ReadSource(&reading) != 0) {
    fail();
    return false;
  }
  // Read before the data lock is taken, because ReadPowerMeter locks the same non-recursive mutex
  // itself. If the meter fails, the source's own values are stored.
  const bool meter = settings_.CurrentMeasure == 1 && ReadPowerMeter();
  std::lock_guard<std::mutex> g(data_.lock());
  const bool voltageSource = data_.m_nSourceMode == 1;
  // Current is kept in mA and voltage in V. A voltage source at 5 V that reads 0.002 A gives 2 mA
  // and 5 V, and the power below is 5 * 2 / 1000 = 0.01 W.
  double current = voltageSource ? reading * 1000.0 : data_.m_dNextLevel * 1000.0;
  double voltage = voltageSource ? data_.m_dNextLevel : reading;
  if (meter) {
    current = PowerMeterValue(readings_, 1) * 1000.0;
    voltage = PowerMeterValue(readings_, 0);
  }
  CDazuData::Put(data_.S(colour::kSeriesCurrent), i, current);
  CDazuData::Put(data_.S(colour::kSeriesVoltage), i, voltage);
  // An area of 0 gives a density of 0 through quotient, not an infinite one.
  CDazuData::Put(data_.S(colour::kSeriesCurrentDensity), i, quotient(current, data_.m_dAreaCm2));
  CDazuData::Put(data_.S(colour::kSeriesElectricPower), i, voltage * current / 1000.0);
  return true;
}

bool CDazuRun::ReadPowerMeter() {
  std::array<char, CTmcInstrument::kPowerMeterReplySize> reply{};
  int r;
  {
    // The instrument lock ends with this block, so this method doesn't hold it while it waits for
    // the data lock.
    std::lock_guard<std::recursive_mutex> g(inst_.instrumentLock());
    r = inst_.powerMeter().ReadPowerMeter(reply.data());
  }
  // Ends the text whatever has arrived, so that the parser can't run past the array.
  reply.back() = 0;
  // A failed read parses an empty text, so the readings of an earlier point aren't kept as if they
  // were new.
  readings_ = ParsePowerMeterReply(r == 0 ? reply.data() : "");
  std::lock_guard<std::mutex> g(data_.lock());
  data_.m_aReading = readings_.items;
  data_.m_tsElapsed = readings_.elapsed;
  return r == 0;
}

double CDazuRun::CalcPowerEfficiency(double value) const {
  // Works on point m_nPoint, so its current and voltage must be stored and m_nPoint not yet
  // advanced. A value of 20 at 5 V and 2 mA is divided by 0.01 W and gives 2000. If either is
  // absent the answer is 0. Callers hold data_.lock().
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

namespace {

constexpr int kShowSetLevel = 3537, kShowSetUnit = 3538, kShowReading = 3539, kShowReadingUnit = 3549;
constexpr int kShowLuminous = 3542, kShowUnitLabel = 3600;

std::string fixed3(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.03f", v);
  return b;
}

}  // namespace

void CDazuRun::countdown() {
  if (!data_.m_bDelayedStart) return;
  // A WaitTime of 3 shows 3, 2, 1 for a second each and then 0. A stop is noticed at the next
  // second.
  for (int t = settings_.WaitTime; t >= 1; --t) {
    if (data_.m_bStop) break;
    host_.Countdown(t);
    host_.Pause(1000);
  }
  // Also reached after a stop, so the display doesn't keep the last number.
  host_.Countdown(0);
}

int CDazuRun::onWorker(const std::function<int()>& fn) {
  // On the UI thread a move waits on the set's worker, the window answering meanwhile
  // (a Stop among it ends the move).
  if (!platform::isUiThread()) return fn();
  int result = 0;
  // The references stay valid because JoinWorker returns only after the thread has ended. If
  // another worker is running, nothing is done and the 0 reads as a failed move.
  if (!inst_.StartWorker([&] { result = fn(); })) return 0;
  inst_.JoinWorker();
  return result;
}

// Gives 1 when the stage is in place, 0 when it moved but stands elsewhere, and -1 when the move
// itself failed. The box for 0 is shown here, the one for -1 is left to the caller. Start and Step
// end the run only on -1.
int CDazuRun::moveStage(double angle) {
  host_.ShowMoving(true);
  const int moved = onWorker([&] { return inst_.stage().MoveAbsolute(angle); });
  host_.ShowMoving(false);
  if (!moved) return -1;
  // Compared as float: a target of 0.30000000000000004 and a position of 0.3 count as the same
  // place.
  if (static_cast<float>(inst_.stage().GetPosition()) != static_cast<float>(angle)) {
    host_.Box(DazuInstrumentText(IDS_DAZU_STAGE_FAILURE, japanese), "Error");
    return 0;
  }
  return 1;
}

void CDazuRun::fillAbsorption() {
  std::vector<double> correction;
  int apply = 0;
  if (host_.AbsorptionCopy(host_.GroupPoints(), correction, apply)) {
    // The run reads its own copy: the dialog's correction can change on other threads.
    std::lock_guard<std::mutex> g(data_.lock());
    data_.m_aCorrection = std::move(correction);
    data_.m_bUseCorrection = apply;
    return;
  }
  // Without a copy from the host, a correction already present stays in use. Otherwise each group
  // point gets the factor 1.0.
  if (!data_.m_aCorrection.empty()) return;
  const int n = host_.GroupPoints();
  if (n <= 0) return;
  std::lock_guard<std::mutex> g(data_.lock());
  data_.m_aCorrection.assign(static_cast<size_t>(n), 1.0);
}

// The level of the point (or the angle in angular mode) and the reading into the displays.
void CDazuRun::showLevel(bool step) {
  CDazuData& d = data_;
  const int i = d.m_nPoint;
  if (d.m_nMode == 2) {
    host_.ShowText(kShowSetLevel, fixed3(d.m_dAngleNow));
    host_.ShowText(kShowSetUnit, japanese ? "°" : "degree");
  } else if (step && settings_.CurrentMeasure == 1) {
    // A step shows the power meter's voltage in place of the level.
    double volts = PowerMeterValue(readings_, 0);
    const std::string unit = FormatWithUnit(volts, 0);
    host_.ShowText(kShowSetLevel, fixed3(volts));
    host_.ShowText(kShowSetUnit, unit);
  } else {
    // A local copy is formatted, so m_dNextLevel keeps its base unit for the source and the
    // planned series.
    double level = d.m_dNextLevel;
    const std::string unit = FormatWithUnit(level, d.m_nSourceMode == 1 ? 0 : 1);
    host_.ShowText(kShowSetLevel, fixed3(level));
    host_.ShowText(kShowSetUnit, unit);
  }
  double reading;
  bool amperes;
  {
    // The lock covers only the reading of the series and is free again when the host is called for
    // the display.
    std::lock_guard<std::mutex> g(d.lock());
    if (settings_.CurrentMeasure == 1) {
      reading = CDazuData::At(d.S(colour::kSeriesCurrent), i) / 1000.0;
      amperes = true;
    } else if (d.m_nSourceMode == 1) {
      // The series holds mA, the display starts from amperes.
      reading = CDazuData::At(d.S(colour::kSeriesCurrent), i) / 1000.0;
      amperes = true;
    } else {
      reading = CDazuData::At(d.S(colour::kSeriesVoltage), i);
      amperes = false;
    }
  }
  const std::string unit = FormatWithUnit(reading, amperes ? 1 : 0);
  host_.ShowText(kShowReading, fixed3(reading));
  host_.ShowText(kShowReadingUnit, unit);
}

// The exposure of the first level (from a loaded table, then a pause of 100 ms) and the
// two darks of a start.
void CDazuRun::startExposure(bool tableLoaded) {
  if (tableLoaded) {
    // Kept in exposure_, so that Step changes the exposure only when the table gives another value
    // for a later level.
    exposure_ = data_.m_expTable.Lookup(data_.m_nSourceMode, data_.m_dNextLevel);
    host_.SetExposure(exposure_);
    host_.Pause(100);
  }
  host_.Dark(2);
  host_.Dark(2);
}

int CDazuRun::Start() {
  CDazuData& d = data_;
  // A refusal here, or for an unknown mode, leaves the running state alone. Later failures also
  // give -1, but they clear m_bMeasuring and tell the host through RunEnded.
  if (d.m_bMeasuring || d.m_bMonitoring) return -1;
  if (d.m_nMode < 0 || d.m_nMode > 3) return -1;
  if (d.m_nMode == 3) return startLed();
  const std::string rangeError = text("Measure range error.", "計測範囲エラー");
  // An empty message ends the start without a further box. The output isn't switched off here, so
  // refusals after applyLevel call outputOff first.
  auto refuse = [&](const std::string& message, const char* caption = "ERROR") {
    if (!message.empty()) host_.Box(message, caption);
    d.m_bMeasuring = 0;
    host_.ShowMoving(false);
    host_.RunEnded();
    return -1;
  };
  const bool angular = d.m_nMode == 2;
  // The unit of the luminous display.
  {
    std::string label;
    const std::string byCondition = d.m_nCondition == 0 ? "lm" : "cd";
    if (d.m_nMode == 1) label = byCondition;
    else if (settings_.ModelNo != 0) label = byCondition;
    else if (angular && settings_.DivByCos) label = "";
    else label = "cd/m2";
    host_.ShowText(kShowUnitLabel, label);
  }
  d.m_bMeasuring = 1;
  if (!d.m_bSourceOpen) {
    // The flag can be 0 after a failed command although the connection still stands, so the source
    // is closed before it is opened.
    inst_.CloseSource();
    inst_.OpenSource();
    if (!d.m_bSourceOpen) return refuse("");
  }
  d.m_bStop = 0;
  pattern_ = false;
  patternStep_ = patternLoops_ = patternDone_ = 0;
  d.m_bDarkPending = 0;
  {
    std::lock_guard<std::mutex> g(d.lock());
    // The run's series; the power-meter items, R1-R15 and the electric power stay.
    std::array<std::vector<double>, 6> meter;
    for (int k = 0; k < 6; ++k) meter[static_cast<size_t>(k)] = d.X(static_cast<ExtraSeries>(kMeterItem18 + k));
    auto power = d.S(colour::kSeriesElectricPower);
    auto cri = d.cri;
    // This empties the whole set, hence the values put aside above and put back below.
    d.ClearSeries();
    for (int k = 0; k < 6; ++k) d.X(static_cast<ExtraSeries>(kMeterItem18 + k)) = std::move(meter[static_cast<size_t>(k)]);
    d.S(colour::kSeriesElectricPower) = std::move(power);
    d.cri = std::move(cri);
    d.ResetCorrections();
    d.m_dSphereSum = {};
    d.m_dLambertSum = {};
    for (auto& r : d.m_dDistRef) r = CDazuData::DistRef{};
    d.m_nPoint = 0;
    d.m_nZeroAngleIndex = 0;
    if (angular) {
      d.m_dPeakAngle = d.m_dHalfWidth = d.m_dPeakAngleCurs1 = d.m_dHalfWidthCurs1 = -1.0;
      d.m_dPeakAngleArea = d.m_dHalfWidthArea = -1.0;
    }
  }
  // Angles are typed in degrees (their unit lists hold the degree only).
  d.m_dStartLevel = d.m_dStartInput;
  d.m_dEndLevel = d.m_dEndInput;
  d.m_dStepLevel = d.m_dStepInput;
  if (!angular) {
    ScaleByUnitPrefix(d.m_dStartLevel, d.m_nStartUnit);
    ScaleByUnitPrefix(d.m_dEndLevel, d.m_nEndUnit);
    ScaleByUnitPrefix(d.m_dStepLevel, d.m_nStepUnit);
  }
  const bool tableLoaded = d.LoadExposureTable();
  if (d.m_nInterval < 0) return refuse(rangeError);
  const bool voltageSource = d.m_nSourceMode == 1;
  int points = 0;
  bool outputStaysOff = false;
  if (!d.m_bTimeBehavior && !angular) {
    std::vector<double> stored;
    // Three ways to the levels: method 0 has equal steps, 1 has logarithmic steps, and any other
    // takes the list. Only the first is calculated point by point during the run.
    if (d.m_nStepMethod == 0) {
      points = LinearPointCount(d.m_dStartLevel, d.m_dEndLevel, d.m_dStepLevel);
    } else if (d.m_nStepMethod == 1) {
      // LogLevel takes the logarithm of both ends, so they must be above 0. The negated
      // comparisons refuse NaN as well.
      if (!(d.m_dStartLevel > 0) || !(d.m_dEndLevel > d.m_dStartLevel)) return refuse(rangeError);
      // The count is a double, and casting one outside the range of int is undefined. Such a count
      // becomes 0 and is refused below; 5.9 is cut to 5.
      points = d.m_dStepCount >= -2147483648.0 && d.m_dStepCount <= 2147483647.0 ? static_cast<int>(d.m_dStepCount) : 0;
      // Levels are built only for a count that will be accepted, so a huge one costs no memory
      // before it is refused.
      if (points >= 2 && points <= 10000)
        for (int i = 0; i < points; ++i)
          stored.push_back(LogLevel(d.m_dStartLevel, d.m_dEndLevel, points, i) * (voltageSource ? 1.0 : 1000.0));
    } else {
      // The bound keeps the size within int. A list that long is still above the limit of 10000
      // and refused.
      points = static_cast<int>(std::min<size_t>(d.m_aLevelList.size(), 100000));
      stored = d.m_aLevelList;
    }
    if (points < 2 || points > 10000) return refuse(rangeError);
    d.m_bLevelsStored = d.m_nStepMethod != 0;
    if (d.m_bLevelsStored) {
      std::lock_guard<std::mutex> g(d.lock());
      // The stored levels become the planned series, from which Step reads them back by index.
      d.S(voltageSource ? colour::kSeriesPlannedVoltage : colour::kSeriesPlannedCurrent) = stored;
      // Stored current levels are in mA, the source needs A: a first level of 5 becomes 0.005.
      d.m_dNextLevel = voltageSource ? stored[0] : stored[0] / 1000.0;
    } else {
      d.m_dNextLevel = LinearLevel(d.m_dStartLevel, d.m_dStepLevel, 0);
      std::lock_guard<std::mutex> g(d.lock());
      storePlanned(0);
    }
  } else {
    if (d.m_bTimeBehavior && d.m_bPatternFile) {
      if (d.ReadTimePattern() != 1) return refuse(text("Pattern file error.", "パターン設定ファイルエラー"));
      // A pattern without steps isn't used as one: the run then takes m_nMeasureTotal points at
      // the fixed interval.
      pattern_ = !d.m_pattern.steps.empty();
    }
    int64_t planned;
    if (angular && !d.m_bTimeBehavior) planned = AngularPointCount(d.m_dStartLevel, d.m_dEndLevel, d.m_dStepLevel);
    else if (pattern_) planned = d.m_pattern.PlannedPoints();
    else planned = d.m_nMeasureTotal;
    // These runs may have up to 30000 points, a sweep only 10000. A negative start is refused
    // unless it is an angle.
    if ((!angular && d.m_dStartLevel < 0) || planned < 2 || planned > 30000) return refuse(rangeError);
    points = static_cast<int>(planned);
    if (angular && !d.m_bTimeBehavior) {
      // points is one more than the number of steps, so the first term lies beyond the last point
      // and the typed end is what counts. For 0 to 10 by 3 there are 4 points, 12 is cut to 10,
      // and 10 is tested although the last point is at 9.
      const double last = std::min(d.m_dStartLevel + points * d.m_dStepLevel, d.m_dEndLevel);
      // limit is the soft limit that is passed, the upper one tested first, or NaN when both ends
      // fit.
      const double limit = last > settings_.SoftLimitCW ? settings_.SoftLimitCW
                           : d.m_dStartLevel < settings_.SoftLimitCCW ? settings_.SoftLimitCCW
                                                                       : std::nan("");
      if (!std::isnan(limit)) {
        char b[160];
        std::snprintf(b, sizeof b, japanese ? "角度範囲が%.02fを超えています" : "Angle range over %.02f.", limit);
        return refuse(b);
      }
    }
    d.m_bLevelsStored = 0;
    if (angular) {
      // In angular mode this field holds the level that stays applied during the whole scan, with
      // its unit in m_nRotationUnit.
      d.m_dNextLevel = d.m_dStepCount;
      ScaleByUnitPrefix(d.m_dNextLevel, d.m_nRotationUnit);
      d.m_dAngleNow = d.m_dStartLevel;
      {
        std::lock_guard<std::mutex> g(d.lock());
        CDazuData::Put(d.S(colour::kSeriesAngle), 0, d.m_dStartLevel);
        CDazuData::Put(d.X(kAngleDisp), 0, d.m_dStartLevel);
        // Each angle adds 2 pi * |cos| * |sin| * step in radians, the weight of a cosine emitter.
        // From 0 to 90 degrees in fine steps the sum comes near pi. All three sums start equal and
        // are the divisors in endAngular.
        const double stepRad = d.m_dStepLevel * kPi / 180.0;
        for (int i = 0; i < points; ++i) {
          const double th = (i * d.m_dStepLevel + d.m_dStartLevel) * kPi / 180.0;
          const double w = 6.283185308 * std::fabs(std::cos(th)) * std::fabs(std::sin(th)) * stepRad;
          for (double& l : d.m_dLambertSum) l += w;
        }
      }
      // A stop request left from an earlier run would end the first move at once.
      inst_.stage().ResetStop();
      host_.ShowMoving(true);
      const int returned = onWorker([this] { return inst_.ReturnStage(); });
      // A stop during the moves ends the start quietly (the stop has put everything back).
      if (d.m_bStop) return refuse("");
      if (!returned) {
        host_.Box(DazuInstrumentText(IDS_DAZU_STAGE_FAILURE, japanese), "Error");
        return refuse("");
      }
      // moveStage may also give 0 after showing its own box; the start then goes on.
      const int moved = moveStage(d.m_dStartLevel);
      if (d.m_bStop) return refuse("");
      if (moved < 0) return refuse(text("Stage control failure.", "ステージの制御に失敗しました。"), "Error");
    } else {
      d.m_dNextLevel = d.m_dStartLevel;
      std::lock_guard<std::mutex> g(d.lock());
      CDazuData::Put(d.S(colour::kSeriesAngle), 0, 0.0);
      CDazuData::Put(d.X(kAngleDisp), 0, 0.0);
    }
    std::lock_guard<std::mutex> g(d.lock());
    storePlanned(0);
    // If the first pattern step is off, no level is applied and point 0 gets electrical values of
    // 0.
    outputStaysOff = pattern_ && d.m_pattern.steps[0].off();
  }
  d.m_nSweepPoints = points;
  // Set before ConfigureSource, which reads it. The unit is amperes for a voltage source and volts
  // for a current source.
  d.m_dCompliance = voltageSource ? settings_.ComplianceLimitCurrent : settings_.ComplianceLimitVoltage;
  // The source is set up also when the first pattern step keeps the output off: a later
  // step's level then has its compliance.
  if (inst_.ConfigureSource() != 0) {
    d.m_bSourceOpen = 0;
    return refuse("");
  }
  if (outputStaysOff) {
    std::lock_guard<std::mutex> g(d.lock());
    for (DazuSeries c : {colour::kSeriesCurrent, colour::kSeriesVoltage, colour::kSeriesCurrentDensity,
                         colour::kSeriesElectricPower})
      CDazuData::Put(d.S(c), 0, 0.0);
  } else {
    // On false, here and at readPoint, fail() has already told the host that the run ended. refuse
    // would tell it a second time.
    if (!applyLevel(true)) return -1;
    if (d.m_bStop) {
      // Stopped during the countdown.
      outputOff();
      finish();
      return -1;
    }
    if (!readPoint(0)) return -1;
    showLevel(false);
  }
  if (!d.m_bTimeBehavior && !angular && (settings_.ModelNo == 0 || settings_.ModelNo == 1)) {
    // The correction coefficients of a sweep as typed (3602-3604).
    auto typed = [](const std::string& t, double fallback) {
      // An empty or non-finite entry keeps the coefficient that is already there.
      if (t.empty()) return fallback;
      const double v = platform::toDoubleC(t.c_str());
      return std::isfinite(v) ? v : fallback;
    };
    d.m_dCoefLuminance = typed(d.m_sAllLightCoeff, d.m_dCoefLuminance);
    d.m_dCoefEnergy = typed(d.m_sEnergyCoeff, d.m_dCoefEnergy);
    d.m_dCoefPhoton = typed(d.m_sPhotonCoeff, d.m_dCoefPhoton);
  }
  startExposure(tableLoaded);
  // The host has to take exactly this count, because the run ends by its own m_nSweepPoints.
  if (host_.SetCount(points) != points) {
    outputOff();
    return refuse("");
  }
  host_.Absorption();
  // An interval of 2 with IntervalUnit 1 becomes 120 seconds. A time pattern uses the sleep of its
  // steps instead.
  d.m_nIntervalSec = d.m_nInterval * (settings_.IntervalUnit == 1 ? 60 : 1);
  if (!host_.CheckInterval()) {
    outputOff();
    return refuse("");
  }
  host_.SetInterval(pattern_ ? d.m_pattern.steps[0].sleep : d.m_nIntervalSec);
  host_.StartMeasurement();
  fillAbsorption();
  return 0;
}

// In this mode a point is one device, not one level. With CurrentAdd 0 the start opens the source
// and switches it on at the typed level; otherwise it does neither. It stores no electrical
// values, which stepLed reads for each device, the first included.
int CDazuRun::startLed() {
  CDazuData& d = data_;
  auto refuse = [&]() {
    d.m_bMeasuring = 0;
    host_.RunEnded();
    return -1;
  };
  {
    std::lock_guard<std::mutex> g(d.lock());
    d.ClearLedSeries();
    d.m_nPoint = 0;
  }
  d.m_bMeasuring = 1;
  d.m_bStop = 0;
  pattern_ = false;
  const bool tableLoaded = d.LoadExposureTable();
  if (settings_.CurrentAdd == 0) {
    if (!d.m_bSourceOpen) {
      inst_.CloseSource();
      inst_.OpenSource();
      if (!d.m_bSourceOpen) return refuse();
    }
    d.m_dNextLevel = d.m_dStartInput;
    ScaleByUnitPrefix(d.m_dNextLevel, d.m_nStartUnit);
    d.m_dCompliance = d.m_nSourceMode == 1 ? settings_.ComplianceLimitCurrent : settings_.ComplianceLimitVoltage;
    if (inst_.ConfigureSource() != 0) {
      d.m_bSourceOpen = 0;
      return refuse();
    }
    if (!applyLevel(false)) return -1;
    // This reading only shows that the source answers. The values stored for the first device are
    // read in stepLed.
    float unused = 0;
    if (inst_.ReadSource(&unused) != 0) {
      fail();
      return -1;
    }
  }
  startExposure(tableLoaded);
  const int points = d.m_bMultiMeasure ? d.m_nMultiCount : 1;
  if (points < 1 || host_.SetCount(points) != points) {
    outputOff();
    return refuse();
  }
  d.m_nSweepPoints = points;
  // applyLevel was told to leave out the countdown, so that it runs here, after the exposure and
  // the darks.
  countdown();
  if (d.m_bStop) {
    outputOff();
    finish();
    return -1;
  }
  host_.StartMeasurement();
  fillAbsorption();
  return 0;
}

// Measures one device and stores its values, then either ends the run or has the operator put in
// the next device and switches the output on for it. The next call measures that one.
void CDazuRun::stepLed() {
  CDazuData& d = data_;
  const int i = d.m_nPoint;
  const bool voltageSource = d.m_nSourceMode == 1;
  double current = 0, voltage = 0;  // mA, V
  if (settings_.CurrentAdd == 0) {
    float reading = 0;
    if (inst_.ReadSource(&reading) != 0) {
      fail();
      return;
    }
    double level = d.m_dStartInput;
    ScaleByUnitPrefix(level, d.m_nStartUnit);
    // Read even when current and voltage come from the source, because six of its items are stored
    // with the point below.
    const bool meter = ReadPowerMeter();
    // A chosen meter value comes first. Otherwise the sourced quantity is the level and the other
    // one the reading: a current source at 0.02 A that reads 3 V gives 20 mA and 3 V.
    current = settings_.CurrentMeasure == 1 && meter ? PowerMeterValue(readings_, 1) * 1000.0
              : voltageSource                        ? reading * 1000.0
                                                     : level * 1000.0;
    voltage = settings_.VoltageMeasure == 1 && meter ? PowerMeterValue(readings_, 0) : voltageSource ? level : reading;
  } else if (settings_.CurrentMeasure == 2) {
    // Typed by the operator, each with its unit.
    auto typed = [](const std::string& t, int unit) {
      // Unit 0 divides by a million, 1 by a thousand, any other leaves the number: 20 with unit 1
      // is 0.02 A and is stored as 20 mA. An empty or unreadable entry counts as 0.
      double v = t.empty() ? 0.0 : platform::toDoubleC(t.c_str());
      if (!std::isfinite(v)) v = 0.0;
      if (unit == 0) return v / 1000000.0;
      if (unit == 1) return v / 1000.0;
      return v;
    };
    current = typed(d.m_sManualCurrent, d.m_nManualCurrentUnit) * 1000.0;
    voltage = typed(d.m_sManualVoltage, d.m_nManualVoltageUnit);
  } else {
    ReadPowerMeter();
    current = PowerMeterValue(readings_, 1) * 1000.0;
    voltage = PowerMeterValue(readings_, 0);
  }
  {
    std::lock_guard<std::mutex> g(d.lock());
    CDazuData::Put(d.S(colour::kSeriesCurrent), i, current);
    CDazuData::Put(d.S(colour::kSeriesCurrentDensity), i, quotient(current, d.m_dAreaCm2));
    CDazuData::Put(d.S(colour::kSeriesVoltage), i, voltage);
    CDazuData::Put(d.S(colour::kSeriesElectricPower), i, voltage * current / 1000.0);
  }
  {
    double a = current / 1000.0, v = voltage;
    const std::string ua = FormatWithUnit(a, 1), uv = FormatWithUnit(v, 0);
    host_.ShowText(3652, fixed3(a));
    host_.ShowText(3691, ua);
    host_.ShowText(3654, fixed3(v));
    host_.ShowText(3695, uv);
  }
  {
    std::lock_guard<std::mutex> g(d.lock());
    tagCOLOR_RESULT r{};
    CDazuData::FrameQuantities q;
    // r first carries the request and is then filled with the colour results, so this must come
    // before CalcFrameQuantities.
    d.PrepareColourRequest(&r);
    d.CalcFrameQuantities(i, 0.0, 1.0, &r, &q);
    const double L = q.luminance;
    // Step uses the same formula. A change to one has to be made in the other, or the modes give
    // different radiant values.
    double radiant = q.integral * settings_.WattCoeff2 * d.m_dStandardCoeff * settings_.StandardCoeff2 *
                     d.m_dLmCoeff / kEfficacy;
    if (settings_.ColorTableNew == 0) radiant /= 5.0;
    const double lumValue = d.m_dStandardCoeff * L * settings_.StandardCoeff2;
    CDazuData::Put(d.S(colour::kSeriesRadiantFlux), i, radiant);
    CDazuData::Put(d.S(colour::kSeriesRadiantIntensity), i, radiant);
    CDazuData::Put(d.S(colour::kSeriesLuminance), i, L);
    CDazuData::Put(d.S(colour::kSeriesLuminous), i, lumValue);
    if (d.m_nCondition == 0) CDazuData::Put(d.X(kLumEfficacy), i, quotient(lumValue, radiant));
    CDazuData::Put(d.S(colour::kSeriesCct), i, r.cct);
    CDazuData::Put(d.S(colour::kSeriesDuv), i, r.duv);
    CDazuData::Put(d.S(colour::kSeriesChromaX), i, d.m_nChromaSystem == 0 ? r.x : r.u);
    CDazuData::Put(d.S(colour::kSeriesChromaY), i, d.m_nChromaSystem == 0 ? r.y : r.v);
    for (size_t k = 0; k < d.cri.size(); ++k) CDazuData::Put(d.cri[k], i, std::isfinite(r.R[k]) ? r.R[k] : 0.0);
    storePeak(i);
    // Relies on the current and voltage stored above and on m_nPoint still being i.
    const double P = CalcPowerEfficiency(L);
    if (d.m_nCondition == 0) {
      CDazuData::Put(d.S(colour::kSeriesPowerEfficiency), i, P);
      CDazuData::Put(d.S(colour::kSeriesEqe), i, d.CalcEQE(L, i, 1.0));
    } else {
      // The current is in mA, so the factor 1000 gives the value per ampere: 2 at 20 mA gives 100.
      CDazuData::Put(d.S(colour::kSeriesCurrentEfficiency), i, quotient(lumValue, current) * 1000.0);
    }
    // The frame's spectrum was corrected by the absorption factors: L is the corrected one.
    if (d.m_bUseCorrection && !d.m_aCorrection.empty()) {
      if (d.m_nCondition == 0) CDazuData::Put(d.S(colour::kSeriesAltPowerEfficiency), i, P);
      else CDazuData::Put(d.S(colour::kSeriesAltCurrentEfficiency), i, quotient(lumValue, current) * 1000.0);
    }
    static constexpr int kItems[6] = {18, 17, 7, 5, 2, 6};
    for (int k = 0; k < 6; ++k)
      CDazuData::Put(d.X(static_cast<ExtraSeries>(kMeterItem18 + k)), i, PowerMeterValue(readings_, kItems[k]) * 1000.0);
    // Advanced last and under the same lock, so a reader that takes the lock doesn't find a
    // counted point with half its values.
    d.m_nPoint = i + 1;
  }
  // The output is off while the operator changes the device and comes on again after the box.
  if (settings_.CurrentAdd == 0 && inst_.SetOutput(0) != 0) d.m_bSourceOpen = 0;
  d.m_bOutputOn = 0;
  host_.DataUnsaved();
  host_.LedMeasured(d.m_bDelayedStart ? settings_.WaitTime : 0);
  host_.PostUpdate();
  // m_nPoint is already advanced and so is the number of devices measured: with m_nMultiCount 3
  // the run ends when it is 3.
  if (!d.m_bMultiMeasure || d.m_nPoint >= d.m_nMultiCount) {
    if (settings_.CurrentAdd == 0) outputOff();
    d.m_bMeasuring = 0;
    host_.RunEnded();
    return;
  }
  const bool ok = !d.m_bStop && host_.Confirm(text("Please change the LED.", "LEDを交換して下さい。"));
  if (!ok || d.m_bStop) {
    // Cancel (or a stop while the box was up) ends the run with the devices measured.
    d.m_bStop = 1;
    if (settings_.CurrentAdd == 0) outputOff();
    d.m_bMeasuring = 0;
    host_.PostUpdate();
    host_.DataUnsaved();
    host_.RunEnded();
    host_.StopMeasurement();
    return;
  }
  if (settings_.CurrentAdd == 0) {
    // The source still has its level, so switching the output on is enough for the next device.
    if (inst_.SetOutput(1) != 0) d.m_bSourceOpen = 0;
    else d.m_bOutputOn = 1;
  }
  host_.Pause(500);
  countdown();
  if (d.m_bStop) {
    if (settings_.CurrentAdd == 0) outputOff();
    finish();
  }
}

void CDazuRun::storePeak(int i) {
  CDazuData& d = data_;
  // Peak and width of this frame's own spectrum.
  std::vector<double> x, s;
  // Without a usable spectrum nothing is written for this point.
  if (d.frames() && d.frames()->Spectrum(i, x, s) && !s.empty() && x.size() == s.size()) {
    size_t peak = 0;
    for (size_t j = 1; j < s.size(); ++j)
      if (s[j] > s[peak]) peak = j;
    const double half = s[peak] / 2.0;
    // Both edges move outward from the peak while the next sample is at least half its height, so
    // a second peak beyond a dip doesn't count. Samples 1, 4, 8, 5, 3 have a half of 4 and edges
    // at the 4 and the 5, which at a spacing of 1 gives a width of 2. Nothing is interpolated
    // between samples.
    size_t lo = peak, hi = peak;
    while (lo > 0 && s[lo - 1] >= half) --lo;
    while (hi + 1 < s.size() && s[hi + 1] >= half) ++hi;
    CDazuData::Put(d.S(colour::kSeriesPeakWavelength), i, x[peak]);
    CDazuData::Put(d.S(colour::kSeriesPeakWidth), i, x[hi] - x[lo]);
  }
}

// The time pattern after the point: a pending dark, the next step when this one is done
// (a step of no measurement asks for a dark), the step's interval.
void CDazuRun::advancePattern() {
  CDazuData& d = data_;
  const auto& steps = d.m_pattern.steps;
  // Takes the dark that an earlier call asked for. The flag is cleared afterwards, so it is taken
  // once.
  if (d.m_bDarkPending) {
    host_.SetShutter(0);
    host_.Dark(0);
    host_.SetShutter(1);
    d.m_bDarkPending = 0;
  }
  const TimePatternStep& now = steps[static_cast<size_t>(patternStep_)];
  // Step raises patternDone_ after setting up a point, so this asks whether one more would be too
  // many: with measureNum 2 the pattern moves on when the count is 2. A step with measureNum 0 is
  // left at the first call.
  if (now.measureNum == 0 || patternDone_ + 1 > now.measureNum) {
    patternDone_ = 0;
    // After the last step the pattern starts again at the first and a loop is counted. Step ends
    // the run by that count.
    if (++patternStep_ >= static_cast<int>(steps.size())) {
      patternStep_ = 0;
      ++patternLoops_;
    }
    if (steps[static_cast<size_t>(patternStep_)].measureNum == 0) d.m_bDarkPending = 1;
  }
  host_.SetInterval(steps[static_cast<size_t>(patternStep_)].sleep);
}

// The end of an angular scan: the coefficients, the displayed curves, the zero-angle values.
void CDazuRun::endAngular() {
  CDazuData& d = data_;
  std::array<double, 3> shown{};
  {
    std::lock_guard<std::mutex> g(d.lock());
    // Index 0 is for luminance, 1 for photons and 2 for energy, in both arrays. A divisor of 0
    // gives a coefficient of 0. The coefficients are set before the curves and zero-angle values
    // are built.
    d.m_dCoefLuminance = quotient(d.m_dSphereSum[0], d.m_dLambertSum[0]);
    d.m_dCoefPhoton = quotient(d.m_dSphereSum[1], d.m_dLambertSum[1]);
    d.m_dCoefEnergy = quotient(d.m_dSphereSum[2], d.m_dLambertSum[2]);
    d.BuildAngleCurves();
    d.CalcZeroAngleValues();
    // Copied under the lock, so that the host is called for the display without it.
    shown = {CDazuData::At(d.S(colour::kSeriesEqe), 0), CDazuData::At(d.S(colour::kSeriesCoeffPowerEfficiency), 0),
             CDazuData::At(d.S(colour::kSeriesCurrentEfficiency), 0)};
  }
  host_.ShowText(3602, fixed3(d.m_dCoefLuminance));
  // The displays have energy before photon, the other way round from the sums.
  host_.ShowText(3603, fixed3(d.m_dCoefEnergy));
  host_.ShowText(3604, fixed3(d.m_dCoefPhoton));
  host_.ShowText(3551, fixed3(shown[0]));
  host_.ShowText(3554, fixed3(shown[1]));
  host_.ShowText(3555, fixed3(shown[2]));
}

void CDazuRun::Step() {
  CDazuData& d = data_;
  // Point m_nPoint already has its level and electrical values, from Start or from the step
  // before. This call adds the optical results, then either ends the run or moves on and reads the
  // next point.
  if (!d.m_bMeasuring) return;
  host_.NotifyStandardLed();
  if (d.m_nMode == 3) {
    stepLed();
    return;
  }
  const int i = d.m_nPoint;
  const bool voltageSource = d.m_nSourceMode == 1;
  const bool angular = d.m_nMode == 2;
  double shownLuminous = 0;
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
    shownLuminous = d.m_dStandardCoeff * L * settings_.StandardCoeff2;
    CDazuData::Put(d.S(colour::kSeriesRadiantFlux), i, radiant);
    CDazuData::Put(d.S(colour::kSeriesRadiantIntensity), i, radiant);
    CDazuData::Put(d.S(colour::kSeriesCct), i, r.cct);
    CDazuData::Put(d.S(colour::kSeriesDuv), i, r.duv);
    // Only system 0 gets the dominant wavelength, purity, distribution temperature and Ra. In the
    // other, just the two coordinates are written.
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
    double seconds = 0.0;
    if (d.frames() && d.frames()->FrameTime(i, &seconds) && std::isfinite(seconds))
      CDazuData::Put(d.S(colour::kSeriesTime), i, seconds);
    const double current = CDazuData::At(d.S(colour::kSeriesCurrent), i);
    const double density = CDazuData::At(d.S(colour::kSeriesCurrentDensity), i);
    double lumValue;
    if (d.m_nMode == 1) {
      lumValue = L;
      // The current is in mA, so the factor 1000 gives the value per ampere: an L of 0.5 at 10 mA
      // gives 50.
      double eff = quotient(1000.0 * L, current);
      // The luminance below is built from eff, so both changes to it have to come first.
      if (settings_.ModelNo == 1) eff /= kPi;
      if (settings_.ModelNo == 3 && d.m_nCondition == 0) eff = 0.0;
      CDazuData::Put(d.S(colour::kSeriesCurrentEfficiency), i, eff);
      if (d.m_nCondition == 0) {
        CDazuData::Put(d.S(colour::kSeriesPowerEfficiency), i,
                       CalcPowerEfficiency(L) * d.m_dStandardCoeff * settings_.StandardCoeff2);
        const double eqe = (settings_.CalcExternalQE == 0 ? q.eqe : d.CalcEQE(L, i, 1.0)) * d.m_dStandardCoeff *
                           settings_.StandardCoeff2;
        CDazuData::Put(d.S(colour::kSeriesEqe), i, eqe);
        // The difference to the point before, whose value the previous step stored. Points 0 and 1
        // get 0.
        CDazuData::Put(d.S(colour::kSeriesDiffEqe), i,
                       i >= 2 ? eqe - CDazuData::At(d.S(colour::kSeriesEqe), i - 1) : 0.0);
      }
      // The factors turn mA/cm2 into A/m2: a density of 10 is 100 A/m2, and with an eff of 5 the
      // luminance is 500.
      CDazuData::Put(d.S(colour::kSeriesLuminance), i, density * eff * 0.001 / 0.0001);
    } else {
      lumValue = d.m_dStandardCoeff * L * settings_.StandardCoeff2;
      if (settings_.ModelNo == 0) {
        CDazuData::Put(d.S(colour::kSeriesCurrentEfficiency), i, d.CalcCurrentEff(L));
        CDazuData::Put(d.S(colour::kSeriesLuminance), i, L);
        if (d.m_nMode == 0 && d.m_nCondition == 0) {
          CDazuData::Put(d.S(colour::kSeriesCoeffPowerEfficiency), i, d.CalcPowerEff(L, i));
          const double eqe = settings_.CalcExternalQE == 0 ? q.eqe : d.CalcEQE(L, i, d.m_dEqeCoef);
          CDazuData::Put(d.S(colour::kSeriesEqe), i, eqe);
        }
      } else {
        double eff = (settings_.ModelNo == 2 || settings_.ModelNo == 3) ? quotient(lumValue, current) * 1000.0 : 0.0;
        if (d.m_nMode == 0 && settings_.ModelNo == 2 && d.m_nCondition == 0) eff = 0.0;
        CDazuData::Put(d.S(colour::kSeriesCurrentEfficiency), i, eff);
        if (d.m_nCondition == 0) CDazuData::Put(d.S(colour::kSeriesPowerEfficiency), i, CalcPowerEfficiency(L));
        CDazuData::Put(d.S(colour::kSeriesLuminance), i,
                       d.m_nCondition == 0 ? L : density * eff * 0.001 / 0.0001);
      }
      if (angular || d.m_nCondition != 0) {
        // The light distribution over the angles so far.
        const bool plain = settings_.ModelNo == 0 || settings_.ModelNo == 1;
        // The two ways answer differently. With ModelNo 0 or 1 the call gives this point's share,
        // which is added; otherwise it gives the whole sum up to this point, which replaces the
        // old one. Adding there would count the earlier angles again.
        auto advance = [&](int ref, ExtraSeries disp, std::vector<double>& dist, const std::vector<double>& values,
                           double& sum) {
          if (plain)
            sum += d.NormalizeDistribution(&d.m_dDistRef[static_cast<size_t>(ref)].value,
                                           &d.m_dDistRef[static_cast<size_t>(ref)].done, d.X(disp), dist, values, i);
          else
            sum = d.NormalizeDistributionByMax(d.X(disp), dist, values, i);
        };
        // Uses the luminance of point i, which either branch above has just stored.
        advance(0, kDistLumDisp, d.S(colour::kSeriesDistribution), d.S(colour::kSeriesLuminance), d.m_dSphereSum[0]);
        if (angular) {
          d.UpdatePointValues(i);
          advance(3, kDistPhotonDisp, d.S(colour::kSeriesDistributionPhoton), d.X(kPhotonSum), d.m_dSphereSum[1]);
          advance(4, kDistEnergyDisp, d.S(colour::kSeriesDistributionEnergy), d.X(kCountSum), d.m_dSphereSum[2]);
        }
      }
    }
    CDazuData::Put(d.S(colour::kSeriesLuminous), i, lumValue);
    if (d.m_nCondition == 0) CDazuData::Put(d.X(kLumEfficacy), i, quotient(lumValue, radiant));
    storePeak(i);
  }
  {
    char b[64];
    std::snprintf(b, sizeof b, "%.4g", shownLuminous);
    host_.ShowText(kShowLuminous, b);
  }
  // Comes before the test for the end, because it raises patternLoops_, by which that test
  // decides.
  if (pattern_) advancePattern();
  // The end of the run.
  const bool last = pattern_ ? patternLoops_ > d.m_pattern.loop - 1 : i >= d.m_nSweepPoints - 1;
  if (last) {
    outputOff();
    {
      std::lock_guard<std::mutex> g(d.lock());
      d.m_nPoint = i + 1;
    }
    host_.DataUnsaved();
    if (angular) endAngular();
    if (angular) {
      inst_.ReturnStage();
      host_.AngularEnded();
    }
    // A pattern that ends before the planned count: the framework's measurement ends too.
    if (d.m_nPoint < d.m_nSweepPoints) host_.StopMeasurement();
    finish();
    return;
  }
  const int n = i + 1;
  {
    std::lock_guard<std::mutex> g(d.lock());
    d.m_nPoint = n;
  }
  host_.PostUpdate();
  // Stop and StopAll switch the output off themselves, so the step just doesn't set up another
  // point.
  if (d.m_bStop) return;
  double angle = 0.0;
  if (angular) {
    // m_dAngleNow is still the angle of point i here. Comparing with == works because LinearLevel
    // returns exactly 0 for the point at zero.
    if (d.m_dAngleNow == 0.0) d.m_nZeroAngleIndex = i;
    // With time behaviour the stage stays at the start angle for all points.
    angle = d.m_bTimeBehavior ? d.m_dStartLevel : LinearLevel(d.m_dStartLevel, d.m_dStepLevel, n);
    if (moveStage(angle) < 0) {
      if (d.m_bStop) return;  // the stop ended the move; it switches the output off
      host_.Box(text("Stage control failure.", "ステージの制御に失敗しました。"), "Error");
      fail();
      return;
    }
    d.m_dAngleNow = angle;
  }
  {
    std::lock_guard<std::mutex> g(d.lock());
    CDazuData::Put(d.S(colour::kSeriesAngle), n, angle);
    CDazuData::Put(d.X(kAngleDisp), n, angle);
  }
  if (angular)
    ;  // the level stays
  else if (d.m_bTimeBehavior)
    d.m_dNextLevel = d.m_dStartLevel;
  else if (!d.m_bLevelsStored)
    d.m_dNextLevel = LinearLevel(d.m_dStartLevel, d.m_dStepLevel, n);
  else
    d.m_dNextLevel = voltageSource ? CDazuData::At(d.S(colour::kSeriesPlannedVoltage), n)
                                   : CDazuData::At(d.S(colour::kSeriesPlannedCurrent), n) / 1000.0;
  // Levels from a list or a logarithmic sweep are already in the planned series since Start.
  if (!d.m_bLevelsStored) {
    std::lock_guard<std::mutex> g(d.lock());
    storePlanned(n);
  }
  // advancePattern may have moved patternStep_ on above, so this is the step of the next point,
  // not of the one just stored.
  if (pattern_ && d.m_pattern.steps[static_cast<size_t>(patternStep_)].off()) {
    // A step without output: the point's electrical values are 0.
    if (inst_.SetOutput(0) != 0) {
      data_.m_bSourceOpen = 0;
      fail();
      return;
    }
    d.m_bOutputOn = 0;
    std::lock_guard<std::mutex> g(d.lock());
    for (DazuSeries c : {colour::kSeriesCurrent, colour::kSeriesVoltage, colour::kSeriesCurrentDensity,
                         colour::kSeriesElectricPower})
      CDazuData::Put(d.S(c), n, 0.0);
  } else {
    if (!applyLevel(false)) return;
    if (!readPoint(n)) return;
  }
  // Counted only after the point has its values; advancePattern compares the count at the next
  // call.
  if (pattern_) ++patternDone_;
  showLevel(true);
  if (d.m_expTable.loaded) {
    const int e = d.m_expTable.Lookup(d.m_nSourceMode, d.m_dNextLevel);
    // A change costs two pauses and two darks, so an unchanged exposure is left alone. The new
    // exposure is set before the darks, so that they are taken with it.
    if (e != exposure_) {
      host_.SetExposure(e);
      host_.SetShutter(0);
      host_.Pause(100);
      host_.Dark(2);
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
  // Set before anything that waits: a running step tests it, and a second Stop returns at once.
  d.m_bStop = 1;
  d.m_bMeasuring = 0;
  // Ends a stage move, so that a step in the middle of one can finish and release stepLock_.
  inst_.stage().Stop();
  host_.StopMeasurement();
  // A step that runs finishes its point first; its calls into the window are answered.
  std::unique_lock<std::mutex> g(stepLock_, std::try_to_lock);
  // Tries the lock over and over instead of blocking, because the step may itself be waiting for
  // the window that pump serves; a plain lock would leave each waiting for the other.
  while (!g.owns_lock()) {
    if (pump) pump();
    else std::this_thread::yield();
    g.try_lock();
  }
  // Done with stepLock_ held, so that a step can't switch the output on again afterwards.
  outputOff();
  host_.PostUpdate();
  if (d.m_nMode == 2) {
    // A move of the start still on the worker ends first (its stop was asked above).
    if (inst_.WorkerRunning()) inst_.JoinWorker();
    // The way back to zero is a move as well, so the request is cleared, but only after the worker
    // has ended on it.
    inst_.stage().ResetStop();
    inst_.ReturnStage();
    host_.ShowMoving(false);
  }
  host_.DataUnsaved();
  host_.RunEnded();
}

}  // namespace orvex::dazu
