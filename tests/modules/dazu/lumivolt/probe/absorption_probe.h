// Probes of the sets' absorption dialogs, included once at the end of lumivolt_probe.cpp
// (they use its dialog(index)).
#pragma once

#include <QAbstractButton>
#include <QLineEdit>

extern "C" {

// Shows the set's absorption dialog without waiting for it (1), as its button opens it.
ORVEX_EXPORT int LumivoltProbe_AbsorptionShow(int index) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d) return 0;
  d->absorption().m_nWindow = index;
  d->absorption().show();
  return 1;
}

// Clicks a button of the set's absorption dialog: 1 when it was there and enabled.
ORVEX_EXPORT int LumivoltProbe_AbsorptionClick(int index, int id) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  auto* b = d ? orvex::framework::findControl<QAbstractButton>(&d->absorption(), id) : nullptr;
  if (!b || !b->isEnabled()) return 0;
  b->click();
  return 1;
}

// Types text into an edit of the set's absorption dialog.
ORVEX_EXPORT int LumivoltProbe_AbsorptionType(int index, int id, const char* text) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  auto* e = d ? orvex::framework::findControl<QLineEdit>(&d->absorption(), id) : nullptr;
  if (!e || !text) return 0;
  e->setText(QString::fromUtf8(text));
  return 1;
}

// Of the set's absorption dialog: "pending", "visible", "apply", "firstMeasuring" (the
// first window's control measures).
ORVEX_EXPORT int LumivoltProbe_AbsorptionInt(int index, const char* name) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d || !name) return -99999;
  orvex::dazu::CIVILAbsorption& a = d->absorption();
  const std::string n = name;
  if (n == "pending") return a.m_nPending.load();
  if (n == "visible") return a.isVisible() ? 1 : 0;
  if (n == "apply") return a.m_bApply;
  if (n == "firstMeasuring") return a.host() && a.host()->FirstWindowMeasuring() ? 1 : 0;
  return -99999;
}

// An array of the set's absorption dialog ("ref", "refX", "sample", "sampleX", "correction",
// "fileRef", "fileSample") or the set's own copy of the correction ("set"): up to max values
// into out; the count, -1 for an unknown name.
ORVEX_EXPORT int LumivoltProbe_AbsorptionArray(int index, const char* name, double* out, int max) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d || !name) return -1;
  orvex::dazu::CIVILAbsorption& a = d->absorption();
  const std::string n = name;
  std::vector<double> values;
  if (n == "set") {
    std::lock_guard<std::mutex> g(d->data().lock());
    values = d->data().m_aCorrection;
  } else {
    std::lock_guard<std::mutex> g(a.lock());
    if (n == "ref") values = a.m_aRef;
    else if (n == "refX") values = a.m_aRefX;
    else if (n == "sample") values = a.m_aSample;
    else if (n == "sampleX") values = a.m_aSampleX;
    else if (n == "correction") values = a.m_aCorrection;
    else if (n == "fileRef") values = a.m_aFileRef;
    else if (n == "fileSample") values = a.m_aFileSample;
    else return -1;
  }
  for (int k = 0; out && k < max && k < static_cast<int>(values.size()); ++k) out[k] = values[static_cast<size_t>(k)];
  return static_cast<int>(values.size());
}

}  // extern "C"
