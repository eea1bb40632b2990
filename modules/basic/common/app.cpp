/*
 * Builds, runs, saves and removes the measurement windows of the basic modules. CreateUI joins a
 * control, a data-pool group and a frame under one window handle, the key by which the other
 * methods find them again. During a run, ProcessMeasureFrame publishes a frame count and a state
 * for its unit, which the partner unit's thread polls; ProcessMeasureEnd then withdraws the unit's
 * status, which also frees a partner still waiting on it. The profile's kind decides whether
 * reference and result steps take place. Files pass through a CSovSaveParameter record, filled
 * from a window or applied to one.
 */
#include "modules/basic/common/app.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <thread>
#include <vector>

#include <QSplitter>

#include "framework/core/strings.h"
#include "framework/viewdata/view_data.h"
#include "framework/window/viewdata_link.h"
#include "modules/basic/common/calc.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::basic {

using namespace orvex::framework;

namespace {

// The extension of path (from its last dot after the last separator), or empty.
std::string extensionOf(const char* path) {
  // A null path counts as empty. In "a.b/c" the last dot stands before the last separator, so it
  // belongs to a folder and the result is empty.
  std::string p = path ? path : "";
  size_t slash = p.find_last_of("/\\");
  size_t dot = p.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return p.substr(dot);
}

}  // namespace

// The profile is kept by reference, so it must outlive the application object.
CBasicApp::CBasicApp(const BasicProfile& profile) : CSovBaseApp(FrameworkBuild::Older), profile_(profile) {
  strVersion = "1.0.0.0";
  strDate = "Oct 17 2005";
  SetDataFileExt(profile.extension);
  SetModuleTitle(profile.title);
}

CBasicApp::~CBasicApp() {
  {
    std::lock_guard<std::mutex> guard(framesLock_);
    // Windows still there when the module unloads belong to the host's view, which deletes
    // them with itself; at the process's exit the window system may be gone already.
    frames_.clear();
  }
  // The comparison's manager uses the data-pool binding, which goes before the module
  // object does.
  if (CSovMesModule* m = Module()) m->DeleteCompareMng();
}

// The comparison's manager goes first, while the module it belongs to still exists. Afterwards
// Module() is null, so a second call, or the destructor, finds nothing left to do.
int CBasicApp::ReleaseModule() {
  if (CSovMesModule* m = Module()) {
    m->DeleteCompareMng();
    m->Reset();
    SetModule(nullptr);
  }
  return 1;
}

CAbsApp::CAbsApp() : CBasicApp(AbsorbanceProfile()) {}
CRefApp::CRefApp() : CBasicApp(ReflectanceProfile()) {}
CStdApp::CStdApp() : CBasicApp(StandardProfile()) {}

// The cast holds because CreateUI adds CBasicControl objects and no other kind; an unknown key
// stays null.
CBasicControl* CBasicApp::BasicControl(HWND key) { return static_cast<CBasicControl*>(FindControl(0, key)); }

// Null means either an unknown key or a frame that its parent has already deleted. The lock covers
// the lookup only, not the caller's use of the pointer.
CSovMesFrm* CBasicApp::Frame(HWND key) {
  std::lock_guard<std::mutex> guard(framesLock_);
  auto it = frames_.find(key);
  return it == frames_.end() ? nullptr : it->second.data();
}

BOOL CBasicApp::InitInstance() {
  BOOL ok = CSovBaseApp::InitInstance();
  if (ok) {
    strVersion = "1.0.0.0";
    strDate = "Oct 17 2005";
  }
  return ok;
}

std::unique_ptr<CSovMesModule> CBasicApp::CreateModuleObject() { return std::make_unique<CBasicModule>(profile_); }

int CBasicApp::SetupCapabilities() {
  CSovMesModule* m = Module();
  if (!m) return 0;
  m->bCanMeasure = 1;
  m->bCanMonitor = 1;
  if (profile_.kind != BasicKind::Standard) m->bCanReference = 1;
  m->bDataLoaded = 1;
  return 1;
}

// With 10 frames the standard kind gets 10 sample blocks only, reflectance also 10 result and 10
// reference blocks, and absorbance the two further result sets as well. The counts are 16 bits
// wide, so frames must not exceed 65535.
void CBasicApp::PrepareGroupInfo(tagGROUPINFO* info, int frames) {
  if (!info) return;
  const auto n = static_cast<uint16_t>(frames);
  info->wSampleCount = n;
  if (profile_.kind == BasicKind::Standard) return;
  info->wResultCount = info->wReferenceCount = n;
  if (profile_.kind == BasicKind::Absorbance) info->wResult2Count = info->wResult3Count = n;
}

// The text is copied whole or not at all: a filter of 40 characters needs a length of at least 41
// for its terminator, and anything less returns 0.
int CBasicApp::GetFileFilter(char* buffer, int length, int) {
  if (!buffer || length <= 0) return 0;
  const char* text = LoadBasicString(profile_, 20003, IsJapaneseLanguage());
  const int n = static_cast<int>(std::strlen(text));
  if (n >= length) return 0;
  std::memcpy(buffer, text, static_cast<size_t>(n) + 1);
  return n;
}

int CBasicApp::OpenComparison(int flag) {
  SetModuleTitle(profile_.title);
  return CSovBaseApp::OpenComparison(flag);
}

// Returns the new window's handle, or 0 on failure. The control is handed to AddControl, while the
// frame is a bare pointer that this method must delete itself on each failing path.
HWND CBasicApp::CreateUI(int number, int, int) {
  CBasicModule* m = BasicModule();
  if (!IsModuleNumber(number) || !m) return 0;
  auto control = std::make_unique<CBasicControl>(profile_);
  control->Init();
  if (m->pSetting) {
    control->dFactor = m->pSetting->dEquivalent;
    control->strFolder = m->pSetting->strSaveDirectory;
    control->strSampleName = m->pSetting->strSampleName;
    control->strFilePath = control->strFolder + "/" + control->strSampleName;
  }
  auto* frame = new CSovMesFrm(platform::windowWidget(m->hParentWnd), profile_);
  CSovMesControl* c = AddControl(std::move(control), frame);
  if (!c) {
    delete frame;
    return 0;
  }
  c->nGroup = DataPool().CreateGroupID();
  // View data of the kinds the select flags offer, in kind order.
  const int result = profile_.kind == BasicKind::Standard ? 0 : m->bSelResult;
  // The second value switches the kind on. With bSelResult set, absorbance gets 0x0004, 0x0008 and
  // 0x0010, reflectance only 0x0004, and the standard kind none of them.
  const std::pair<uint16_t, int> kinds[] = {
      {0x0001, m->bSelData},
      {0x0002, profile_.kind == BasicKind::Standard ? 0 : m->bSelReference},
      {0x0004, result},
      {0x0008, profile_.kind == BasicKind::Absorbance ? result : 0},
      {0x0010, profile_.kind == BasicKind::Absorbance ? result : 0},
      {0x0100, m->bSelTime},
      {0x0200, m->bSel3D}};
  for (const auto& [kind, on] : kinds)
    if (on) CreateViewData(c, kind);
  // setupDialog is read when the dialog is asked for, not now, so one assigned after the window
  // was made is still used.
  frame->setupRunner = [this](CSovMesFrm& f, QWidget* parent) {
    if (setupDialog) setupDialog(*this, f, parent);
  };
  frame->PlaceInView(platform::windowWidget(m->hParentWnd));
  if (frame->Create(m, c, profile_.title) < 0) {
    RemoveControl(c);
    delete frame;
    return 0;
  }
  frame->show();
  frame->EqualizePanes();
  // The frame is entered only after Create has succeeded, so a window that failed half-way cannot
  // be found through Frame().
  std::lock_guard<std::mutex> guard(framesLock_);
  frames_[frame->WindowHandle()] = frame;
  return frame->WindowHandle();
}

// Key 0 stands for every known window. The keys are copied first because the loop erases map
// entries and takes framesLock_ again, which the same thread may not do while holding it. A window
// that refuses to go ends the loop, leaving those after it untouched.
BOOL CBasicApp::DestroyUI(int number, HWND key, RECT* rect) {
  if (!IsModuleNumber(number)) return 0;
  std::vector<HWND> keys;
  {
    std::lock_guard<std::mutex> guard(framesLock_);
    if (key) keys.push_back(key);
    else
      for (auto& f : frames_) keys.push_back(f.first);
  }
  BOOL result = 1;
  for (HWND k : keys) {
    CSovMesFrm* frame = Frame(k);
    CSovMesControl* c = FindControl(0, k);
    if (!frame && !c) {
      result = 0;
      continue;
    }
    if (c) {
      const int group = c->nGroup;
      if (!DestroyControl(k)) return 0;  // a measuring window stays
      if (group > 0) DataPool().DeleteGroupID(group);
    }
    if (!frame) continue;
    {
      std::lock_guard<std::mutex> guard(framesLock_);
      frames_.erase(k);
    }
    // Relative to the parent widget, and read before the frame is deleted. With several windows
    // the rectangle of the last one remains.
    if (rect) *rect = RECT{frame->x(), frame->y(), frame->x() + frame->width(), frame->y() + frame->height()};
    ReleaseViewData(c);
    if (!frame->IsClosing()) {
      frame->NotifyDestroyWnd();
      delete frame;
    }
    result = 1;
  }
  return result;
}

// The dialog stays shut while any unit has a status, so settings are not edited during a run. The
// result is 0 in every case.
int CBasicApp::SetupPlugIn(int number, HWND key) {
  if (!IsModuleNumber(number) || !Module()) return 0;
  if (Module()->GetStatusCount() > 0) return 0;
  if (CSovMesFrm* f = Frame(key)) f->ShowSetupDialog(nullptr);
  return 0;
}

BOOL CBasicApp::StartMeasurement(int number, HWND key, uint16_t kinds, uint16_t type) {
  if (profile_.kind == BasicKind::Standard || !Module()) return CSovBaseApp::StartMeasurement(number, key, kinds, type);
  std::vector<CSovMesControl*> chosen;
  // Number 0 with key 0 selects all windows; otherwise at most one is chosen.
  if (number == 0 && key == 0) chosen = Controls();
  else if (CSovMesControl* c = FindControl(number, key)) chosen.push_back(c);
  // One window without its reference refuses the start for all chosen ones. Units 1 and 1 with
  // nothing stored are refused, units 1 and 2 pass; sources of 0 or below are not devices and are
  // not checked.
  if (type == kTypeSingle && (kinds & kKindsData)) {
    for (CSovMesControl* c : chosen) {
      auto* bc = static_cast<CBasicControl*>(c);
      const int d = c->GetFirstUnit(), r = c->GetSecondUnit();
      if (!bc->HasStoredReference() && d == r && d > 0) {
        ShowMessage(IDS_REFERENCE_FIRST, {}, 0);
        return 0;
      }
    }
  }
  // A window whose data and reference name one unit measures its data on it; the reference
  // is the stored one (one status per unit, never two for one unit).
  if ((kinds & kKindsData) && (kinds & kKindsReference) && chosen.size() == 1) {
    const int d = chosen.front()->GetFirstUnit(), r = chosen.front()->GetSecondUnit();
    if (d == r && d > 0) kinds = kKindsData;
  }
  return CSovBaseApp::StartMeasurement(number, key, kinds, type);
}

// There is no time limit here: the loop ends when done() accepts a status or when the partner's
// status is gone. done() is called afresh on each poll and may keep state between calls, as the
// time bound in ProcessMeasureFrame does.
bool CBasicApp::waitForPartner(int partner, const std::function<bool(const tagSOVMES_DEVICE_STATUS&)>& done) {
  CSovMesModule* m = Module();
  for (;;) {
    tagSOVMES_DEVICE_STATUS p{};
    if (!m->GetStatus(partner, &p)) return false;
    if (done(p)) return true;
    std::this_thread::yield();
  }
}

// Overwrites the frame's reference block in the pool with the control's stored reference, so that
// the results can be computed as if it had been measured. Without the group or the block nothing
// happens.
void CBasicApp::substituteReference(CBasicControl* control, int group, int frame) {
  tagGROUPINFO info{};
  if (!DataPool().GetGroupInformation(group, &info)) return;
  double* block = DataPool().GetBlockDataPtr(group, frame, BLOCKKIND_REFERENCE);
  if (!block) return;
  control->CopyStoredReference(block, info.wPoints);
}

// Runs on the unit's own thread, in fixed steps: publish the frame count, wait for the partner to
// reach it, fill in the reference, have the results written, then tell the window. Returns -1 when
// the unit has no status or the end-point answer is neither 0 nor 1.
int CBasicApp::ProcessMeasureFrame(int unit, int frame) {
  CSovMesModule* m = Module();
  if (!m || unit <= 0 || !m->pSetting) return -1;
  tagSOVMES_DEVICE_STATUS s{};
  if (!m->GetStatus(unit, &s)) return -1;
  const bool reference = s.wRole == kRoleReference;
  auto* c = static_cast<CBasicControl*>(FindControl(0, s.hWnd));
  CSovMesFrm* f = c ? Frame(s.hWnd) : nullptr;
  int hit = 0, sign = 0;
  bool judged = false;
  // Counts and judges each frame once. With nFrame 3 and nFrameCount 10, frame 2 is a repeat and
  // is passed over, frame 3 moves nFrame to 4, and frame 10 lies beyond the run.
  if (frame >= 0 && frame >= s.nFrame && frame < s.nFrameCount) {
    s.nFrame = frame + 1;
    // Must come before the partner wait: each unit waits for the other's nFrame, so if neither had
    // published its own, both would wait forever.
    m->SetStatus(unit, &s);
    if (profile_.kind == BasicKind::Standard && m->pSetting->bPhotonCounting && s.wType == kTypeSingle)
      CountPhotons(s.nGroup, frame, reference, m->pSetting->dThreshold);
    if (m->pSetting->bJudgement && s.wType == kTypeSingle) {
      hit = Judge(&DataPool(), s.nGroup, frame, reference, unit, &m->pSetting->judge, &sign);
      judged = true;
    }
  }
  m->SetStatusState(unit, kStateInFrame);
  // From here on 0 means no partner. A unit that names itself counts as having none, since it
  // would otherwise wait for itself.
  int partner = s.nPartner > 0 && s.nPartner != unit ? s.nPartner : 0;
  // After frame 4 both units need nFrame 5, so the faster one waits here. If the partner's status
  // has gone, partner becomes 0 and the later waits are skipped.
  if (partner && !waitForPartner(partner, [&](const tagSOVMES_DEVICE_STATUS& p) { return p.nFrame >= s.nFrame; }))
    partner = 0;
  if (profile_.kind != BasicKind::Standard && !reference && c && frame >= 0) {
    const int d = c->GetFirstUnit(), r = c->GetSecondUnit();
    // A monitor run whose reference unit measures too: that unit's worker writes the
    // reference block with each of its frames, and a copy from this thread would write the
    // same block at the same time (the block was left to whichever came last).
    const bool referenceMeasured = s.wType == kTypeLive && d != r && s.nPartner > 0 && s.nPartner != unit;
    // A live run on units 1 and 1 copies the stored reference into each frame; so does one on
    // units 1 and 2 if no partner measures. A single run on units 1 and 2 leaves the block alone.
    if ((s.wType == kTypeLive || d == r) && d > 0 && !referenceMeasured) substituteReference(c, s.nGroup, frame);
  }
  // Set only after the reference is in place, because the partner of a live run takes
  // kStateLiveDone as leave to go on to the results.
  m->SetStatusState(unit, s.wType == kTypeLive ? kStateLiveDone : kStateStarted);
  if (frame >= 0 && c) {
    // The frame becomes the window's current one (below) once its results are written: a view
    // that draws the current frame meanwhile reads the previous one whole.
    if (s.wType == kTypeLive) {
      if (partner) {
        // Ten times the partner's exposure, in milliseconds: 25 gives 250. A negative exposure
        // counts as 0, which ends the wait at the first poll that finds the partner in its frame.
        const uint64_t bound = 10ull * static_cast<uint64_t>(std::max(0, GetParamExpoTime(partner)));
        uint64_t inFrameSince = 0;
        bool seenInFrame = false;
        // Ends when the partner is done or has stayed in kStateInFrame for the whole bound;
        // leaving that state restarts the clock. Running out of time keeps the partner, and only a
        // vanished status clears it.
        if (!waitForPartner(partner, [&](const tagSOVMES_DEVICE_STATUS& p) {
              if (p.wState == kStateLiveDone) return true;
              if (p.wState != kStateInFrame) {
                seenInFrame = false;
                return false;
              }
              const uint64_t now = platform::nowMs();
              if (!seenInFrame) {
                seenInFrame = true;
                inFrameSince = now;
              }
              return now - inFrameSince >= bound;
            }))
          partner = 0;
      }
      c->wMeasureState = s.wType;
      if (f) f->OnUnitFrame(frame, unit, reference);
      c->nCurrentFrame = frame;
      // A reference unit without a partner posts nothing in a live run. While the window is still
      // drawing, the message is dropped rather than queued, so slow drawing does not pile up
      // frames.
      if ((partner || !reference) && c->pFrame && !c->pFrame->IsDrawing())
        c->pFrame->PostFrameReady(static_cast<WPARAM>(frame), UnitParam(reference, unit));
      // Holds kStateLiveDone for 30 ms so that the partner's polling has time to see it before the
      // next line replaces it.
      platform::sleepMs(30);
      m->SetStatusState(unit, kStateInFrame);
      // Waits until the partner has left kStateLiveDone too; otherwise this unit's next frame
      // could mistake the old mark for a new one.
      if (partner) waitForPartner(partner, [](const tagSOVMES_DEVICE_STATUS& p) { return p.wState == kStateInFrame; });
    } else {
      c->wMeasureState = s.wType;
      if (f) f->OnUnitFrame(frame, unit, reference);
      c->nCurrentFrame = frame;
      if (c->pFrame && !c->pFrame->IsDrawing())
        c->pFrame->PostFrameReady(static_cast<WPARAM>(frame), UnitParam(reference, unit));
    }
  }
  // The end point is reported last, when the frame that met it has already been handed to the
  // window.
  if (judged && hit > 0) {
    int answer = NotifyEndPoint(sign, unit);
    if (answer != 0 && answer != 1) return -1;
  }
  return 0;
}

int CBasicApp::ProcessMeasureEnd(int unit, int frames) {
  CSovMesModule* m = Module();
  if (!m || unit <= 0 || !m->pSetting) return -1;
  tagSOVMES_DEVICE_STATUS s{};
  if (!m->GetStatus(unit, &s)) return 0;
  const bool reference = s.wRole == kRoleReference;
  auto* c = static_cast<CBasicControl*>(FindControl(0, s.hWnd));
  // The reference is stored before the unit leaves the running units: a data run asked
  // for as soon as nothing runs any more finds it.
  if (reference && c) c->StoreReferenceFrom(DataPool(), s.nGroup, 0);
  // A unit without a status returns 0, so a second end for the same unit does nothing. The removal
  // also releases a partner still in waitForPartner.
  if (!m->RemoveStatus(unit)) return 0;
  if (!c) return 0;
  std::vector<char> text(16384, '\0');
  HostCall(OPMCMD_IMAGE_PARAMETERS, text.data(), static_cast<int>(text.size()), c->GetFirstUnit());
  // Forces a terminator, so that reading the text as a string stays inside the buffer whatever the
  // host wrote.
  text.back() = '\0';
  tagGROUPINFO info{};
  DataPool().GetGroupInformation(s.nGroup, &info);
  {
    // The data and the reference unit of one window end on threads of their own.
    static std::mutex windowEndLock;
    std::lock_guard guard(windowEndLock);
    c->strInformation = text.data();
    c->nCurrentFrame = 0;
    c->nFrameCount = GetMaxBlockCount(&info);
  }
  // What the run was, before the window's end handling clears it.
  const uint16_t state = c->wMeasureState;
  const uint16_t kinds = c->wMeasureKinds;
  // The data role's end is the run's end step: it alone adds to the comparison and saves,
  // once (a reference unit of the same window ends on its own thread and leaves both).
  const bool dataEnd = s.wRole == kRoleData;
  bool sendToCompare = false;
  // Only a run of exactly one frame can go to the comparison. The check box is a widget and may be
  // read on the user-interface thread only, while this method runs on a worker.
  if (dataEnd && frames == 1 && c->pFrame) {
    if (CSovMesFrm* f = Frame(s.hWnd)) {
      auto ask = [&] { sendToCompare = f->IsSendToCompareChecked(); };
      if (platform::isUiThread()) ask();
      else platform::callOnUiThread(ask);
    }
  }
  // A monitor frame taken while the run was being stopped is written without its frame
  // event: the results are computed once more from the last spectra of the group.
  if (s.wType == kTypeLive && profile_.kind != BasicKind::Standard)
    if (CSovMesFrm* f = Frame(s.hWnd)) f->OnGroupFrame(s.nGroup, 0);
  if (c->pFrame) {
    c->pFrame->PostMeasureEnd(static_cast<WPARAM>(frames), UnitParam(reference, unit));
  } else {
    c->wMeasureState = 0;
    c->wMeasureKinds = 0;
  }
  if (dataEnd && sendToCompare) {
    AddToComparison(c, 0);
    ++comparisonAdds;
  }
  // The copies taken above are used because the control's own fields may be cleared by now.
  // Monitor runs and reference-only runs are not saved.
  if (dataEnd && state == kTypeSingle && (kinds & kKindsData) && m->pSetting->bAutoSave) {
    SaveDataFile(c->nNumber, c->hWndKey);
    ++autoSaves;
  }
  return 0;
}

BOOL CBasicApp::FillSaveParameter(CSovSaveParameter* record, int group) {
  CSovMesModule* m = Module();
  CSovMesControl* c = group > 0 ? FindControlByGroup(group) : nullptr;
  if (!m || !record || !c) return 0;
  CSovWindowSize size;
  if (CSovMesFrm* f = Frame(c->hWndKey)) {
    QRect g = f->geometry();
    // The position is stored in screen coordinates; ApplySaveParameter maps it back into whatever
    // parent the window then has.
    QPoint topLeft = f->mapToGlobal(QPoint(0, 0));
    size.rect = RECT{topLeft.x(), topLeft.y(), topLeft.x() + g.width(), topLeft.y() + g.height()};
    for (int i = 0; i < f->GetViewCount(); ++i)
      if (CSovBaseView* v = f->GetView(i)) size.heights.push_back(v->height());
  }
  record->FillFrom(size, *c, m->pSetting.get(), group);
  for (int i = 0;; ++i) {
    CSovMesGrpViewData* v = GetViewDataAt(c, i);
    if (!v) break;
    record->AddView(v);
  }
  return 1;
}

BOOL CBasicApp::ApplySaveParameter(CSovSaveParameter* record, int group) {
  CSovMesModule* m = Module();
  CSovMesControl* c = group > 0 ? FindControlByGroup(group) : nullptr;
  if (!m || !record || !c) return 0;
  if (CSovMesFrm* f = Frame(c->hWndKey)) {
    const RECT& r = record->windowSize.rect;
    // An empty rectangle, as saved without a frame, leaves the window where it is. Only the
    // position is restored, not the size.
    if (r.right > r.left && r.bottom > r.top) {
      QWidget* parent = f->parentWidget();
      QPoint at = parent ? parent->mapFromGlobal(QPoint(r.left, r.top)) : QPoint(r.left, r.top);
      f->move(at);
    }
    if (QSplitter* sp = f->Splitter(); sp && !record->windowSize.heights.empty()) {
      QList<int> sizes;
      for (int h : record->windowSize.heights) sizes.push_back(h);
      // Heights are applied only if there is one for each pane: three saved heights do not fit a
      // splitter of two and are ignored.
      if (sizes.size() == sp->count()) sp->setSizes(sizes);
    }
  }
  c->bUseDefault = record->nUseDefault;
  c->wDisplayMask = record->wDisplayMask;
  c->strFilePath = record->strPath;
  c->strComment = record->strText1;
  c->strInformation = record->strText2;
  if (CMeasUnit* u = c->MeasUnit()) {
    u->Copy(record->unit);
    // Set after Copy, which would otherwise bring back the saved device numbers. Values of 0 or
    // below also keep the window out of the shared-unit checks in StartMeasurement.
    const int source = profile_.kind == BasicKind::Standard ? 0 : -1;
    u->nFirstUnit = source;
    u->nSecondUnit = source;
  }
  // These settings belong to the module, not the window, so loading a file into one window changes
  // them for the others and for windows made later.
  if (m->pSetting) {
    m->pSetting->judge.Copy(record->judge);
    m->pSetting->strSaveDirectory = record->strSetting1;
    m->pSetting->strSampleName = record->strSetting2;
  }
  BOOL result = 1;
  // A saved kind that the window does not show is passed over. A failed copy returns before the
  // group's measured data is replaced.
  for (int i = 0; i < record->GetViewCount(); ++i) {
    CSovMesGrpViewData* v = FindViewData(c, record->views[static_cast<size_t>(i)]->wKind);
    if (v && !record->CopyViewTo(i, v)) result = 0;
  }
  if (!result) return 0;
  result = DataPool().CopyGroup(record->nGroup, c->nGroup);
  // The record's group is deleted whether or not the copy succeeded, so it must not be the
  // window's own group.
  DataPool().DeleteGroupID(record->nGroup);
  ++c->nDataGeneration;
  return result;
}

int CBasicApp::SaveModuleFile(const char* path, int group, int) {
  if (!path) return -1;
  if (!Module()) return -10;
  CSovSaveParameter record;
  CBasicSave save(profile_);
  save.bCheckFreeSpace = IsOlderBuild();
  // The comparison ignores case. A path with another extension is not written here; the group goes
  // to SaveDataFileByGroup instead.
  if (strcasecmp(extensionOf(path).c_str(), profile_.extension) != 0) return SaveDataFileByGroup(group);
  if (!FillSaveParameter(&record, group)) return -10;
  return save.Save(path, &record, &DataPool());
}

int CBasicApp::LoadModuleFile(const char* path, int group) {
  if (!path) return -1;
  if (!Module()) return -10;
  CSovSaveParameter record;
  CBasicSave save(profile_);
  int result = save.Load(path, &record, &DataPool());
  // A file that was read but cannot be applied, for example because no window shows the group,
  // gives -10. The kind mask is refreshed below even after a failed load.
  if (result == 0 && !ApplySaveParameter(&record, group)) result = -10;
  if (CSovMesControl* c = FindControlByGroup(group))
    if (CSovMesFrm* f = Frame(c->hWndKey)) f->ApplyKindMask();
  return result;
}

}  // namespace orvex::basic
