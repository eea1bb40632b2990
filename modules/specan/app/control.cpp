/*
 * Keeps the per-window state of a spectrum measurement and turns requests such as "the n-th
 * selected channel" into switch moves. Channel operations ask the switch manager for the current
 * driver's name, then use that name to read its channel table or set a channel. The settings pass
 * between the ini file and the members under a section named after the window number. The
 * reference spectrum and calibration columns go in and out as copies under one lock, so callers
 * hold no pointer into them.
 */
#include "modules/specan/app/control.h"

#include <algorithm>
#include <cmath>

#include "framework/core/sovbaseapp.h"
#include "framework/core/utility.h"
#include "framework/numeric/spectrum.h"
#include "framework/window/viewdata_link.h"
#include "modules/specan/app/helpers.h"
#include "platform/cnumber.h"

namespace orvex::specan {

using framework::GetSovBaseApp;

// Only the first twelve entries differ. Indexes 12 to 31 and out-of-range ones get the same green
// as channel 0.
COLORREF CBandviewControl::DefaultColour(int channel) {
  static const COLORREF first[12] = {RGB(0, 128, 0),   RGB(0, 0, 128),   RGB(128, 0, 0),   RGB(0, 255, 0),
                                     RGB(0, 0, 255),   RGB(255, 0, 0),   RGB(255, 255, 0), RGB(0, 255, 255),
                                     RGB(255, 0, 255), RGB(128, 128, 0), RGB(0, 128, 128), RGB(128, 0, 128)};
  return channel >= 0 && channel < 12 ? first[channel] : RGB(0, 128, 0);
}

COLORREF CBandviewControl::ChannelColour(int index) const {
  return index >= 0 && index < kChannelSlots ? graphColours[static_cast<size_t>(index)] : RGB(0, 128, 0);
}

void CBandviewControl::SetChannelColourAt(int index, COLORREF colour) {
  if (index >= 0 && index < kChannelSlots) graphColours[static_cast<size_t>(index)] = colour;
}

// During construction this virtual call runs this class's Init, not an override in a derived
// class.
CBandviewControl::CBandviewControl() { Init(); }

CBandviewControl::~CBandviewControl() { switchManager.RemoveAll(); }

// Resets only colours, names and drivers beyond the base part. The result kind, second group,
// reference spectrum and calibration columns keep their values.
void CBandviewControl::Init() {
  CSovMesControl::Init();
  for (int i = 0; i < kChannelSlots; ++i) {
    graphColours[static_cast<size_t>(i)] = DefaultColour(i);
    channelNames[static_cast<size_t>(i)].clear();
  }
  switchManager.RemoveAll();
}

// The number must be set before settings are read or written, since it picks the section: window 2
// uses "MesControl_2".
std::string CBandviewControl::SectionName() const { return platform::strformatC("%s_%d", "MesControl", nNumber); }

void CBandviewControl::ReadSettings() {
  CSovMesControl::ReadSettings();
  framework::CSovBaseApp* app = GetSovBaseApp();
  if (!app) return;
  const std::string section = SectionName(), &ini = app->IniPath();
  const int type = framework::ReadProfileInteger(section.c_str(), "ResultType", kResultTransmittance, ini);
  // The range is checked before narrowing to 16 bits, so a stored 4102 or a negative number
  // becomes transmittance instead of an unknown kind.
  resultType = type >= kResultTransmittance && type <= kResultIsolation ? static_cast<uint16_t>(type) : kResultTransmittance;
  // Keys count from 1 while the array counts from 0, so index 0 is "GraphAttr01" and index 31
  // "GraphAttr32". The colour already held is passed as the default. WriteSettings must use the
  // same key names.
  for (int i = 0; i < kChannelSlots; ++i) {
    const std::string key = platform::strformatC("%s%02d", "GraphAttr", i + 1);
    graphColours[static_cast<size_t>(i)] = static_cast<COLORREF>(framework::ReadProfileInteger(
        section.c_str(), key.c_str(), static_cast<int>(graphColours[static_cast<size_t>(i)]), ini));
  }
  switchManager.SetShowWindow(framework::ReadProfileBool(section.c_str(), "DispOCS", 0, ini));
  const RECT empty{0, 0, 0, 0};
  RECT r{};
  ReadProfileRect(section.c_str(), "OCSWindowPos", &empty, &r, ini.c_str());
  switchManager.SetWindowRect(r);
}

void CBandviewControl::WriteSettings() {
  CSovMesControl::WriteSettings();
  framework::CSovBaseApp* app = GetSovBaseApp();
  if (!app) return;
  const std::string section = SectionName(), &ini = app->IniPath();
  framework::WriteProfileInteger(section.c_str(), "ResultType", resultType, ini);
  for (int i = 0; i < kChannelSlots; ++i)
    framework::WriteProfileInteger(section.c_str(), platform::strformatC("%s%02d", "GraphAttr", i + 1).c_str(),
                                   static_cast<int>(graphColours[static_cast<size_t>(i)]), ini);
  framework::WriteProfileBool(section.c_str(), "DispOCS", switchManager.GetShowWindow(), ini);
  RECT r{};
  switchManager.GetWindowRect(&r);
  WriteProfileRect(section.c_str(), "OCSWindowPos", &r, ini.c_str());
}

// With data 3, reference 4 and factor 2 the ratio 0.75 becomes 1.5. A factor of 0 means none is
// applied, so the ratio stays 0.75. For other items the record is left untouched.
int CBandviewControl::CalcPoint(framework::tagSOVMES_POINT_RECORD* point, int item, int type) {
  if (!point || item != 5) return -1;
  double r = std::fabs(point->dReference) > 0.000001 ? point->dData / point->dReference : 0.0;
  if (point->dFactor != 0.0) r *= point->dFactor;
  point->dResult = r;
  return 1;
}

uint16_t CBandviewControl::CreateBandviewViewData(uint16_t kind) {
  // This must be asked before CreateViewData, because afterwards a record is found either way. An
  // existing view returns early below and so keeps its axis and cursor settings.
  const bool fresh = framework::FindViewData(this, kind) == nullptr;
  const uint16_t made = framework::CreateViewData(this, kind);
  framework::CSovMesGrpViewData* v = framework::FindViewData(this, kind);
  if (!v || !fresh) return made;
  if (kind == 0x0100) {
    v->param.nUnitTypeX = 12;
    const char* label = framework::GetUnitLabel(12);
    v->param.strLabelX = label ? label : "";
  }
  // Guarantees that indexes 3 and 4 exist before they are assigned; a longer list is not
  // shortened.
  if (v->cursors.size() < 5) v->cursors.resize(5, framework::tagSOVMES_CURSOR_ATTRIB{-1, 0, 0.0, 0});
  v->cursors[3] = framework::tagSOVMES_CURSOR_ATTRIB{-1, 0, 0.0, RGB(255, 0, 0)};
  v->cursors[4] = framework::tagSOVMES_CURSOR_ATTRIB{-1, 0, 0.0, RGB(0, 0, 255)};
  return made;
}

// Each output pointer may be null. For kind 0x0200 without view data it returns 0 and leaves the
// outputs unchanged.
BOOL CBandviewControl::GetBandviewAxisInfo(uint16_t kind, int* x, int* y, int* z, std::string* xName,
                                           std::string* yName, std::string* zName) {
  if (kind != 0x0200) return framework::GetAxisInfo(this, kind, x, y, z, xName, yName, zName);
  framework::CSovMesGrpViewData* v = framework::FindViewData(this, kind);
  if (!v) return 0;
  auto name = [](int u) {
    const char* t = framework::GetUnitLabel(static_cast<UINT>(u));
    return std::string(t ? t : "");
  };
  if (x) *x = v->param.nUnitTypeX;
  if (y) *y = v->param.nUnitTypeY;
  if (z) *z = 1;
  if (xName) *xName = name(v->param.nUnitTypeX);
  if (yName) *yName = name(v->param.nUnitTypeY);
  if (zName) *zName = "OCS";
  return 1;
}

// Fails when no driver is current, its name cannot be had or its table cannot be read. The name
// may already be filled in the last case, so callers should use it only on success.
bool CBandviewControl::current(std::string& name, ChannelTable& table) {
  const int index = switchManager.GetCurrentIndex();
  if (index < 0 || !switchManager.GetDeviceName(index, name)) return false;
  return switchManager.GetChannelTableOf(name.c_str(), table) != 0;
}

// -1 means no usable table, while 0 means a table in which no channel is selected.
int CBandviewControl::CountSelectedChannels() {
  std::string name;
  ChannelTable table;
  if (!current(name, table) || table.empty()) return -1;
  return static_cast<int>(std::count_if(table.begin(), table.end(), [](uint32_t v) { return v != 0; }));
}

// For the table {0, 1, 0, 1}, n = 0 gives channel 1, n = 1 gives channel 3 and n = 2 gives -1.
int CBandviewControl::GetNthChannel(int n) {
  std::string name;
  ChannelTable table;
  if (n < 0 || !current(name, table) || n >= static_cast<int>(table.size())) return -1;
  int seen = 0;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] != 0 && ++seen == n + 1) return static_cast<int>(i);
  return -1;
}

// Returns the switch channel, not n, and -1 both when there is no such selection and when the move
// fails.
int CBandviewControl::SelectNthChannel(int n) {
  const int channel = GetNthChannel(n);
  if (channel < 0) return -1;
  return SetSwitchChannel(channel) ? channel : -1;
}

// An empty table still counts as success here, unlike in CountSelectedChannels.
BOOL CBandviewControl::GetChannelTable(ChannelTable& table) {
  std::string name;
  return current(name, table) ? 1 : 0;
}

int CBandviewControl::GetReferenceChannel() {
  const int index = switchManager.GetCurrentIndex();
  std::string name;
  int channel = -1;
  if (index < 0 || !switchManager.GetDeviceName(index, name) || !switchManager.GetReferenceChannelOf(name.c_str(), &channel))
    return -1;
  return channel;
}

BOOL CBandviewControl::SetSwitchChannel(int channel) {
  const int index = switchManager.GetCurrentIndex();
  std::string name;
  if (index < 0 || !switchManager.GetDeviceName(index, name)) return 0;
  return switchManager.SetChannelOf(name.c_str(), channel);
}

// A null pointer clears the spectrum whatever the count, and HasReference is then false.
void CBandviewControl::SetReference(const double* values, size_t count) {
  std::lock_guard<std::mutex> g(dataLock_);
  if (values) reference_.assign(values, values + count);
  else reference_.clear();
}

std::vector<double> CBandviewControl::Reference() const {
  std::lock_guard<std::mutex> g(dataLock_);
  return reference_;
}

bool CBandviewControl::HasReference() const {
  std::lock_guard<std::mutex> g(dataLock_);
  return !reference_.empty();
}

// Asking for 500 values when 401 are stored copies 401 and leaves the rest of the buffer as it
// was. A null buffer gives 0.
size_t CBandviewControl::CopyReference(double* out, size_t count) const {
  std::lock_guard<std::mutex> g(dataLock_);
  const size_t n = std::min(count, reference_.size());
  if (out) std::copy(reference_.begin(), reference_.begin() + static_cast<std::ptrdiff_t>(n), out);
  return out ? n : 0;
}

void CBandviewControl::ClearCalibration() {
  std::lock_guard<std::mutex> g(dataLock_);
  calibration_.clear();
}

// A column's position is its channel number, so columns must be added in channel order from 0,
// after ClearCalibration when a new table replaces an old one.
void CBandviewControl::AddCalibrationColumn(const std::vector<double>& factors) {
  std::lock_guard<std::mutex> g(dataLock_);
  calibration_.push_back(factors);
}

// Checks and copies under one lock, so the table cannot change in between. A longer column is cut
// to its first values, and on failure the output keeps its contents.
bool CBandviewControl::CalibrationColumn(int channel, size_t points, std::vector<double>& out) const {
  std::lock_guard<std::mutex> g(dataLock_);
  if (channel < 0 || channel >= static_cast<int>(calibration_.size())) return false;
  const auto& column = calibration_[static_cast<size_t>(channel)];
  if (column.size() < points) return false;
  out.assign(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(points));
  return true;
}

// Counts columns of any length, so CalibrationColumn can still refuse one that is too short.
size_t CBandviewControl::CalibrationColumns() const {
  std::lock_guard<std::mutex> g(dataLock_);
  return calibration_.size();
}

}  // namespace orvex::specan
