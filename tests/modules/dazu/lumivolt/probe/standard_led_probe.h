// Probes of the standard-LED dialogs a set's "Cal" button opens, included once at the end of
// lumivolt_probe.cpp (they use its dialog(index)). The dialog runs modally: the tests call
// these from work posted to the interface thread while it is open.
#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <cmath>
#include <cstring>

#include "modules/dazu/dialogs/led_calc.h"

namespace {

// The visible standard dialog of any set; null without one.
orvex::dazu::CStandardLedDlg* openStandardDialog() {
  for (int i = 0; i < g_sets->Count(); ++i)
    if (orvex::dazu::CIVILDlg* d = dialog(i))
      for (auto* s : d->findChildren<orvex::dazu::CStandardLedDlg*>())
        if (s->isVisible()) return s;
  return nullptr;
}

}  // namespace

extern "C" {

// Of the open standard dialog: "open" (1 or 0), "watt" (1 for "Standard Watt"), "entries",
// "selection", "shown" ("Standard"'s value shown), "notified" (1 when set index's dialog
// sends its spectra to it, as window slot 0 or 1 of that set). -1 without a dialog.
ORVEX_EXPORT int LumivoltProbe_StandardInt(int index, const char* name) {
  const std::string n = name ? name : "";
  orvex::dazu::CStandardLedDlg* s = openStandardDialog();
  if (n == "open") return s ? 1 : 0;
  if (n == "notifiedAny") {
    orvex::dazu::CIVILDlg* d = dialog(index);
    return d && (d->standardLedWindows[0] || d->standardLedWindows[1]) ? 1 : 0;
  }
  if (!s) return -1;
  auto* calc = dynamic_cast<orvex::dazu::CLEDCalc*>(s);
  if (n == "watt") return calc ? 0 : 1;
  if (n == "entries") return static_cast<int>(s->names().size());
  if (n == "selection") return s->selection();
  if (n == "shown") return calc && calc->valueShown() ? 1 : 0;
  if (n == "notified") {
    orvex::dazu::CIVILDlg* d = dialog(index);
    return d && d->standardLedWindows[calc ? 0 : 1] == s->handle() ? 1 : 0;
  }
  return -99999;
}

// The open standard dialog's live value text into out (max bytes with its end); its length,
// -1 without a dialog.
ORVEX_EXPORT int LumivoltProbe_StandardText(char* out, int max) {
  orvex::dazu::CStandardLedDlg* s = openStandardDialog();
  if (!s) return -1;
  const std::string& t = s->valueText();
  if (out && max > 0) {
    const size_t n = std::min(t.size(), static_cast<size_t>(max - 1));
    std::memcpy(out, t.data(), n);
    out[n] = 0;
  }
  return static_cast<int>(t.size());
}

// An action on the open standard dialog as its user takes it: "select" (list entry arg),
// "set", "save", "cancel", "showValue" (Shift+0), "clock" (Saves write 2011/04/05 09:07).
// 1 when taken.
ORVEX_EXPORT int LumivoltProbe_StandardDo(const char* action, int arg) {
  orvex::dazu::CStandardLedDlg* s = openStandardDialog();
  if (!s || !action) return 0;
  const std::string a = action;
  auto click = [&](int id) {
    auto* b = orvex::framework::findControl<QAbstractButton>(s, id);
    if (!b || !b->isEnabled()) return 0;
    b->click();
    return 1;
  };
  if (a == "select") {
    auto* list = orvex::framework::findControl<QComboBox>(s, 3677);
    if (!list || arg < 0 || arg >= list->count()) return 0;
    list->setCurrentIndex(arg);
    emit list->activated(arg);
    return 1;
  }
  if (a == "set") return click(3682);
  if (a == "save") return click(orvex::framework::IDC_OK);
  if (a == "cancel") return click(orvex::framework::IDC_CANCEL);
  if (a == "showValue") {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_ParenRight, Qt::ShiftModifier, QStringLiteral(")"));
    QCoreApplication::sendEvent(s, &press);
    return 1;
  }
  if (a == "clock") {
    s->localNow = [] {
      std::tm when{};
      when.tm_year = 111, when.tm_mon = 3, when.tm_mday = 5, when.tm_hour = 9, when.tm_min = 7;
      return when;
    };
    return 1;
  }
  return 0;
}

// The set's latest frame as the standard dialogs read it, all under the set's lock: its x
// axis and spectrum (up to max values each into x and y), and out[0] the luminous value of
// point 0 (NaN without one), out[1] the set's standard coefficient, out[2] the radiant sum
// of the watt window, out[3] the frame, out[4] 1 while the set monitors, out[5] the set's
// luminous value of the frame without a coefficient (-1 when it cannot). The point count,
// -1 without a spectrum.
ORVEX_EXPORT int LumivoltProbe_StandardFrame(int index, double* x, double* y, int max, double* out) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d || !out) return -1;
  orvex::dazu::CDazuData& data = d->data();
  std::lock_guard<std::mutex> g(data.lock());
  orvex::dazu::IDazuFrames* frames = data.frames();
  const int frame = frames ? frames->LatestFrame() : -1;
  std::vector<double> fx, fy;
  if (!frames || !frames->Spectrum(frame, fx, fy)) return -1;
  const auto& lum = data.S(orvex::colour::kSeriesLuminous);
  out[0] = lum.empty() ? NAN : lum[0];
  out[1] = data.m_dStandardCoeff;
  out[2] = data.IntegrateWattWindow();
  out[3] = frame;
  out[4] = data.m_bMonitoring ? 1 : 0;
  orvex::colour::tagCOLOR_RESULT r{};
  double R = -1;
  if (!data.PrepareColourRequest(&r) || !data.CalcLuminance(&R, &r)) R = -1;
  out[5] = R;
  for (int k = 0; k < max && k < static_cast<int>(fx.size()) && k < static_cast<int>(fy.size()); ++k) {
    x[k] = fx[static_cast<size_t>(k)];
    y[k] = fy[static_cast<size_t>(k)];
  }
  return static_cast<int>(std::min(fx.size(), fy.size()));
}

// The set's monitor level in mA.
ORVEX_EXPORT int LumivoltProbe_MonitorLevel(int index, double mA) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d) return 0;
  d->data().m_dMonitorInput = mA;
  d->data().m_nMonitorUnit = 1;
  d->ShowMembers();
  return 1;
}

// The text of a control of the set's dialog (a label or an edit) into out; its length, -1
// without it.
ORVEX_EXPORT int LumivoltProbe_ControlText(int index, int id, char* out, int max) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d) return -1;
  QString t;
  if (auto* l = orvex::framework::findControl<QLabel>(d, id)) t = l->text();
  else if (auto* e = orvex::framework::findControl<QLineEdit>(d, id)) t = e->text();
  else return -1;
  const std::string s = t.toStdString();
  if (out && max > 0) {
    const size_t n = std::min(s.size(), static_cast<size_t>(max - 1));
    std::memcpy(out, s.data(), n);
    out[n] = 0;
  }
  return static_cast<int>(s.size());
}

}  // extern "C"
