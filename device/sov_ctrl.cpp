// Opening and closing a unit, its ini section, and its calibration files and tables.
#include "sov_ctrl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "detcore_app.h"
#include "device/numeric/numeric.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "resources.h"

namespace orvex::device {
namespace {

namespace plat = orvex::platform;

// Cuts the text to size - 1 bytes and ends it with a zero, so with size 4 "abcdef" is kept as
// "abc". The size must be at least 1, since size - 1 wraps around for 0. Bytes behind the
// terminator keep their old content.
void copyText(char* field, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The position plus one is the trigger code in the settings: readKey stores i + 1 and writeKey
// looks up v - 1, so "Event Trig" is 3. Reordering the names would change the meaning of the
// stored code.
const char* const kTriggerNames[] = {"Internal", "External", "Event Trig", "Opening"};
// Unlike the triggers, the position is the code itself: "Positive" is 0 and "Negative" is 1.
const char* const kPolarityNames[] = {"Positive", "Negative"};

// How a key of the unit section is stored.
enum class KeyKind { Bool, U16, U8, Double, Text, Exposure, Trigger, Polarity };

// One row ties an ini key to a settings field by byte offset, so readKey and writeKey can handle
// the whole section in a loop. A new setting needs just a new row, as long as its kind already
// exists.
struct SectionKey {
  const char* key;
  KeyKind kind;
  size_t offset;  // of the field in tagUNITSETTING
  size_t size;    // text fields
  // writeSectionTo passes over such a key, while reading treats it like the others.
  bool readOnly;
};

// Offset and size come from the same member, so only the kind can disagree with the field. Bool
// needs an int, U16 and Exposure a uint16_t, U8, Trigger and Polarity a uint8_t, Text a char
// array.
#define FIELD(kind, key, member) \
  SectionKey { key, KeyKind::kind, offsetof(tagUNITSETTING, member), sizeof(tagUNITSETTING::member), false }

// The keys of the unit section in the order the writer writes them.
const SectionKey kSectionKeys[] = {
    FIELD(Bool, "Use Averaging", useAveraging),
    FIELD(U16, "Averaging", averaging),
    FIELD(Bool, "Use Repeat", useRepeat),
    FIELD(U16, "Repeat", repeat),
    FIELD(Bool, "Use Interval", useInterval),
    FIELD(U16, "Interval", interval),
    FIELD(Bool, "Use II", useII),
    FIELD(Bool, "II Switch", iiSwitch),
    FIELD(U8, "II Gain", iiGain),
    FIELD(Bool, "Auto Shutter", autoShutter),
    FIELD(Bool, "Use PhotonCounting", usePhotonCounting),
    FIELD(U16, "Threshold", threshold),
    FIELD(Bool, "Use DeltaLambda", useDeltaLambda),
    FIELD(Double, "DeltaLambda", deltaLambda),
    FIELD(Exposure, "ExposureTime", exposure),
    FIELD(U16, "AmpGain", ampGain),
    FIELD(Trigger, "Trigger", trigger),
    FIELD(Polarity, "Polarity", polarity),
    FIELD(U16, "Delay", delay),
    FIELD(U16, "ADClock", adClock),
    FIELD(Bool, "SensitivityCorrection", sensitivityCorrection),
    FIELD(Text, "SensitivityFile", sensitivityFile),
    FIELD(Bool, "WaveLengthCorrection", wavelengthCorrection),
    FIELD(Text, "WaveLengthFile", wavelengthFile),
    FIELD(Bool, "DarkCorrection", darkCorrection),
    FIELD(Bool, "Auto DarkCorrection", autoDarkCorrection),
    FIELD(Bool, "EveryMeasDark", everyMeasDark),
    FIELD(Bool, "Burst", burst),
    FIELD(Bool, "Normalize", normalize),
    FIELD(Double, "NormalizeCoef", normalizeCoef),
    FIELD(U16, "IODataWait", ioDataWait),
    SectionKey{"DarkMeasureUseInternal", KeyKind::Bool, offsetof(tagUNITSETTING, darkUseInternal), sizeof(int), true},
    FIELD(Bool, "AutoGainMonitor", autoGainMonitor),
    FIELD(Bool, "AutoGainMeasure", autoGainMeasure),
    FIELD(Bool, "HightAccuracy", highAccuracy),
};
#undef FIELD

// T must be the real type of the member at this offset. The cast checks nothing, so a wrong kind
// in the table would read or overwrite neighbouring fields.
template <typename T>
T& fieldAt(tagUNITSETTING& s, size_t offset) {
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(&s) + offset);
}
template <typename T>
const T& fieldAt(const tagUNITSETTING& s, size_t offset) {
  return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&s) + offset);
}

// An ini integer into a narrower field: values beyond the field's range are held at its
// nearest limit, never wrapped (ExposureTime=99999999 reads as 65535, not 57599).
template <typename T>
T clampedTo(long long v) {
  // The comparison runs in long long, before narrowing: for a uint8_t, 300 becomes 255 and -5
  // becomes 0.
  return static_cast<T>(std::clamp<long long>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// The field's present value serves as the default, so a key that is absent leaves it alone. That
// is why Open takes over the unit's own parameters before it reads the section. Exposure, trigger
// and polarity are fetched without a default and change the field only when there is usable text.
void readKey(const std::string& ini, const std::string& sec, const SectionKey& k, tagUNITSETTING& s) {
  switch (k.kind) {
    case KeyKind::Bool: {
      int& v = fieldAt<int>(s, k.offset);
      v = plat::profileBool(ini, sec, k.key, v != 0) ? 1 : 0;
      break;
    }
    case KeyKind::U16: {
      uint16_t& v = fieldAt<uint16_t>(s, k.offset);
      v = clampedTo<uint16_t>(plat::profileInt(ini, sec, k.key, v));
      break;
    }
    case KeyKind::U8: {
      uint8_t& v = fieldAt<uint8_t>(s, k.offset);
      v = clampedTo<uint8_t>(plat::profileInt(ini, sec, k.key, v));
      break;
    }
    case KeyKind::Double: {
      double& v = fieldAt<double>(s, k.offset);
      v = plat::profileDouble(ini, sec, k.key, v);
      break;
    }
    case KeyKind::Text: {
      char* field = &fieldAt<char>(s, k.offset);
      copyText(field, k.size, plat::profileString(ini, sec, k.key, field, k.size));
      break;
    }
    case KeyKind::Exposure: {
      uint16_t& v = fieldAt<uint16_t>(s, k.offset);
      std::string text = plat::profileString(ini, sec, k.key);
      // The writer puts "ms" behind the number, as in "20ms", so the value is fetched as text and
      // converted here. An empty text keeps the exposure already held instead of turning it into
      // 0.
      if (!text.empty()) v = clampedTo<uint16_t>(plat::parseLongC(text.c_str()));
      break;
    }
    case KeyKind::Trigger: {
      uint8_t& v = fieldAt<uint8_t>(s, k.offset);
      std::string text = plat::profileString(ini, sec, k.key);
      // Case does not matter, so "external" gives 2. A text that matches no name leaves the
      // trigger as it was.
      for (int i = 0; i < 4; ++i)
        if (plat::equalsNoCase(text, kTriggerNames[i])) v = static_cast<uint8_t>(i + 1);
      break;
    }
    case KeyKind::Polarity: {
      uint8_t& v = fieldAt<uint8_t>(s, k.offset);
      std::string text = plat::profileString(ini, sec, k.key);
      for (int i = 0; i < 2; ++i)
        if (plat::equalsNoCase(text, kPolarityNames[i])) v = static_cast<uint8_t>(i);
      break;
    }
  }
}

// The counterpart of readKey; both switches must handle a kind in the same format, or a saved
// section would not read back to the same settings.
void writeKey(const std::string& ini, const std::string& sec, const SectionKey& k, const tagUNITSETTING& s) {
  switch (k.kind) {
    case KeyKind::Bool: plat::writeProfileBool(ini, sec, k.key, fieldAt<int>(s, k.offset) != 0); break;
    case KeyKind::U16: plat::writeProfileInt(ini, sec, k.key, fieldAt<uint16_t>(s, k.offset)); break;
    case KeyKind::U8: plat::writeProfileInt(ini, sec, k.key, fieldAt<uint8_t>(s, k.offset)); break;
    // "%g" keeps six significant digits, so 0.1234567 is stored as 0.123457.
    case KeyKind::Double: plat::writeProfileDouble(ini, sec, k.key, fieldAt<double>(s, k.offset), "%g"); break;
    case KeyKind::Text:
      plat::writeProfileString(ini, sec.c_str(), k.key, &fieldAt<char>(s, k.offset));
      break;
    case KeyKind::Exposure:
      plat::writeProfileString(ini, sec.c_str(), k.key,
                               plat::strformatC("%dms", fieldAt<uint16_t>(s, k.offset)).c_str());
      break;
    case KeyKind::Trigger: {
      uint8_t v = fieldAt<uint8_t>(s, k.offset);
      // Codes 1 to 4 have names; for 0 or anything above 4 a null text is passed instead of
      // indexing outside the table.
      plat::writeProfileString(ini, sec.c_str(), k.key, v >= 1 && v <= 4 ? kTriggerNames[v - 1] : nullptr);
      break;
    }
    case KeyKind::Polarity: {
      uint8_t v = fieldAt<uint8_t>(s, k.offset);
      plat::writeProfileString(ini, sec.c_str(), k.key, v <= 1 ? kPolarityNames[v] : nullptr);
      break;
    }
  }
}

// The first file of folder whose extension is ext (any case), by name; empty when none.
std::string firstFileWithExtension(const std::string& folder, const std::string& ext) {
  std::vector<std::string> names;
  std::error_code ec;
  // An empty folder means the current directory. With the error_code overload a folder that cannot
  // be opened gives an empty loop rather than an exception, and so an empty result.
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string name = entry.path().filename().string();
    // The name must be longer than the extension, so a file called just ".sc" does not count.
    if (name.size() > ext.size() && plat::equalsNoCase(std::string_view(name).substr(name.size() - ext.size()), ext))
      names.push_back(name);
  }
  if (names.empty()) return {};
  // Directory order is unspecified; sorting makes the choice repeatable. The comparison is by
  // bytes, so "B.wc" comes before "a.wc".
  std::sort(names.begin(), names.end());
  return plat::joinPath(folder, names.front());
}

// Only the last dot separates the extension: "a.b.wc" gives "a.b", and the pattern "*.sc" gives
// "*", which resolveCalibrationFile looks for.
std::string fileTitle(std::string_view path) {
  std::string_view name = plat::fileNamePart(path);
  size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// The dot is part of the result, as in ".wc", and a name without a dot gives an empty string.
// Callers compare against extensions written with the dot.
std::string fileExtension(std::string_view path) {
  std::string_view name = plat::fileNamePart(path);
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

// Returns false when the file cannot be read or a pair is not finite. A file without any pairs
// still returns true with an empty list; it is the spline in loadLinearityTables that asks for
// enough points. Reading stops once kLinearityMax pairs are held.
bool readLinearityTable(const std::string& path, std::vector<std::pair<double, double>>& pairs, std::string& why) {
  std::string text;
  // A table of the unit's calibration: no larger than its calibration files.
  if (!plat::readRegularFile(path, text, &why, kMaxCalibrationFileBytes)) return false;
  // Set in advance because it is the one failure left after the file has been read. It stays in
  // place on success too, so callers must go by the return value and not by this text.
  why = "it holds a value that is not a finite number";
  std::istringstream in(text);
  std::string line;
  pairs.clear();
  while (pairs.size() < static_cast<size_t>(CSovCtrl::kLinearityMax) && std::getline(in, line)) {
    float a = 0, b = 0;
    if (plat::scanC(line.c_str(), "%f\t%f", &a, &b) != 2) continue;  // not a pair of numbers: skipped
    // A line that reads as two numbers must hold two finite decimal ones: "nan", "inf", hex
    // or overflowing values make the whole table unusable, not a silent curve of zeros.
    std::istringstream fields(line);
    std::string first, second;
    fields >> first >> second;
    double x = 0, y = 0;
    // The casts to float matter because the stored pair comes from floats: 1e39 is finite as a
    // double but not as a float, and would otherwise enter the table as infinity.
    if (!plat::parseFiniteDecimalC(first, x) || !plat::parseFiniteDecimalC(second, y) ||
        !std::isfinite(static_cast<float>(x)) || !std::isfinite(static_cast<float>(y))) {
      pairs.clear();
      return false;
    }
    pairs.emplace_back(a, b);
  }
  return true;
}

}  // namespace

// Applies the keys one by one and checks no field against another. Limits such as a repeat of at
// least 1, or switches that depend on the unit, are settled afterwards in readSection.
void ReadUnitSectionKeys(const std::string& ini, const std::string& section, tagUNITSETTING& s) {
  for (const SectionKey& k : kSectionKeys) readKey(ini, section, k, s);
}

// Works out a sensor-specific product of clock and pixel count and turns it into whole
// milliseconds. An unknown sensor type returns false and leaves out untouched, so the caller keeps
// its previous minimum.
bool minimumExposureMs(int sensorType, int adClock, int pixels, int ccdLineCode, uint16_t& out) {
  long long product;
  switch (sensorType) {
    case 0:
    case 3: product = 6LL * adClock * pixels; break;
    // With adClock 1, 1024 pixels and ccdLineCode 0 this is 4 * (1024 + 64 + 24) = 4448, which
    // ends up as 5 ms.
    case 1: product = 4LL * adClock * (pixels + (ccdLineCode ? 128 : 64) + 24); break;
    case 2: product = 4LL * adClock * (4LL * pixels + 58); break;
    default: return false;
  }
  // Rounds up, because a minimum rounded down would be too short: a product of 6144 gives 7143 /
  // 1000 = 7, not 6.
  long long ms = (product + 999) / 1000;
  out = static_cast<uint16_t>(std::clamp<long long>(ms, 0, 65535));
  return true;
}

// No device is contacted until Open. The owner is kept as a plain pointer and called without a
// null test, so it must exist for as long as this object uses it.
CSovCtrl::CSovCtrl(CDetcoreApp* owner, std::string iniPath) : owner_(owner), iniPath_(std::move(iniPath)) {}

// A std::thread destroyed while joinable ends the program, hence the join. The destructor only
// waits: it neither asks the worker to stop nor calls Close, so callers wanting a quick end or
// saved settings must do that first.
CSovCtrl::~CSovCtrl() {
  if (worker.joinable()) worker.join();
}

// Sets the flag on this side and also passes the cancel to the binding for this unit. A negative
// scsiId_ means the unit is closed, and then only the flag is set.
void CSovCtrl::requestAbort() {
  abort_ = 1;
  if (binding_ && scsiId_ >= 0) binding_->CancelSovUnit(scsiId_, 1);
}

// Takes back both halves of requestAbort, so that the flag and the binding do not disagree about a
// pending cancel.
void CSovCtrl::clearAbort() {
  abort_ = 0;
  if (binding_ && scsiId_ >= 0) binding_->CancelSovUnit(scsiId_, 0);
}

// The mask keeps the index inside the table whatever the unit reports: code 6 is read as 2 and
// gives 512.
int CSovCtrl::pixelCount() const {
  static const int kPixels[4] = {128, 256, 512, 1024};
  return kPixels[inquiry_.pixelCode & 3];
}

// Either flag being exactly 1 makes it a two-headed unit; other flag values count as one head.
int CSovCtrl::heads() const { return inquiry_.headFlag1 == 1 || inquiry_.headFlag2 == 1 ? 2 : 1; }

namespace {

// Returns -1 when the channel range is invalid or the axis does not reach the last channel. The
// two ends are copied to locals because the grid function takes pointers, which keeps the stored
// axis out of its reach.
int deltaLambdaPoints(const std::vector<double>& x, int first, int last, double step) {
  if (first < 0 || last < first || x.size() <= static_cast<size_t>(last)) return -1;
  double start = x[static_cast<size_t>(first)];
  double end = x[static_cast<size_t>(last)];
  return GetDeltaLambdaGrid(&start, &end, step);
}

}  // namespace

// Decides whether resampling takes place. A count below 1, from a missing step or a short axis, or
// one above kMaxOutputPoints means the plain channels are used, even though the setting stays on.
bool CSovCtrl::deltaLambdaUsable() const {
  if (!setting_.useDeltaLambda) return false;
  int n = deltaLambdaPoints(wavelengths_.values(), usedChannelStart_, usedChannelEnd_, setting_.deltaLambda);
  return n >= 1 && n <= kMaxOutputPoints;
}

// Computed afresh on each call from the axis, the used channels and the step. Buffers must
// therefore be sized and filled without changing any of these in between.
int CSovCtrl::outputPointCount() const {
  // Every array sized from this count holds what the worker writes: a grid that does not
  // fit is never used.
  if (!deltaLambdaUsable()) return usedChannelCount();
  return deltaLambdaPoints(wavelengths_.values(), usedChannelStart_, usedChannelEnd_, setting_.deltaLambda);
}

// Returns false only when it has just switched the setting off because the grid is too large. A
// count of 0 or -1 passes and leaves the setting on, as deltaLambdaUsable then falls back to the
// channels. The reason is optional and may be null.
bool CSovCtrl::checkDeltaLambda(std::string* why) {
  if (!setting_.useDeltaLambda) return true;
  int n = deltaLambdaPoints(wavelengths_.values(), usedChannelStart_, usedChannelEnd_, setting_.deltaLambda);
  if (n <= kMaxOutputPoints) return true;  // a step still to be given resamples nothing
  if (why)
    *why = plat::strformatC("\"Use DeltaLambda\" is off: DeltaLambda=%g over the used channels gives %d points, "
                            "more than %d",
                            setting_.deltaLambda, n, kMaxOutputPoints);
  setting_.useDeltaLambda = 0;
  return false;
}

// The four revision bytes need not end in a zero, so they are copied into five zeroed bytes before
// conversion; "1.30" gives 1.3.
double CSovCtrl::firmwareRevision() const {
  char text[5] = {};
  memcpy(text, inquiry_.revision, 4);
  return plat::toDoubleC(text);
}

std::string CSovCtrl::iniFolder() const { return std::string(plat::folderPart(iniPath_)); }

// The order matters: Inquiry gives the pixel and head counts that size the arrays, the unit's
// parameters become defaults, the ini section overrides them, and only then is everything sent.
// Returns 1 on success and 0 when Inquiry or SendAll fails; trouble with the spectrograph, bad
// pixels or tables does not stop the opening.
int CSovCtrl::Open(int scsiId, DLL* binding) {
  scsiId_ = scsiId;
  binding_ = binding;
  // 1. Identity.
  uint16_t status = binding_->Inquiry(scsiId_, &inquiry_);
  if (status != kStatusDone) {
    owner_->setLastError(kErrInterface);
    return 0;
  }
  // 2. Dark arrays.
  for (auto& d : dark_) d.assign(static_cast<size_t>(pixelCount() * heads()), 0.0);
  wavelengths_.MakeIndex(pixelCount());
  sensitivity_.MakeIndex(pixelCount());
  // Copied now, because readSection may replace the axis with one from a wavelength file.
  channelIndex_ = wavelengths_.values();
  // 3. Saturation level by the converter.
  saturationLevel_ = inquiry_.adConverter ? 65535 : 4095;
  // 4. Per-unit keys of [Main] and the device name.
  readMainKeys();
  // 5. What the unit holds now.
  tagUNITPARAMETER received{};
  // These values are what readSection falls back on for keys missing from the ini. If the unit
  // does not answer, the settings stay as they are and opening continues.
  if (binding_->ReceiveParameter(scsiId_, &received) == kStatusDone) {
    setting_.exposure = received.exposureMs;
    setting_.delay = received.delay;
    setting_.iiGain = received.iiGain;
    setting_.iiSwitch = received.iiSwitch == 1;
    setting_.shutter = received.shutter == 1;
    setting_.ampGain = received.ampGain;
    setting_.polarity = received.polarity;
    takeTrigger(received);
  }
  // 6. Default name.
  if (!setting_.deviceName[0]) copyText(setting_.deviceName, kNameSize, owner_->text(resources::kStrDetector));
  // 7. The unit section.
  readSection();
  // 8. Warn about an external trigger; the warning's box may hide it from now on.
  if (!externalMessageHide_ && setting_.trigger != kTriggerInternal &&
      !owner_->confirmExternalTrigger(setting_.deviceName, externalMessageHide_))
    setting_.trigger = kTriggerInternal;
  // 9.
  if (setting_.trigger == kTriggerExternal) setting_.autoDarkCorrection = 0;
  // Both the unit's state and the "II Switch" key may have set this, so it is cleared after the
  // section is read and before SendAll.
  setting_.iiSwitch = 0;
  // 10. Full send.
  if (!SendAll()) return 0;
  // 11. Spectrograph.
  if (hasSpectrograph()) bindSpectrograph();
  // 12. Range text.
  lookupText(TextTable::WaveLength, inquiry_.rangeCode, setting_.rangeText, kNameSize);
  // 13. Minimum exposure from the A/D clock read back.
  tagUNITPARAMETER back{};
  // Read again after SendAll, which may have changed the clock. If this fails or the sensor type
  // is unknown, minExposure_ keeps its value.
  if (binding_->ReceiveParameter(scsiId_, &back) == kStatusDone)
    minimumExposureMs(inquiry_.sensorType, back.adClock, pixelCount(), inquiry_.ccdLineCode, minExposure_);
  // 14. Bad pixels of InGaAs units.
  if (isInGaAs()) {
    // A list for this unit alone, such as "InGaAs_2.err" for unit 2, takes precedence over the
    // shared one. Having neither file is not an error.
    auto path = plat::findNoCase(iniFolder(), plat::strformatC("InGaAs_%1d.err", scsiId_));
    if (!path) path = plat::findNoCase(iniFolder(), "InGaAs.err");
    std::string error;
    if (path && !badPixels_.Read(path->c_str(), &error)) fprintf(stderr, "Detcore: %s\n", error.c_str());
    for (int head = 0; head < 2; ++head) {
      std::vector<double> listed;
      // The list numbers heads from 1, while badList_ is indexed from 0.
      badPixels_.GetList(head + 1, listed);
      badList_[head] = chain::badChannelList(listed, pixelCount());
      if (badList_[head].size() < listed.size())
        fprintf(stderr, "Detcore: %zu bad channels of head %d of %s are not channels 0 to %d and are ignored\n",
                listed.size() - badList_[head].size(), head + 1, sectionName().c_str(), pixelCount() - 1);
    }
  }
  // 15. Linearity tables.
  loadLinearityTables();
  return 1;
}

// Does nothing on a unit that is already closed, so it can be called twice. The intensifier is
// switched off first, while scsiId_ still addresses the unit.
void CSovCtrl::Close() {
  if (scsiId_ < 0) return;
  if (hasImageIntensifier()) SetIISwitch(false);
  owner_->message(DEVMSG_SATURATION, nullptr, 0, scsiId_);
  // Must come before scsiId_ is reset, because the section name is built from it; afterwards the
  // settings would go to "SCSI--1".
  writeSection();
  scsiId_ = -1;
  for (auto& d : dark_) d = {};
  store_.free();
}

// Needs the result of Inquiry, as the channel limits depend on pixelCount. The name found here is
// provisional: a DeviceName key in the unit's own section replaces it later.
void CSovCtrl::readMainKeys() {
  const std::string& ini = iniPath_;
  std::string name = plat::profileString(ini, "SCSI DeviceName", sectionName(), "", kNameSize);
  copyText(setting_.deviceName, kNameSize, name);
  usedChannelStart_ = clampedTo<uint16_t>(plat::profileInt(ini, "Main", "UsedChannelStart", 0));
  int end = plat::profileInt(ini, "Main", "UsedChannelEnd", pixelCount() - 1);
  usedChannelEnd_ = static_cast<uint16_t>(std::clamp(end, 0, pixelCount() - 1));
  // Together with the limit on the end this guarantees start <= end < pixelCount. With 1024
  // pixels, an end of 5000 becomes 1023, and a start of 2000 then falls back to 0.
  if (usedChannelStart_ > usedChannelEnd_) usedChannelStart_ = 0;
  autoGainMin_ = clampedTo<uint16_t>(plat::profileInt(ini, "Main", "AutoGainMin", autoGainMin_));
  autoGainMax_ = clampedTo<uint16_t>(plat::profileInt(ini, "Main", "AutoGainMax", autoGainMax_));
  autoGainMaxSec_ = clampedTo<uint16_t>(plat::profileInt(ini, "Main", "AutoGainMaxSec", autoGainMaxSec_));
  timeOutHighAccuracy_ =
      clampedTo<uint16_t>(plat::profileInt(ini, "Main", "TimeOutofHightAccuracy", timeOutHighAccuracy_));
  targetHighAccuracy_ = plat::profileDouble(ini, "Main", "TargetofHightAccuracy", targetHighAccuracy_);
  fixExposureNum_ = plat::profileInt(ini, "Main", "FixExposureNum", fixExposureNum_);
  shutterSleep_ = clampedTo<uint16_t>(plat::profileInt(ini, "Main", "ShutterSleep", shutterSleep_));
  auto lumivolt = plat::findNoCase(iniFolder(), "Lumivolt.ini");
  if (lumivolt) measureMenu = plat::profileInt(*lumivolt, "DAZUDlg", "MeasureMenu", measureMenu);
}

// Replaces a pattern such as "*.wc" in the field by the first matching file; any other title is
// left alone. The field must be kPathSize bytes long. If nothing matches, it becomes empty, which
// later counts as no file.
void CSovCtrl::resolveCalibrationFile(char* field, const char* extension, const char* fallbackExtension) const {
  std::string value = field;
  if (fileTitle(value) != "*") return;
  std::string folder(plat::folderPart(value));
  if (folder.empty()) folder = iniFolder();
  std::string ext = fileExtension(value);
  std::string found = firstFileWithExtension(folder, ext.empty() ? extension : ext);
  // Only a pattern that spells out the default extension tries the second one: "*.wc" can end at a
  // ".spc" file, a bare "*" cannot.
  if (found.empty() && fallbackExtension && plat::equalsNoCase(ext, extension))
    found = firstFileWithExtension(folder, fallbackExtension);
  copyText(field, kPathSize, found);
}

// Works in stages that build on each other: defaults, keys, file patterns, loading of the tables,
// and last the checks that need to know which corrections survived. A failing correction is
// switched off and reported, never fatal.
void CSovCtrl::readSection() {
  const std::string sec = sectionName();
  if (sec.empty()) return;
  const std::string& ini = iniPath_;
  saturationLevel_ = clampedTo<uint16_t>(plat::profileInt(ini, sec, "SaturationCount", saturationLevel_));
  // Filled in before the keys are read, so a file named in the ini wins and the first one in the
  // ini folder is used only when the key is missing.
  if (!setting_.sensitivityFile[0])
    copyText(setting_.sensitivityFile, kPathSize, firstFileWithExtension(iniFolder(), ".sc"));
  if (!setting_.wavelengthFile[0])
    copyText(setting_.wavelengthFile, kPathSize, firstFileWithExtension(iniFolder(), ".wc"));
  std::string name = plat::profileString(ini, sec, "DeviceName", setting_.deviceName, kNameSize);
  copyText(setting_.deviceName, kNameSize, name);
  copyText(setting_.spectrumType, kNameSize, plat::profileString(ini, sec, "SpectrumType", setting_.spectrumType, kNameSize));
  // The value of SpectrumType is itself the name of the key that holds spectKey: with
  // SpectrumType=ABC the key "ABC" is read.
  if (setting_.spectrumType[0])
    copyText(setting_.spectKey, kNameSize,
             plat::profileString(ini, sec, setting_.spectrumType, setting_.spectKey, kNameSize));
  ReadUnitSectionKeys(ini, sec, setting_);
  externalMessageHide_ = plat::profileBool(ini, sec, "ExternalMessageHide", externalMessageHide_ != 0) ? 1 : 0;
  judgeRepeatCount_ = plat::profileInt(ini, sec, "JudgeRepeatCount", judgeRepeatCount_);

  resolveCalibrationFile(setting_.sensitivityFile, ".sc", nullptr);
  resolveCalibrationFile(setting_.wavelengthFile, ".wc", ".spc");
  std::string error;
  // A correction without a file name is switched off silently; the message is for a named file
  // that could not be loaded.
  if (setting_.wavelengthCorrection && !loadWavelengthFile(&error)) {
    setting_.wavelengthCorrection = 0;
    if (setting_.wavelengthFile[0]) fprintf(stderr, "Detcore: wavelength correction of %s is off: %s\n", sec.c_str(), error.c_str());
  }
  if (setting_.sensitivityCorrection && !loadSensitivityFile(&error)) {
    setting_.sensitivityCorrection = 0;
    if (setting_.sensitivityFile[0]) fprintf(stderr, "Detcore: sensitivity correction of %s is off: %s\n", sec.c_str(), error.c_str());
  }
  checkTableLengths();
  if (!hasImageIntensifier()) setting_.useII = 0;
  if (setting_.averaging == 0) setting_.averaging = 1;
  if (setting_.repeat == 0) setting_.repeat = 1;
  if (setting_.repeat > kMaxRepeat) setting_.repeat = kMaxRepeat;
  if (setting_.interval == 0) setting_.interval = 1;
  // Resampling needs a real wavelength axis. This comes after checkTableLengths, which may have
  // dropped the correction, and before the grid is counted.
  if (!setting_.wavelengthCorrection) setting_.useDeltaLambda = 0;
  if (std::string why; !checkDeltaLambda(&why)) fprintf(stderr, "Detcore: %s: %s\n", sec.c_str(), why.c_str());
  // Codes above kTriggerEvent are kept only from firmware 1.3 on. The test follows the reading of
  // the keys, so it covers a trigger from the ini as well as one received from the unit.
  if (setting_.trigger > kTriggerEvent && firmwareRevision() < 1.3) setting_.trigger = kTriggerInternal;
}

// A table may be longer than the sensor but not shorter, as it is indexed by channel. One with 512
// values on a 1024-pixel unit is switched off and replaced by a plain index of full length.
void CSovCtrl::checkTableLengths() {
  const size_t pixels = static_cast<size_t>(pixelCount());
  if (setting_.wavelengthCorrection && wavelengths_.values().size() < pixels) {
    fprintf(stderr, "Detcore: wavelength correction of %s is off: \"%s\" holds %zu values for %zu pixels\n",
            sectionName().c_str(), setting_.wavelengthFile, wavelengths_.values().size(), pixels);
    setting_.wavelengthCorrection = 0;
    wavelengths_.MakeIndex(pixelCount());
  }
  if (setting_.sensitivityCorrection && sensitivity_.y().size() < pixels) {
    fprintf(stderr, "Detcore: sensitivity correction of %s is off: \"%s\" holds %zu values for %zu pixels\n",
            sectionName().c_str(), setting_.sensitivityFile, sensitivity_.y().size(), pixels);
    setting_.sensitivityCorrection = 0;
    sensitivity_.MakeIndex(pixelCount());
  }
}

// Without extras only the unit's settings and its device name are written; with them the message,
// judging and [Main] values follow. The name reaches "SCSI DeviceName" either way.
void CSovCtrl::writeSectionTo(const std::string& ini, bool withExtras) const {
  const std::string sec = sectionName();
  if (sec.empty()) return;
  if (setting_.spectrumType[0]) {
    plat::writeProfileString(ini, sec.c_str(), "SpectrumType", setting_.spectrumType);
    plat::writeProfileString(ini, sec.c_str(), setting_.spectrumType, setting_.spectKey);
  }
  plat::writeProfileString(ini, sec.c_str(), "DeviceName", setting_.deviceName);
  if (withExtras) plat::writeProfileString(ini, "SCSI DeviceName", sec.c_str(), setting_.deviceName);
  for (const SectionKey& k : kSectionKeys)
    if (!k.readOnly) writeKey(ini, sec, k, setting_);
  if (!withExtras) {
    plat::writeProfileString(ini, "SCSI DeviceName", sec.c_str(), setting_.deviceName);
    return;
  }
  plat::writeProfileBool(ini, sec, "ExternalMessageHide", externalMessageHide_ != 0);
  plat::writeProfileInt(ini, sec, "JudgeRepeatCount", judgeRepeatCount_);
  // These go to [Main] rather than to the unit's section, so units sharing an ini share them and
  // the last one written stands.
  plat::writeProfileInt(ini, "Main", "AutoGainMin", autoGainMin_);
  plat::writeProfileInt(ini, "Main", "AutoGainMax", autoGainMax_);
  plat::writeProfileInt(ini, "Main", "AutoGainMaxSec", autoGainMaxSec_);
  plat::writeProfileInt(ini, "Main", "TimeOutofHightAccuracy", timeOutHighAccuracy_);
  plat::writeProfileDouble(ini, "Main", "TargetofHightAccuracy", targetHighAccuracy_, "%g");
  plat::writeProfileDouble(ini, "Main", "FixExposureNum", fixExposureNum_, "%g");
}

void CSovCtrl::writeSection() const { writeSectionTo(iniPath_, true); }

// Gives the whole name or nothing. A cut name could address another unit: "SCSI-12" in 7 bytes
// would become "SCSI-1", so this returns 0 and an empty string instead. Otherwise the result is
// the length.
int CSovCtrl::sectionName(char* buf, size_t size) const {
  if (!buf || size == 0) return 0;
  int n = plat::formatC(buf, size, "SCSI-%d", scsiId_);
  if (n < 0 || static_cast<size_t>(n) >= size) {
    buf[0] = '\0';
    return 0;
  }
  return n;
}

std::string CSovCtrl::sectionName() const {
  char buf[kNameSize];
  return sectionName(buf, sizeof buf) ? std::string(buf) : std::string();
}

// A two-headed unit gets "_0" or "_1" appended and refuses other heads; with one head the argument
// is ignored. Returns the length, or 0 with the buffer untouched when name and terminator do not
// fit.
int CSovCtrl::getDeviceName(int head, char* buf, size_t size) const {
  if (!buf || size == 0) return 0;
  std::string name = setting_.deviceName;
  if (heads() == 2) {
    if (head != 0 && head != 1) return 0;
    name = plat::strformatC("%s_%d", setting_.deviceName, head);
  }
  if (name.size() >= size) return 0;
  memcpy(buf, name.c_str(), name.size() + 1);
  return static_cast<int>(name.size());
}

// The size is the number of bytes that may be read, so the name need not be terminated. A size of
// kNameSize or more is refused even if the text is shorter, and a refusal keeps the old name.
int CSovCtrl::setDeviceName(const char* name, size_t size) {
  if (!name || size == 0 || size >= kNameSize) return 0;
  size_t len = strnlen(name, size);
  if (len == 0 || len >= kNameSize) return 0;
  memcpy(setting_.deviceName, name, len);
  setting_.deviceName[len] = '\0';
  return static_cast<int>(len);
}

// Built-in codes are answered from the arrays, so the ini can add codes but not override these.
// Other codes are looked up in the section by numeric key, the first match winning. If nothing is
// found or the text does not fit, the buffer gets "unknown" and the result is false.
bool CSovCtrl::lookupText(TextTable table, int code, char* buf, size_t size) const {
  static const char* const kSensor[] = {"MOS", "CCD", "InGaAs", "II + MOS"};
  static const char* const kRange[] = {"300 nm - 800 nm",  "200 nm - 400 nm", "600 nm - 1000 nm",
                                       "900 nm - 1670 nm", "340 nm - 940 nm", "400 nm - 700 nm"};
  if (!buf || size == 0) return false;
  std::string text;
  bool found = false;
  if (table == TextTable::SensorType && code >= 0 && code < 4) {
    text = kSensor[code];
    found = true;
  } else if (table == TextTable::WaveLength && code >= 0 && code < 6) {
    text = kRange[code];
    found = true;
  } else {
    const char* section = table == TextTable::SensorType ? "SensorType" : "WaveLength";
    for (const auto& [key, value] : plat::profileSectionPairs(iniPath_, section)) {
      if (plat::profileTextToInt(key) == code) {
        text = value;
        found = true;
        break;
      }
    }
  }
  if (!found || text.size() >= size) {
    plat::formatC(buf, size, "%s", "unknown");
    return false;
  }
  memcpy(buf, text.c_str(), text.size() + 1);
  return true;
}

// A ".spc" file holds grating data from which the axis is computed for the current grating and
// wavelength; any other file is read as the axis itself. The length is not checked here, so
// callers compare it with the pixel count.
bool CSovCtrl::readWavelengthFile(const char* path, CCalibArray& axis, CGratingInfo& info, std::string* error) const {
  if (plat::equalsNoCase(fileExtension(path), ".spc")) {
    CGratingInfo read;
    if (!read.Read(path, error)) return false;
    std::vector<double> values;
    // The setting counts gratings from 1, the index from 0.
    if (!read.BuildAxis(setting_.grating - 1, setting_.spectWavelength, pixelCount(), values)) {
      if (error) *error = std::string("\"") + path + "\": no calibration for grating " + std::to_string(setting_.grating);
      return false;
    }
    // Handed over only after both steps have succeeded, so a bad ".spc" file leaves the caller's
    // axis and grating data unchanged.
    info = std::move(read);
    axis.Set(values);
    return true;
  }
  return axis.Read(path, error);
}

bool CSovCtrl::loadWavelengthFile(std::string* error) {
  return readWavelengthFile(setting_.wavelengthFile, wavelengths_, gratingInfo_, error);
}

bool CSovCtrl::loadSensitivityFile(std::string* error) { return sensitivity_.Read(setting_.sensitivityFile, error); }

// The table names derive from the wavelength file, so this must run after readSection has settled
// that name: "lamp.wc" leads to "Gammalamp.dat" and "Gainlamp.dat" in the program folder. A
// missing table is silent, an unreadable one is reported.
void CSovCtrl::loadLinearityTables() {
  const std::string title = fileTitle(setting_.wavelengthFile);
  struct Item {
    LinearityTable& table;
    const char* prefix;
  } items[] = {{gamma_, "Gamma"}, {gain_, "Gain"}};
  for (Item& it : items) {
    std::string name = it.prefix + title;
    auto path = plat::findNoCase(owner_->exeFolder, name + ".dat");
    std::string why;
    it.table.loaded = path && readLinearityTable(*path, it.table.pairs, why);
    if (path && !it.table.loaded) fprintf(stderr, "Detcore: %s is not used: %s\n", path->c_str(), why.c_str());
    if (!it.table.loaded) it.table.pairs.clear();
    chain::Linearity& spline = &it.table == &gamma_ ? gammaSpline_ : gainSpline_;
    if (!spline.set(it.table.pairs) && it.table.loaded)
      fprintf(stderr, "Detcore: %s is not used: it needs 3 or more pairs with ascending inputs\n", path->c_str());
    it.table.name = it.table.loaded ? plat::strformatC("%s.dat", name.c_str()) : std::string();
  }
}

std::string CSovCtrl::linearityText() const {
  std::string text = "Lin: ";
  if (gain_.loaded) text += gain_.name + " ";
  if (gamma_.loaded) text += gamma_.name;
  return text;
}

// Shows "--- nm" without a wavelength correction or with an axis that is too short. Testing the
// end channel is enough, because readMainKeys keeps the start at or below it.
std::string CSovCtrl::rangeText() const {
  const std::vector<double>& x = wavelengths_.values();
  if (!setting_.wavelengthCorrection || x.size() <= usedChannelEnd_) return plat::strformatC("--- %s", "nm");
  return plat::strformatC("%.1lf%s-%.1lf%s", x[usedChannelStart_], "nm", x[usedChannelEnd_], "nm");
}

// Loading, opening and reading the present state run in turn, and the first failure skips the rest
// and is shown in one message box. The spectrograph settings are taken over only when all three
// succeed.
void CSovCtrl::bindSpectrograph() {
  std::string file = plat::profileString(iniPath_, "Spectrograph", setting_.spectKey, "Auxdev.dll");
  const tagDEVOPENINFO& info = owner_->openInfo();
  std::string failure;
  if (!spectrograph_.Load(owner_->folder(), file.c_str()))
    failure = plat::strformatC(owner_->text(resources::kStrCannotLoad).c_str(), file.c_str());
  else if (!spectrograph_.Open(&info, setting_.spectrumType))
    failure = owner_->text(resources::kStrSpectrographMissing);
  if (failure.empty()) {
    tagSPECTPARAMETER p{};
    if (spectrograph_.GetCurrent(&p) != 0) {
      failure = owner_->text(resources::kStrDllInitError);
    } else {
      setting_.spectWavelength = p.wavelength;
      setting_.spectMode = static_cast<uint8_t>(p.mode);
      setting_.entranceSlit = static_cast<uint16_t>(p.entranceSlit);
      setting_.grating = static_cast<uint8_t>(p.grating);
    }
  }
  if (!failure.empty()) owner_->showMessage(failure, plat::MB_OK);
}

int CSovCtrl::FitPolynomial(const std::vector<double>& x, const std::vector<double>& y, int degree,
                            std::vector<double>& coefficients) const {
  // Uses the shorter of the two lists and at most 65535 points, because the count is passed as a
  // uint16_t.
  const size_t n = std::min({x.size(), y.size(), size_t{65535}});
  if (n == 0 || degree < 0 || degree > kMaxPolyDegree) return 0;
  std::vector<double> xs(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<double> ys(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
  tagPOLYFITDATA data{};
  data.count = static_cast<uint16_t>(n);
  data.x = xs.data();
  data.y = ys.data();
  data.degree = static_cast<uint16_t>(degree);
  // The leading colons pick the global function; without them the name would mean this method.
  if (!::FitPolynomial(&data)) return 0;
  // A polynomial of degree 2 has 3 coefficients, hence the + 1. The output is replaced only after
  // a successful fit.
  coefficients.assign(data.coefficients, data.coefficients + degree + 1);
  return 1;
}

// All or nothing: files are read into copies, and the members change only once each given file has
// been read and found long enough. A null or empty name keeps the present table. The correction
// switches and file names in the settings are not touched.
int CSovCtrl::LoadCorrectionFiles(const char* wavelengthFile, const char* sensitivityFile, std::string* error) {
  CCalibArray axis = wavelengths_;
  CGratingInfo info = gratingInfo_;
  CCalibPairArray sensitivity = sensitivity_;
  const size_t pixels = static_cast<size_t>(pixelCount());
  if (wavelengthFile && *wavelengthFile) {
    if (!readWavelengthFile(wavelengthFile, axis, info, error)) return 0;
    if (axis.values().size() < pixels) {
      if (error)
        *error = plat::strformatC("\"%s\" holds %zu values for %zu pixels", wavelengthFile, axis.values().size(), pixels);
      return 0;
    }
  }
  if (sensitivityFile && *sensitivityFile) {
    if (!sensitivity.Read(sensitivityFile, error)) return 0;
    if (sensitivity.y().size() < pixels) {
      if (error)
        *error = plat::strformatC("\"%s\" holds %zu values for %zu pixels", sensitivityFile, sensitivity.y().size(), pixels);
      return 0;
    }
  }
  wavelengths_ = std::move(axis);
  gratingInfo_ = std::move(info);
  sensitivity_ = std::move(sensitivity);
  return 1;
}

// Refuses an axis shorter than the sensor and keeps the present one; extra values are accepted.
bool CSovCtrl::SetWavelengthTable(const CCalibArray& axis) {
  if (axis.values().size() < static_cast<size_t>(pixelCount())) return false;
  wavelengths_ = axis;
  return true;
}

bool CSovCtrl::SetSensitivityTable(const CCalibPairArray& table) {
  if (table.y().size() < static_cast<size_t>(pixelCount())) return false;
  sensitivity_ = table;
  return true;
}

}  // namespace orvex::device
