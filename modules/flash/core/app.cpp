/*
 * Runs the Strobix measurement from window creation to saved data. A window's Measure copies the
 * settings into its control, fills the pool group with empty blocks, queues one status per
 * measured step and hands the list to the host. The host then calls back per item: the step
 * handler sets the delay and shutter, the data handler may refuse a raw exposure, the frame
 * handler computes the result and posts it to the window, and the end handler saves. Control, pool
 * group and status list are the state shared by these stages, and the dialog gate lets a stop cut
 * through any of them. A status must exist before its events arrive, and it is removed before the
 * run is closed.
 */
#include "modules/flash/core/app.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "framework/core/temp_group.h"
#include "modules/flash/chart/judge_dlg.h"
#include "modules/flash/core/dialogs.h"
#include "modules/flash/core/flash_strings.h"
#include "modules/flash/core/frame.h"
#include "framework/window/viewdata_link.h"
#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"
#include "orvex/device.h"

namespace orvex::flash {

using framework::tagSOVMES_DEVICE_STATUS;


// The role numbers are also the step indices that StartProcedureRun queues and the operand indices
// that CalcResultSpectrum reads, so a change here must be made in all three places.
int KindOfRole(int role) {
  switch (role) {
    case 1: return BLOCKKIND_SAMPLE;
    case 2: return BLOCKKIND_REFERENCE;
    case 3: return BLOCKKIND_EMISSION;
    case 4: return BLOCKKIND_DARK;
    default: return 0;
  }
}

// Works point by point on blocks that already exist in the pool, so it can be called again for the
// same frame and simply overwrites the result with the newer inputs.
int CalcResultSpectrum(framework::CSovMesSbMem& pool, CFlashControl& control, int group, int frame) {
  tagGROUPINFO info{};
  if (!pool.GetGroupInformation(group, &info)) return 1;
  const double* data = pool.GetBlockDataPtr(group, frame, BLOCKKIND_SAMPLE);
  const double* ref = pool.GetBlockDataPtr(group, frame, BLOCKKIND_REFERENCE);
  const double* emi = pool.GetBlockDataPtr(group, frame, BLOCKKIND_EMISSION);
  const double* dark = pool.GetBlockDataPtr(group, frame, BLOCKKIND_DARK);
  double* result = pool.GetBlockDataPtr(group, frame, BLOCKKIND_RESULT);
  if (!data || !ref || !emi || !dark || !result) return 1;
  const CFlashProcedure* p = control.Procedure();
  const double* sources[6] = {};
  // Without a procedure all six sources stay null, and the formula then sees 0.0 for every
  // operand.
  if (p) {
    int files = 0;
    // The position in the list picks the formula slot, while file operands are numbered separately
    // in order of appearance. Operands 1, -1, 2, -1 give slot 0 the data, slot 1 file block 0,
    // slot 2 the reference and slot 3 file block 1. An unknown index leaves its slot null, and
    // operands after the sixth are ignored.
    for (size_t i = 0; i < p->operands.size() && i < 6; ++i) switch (p->operands[i].nIndex) {
        case 1: sources[i] = data; break;
        case 2: sources[i] = ref; break;
        case 3: sources[i] = emi; break;
        case 4: sources[i] = dark; break;
        case -1:
          if (files < 6) sources[i] = pool.GetBlockDataPtr(group, frame, BLOCKKIND_EXTRA0 + files);
          ++files;
          break;
        default: break;
      }
  }
  // Null both when the control's flag is off and when the group holds no calibration; either way
  // dFactor is passed as 0.0 below.
  const double* calibration = control.GetUnitValue() ? pool.GetGroupDataPtr(group, GROUPITEM_CALIB) : nullptr;
  tagFLASH_ROW_RECORD row{};
  for (int i = 0; i < info.wPoints; ++i) {
    for (int k = 0; k < 6; ++k) row.dValues[k] = sources[k] ? sources[k][i] : 0.0;
    row.dFactor = calibration ? calibration[i] : 0.0;
    // A point whose formula reports an error keeps the value the result block already had.
    if (control.CalcResult(&row, 9) == 0) result[i] = row.dResult;
  }
  return 1;
}

// The built-in dialogs are installed here as defaults, so the empty checks before their use matter
// only once a caller has installed an empty function.
CFlashApp::CFlashApp() : CSovBaseApp(framework::FrameworkBuild::Older) {
  strVersion = "1.0.0.0";
  strDate = "Oct 17 2005";
  SetDataFileExt(".GTE");
  SetModuleTitle("[Strobix]");
  pauseAsker_ = ShowPauseDialog;
  judgeAsker_ = ShowSpectrumJudgeDialog;
  delayShower_ = ShowDelayDialog;
}

CFlashApp::~CFlashApp() = default;

// The control is built and filled first, then registered together with its frame, and only then
// given a pool group and views, since those need the registered object. Answers the window handle,
// or 0 when a step fails, with whatever was made up to then taken back.
HWND CFlashApp::CreateUI(int number, int, int) {
  CFlashModule* m = FlashModule();
  if (!IsModuleNumber(number) || !m) return 0;
  auto control = std::make_unique<CFlashControl>();
  control->Init();
  control->SetModuleSettings(m->Settings());
  m->CopyStepsToUnit(control.get());
  CFlashSettingParam* s = m->Settings();
  const CFlashProcedure* p = s ? s->GetProcedure() : nullptr;
  // -1.0 stands for no procedure; StartMeasurement uses the same value when it refreshes the
  // control.
  control->SetTimeOffset(p ? p->delay.dTimeZero : -1.0);
  if (p) control->nListUnit = p->delay.nListUnit;
  if (s) {
    control->dFactor = s->dEquivalent;
    control->strFolder = s->strSaveDirectory;
    control->strSampleName = s->strSampleName;
    control->strFilePath = control->strFolder + "/" + control->strSampleName;
  }
  auto* frame = new CSovMesFrm(platform::windowWidget(m->hParentWnd));
  framework::CSovMesControl* c = AddControl(std::move(control), frame);
  // The frame is a raw pointer that this function still has to delete if registration fails.
  if (!c) {
    delete frame;
    return 0;
  }
  c->nGroup = DataPool().CreateGroupID();
  // Each pair is a view kind bit and the setting that turns it on. The single result setting
  // switches three kinds, 0x0004, 0x0008 and 0x0010.
  const std::pair<uint16_t, int> kinds[] = {{0x0001, m->bSelData}, {0x0002, m->bSelReference}, {0x0004, m->bSelResult},
                                            {0x0008, m->bSelResult}, {0x0010, m->bSelResult}, {0x0100, m->bSelTime},
                                            {0x0200, m->bSel3D}};
  for (const auto& [kind, on] : kinds)
    if (on) framework::CreateViewData(c, kind);
  frame->PlaceInView(platform::windowWidget(m->hParentWnd));
  // The runner is looked up when the dialog is asked for, so one installed after the window was
  // created is still used, and an empty one does nothing. The lambda holds this, so the
  // application must outlive the frame.
  frame->setupRunner = [this](CSovMesFrm& f, QWidget* parent) {
    if (setupDialogRunner) setupDialogRunner(f, parent);
  };
  if (frame->Create(m, c, "[Strobix]") < 0) {
    // The control is unregistered before its frame is deleted, so the list of controls does not
    // keep an entry for a window that failed to open.
    RemoveControl(c);
    delete frame;
    return 0;
  }
  frame->show();
  frame->EqualizePanes();
  return frame->WindowHandle();
}

BOOL CFlashApp::InitInstance() {
  if (!CSovBaseApp::InitInstance()) return 0;
  SetDataFileExt(".GTE");
  SetModuleTitle("[Strobix]");
  return 1;
}

// Only the first %s is replaced, and the argument goes in as plain text, so percent signs inside
// it have no effect. The lambda writes to a local variable, which works because the call returns
// only after the box is answered.
int CFlashApp::ShowFlashMessage(int id, const std::string& argument, unsigned flags) {
  std::string text = LoadFlashString(id);
  if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, argument);
  int answer = 0;
  platform::callOnUiThread([&] { answer = platform::messageBox(0, text, TitleText(), flags); });
  return answer;
}

// Connects the fresh module to the host and to the dialogs. The library folder and the callbacks
// are set before AttachSettings, so they are in place when the settings are attached.
int CFlashApp::PrepareModule() {
  CFlashModule* m = FlashModule();
  if (!m) return 0;
  m->delayCtrl.PlugIn().SetOpenRecord(m->hModuleInstance, m->hParentWnd);
  if (!delayFolder.empty()) m->delayCtrl.PlugIn().SetLibrary(delayFolder);
  m->shutterCtrl.SetWriter([this](int unit, uint8_t* byte, int mask) {
    return HostCall(OPMCMD_ACQUIRE_IODATA, byte, unit, mask);
  });
  // The dialog gets a copy of the state, and what was entered is kept only with a nonzero result.
  // A cancelled or stopped dialog therefore leaves the caller's state as it was.
  m->delayCtrl.SetDelayAsker([this](HWND parent, CManualDelay& state) {
    if (!delayShower_) return 0;
    CManualDelay answer = state;
    const int ok = gate_.Ask([&, parent](std::function<void(int)> done) {
      return delayShower_(parent, state, [&, done](int result, CManualDelay entered) {
        if (result) answer = entered;
        done(result);
      });
    });
    if (ok) state = answer;
    return ok;
  });
  m->delayWindowMaker = delayWindowMaker;
  m->AttachSettings();
  return 1;
}

// The delay window and the settings are let go while the module still exists; after
// SetModule(nullptr) the pointer m must not be used. Safe to call with no module, and answers 1 in
// both cases.
int CFlashApp::ReleaseModule() {
  CFlashModule* m = FlashModule();
  if (m) {
    m->CloseDelayWindow();
    m->DetachSettings();
    m->CSovMesModule::Reset();
  }
  SetModule(nullptr);
  return 1;
}

// The base settings are read first. Its answer is passed on only when module and settings exist;
// otherwise the result is 0. iniState_ is kept as a member so that WriteSettings starts from what
// was read here.
int CFlashApp::ReadSettings() {
  const int answer = CSovBaseApp::ReadSettings();
  CFlashModule* m = FlashModule();
  CFlashSettingParam* s = Settings();
  if (!m || !s) return 0;
  ReadFlashSettings(IniPath(), *s, iniState_);
  m->rcDelayDialog = iniState_.delayDialog;
  m->bOpenDelayDialog = iniState_.bOpenDelayDialog;
  return answer;
}

int CFlashApp::WriteSettings() {
  const int answer = CSovBaseApp::WriteSettings();
  CFlashModule* m = FlashModule();
  CFlashSettingParam* s = Settings();
  if (!m || !s) return 0;
  iniState_.delayDialog = m->rcDelayDialog;
  // The open state comes from the window itself and not from the stored flag, so this has to run
  // before ReleaseModule closes the window and drops the module.
  iniState_.bOpenDelayDialog = m->IsDelayWindowOpen();
  m->bOpenDelayDialog = iniState_.bOpenDelayDialog;
  WriteFlashSettings(IniPath(), *s, iniState_);
  return answer;
}

// Every kind gets count blocks, even for a step that will not be measured, because
// CalcResultSpectrum computes nothing when one of its blocks is absent. Only the counts are set;
// the caller fills in wPoints.
void CFlashApp::PrepareGroupInfo(tagGROUPINFO* info, int count) {
  if (!info) return;
  const auto c = static_cast<uint16_t>(count);
  info->wSampleCount = info->wResultCount = info->wReferenceCount = info->wEmissionCount = info->wDarkCount = c;
  CFlashSettingParam* s = Settings();
  const CFlashProcedure* p = s ? s->GetProcedure() : nullptr;
  if (!p) return;
  // One extra block kind per file operand, up to the six that the group description holds.
  const int files = std::min(p->FileOperandCount(), 6);
  for (int k = 0; k < files; ++k) info->wExtraCount[k] = c;
}

// Answers the length without the terminator, or 0 with the buffer untouched when the text does not
// fit. A text of 10 characters needs a length of at least 11. Copying by size also carries over
// zero bytes inside the text.
int CFlashApp::GetFileFilter(char* buffer, int length, int) {
  if (!buffer || length <= 0) return 0;
  const std::string text = LoadFlashString(IDS_FLASH_FILTER);
  if (text.size() >= static_cast<size_t>(length)) return 0;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

int CFlashApp::OpenComparison(int flag) {
  SetModuleTitle("[Strobix]");
  return CSovBaseApp::OpenComparison(flag);
}

// Refreshes the control from the current settings, then picks the path. A single run of anything
// but Reference becomes the procedure run, which ignores kinds; a single Reference and a live run
// go to the framework. Another type is refused with 0.
BOOL CFlashApp::StartMeasurement(int number, HWND key, uint16_t kinds, uint16_t type) {
  CFlashModule* m = FlashModule();
  if (!m) return 0;
  CFlashControl* c = static_cast<CFlashControl*>(number == 0 && key == 0 ? nullptr : FindControl(number, key));
  if (!c && number == 0 && key == 0) {
    std::vector<framework::CSovMesControl*> all = Controls();
    if (!all.empty()) c = static_cast<CFlashControl*>(all.front());
  }
  if (!c) return 0;
  CFlashSettingParam* s = m->Settings();
  m->CopyStepsToUnit(c);
  c->SetSettings(s);
  const CFlashProcedure* p = s ? s->GetProcedure() : nullptr;
  c->SetTimeOffset(p ? p->delay.dTimeZero : -1.0);
  if (type == framework::kTypeSingle && kinds != framework::kKindsReference) return StartProcedureRun(c);
  if (type == framework::kTypeSingle) return startPlain(c, framework::kKindsReference, type);
  if (type == framework::kTypeLive) return startPlain(c, kinds, type);
  return 0;
}

// The gate is opened for the new run before the start, as in StartProcedureRun, because events of
// the run may already ask it whether a stop was given.
BOOL CFlashApp::startPlain(CFlashControl* c, uint16_t kinds, uint16_t type) {
  gate_.Begin();
  return CSovBaseApp::StartMeasurement(c->nNumber, c->hWndKey, kinds, type);
}

int CFlashApp::OnMeasure(HWND key) {
  CFlashModule* m = FlashModule();
  if (!m || !m->bCanMeasure) return -1;
  // A key that matches no window falls back to the first window, unlike StartMeasurement, which
  // refuses it.
  CFlashControl* c = key ? FlashControl(key) : nullptr;
  if (!c) {
    std::vector<framework::CSovMesControl*> all = Controls();
    if (all.empty()) return -1;
    c = static_cast<CFlashControl*>(all.front());
  }
  return MeasureWindow(c) ? 0 : -1;
}

// Works as a toggle: on a window that is already measuring it stops the run and answers 0, which
// OnMeasure passes on as -1.
BOOL CFlashApp::MeasureWindow(CFlashControl* c) {
  CFlashModule* m = FlashModule();
  if (!m || !c) return 0;
  m->CopyStepsToUnit(c);
  const int unit = c->GetFirstMeasuredUnit();
  if (c->wMeasureState != 0) {
    StopMeasurement(0, 0);
    return 0;
  }
  const bool generator = m->delayCtrl.IsGeneratorOpen() != 0;
  // With the generator the delay list sets the number of frames; otherwise the count already set
  // for the unit applies. An empty list or a count of 0 starts nothing.
  const int count = generator ? m->delayCtrl.GetCount() : GetParamCount(unit);
  if (count <= 0) return 0;
  if (generator) {
    // The first measured unit, then every other unit the run's items measure on:
    // the device runs as many indices as its first item's unit (the Dark unit first) repeats.
    std::vector<int> units{unit};
    // Units of 0 or below are steps without a device, and a unit shared by several steps is set
    // once.
    for (int u : {c->GetDarkUnit(), c->GetReferenceUnit(), c->GetEmissionUnit(), c->GetDataUnit()})
      if (u > 0 && std::find(units.begin(), units.end(), u) == units.end()) units.push_back(u);
    // Each unit must report back exactly the count asked for. With a list of 50 delays, a unit
    // that settles on 40 stops the start here.
    for (int u : units)
      if (SetParamCount(u, count) != count) return 0;
  }
  return StartMeasurement(c->nNumber, c->hWndKey, framework::kKindsAll, framework::kTypeSingle);
}

// Fills the extra blocks from the operands' files once the group is allocated. Expects info as the
// pool returned it, since wPoints and wExtraCount decide how much is stored.
void CFlashApp::loadFileOperands(CFlashControl* c, int group, const tagGROUPINFO& info) {
  const CFlashProcedure* p = c->Procedure();
  if (!p) return;
  const int bytes = static_cast<int>(info.wPoints * sizeof(double));
  int k = 0;
  for (const CFlashOperand& op : p->operands) {
    if (op.nIndex != -1) continue;
    if (k >= 6) break;
    std::vector<double> spectrum;
    // A file that cannot be read or has too few points is not stored. A longer one gives only its
    // first wPoints values: with 1024 points, 8192 bytes are copied.
    if (framework::LoadSpectrumFromFile(spectrum, op.strFilePath.c_str(), 0) && spectrum.size() >= info.wPoints)
      for (int b = 0; b < info.wExtraCount[k]; ++b) DataPool().SetBlockData(group, -1, spectrum.data(), bytes, 100 + k);
    // Counts also the files that were not loaded, so the block numbers stay in step with the
    // numbering in CalcResultSpectrum.
    ++k;
  }
}

// Checks everything that can refuse the run, rebuilds the pool group, queues the items and starts
// the host last. Answers 0 when no step is marked for measuring, or when a run still has statuses
// in the list.
BOOL CFlashApp::StartProcedureRun(CFlashControl* c) {
  CFlashModule* m = FlashModule();
  if (!m || m->units.size() <= 1 || !c) return 0;
  CFlashSettingParam* s = m->Settings();
  CFlashProcedure* p = s ? s->GetProcedure() : nullptr;
  if (!p || m->GetStatusCount() > 0) return 0;
  const int u = c->GetFirstMeasuredUnit();
  if (u <= 0) return 0;
  // The cast to 16 bits turns an answer such as 65535 into -1, which the check below refuses.
  const int points = static_cast<int16_t>(GetParamChannel(u));
  const int frames = static_cast<int16_t>(GetParamCount(u));
  if (points <= 0 || frames <= 0) return 0;
  const int group = c->nGroup;
  tagGROUPINFO info{};
  info.wPoints = static_cast<uint16_t>(points);
  PrepareGroupInfo(&info, frames);
  // The group is cleared and allocated anew, so its calibration flags are read beforehand and
  // carried over into the new description.
  tagGROUPINFO present{};
  if (DataPool().GetGroupInformation(group, &present)) {
    info.bDark = present.bDark;
    info.bSensitivity = present.bSensitivity;
    info.bDeltaLambda = present.bDeltaLambda;
    info.bWavelength = present.bWavelength;
  }
  ++c->nDataGeneration;
  DataPool().ClearGroup(group);
  if (!DataPool().AllocGroup(group, &info)) return 0;
  // Read back so that the code below works with the sizes the pool really allocated.
  DataPool().GetGroupInformation(group, &info);
  if (c->GetUnitValue()) {
    std::vector<double> calibration;
    if (framework::LoadSpectrumFromFile(calibration, c->GetUnitText(), 0)) {
      // A calibration file shorter than the spectrum fills only the first points, and a longer one
      // is cut.
      const size_t n = std::min<size_t>(info.wPoints, calibration.size());
      DataPool().SetGroupData(group, GROUPITEM_CALIB, calibration.data(), static_cast<int>(n * sizeof(double)));
    }
  }
  // -1 means no frame has arrived; the items below start with it, so frame 0 counts as new in
  // processFrame.
  c->nCurrentFrame = -1;
  // Kept before it is overwritten: the file number moves on only when the window already held
  // frames.
  const int previousCount = c->nFrameCount;
  c->nFrameCount = framework::GetMaxBlockCount(&info);
  c->nListUnit = p->delay.nListUnit;
  // The items: Dark, Reference, Emission, Data; a missing step is not measured.
  static const int order[4] = {4, 2, 3, 1};
  for (int index : order) {
    const CFlashStep* st = p->Step(index);
    if (!st || !st->bMeasFlag || st->nUnit <= 0) continue;
    tagSOVMES_DEVICE_STATUS status{};
    status.hWnd = c->hWndKey;
    status.nUnit = st->nUnit;
    status.nGroup = group;
    // The step index travels as the role, which is how the step and data handlers find the step
    // again. The order of appending gives the item index that the host sends back in its events.
    status.wRole = static_cast<uint16_t>(index);
    status.wType = framework::kTypeSingle;
    status.nPartner = 0;
    status.nFrame = c->nCurrentFrame;
    status.nFrameCount = c->nFrameCount;
    status.wState = framework::kStateStarted;
    m->AppendStatus(&status, 0);
    if (framework::CDevUnit* du = m->GetDevUnit(st->nUnit)) {
      du->nPoints = points;
      du->nCount = frames;
    }
  }
  std::vector<tagSOVMES_DEVICE_STATUS> statuses = m->Statuses();
  if (statuses.empty()) return 0;
  if (previousCount > 0 && c->pFrame) c->pFrame->NextFileNumber();
  loadFileOperands(c, group, info);
  c->wMeasureState = framework::kTypeSingle;
  c->wMeasureKinds = framework::kKindsData;
  gate_.Begin();
  if (c->pFrame) c->pFrame->OnMeasureStart(framework::kTypeSingle);
  std::vector<tagSOVMES_MEASURE_ITEM> items(statuses.size());
  for (size_t i = 0; i < statuses.size(); ++i) framework::MakeMeasureItem(&items[i], &statuses[i]);
  // Nonzero means the host refused. The statuses must then go, or the count check at the top would
  // refuse every later run.
  if (HostCall(OPMCMD_TYPE_SEQUENCE, items.data(), static_cast<int>(items.size()), 0) != 0) {
    m->ClearStatus();
    c->wMeasureKinds = 0;
    EndFileRun(c);
    return 0;
  }
  return 1;
}

// Both arguments are ignored: all queued statuses are aborted, whichever window they belong to.
// Answers 0 when there was nothing to abort, though the gate is stopped in that case too.
BOOL CFlashApp::StopMeasurement(int, HWND) {
  CFlashModule* m = FlashModule();
  if (!m) return 0;
  // An open Pause, Delay or judgement dialog answers Cancel first: the step ends the run.
  // The cancelled step returns only once the abort below has reached the device (the
  // release runs on this thread while the host waits for the run's end), so that the
  // device does not take a cancelled exposure again.
  std::vector<tagSOVMES_DEVICE_STATUS> statuses = m->Statuses();
  if (statuses.empty()) {
    gate_.Stop();
    return 0;
  }
  gate_.StopAndHold();
  platform::postToUiThread([this] { gate_.Release(); });
  std::vector<tagSOVMES_MEASURE_ITEM> items(statuses.size());
  for (size_t i = 0; i < statuses.size(); ++i) framework::MakeMeasureItem(&items[i], &statuses[i]);
  HostCall(OPMCMD_TYPE_ABORT, items.data(), static_cast<int>(items.size()), 0);
  // Ends the hold also when the posted release has not run by the time the host call returns.
  gate_.Release();
  return 1;
}

// The low 16 bits of p2 are the item's index in the status list.
int CFlashApp::ProcessSequenceBegin(int, int p2) {
  CFlashModule* m = FlashModule();
  tagSOVMES_DEVICE_STATUS s{};
  if (!m || !m->GetStatusAt(p2 & 0xFFFF, &s)) return -1;
  platform::postMessage(s.hWnd, WM_SOVMES_SEQUENCEBEGIN, 0, 0);
  return 0;
}

// Prepares one exposure, and -1 ends the run. The high word of p2 is the delay index and the low
// word the item: 0x00030001 is delay 3, item 1, which is Reference when all four steps are
// measured.
int CFlashApp::ProcessSequenceStep(int, int p2) {
  CFlashModule* m = FlashModule();
  if (!m) return -1;
  const int delayIndex = (p2 >> 16) & 0xFFFF, k = p2 & 0xFFFF;
  tagSOVMES_DEVICE_STATUS s{};
  if (!m->GetStatusAt(k, &s) || s.wRole < 1 || s.wRole > 4) return -1;
  if (gate_.Stopped()) return -1;
  CFlashControl* c = FlashControl(s.hWnd);
  CFlashSettingParam* settings = m->Settings();
  CFlashProcedure* p = settings ? settings->GetProcedure() : nullptr;
  const CFlashStep* st = p ? p->Step(s.wRole) : nullptr;
  if (!c || !st) return -1;
  CDelayTimeCtrl& delay = m->delayCtrl;
  std::string delayText;
  double delayValue = 0.0;
  if (delay.IsGeneratorOpen()) {
    // A refused delay would store spectra under a delay never set: the run stops.
    if (!delay.SetDelayIndex(delayIndex)) {
      ShowFlashMessage(IDS_DELAY_REFUSED, delay.GetDelayText(delayIndex), platform::MB_OK | platform::MB_ICONEXCLAMATION);
      return -1;
    }
    delayText = delay.GetDelayText(delayIndex);
    delayValue = delay.GetDelay(delayIndex, 0, 0);
  } else {
    // By hand the delay is asked for once per delay index, at the first item; the other items
    // reuse the answer. The first delay of a run discards the values left from the previous one.
    if (k == 0) {
      if (delayIndex == 0) delay.ResetManualDelay();
      if (!delay.AskManualDelay(s.hWnd, delayIndex == 0)) return -1;
    }
    delay.SetManualUnit(p->delay.nListUnit);
    delayText = delay.GetManualDelayText();
    delayValue = delay.GetManualDelay(0);
  }
  // The time belongs to the frame, not to the item, so it is stored once per delay, and only while
  // the index lies within the allocated blocks.
  if (k == 0)
    if (double* times = DataPool().GetGroupDataPtr(s.nGroup, GROUPITEM_BLOCKVALUES)) {
      tagGROUPINFO info{};
      if (DataPool().GetGroupInformation(s.nGroup, &info) && delayIndex < framework::GetMaxBlockCount(&info))
        times[delayIndex] = delayValue;
    }
  if (st->bPauseFlag) {
    // The shutter takes its pause position before the dialog opens and its measuring position only
    // after the operator has gone on.
    if (p->bUseShutter) m->shutterCtrl.SetPauseState(s.wRole, 1);
    if (pauseAsker_) {
      const std::string name = st->strDataName;
      const int ok = gate_.Ask([&](std::function<void(int)> done) { return pauseAsker_(s.hWnd, name, delayText, done); });
      if (!ok) return -1;
    } else if (gate_.Stopped()) {
      return -1;
    }
  }
  if (p->bUseShutter) m->shutterCtrl.SetMeasureState(s.wRole, 1);
  return 0;
}

// nFrame is the number of the next frame expected, so next = 5 waits until the partner has
// delivered frame 4. A partner without a status has finished and counts as ready; false means a
// stop or the time limit.
bool CFlashApp::waitPartner(int partner, int next) {
  CFlashModule* m = FlashModule();
  if (!m || partner <= 0) return true;
  platform::Clock& clock = platform::clock();
  const uint64_t start = clock.nowMs();
  for (;;) {
    tagSOVMES_DEVICE_STATUS other{};
    if (!m->GetStatus(partner, &other) || other.nFrame >= next) return true;
    if (gate_.Stopped() || clock.nowMs() - start >= partnerWaitMs) return false;
    clock.sleepMs(1);
  }
}

// Shared by plain and sequence runs. A sequence finds its status by index, because several items
// may use the same unit; a plain run finds it by unit and passes -1. The work is done on a copy
// that store() writes back.
int CFlashApp::processFrame(const tagSOVMES_DEVICE_STATUS& found, int index, int b, bool sequence) {
  CFlashModule* m = FlashModule();
  CFlashSettingParam* settings = m ? m->Settings() : nullptr;
  if (!m || !settings) return -1;
  tagSOVMES_DEVICE_STATUS s = found;
  CFlashControl* c = FlashControl(s.hWnd);
  if (!c) return -1;
  // A plain single run skips a frame reported twice in a row.
  if (!sequence && s.wType == framework::kTypeSingle && b == c->nCurrentFrame) return 0;
  const BOOL reference = s.wRole == framework::kRoleReference;
  int hit = 0, sign = 0;
  // Only a new frame within the run moves the counter and is judged. After frame 3 nFrame is 4, so
  // a second report of frame 3 fails the test.
  if (b >= 0 && b >= s.nFrame && b < s.nFrameCount) {
    s.nFrame = b + 1;
    if (settings->bJudgement && s.wType == framework::kTypeSingle)
      hit = Judge(&DataPool(), s.nGroup, b, reference, s.nUnit, &settings->judge, &sign) > 0;
  }
  s.wState = framework::kStateInFrame;
  auto store = [&] { sequence ? m->SetStatusAt(index, &s) : m->SetStatus(s.nUnit, &s); };
  // Must come before waitPartner: two units waiting for each other each need to see the other's
  // new nFrame, or both would wait until the time limit.
  store();
  // Reference flag in the high word, unit in the low word: a reference frame of unit 2 gives
  // 0x10002. The end message in endRun is packed the same way.
  const LPARAM lparam = (static_cast<LPARAM>(reference) << 16) | static_cast<LPARAM>(s.nUnit);
  auto arrive = [&] {
    CalcResultSpectrum(DataPool(), *c, s.nGroup, b);
    // While the window is still drawing no message is posted, so slow painting does not pile up
    // messages; the result block is up to date regardless.
    if (c->pFrame && !c->pFrame->IsDrawing()) c->pFrame->PostFrameReady(static_cast<WPARAM>(b), lparam);
  };
  if (sequence && s.wType == framework::kTypeSingle && b >= 0) arrive();
  waitPartner(s.nPartner, s.nFrame);
  // A plain data run measures no reference of its own here, so the one kept by endRun is copied
  // into the frame's block before the result is computed.
  if (!sequence && !reference && c->GetFirstMeasuredUnit() > 0) {
    tagGROUPINFO info{};
    if (DataPool().GetGroupInformation(s.nGroup, &info))
      if (double* block = DataPool().GetBlockDataPtr(s.nGroup, b, BLOCKKIND_REFERENCE))
        c->CopyStoredReference(block, info.wPoints);
  }
  s.wState = s.wType == framework::kTypeLive ? framework::kStateLiveDone : framework::kStateStarted;
  store();
  if (b >= 0) {
    c->nCurrentFrame = b;
    arrive();
  }
  // The end point is reported last, when the frame is stored and shown; an answer above 1 is
  // returned as -1.
  if (hit && NotifyEndPoint(sign, s.nUnit) > 1) return -1;
  return 0;
}

int CFlashApp::ProcessMeasureFrame(int unit, int frame) {
  CFlashModule* m = FlashModule();
  tagSOVMES_DEVICE_STATUS s{};
  if (!m || unit <= 0 || !m->GetStatus(unit, &s)) return -1;
  return processFrame(s, -1, frame, false);
}

int CFlashApp::ProcessSequenceFrame(int, int p2) {
  CFlashModule* m = FlashModule();
  const int index = p2 & 0xFFFF, frame = (p2 >> 16) & 0xFFFF;
  tagSOVMES_DEVICE_STATUS s{};
  if (!m || !m->GetStatusAt(index, &s)) return -1;
  return processFrame(s, index, frame, true);
}

// Takes the status by value because both callers have already removed it from the list.
int CFlashApp::endRun(tagSOVMES_DEVICE_STATUS s, bool sequence) {
  CFlashModule* m = FlashModule();
  CFlashControl* c = FlashControl(s.hWnd);
  if (!m || !c) return -1;
  std::vector<char> text(16384, 0);
  HostCall(OPMCMD_IMAGE_PARAMETERS, text.data(), static_cast<int>(text.size()), c->GetFirstMeasuredUnit());
  // Guarantees an end to the text even if the host fills the whole buffer.
  text.back() = '\0';
  c->strInformation = text.data();
  tagGROUPINFO info{};
  DataPool().GetGroupInformation(s.nGroup, &info);
  c->nCurrentFrame = 0;
  c->nFrameCount = framework::GetMaxBlockCount(&info);
  c->SetDeltaLambdaAllowed(info.bDeltaLambda == 0);
  const BOOL reference = s.wRole == framework::kRoleReference;
  CFlashSettingParam* settings = m->Settings();
  // A sequence always counts as a data run, while a plain one does so only if its kinds include
  // data; a Reference run is thus not auto-saved.
  const bool dataKinds = sequence || (c->wMeasureKinds & framework::kKindsData);
  const bool save = s.wType == framework::kTypeSingle && dataKinds && settings && settings->bAutoSave;
  const bool oneFrame = c->nFrameCount.load() == 1;
  // A run of one frame goes to the comparison when the window's data bar asks for it; then
  // the auto-save. Both on the user-interface thread (they read the window's data bar and
  // display mask) and before the end message: once the window has handled it, it is idle
  // and may be closed.
  auto finish = [&] {
    auto* f = dynamic_cast<framework::CSovBaseFrm*>(c->pFrame);
    if (oneFrame && f && f->IsSendToCompareChecked()) AddToComparison(c, 0);
    if (save) SaveDataFile(c->nNumber, c->hWndKey);
  };
  if (platform::isUiThread()) finish();
  else platform::callOnUiThread(finish);
  // Keeps frame 0 of the reference in the control, from where processFrame copies it into later
  // plain runs.
  if (reference)
    if (const double* block = DataPool().GetBlockDataPtr(s.nGroup, 0, BLOCKKIND_REFERENCE))
      c->SetStoredReference(block, info.wPoints);
  if (c->pFrame)
    c->pFrame->PostMeasureEnd(static_cast<WPARAM>(c->nFrameCount.load()),
                              (static_cast<LPARAM>(reference) << 16) | static_cast<LPARAM>(s.nUnit));
  return 0;
}

int CFlashApp::ProcessMeasureEnd(int unit, int) {
  CFlashModule* m = FlashModule();
  tagSOVMES_DEVICE_STATUS s{};
  if (!m || !m->GetStatus(unit, &s)) return -1;
  m->RemoveStatusOfUnit(unit);
  return endRun(s, false);
}

int CFlashApp::ProcessSequenceEnd(int, int) {
  CFlashModule* m = FlashModule();
  tagSOVMES_DEVICE_STATUS s{};
  // Item 0 stands for the whole run: all items share its window and group, while the unit and role
  // reported at the end are those of the first item.
  if (!m || !m->GetStatusAt(0, &s)) return -1;
  m->ClearStatus();
  return endRun(s, true);
}

// Checks a raw exposure before it is used: 0 accepts it, -1 refuses it. An exposure whose step has
// no check switched on, or whose status or step is not found, is accepted.
int CFlashApp::ProcessSequenceData(int, void* data, int p2) {
  CFlashModule* m = FlashModule();
  tagSOVMES_DEVICE_STATUS s{};
  if (!m || !data || !m->GetStatusAt(p2 & 0xFFFF, &s) || s.wRole < 1 || s.wRole > 4) return 0;
  CFlashSettingParam* settings = m->Settings();
  CFlashProcedure* p = settings ? settings->GetProcedure() : nullptr;
  const CFlashStep* st = p ? p->Step(s.wRole) : nullptr;
  if (!st || !st->bJudgeFlag) return 0;
  const auto* raw = static_cast<const tagRAWFRAME*>(data);
  double value = 0.0;
  if (st->judge.Evaluate(raw->raw, raw->x, raw->count, &value)) return 0;
  // The operator is asked only with nAutoJudge 1; with another value a failed check is refused at
  // once.
  if (st->judge.nAutoJudge != 1 || !judgeAsker_ || gate_.Stopped()) {
    // After a stop the refusal waits until the abort has reached the device.
    if (gate_.Stopped()) gate_.WaitWhileHeld();
    return -1;
  }
  // The operator decides on the user-interface thread; a stop ends the dialog as NG.
  tagGROUPINFO info{};
  const bool calibrated = DataPool().GetGroupInformation(s.nGroup, &info) && info.bWavelength;
  std::vector<double> x;
  std::vector<uint16_t> counts;
  // The dialog gets its own copies, so it does not depend on the caller's buffers. With no points
  // both lists stay empty.
  if (raw->x && raw->raw && raw->count > 0) {
    x.assign(raw->x, raw->x + raw->count);
    counts.assign(raw->raw, raw->raw + raw->count);
  }
  const CSpectrumJudgeCond condition = st->judge;
  const HWND parent = s.hWnd;
  const int ok = gate_.Ask([&](std::function<void(int)> done) {
    return judgeAsker_(parent, calibrated ? "nm" : "Ch.", x, counts, value, condition, done);
  });
  return ok ? 0 : -1;
}

}  // namespace orvex::flash
