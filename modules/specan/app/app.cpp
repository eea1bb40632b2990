/*
 * Runs the module's windows and measurements. CreateUI builds a control, its switch drivers and
 * its frame, and WindowLeaving undoes the parts held here. MeasureWindow and ReferenceWindow set
 * the optical switch and then start a run; ProcessMeasureFrame handles each frame, computes the
 * result, keeps paired live units in step and moves to the next channel; ProcessMeasureEnd closes
 * the run. RunCalibration stands apart and acquires its own data. Messages are passed to the UI
 * thread, and framesLock_ guards the map from window handle to frame.
 */
#include "modules/specan/app/app.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/core/measure_end.h"
#include "framework/core/strings.h"
#include "framework/core/utility.h"
#include "framework/tables/columndata.h"
#include "framework/window/viewdata_link.h"
#include "modules/specan/app/frame.h"
#include "modules/specan/app/helpers.h"
#include "modules/specan/app/results.h"
#include "modules/specan/app/strings.h"
#include "modules/specan/windows/switch_windows.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::specan {

using namespace orvex::framework;

namespace {

constexpr const char* kTitle = "[Bandview]";
constexpr const char* kMain = "Main";
constexpr const char* kOcs = "OCS";
constexpr const char* kOcsSetting = "OCS Setting";

// Runs fn directly on the UI thread and otherwise hands it over. The result is written through a
// reference to a local, so callOnUiThread must not return before fn has finished.
int onUiThread(const std::function<int()>& fn) {
  int r = 0;
  if (platform::isUiThread()) r = fn();
  else platform::callOnUiThread([&] { r = fn(); });
  return r;
}

}  // namespace

// The cast is unchecked: it holds only while the application object is a CBandviewApp.
CBandviewApp* BandviewApp() { return static_cast<CBandviewApp*>(GetSovBaseApp()); }

CBandviewApp::CBandviewApp() : CSovBaseApp(FrameworkBuild::Current) {
  strVersion = "1.0.0.0";
  strDate = "Oct 17 2005";
  SetDataFileExt(".SPA");
  SetModuleTitle(kTitle);
  RegisterSwitchWindows();
}

CBandviewApp::~CBandviewApp() {
  {
    std::lock_guard<std::mutex> guard(framesLock_);
    frames_.clear();
  }
  if (CSovMesModule* m = Module()) m->DeleteCompareMng();
}

// Gives null for an unknown key, as for a window still being created or already left, so callers
// must test the result. The lock covers the lookup only, not later use of the frame.
CBandviewFrm* CBandviewApp::Frame(HWND key) {
  std::lock_guard<std::mutex> guard(framesLock_);
  auto it = frames_.find(key);
  return it == frames_.end() ? nullptr : it->second.data();
}

BOOL CBandviewApp::InitInstance() {
  BOOL ok = CSovBaseApp::InitInstance();
  // Set again after the base initialisation, so these values stand whatever the base leaves in
  // them.
  strVersion = "1.0.0.0";
  strDate = "Oct 17 2005";
  return ok;
}

std::unique_ptr<CSovMesModule> CBandviewApp::CreateModuleObject() { return std::make_unique<CBandviewModule>(); }

int CBandviewApp::SetupCapabilities() {
  CSovMesModule* m = Module();
  if (!m) return 0;
  m->bDataLoaded = 1;
  return 1;
}

int CBandviewApp::ReleaseModule() {
  if (CSovMesModule* m = Module()) {
    // The comparison manager is deleted through the module, so this has to come before
    // SetModule(nullptr) detaches it.
    m->DeleteCompareMng();
    m->Reset();
    SetModule(nullptr);
  }
  return 0;
}

int CBandviewApp::ReadSettings() {
  int r = CSovBaseApp::ReadSettings();
  CBandviewModule* m = BandviewModule();
  if (!m) return r;
  const std::string& ini = IniPath();
  ReadSectionLines(kOcs, &m->switchNames, ini.c_str());
  // A missing AutoMeasure entry keeps the module's present value, while missing UseCalib and
  // CalibFile entries fall back to 0 and empty.
  m->autoMeasure = ReadProfileBool(kMain, "AutoMeasure", m->autoMeasure, ini);
  m->useCalib = ReadProfileBool(kMain, "UseCalib", 0, ini);
  ReadProfileString(kMain, "CalibFile", "", m->calibFile, ini);
  return r;
}

int CBandviewApp::WriteSettings() {
  int r = CSovBaseApp::WriteSettings();
  CBandviewModule* m = BandviewModule();
  if (!m) return r;
  const std::string& ini = IniPath();
  WriteProfileBool(kMain, "AutoMeasure", m->autoMeasure, ini);
  WriteProfileBool(kMain, "UseCalib", m->useCalib, ini);
  WriteProfileText(kMain, "CalibFile", m->calibFile, ini);
  for (CSovMesControl* c : Controls()) WriteSwitchSettingsPath(static_cast<CBandviewControl*>(c));
  return r;
}

// Stores the window's switch settings path under each driver name, where CreateUI looks it up
// again. The key holds no window number, so with several windows the last one written stands. An
// empty path returns early and leaves the stored entry alone.
void CBandviewApp::WriteSwitchSettingsPath(CBandviewControl* control) {
  CBandviewModule* m = BandviewModule();
  if (!m || !control || !m->switchPresent || m->switchNames.empty()) return;
  if (control->switchManager.settingsPath.empty()) return;
  for (const std::string& name : m->switchNames)
    WriteProfileText(kOcsSetting, name.c_str(), control->switchManager.settingsPath, IniPath());
}

void CBandviewApp::PrepareGroupInfo(tagGROUPINFO* info, int n) {
  if (!info) return;
  const auto c = static_cast<uint16_t>(n);
  info->wSampleCount = info->wResultCount = info->wReferenceCount = info->wResult2Count = c;
}

// Creates the control first, then its drivers, the frame, the data groups and the view data, and
// only then the window contents. It returns the window handle, or 0 after undoing what was made.
HWND CBandviewApp::CreateUI(int number, int, int) {
  CBandviewModule* m = BandviewModule();
  if (!IsModuleNumber(number) || !m) return 0;
  auto control = std::make_unique<CBandviewControl>();
  control->Init();
  if (m->pSetting) {
    control->dFactor = m->pSetting->dEquivalent;
    control->strFolder = m->pSetting->strSaveDirectory;
    control->strSampleName = m->pSetting->strSampleName;
    // Folder and sample name are joined by a slash: "/data" and "S1" give "/data/S1".
    control->strFilePath = control->strFolder + "/" + control->strSampleName;
  }
  // The window's drivers, in the order of [OCS].
  m->switchPresent = 0;
  // A driver that cannot be added is skipped, and switchPresent becomes 1 once one is added. The
  // settings path is remembered only if LoadAll accepted it, so a failing path is not written back
  // by this window.
  for (const std::string& name : m->switchNames) {
    if (control->switchManager.AddDriver(name) < 0) continue;
    std::string path;
    ReadProfileString(kOcsSetting, name.c_str(), "", path, IniPath());
    if (!path.empty() && control->switchManager.LoadAll(path.c_str())) control->switchManager.settingsPath = path;
    m->switchPresent = 1;
  }
  auto* frame = new CBandviewFrm(platform::windowWidget(m->hParentWnd));
  // The control is moved into AddControl, so on failure only the frame is left to delete here.
  CSovMesControl* c = AddControl(std::move(control), frame);
  if (!c) {
    delete frame;
    return 0;
  }
  auto* bc = static_cast<CBandviewControl*>(c);
  c->nGroup = DataPool().CreateGroupID();
  bc->nSecondGroup = DataPool().CreateGroupID();
  // Pairs each view kind bit with the module flag that turns it on; kinds whose flag is off get no
  // view data.
  const std::pair<uint16_t, int> kinds[] = {{0x0001, m->bSelData}, {0x0002, m->bSelReference}, {0x0004, m->bSelResult},
                                            {0x0100, m->bSelTime}, {0x0200, m->bSel3D},         {0x0080, m->bSelTable}};
  for (const auto& [kind, on] : kinds)
    if (on) bc->CreateBandviewViewData(kind);
  frame->PlaceInView(platform::windowWidget(m->hParentWnd));
  // The OCS button follows the "Optical SW" window, which may open again during creation.
  QPointer<CBandviewFrm> weak(frame);
  // The callback sits in the control's switch manager and could run after the frame is gone, hence
  // the weak pointer.
  bc->switchManager.onWindowClosed = [weak] {
    if (weak) weak->CheckMeasureButton(static_cast<int>(kSwitchButton), 0);
  };
  if (frame->Create(m, c, kTitle) < 0) {
    // The callback is removed before the switch window closes, so that closing does not reach into
    // the half-built frame.
    bc->switchManager.onWindowClosed = nullptr;
    bc->switchManager.CloseWindow();
    // Both group ids are copied out first, because the control must not be read after
    // RemoveControl.
    const int second = bc->nSecondGroup;
    const int group = c->nGroup;
    RemoveControl(c);
    if (group > 0) DataPool().DeleteGroupID(group);
    if (second > 0) DataPool().DeleteGroupID(second);
    delete frame;
    return 0;
  }
  frame->show();
  frame->EqualizePanes();
  // The frame is entered only once creation has succeeded, so the failure path has nothing to take
  // out of the map.
  std::lock_guard<std::mutex> guard(framesLock_);
  frames_[frame->WindowHandle()] = frame;
  return frame->WindowHandle();
}

// Lists the kinds in rising bit order, with 0x0080 taken from bDispCmpAna instead of the mask. A
// mask of 0x0105 with bDispCmpAna set gives 0x0001, 0x0004, 0x0080, 0x0100.
std::vector<uint16_t> CBandviewApp::PrintedKinds(const CSovMesControl& control) const {
  std::vector<uint16_t> kinds;
  for (unsigned bit = 1; bit < 0x80; bit <<= 1)
    if (control.wDisplayMask & bit) kinds.push_back(static_cast<uint16_t>(bit));
  if (control.bDispCmpAna) kinds.push_back(0x0080);
  for (unsigned bit = 0x100; bit < 0xFF00; bit <<= 1)
    if (control.wDisplayMask & bit) kinds.push_back(static_cast<uint16_t>(bit));
  return kinds;
}

// Saves the switch path while the control still has it, then detaches the callback before closing
// the switch window. The second group id is set to -1 before the group is deleted, so a repeated
// call does not delete it twice.
void CBandviewApp::WindowLeaving(CSovMesControl* control) {
  if (!control) return;
  auto* c = static_cast<CBandviewControl*>(control);
  WriteSwitchSettingsPath(c);
  c->switchManager.onWindowClosed = nullptr;
  c->switchManager.CloseWindow();
  const int second = c->nSecondGroup;
  c->nSecondGroup = -1;
  if (second >= 0) DataPool().DeleteGroupID(second);
  std::lock_guard<std::mutex> guard(framesLock_);
  frames_.erase(c->hWndKey);
}

int CBandviewApp::ShowModuleMessage(int id, int number, unsigned style) {
  std::string text = LoadBandviewString(id);
  // Only the first %d is replaced; a text without one is shown unchanged and the number is
  // ignored.
  if (size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(number));
  const std::string title = TitleText();
  return onUiThread([&] { return platform::messageBox(0, text, title, style); });
}

int CBandviewApp::ShowConnectFiberMessage(int channel, unsigned style) {
  // Channels count from 0 in the code and from 1 for the user: channel 0 is shown as 1.
  return ShowModuleMessage(IDS_CONNECT_FIBER, channel + 1, style);
}

// Adds checks and prompts for single runs that include data; other runs go straight to the base
// class. A return of 0 means the run was not started.
BOOL CBandviewApp::StartMeasurement(int number, HWND key, uint16_t kinds, uint16_t type) {
  CBandviewModule* m = BandviewModule();
  if (!m || type != kTypeSingle || !(kinds & kKindsData)) return CSovBaseApp::StartMeasurement(number, key, kinds, type);
  std::vector<CSovMesControl*> chosen;
  // Number 0 with key 0 means every window; otherwise at most one window is chosen.
  if (number == 0 && key == 0) chosen = Controls();
  else if (CSovMesControl* c = FindControl(number, key)) chosen.push_back(c);
  for (CSovMesControl* c : chosen) {
    const int d = c->GetFirstUnit(), r = c->GetSecondUnit();
    // When one unit serves as both data and reference, the run needs a stored reference, so it is
    // refused before anything is acquired. One such window stops the start for all chosen windows.
    if (!static_cast<CBandviewControl*>(c)->HasReference() && d == r && d > 0) {
      ShowMessage(IDS_REFERENCE_FIRST, {}, platform::MB_OK);
      return 0;
    }
  }
  // In manual mode this asks for the fibre of the first frame only; ProcessMeasureFrame asks for
  // the later ones. A negative channel is raised to 0 so that the prompt still names a valid
  // number.
  if (!m->autoMeasure && !chosen.empty()) {
    auto* first = static_cast<CBandviewControl*>(chosen.front());
    int channel = 0;
    if (m->switchPresent) channel = std::max(0, first->GetNthChannel(0));
    ShowConnectFiberMessage(channel, platform::MB_OK | platform::MB_ICONQUESTION);
  }
  // A window whose data and reference name one unit measures its data on it; the
  // reference is the stored one.
  if ((kinds & kKindsReference) && chosen.size() == 1) {
    const int d = chosen.front()->GetFirstUnit(), r = chosen.front()->GetSecondUnit();
    if (d == r && d > 0) kinds = kKindsData;
  }
  return CSovBaseApp::StartMeasurement(number, key, kinds, type);
}

// Handles one acquired frame of a unit: count it, judge it, compute the result, announce it and
// prepare the next channel. It returns 0 normally and -1 on a missing status, a failed switch or
// an end-point answer other than 0 or 1.
int CBandviewApp::ProcessMeasureFrame(int unit, int frame) {
  CBandviewModule* m = BandviewModule();
  if (!m || unit <= 0 || !m->pSetting) return -1;
  tagSOVMES_DEVICE_STATUS s{};
  if (!m->GetStatus(unit, &s)) return -1;
  const bool reference = s.wRole == kRoleReference;
  // The window is found by data group first and by its handle if no control has that group.
  auto* c = static_cast<CBandviewControl*>(FindControlByGroup(s.nGroup));
  if (!c) c = static_cast<CBandviewControl*>(FindControl(0, s.hWnd));
  int hit = 0, sign = 0;
  // Lets each frame through once: with nFrame 2 of 5, frame 2 passes and sets nFrame to 3, so a
  // second call for frame 2 is not counted or judged again.
  if (frame >= 0 && frame >= s.nFrame && frame < s.nFrameCount) {
    s.nFrame = frame + 1;
    m->SetStatus(unit, &s);
    if (s.wType == kTypeSingle) {
      if (m->pSetting->bPhotonCounting) CountPhotons(s.nGroup, frame, reference, m->pSetting->dThreshold);
      if (m->pSetting->bJudgement) hit = Judge(&DataPool(), s.nGroup, frame, reference, unit, &m->pSetting->judge, &sign);
    }
  }
  m->SetStatusState(unit, kStateInFrame);
  tagGROUPINFO info{};
  DataPool().GetGroupInformation(s.nGroup, &info);
  if (!reference && c && frame >= 0) {
    const int d = c->GetFirstUnit(), r = c->GetSecondUnit();
    // With a shared unit no reference run fills the reference block, so the stored reference is
    // copied in before the result is computed below.
    if (d == r && d > 0)
      if (double* block = DataPool().GetBlockDataPtr(s.nGroup, frame, BLOCKKIND_REFERENCE))
        c->CopyReference(block, info.wPoints);
  }
  // A live unit reports kStateLiveDone here, which its partner waits for in the first loop below.
  m->SetStatusState(unit, s.wType == kTypeLive ? kStateLiveDone : kStateStarted);
  const bool inRun = frame >= 0 && frame < s.nFrameCount;
  if (c && inRun) {
    c->nCurrentFrame = frame;
    c->wMeasureState = s.wType;
    CBandviewFrm* f = Frame(c->hWndKey);
    // Only data frames produce a result. The frame window handles it when there is one; otherwise
    // the spectrum is computed directly.
    if (!reference) {
      if (f) f->OnUnitFrame(frame, unit, reference);
      else ComputeResultSpectrum(*c, s.nGroup, frame);
    }
    // Two live units meet here after each frame. Each waits for the other to finish, announces its
    // frame, returns to kStateInFrame and waits for the other to do the same, so neither starts
    // its next frame on an old kStateLiveDone.
    if (s.wType == kTypeLive && s.nPartner > 0 && s.nPartner != unit) {
      // Ten exposure times of the partner, in milliseconds: an exposure of 20 gives 200 ms. The
      // limit ends the wait only for a partner still in kStateInFrame. A negative exposure counts
      // as 0.
      const uint64_t bound = 10ull * static_cast<uint64_t>(std::max(0, GetParamExpoTime(s.nPartner)));
      const uint64_t since = platform::nowMs();
      for (;;) {
        tagSOVMES_DEVICE_STATUS p{};
        if (!m->GetStatus(s.nPartner, &p) || p.wState == kStateLiveDone ||
            (p.wState == kStateInFrame && platform::nowMs() - since >= bound))
          break;
        std::this_thread::yield();
      }
      // A frame that arrives while the window is still drawing is not posted, so live display may
      // skip frames instead of queueing them.
      if (c->pFrame && !c->pFrame->IsDrawing()) c->pFrame->PostFrameReady(static_cast<WPARAM>(frame), UnitParam(reference, unit));
      platform::sleepMs(30);
      m->SetStatusState(unit, kStateInFrame);
      for (;;) {
        tagSOVMES_DEVICE_STATUS p{};
        if (!m->GetStatus(s.nPartner, &p) || p.wState == kStateInFrame) break;
        std::this_thread::yield();
      }
    } else {
      if (s.wType == kTypeSingle && c->bDispCmpAna && !reference) {
        SetFrameFlags(c, frame, 1);
        if (f) f->SetChannelColour(frame, c->ChannelColour(frame));
      }
      // A reference frame is announced only if the unit has a partner; data frames always qualify.
      const bool announce = !reference || s.nPartner > 0;
      if (announce && c->pFrame && !c->pFrame->IsDrawing())
        c->pFrame->PostFrameReady(static_cast<WPARAM>(frame), UnitParam(reference, unit));
    }
  }
  // The channel step of a single data run: the device takes the next frame after this.
  if (c && s.wType == kTypeSingle && !reference && inRun) {
    // The frame just handled used the present channel, so the switch moves for the next one, and
    // not at all after the last frame.
    const int next = frame + 1;
    if (next < s.nFrameCount) {
      if (m->autoMeasure) {
        if (m->switchPresent && c->SelectNthChannel(next) < 0) {
          ShowModuleMessage(IDS_SWITCH_FAILED, c->GetNthChannel(next) + 1, platform::MB_OK | platform::MB_ICONEXCLAMATION);
          return -1;
        }
      } else {
        int channel = next;
        // Without a switch the channel is the frame number. With one it is the nth selected
        // channel: if channels 2 and 5 are selected, frame 0 is followed by channel 5, shown as 6.
        if (m->switchPresent) channel = c->GetNthChannel(next);
        if (channel >= 0) {
          ShowConnectFiberMessage(channel, platform::MB_OK | platform::MB_ICONQUESTION);
          if (m->switchPresent && !c->SetSwitchChannel(channel)) {
            ShowModuleMessage(IDS_SWITCH_FAILED, channel + 1, platform::MB_OK | platform::MB_ICONEXCLAMATION);
            return -1;
          }
        }
      }
    }
  }
  // Asked last, so the frame has been announced and the channel moved before the user answers. A
  // switch failure above returns first and skips this question.
  if (hit > 0) {
    const int answer = NotifyEndPoint(sign, unit);
    if (answer != 0 && answer != 1) return -1;
  }
  return 0;
}

BOOL CBandviewApp::ComputeResultSpectrum(CBandviewControl& c, int group, int channel) {
  CBandviewModule* m = BandviewModule();
  tagGROUPINFO info{};
  if (!DataPool().GetGroupInformation(group, &info)) return 0;
  std::vector<double> calibration;
  bool calibrated = false;
  // The window's own calibration column comes first, then the group's calibration item. With
  // neither, a null pointer is passed and the result is computed without calibration.
  if (m && m->useCalib) {
    calibrated = c.CalibrationColumn(channel, info.wPoints, calibration);
    if (!calibrated)
      if (const double* item = DataPool().GetGroupDataPtr(group, GROUPITEM_CALIB)) {
        calibration.assign(item, item + info.wPoints);
        calibrated = true;
      }
  }
  return CalcResultSpectrum(c, DataPool(), group, channel, calibrated ? &calibration : nullptr);
}

int CBandviewApp::ProcessMeasureEnd(int unit, int frames) {
  MeasureEndSteps steps;
  steps.copyReference = [](CSovMesControl& c, const double* block, int points) {
    static_cast<CBandviewControl&>(c).SetReference(block, static_cast<size_t>(points));
  };
  steps.wantsComparison = [this](CSovMesControl& c, CSovMesWindow*) {
    // The check box is a widget, so it is read through onUiThread. A window without a registered
    // frame gives no comparison.
    CBandviewFrm* f = Frame(c.hWndKey);
    if (!f) return false;
    return onUiThread([f] { return static_cast<int>(f->IsSendToCompareChecked()); }) != 0;
  };
  return ProcessUnitEnd(*this, unit, frames, steps);
}

// Prepares the switch and starts a single run with one frame per selected channel. Nothing starts
// if no channel is selected or the unit does not accept the full count.
BOOL CBandviewApp::MeasureWindow(HWND key) {
  CBandviewModule* m = BandviewModule();
  auto* c = static_cast<CBandviewControl*>(FindControl(0, key));
  if (!m || !m->bCanMeasure) return 0;
  if (c && m->switchPresent) {
    const int n = c->CountSelectedChannels();
    if (n <= 0) return 0;
    if (SetParamCount(c->GetFirstUnit(), n) != n) return 0;
    // The first channel is set here because ProcessMeasureFrame only switches for frame 1 onwards.
    if (c->SelectNthChannel(0) < 0) {
      ShowModuleMessage(IDS_SWITCH_FAILED, c->GetNthChannel(0) + 1, platform::MB_OK | platform::MB_ICONEXCLAMATION);
      return 0;
    }
  }
  return StartMeasurement(0, key, kKindsAll, kTypeSingle);
}

BOOL CBandviewApp::ReferenceWindow(HWND key) {
  CBandviewModule* m = BandviewModule();
  auto* c = static_cast<CBandviewControl*>(FindControl(0, key));
  if (!m || !m->bCanReference) return 0;
  if (c && m->switchPresent) {
    // With a switch present, a reference channel must be chosen and reached before the base class
    // takes the reference.
    const int ref = c->GetReferenceChannel();
    if (ref < 0) return 0;
    if (!c->SetSwitchChannel(ref)) {
      ShowModuleMessage(IDS_SWITCH_FAILED, ref + 1, platform::MB_OK | platform::MB_ICONEXCLAMATION);
      return 0;
    }
  }
  // OnReference reports success as 0, so the result is turned into a true value here.
  return CSovBaseApp::OnReference(key) == 0;
}

int CBandviewApp::GetFileFilter(char* buffer, int length, int flag) {
  std::string text = LoadBandviewString(IDS_FILE_FILTER);
  if (flag == 0) text += "SOV SpectrumAnalyzer Result ( *.spt )|*.spt|";
  // The comparison leaves room for the terminating zero: a text of 40 bytes needs a length of at
  // least 41. The return value is the size without the zero, or 0 with the buffer untouched.
  if (!buffer || length <= 0 || static_cast<int>(text.size()) >= length) return 0;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

int CBandviewApp::OpenComparison(int flag) {
  SetModuleTitle(kTitle);
  return CSovBaseApp::OpenComparison(flag);
}

// Takes a reference, then one reading per channel, and keeps their ratios as calibration factors.
// It returns the number of channels, 0 if the user declines at the start and -1 on failure.
int CBandviewApp::RunCalibration(int unit) {
  CBandviewModule* m = BandviewModule();
  auto* c = static_cast<CBandviewControl*>(FindControlByUnit(unit));
  if (!c || !m) return -1;
  const bool present = m->switchPresent != 0;
  const int channels = present ? c->CountSelectedChannels() : 1;
  if (channels < 1) return -1;
  if (ShowModuleMessage(IDS_CALIB_START, 0, platform::MB_YESNO) != platform::IDYES) return 0;
  if (ShowModuleMessage(IDS_CALIB_REFERENCE, 0, platform::MB_OKCANCEL) == platform::IDCANCEL) return 0;
  const int points = GetParamChannel(unit);
  if (points <= 0) {
    ShowMessage(IDS_GET_DATA_FAILURE, {}, platform::MB_OK);
    return -1;
  }
  if (present) {
    const int ref = c->GetReferenceChannel();
    // A negative reference channel leaves the switch where it is and the calibration goes on.
    if (ref >= 0 && !c->SetSwitchChannel(ref)) {
      ShowModuleMessage(IDS_SWITCH_FAILED, ref + 1, platform::MB_OK | platform::MB_ICONEXCLAMATION);
      return -1;
    }
  }
  std::vector<double> buffer(static_cast<size_t>(points), 0.0);
  if (HostCall(OPMCMD_ACQUIRE_MEASUREMENT, buffer.data(), 1, unit) == 0) c->SetReference(buffer.data(), buffer.size());
  // Without a reference the factors would be the raw counts: nothing is calibrated.
  const std::vector<double> reference = c->Reference();
  if (reference.empty()) {
    ShowMessage(IDS_GET_DATA_FAILURE, {}, platform::MB_OK);
    return -1;
  }
  ShowModuleMessage(IDS_CALIB_ACQUIRE, 0, platform::MB_OK);
  // Old factors are cleared only after a reference is available, so cancelling or failing earlier
  // keeps them.
  c->ClearCalibration();
  tagGROUPINFO info{};
  info.wPoints = static_cast<uint16_t>(points);
  SetBlockCounts(&info, channels);
  DataPool().ClearGroup(c->nGroup);
  DataPool().AllocGroup(c->nGroup, &info);
  ++c->nDataGeneration;
  bool failed = false;
  for (int i = 0; i < channels && !failed; ++i) {
    if (present) {
      const int channel = c->GetNthChannel(i);
      ShowConnectFiberMessage(channel, platform::MB_OK | platform::MB_ICONQUESTION);
      if (c->SelectNthChannel(i) < 0) {
        ShowModuleMessage(IDS_SWITCH_FAILED, channel + 1, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        failed = true;
        break;
      }
    }
    // The buffer still holds the previous channel's factors, so it is cleared before the next
    // reading.
    std::fill(buffer.begin(), buffer.end(), 0.0);
    if (HostCall(OPMCMD_ACQUIRE_MEASUREMENT, buffer.data(), 1, unit) != 0) {
      ShowMessage(IDS_GET_DATA_FAILURE, {}, platform::MB_OK);
      failed = true;
      break;
    }
    const size_t n = std::min(reference.size(), buffer.size());
    // The factor is reference over reading: 1000 over 500 gives 2. A reading of 0 takes the
    // reference value itself, which avoids a division by zero.
    for (size_t p = 0; p < n; ++p) buffer[p] = buffer[p] != 0.0 ? reference[p] / buffer[p] : reference[p];
    c->AddCalibrationColumn(buffer);
    const int bytes = static_cast<int>(buffer.size() * sizeof(double));
    if (double* block = DataPool().GetBlockDataPtr(c->nGroup, i, BLOCKKIND_SAMPLE))
      std::copy(buffer.begin(), buffer.end(), block);
    else
      DataPool().SetBlockData(c->nGroup, -1, buffer.data(), bytes, BLOCKKIND_SAMPLE);
    // The full count is set while the current frame advances, and the views are redrawn after each
    // channel so that progress can be seen.
    c->nFrameCount = channels;
    c->nCurrentFrame = i;
    if (c->pFrame) c->pFrame->UpdateAllViews();
  }
  if (failed) return -1;
  // Saving is optional: after No, or a cancelled file dialog, the factors stay in the control and
  // the channel count is still returned.
  if (ShowModuleMessage(IDS_CALIB_SAVE, 0, platform::MB_YESNO) == platform::IDYES) {
    platform::FileDialogRequest request;
    request.open = false;
    request.parent = c->hWndKey;
    request.defaultExtension = "TXP";
    request.filter = LoadBandviewString(IDS_CALIB_FILTER);
    request.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
    if (std::optional<std::string> path = platform::fileDialog(request)) {
      CColumnData table;
      std::vector<double> x(static_cast<size_t>(points));
      // Without an x axis in the group, the point numbers 0, 1, 2 and so on serve as x values.
      if (const double* axis = DataPool().GetGroupDataPtr(c->nGroup, GROUPITEM_XAXIS)) x.assign(axis, axis + points);
      else
        for (int p = 0; p < points; ++p) x[static_cast<size_t>(p)] = p;
      for (int i = 0; i < channels; ++i) {
        std::vector<double> column;
        if (c->CalibrationColumn(i, static_cast<size_t>(points), column)) table.AddColumn(static_cast<double>(i), &x, &column);
      }
      // The module takes over the file and turns calibration on only after a successful save,
      // which is reported as 0.
      if (table.SaveByExtension(path->c_str(), 0) == 0) {
        m->calibFile = *path;
        m->useCalib = 1;
      }
    }
  }
  return channels;
}

}  // namespace orvex::specan
