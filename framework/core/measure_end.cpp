#include "framework/core/measure_end.h"

#include <vector>

#include "framework/core/sovbaseapp.h"

namespace orvex::framework {

int ProcessUnitEnd(CSovBaseApp& app, int unit, int count, const MeasureEndSteps& steps) {
  CSovMesModule* m = app.Module();
  if (!m || unit < 1) return -1;
  tagSOVMES_DEVICE_STATUS s{};
  if (!m->GetStatus(unit, &s)) return 0;
  CSovMesSettingParam* settings = m->pSetting.get();
  if (!settings) return -1;
  const bool isRef = s.wRole == kRoleReference;
  CSovMesControl* c = app.FindControl(0, s.hWnd);
  if (!c) c = app.FindControlByUnit(unit);
  // The run's type and kinds as they are while this unit still holds its status: once the
  // window's last status is gone, the window may put its control back to idle (on its
  // partner's end message) before this end has saved the run.
  const uint16_t type = c ? c->wMeasureState.load() : uint16_t{0};
  const uint16_t kinds = c ? c->wMeasureKinds.load() : uint16_t{0};
  if (!m->RemoveStatus(unit)) return 0;
  if (!c) return 0;
  // Of two partnered units the sample unit's end writes the window's texts and marks, so
  // two workers never write them at once.
  const bool ownsWindow = s.wRole == kRoleData || s.nPartner <= 0;
  tagGROUPINFO info{};
  app.DataPool().GetGroupInformation(c->nGroup, &info);
  if (ownsWindow) {
    std::vector<char> text(16384, '\0');
    app.HostCall(OPMCMD_IMAGE_PARAMETERS, text.data(), static_cast<int>(text.size()), c->GetFirstUnit());
    text.back() = '\0';
    c->strInformation = text.data();
    c->nCurrentFrame = 0;
    c->nFrameCount = GetMaxBlockCount(&info);
    if (steps.windowTaken) steps.windowTaken(*c, info);
  }
  // The reference unit's first frame is the window's stored reference from now on.
  if (isRef && steps.copyReference)
    if (const double* block = app.DataPool().GetBlockDataPtr(c->nGroup, 0, BLOCKKIND_REFERENCE))
      steps.copyReference(*c, block, info.wPoints);
  // The window's run is complete at the sample unit's end: only then is it compared and saved.
  const bool sampleEnd = s.wRole == kRoleData;
  CSovMesWindow* frame = steps.window ? steps.window(*c) : c->pFrame;
  // The comparison and the auto-save come before the end message: once the window has
  // handled it, it is idle and may be closed, control and all.
  if (frame && sampleEnd && steps.wantsComparison && steps.wantsComparison(*c, frame)) {
    if (steps.addToComparison) steps.addToComparison(*c, info);
    else app.AddToComparison(c, 0);
  }
  if (sampleEnd && type == kTypeSingle && (kinds & kKindsData) && settings->bAutoSave)
    app.SaveDataFile(c->nNumber, c->hWndKey);
  if (frame) {
    frame->PostMeasureEnd(static_cast<WPARAM>(count), UnitParam(isRef, unit));
  } else {
    c->wMeasureState = 0;
    c->wMeasureKinds = 0;
  }
  return 0;
}

}  // namespace orvex::framework
