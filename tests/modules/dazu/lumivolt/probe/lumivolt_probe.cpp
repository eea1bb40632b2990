// Lumivolt as the host's tests load it: the module's own set-up (its application, ".OLE"
// codec, colour windows, comparison and DAZU sets) and probes through which the tests work
// a window's control dialog and read its data set.
#include <QPushButton>
#include <cstring>
#include <string>

#include "modules/dazu/lumivolt/lumivolt.cpp"
#include "orvex/wintypes.h"

namespace {

orvex::dazu::CIVILDlg* dialog(int index) { return g_sets->Dialog(index); }

}  // namespace

extern "C" {

// The number of sets (-1 for an index outside them below), and of set index:
// "measuring", "point", "sweepPoints", "outputOn", "sourceOpen", "stageReady", "fromFile",
// "visible".
ORVEX_EXPORT int LumivoltProbe_Int(int index, const char* name) {
  const std::string n = name ? name : "";
  if (n == "sets") return g_sets->Count();
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d) return -1;
  const orvex::dazu::CDazuData& data = d->data();
  if (n == "measuring") return data.m_bMeasuring ? 1 : 0;
  if (n == "point") return data.m_nPoint;
  if (n == "sweepPoints") return data.m_nSweepPoints;
  if (n == "outputOn") return data.m_bOutputOn ? 1 : 0;
  if (n == "sourceOpen") return data.m_bSourceOpen ? 1 : 0;
  if (n == "stageReady") return data.m_bStageReady ? 1 : 0;
  if (n == "fromFile") return data.m_bFromFile ? 1 : 0;
  if (n == "visible") return d->isVisible() ? 1 : 0;
  return -99999;
}

// A current sweep of the set in mode (0 luminous, 1 EQE) from start to end mA on 0.04 cm2,
// Linear by step mA (method 0) or Log in step points (method 1), its members shown in the
// dialog's controls.
ORVEX_EXPORT int LumivoltProbe_PrepareSweep(int index, int mode, int method, double start, double end, double step) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d) return 0;
  orvex::dazu::CDazuData& data = d->data();
  data.m_nMode = mode;
  data.m_nSourceMode = 0;
  data.m_nStepMethod = method;
  data.m_nStartUnit = data.m_nEndUnit = data.m_nStepUnit = 1;
  data.m_dStartInput = start;
  data.m_dEndInput = end;
  data.m_dStepInput = step;
  data.m_dStepCount = step;
  data.m_dAreaCm2 = 0.04;
  data.m_nInterval = 0;
  data.m_bTimeBehavior = 0;
  d->ShowMembers();
  return 1;
}

// Clicks the dialog's button id (3541: Measure, or Stop while the set measures).
ORVEX_EXPORT int LumivoltProbe_Click(int index, int id) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d) return 0;
  auto* b = orvex::framework::findControl<QPushButton>(d, id);
  if (!b || !b->isEnabled()) return 0;
  b->click();
  return 1;
}

// The file members of the set as a snapshot (null for none); valid until the next call.
ORVEX_EXPORT const orvex::colour::CDazuDataSet* LumivoltProbe_DataSet(int index) {
  static orvex::colour::CDazuDataSet kept;
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d) return nullptr;
  kept = d->data().Snapshot();
  return &kept;
}

// The set's own quantities of point i recomputed from its frame as the run's step does:
// out[0] luminance, out[1] the window integral, out[2] the EQE of that luminance
// (coefficient 1), out[3] and out[4] the chromaticity x and y of the frame's colour. 0 when
// the frame has no spectrum.
ORVEX_EXPORT int LumivoltProbe_FrameQuantities(int index, int frame, double* out) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d || !out) return 0;
  orvex::dazu::CDazuData& data = d->data();
  std::lock_guard<std::mutex> g(data.lock());
  orvex::colour::tagCOLOR_RESULT r{};
  orvex::dazu::CDazuData::FrameQuantities q;
  data.PrepareColourRequest(&r);
  const orvex::colour::CChromixSettingParam* s = data.settings();
  const double cMode = data.m_nMode == 0 && s && s->ModelNo == 0 ? data.m_dEqeCoef : 1.0;
  if (!data.CalcFrameQuantities(frame, 0.0, cMode, &r, &q)) return 0;
  out[0] = q.luminance;
  out[1] = q.integral;
  out[2] = data.CalcEQE(q.luminance, frame, 1.0);
  out[3] = r.x;
  out[4] = r.y;
  return 1;
}

}  // extern "C"
