// The measurement run: start and stop of the windows' units through the host, photon
// counting and the spectra taken from files.
#include <algorithm>
#include <cstring>

#include "framework/core/sovbaseapp.h"
#include "framework/core/temp_group.h"

namespace orvex::framework {
namespace {

// Answers a reference to the counter inside info; a kind other than the reference gets the sample
// counter.
uint16_t& blockCount(tagGROUPINFO& info, int kind) {
  return kind == BLOCKKIND_REFERENCE ? info.wReferenceCount : info.wSampleCount;
}

}  // namespace

// Zero for both arguments selects every window; otherwise the result holds the one match or is
// empty.
std::vector<CSovMesControl*> CSovBaseApp::chosenControls(int number, HWND key) {
  if (number == 0 && key == 0) return Controls();
  CSovMesControl* c = FindControl(number, key);
  return c ? std::vector<CSovMesControl*>{c} : std::vector<CSovMesControl*>{};
}

// Reads frame index of the file's sample spectra through a temporary group. On failure out keeps
// its former content, so the caller must check the answer.
BOOL LoadSpectrumFromFile(std::vector<double>& out, const char* path, int index) {
  CSovBaseApp* app = GetSovBaseApp();
  if (!path || !app) return 0;
  TempGroup temp(app->DataPool());
  if (!temp.valid()) return 0;
  if (app->LoadFileIntoGroup(temp.id(), 1, path) != 1) return 0;
  tagGROUPINFO info{};
  if (!app->DataPool().GetGroupInformation(temp.id(), &info)) return 0;
  const double* block = app->DataPool().GetBlockDataPtr(temp.id(), index, BLOCKKIND_SAMPLE);
  if (!block) return 0;
  out.assign(block, block + info.wPoints);
  return 1;
}

void CSovBaseApp::EndFileRun(CSovMesControl* control) {
  if (!control) return;
  // The type is read before the state is cleared, because the window is told which run ended while
  // its control is already idle. The kinds are left as they are; the refused start clears them
  // itself.
  uint16_t type = control->wMeasureState;
  control->wMeasureState = 0;
  control->nCurrentFrame = 0;
  if (control->pFrame) control->pFrame->OnMeasureEnd(type);
}

// Starts one run for the whole module: a single status left from an earlier run refuses it. For
// each window it settles units and size, rebuilds the data group, fills in file spectra and
// registers the statuses; only then is the host asked once for all units together.
BOOL CSovBaseApp::StartMeasurement(int number, HWND key, uint16_t kinds, uint16_t type) {
  if (!module_ || module_->units.empty() || (type != kTypeSingle && type != kTypeLive) ||
      module_->GetStatusCount() > 0)
    return 0;
  CSovMesModule& m = *module_;
  std::vector<CSovMesControl*> started, fromFiles;
  for (CSovMesControl* c : chosenControls(number, key)) {
    int d = c->GetFirstUnit(), r = c->GetSecondUnit();
    if (kinds == kKindsReference) d = 0;
    if (kinds == kKindsData) r = 0;
    if (d == 0 && r == 0) break;
    tagSOVMES_DEVICE_STATUS probe{};
    // Windows can share a unit, and a unit can have only one status. Negative units stand for
    // files and are never registered, so they cannot collide here.
    if ((d != 0 && m.GetStatus(d, &probe)) || (r != 0 && m.GetStatus(r, &probe))) break;

    int points = 0, count = 0;
    CDevUnit* du = d > 0 ? m.GetDevUnit(d) : nullptr;
    CDevUnit* ru = r > 0 ? m.GetDevUnit(r) : nullptr;
    if ((kinds & kKindsData) && du) {
      du->nPoints = points = static_cast<int16_t>(GetParamChannel(d));
      du->nCount = count = static_cast<int16_t>(GetParamCount(d));
    }
    if ((kinds & kKindsReference) && ru) {
      ru->nPoints = static_cast<int16_t>(GetParamChannel(r));
      // Beside a data unit the reference unit takes the same repeat count, so 10 data frames go
      // with 10 repeats. Alone, or beside data from a file, it runs once.
      ru->nCount = d > 0 ? count : 1;
      SetParamCount(r, ru->nCount);
      // The data unit's point count wins; the reference unit's is used only when no data unit gave
      // one.
      if (points <= 0) points = ru->nPoints;
      // A run of the reference alone has the reference unit's one frame.
      if (d <= 0) count = ru->nCount;
    }
    if (!(kinds & (kKindsData | kKindsReference))) {
      // Kinds 4 and 8 keep the units' parameters as they were last asked.
      if (CDevUnit* u = du ? du : ru) {
        points = u->nPoints;
        count = u->nCount;
      }
    }
    // Spectra from files: the first file decides the points and the x axis.
    std::vector<double> dataFile, referenceFile, fileAxis;
    const CMeasUnit* mu = c->MeasUnit();
    // An unreadable file leaves its vector empty and does not stop the start. The values are
    // copied out because the group is local to this call.
    auto loadFile = [&](const std::string& path, std::vector<double>& out) {
      TempGroup temp(dataPool_);
      if (!temp.valid() || LoadFileIntoGroup(temp.id(), 1, path.c_str()) != 1) return;
      tagGROUPINFO info{};
      dataPool_.GetGroupInformation(temp.id(), &info);
      if (const double* b = dataPool_.GetBlockDataPtr(temp.id(), 0, BLOCKKIND_SAMPLE)) out.assign(b, b + info.wPoints);
      const double* x = dataPool_.GetGroupDataPtr(temp.id(), GROUPITEM_XAXIS);
      if (x && fileAxis.empty()) fileAxis.assign(x, x + info.wPoints);
    };
    if (d < 0 && mu) loadFile(mu->strFirstFile, dataFile);
    if (r < 0 && mu) loadFile(mu->strSecondFile, referenceFile);
    bool bothFromFiles = d < 0 && r < 0;
    if (bothFromFiles) points = static_cast<int>(dataFile.empty() ? referenceFile.size() : dataFile.size());
    // With neither file readable the group still gets one point, so it is not allocated with a
    // size of zero.
    if (bothFromFiles && points <= 0) points = 1;
    c->wMeasureKinds = kinds;
    // The group is replaced: an open table no longer writes into it.
    ++c->nDataGeneration;
    // A spectrum from a file is one frame.
    if (type == kTypeLive || (count <= 0 && (d < 0 || r < 0))) count = 1;
    tagGROUPINFO info{};
    info.wPoints = static_cast<uint16_t>(points);
    PrepareGroupInfo(&info, count);
    // The old group's delta-lambda mark has to be read before ClearGroup, as it decides further
    // down whether the window allows that function.
    tagGROUPINFO current{};
    dataPool_.GetGroupInformation(c->nGroup, &current);
    int savedDeltaLambda = current.bDeltaLambda;
    dataPool_.ClearGroup(c->nGroup);
    dataPool_.AllocGroup(c->nGroup, &info);
    // Read back after the allocation, so that the byte size and the frame counts below are those
    // of the group as it now is.
    dataPool_.GetGroupInformation(c->nGroup, &info);
    const int bytes = static_cast<int>(info.wPoints * sizeof(double));
    auto appendFile = [&](const std::vector<double>& spectrum, int kind) {
      // A file may be longer than the group but not shorter: for 1024 points, 1200 values supply
      // their first 1024, while 800 values are left out entirely rather than read past their end.
      if (spectrum.size() < info.wPoints) return;
      for (int i = 0; i < blockCount(info, kind); ++i) dataPool_.SetBlockData(c->nGroup, -1, spectrum.data(), bytes, kind);
    };
    if (d < 0) appendFile(dataFile, BLOCKKIND_SAMPLE);
    if (r < 0) appendFile(referenceFile, BLOCKKIND_REFERENCE);
    if (bothFromFiles && fileAxis.size() >= info.wPoints)
      dataPool_.SetGroupData(c->nGroup, GROUPITEM_XAXIS, fileAxis.data(), bytes);
    if (c->GetUnitValue()) {
      std::vector<double> calibration;
      if (LoadSpectrumFromFile(calibration, c->GetUnitText(), 0)) {
        // Copies no more than both sides hold; a failed load just leaves the run without this
        // spectrum.
        size_t n = std::min<size_t>(info.wPoints, calibration.size());
        dataPool_.SetGroupData(c->nGroup, GROUPITEM_CALIB, calibration.data(), static_cast<int>(n * sizeof(double)));
      }
    }
    c->nCurrentFrame = -1;
    // Kept before it is overwritten: the file number moves on only if the window already had
    // frames, and then only for a single run that is not of the reference alone.
    int previousCount = c->nFrameCount;
    c->nFrameCount = GetMaxBlockCount(&info);
    c->SetDeltaLambdaAllowed(savedDeltaLambda == 0);
    if (c->pFrame && (kinds & kKindsData)) c->pFrame->MakeAutoFileName();
    // One record serves both roles: the shared fields are set once, then unit, role and partner
    // are changed before each AddStatus copies it.
    tagSOVMES_DEVICE_STATUS s{};
    s.hWnd = c->hWndKey;
    s.nGroup = c->nGroup;
    s.wType = type;
    s.nFrame = -1;
    s.nFrameCount = c->nFrameCount;
    s.wState = kStateStarted;
    if (d > 0) {
      s.nUnit = d;
      s.wRole = kRoleData;
      // Zero tells the unit's end that no other unit runs for this window, so it may write the
      // window's texts itself.
      s.nPartner = r > 0 ? r : 0;
      m.AddStatus(&s);
    }
    if (r > 0) {
      s.nUnit = r;
      s.wRole = kRoleReference;
      s.nPartner = d > 0 ? d : 0;
      m.AddStatus(&s);
    }
    c->wMeasureState = type;
    if (c->pFrame) {
      c->pFrame->OnMeasureStart(type);
      if (previousCount > 0 && type == kTypeSingle && kinds != kKindsReference) c->pFrame->NextFileNumber();
    }
    (bothFromFiles ? fromFiles : started).push_back(c);
  }
  // A window without a unit to run has all it needs already: it is idle at once.
  for (CSovMesControl* c : fromFiles) EndFileRun(c);

  // Data and reference units become separate items. Without any status there is nothing to ask of
  // the host, and the answer is 0 even if windows were served from files.
  std::vector<tagSOVMES_DEVICE_STATUS> statuses = m.Statuses();
  if (statuses.empty()) return 0;
  std::vector<tagSOVMES_MEASURE_ITEM> items(statuses.size());
  for (size_t i = 0; i < statuses.size(); ++i) MakeMeasureItem(&items[i], &statuses[i]);
  int answer = HostCall(type == kTypeSingle ? OPMCMD_TYPE_SNAP : OPMCMD_TYPE_LIVE, items.data(),
                        static_cast<int>(items.size()), 0);
  if (answer != 0) {
    // Refused: nothing runs, so the windows go back to idle.
    m.ClearStatus();
    // Windows served from files are not in this list; they have been ended already.
    for (CSovMesControl* c : started) {
      c->wMeasureKinds = 0;
      EndFileRun(c);
    }
    return 0;
  }
  return 1;
}

// Only asks the host to abort. The statuses stay registered until each unit's end is processed, so
// a new start is refused until then.
BOOL CSovBaseApp::StopMeasurement(int number, HWND key) {
  if (!module_) return 0;
  CSovMesModule& m = *module_;
  // Worker threads may remove statuses meanwhile, so this is only an upper bound and add looks
  // each unit up again.
  size_t capacity = static_cast<size_t>(m.GetStatusCount());
  if (capacity == 0) return 0;
  std::vector<tagSOVMES_MEASURE_ITEM> items;
  items.reserve(capacity);
  auto add = [&](int unit) {
    tagSOVMES_DEVICE_STATUS s{};
    tagSOVMES_MEASURE_ITEM item{};
    // Only a unit that runs is asked to stop.
    if (items.size() < capacity && m.GetStatus(unit, &s) && MakeMeasureItem(&item, &s)) items.push_back(item);
  };
  for (CSovMesControl* c : chosenControls(number, key)) {
    if (items.size() >= capacity) break;
    int d = c->GetFirstUnit(), r = c->GetSecondUnit();
    // A unit that serves both roles is asked to stop once.
    if (d == r) r = 0;
    if (d > 0) add(d);
    if (r > 0) add(r);
  }
  HostCall(OPMCMD_TYPE_ABORT, items.data(), static_cast<int>(items.size()), 0);
  return 1;
}

// Turns a frame in place into a running count per point. Frames must be handled once each and in
// rising order, since each builds on the counted values of the one before and its raw values are
// lost.
BOOL CSovBaseApp::CountPhotons(int group, int frame, BOOL reference, double threshold) {
  const int kind = reference ? BLOCKKIND_REFERENCE : BLOCKKIND_SAMPLE;
  tagGROUPINFO info{};
  if (!dataPool_.GetGroupInformation(group, &info)) return 0;
  double* block = dataPool_.GetBlockDataPtr(group, frame, kind);
  if (!block) return 0;
  const double* previous = frame > 0 ? dataPool_.GetBlockDataPtr(group, frame - 1, kind) : nullptr;
  for (int i = 0; i < info.wPoints; ++i) {
    double counted = previous ? previous[i] : 0.0;
    // With a threshold of 1000 and 3 counted so far, a value of 1200 gives 4 and a value of 800
    // leaves 3; a value equal to the threshold counts.
    block[i] = counted + (block[i] >= threshold ? 1.0 : 0.0);
  }
  return 1;
}

}  // namespace orvex::framework
