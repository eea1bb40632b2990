/*
 * Keeps one entry per measurement window in a vector: a control dialog with its data, and a reader
 * for that window's spectra in the data pool. CreateSet wires a new dialog to its hosts and
 * openers; later calls arrive by index and pass through a lookup that gives null for a closed set,
 * which they answer with 0, false or an empty value. A run acts on the application through the run
 * host, which moves window work to the UI thread. Data shared between the run and the views is
 * guarded by the data's own lock. Sets are created in index order, and closing one keeps its slot
 * so that the other indices stay valid.
 */
#include "dazu_sets.h"

#include <QPainter>
#include <algorithm>
#include <QPointer>
#include <QWidget>

#include "framework/numeric/cursor_analysis.h"
#include "modules/colour/common/colour_view.h"
#include "orvex/datapool.h"
#include "platform/blocks.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::dazu {

using colour::CDazuDataSet;

namespace {

// A set's run as its window's framework measurement: the window's first unit, its key.
class CWindowRunHost : public IDazuRunHost {
 public:
  // The dialog is handed this host in CreateSet, hence the plain reference back to it.
  CWindowRunHost(colour::CChromixApp& app, CIVILDlg& dialog) : app_(app), dialog_(dialog) {}
  void SetExposure(int ms) override { app_.SetParamExpoTime(unit(), ms); }
  void SetShutter(int open) override { app_.SetParamShutter(unit(), open); }
  int SetCount(int points) override { return app_.SetParamCount(unit(), points); }
  int CheckInterval() override { return app_.CheckParamInterval(unit(), 1); }
  void SetInterval(int seconds) override { app_.SetParamInterval(unit(), seconds); }
  int StartMeasurement() override {
    // Without a frame there is no window handle to measure on; 0 tells the run that nothing was
    // started.
    const HWND k = key();
    if (!k) return 0;
    app_.StopMeasurement(0, k);
    const int started = app_.StartMeasurement(0, k, 0xFFFF, 1);
    // A refused start unchecks the frame's button 2101, so that it does not show a measurement
    // that is not running.
    if (!started && dialog_.frame()) dialog_.frame()->CheckMeasureButton(2101, 0);
    return started;
  }
  // Same sequence as StartMeasurement, but with 2 as the last argument, and a failure leaves the
  // buttons alone; ReleaseMonitorButton unchecks 2103 separately.
  int StartLiveMeasurement() override {
    const HWND k = key();
    if (!k) return 0;
    app_.StopMeasurement(0, k);
    return app_.StartMeasurement(0, k, 0xFFFF, 2);
  }
  void ReleaseMonitorButton() override {
    later([](CIVILDlg& d) {
      if (d.frame()) d.frame()->CheckMeasureButton(2103, 0);
    });
  }
  void StopMeasurement() override {
    // Asked from the run's thread too: the window's measurement is stopped on the UI thread.
    colour::CChromixApp* app = &app_;
    // The key is read before posting, and the lambda takes the application pointer and the key by
    // value, so it no longer needs this host when it runs.
    const HWND k = key();
    if (k) platform::postToUiThread([app, k] { app->StopMeasurement(0, k); });
  }
  void Dark(int count) override { app_.HostCall(OPMCMD_UIEVENT_DARKMES, nullptr, unit(), count); }
  void PostUpdate() override {
    // An update is dropped while the frame is still drawing, so that requests do not pile up
    // behind a slow redraw. It is not repeated from here.
    if (colour::CColourWindow* f = dialog_.frame(); f && !f->IsDrawing()) f->PostDAZUUpdate(dialog_.data().m_nIndex);
  }
  void Box(const std::string& text, const std::string& caption) override {
    // Text and caption are captured by reference, so this relies on callOnUiThread returning after
    // the box has closed. With postToUiThread the strings could be gone by then.
    platform::callOnUiThread([&] { platform::messageBox(HWND{}, text, caption, platform::MB_OK | platform::MB_ICONEXCLAMATION); });
  }
  void RunEnded() override { dialog_.RunEnded(); }
  // On the UI thread a pause answers the window (the delayed start's countdown can be
  // stopped); on the step's thread it is a plain pause.
  void Pause(int ms) override {
    if (platform::isUiThread()) platform::pumpFor(static_cast<uint32_t>(ms));
    else IDazuRunHost::Pause(ms);
  }
  void NotifyStandardLed() override { dialog_.NotifyStandardLed(); }
  // The displays and windows follow without the step waiting for the UI thread.
  void ShowMoving(bool show) override {
    later([show](CIVILDlg& d) { show ? d.ShowMovingDialog() : d.CloseMovingDialog(); });
  }
  void AngularEnded() override { dialog_.AngularRunEnded(); }
  bool Confirm(const std::string& text) override {
    // Starts as Cancel, so the answer is a refusal unless the box really returned OK.
    int answer = platform::IDCANCEL;
    platform::callOnUiThread([&] {
      answer = platform::messageBox(HWND{}, text, "", platform::MB_OKCANCEL | platform::MB_ICONINFORMATION);
    });
    return answer == platform::IDOK;
  }
  void ShowText(int control, const std::string& text) override {
    later([control, text](CIVILDlg& d) { d.SetControlText(control, text); });
  }
  void DataUnsaved() override { app_.m_bDataUnsaved = 1; }
  void Absorption() override { app_.HostCall(OPMCMD_ABSORPTION, nullptr, 0, 0); }
  int GroupPoints() override {
    const int index = dialog_.data().m_nIndex;
    if (index < 0 || static_cast<size_t>(index) >= app_.m_aGroupIds.size()) return 0;
    tagGROUPINFO info{};
    if (!app_.DataPool().GetGroupInformation(app_.m_aGroupIds[static_cast<size_t>(index)], &info)) return 0;
    return info.wPoints;
  }
  bool AbsorptionCopy(int points, std::vector<double>& correction, int& apply) override {
    correction = dialog_.absorption().CorrectionCopy(points, &apply);
    return true;
  }
  void LedMeasured(double energizingSeconds) override {
    later([energizingSeconds](CIVILDlg& d) { d.StoreLedMeasured(energizingSeconds); });
  }
  void Countdown(int secondsLeft) override {
    later([secondsLeft](CIVILDlg& d) { d.ShowCountdown(secondsLeft); });
  }

 private:
  // fn on the UI thread: at once there, else posted (the dialog may have gone by then).
  void later(std::function<void(CIVILDlg&)> fn) {
    if (platform::isUiThread()) {
      fn(dialog_);
      return;
    }
    // The posted function runs after this call has returned, which is why the callers above
    // capture their arguments by value.
    QPointer<CIVILDlg> d(&dialog_);
    platform::postToUiThread([d, fn = std::move(fn)] {
      if (d) fn(*d);
    });
  }
  HWND key() const { return dialog_.frame() ? dialog_.frame()->WindowHandle() : HWND{}; }
  int unit() {
    // Looked up on each call, so a frame attached after the host was made is found. Without a
    // frame or a control the unit is 0.
    colour::CChromixControl* c = key() ? app_.ColourControl(key()) : nullptr;
    return c ? c->GetFirstUnit() : 0;
  }
  colour::CChromixApp& app_;
  CIVILDlg& dialog_;
};

// The absorption dialog of set index: its measurements on the first window, its group and
// copy of the correction its own window's.
class CWindowAbsorptionHost : public IAbsorptionHost {
 public:
  // Keeps the set's index instead of its dialog: dialogs are looked up again when needed, so a
  // closed set shows up as null and not as a stale pointer.
  CWindowAbsorptionHost(CDazuSets& sets, int index) : sets_(sets), app_(sets.app()), index_(index) {}
  bool FirstWindowMeasuring() override {
    colour::CChromixControl* c = control(0);
    return c && c->wMeasureState != 0;
  }
  void ClearCorrectedSeries() override {
    CIVILDlg* d = sets_.Dialog(0);
    if (!d) return;
    CDazuData& data = d->data();
    // The four series are emptied under one hold of the lock, so a reader that takes it cannot
    // find some cleared and others still filled.
    std::lock_guard<std::mutex> g(data.lock());
    for (colour::DazuSeries code : {colour::kSeriesAltEqe, colour::kSeriesAltDiffEqe, colour::kSeriesAltPowerEfficiency,
                                    colour::kSeriesAltCurrentEfficiency})
      data.S(code).clear();
  }
  void SetAbsorption(int value) override { app_.HostCall(OPMCMD_ABSORPTION, nullptr, value, 0); }
  void SetExposure(int ms) override { app_.SetParamExpoTime(unit(0), ms); }
  void SetAveraging(int count) override { app_.SetParamAverage(unit(0), count); }
  void SetRepeat(int count) override { app_.SetParamCount(unit(0), count); }
  void Dark() override { app_.HostCall(OPMCMD_UIEVENT_DARKMES, nullptr, unit(0), 2); }
  int StartMeasurement() override {
    // Runs on window 0 whichever set owns the dialog. Unlike the run host's start, it does not
    // stop a running measurement first; FirstWindowMeasuring lets the caller ask beforehand.
    CIVILDlg* d = sets_.Dialog(0);
    colour::CColourWindow* frame = d ? d->frame() : nullptr;
    if (!frame) return 0;
    const int started = app_.StartMeasurement(0, frame->WindowHandle(), 0xFFFF, 1);
    if (!started) frame->CheckMeasureButton(2101, 0);
    return started;
  }
  bool Spectrum(int group, int frame, std::vector<double>& x, std::vector<double>& values) override {
    // A spectrum from a group other than the first window's is refused, as the absorption
    // measurements take place there.
    if (group < 0 || group != groupOf(0)) return false;
    return CPoolFrames(app_, 0).Spectrum(frame, x, values);
  }
  int GroupPoints() override {
    tagGROUPINFO info{};
    const int g = groupOf(index_);
    return g >= 0 && app_.DataPool().GetGroupInformation(g, &info) ? info.wPoints : 0;
  }
  bool FromFile() override { return sets_.FromFile(index_); }
  std::string SettingsFolder() override { return std::string(platform::folderPart(app_.IniPath())); }
  void Publish(const std::vector<double>& correction, int apply) override {
    CIVILDlg* d = sets_.Dialog(index_);
    if (!d) return;
    // The correction and its apply flag change under the same lock, so a reader holding it cannot
    // pair a new flag with an old correction.
    std::lock_guard<std::mutex> g(d->data().lock());
    d->data().m_aCorrection = correction;
    d->data().m_bUseCorrection = apply;
  }
  int WindowAveraging() override { return app_.GetParamAverage(unit(index_)); }
  void SetWindowAveraging(int count) override { app_.SetParamAverage(unit(index_), count); }

 private:
  int groupOf(int index) const {
    return index >= 0 && static_cast<size_t>(index) < app_.m_aGroupIds.size() ? app_.m_aGroupIds[static_cast<size_t>(index)]
                                                                              : -1;
  }
  colour::CChromixControl* control(int index) {
    CIVILDlg* d = sets_.Dialog(index);
    colour::CColourWindow* frame = d ? d->frame() : nullptr;
    return frame ? app_.ColourControl(frame->WindowHandle()) : nullptr;
  }
  int unit(int index) {
    colour::CChromixControl* c = control(index);
    return c ? c->GetFirstUnit() : 0;
  }
  CDazuSets& sets_;
  colour::CChromixApp& app_;
  int index_;
};

}  // namespace

// ---- CPoolFrames ----

int CPoolFrames::group() const {
  // The group table is consulted on every call, so a window given another group is followed
  // without telling this object. An index beyond the table gives -1.
  return index_ >= 0 && static_cast<size_t>(index_) < app_.m_aGroupIds.size() ? app_.m_aGroupIds[static_cast<size_t>(index_)]
                                                                              : -1;
}

// Copies the axis and one frame into the caller's vectors. They are resized and zeroed before the
// pool is read, so after a false result their earlier content may be lost and the new content
// incomplete.
bool CPoolFrames::Spectrum(int frame, std::vector<double>& x, std::vector<double>& sample) {
  const int g = group();
  tagGROUPINFO info{};
  if (g < 0 || frame < 0 || !app_.DataPool().GetGroupInformation(g, &info) || info.wPoints == 0) return false;
  const int n = info.wPoints;
  x.assign(static_cast<size_t>(n), 0.0);
  sample.assign(static_cast<size_t>(n), 0.0);
  // The pool calls take their size in bytes: 1024 points of 8 bytes make 8192.
  const int bytes = n * static_cast<int>(sizeof(double));
  return app_.DataPool().GetGroupData(g, x.data(), bytes, GROUPITEM_XAXIS) &&
         app_.DataPool().GetBlockData(g, frame, sample.data(), bytes, BLOCKKIND_SAMPLE);
}

// Like Spectrum but without copying: the spans point into the pool's own memory, so they are for
// immediate use and must not outlive the group's blocks. On false the caller's spans are
// unchanged.
bool CPoolFrames::Borrow(int frame, std::span<const double>& x, std::span<const double>& sample) {
  const int g = group();
  tagGROUPINFO info{};
  if (g < 0 || frame < 0 || !app_.DataPool().GetGroupInformation(g, &info) || info.wPoints == 0) return false;
  const double* px = app_.DataPool().GetGroupDataPtr(g, GROUPITEM_XAXIS);
  const double* py = app_.DataPool().GetBlockDataPtr(g, frame, BLOCKKIND_SAMPLE);
  if (!px || !py) return false;
  x = std::span<const double>(px, info.wPoints);
  sample = std::span<const double>(py, info.wPoints);
  return true;
}

bool CPoolFrames::WriteSample(int frame, const std::vector<double>& sample) {
  const int g = group();
  tagGROUPINFO info{};
  if (g < 0 || frame < 0 || !app_.DataPool().GetGroupInformation(g, &info)) return false;
  // Through the block itself, as the device writes its frames: the pool's own writer only
  // replaces blocks it appended.
  double* block = app_.DataPool().GetBlockDataPtr(g, frame, BLOCKKIND_SAMPLE);
  if (!block) return false;
  // The shorter length wins, so the block is not overrun. 1000 values written to a frame of 1024
  // points leave its last 24 as they were; surplus values are ignored.
  const size_t n = std::min<size_t>(sample.size(), info.wPoints);
  std::lock_guard<std::mutex> guard(platform::blockLock());
  std::copy_n(sample.data(), n, block);
  return true;
}

// Uses the settings and table the module holds at the time of the call, so the same frame can give
// another result after the settings change.
bool CPoolFrames::EvaluateColour(int frame, tagCOLOR_RESULT* result) {
  colour::CChromixModule* m = app_.ColourModule();
  colour::CChromixSettingParam* s = app_.Settings();
  if (!m || !s) return false;
  return colour::CalcFrameColor(app_.DataPool(), *s, m->isoTable, result, group(), frame) != 0;
}

bool CPoolFrames::CursorValues(int frame, double* cursor1, double* area) {
  // The window pointer is loaded once, so a SetWindow from another thread cannot change it between
  // the null test and its use.
  colour::CColourWindow* w = window_.load();
  int index1 = 0, index2 = 0;
  double percent = 0.0;
  if (!w || !cursor1 || !area || !w->AnalysisRange(&index1, &index2, &percent)) return false;
  std::span<const double> x, s;
  if (!Borrow(frame, x, s)) return false;
  framework::tagSOVMES_RANGE_ANALYSIS r{};
  // The outputs are assigned after this last check, so on false the caller's values stay
  // untouched.
  if (!framework::AnalyzeRange(x.data(), s.data(), static_cast<int>(s.size()), index1, index2, percent, &r))
    return false;
  *cursor1 = r.y1;
  *area = r.area;
  return true;
}

bool CPoolFrames::FrameTime(int frame, double* seconds) {
  const int g = group();
  tagGROUPINFO info{};
  // The time array is indexed directly below, so the frame must lie under the sample count: with 5
  // frames, 0 to 4 are accepted.
  if (!seconds || g < 0 || frame < 0 || !app_.DataPool().GetGroupInformation(g, &info) || frame >= info.wSampleCount)
    return false;
  const double* t = app_.DataPool().GetGroupDataPtr(g, GROUPITEM_BLOCKVALUES);
  if (!t) return false;
  *seconds = t[frame];
  return true;
}

int CPoolFrames::LastFrame() {
  const int g = group();
  tagGROUPINFO info{};
  if (g < 0 || !app_.DataPool().GetGroupInformation(g, &info)) return -1;
  // A group without frames gives 0 - 1 = -1, the same answer as no group at all. Spectrum, Borrow,
  // WriteSample and FrameTime reject a negative frame, so the result can be passed to them
  // directly.
  return static_cast<int>(info.wSampleCount) - 1;
}

// ---- CDazuSets ----

CDazuSets::~CDazuSets() { DeleteAll(); }

// A closed set still has its slot but no dialog, and counts as missing here. The pointer leads
// into the vector, so it must not be kept across a CreateSet, whose push_back can move the
// entries.
CDazuSets::Entry* CDazuSets::entry(int index) {
  if (index < 0 || static_cast<size_t>(index) >= sets_.size()) return nullptr;
  Entry& e = sets_[static_cast<size_t>(index)];
  return e.dialog ? &e : nullptr;
}

CIVILDlg* CDazuSets::Dialog(int index) {
  Entry* e = entry(index);
  return e ? e->dialog.get() : nullptr;
}

// Counts closed sets too, since their slots remain until DeleteAll. This is the index the next
// CreateSet must use.
int CDazuSets::Count() { return static_cast<int>(sets_.size()); }

bool CDazuSets::CreateSet(int index, int mode, int dialogTemplate, HWND parent) {
  colour::CChromixSettingParam* s = app_.Settings();
  // Sets are appended in order: with three slots, closed ones included, index 3 is the one
  // accepted. Anything else would part the index from the position in the vector.
  if (!s || index != Count()) return false;
  Entry e;
  const bool japanese = framework::IsJapaneseLanguage() != 0;
  e.dialog = std::make_unique<CIVILDlg>(dialogTemplate, *s, japanese, platform::windowWidget(parent));
  e.frames = std::make_unique<CPoolFrames>(app_, index);
  CDazuData& d = e.dialog->data();
  // The data gets a raw pointer to the frames. Moving the entry into the vector moves the
  // unique_ptr and not the object it owns, so the pointer remains good.
  d.Bind(s, e.frames.get());
  d.m_nIndex = index;
  d.m_bFromFile = mode == 1 ? 1 : 0;
  CHeadMeasDlg& head = e.dialog->headMeasDlg();
  head.index = index;
  head.refresh = [this](int i) { UpdateViews(i); };
  sets_.push_back(std::move(e));
  // A set that measures (not a loaded file's) takes the angle correction table afresh.
  if (mode != 1) ReadCorrectionCoefficients(CorrectionFile(), app_.m_aCorrectAngles, app_.m_aCorrectCoeffs);
  // The local entry has been moved from, so the dialog is now reached through the vector.
  CIVILDlg* dlg = sets_.back().dialog.get();
  // A set loaded from a file gets no run host, as it does not measure; the absorption host below
  // is given to both kinds.
  if (mode != 1) dlg->setRunHost(std::make_unique<CWindowRunHost>(app_, *dlg));
  dlg->absorption().setHost(std::make_unique<CWindowAbsorptionHost>(*this, index));
  // The openers are tested when the button is used and not here, so they may be bound after the
  // set was created. Unbound, they answer 0, which counts as Cancel.
  dlg->standardDialog = [this, index] { return openStandard_ ? openStandard_(*this, index) : 0; };
  dlg->moveStageDialog = [this, index] { return openMoveStage_ ? openMoveStage_(*this, index) : 0; };
  dlg->setupDialog = [this, index] {
    return openSetup_ && openSetup_(*this, index) != 0 ? framework::IDC_OK : framework::IDC_CANCEL;
  };
  dlg->show();
  return true;
}

void CDazuSets::AttachFrame(int index, colour::CColourWindow* frame) {
  Entry* e = entry(index);
  if (!e || !e->dialog) return;
  // Both halves of the entry need the window: the run host reaches it through the dialog, and
  // CursorValues takes its analysis range from it.
  e->dialog->setFrame(frame);
  if (e->frames) e->frames->SetWindow(frame);
}

void CDazuSets::SetTitle(int index, const std::string& title, const std::string& condition) {
  CIVILDlg* d = Dialog(index);
  if (!d) return;
  // An empty title keeps the present one, whereas the condition name is replaced even by an empty
  // string.
  if (!title.empty()) d->setWindowTitle(QString::fromStdString(title));
  std::lock_guard<std::mutex> g(d->data().lock());
  d->data().set.conditionName = condition;
}

int CDazuSets::DialogWidth(int index) {
  CIVILDlg* d = Dialog(index);
  return d ? d->width() : 0;
}

void CDazuSets::MoveDialog(int index, int x, int y) {
  if (CIVILDlg* d = Dialog(index)) d->move(x, y);
}

void CDazuSets::OpenResultWindow(int index, int mode) {
  if (openResult_ && Dialog(index)) openResult_(*this, index, mode);
}

// Asks the dialog to close while its data and frames still exist, then closes the result window
// and frees the objects. A second call for the same index finds no dialog and does nothing.
void CDazuSets::CloseSet(int index) {
  Entry* e = entry(index);
  if (!e) return;
  e->dialog->RequestClose();
  if (views_) views_->CloseResultWindow(index);
  // The dialog goes before the frames because its data was bound to them; the other order would
  // leave it a dangling pointer during its destruction.
  e->dialog.reset();
  e->frames.reset();
}

void CDazuSets::DeleteAll() {
  for (size_t i = 0; i < sets_.size(); ++i) CloseSet(static_cast<int>(i));
  // Dropping the slots takes Count back to 0, so the next set starts again at index 0.
  sets_.clear();
}

void CDazuSets::StoreControlsToSettings(int index) {
  if (CIVILDlg* d = Dialog(index)) d->StoreControlsToSettings();
}

RECT CDazuSets::ResultWindowRect(int index) {
  Entry* e = entry(index);
  return e ? e->resultRect : RECT{0, 0, 0, 0};
}

RECT CDazuSets::DialogRect(int index) {
  CIVILDlg* d = Dialog(index);
  if (!d) return RECT{0, 0, 0, 0};
  const QRect r = d->frameGeometry();
  // QRect's right() and bottom() lie one pixel inside the edge, while a RECT's are exclusive. Left
  // 100 with width 300 must give 400, where right() would give 399.
  return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool CDazuSets::FromFile(int index) {
  CIVILDlg* d = Dialog(index);
  return d && d->data().m_bFromFile;
}

void CDazuSets::RefreshAfterLoad(int index, const std::string& title) {
  CIVILDlg* d = Dialog(index);
  if (!d) return;
  CDazuData& data = d->data();
  if (!title.empty()) d->setWindowTitle(QString::fromStdString(title));
  d->FillMeasureItems();
  {
    // Held for the calculations and released before the display calls. The mutex is not recursive,
    // so a view updater that called back into StageAngle, for example, would otherwise deadlock.
    std::lock_guard<std::mutex> g(data.lock());
    // The stored spectra are taken as saved: never corrected again.
    data.MarkAllCorrected(data.m_nPoint);
    data.CalcZeroAngleValues();
    data.CalcAngularFlux();
  }
  d->ShowMembers();
  UpdateViews(index);
}

int CDazuSets::Print(int index, QPainter* painter, const RECT& page) {
  // 0 covers an unbound printer and a closed set alike.
  if (!print_ || !Dialog(index)) return 0;
  return print_(*this, index, painter, page);
}

void CDazuSets::UpdateViews(int index) {
  if (updateViews_ && Dialog(index)) updateViews_(*this, index);
}

// As with the similar getters below, 0 for a closed set cannot be told from a stored 0; a caller
// that needs the difference has to check Dialog.
int CDazuSets::SourceMode(int index) {
  CIVILDlg* d = Dialog(index);
  return d ? d->data().m_nSourceMode : 0;
}

int CDazuSets::Mode(int index) {
  CIVILDlg* d = Dialog(index);
  return d ? d->data().m_nMode : 0;
}

int CDazuSets::ELItem(int index) {
  CIVILDlg* d = Dialog(index);
  return d ? d->data().set.elGraph : 0;
}

int CDazuSets::Condition(int index) {
  CIVILDlg* d = Dialog(index);
  return d ? d->data().m_nCondition : 0;
}

bool CDazuSets::Reevaluate(int index, const std::vector<colour::CDazuPointAnalysis>& points) {
  CIVILDlg* dlg = Dialog(index);
  if (!dlg) return false;
  CDazuData& d = dlg->data();
  std::lock_guard<std::mutex> g(d.lock());
  // Tested under the same lock that covers the changes below. While a run is measuring, the points
  // belong to it and the request is refused.
  if (d.m_bMeasuring) return false;
  for (const colour::CDazuPointAnalysis& p : points) d.TakePointValues(p.point, p.cursor1, p.area);
  // Built once after all points are in, so the curves do not mix old and new values. Like
  // TakePointValues it is called with the lock held and must not take it again.
  d.BuildAngleCurves();
  return true;
}

bool CDazuSets::IsMeasuring(int index) {
  CIVILDlg* d = Dialog(index);
  return d && d->data().m_bMeasuring;
}

void CDazuSets::RunInterrupted(int index) {
  if (CIVILDlg* d = Dialog(index)) d->StopRun();
}

double CDazuSets::StageAngle(int index) {
  CIVILDlg* d = Dialog(index);
  if (!d) return 0.0;
  // The guard lives until the return value has been made, so the angle is copied out under the
  // lock.
  std::lock_guard<std::mutex> g(d->data().lock());
  return d->data().m_dAngleNow;
}

// The run's step and the monitor loop are the run's; a set that does not run has none.
void CDazuSets::ProcessStep(int index) {
  if (CIVILDlg* d = Dialog(index)) d->ProcessStep();
}

bool CDazuSets::IsMonitoring(int index) {
  CIVILDlg* d = Dialog(index);
  return d && d->data().m_bMonitoring;
}

void CDazuSets::UpdateMonitorValues(int index) {
  if (CIVILDlg* d = Dialog(index)) d->UpdateMonitorValues();
}

void CDazuSets::ResetMonitorPoint(int index) {
  CIVILDlg* d = Dialog(index);
  if (!d) return;
  std::lock_guard<std::mutex> g(d->data().lock());
  d->data().m_nPoint = 0;
}

bool CDazuSets::AbsorptionWaiting(int index) {
  CIVILDlg* d = Dialog(index);
  // Read with an atomic load, so polling this does not wait for the data lock.
  return d && d->absorption().m_nPending.load() != 0;
}

void CDazuSets::TakeSpectrum(int index, int group, int frame) {
  if (CIVILDlg* d = Dialog(index)) d->absorption().TakeSpectrum(group, frame);
}

// The result points to a copy inside the entry. It holds until the next call for this set from the
// same side (UI thread or worker), and must not be used once sets are added, closed or deleted.
const CDazuDataSet* CDazuSets::DataSet(int index) {
  Entry* e = entry(index);
  if (!e) return nullptr;
  colour::CDazuDataSet& lent = platform::isUiThread() ? e->snapshot : e->workerSnapshot;
  // Covers the copying itself; reading through the returned pointer happens after it is released.
  std::lock_guard<std::mutex> g(snapshotLock_);
  lent = e->dialog->data().Snapshot();
  return &lent;
}

bool CDazuSets::LoadDataSet(int index, const CDazuDataSet& members) {
  CIVILDlg* d = Dialog(index);
  if (!d) return false;
  CDazuData& data = d->data();
  // The members and the absorption state go in before any control is touched, because the display
  // calls below show what the data holds.
  data.Load(members);
  d->absorption().LoadState(members.absorptionFactors, members.alternativeSeries);
  // The controls show the members before the list's handlers read them back, and the
  // refill keeps the loaded mode and levels (no remembered values of the mode).
  d->ShowMembers();
  // The earlier flag is put back after the refill instead of being cleared: a set whose
  // initialisation was still pending stays pending.
  const int pending = data.m_bInitPending;
  data.m_bInitPending = 1;
  d->FillMeasureItems();
  data.m_bInitPending = pending;
  // Refilling the list can disturb what the controls show, so the loaded members are shown once
  // more.
  d->ShowMembers();
  return true;
}

// ---- The result views' answers ----

bool CDazuSets::HasResultView(int index) { return views_ && Dialog(index) && views_->HasResultView(index); }

// This and the answers below ask HasResultView first, so views_ is not used unless it is bound,
// the set is open and its result view exists. Otherwise the answer is 0 or empty.
int CDazuSets::XAxisKind(int index, int xItem) { return HasResultView(index) ? views_->XAxisKind(index, xItem) : 0; }

int CDazuSets::YSeriesCode(int index, int yItem, int xKind, bool firstAxis) {
  return HasResultView(index) ? views_->YSeriesCode(index, yItem, xKind, firstAxis) : 0;
}

std::string CDazuSets::XAxisTitle(int index, int kind) {
  return HasResultView(index) ? views_->XAxisTitle(index, kind) : std::string();
}

std::string CDazuSets::YAxisTitle(int index, int code) {
  return HasResultView(index) ? views_->YAxisTitle(index, code) : std::string();
}

int CDazuSets::CurveCount(int index, int kind, int code) {
  return HasResultView(index) ? views_->CurveCount(index, kind, code) : 0;
}

std::vector<double> CDazuSets::XData(int index, int kind) {
  return HasResultView(index) ? views_->XData(index, kind) : std::vector<double>();
}

// The vector holds pointers to series that the views keep, so the caller must neither delete them
// nor hold on to them.
std::vector<const std::vector<double>*> CDazuSets::YData(int index, int kind, int code) {
  return HasResultView(index) ? views_->YData(index, kind, code) : std::vector<const std::vector<double>*>();
}

std::string CDazuSets::ColumnTitle(int index, int item) {
  return HasResultView(index) ? views_->ColumnTitle(index, item) : std::string();
}

std::string CDazuSets::CellText(int index, int item, int point) {
  return HasResultView(index) ? views_->CellText(index, item, point) : std::string();
}

colour::IDazuSets::LedTable CDazuSets::LedTableTexts(int index, const std::vector<int>& items, int first, int rows) {
  return HasResultView(index) ? views_->LedTableTexts(index, items, first, rows) : LedTable{};
}

}  // namespace orvex::dazu
