// Probes of the sets' absorption dialogs, included once at the end of lumivolt_probe.cpp
// (they use its dialog(index)).
#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <map>
#include <memory>

namespace {

// The set's spectra with each frame's spectrum kept as it was before its correction was
// written over it, and the number of such writes per frame.
class RecordingFrames : public orvex::dazu::IDazuFrames {
 public:
  explicit RecordingFrames(orvex::dazu::IDazuFrames* inner) : inner_(inner) {}
  bool Spectrum(int frame, std::vector<double>& x, std::vector<double>& sample) override {
    return inner_->Spectrum(frame, x, sample);
  }
  bool WriteSample(int frame, const std::vector<double>& sample) override {
    std::vector<double> x, before;
    const bool had = inner_->Spectrum(frame, x, before);
    std::lock_guard<std::mutex> g(lock_);
    if (had && !before_.count(frame)) before_[frame] = std::move(before);
    ++writes_[frame];
    return inner_->WriteSample(frame, sample);
  }
  bool EvaluateColour(int frame, orvex::colour::tagCOLOR_RESULT* result) override {
    return inner_->EvaluateColour(frame, result);
  }
  bool Borrow(int frame, std::span<const double>& x, std::span<const double>& sample) override {
    return inner_->Borrow(frame, x, sample);
  }
  bool FrameTime(int frame, double* seconds) override { return inner_->FrameTime(frame, seconds); }
  int LatestFrame() override { return inner_->LatestFrame(); }
  int LastFrame() override { return inner_->LastFrame(); }
  bool CursorValues(int frame, double* cursor1, double* area) override {
    return inner_->CursorValues(frame, cursor1, area);
  }
  orvex::dazu::IDazuFrames* inner() const { return inner_; }
  void Clear() {
    std::lock_guard<std::mutex> g(lock_);
    before_.clear();
    writes_.clear();
  }
  // frame -1: the number of frames kept; otherwise the writes of the frame, its spectrum
  // before them into out.
  int Kept(int frame, std::vector<double>* out) {
    std::lock_guard<std::mutex> g(lock_);
    if (frame < 0) return static_cast<int>(before_.size());
    auto it = before_.find(frame);
    if (out) *out = it == before_.end() ? std::vector<double>() : it->second;
    auto w = writes_.find(frame);
    return w == writes_.end() ? 0 : w->second;
  }

 private:
  orvex::dazu::IDazuFrames* inner_;
  std::mutex lock_;
  std::map<int, std::vector<double>> before_;
  std::map<int, int> writes_;
};

std::map<int, std::unique_ptr<RecordingFrames>>& recorders() {
  static std::map<int, std::unique_ptr<RecordingFrames>> kept;
  return kept;
}

}  // namespace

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

// The set's frames recorded from now on (the set idle): each frame's spectrum as delivered,
// before the correction replaced it. 1, or 0 without the set.
ORVEX_EXPORT int LumivoltProbe_RecordFrames(int index) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d || !d->data().frames()) return 0;
  orvex::dazu::IDazuFrames* now = d->data().frames();
  auto& kept = recorders()[index];
  if (kept && now == kept.get()) {
    kept->Clear();
    return 1;
  }
  auto next = std::make_unique<RecordingFrames>(now);
  d->data().Bind(d->data().settings(), next.get());
  // The set of an earlier application may still point at the one replaced: it is kept.
  static std::vector<std::unique_ptr<RecordingFrames>> retired;
  if (kept) retired.push_back(std::move(kept));
  kept = std::move(next);
  return 1;
}

// Of the recorded frames of the set: frame -1 the number of frames kept; otherwise the
// number of corrections written over the frame, and its spectrum before them into out (up
// to max values). -1 without a recording.
ORVEX_EXPORT int LumivoltProbe_RecordedFrame(int index, int frame, double* out, int max, int* points) {
  auto it = recorders().find(index);
  if (it == recorders().end() || !it->second) return -1;
  std::vector<double> before;
  const int n = it->second->Kept(frame, &before);
  if (points) *points = static_cast<int>(before.size());
  for (int k = 0; out && k < max && k < static_cast<int>(before.size()); ++k) out[k] = before[static_cast<size_t>(k)];
  return n;
}

// A time series of the set at mA following the pattern file path, its members shown in the
// dialog's controls.
ORVEX_EXPORT int LumivoltProbe_UsePattern(int index, const char* path, double mA) {
  orvex::dazu::CIVILDlg* d = dialog(index);
  if (!d || !path) return 0;
  orvex::dazu::CDazuData& data = d->data();
  data.m_nMode = 0;
  data.m_nSourceMode = 0;
  data.m_nStartUnit = 1;
  data.m_dStartInput = mA;
  data.m_dAreaCm2 = 0.04;
  data.m_sPatternFile = path;
  data.m_bTimeBehavior = 1;
  data.m_bPatternFile = 1;
  d->ShowMembers();
  return 1;
}

}  // extern "C"
