/*
 * Holds the state of an open module: the statuses of its running units, its device units and its
 * settings. The statuses sit in one array, and each operation locks it for itself and hands
 * records in and out as copies, so no caller keeps a pointer into the array. Two calls in a row
 * are therefore not one step: another thread may change a status between them. The unit list and
 * the settings are not covered by that lock.
 */
#include "framework/core/model.h"

#include <algorithm>
#include <cstring>

#include "framework/numeric/deltalambda.h"
#include "platform/window.h"

namespace orvex::framework {

void CMeasUnit::Clear() { *this = CMeasUnit(); }

void CSovMesSettingParam::Reset() { *this = CSovMesSettingParam(); }

// Copies field by field, so a field added to the class must be added here as well. Fields of a
// derived class are not carried over.
void CSovMesSettingParam::Copy(const CSovMesSettingParam& o) {
  std::copy(std::begin(o.nReserved), std::end(o.nReserved), std::begin(nReserved));
  bNextClear = o.bNextClear;
  bAutoSave = o.bAutoSave;
  bJudgement = o.bJudgement;
  bPhotonCounting = o.bPhotonCounting;
  bCallBeep = o.bCallBeep;
  dThreshold = o.dThreshold;
  strSaveDirectory = o.strSaveDirectory;
  strSampleName = o.strSampleName;
  judge.Copy(o.judge);
  nSampleNo = o.nSampleNo;
  dEquivalent = o.dEquivalent;
}

CSovMesModule::CSovMesModule() = default;

// Virtual calls made in a destructor do not reach overrides of derived classes, so this class's
// own Reset and DeleteCompareMng run here. What a derived class adds has to be released in its own
// destructor.
CSovMesModule::~CSovMesModule() {
  Reset();
  pSetting.reset();
  DeleteCompareMng();
}

int CSovMesModule::GetStatusCount() {
  std::lock_guard<std::mutex> guard(statusLock_);
  return static_cast<int>(statuses_.size());
}

BOOL CSovMesModule::GetStatus(int unit, tagSOVMES_DEVICE_STATUS* out) {
  if (!out) return 0;
  std::lock_guard<std::mutex> guard(statusLock_);
  for (const auto& s : statuses_)
    if (s.nUnit == unit) {
      *out = s;
      return 1;
    }
  return 0;
}

BOOL CSovMesModule::SetStatus(int unit, const tagSOVMES_DEVICE_STATUS* status) {
  if (!status) return 0;
  std::lock_guard<std::mutex> guard(statusLock_);
  for (auto& s : statuses_)
    if (s.nUnit == unit) {
      // Overwrites the whole record, including its unit number and any field changed since the
      // caller took its copy.
      s = *status;
      return 1;
    }
  return 0;
}

BOOL CSovMesModule::AddStatus(const tagSOVMES_DEVICE_STATUS* status) {
  if (!status) return 0;
  std::lock_guard<std::mutex> guard(statusLock_);
  // The check and the append share one lock, so two threads cannot both add a status for the same
  // unit.
  for (const auto& s : statuses_)
    if (s.nUnit == status->nUnit) return 0;
  statuses_.push_back(*status);
  return 1;
}

BOOL CSovMesModule::RemoveStatus(int unit) {
  std::lock_guard<std::mutex> guard(statusLock_);
  auto it = std::find_if(statuses_.begin(), statuses_.end(), [&](const auto& s) { return s.nUnit == unit; });
  if (it == statuses_.end()) return 0;
  statuses_.erase(it);
  return 1;
}

void CSovMesModule::ClearStatus() {
  std::lock_guard<std::mutex> guard(statusLock_);
  statuses_.clear();
}

std::vector<tagSOVMES_DEVICE_STATUS> CSovMesModule::Statuses() {
  std::lock_guard<std::mutex> guard(statusLock_);
  return statuses_;
}

BOOL CSovMesModule::GetStatusAtIndex(int index, tagSOVMES_DEVICE_STATUS* out) {
  if (!out) return 0;
  std::lock_guard<std::mutex> guard(statusLock_);
  if (index < 0 || static_cast<size_t>(index) >= statuses_.size()) return 0;
  *out = statuses_[static_cast<size_t>(index)];
  return 1;
}

BOOL CSovMesModule::SetStatusAtIndex(int index, const tagSOVMES_DEVICE_STATUS* status) {
  if (!status) return 0;
  std::lock_guard<std::mutex> guard(statusLock_);
  if (index < 0 || static_cast<size_t>(index) >= statuses_.size()) return 0;
  statuses_[static_cast<size_t>(index)] = *status;
  return 1;
}

BOOL CSovMesModule::AppendStatusUnchecked(const tagSOVMES_DEVICE_STATUS* status) {
  if (!status) return 0;
  std::lock_guard<std::mutex> guard(statusLock_);
  statuses_.push_back(*status);
  return 1;
}

BOOL CSovMesModule::RemoveStatusesOfUnit(int unit) {
  std::lock_guard<std::mutex> guard(statusLock_);
  // Walks from the back, because erasing moves only the later entries, which have been visited
  // already.
  for (size_t i = statuses_.size(); i-- > 0;)
    if (statuses_[i].nUnit == unit) statuses_.erase(statuses_.begin() + static_cast<std::ptrdiff_t>(i));
  return 1;
}

// Changes the one field under the lock, where GetStatus followed by SetStatus could write back
// outdated values of the others.
BOOL CSovMesModule::SetStatusState(int unit, uint16_t state) {
  std::lock_guard<std::mutex> guard(statusLock_);
  for (auto& s : statuses_)
    if (s.nUnit == unit) {
      s.wState = state;
      return 1;
    }
  return 0;
}

// Searches by nIndex, not by position, and skips empty entries. The module keeps ownership, and
// Reset ends the life of the returned object.
CDevUnit* CSovMesModule::GetDevUnit(int unit) {
  for (auto& u : units)
    if (u && u->nIndex == unit) return u.get();
  return nullptr;
}

void CSovMesModule::Reset() {
  nModuleNumber = -1;
  units.clear();
  nControlCounter = 0;
  nUnitCount = 0;
  if (hCompareWnd) platform::sendMessage(hCompareWnd, platform::WM_CLOSE, 0, 0);
  hCompareWnd = 0;
}

BOOL CSovMesModule::CreateSettings() {
  // An existing record is kept and only reset, so pointers to it stay valid across repeated calls.
  if (!pSetting) pSetting = NewSettings();
  if (!pSetting) return 0;
  pSetting->Reset();
  return 1;
}

BOOL CSovMesModule::AddToComparison(int, int) { return 0; }
int CSovMesModule::SaveComparison(const std::string&) { return 0; }
BOOL CSovMesModule::LoadComparison(const std::string&) { return 0; }
BOOL CSovMesModule::CreateCompareMng(CSovMesSbMem*) { return 0; }
BOOL CSovMesModule::OpenCompareWindow(HWND, CSovMesSbGraph*, const std::string&, BOOL) { return 0; }
BOOL CSovMesModule::PrintCompareWindow(QPainter*, const RECT*) { return 0; }
int CSovMesModule::DeleteCompareMng() {
  // The manager is held as a void pointer, so it is only forgotten here and not freed.
  pCompareMng = nullptr;
  return 1;
}
BOOL CSovMesModule::Rebin(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& newX,
                          std::vector<double>& newY, double step) {
  // The qualifier selects the free function; without it this method would call itself without end.
  return framework::Rebin(x, y, newX, newY, step);
}

char* CSovUtility::GetLabel(int key, char* buffer, int length) {
  static const char* const labels[kLabelCount] = {
      "Cursor1",         "Cursor2",      "Cursor_1and2",      "Peak Counts",        "Peak Wavelength",
      "FWHM(Peak)",      "Area",         "Trough Counts",     "Trough Wavelength",  "FWHM(Trough)",
      "Wavelength at [1]", "Wavelength at [2]"};
  if (key < 0 || key >= kLabelCount || !buffer || length <= 0) return nullptr;
  // A label that is too long is cut: with length 5, "Cursor1" becomes "Curs" and the terminator.
  std::strncpy(buffer, labels[key], static_cast<size_t>(length) - 1);
  buffer[length - 1] = '\0';
  return buffer;
}

}  // namespace orvex::framework
