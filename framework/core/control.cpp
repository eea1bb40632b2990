/*
 * Resets a measurement control, keeps its display settings in the profile, and does two pieces of
 * unit work: filling a group from a unit's file and computing the normalised ratio of two units.
 * The control's number picks its profile section, so it has to be set before settings are read or
 * written. Saving data and view settings is passed to callbacks that all controls share. The unit
 * work goes through the application object and gives up with 0 when that is absent.
 */
#include "framework/core/control.h"

#include <cfloat>

#include "framework/core/sovbaseapp.h"
#include "framework/core/temp_group.h"
#include "framework/core/utility.h"
#include "platform/cnumber.h"
#include "platform/profile.h"

namespace orvex::framework {

void CSovMesControl::Init() {
  // Comes before the resets because the table's write-back still needs nGroup, wMeasureState and
  // pFrame: with nGroup already -1 the table would no longer match its group and the edits would
  // be dropped.
  CloseTable();
  nNumber = 0;
  hWndKey = 0;
  pFrame = nullptr;
  strFolder.clear();
  strSampleName.clear();
  strFilePath.clear();
  nGroup = -1;
  wMeasureState = 0;
  wMeasureKinds = 0;
  bUseDefault = 0;
  wDisplayMask = 1;
  bDispCmpAna = 0;
  nCurrentFrame = 0;
  nFrameCount = 0;
  hTableWnd = 0;
  dFactor = 1.0;
  strFileNameText.clear();
  strComment.clear();
  strInformation.clear();
  if (!unit_) unit_ = std::make_unique<CMeasUnit>();
  unit_->Clear();
}

namespace {
// A function-local static is built on first use, so a handler can be set even during another
// file's static initialisation.
CSovMesControl::SaveDataHandler& saveDataHandler() {
  static CSovMesControl::SaveDataHandler handler;
  return handler;
}
}  // namespace

void CSovMesControl::SetSaveDataHandler(SaveDataHandler handler) { saveDataHandler() = std::move(handler); }

namespace {
CSovMesControl::ViewSettingsWriter& viewSettingsWriter() {
  static CSovMesControl::ViewSettingsWriter writer;
  return writer;
}
}  // namespace

void CSovMesControl::SetViewSettingsWriter(ViewSettingsWriter writer) { viewSettingsWriter() = std::move(writer); }

int CSovMesControl::SaveViewSettings() {
  if (const ViewSettingsWriter& writer = viewSettingsWriter()) writer(*this);
  return 1;
}

BOOL CSovMesControl::SaveDataAs(uint16_t kind, int arg) {
  const SaveDataHandler& handler = saveDataHandler();
  return handler ? handler(*this, kind, arg) : -1;
}

void CSovMesControl::UpdateViews() {
  if (pFrame) pFrame->ResetViews();
}

namespace {
// Number 2 gives the section "MesControl_2".
std::string sectionOf(int number) { return platform::strformatC("%s_%d", "MesControl", number); }
}  // namespace

void CSovMesControl::ReadSettings() {
  CSovBaseApp* app = GetSovBaseApp();
  if (!app) return;
  std::string section = sectionOf(nNumber);
  wDisplayMask =
      platform::clampToField<uint16_t>(ReadProfileInteger(section.c_str(), "GraphMode", wDisplayMask, app->IniPath()));
  bDispCmpAna = ReadProfileBool(section.c_str(), "DispCmpAna", bDispCmpAna, app->IniPath());
}

void CSovMesControl::WriteSettings() {
  CSovBaseApp* app = GetSovBaseApp();
  if (!app) return;
  std::string section = sectionOf(nNumber);
  WriteProfileInteger(section.c_str(), "GraphMode", wDisplayMask, app->IniPath());
  WriteProfileBool(section.c_str(), "DispCmpAna", bDispCmpAna, app->IniPath());
  WriteProfileBool(section.c_str(), "UseDefault", bUseDefault, app->IniPath());
}

BOOL CSovMesControl::LoadUnitFile(CSovMesSbMem* binding, int group, uint16_t which) {
  CSovBaseApp* app = GetSovBaseApp();
  if ((which != 1 && which != 2) || !binding || !app || !unit_) return 0;
  const int kind = which == 1 ? BLOCKKIND_SAMPLE : BLOCKKIND_REFERENCE;
  const std::string& path = which == 1 ? unit_->strFirstFile : unit_->strSecondFile;
  // The block pointers read in the loop belong to this temporary group, so it has to live until
  // the copying ends.
  TempGroup temp(*binding);
  if (!temp.valid()) return 0;
  // The host takes the mode as its kind mask: 1 loads kind 10, 2 kind 12.
  if (app->LoadFileIntoGroup(temp.id(), which, path.c_str()) != 1) return 0;
  tagGROUPINFO file{}, target{};
  if (!binding->GetGroupInformation(temp.id(), &file) || !binding->GetGroupInformation(group, &target)) return 0;
  // The byte count below comes from the file's points and is used on the target's blocks, so both
  // must have the same number.
  if (file.wPoints != target.wPoints) return 0;
  int fileBlocks = kind == BLOCKKIND_SAMPLE ? file.wSampleCount : file.wReferenceCount;
  int targetBlocks = kind == BLOCKKIND_SAMPLE ? target.wSampleCount : target.wReferenceCount;
  if (fileBlocks <= 0) return 0;
  const int bytes = static_cast<int>(file.wPoints * sizeof(double));
  bool whole = true;
  // Target blocks beyond the file's count take the file's block 0: with 2 file blocks and 5 target
  // blocks, blocks 2, 3 and 4 all receive block 0. A failed block does not stop the loop, so an
  // answer of 0 can leave the group partly overwritten.
  for (int i = 0; i < std::max(fileBlocks, targetBlocks); ++i) {
    const double* block = binding->GetBlockDataPtr(temp.id(), i < fileBlocks ? i : 0, kind);
    if (!block) {
      whole = false;
      continue;
    }
    // A negative answer for index i leads to a second try with index -1; the copy counts as
    // incomplete only when both fail.
    if (binding->SetBlockData(group, i, block, bytes, kind) < 0 && binding->SetBlockData(group, -1, block, bytes, kind) < 0)
      whole = false;
  }
  return whole ? 1 : 0;
}

BOOL CSovMesControl::CalcUnitRatio(int unitA, int unitB, std::vector<double>& out) {
  CSovBaseApp* app = GetSovBaseApp();
  if (!app || unitA < 0 || unitB < 0 || unitA == unitB) return 0;
  int points = app->GetParamChannel(unitA);
  if (points <= 0 || points != app->GetParamChannel(unitB)) return 0;
  std::vector<double> a(static_cast<size_t>(points)), b(static_cast<size_t>(points));
  if (app->HostCall(OPMCMD_ACQUIRE_MEASUREMENT, a.data(), 1, unitA) != 0) return 0;
  if (app->HostCall(OPMCMD_ACQUIRE_MEASUREMENT, b.data(), 1, unitB) != 0) return 0;
  std::vector<double> ratio(static_cast<size_t>(points));
  double best = -DBL_MAX;
  // Stays -1 when no ratio compares greater than the start value, as when all are NaN.
  int at = -1;
  for (size_t i = 0; i < ratio.size(); ++i) {
    // A zero in A gives 0 instead of an infinity, which would become the maximum and spoil the
    // scaling.
    ratio[i] = a[i] == 0.0 ? 0.0 : b[i] / a[i];
    if (ratio[i] > best) {
      best = ratio[i];
      at = static_cast<int>(i);
    }
  }
  // A ratio without a maximum to scale to (all zero) cannot be normalised.
  if (at < 0 || !(best != 0.0) || best != best) return 0;
  // For A = 2, 4, 0 and B = 1, 8, 3 the ratios are 0.5, 2, 0 and the maximum is 2, so out becomes
  // 0.25, 1, 0.
  for (double& v : ratio) v /= best;
  out = std::move(ratio);
  return 1;
}

}  // namespace orvex::framework
