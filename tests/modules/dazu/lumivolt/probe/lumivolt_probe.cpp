// Lumivolt as the host's tests load it: the module's own set-up (its application, ".OLE"
// codec, colour windows, comparison and DAZU sets) and probes through which the tests work
// a window's control dialog and read its data set.
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <string>

#include "modules/dazu/lumivolt/lumivolt.cpp"
#include "modules/colour/window/colour_frame.h"
#include "modules/dazu/results/civil_view.h"
#include "modules/dazu/results/grid_view.h"
#include "modules/dazu/results/led_graph_dlg.h"
#include "modules/dazu/results/led_item_texts.h"
#include "orvex/wintypes.h"

namespace {

orvex::dazu::CIVILDlg* dialog(int index) { return g_sets->Dialog(index); }

// A text into out (at most max bytes with its zero); its length.
int copyText(const std::string& text, char* out, int max) {
  if (out && max > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(max - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
  }
  return static_cast<int>(text.size());
}

}  // namespace

extern "C" {

// The number of sets ("sets") and the MultiMeasure setting; -1 for an index outside the
// sets below, and of set index: "measuring", "point", "sweepPoints", "outputOn",
// "sourceOpen", "stageReady", "fromFile", "visible", "multiMeasure", "mode", "monitoring",
// "outputLoop", "workerRunning", "controlsIdle".
ORVEX_EXPORT int LumivoltProbe_Int(int index, const char* name) {
  const std::string n = name ? name : "";
  if (n == "sets") return g_sets->Count();
  if (n == "MultiMeasure") return g_app.Settings() ? g_app.Settings()->MultiMeasure : -1;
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
  if (n == "multiMeasure") return data.m_bMultiMeasure;
  if (n == "mode") return data.m_nMode;
  if (n == "monitoring") return data.m_bMonitoring ? 1 : 0;
  if (n == "outputLoop") return data.m_bOutputLoop ? 1 : 0;
  if (n == "workerRunning") return d->instruments().WorkerRunning() ? 1 : 0;
  // Measure, Monitor and 3525 enabled, Monitor captioned "Monitor": the controls idle.
  if (n == "controlsIdle") {
    auto* monitor = orvex::framework::findControl<QPushButton>(d, 3540);
    QWidget* measure = d->GetDlgItem(3541);
    QWidget* w3525 = d->GetDlgItem(3525);
    return monitor && measure && w3525 && monitor->isEnabled() && measure->isEnabled() && w3525->isEnabled() &&
                   monitor->text() == "Monitor"
               ? 1
               : 0;
  }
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

// Sets a member of the set by name ("mode", "startInput", "endInput", "stepInput",
// "stepCount", "startUnit", "rotationUnit", "delayedStart", "multiMeasure", "multiCount", "sourceMode",
// "areaCm2", "monitorInput", "monitorUnit") or of the settings ("WaitTime", "CurrentAdd",
// "CurrentMeasure"), then shows the members in the dialog's
// controls; 0 for an unknown name.
ORVEX_EXPORT int LumivoltProbe_Set(int index, const char* name, double value) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d || !name) return 0;
  orvex::dazu::CDazuData& data = d->data();
  const std::string n = name;
  const int i = static_cast<int>(value);
  if (n == "mode") data.m_nMode = i;
  else if (n == "startInput") data.m_dStartInput = value;
  else if (n == "startUnit") data.m_nStartUnit = i;
  else if (n == "endInput") data.m_dEndInput = value;
  else if (n == "stepInput") data.m_dStepInput = value;
  else if (n == "stepCount") data.m_dStepCount = value;
  else if (n == "rotationUnit") data.m_nRotationUnit = i;
  else if (n == "delayedStart") data.m_bDelayedStart = i;
  else if (n == "multiMeasure") data.m_bMultiMeasure = i;
  else if (n == "multiCount") data.m_nMultiCount = i;
  else if (n == "sourceMode") data.m_nSourceMode = i;
  else if (n == "areaCm2") data.m_dAreaCm2 = value;
  else if (n == "monitorInput") data.m_dMonitorInput = value;
  else if (n == "monitorUnit") data.m_nMonitorUnit = i;
  else if (n == "WaitTime" && g_app.Settings()) g_app.Settings()->WaitTime = i;
  else if (n == "CurrentAdd" && g_app.Settings()) g_app.Settings()->CurrentAdd = i;
  else if (n == "CurrentMeasure" && g_app.Settings()) g_app.Settings()->CurrentMeasure = i;
  else return 0;
  d->ShowMembers();
  return 1;
}

// Of the set's result window: "open" (1 when it has one), "graph1Code", "polarSeries" (the
// polar plot's series), "remainShown" (the countdown window of the dialog shown); and
// actions as the window's user takes them: "add" (its Add Polar Plot, the window current;
// 1 when taken), "clear" (its Clear Polar Plot), "destroy" (the window destroyed other than
// by its dialog), "update" (the refresh a step gives).
ORVEX_EXPORT int LumivoltProbe_Result(int index, const char* name) {
  const std::string n = name ? name : "";
  orvex::dazu::CIVILFrm* f = g_results->Frame(index);
  orvex::dazu::CIVILView* v = g_results->View(index);
  if (n == "open") return f ? 1 : 0;
  if (n == "remainShown") {
    orvex::dazu::CIVILDlg* d = dialog(index);
    return d && d->remainDlg() && d->remainDlg()->isVisible() ? 1 : 0;
  }
  if (!f || !v) return -1;
  if (n == "graph1Code") return v->m_nGraph1Code;
  if (n == "polarSeries") return v->m_polar ? v->m_polar->seriesCount() : -1;
  if (n == "add") {
    g_results->m_nCurrentResult = index;
    return v->OnAddPolarPlot() ? 1 : 0;
  }
  if (n == "clear") {
    g_results->m_nCurrentResult = index;
    v->OnClearPolarPlot();
    return 1;
  }
  if (n == "update") {
    g_results->UpdateViews(index);
    return 1;
  }
  if (n == "destroy") {
    delete f;
    return 1;
  }
  return -99999;
}

// What graph (0-3) of the set's result window was given last: which 0 its x values, 1 and
// up its curves' y values; up to max values into out. The count, or -1 for none.
ORVEX_EXPORT int LumivoltProbe_Graph(int index, int graph, int which, double* out, int max) {
  orvex::dazu::CIVILView* v = g_results->View(index);
  if (!v || graph < 0 || graph > 3 || which < 0) return -1;
  const auto& lent = v->lent[static_cast<size_t>(graph)];
  if (which > 0 && static_cast<size_t>(which) > lent.y.size()) return -1;
  const std::vector<double>& values = which == 0 ? lent.x : lent.y[static_cast<size_t>(which - 1)];
  for (int k = 0; k < max && k < static_cast<int>(values.size()); ++k) out[k] = values[static_cast<size_t>(k)];
  return static_cast<int>(values.size());
}

// The number of curves of the set's result window's graph (0-3), -1 for none.
ORVEX_EXPORT int LumivoltProbe_GraphCurves(int index, int graph) {
  orvex::dazu::CIVILView* v = g_results->View(index);
  if (!v || graph < 0 || graph > 3) return -1;
  return static_cast<int>(v->lent[static_cast<size_t>(graph)].y.size());
}

// The text of the dialog's edit or combo box id, as the operator types it; 0 without one.
ORVEX_EXPORT int LumivoltProbe_SetText(int index, int id, const char* text) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d || !text) return 0;
  if (auto* e = orvex::framework::findControl<QLineEdit>(d, id)) {
    e->setText(QString::fromUtf8(text));
    return 1;
  }
  if (auto* c = orvex::framework::findControl<QComboBox>(d, id)) {
    const int at = c->findText(QString::fromUtf8(text));
    if (at < 0) return 0;
    c->setCurrentIndex(at);
    return 1;
  }
  return 0;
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

// The data bar of the set's colour window: the select button pressed first (0: none), the
// position shown (0: as it is), then the text of control id into buffer. 1, or 0 without the
// window, its bar or the control.
ORVEX_EXPORT int LumivoltProbe_DataBar(int index, int select, int position, int id, char* buffer, int size) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  auto* w = d ? dynamic_cast<orvex::colour::CColourFrameWindow*>(d->frame()) : nullptr;
  orvex::colour::CSovMesFrm* f = w ? w->Frame() : nullptr;
  orvex::framework::CSovBaseDataBar* bar = f ? f->DataBar() : nullptr;
  if (!bar || !bar->Control(id) || !buffer || size < 1) return 0;
  if (select) f->OnSelectCommand(static_cast<UINT>(select));
  if (position > 0) bar->SetPosition(position);
  std::snprintf(buffer, static_cast<size_t>(size), "%s", bar->ControlText(id).c_str());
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

// The set's result table: with row < 0 the row count (column 0 and up: the column count);
// else the text of the cell into out (at most size bytes with its terminator) and its
// length. -1 without a table.
ORVEX_EXPORT int LumivoltProbe_Table(int index, int row, int column, char* out, int size) {
  orvex::dazu::CIVILFrm* f = g_results->Frame(index);
  orvex::dazu::CIVILGridView* t = f ? f->table() : nullptr;
  if (!t || !t->m_pList) return -1;
  if (row < 0) return column < 0 ? t->m_pList->RowCount() : t->m_pList->ColumnCount();
  const std::string text = column < 0 ? t->m_pList->ColumnTitle(-column - 1) : t->m_pList->ItemText(row, column);
  if (out && size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
  }
  return static_cast<int>(text.size());
}

// The set's result window drawn into a PNG at width x height (page 0) or its printed page
// at that size (page 1). 1 when written.
ORVEX_EXPORT int LumivoltProbe_Picture(int index, int page, int width, int height, const char* path) {
  orvex::dazu::CIVILFrm* f = g_results->Frame(index);
  if (!f || !path) return 0;
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (page == 0) {
    f->resize(width, height);
    f->ResizePanes();
    QCoreApplication::processEvents();
    f->render(&image);
  } else {
    QPainter p(&image);
    if (!g_results->Print(index, &p, RECT{0, 0, width, height})) return 0;
  }
  return image.save(QString::fromUtf8(path)) ? 1 : 0;
}

// Changes the text of a cell of the set's result table as it is shown (1 when there is one).
ORVEX_EXPORT int LumivoltProbe_SetTableText(int index, int row, int col, const char* text) {
  orvex::dazu::CIVILFrm* f = g_results->Frame(index);
  orvex::dazu::CIVILGridView* t = f ? f->table() : nullptr;
  if (!t || !t->m_pList || !text) return 0;
  t->m_pList->SetItemText(row, col, text);
  return 1;
}

// The title (row < 0) or point row's cell of an LED item by item texts of their own over the
// set as it is now (English), into out; its length.
ORVEX_EXPORT int LumivoltProbe_ItemText(int index, int item, int row, char* out, int max) {
  orvex::dazu::CLedItemTexts texts;
  texts.SetLookup([](int i) { return g_results->Data(i); });
  if (!texts.SetDataIndex(index)) return -1;
  std::string text;
  if (row < 0) texts.FormatColumnTitle(item, text);
  else texts.FormatCellText(item, text, row);
  return copyText(text, out, max);
}

// The LED graph dialog of the set opened and closed with OK as its user does (the fields as
// the settings and the set give them); 1 when it ran.
ORVEX_EXPORT int LumivoltProbe_LedGraphOk(int index) {
  if (!dialog(index)) return 0;
  orvex::dazu::CLedGraphDlg dlg(*g_results, index, false);
  dlg.show();
  dlg.OnOK();
  return 1;
}

// The colour window of set index with its EL view (kind 0x1000) or light-distribution view
// (0x2000) shown: "list" the Analyze list's texts, a line each, or "info" the information
// box into text (when it fits size); "x" or "y" the values of line 0 drawn into values (at
// most max); "cursor" the point of the view's cursor; "item" the view shows the item
// code values[0]. The length, count, point or 1; -1 without the window or the view, or for
// another name.
ORVEX_EXPORT int LumivoltProbe_DazuView(int index, int kind, const char* what, char* text, int size, double* values,
                                        int max) {
  using namespace orvex::colour;
  if (index < 0 || index >= static_cast<int>(g_app.m_aGroupIds.size())) return -1;
  CSovMesFrm* frame = nullptr;
  for (orvex::framework::CSovMesControl* c : g_app.Controls())
    if (c->nGroup == g_app.m_aGroupIds[static_cast<size_t>(index)])
      if (auto* w = dynamic_cast<CColourFrameWindow*>(c->pFrame)) frame = w->Frame();
  if (!frame || (kind != kKindEl && kind != kKindLightDistribution)) return -1;
  const uint16_t k = static_cast<uint16_t>(kind);
  if (!frame->GetViewByKind(k)) frame->OnSelectCommand(k == kKindEl ? kSelectEl : kSelectAd);
  auto* v = dynamic_cast<CChromixView*>(frame->GetViewByKind(k));
  if (!v || !v->InfoBar()) return -1;
  const std::string n = what ? what : "";
  if (n == "cursor") return v->MarkedFrame();
  if (n == "item" && values && v->DazuData()) {
    (k == kKindEl ? v->DazuData()->m_nDazuItem : v->DazuData()->m_nAdItem) = static_cast<int>(values[0]);
    v->UpdateData(0);
    return 1;
  }
  if (n == "x" || n == "y") {
    const std::vector<std::vector<double>> lines = n == "x" ? v->DazuX() : v->DazuY();
    if (lines.empty()) return 0;
    for (size_t i = 0; values && i < lines[0].size() && static_cast<int>(i) < max; ++i) values[i] = lines[0][i];
    return static_cast<int>(lines[0].size());
  }
  std::string out;
  if (n == "list") {
    auto* list = qobject_cast<QComboBox*>(v->InfoBar()->Control(k == kKindEl ? 3561 : 3593));
    for (int i = 0; list && i < list->count(); ++i) out += list->itemText(i).toStdString() + "\n";
  } else if (n == "info") {
    auto* box = v->InfoBar()->findChild<QPlainTextEdit*>();
    out = box ? box->toPlainText().toStdString() : std::string();
  } else {
    return -1;
  }
  if (text && size > static_cast<int>(out.size())) std::memcpy(text, out.c_str(), out.size() + 1);
  return static_cast<int>(out.size());
}

// The time view of set index's colour window (opened when not shown): the cursor item
// code chosen in its list 1801 as its user chooses it (-1: as it is), then line 0's x and y
// (at most max each). The count of points; -1 without the window, the view or an entry of
// that code.
ORVEX_EXPORT int LumivoltProbe_TimeView(int index, int code, double* x, double* y, int max) {
  using namespace orvex::colour;
  orvex::dazu::CIVILDlg* d = dialog(index);
  auto* w = d ? dynamic_cast<CColourFrameWindow*>(d->frame()) : nullptr;
  CSovMesFrm* f = w ? w->Frame() : nullptr;
  if (!f) return -1;
  if (!f->GetViewByKind(0x100)) f->ToggleTimeView();
  auto* t = dynamic_cast<CChromixView*>(f->GetViewByKind(0x100));
  if (!t || !t->InfoBar() || !t->ViewData()) return -1;
  if (code >= 0) {
    auto* list = qobject_cast<QComboBox*>(t->InfoBar()->Control(1801));
    const int at = list ? list->findData(code) : -1;
    if (at < 0) return -1;
    list->setCurrentIndex(at);
    emit list->activated(at);
  }
  const orvex::framework::CGrpLineData* l = t->ViewData()->GetLine(0);
  if (!l) return 0;
  for (size_t i = 0; i < l->y.size() && static_cast<int>(i) < max; ++i) {
    if (x) x[i] = l->x[i];
    if (y) y[i] = l->y[i];
  }
  return static_cast<int>(l->y.size());
}

// Clicks the button id of set index's colour window's data bar: 1, or 0 without it.
ORVEX_EXPORT int LumivoltProbe_BarClick(int index, int id) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  auto* w = d ? dynamic_cast<orvex::colour::CColourFrameWindow*>(d->frame()) : nullptr;
  orvex::colour::CSovMesFrm* f = w ? w->Frame() : nullptr;
  orvex::framework::CSovBaseDataBar* bar = f ? f->DataBar() : nullptr;
  auto* b = bar ? qobject_cast<QPushButton*>(bar->Control(id)) : nullptr;
  if (!b) return 0;
  b->click();
  return 1;
}

// The comparison's data group, -1 without the comparison.
ORVEX_EXPORT int LumivoltProbe_ComparisonGroup() {
  return g_app.ColourModule() ? g_app.ColourModule()->ComparisonGroup() : -1;
}

// Gives set index's colour window the command id as its menu or tool bar does (2019: its
// Print): 1, or 0 without the window.
ORVEX_EXPORT int LumivoltProbe_FrameCommand(int index, int id) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  auto* w = d ? dynamic_cast<orvex::colour::CColourFrameWindow*>(d->frame()) : nullptr;
  orvex::colour::CSovMesFrm* f = w ? w->Frame() : nullptr;
  if (!f) return 0;
  f->OnCommand(static_cast<UINT>(id));
  return 1;
}

}  // extern "C"

#include "absorption_probe.h"
#include "standard_led_probe.h"
