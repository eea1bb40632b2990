// Lumivolt's DAZU extension as the colour application reaches it: one CIVILDlg (control
// dialog and data set) per set index, null once its window has closed. What the later
// layers add (the result window, the calibration dialogs, the print of a result) is reached
// through openers the extension declares and Lumivolt binds; unbound they do nothing.
#pragma once

#include <atomic>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "modules/colour/app/app.h"
#include "modules/dazu/set/civil_dlg.h"

namespace orvex::dazu {

// The spectra of a set's window: its group in the module's data pool, evaluated with the
// module's colour settings.
class CPoolFrames : public IDazuFrames {
 public:
  CPoolFrames(colour::CChromixApp& app, int index) : app_(app), index_(index) {}
  bool Spectrum(int frame, std::vector<double>& x, std::vector<double>& sample) override;
  bool WriteSample(int frame, const std::vector<double>& sample) override;
  bool Borrow(int frame, std::span<const double>& x, std::span<const double>& sample) override;
  bool EvaluateColour(int frame, tagCOLOR_RESULT* result) override;
  int LatestFrame() override { return LastFrame(); }
  int LastFrame() override;
  // The cursor-1 value and the area of the frame itself over the range its window's colour
  // view analyses; false without a window or such a view.
  bool CursorValues(int frame, double* cursor1, double* area) override;
  bool FrameTime(int frame, double* seconds) override;
  void SetWindow(colour::CColourWindow* window) { window_ = window; }

 private:
  int group() const;
  colour::CChromixApp& app_;
  int index_;
  std::atomic<colour::CColourWindow*> window_{nullptr};
};

// What the sets' result views answer of their series (the views' catalogue): the result
// windows bind theirs through CDazuSets::SetResultViews. Unbound, no set has a result view.
class IDazuResultViews {
 public:
  virtual ~IDazuResultViews() = default;
  virtual bool HasResultView(int index) = 0;
  virtual int XAxisKind(int index, int xItem) = 0;
  virtual int YSeriesCode(int index, int yItem, int xKind, bool firstAxis) = 0;
  virtual std::string XAxisTitle(int index, int kind) = 0;
  virtual std::string YAxisTitle(int index, int code) = 0;
  virtual int CurveCount(int index, int kind, int code) = 0;
  virtual std::vector<double> XData(int index, int kind) = 0;
  virtual std::vector<const std::vector<double>*> YData(int index, int kind, int code) = 0;
  // The LED-mode result table's column title (with its TAB) and a point's cell.
  virtual std::string ColumnTitle(int index, int item) { return {}; }
  virtual std::string CellText(int index, int item, int point) { return {}; }
  // The titles and cells of a whole table, from one copy of the set.
  virtual colour::IDazuSets::LedTable LedTableTexts(int index, const std::vector<int>& items, int first, int rows) { return {}; }
  // The set's dialog closes: its result window goes with it.
  virtual void CloseResultWindow(int index) {}
};

class CDazuSets : public colour::IDazuSets {
 public:
  using ResultWindowOpener = std::function<void(CDazuSets& sets, int index, int mode)>;
  using Printer = std::function<int(CDazuSets& sets, int index, QPainter* painter, const RECT& page)>;
  using ViewsUpdater = std::function<void(CDazuSets& sets, int index)>;
  // A dialog of a set's button ("Cal", "Stage Ctrl", "setup"), run modally: its result (0 for Cancel).
  using DialogOpener = std::function<int(CDazuSets& sets, int index)>;

  explicit CDazuSets(colour::CChromixApp& app) : app_(app) {}
  ~CDazuSets() override;

  void SetResultWindowOpener(ResultWindowOpener f) { openResult_ = std::move(f); }
  void SetPrinter(Printer f) { print_ = std::move(f); }
  void SetViewsUpdater(ViewsUpdater f) { updateViews_ = std::move(f); }
  void SetStandardOpener(DialogOpener f) { openStandard_ = std::move(f); }
  void SetMoveStageOpener(DialogOpener f) { openMoveStage_ = std::move(f); }
  // "setup": the instrument assignment ("SourceMeter Setup"), 1 for OK.
  void SetSetupOpener(DialogOpener f) { openSetup_ = std::move(f); }
  // The source meter's set-up dialog ("Setup GS610" or "Setup 24XX") over window 0's set,
  // opened from a set's instrument set-up; its result (0 for Cancel or unbound).
  void SetSourceSetupOpener(DialogOpener f) { openSourceSetup_ = std::move(f); }
  int OpenSourceSetup(int index) { return openSourceSetup_ ? openSourceSetup_(*this, index) : 0; }
  colour::CChromixApp& app() { return app_; }
  void SetResultViews(IDazuResultViews* views) { views_ = views; }
  IDazuResultViews* resultViews() const { return views_; }

  // The set's dialog; null for an index outside the sets or a closed set.
  CIVILDlg* Dialog(int index);

  int Count() override;
  bool CreateSet(int index, int mode, int dialogTemplate, HWND parent) override;
  void AttachFrame(int index, colour::CColourWindow* frame) override;
  void SetTitle(int index, const std::string& title, const std::string& condition) override;
  int DialogWidth(int index) override;
  void MoveDialog(int index, int x, int y) override;
  void OpenResultWindow(int index, int mode) override;
  void CloseSet(int index) override;
  void DeleteAll() override;
  void StoreControlsToSettings(int index) override;
  RECT ResultWindowRect(int index) override;
  RECT DialogRect(int index) override;
  bool FromFile(int index) override;
  void RefreshAfterLoad(int index, const std::string& title) override;
  int Print(int index, QPainter* painter, const RECT& page) override;
  void UpdateViews(int index) override;
  int SourceMode(int index) override;
  int Mode(int index) override;
  int ELItem(int index) override;
  int Condition(int index) override;
  bool IsMeasuring(int index) override;
  double StageAngle(int index) override;
  void ProcessStep(int index) override;
  bool IsMonitoring(int index) override;
  void UpdateMonitorValues(int index) override;
  void ResetMonitorPoint(int index) override;
  bool AbsorptionWaiting(int index) override;
  void TakeSpectrum(int index, int group, int frame) override;
  void RunInterrupted(int index) override;
  const colour::CDazuDataSet* DataSet(int index) override;
  bool LoadDataSet(int index, const colour::CDazuDataSet& members) override;
  bool Reevaluate(int index, const std::vector<colour::CDazuPointAnalysis>& points) override;
  bool HasResultView(int index) override;
  int XAxisKind(int index, int xItem) override;
  int YSeriesCode(int index, int yItem, int xKind, bool firstAxis) override;
  std::string XAxisTitle(int index, int kind) override;
  std::string YAxisTitle(int index, int code) override;
  int CurveCount(int index, int kind, int code) override;
  std::vector<double> XData(int index, int kind) override;
  std::vector<const std::vector<double>*> YData(int index, int kind, int code) override;
  std::string ColumnTitle(int index, int item) override;
  std::string CellText(int index, int item, int point) override;
  LedTable LedTableTexts(int index, const std::vector<int>& items, int first, int rows) override;

 private:
  struct Entry {
    std::unique_ptr<CIVILDlg> dialog;
    std::unique_ptr<CPoolFrames> frames;
    // The copies DataSet lends: one to the user-interface thread (the views), one to the
    // measurement's worker (the file saved at a measurement's end), so that neither
    // overwrites the copy the other is still reading.
    colour::CDazuDataSet snapshot;
    colour::CDazuDataSet workerSnapshot;
    RECT resultRect{0, 0, 0, 0};
  };
  Entry* entry(int index);

  colour::CChromixApp& app_;
  std::mutex snapshotLock_;
  std::vector<Entry> sets_;
  ResultWindowOpener openResult_;
  Printer print_;
  ViewsUpdater updateViews_;
  DialogOpener openStandard_, openMoveStage_, openSetup_;
  DialogOpener openSourceSetup_;
  IDazuResultViews* views_ = nullptr;
};

}  // namespace orvex::dazu
