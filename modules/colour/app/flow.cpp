// The colour measurement flow: start and stop through the host, every frame and every
// unit's end on the device's worker threads.
#include <algorithm>
#include <mutex>
#include <thread>

#include "framework/core/measure_end.h"
#include "framework/core/temp_group.h"
#include "modules/colour/app/app.h"
#include "platform/blocks.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace orvex::colour {

using framework::CSovMesControl;
using framework::kKindsAll;
using framework::kKindsData;
using framework::kKindsReference;
using framework::kRoleData;
using framework::kRoleReference;
using framework::kStateInFrame;
using framework::kStateLiveDone;
using framework::kStateStarted;
using framework::kTypeLive;
using framework::kTypeSingle;

namespace {

// A spectrum and its x axis from a file the host reads (block 0 of the sample kind).
struct FileSpectrum {
  std::vector<double> y, x;
};

FileSpectrum loadFileSpectrum(framework::CSovBaseApp& app, const std::string& path) {
  FileSpectrum out;
  framework::TempGroup temp(app.DataPool());
  if (!temp.valid() || app.LoadFileIntoGroup(temp.id(), 1, path.c_str()) != 1) return out;
  tagGROUPINFO info{};
  if (!app.DataPool().GetGroupInformation(temp.id(), &info)) return out;
  if (const double* b = app.DataPool().GetBlockDataPtr(temp.id(), 0, BLOCKKIND_SAMPLE)) out.y.assign(b, b + info.wPoints);
  if (const double* x = app.DataPool().GetGroupDataPtr(temp.id(), GROUPITEM_XAXIS)) out.x.assign(x, x + info.wPoints);
  return out;
}

void setCorrectionMarks(CChromixControl* c, const tagGROUPINFO& info) {
  for (auto& v : c->viewData)
    if ((v->wKind & 0xFF00) == 0) v->bCorrectionMark = info.bDeltaLambda == 0 ? 1 : 0;
  // The window's Delta lambda button follows the same flag.
  c->SetDeltaLambdaAllowed(info.bDeltaLambda == 0);
}

}  // namespace

BOOL CChromixApp::StartMeasurement(int number, HWND key, uint16_t kinds, uint16_t type) {
  CChromixModule* m = ColourModule();
  CChromixSettingParam* settings = Settings();
  if (!m || m->units.empty() || !settings || (type != kTypeSingle && type != kTypeLive) || m->GetStatusCount() > 0)
    return 0;
  std::vector<CSovMesControl*> chosen;
  if (number == 0 && key == 0) chosen = Controls();
  else if (CSovMesControl* c = FindControl(number, key)) chosen.push_back(c);
  std::vector<CChromixControl*> started, fromFiles;
  for (CSovMesControl* base : chosen) {
    auto* c = static_cast<CChromixControl*>(base);
    int f = c->GetFirstUnit(), g = c->GetSecondUnit();
    if (kinds == kKindsReference) f = 0;
    if (f == g) g = 0;  // one unit serves both
    if (kinds == kKindsData) g = 0;
    if (settings->ColorMeasType == 1) g = 0;
    if (f == 0 && g == 0) break;
    framework::tagSOVMES_DEVICE_STATUS probe{};
    if ((f != 0 && m->GetStatus(f, &probe)) || (g != 0 && m->GetStatus(g, &probe))) break;

    int frames = 0, repeat = 0;
    bool repeatSet = false;
    framework::CDevUnit* fu = f > 0 ? m->GetDevUnit(f) : nullptr;
    framework::CDevUnit* gu = g > 0 ? m->GetDevUnit(g) : nullptr;
    if ((kinds & kKindsData) && fu) {
      fu->nPoints = frames = static_cast<int16_t>(GetParamChannel(f));
      fu->nCount = repeat = static_cast<int16_t>(GetParamCount(f));
      repeatSet = true;
    }
    if ((kinds & kKindsReference) && gu) {
      gu->nPoints = static_cast<int16_t>(GetParamChannel(g));
      gu->nCount = repeatSet ? repeat : static_cast<int16_t>(GetParamCount(g));
      SetParamCount(g, gu->nCount);
      if (frames <= 0) frames = gu->nPoints;
      if (!repeatSet) repeat = gu->nCount;
    }
    // Kinds 4 and 8 ask nothing: the units' parameters as they were last asked.
    if (frames <= 0 && !(kinds & (kKindsData | kKindsReference)))
      if (framework::CDevUnit* u = fu ? fu : gu) {
        frames = u->nPoints;
        repeat = u->nCount;
      }
    // Spectra from files: their own point count (a window of files runs at once).
    const framework::CMeasUnit* mu = c->MeasUnit();
    FileSpectrum sampleFile, referenceFile;
    if (f < 0 && mu) sampleFile = loadFileSpectrum(*this, mu->strFirstFile);
    if (g < 0 && mu) referenceFile = loadFileSpectrum(*this, mu->strSecondFile);
    if (f <= 0 && g <= 0) {
      frames = static_cast<int>(!sampleFile.y.empty() ? sampleFile.y.size() : referenceFile.y.size());
      if (frames <= 0) frames = 1;
    }
    if (type == kTypeLive || (repeat <= 0 && (f < 0 || g < 0))) repeat = 1;
    c->wMeasureKinds = kinds;
    // The group is replaced: an open table no longer writes into it.
    ++c->nDataGeneration;
    tagGROUPINFO info{};
    info.wPoints = static_cast<uint16_t>(frames);
    PrepareGroupInfo(&info, type == kTypeSingle ? repeat : 1);
    tagGROUPINFO previous{};
    DataPool().GetGroupInformation(c->nGroup, &previous);
    info.bDark = previous.bDark;
    info.bSensitivity = previous.bSensitivity;
    info.bDeltaLambda = previous.bDeltaLambda;
    info.bWavelength = previous.bWavelength;
    DataPool().ClearGroup(c->nGroup);
    DataPool().AllocGroup(c->nGroup, &info);
    DataPool().GetGroupInformation(c->nGroup, &info);
    const int bytes = static_cast<int>(info.wPoints * sizeof(double));
    auto fill = [&](const FileSpectrum& file, int kind, int count) {
      if (file.y.size() < info.wPoints) return;
      for (int i = 0; i < count; ++i) {
        if (double* block = DataPool().GetBlockDataPtr(c->nGroup, i, kind))
          std::copy(file.y.begin(), file.y.begin() + info.wPoints, block);
        else
          DataPool().SetBlockData(c->nGroup, -1, file.y.data(), bytes, kind);
      }
    };
    if (f < 0) fill(sampleFile, BLOCKKIND_SAMPLE, info.wSampleCount);
    if (g < 0) fill(referenceFile, BLOCKKIND_REFERENCE, info.wReferenceCount);
    const FileSpectrum& axisFile = !sampleFile.x.empty() ? sampleFile : referenceFile;
    if (f < 0 && g <= 0 && axisFile.x.size() >= info.wPoints)
      DataPool().SetGroupData(c->nGroup, GROUPITEM_XAXIS, axisFile.x.data(), bytes);
    if (c->GetUnitValue()) {
      std::vector<double> calibration;
      if (framework::LoadSpectrumFromFile(calibration, c->GetUnitText(), 0)) {
        size_t n = std::min<size_t>(info.wPoints, calibration.size());
        DataPool().SetGroupData(c->nGroup, GROUPITEM_CALIB, calibration.data(), static_cast<int>(n * sizeof(double)));
      }
    }
    c->nCurrentFrame = -1;
    int previousCount = c->nFrameCount;
    c->nFrameCount = framework::GetMaxBlockCount(&info);
    setCorrectionMarks(c, info);
    if (type == kTypeSingle && c->pFrame) c->pFrame->MakeAutoFileName();
    framework::tagSOVMES_DEVICE_STATUS s{};
    s.hWnd = c->hWndKey;
    s.nGroup = c->nGroup;
    s.wType = type;
    s.nFrame = -1;
    s.nFrameCount = c->nFrameCount;
    s.wState = kStateStarted;
    if (f > 0) {
      s.nUnit = f;
      s.wRole = kRoleData;
      s.nPartner = g > 0 ? g : 0;
      m->AddStatus(&s);
    }
    if (g > 0) {
      s.nUnit = g;
      s.wRole = kRoleReference;
      s.nPartner = f > 0 ? f : 0;
      m->AddStatus(&s);
    }
    c->wMeasureState = type;
    if (c->pFrame) {
      c->pFrame->OnMeasureStart(type);
      if (previousCount > 0 && type == kTypeSingle && kinds != kKindsReference) c->pFrame->NextFileNumber();
    }
    (f <= 0 && g <= 0 ? fromFiles : started).push_back(c);
  }
  // A window whose spectra all come from files has them already: idle at once.
  for (CChromixControl* c : fromFiles) {
    c->wMeasureKinds = 0;
    EndFileRun(c);
  }
  std::vector<framework::tagSOVMES_DEVICE_STATUS> statuses = m->Statuses();
  if (statuses.empty()) return 0;
  std::vector<::tagSOVMES_MEASURE_ITEM> items(statuses.size());
  for (size_t i = 0; i < statuses.size(); ++i) framework::MakeMeasureItem(&items[i], &statuses[i]);
  int answer = HostCall(type == kTypeSingle ? OPMCMD_TYPE_SNAP : OPMCMD_TYPE_LIVE, items.data(),
                        static_cast<int>(items.size()), 0);
  if (answer != 0) {
    // Refused: nothing runs; the windows are idle again.
    m->ClearStatus();
    for (CChromixControl* c : started) {
      c->wMeasureKinds = 0;
      EndFileRun(c);
    }
    return 0;
  }
  return 1;
}

BOOL CChromixApp::StopMeasurement(int number, HWND key) {
  CChromixModule* m = ColourModule();
  if (!m || m->GetStatusCount() == 0) return 0;
  std::vector<CSovMesControl*> chosen;
  if (number == 0 && key == 0) chosen = Controls();
  else if (CSovMesControl* c = FindControl(number, key)) chosen.push_back(c);
  std::vector<::tagSOVMES_MEASURE_ITEM> items;
  auto add = [&](int unit) {
    framework::tagSOVMES_DEVICE_STATUS s{};
    ::tagSOVMES_MEASURE_ITEM item{};
    if (m->GetStatus(unit, &s) && framework::MakeMeasureItem(&item, &s)) items.push_back(item);
  };
  for (CSovMesControl* c : chosen) {
    int f = c->GetFirstUnit(), g = c->GetSecondUnit();
    if (f == g) g = 0;
    if (f > 0) add(f);
    if (g > 0) add(g);
  }
  HostCall(OPMCMD_TYPE_ABORT, items.data(), static_cast<int>(items.size()), 0);
  return 1;
}

int CChromixApp::ProcessMeasureFrame(int unit, int b) {
  CChromixModule* m = ColourModule();
  CChromixSettingParam* settings = Settings();
  framework::tagSOVMES_DEVICE_STATUS s{};
  if (!m || unit < 1 || !settings || !m->GetStatus(unit, &s)) return -1;
  const bool isRef = s.wRole == kRoleReference;
  auto* c = static_cast<CChromixControl*>(FindControl(0, s.hWnd));
  int hit = 0;
  if (b >= 0 && b >= s.nFrame && b < s.nFrameCount) {
    s.nFrame = b + 1;
    if (settings->bJudgement && s.wType == kTypeSingle) {
      int sign = 0;
      hit = Judge(&DataPool(), s.nGroup, b, isRef ? 1 : 0, unit, &settings->judge, &sign);
    }
  }
  s.wState = kStateInFrame;
  m->SetStatus(unit, &s);
  // The partner's frame: wait (yielding, no lock held) until it has caught up or is gone.
  for (int partner = s.nPartner; partner > 0;) {
    framework::tagSOVMES_DEVICE_STATUS p{};
    if (!m->GetStatus(partner, &p) || p.nFrame >= s.nFrame) break;
    std::this_thread::yield();
  }
  // A window without a reference unit takes its stored reference. A live run with a
  // reference unit keeps the reference that unit measures (its device writes that block
  // meanwhile).
  const bool storedReference =
      s.wType == kTypeLive ? s.nPartner <= 0 : (c && c->GetFirstUnit() == c->GetSecondUnit() && c->GetFirstUnit() > 0);
  if (!isRef && c && storedReference) {
    tagGROUPINFO info{};
    if (DataPool().GetGroupInformation(s.nGroup, &info))
      if (double* block = DataPool().GetBlockDataPtr(s.nGroup, b, BLOCKKIND_REFERENCE))
        c->CopyStoredReference(block, info.wPoints);
  }
  m->SetStatusState(unit, s.wType == kTypeLive ? kStateLiveDone : kStateStarted);
  // A single run's frame index beyond its blocks (the device's closing notice) has no data:
  // it is neither shown nor announced.
  const bool inGroup = s.wType != kTypeSingle || b < s.nFrameCount;
  if (b >= 0 && c && inGroup) {
    const uint32_t t = static_cast<uint32_t>(10 * std::max(0, s.nPartner > 0 ? GetParamExpoTime(s.nPartner) : 0));
    const uint32_t begin = platform::tickCount();
    // The frame becomes the window's current one once its results are written: a view that
    // draws the current frame meanwhile reads the previous one whole.
    auto* frame = Window(c->hWndKey);
    if (!frame) c->nCurrentFrame = b;
    if (frame) {
      const bool announce = s.nPartner > 0 || !isRef;
      if (s.wType == kTypeLive) {
        for (;;) {
          framework::tagSOVMES_DEVICE_STATUS p{};
          if (!m->GetStatus(s.nPartner, &p) || p.wState == kStateLiveDone ||
              (p.wState == kStateInFrame && platform::tickCount() - begin >= t))
            break;
          std::this_thread::yield();
        }
        c->wMeasureState = kTypeLive;
        frame->OnUnitFrame(b, unit, isRef);
        c->nCurrentFrame = b;
        if (announce && !frame->IsDrawing())
          frame->PostFrameReady(static_cast<WPARAM>(b), framework::UnitParam(isRef, unit));
        platform::sleepMs(30);
        m->SetStatusState(unit, kStateInFrame);
        for (;;) {
          framework::tagSOVMES_DEVICE_STATUS p{};
          if (!m->GetStatus(s.nPartner, &p) || p.wState == kStateInFrame) break;
          std::this_thread::yield();
        }
      } else {
        c->wMeasureState = s.wType;
        frame->OnUnitFrame(b, unit, isRef);
        c->nCurrentFrame = b;
        if (announce && !frame->IsDrawing())
          frame->PostFrameReady(static_cast<WPARAM>(b), framework::UnitParam(isRef, unit));
      }
    }
  }
  int result = 0;
  if (hit > 0) {
    int answer = NotifyEndPoint(hit, unit);
    if (answer != 0 && answer != 1) result = -1;
  }
  // The DAZU step of the set whose window shows the frame (Lumivolt).
  const int set = c ? DazuSetOfGroup(s.nGroup) : -1;
  if (profile_.dazu && dazu_ && dazu_->Count() > 0 && c) {
    if (set >= 0 && dazu_->IsMeasuring(set)) {
      tagGROUPINFO info{};
      double* block = DataPool().GetBlockDataPtr(s.nGroup, b, BLOCKKIND_SAMPLE);
      if (block && !settings->DivByCos && dazu_->Mode(set) == 2 && DataPool().GetGroupInformation(s.nGroup, &info)) {
        double factor = AngleCorrectionFactor(m_aCorrectAngles, m_aCorrectCoeffs, dazu_->StageAngle(set));
        // The window may be drawing the frame already: the block is rewritten whole under
        // the block lock.
        std::lock_guard<std::mutex> whole(platform::blockLock());
        for (int i = 0; i < info.wPoints; ++i) block[i] *= factor;
      }
      {
        std::lock_guard<std::mutex> guard(m_lockDAZU);
        dazuLockHeld = true;
        dazu_->ProcessStep(set);
        dazuLockHeld = false;
      }
      if (CColourWindow* w = Window(c->hWndKey); w && !w->IsDrawing()) w->PostDAZUUpdate(set);
    } else if (set >= 0 && dazu_->IsMonitoring(set)) {
      dazu_->UpdateMonitorValues(set);
      dazu_->ResetMonitorPoint(set);
      platform::sleepMs(100);
    }
    // The absorption dialog that waits (a modal one: at most one) may be any set's; the
    // spectrum it takes is the first window's.
    for (int i = 0; i < dazu_->Count(); ++i)
      if (dazu_->AbsorptionWaiting(i)) {
        dazu_->TakeSpectrum(i, s.nGroup, b);
        break;
      }
  }
  return result;
}

int CChromixApp::ProcessMeasureEnd(int unit, int count) {
  framework::MeasureEndSteps steps;
  steps.window = [this](CSovMesControl& c) -> framework::CSovMesWindow* { return Window(c.hWndKey); };
  steps.windowTaken = [](CSovMesControl& c, const tagGROUPINFO& info) {
    setCorrectionMarks(static_cast<CChromixControl*>(&c), info);
  };
  steps.copyReference = [](CSovMesControl& c, const double* block, int points) {
    static_cast<CChromixControl&>(c).SetStoredReference(block, static_cast<size_t>(points));
  };
  steps.wantsComparison = [this](CSovMesControl& c, framework::CSovMesWindow*) {
    // The PL/EL build compares every run, once, whatever the data bar says.
    CColourWindow* w = Window(c.hWndKey);
    return w && (profile_.plel || w->IsSendToComparison());
  };
  steps.addToComparison = [this](CSovMesControl& c, const tagGROUPINFO& info) {
    AddGroupToComparison(static_cast<CChromixControl*>(&c), 0, info.wSampleCount);
  };
  const int result = framework::ProcessUnitEnd(*this, unit, count, steps);
  // A DAZU run whose window stopped measuring before its last point (the host's Stop) stops
  // as well: its output goes off (the run's own end has cleared its measuring flag).
  if (profile_.dazu && dazu_) {
    CSovMesControl* c = FindControlByUnit(unit);
    const int set = c ? DazuSetOfGroup(c->nGroup) : -1;
    if (set >= 0 && dazu_->IsMeasuring(set)) {
      std::weak_ptr<IDazuSets> sets = dazu_;
      platform::postToUiThread([sets, set] {
        if (auto s = sets.lock(); s && s->IsMeasuring(set)) s->RunInterrupted(set);
      });
    }
  }
  return result;
}

}  // namespace orvex::colour
