/*
 * Keeps the list of delays of the selected procedure and sends the chosen delay and the gate width
 * to the generator. The list comes either from start, end and step or from a time table file, and
 * entry values are in the list unit while time zero is in seconds. Setters change the settings
 * under the lock, rebuild or resend what depends on them, and notify the window after releasing
 * it. Methods ending in Locked expect the caller to hold the lock. Without attached settings or a
 * selected procedure the setters of delay values do nothing.
 */
#include "modules/flash/core/delay_time.h"

#include <cmath>

#include "platform/cnumber.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::flash {

namespace {
constexpr size_t kMaxTableBytes = size_t{8} << 20;

// Cuts one line off the front of text and returns it without its line ending, for "\n" and "\r\n"
// alike. A last line without a line feed is returned whole and leaves text empty, which ends the
// caller's loop.
std::string_view nextLine(std::string_view& text) {
  size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}
}  // namespace

// The first line names the unit and each further line gives one delay. On a return of 0 list and
// unit are untouched, so a caller can keep its old table.
BOOL ParseTimeTable(std::string_view text, std::vector<double>& list, int& unit, std::string* why) {
  if (text.empty()) {
    if (why) *why = "the table has no unit line";
    return 0;
  }
  std::string first(nextLine(text));
  // Blanks around the unit name do not count.
  while (!first.empty() && (first.back() == ' ' || first.back() == '\t')) first.pop_back();
  size_t lead = first.find_first_not_of(" \t");
  first = lead == std::string::npos ? std::string() : first.substr(lead);
  const int parsed = ParseDelayUnit(first);
  if (parsed < 0) {
    if (why) *why = "the first line \"" + first.substr(0, 40) + "\" names no delay unit (ps, ns, us, ms, s)";
    return 0;
  }
  std::vector<double> values;
  bool bad = false;
  while (!text.empty()) {
    std::string_view line = nextLine(text);
    const double v = platform::toDoubleC(line.data(), line.size());
    // One value that is not finite, or one entry beyond kMaxDelayEntries, rejects all values. The
    // function still returns 1, with the unit set and an empty list, so callers must expect a
    // table without entries.
    if (!std::isfinite(v) || values.size() >= kMaxDelayEntries) bad = true;
    if (!bad) values.push_back(v);
  }
  if (bad) values.clear();
  list = std::move(values);
  unit = parsed;
  return 1;
}

BOOL ReadTimeTable(const std::string& path, std::vector<double>& list, int& unit, std::string* why) {
  std::string text;
  if (path.empty() || !platform::readRegularFile(path, text, why, kMaxTableBytes)) return 0;
  return ParseTimeTable(text, list, unit, why);
}

std::string CManualDelay::GetText() const { return platform::strformatC("%.3lf %s", dValue, DelayUnitName(nUnit)); }

// Looks the procedure up afresh each time, because SetSelect can change which one is current. The
// pointer is valid only under the lock, as Detach may drop the settings.
CDelaySettings* CDelayTimeCtrl::current() {
  if (!settings_) return nullptr;
  CFlashProcedure* p = settings_->GetProcedure();
  return p ? &p->delay : nullptr;
}

// Called with the lock released, so a window that answers by querying this object from another
// thread cannot block on it. The codes used here are 0 for the delay, 1 for the gate and 2 for the
// list or its settings.
void CDelayTimeCtrl::notify(WPARAM what) {
  if (window_) platform::sendMessage(window_, WM_FLASH_DELAYCHANGED, what, 0);
}

BOOL CDelayTimeCtrl::Attach(CFlashSettingParam* settings) {
  if (!settings) return 0;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    settings_ = settings;
    // The result is not needed here: settings stay attached without a generator, and the list can
    // still be built and read.
    plugIn_.Connect();
  }
  BuildList();
  ApplyCurrent();
  return 1;
}

BOOL CDelayTimeCtrl::Detach() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  plugIn_.Disconnect();
  settings_ = nullptr;
  return 1;
}

BOOL CDelayTimeCtrl::Reconnect() {
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!plugIn_.Connect()) return 0;
  }
  BuildList();
  ApplyCurrent();
  return 1;
}

BOOL CDelayTimeCtrl::SetWindow(HWND window) {
  window_ = window;
  return 1;
}

// Sends list entry plus time zero, in seconds: an entry of 5 ns with a time zero of 2e-8 s sends
// 2.5e-8 s. The index is stored only once the generator has accepted the delay, so nCurrentIndex
// does not move on a failure.
BOOL CDelayTimeCtrl::setIndexLocked(CDelaySettings& d, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list_.size()) return 0;
  const double seconds = ToSeconds(list_[static_cast<size_t>(index)], d.nListUnit) + d.dTimeZero;
  if (!plugIn_.SetDelay(d.nChannel, seconds)) return 0;
  d.nCurrentIndex = index;
  return 1;
}

BOOL CDelayTimeCtrl::SetDelayIndex(int index) {
  BOOL ok;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CDelaySettings* d = current();
    if (!d) return 0;
    ok = setIndexLocked(*d, index);
  }
  if (ok) notify(0);
  return ok;
}

int CDelayTimeCtrl::GetDelayIndex() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  CDelaySettings* d = current();
  return d ? d->nCurrentIndex : -1;
}

double CDelayTimeCtrl::GetDelay(int index, BOOL addTimeZero, BOOL inSeconds) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  CDelaySettings* d = current();
  if (!d || index < 0 || static_cast<size_t>(index) >= list_.size()) return 0.0;
  double v = list_[static_cast<size_t>(index)];
  if (inSeconds) v = ToSeconds(v, d->nListUnit);
  if (addTimeZero) v += d->dTimeZero;
  return v;
}

std::string CDelayTimeCtrl::GetDelayText(int index) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  CDelaySettings* d = current();
  if (!d) return {};
  // An index outside the list is shown as 0.000 with the list unit.
  const double v = index >= 0 && static_cast<size_t>(index) < list_.size() ? list_[static_cast<size_t>(index)] : 0.0;
  return platform::strformatC("%.3lf %s", v, DelayUnitName(d->nListUnit));
}

int CDelayTimeCtrl::GetCount() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return static_cast<int>(list_.size());
}

std::vector<double> CDelayTimeCtrl::List() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return list_;
}

void CDelayTimeCtrl::SetDelayChannel(int channel) {
  BOOL sent = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CDelaySettings* d = current();
    if (!d) return;
    const int old = d->nChannel;
    // setIndexLocked sends to the channel in the settings, so the new one has to be stored first.
    // If the send fails, the old channel comes back and no message goes out.
    d->nChannel = channel;
    sent = setIndexLocked(*d, d->nCurrentIndex);
    if (!sent) d->nChannel = old;
  }
  if (sent) notify(0);
}

template <typename T>
BOOL CDelayTimeCtrl::getField(T CDelaySettings::*field, T* out) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  CDelaySettings* d = current();
  if (!d || !out) return 0;
  *out = d->*field;
  return 1;
}

BOOL CDelayTimeCtrl::GetDelayChannel(int* channel) { return getField(&CDelaySettings::nChannel, channel); }

// Unlike a delay, the gate width is sent without time zero. Value and unit are stored together,
// and only after the generator has taken them.
BOOL CDelayTimeCtrl::setGateLocked(CDelaySettings& d, double value, int unit) {
  if (!plugIn_.SetDelay(d.nGateChannel, ToSeconds(value, unit))) return 0;
  d.dGateWidth = value;
  d.nGateWidthUnit = unit;
  return 1;
}

BOOL CDelayTimeCtrl::SetGateWidth(double value, int unit) {
  BOOL ok;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CDelaySettings* d = current();
    if (!d) return 0;
    ok = setGateLocked(*d, value, unit);
  }
  if (ok) notify(1);
  return ok;
}

BOOL CDelayTimeCtrl::GetGateWidth(double* value, int* unit) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  CDelaySettings* d = current();
  if (!d || !value || !unit) return 0;
  *value = d->dGateWidth;
  *unit = d->nGateWidthUnit;
  return 1;
}

void CDelayTimeCtrl::SetGateChannel(int channel) {
  BOOL sent = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CDelaySettings* d = current();
    if (!d) return;
    const int old = d->nGateChannel;
    // Stored before sending because setGateLocked reads the channel from the settings; undone when
    // the send fails.
    d->nGateChannel = channel;
    sent = setGateLocked(*d, d->dGateWidth, d->nGateWidthUnit);
    if (!sent) d->nGateChannel = old;
  }
  if (sent) notify(1);
}

BOOL CDelayTimeCtrl::GetGateChannel(int* channel) { return getField(&CDelaySettings::nGateChannel, channel); }

// A new start, end or step builds the list again and goes back to index 0.
BOOL CDelayTimeCtrl::setRange(double CDelaySettings::*field, double v) {
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CDelaySettings* d = current();
    if (!d) return 0;
    d->*field = v;
    // Reset here as well as by the SetDelayIndex call below, since that call leaves the index
    // alone when the list is empty or no generator is open.
    d->nCurrentIndex = 0;
  }
  BuildList();
  SetDelayIndex(0);
  notify(2);
  return 1;
}

BOOL CDelayTimeCtrl::SetStart(double v) { return setRange(&CDelaySettings::dStart, v); }
BOOL CDelayTimeCtrl::SetEnd(double v) { return setRange(&CDelaySettings::dEnd, v); }
BOOL CDelayTimeCtrl::SetStep(double v) { return setRange(&CDelaySettings::dStep, v); }
BOOL CDelayTimeCtrl::GetStart(double* v) { return getField(&CDelaySettings::dStart, v); }
BOOL CDelayTimeCtrl::GetEnd(double* v) { return getField(&CDelaySettings::dEnd, v); }
BOOL CDelayTimeCtrl::GetStep(double* v) { return getField(&CDelaySettings::dStep, v); }

BOOL CDelayTimeCtrl::SetUnit(int unit) {
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CDelaySettings* d = current();
    if (!d) return 0;
    const int old = d->nStepUnit;
    // The list numbers are not converted, only reinterpreted: an entry of 5 goes from 5 ns to 5
    // us. The unit must be stored before the delay is sent again, because setIndexLocked converts
    // with nListUnit.
    d->nStartUnit = d->nEndUnit = d->nStepUnit = d->nListUnit = unit;
    if (!setIndexLocked(*d, d->nCurrentIndex)) d->nStartUnit = d->nEndUnit = d->nStepUnit = d->nListUnit = old;
  }
  notify(2);
  return 1;
}

BOOL CDelayTimeCtrl::GetListUnit(int* unit) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  CDelaySettings* d = current();
  if (!d || !unit) return 0;
  *unit = plugIn_.IsOpen() ? d->nListUnit : manual_.nUnit;
  return 1;
}

BOOL CDelayTimeCtrl::SetUseTimeTable(int flag) {
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CDelaySettings* d = current();
    if (!d) return 0;
    // The index belonged to the previous list and may lie outside the one built next.
    d->nCurrentIndex = 0;
    d->bUseTimeTable = flag;
  }
  BuildList();
  ApplyCurrent();
  notify(2);
  return 1;
}

BOOL CDelayTimeCtrl::GetUseTimeTable(int* flag) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  CDelaySettings* d = current();
  if (!d || !flag) return 0;
  *flag = d->bUseTimeTable;
  return 1;
}

BOOL CDelayTimeCtrl::SetTimeTableFile(const std::string& path) {
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CDelaySettings* d = current();
    if (!d) return 0;
    d->strTimeTablePath = path;
    d->nCurrentIndex = 0;
  }
  BuildList();
  ApplyCurrent();
  notify(2);
  return 1;
}

BOOL CDelayTimeCtrl::GetTimeTableFile(std::string* path) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  CDelaySettings* d = current();
  if (!d || !path) return 0;
  *path = d->strTimeTablePath;
  return 1;
}

BOOL CDelayTimeCtrl::SetTimeZero(double seconds) {
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CDelaySettings* d = current();
    if (!d) return 0;
    d->dTimeZero = seconds;
  }
  BuildList();
  ApplyCurrent();
  notify(2);
  return 1;
}

double CDelayTimeCtrl::GetTimeZero() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  CDelaySettings* d = current();
  return d ? d->dTimeZero : -1.0;
}

// Makes the generator's present delay the new time zero, so that the current entry becomes 0. With
// a list from 0 to 100 in steps of 10, index 3 and a reading of 5e-8 s, start becomes -30, end 70
// and time zero 5e-8 s. Index 3 then stands for 0 plus 5e-8 s, which the generator already
// outputs, so nothing is sent.
BOOL CDelayTimeCtrl::SetTimeZeroFromGenerator() {
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CDelaySettings* d = current();
    if (!d) return 0;
    double seconds = 0.0;
    if (!plugIn_.GetDelay(d->nChannel, &seconds) || !std::isfinite(seconds)) return 0;
    // An index outside the list counts as entry 0, which leaves start and end as they are.
    const double entry = d->nCurrentIndex >= 0 && static_cast<size_t>(d->nCurrentIndex) < list_.size()
                             ? list_[static_cast<size_t>(d->nCurrentIndex)]
                             : 0.0;
    d->dTimeZero = seconds;
    d->dStart -= entry;
    d->dEnd -= entry;
    buildLocked(*d);
  }
  notify(2);
  return 1;
}

BOOL CDelayTimeCtrl::SetSelect(int index) {
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!settings_) return 0;
    settings_->nSelect = index;
  }
  // From here on current() yields the newly selected procedure, so both its list and its own
  // stored index and gate width have to be applied.
  BuildList();
  ApplyCurrent();
  notify(2);
  return 1;
}

int CDelayTimeCtrl::GetSelect() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return settings_ ? settings_->nSelect : -1;
}

int CDelayTimeCtrl::GetProcedureCount() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return settings_ ? static_cast<int>(settings_->procedures.size()) : 0;
}

std::string CDelayTimeCtrl::GetProcedureName(int index) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  CFlashProcedure* p = settings_ ? settings_->GetProcedureAt(index) : nullptr;
  return p ? p->strName : std::string();
}

BOOL CDelayTimeCtrl::buildLocked(CDelaySettings& d) {
  if (d.bUseTimeTable) {
    std::vector<double> list;
    int unit = -1;
    // When the table can't be read, the previous list and its unit stay in place together.
    if (!ReadTimeTable(d.strTimeTablePath, list, unit)) return 0;
    list_ = std::move(list);
    d.nListUnit = unit;
    return 1;
  }
  // A table may have left its own unit here, so the step unit is put back for a computed list.
  d.nListUnit = d.nStepUnit;
  // A step of 0 would never get from start to end, so it gives an empty list.
  list_ = d.dStep == 0.0 ? std::vector<double>() : BuildDelayList(d.dStart, d.dEnd, d.dStep);
  return 1;
}

BOOL CDelayTimeCtrl::BuildList() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  CDelaySettings* d = current();
  if (!d) return 0;
  return buildLocked(*d);
}

// Copies the values under the lock and then goes through the public setters, which lock for
// themselves and notify afterwards. The return value tells only that a procedure exists, not that
// the generator took the values.
BOOL CDelayTimeCtrl::ApplyCurrent() {
  int index;
  double width;
  int unit;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CDelaySettings* d = current();
    if (!d) return 0;
    index = d->nCurrentIndex;
    width = d->dGateWidth;
    unit = d->nGateWidthUnit;
  }
  SetDelayIndex(index);
  SetGateWidth(width, unit);
  return 1;
}

BOOL CDelayTimeCtrl::ResetManualDelay() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  manual_.Reset();
  return 1;
}

int CDelayTimeCtrl::AskManualDelay(HWND parent, BOOL firstDelay) {
  if (!asker_) return 0;
  CManualDelay state;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    manual_.bUnitSelectable = firstDelay ? 1 : 0;
    // The dialog edits a copy, so a cancelled entry leaves the manual value and unit unchanged;
    // only the flag for the unit choice has been updated by then.
    state = manual_;
  }
  // The dialog is modal on the user-interface thread; no lock is held meanwhile.
  if (!asker_(parent, state)) return 0;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  manual_ = state;
  return 1;
}

double CDelayTimeCtrl::GetManualDelay(BOOL inSeconds) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return manual_.GetValue(inSeconds);
}

std::string CDelayTimeCtrl::GetManualDelayText() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return manual_.GetText();
}

}  // namespace orvex::flash
