/*
 * Moves the sweep inputs between the data set and the settings record, where each measurement mode
 * from 0 to 3 has one slot of remembered values and DAZUSource[mode] holds the source kind they
 * belong to. SelectSourceKind loads the slot or clears the inputs but leaves DAZUSource alone, and
 * StoreSweepControl writes single values back while the kinds agree. Only StoreSweepToSettings
 * changes DAZUSource. Until that call, choosing the remembered kind again brings its values back.
 */
#include "source_memory.h"

#include <cmath>

#include "platform/cnumber.h"

namespace orvex::dazu {

using colour::CChromixSettingParam;

namespace {

// The range test comes first because the mode is used as the index into DAZUSource.
bool sameKind(const CDazuData& d, const CChromixSettingParam& s) {
  return d.m_nMode >= 0 && d.m_nMode <= 3 && d.m_nSourceMode == s.DAZUSource[static_cast<size_t>(d.m_nMode)];
}

void clearValues(CDazuData& d) {
  d.m_dStartInput = d.m_dEndInput = d.m_dStepInput = d.m_dMonitorInput = 0;
  d.m_nStartUnit = d.m_nEndUnit = d.m_nStepUnit = d.m_nMonitorUnit = 0;
  d.m_nStepMethod = 0;
  d.m_sLogStep.assign(1, '0');
  d.m_dStepCount = 0;
}

}  // namespace

void SelectSourceKind(CDazuData& d, CChromixSettingParam& s, int kind) {
  d.m_nSourceMode = kind;
  // The new kind is recorded even when one of these flags is set; only the values on the controls
  // are then left as they are.
  if (d.m_bInitPending || d.m_bFromFile) return;
  const int mode = d.m_nMode;
  if (mode < 0 || mode > 3) return;
  if (!sameKind(d, s)) {
    // Mode 3 has a start level, a monitor level and a pulse but no end or step, so the sweep
    // fields are left untouched.
    if (mode == 3) {
      d.m_dStartInput = d.m_dMonitorInput = d.m_dPulseValue = 0;
      d.m_nStartUnit = d.m_nMonitorUnit = d.m_nPulseUnit = 0;
      return;
    }
    clearValues(d);
    return;
  }
  switch (mode) {
    case 0:
    case 1: {
      const size_t m = static_cast<size_t>(mode);
      d.m_dStartInput = s.StartIv[m];
      d.m_dEndInput = s.EndIv[m];
      d.m_nStartUnit = s.StartUnit[m];
      d.m_nEndUnit = s.EndUnit[m];
      d.m_dStepInput = s.StepInterval[m];
      d.m_nStepUnit = s.StepUnit[m];
      d.m_nStepMethod = s.StepMethod[m];
      // Text and number must show the same count: a LogNum0 of 21 gives "21" and 21. Mode 2 keeps
      // a fractional value, so 2.5 reads "2.50".
      d.m_sLogStep = platform::strformatC("%d", mode == 0 ? s.LogNum0 : s.LogNum1);
      d.m_dStepCount = mode == 0 ? s.LogNum0 : s.LogNum1;
      d.m_dMonitorInput = s.IvMonitor[m];
      d.m_nMonitorUnit = s.MonitorUnit[m];
      break;
    }
    case 2:
      d.m_dStartInput = s.StartIv[2];
      d.m_dEndInput = s.EndIv[2];
      d.m_dStepInput = s.StepInterval[2];
      d.m_sLogStep = platform::strformatC("%.2f", s.LogNum2);
      d.m_dStepCount = s.LogNum2;
      d.m_nRotationUnit = s.RotationIvUnit;
      d.m_dMonitorInput = s.IvMonitor[2];
      d.m_nMonitorUnit = s.MonitorUnit[2];
      // StoreSweepControl keeps no start, end or step unit and no step method for mode 2, so zeros
      // replace what another mode left in these fields.
      d.m_nStartUnit = d.m_nEndUnit = d.m_nStepUnit = 0;
      d.m_nStepMethod = 0;
      break;
    case 3:
      d.m_dStartInput = s.StartIv[3];
      d.m_nStartUnit = s.StartUnit[3];
      d.m_dMonitorInput = s.IvMonitor[3];
      d.m_nMonitorUnit = s.MonitorUnit[3];
      d.m_dPulseValue = s.PulseIv;
      d.m_nPulseUnit = s.PulseUnit;
      break;
  }
}

void StoreSweepControl(CDazuData& d, CChromixSettingParam& s, int control) {
  const int mode = d.m_nMode;
  if (mode < 0 || mode > 3) return;
  const size_t m = static_cast<size_t>(mode);
  if (control == kCtlRotationUnit) {
    // There is one rotation unit, not one per mode, so it is matched against mode 2's source
    // whichever mode is active.
    if (d.m_nSourceMode == s.DAZUSource[2]) s.RotationIvUnit = d.m_nRotationUnit;
    return;
  }
  if (!sameKind(d, s)) return;
  switch (control) {
    case kCtlStartLevel: s.StartIv[m] = d.m_dStartInput; break;
    case kCtlEndLevel:
      if (mode < 3) s.EndIv[m] = d.m_dEndInput;
      break;
    case kCtlStep:
      if (mode < 3) s.StepInterval[m] = d.m_dStepInput;
      break;
    case kCtlPoints:
      // The cast drops the fraction, so 10.9 is remembered as 10; mode 2 keeps it.
      if (mode == 0) s.LogNum0 = static_cast<int32_t>(d.m_dStepCount);
      else if (mode == 1) s.LogNum1 = static_cast<int32_t>(d.m_dStepCount);
      else if (mode == 2) s.LogNum2 = d.m_dStepCount;
      break;
    case kCtlMonitorLevel: s.IvMonitor[m] = d.m_dMonitorInput; break;
    case kCtlMonitorUnit: s.MonitorUnit[m] = d.m_nMonitorUnit; break;
    case kCtlStartUnit:
      if (mode != 2) s.StartUnit[m] = d.m_nStartUnit;
      break;
    case kCtlEndUnit:
      if (mode < 2) s.EndUnit[m] = d.m_nEndUnit;
      break;
    case kCtlStepUnit:
      if (mode < 2) s.StepUnit[m] = d.m_nStepUnit;
      break;
    case kCtlStepMethod:
      if (mode < 2) s.StepMethod[m] = d.m_nStepMethod;
      break;
    case kCtlPulseValue:
      if (mode == 3) s.PulseIv = d.m_dPulseValue;
      break;
    default: break;
  }
}

void StoreSweepToSettings(CDazuData& d, CChromixSettingParam& s) {
  for (int c : {kCtlEndLevel, kCtlEndUnit, kCtlPoints, kCtlRotationUnit, kCtlStartLevel, kCtlStartUnit, kCtlStep,
                kCtlStepUnit})
    StoreSweepControl(d, s, c);
  const int mode = d.m_nMode;
  if (mode == 0) s.StepMethod[0] = d.m_nStepMethod;
  if (mode == 1) s.StepMethod[1] = d.m_nStepMethod;
  s.DeviceArea = d.m_dAreaCm2;
  s.Temperature = d.m_sTemperature;
  s.TimePattern = d.m_bPatternFile;
  s.TimeOnoff = d.m_bTimeBehavior;
  s.MeasureMenu = d.m_nMode;
  s.MeasureDelay = d.m_nInterval;
  s.Condition = d.m_nCondition;
  s.ManualCurrent = d.m_sManualCurrent;
  s.ManualCurrentUnit = d.m_nManualCurrentUnit;
  s.ManualVoltage = d.m_sManualVoltage;
  s.ManualVoltageUnit = d.m_nManualVoltageUnit;
  s.DelayedStart = d.m_bDelayedStart;
  // The source kind was changed, so kind and values are written together. With DAZUSource[1] at 0
  // and kind 1 selected in mode 1, the loop above stored none of that mode's levels; here
  // DAZUSource[1] becomes 1 and StartIv[1] the typed start. Writing the kind alone would make
  // SelectSourceKind load the old kind's values for the new one.
  if (mode >= 0 && mode <= 3 && d.m_nSourceMode != s.DAZUSource[static_cast<size_t>(mode)]) {
    const size_t m = static_cast<size_t>(mode);
    s.DAZUSource[m] = d.m_nSourceMode;
    s.StartIv[m] = d.m_dStartInput;
    if (mode == 3) {
      s.StartUnit[3] = d.m_nStartUnit;
    } else {
      s.EndIv[m] = d.m_dEndInput;
      s.StepInterval[m] = d.m_dStepInput;
      if (mode < 2) {
        s.StartUnit[m] = d.m_nStartUnit;
        s.EndUnit[m] = d.m_nEndUnit;
        s.StepUnit[m] = d.m_nStepUnit;
        s.StepMethod[m] = d.m_nStepMethod;
        if (mode == 0) s.LogNum0 = static_cast<int32_t>(d.m_dStepCount);
        else s.LogNum1 = static_cast<int32_t>(d.m_dStepCount);
      } else {
        s.LogNum2 = d.m_dStepCount;
        s.RotationIvUnit = d.m_nRotationUnit;
      }
      s.MonitorUnit[m] = d.m_nMonitorUnit;
      s.IvMonitor[m] = d.m_dMonitorInput;
    }
  }
  if (mode == 1 || mode == 3) {
    s.MultiMeasure = d.m_bMultiMeasure;
    s.MeasureTime = d.m_nMultiCount;
  }
  // By now DAZUSource[3] equals the selection in either case, so the pulse and monitor values need
  // no further test.
  if (mode == 3) {
    s.PulseIv = d.m_dPulseValue;
    s.PulseUnit = d.m_nPulseUnit;
    s.MonitorUnit[3] = d.m_nMonitorUnit;
    s.IvMonitor[3] = d.m_dMonitorInput;
  }
  s.MesTotal = d.m_nMeasureTotal;
  s.PatternFile = d.m_sPatternFile;
}

}  // namespace orvex::dazu
