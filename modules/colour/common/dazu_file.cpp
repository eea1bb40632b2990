/*
 * Writes a DAZU data set as one flat run of bytes and reads it back. Nothing in the section names
 * its fields, so the order of the calls is the format: composing and reading must list the same
 * fields in the same order behind the same version tests, and a change to one needs the same
 * change in the other. The leading version decides which groups are present, and the mode decides
 * the form of one field. Reading fills a copy and hands it over only once the whole section has
 * been accepted.
 */
#include "modules/colour/common/dazu_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orvex::colour::file {

namespace {

constexpr size_t kColourBytes = 408;
// The shorter record is the first 392 bytes of the structure, without its last 16.
constexpr size_t kOldColourBytes = 392;
// The colour result is copied as raw memory, so its size is part of the file format. A member that
// changes the size stops the build here instead of shifting everything stored after it.
static_assert(sizeof(tagCOLOR_RESULT) == kColourBytes, "the colour result is stored as its 408 bytes");

// The rows of the series table in the section's order, by the version they came with.
constexpr int kSeriesRows1[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

// Collects the section by appending to bytes. Values are copied as they lie in memory, so the
// little-endian form of the file relies on a little-endian host.
class Writer {
 public:
  void i32(int32_t v) { put(&v, 4); }
  void f64(double v) { put(&v, 8); }
  void text260(const std::string& s) {
    // Measuring with strlen ends the text at its first zero byte, and the limit of 259 leaves room
    // for at least one zero. A text of 5 bytes is followed by 255 zeros, one of 300 is cut to 259
    // and followed by one.
    const size_t n = std::min(std::strlen(s.c_str()), kText260 - 1);
    put(s.data(), n);
    bytes.insert(bytes.end(), kText260 - n, 0);
  }
  void series(const std::vector<double>& v) {
    i32(static_cast<int32_t>(v.size()));
    put(v.data(), v.size() * 8);
  }
  // Takes 40 bytes: two int32 flags, then four doubles. Reader::range takes them in the same
  // order.
  void range(const CDazuPanelRange& r) {
    i32(r.fixedX);
    i32(r.fixedY);
    f64(r.minX);
    f64(r.maxX);
    f64(r.minY);
    f64(r.maxY);
  }
  void put(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  std::vector<uint8_t> bytes;
};

// Works on the caller's cursor by reference and keeps no position of its own, so ReadDazuDataSet
// can mix these calls with direct ones on the cursor. Each method returns false once the bytes run
// out.
class Reader {
 public:
  explicit Reader(framework::CSovSaveCursor& in) : in_(in) {}
  bool i32(int32_t* v) { return in_.takeInt(v); }
  bool f64(double* v) { return in_.takeDouble(v); }
  bool text260(std::string* s) {
    // The full field must be there before the text is looked at, since strnlen may examine all 260
    // bytes. A field without a zero byte gives a text of 260 characters, and the cursor moves by
    // 260 whatever the text's length.
    if (in_.left() < kText260) return false;
    const char* p = reinterpret_cast<const char*>(in_.pos);
    s->assign(p, strnlen(p, kText260));
    return in_.skip(kText260);
  }
  bool series(std::vector<double>* v) {
    int32_t n = 0;
    // The count is tested before the resize, so a damaged one cannot ask for a huge allocation.
    // Dividing the bytes left avoids an overflow in the product: 100 bytes left allow at most 12
    // values.
    if (!i32(&n) || n < 0 || static_cast<size_t>(n) > in_.left() / 8) return false;
    v->resize(static_cast<size_t>(n));
    return in_.take(v->data(), static_cast<size_t>(n) * 8);
  }
  bool range(CDazuPanelRange* r) {
    return i32(&r->fixedX) && i32(&r->fixedY) && f64(&r->minX) && f64(&r->maxX) && f64(&r->minY) && f64(&r->maxY);
  }
  template <size_t N>
  bool ints(std::array<int32_t, N>& a, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i)
      if (!i32(&a[i])) return false;
    return true;
  }
  template <size_t N>
  bool doubles(std::array<double, N>& a) {
    for (double& d : a)
      if (!f64(&d)) return false;
    return true;
  }
  framework::CSovSaveCursor& in_;
};

}  // namespace

std::vector<uint8_t> ComposeDazuDataSet(const CDazuDataSet& d, const CChromixSettingParam& s, int32_t v) {
  Writer w;
  w.i32(v);
  w.i32(d.plannedPoints);
  w.i32(d.voltageSource);
  w.i32(d.measuredPoints);
  w.i32(d.menuLuminous);
  w.i32(d.menuEqe);
  w.i32(d.menuAngular);
  w.i32(d.mode);
  w.i32(d.stepUnit);
  w.i32(d.logSpacing);
  w.i32(d.startUnit);
  w.i32(d.monitorUnit);
  w.i32(d.stopUnit);
  w.f64(d.deviceArea);
  w.f64(d.stopLevel);
  w.f64(d.monitorLevel);
  w.f64(d.startLevel);
  w.f64(d.stepLevel);
  // The one field whose size depends on the data: an int32 in modes 0 and 1, a double in mode 2
  // and no bytes in any other mode. The mode must therefore be stored ahead of it, or a reader
  // could not tell how far to move.
  if (d.mode == 0) w.i32(s.LogNum0);
  else if (d.mode == 1) w.i32(s.LogNum1);
  else if (d.mode == 2) w.f64(s.LogNum2);
  w.i32(d.interval);
  w.text260(d.temperature);
  w.i32(d.patternFile);
  w.i32(d.timeBehaviour);
  w.i32(d.angleLevelUnit);
  w.f64(d.luminanceCoeff);
  // Only the first 8 graph items stand here. The other 12 follow after alternativeSeries from
  // version 2 on, so the array is not contiguous in the file.
  for (size_t i = 0; i < 8; ++i) w.i32(d.graphItems[i]);
  w.i32(d.elGraph);
  for (int32_t x : d.resultScales) w.i32(x);
  w.i32(d.reserved1);
  w.i32(d.reserved2);
  w.i32(d.alternativeSeries);
  if (v >= 2)
    for (size_t i = 8; i < 20; ++i) w.i32(d.graphItems[i]);
  if (v >= 4) {
    w.text260(d.ledCurrentText);
    w.i32(d.ledCurrentUnit);
    w.text260(d.ledVoltageText);
    w.i32(d.ledVoltageUnit);
    w.i32(d.delayedStart);
    w.i32(d.luminousIntensity);
    w.text260(d.standardCoeffName);
    for (int32_t x : d.ledGraph) w.i32(x);
    for (const CDazuPanelRange& r : d.ledSpectrumRange) w.range(r);
  }
  if (v >= 6) {
    w.i32(d.chromaStandard);
    for (double x : d.chromaCorners) w.f64(x);
    for (const CDazuPanelRange& r : d.ledXyRange) w.range(r);
  }
  if (v >= 7) w.text260(d.conditionName);
  if (v >= 8) {
    w.i32(d.lambertianCircle);
    w.i32(d.viewAngleShown);
    w.i32(d.tiltShown);
  }
  if (v >= 9)
    for (const std::string& t : d.measureConditionTexts) w.text260(t);
  if (v >= 10)
    for (double x : d.ledJudge) w.f64(x);
  if (v >= 11) w.f64(d.energizingTime);
  for (int row : kSeriesRows1) w.series(d.series[row]);
  if (v >= 2) {
    w.series(d.series[kSeriesPeakWavelength]);
    w.series(d.series[kSeriesPeakWidth]);
  }
  if (v >= 3) w.series(d.series[kSeriesLuminous]);
  if (v >= 4) {
    // The reading texts: as many as the set holds, 18.
    w.i32(static_cast<int32_t>(kReadingTexts));
    // The count is fixed, so a set with fewer texts is filled up with empty ones and the block
    // takes 18 x 260 = 4680 bytes behind its count.
    for (size_t i = 0; i < kReadingTexts; ++i) w.text260(i < d.readingTexts.size() ? d.readingTexts[i] : std::string());
    w.series(d.series[kSeriesRadiantFlux]);
    w.series(d.series[kSeriesRadiantIntensity]);
    w.put(&d.colour, v >= 12 ? kColourBytes : kOldColourBytes);
    w.series(d.series[kSeriesElectricPower]);
  }
  if (v >= 8)
    for (double x : d.viewAngleTilt) w.f64(x);
  if (v >= 12) {
    w.series(d.series[kSeriesDistributionPhoton]);
    w.series(d.series[kSeriesDistributionEnergy]);
  }
  if (v >= 13) {
    w.f64(d.energyCoeff);
    w.f64(d.photonCoeff);
    w.f64(d.eqeCoeff);
    w.f64(d.powerCoeff);
  }
  if (v >= 14) w.f64(d.logStepLevel);
  // bytes is a member of w, not a local variable of its own, so without the move the return would
  // copy the whole buffer.
  return std::move(w.bytes);
}

bool ReadDazuDataSet(framework::CSovSaveCursor& in, CDazuDataSet* target, CChromixSettingParam* settings,
                     int32_t* versionOut) {
  if (!target) return false;
  try {
    // Read into copies: a section refused halfway changes nothing.
    CDazuDataSet d = *target;
    // Started from the present settings because a section fills at most one of the three; the
    // other two are written back unchanged at the end.
    int32_t logNum0 = settings ? settings->LogNum0 : 0, logNum1 = settings ? settings->LogNum1 : 0;
    double logNum2 = settings ? settings->LogNum2 : 0.0;
    Reader r(in);
    int32_t v = 0;
    if (!r.i32(&v)) return false;
    // A later build's section may hold other fields: not read as this build's.
    if (v > kDazuSectionVersion) {
      if (versionOut) *versionOut = v;
      return false;
    }
    // The && chain reads from left to right and stops at the first failure, so the order of the
    // operands is the order of the fields in the file.
    bool ok = r.i32(&d.plannedPoints) && r.i32(&d.voltageSource) && r.i32(&d.measuredPoints) &&
              r.i32(&d.menuLuminous) && r.i32(&d.menuEqe) && r.i32(&d.menuAngular) && r.i32(&d.mode) &&
              r.i32(&d.stepUnit) && r.i32(&d.logSpacing) && r.i32(&d.startUnit) && r.i32(&d.monitorUnit) &&
              r.i32(&d.stopUnit) && r.f64(&d.deviceArea) && r.f64(&d.stopLevel) && r.f64(&d.monitorLevel) &&
              r.f64(&d.startLevel) && r.f64(&d.stepLevel);
    if (!ok) return false;
    // Uses the mode just read from the section, not the one the target had before.
    if (d.mode == 0) ok = r.i32(&logNum0);
    else if (d.mode == 1) ok = r.i32(&logNum1);
    else if (d.mode == 2) ok = r.f64(&logNum2);
    ok = ok && r.i32(&d.interval) && r.text260(&d.temperature) && r.i32(&d.patternFile) &&
         r.i32(&d.timeBehaviour) && r.i32(&d.angleLevelUnit) && r.f64(&d.luminanceCoeff) &&
         r.ints(d.graphItems, 0, 8) && r.i32(&d.elGraph) && r.ints(d.resultScales, 0, 8) &&
         r.i32(&d.reserved1) && r.i32(&d.reserved2) && r.i32(&d.alternativeSeries);
    // A group above the section's version is passed over, and its members keep what was copied
    // from the target. A version 3 section, for example, leaves the LED texts and units as they
    // were.
    if (ok && v >= 2) ok = r.ints(d.graphItems, 8, 12);
    if (ok && v >= 4) {
      ok = r.text260(&d.ledCurrentText) && r.i32(&d.ledCurrentUnit) && r.text260(&d.ledVoltageText) &&
           r.i32(&d.ledVoltageUnit) && r.i32(&d.delayedStart) && r.i32(&d.luminousIntensity) &&
           r.text260(&d.standardCoeffName) && r.ints(d.ledGraph, 0, 22) && r.range(&d.ledSpectrumRange[0]) &&
           r.range(&d.ledSpectrumRange[1]);
    }
    if (ok && v >= 6) ok = r.i32(&d.chromaStandard) && r.doubles(d.chromaCorners) && r.range(&d.ledXyRange[0]) &&
                           r.range(&d.ledXyRange[1]);
    if (ok && v >= 7) ok = r.text260(&d.conditionName);
    if (ok && v >= 8) ok = r.i32(&d.lambertianCircle) && r.i32(&d.viewAngleShown) && r.i32(&d.tiltShown);
    if (ok && v >= 9)
      for (std::string& t : d.measureConditionTexts) ok = ok && r.text260(&t);
    if (ok && v >= 10) ok = r.doubles(d.ledJudge);
    if (ok && v >= 11) ok = r.f64(&d.energizingTime);
    // After a failure the loop runs on, but ok stops further reads. The rows must come in the
    // order in which ComposeDazuDataSet writes them.
    for (int row : kSeriesRows1) ok = ok && r.series(&d.series[row]);
    if (ok && v >= 2) ok = r.series(&d.series[kSeriesPeakWavelength]) && r.series(&d.series[kSeriesPeakWidth]);
    if (ok && v >= 3) ok = r.series(&d.series[kSeriesLuminous]);
    if (ok && v >= 4) {
      int32_t n = 0;
      // Each text takes 260 bytes, so a count the remaining bytes cannot hold is refused before
      // the loop starts.
      ok = r.i32(&n) && n >= 0 && static_cast<size_t>(n) <= in.left() / kText260;
      // Makes sure that indices 0 to 17 exist before texts are read into them. When the file holds
      // fewer than 18, the later entries keep the target's texts, or are empty if they were just
      // added.
      if (d.readingTexts.size() < kReadingTexts) d.readingTexts.resize(kReadingTexts);
      for (int32_t i = 0; ok && i < n; ++i) {
        // With a count of 20, the first 18 are stored and the cursor passes over the remaining 520
        // bytes.
        if (static_cast<size_t>(i) < kReadingTexts) ok = r.text260(&d.readingTexts[static_cast<size_t>(i)]);
        else ok = in.skip(kText260);  // the surplus: skipped, the rows after it stay in place
      }
      ok = ok && r.series(&d.series[kSeriesRadiantFlux]) && r.series(&d.series[kSeriesRadiantIntensity]);
      // Below version 12 the last 16 bytes of the record are not in the file and keep the target's
      // values.
      ok = ok && in.take(&d.colour, v >= 12 ? kColourBytes : kOldColourBytes);
      ok = ok && r.series(&d.series[kSeriesElectricPower]);
    }
    if (ok && v >= 8) ok = r.doubles(d.viewAngleTilt);
    if (ok && v >= 12) ok = r.series(&d.series[kSeriesDistributionPhoton]) && r.series(&d.series[kSeriesDistributionEnergy]);
    if (ok && v >= 13) ok = r.f64(&d.energyCoeff) && r.f64(&d.photonCoeff) && r.f64(&d.eqeCoeff) && r.f64(&d.powerCoeff);
    if (ok && v >= 14) ok = r.f64(&d.logStepLevel);
    // The single exit for a failure in any field group after the log count; up to here only local
    // copies have been filled.
    if (!ok) return false;
    // The cursor-1 and area light distributions are not stored: empty after a load. A
    // loaded data set is not a running sweep.
    d.distributionCursor1.clear();
    d.distributionArea.clear();
    d.measuring = 0;
    *target = std::move(d);
    // Reached only after the whole section was accepted, so the set and the log counts change
    // together. The plain assignments cannot throw once the set has been replaced.
    if (settings) {
      settings->LogNum0 = logNum0;
      settings->LogNum1 = logNum1;
      settings->LogNum2 = logNum2;
    }
    if (versionOut) *versionOut = v;
    return true;
  } catch (const std::bad_alloc&) {
    // Copying the target and growing texts or series can run out of memory. Those steps work on
    // the local copy, so this too returns with the target and settings unchanged.
    return false;
  }
}

}  // namespace orvex::colour::file
