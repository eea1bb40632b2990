// The "SourceMeter Control" dialog of one measurement window, which is at the same time the
// window's DAZU data set: a modeless framework dialog (one layout, both string sets, the
// controls named by their template ids) over a CDazuData, the set's instruments and its
// auxiliary dialogs (measure condition, remaining time, stage moving).
#pragma once

#include <QDialog>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "framework/dialogs/dialog_kit.h"
#include "modules/dazu/set/civil_absorption.h"
#include "modules/colour/app/colour_window.h"
#include "modules/dazu/set/dazu_data.h"
#include "modules/dazu/set/dazu_instruments.h"
#include "modules/dazu/set/dazu_run.h"

class QProgressBar;
class QLabel;
class QComboBox;
class QFont;

namespace orvex::dazu {

// The dialogs' texts by id (Japanese id; the English twin is resolved by the language).
std::string DazuText(int id, bool japanese);

// Measurement modes of the measure-item list.
enum DazuMode : int { kModeLuminous = 0, kModeEqe = 1, kModeAngular = 2, kModeLed = 3 };
// The mode of the measure item at index for the menus offered: index 0 the first offered of
// luminous, EQE, angular; index 1 the second of the offered set; a higher index is the mode.
int ItemToModeOf(int index, bool luminous, bool eqe, bool angular, bool led);
// The start-up's choice of mode and measure item (EQE with LED, luminous with angular, else
// the stored mode at item 0).
struct StartSelection {
  int mode;
  int item;
};
StartSelection StartModeOf(int storedMode, bool luminous, bool eqe, bool angular, bool led);
// The codes of a spin button's scroll message.
enum SpinCode : int {
  kSpinLineUp = 0,
  kSpinLineDown = 1,
  kSpinPageUp = 2,
  kSpinPageDown = 3,
  kSpinThumbPosition = 4,
  kSpinThumbTrack = 5,
  kSpinTop = 6,
  kSpinBottom = 7,
};
// A spin's new value: its edit's value moved by the code, clamped to lo..hi.
double SpinValue(int code, double value, int position, int lo, int hi);
// The measure scale of a measuring-condition item (0 flux 1.0, A 0.001, B 0.01, the five
// custom conditions, else 0.001).
double ConditionScale(int item, const colour::CChromixSettingParam& settings);
// The degree text of the unit lists: the measure item's is always the degree sign; the
// source kind's is "deg" outside Japanese.
std::string DegreeText(bool japanese, bool measureItem);

// A typed manual value in its base unit: "mA"/"mV" / 1000, "uA"/"uV" / 1000000, another
// unit as typed; an empty or unreadable text 0.
double ManualValue(const std::string& text, const std::string& unit);

// "Measure Condition": the header texts of an LED-mode report (settings of [MoveStage]).
class CHeadMeasDlg : public framework::CSovDialog {
 public:
  CHeadMeasDlg(colour::CChromixSettingParam& settings, bool japanese, QWidget* parent = nullptr);
  void OnOK() override;
  // The data-set index whose windows are refreshed after OK; OK calls refresh with it.
  int index = 0;
  std::function<void(int index)> refresh;
  // Product number, product name, date, measurer, place, remarks, title, printed date.
  std::array<std::string, 8> saved;
  double savedEnergizingTime = 0;
  std::string date, place, measurer, productName, productNumber, remarks, title, printDate;
  double energizingTime = 0;

 protected:
  void DoDataExchange(bool save) override;

 private:
  colour::CChromixSettingParam& settings_;
  bool japanese_;
};

// "Remain Time": the time left of a run, with its progress bar.
class CRemainDlg : public QDialog {
 public:
  CRemainDlg(bool japanese, QWidget* parent = nullptr);
  // Shows the window centred on the desktop; 1.
  int CreateCentered();
  // A non-empty text replaces 3767, a non-empty remaining text 3617; the bar follows value.
  int UpdateProgress(const std::string& text, const std::string& remaining, int value);
  int largest() const { return largest_; }
  QProgressBar* bar() const { return bar_; }

 private:
  QLabel* text_;
  QLabel* remaining_;
  QProgressBar* bar_;
  int largest_ = 0;
};

// The window shown while the stage moves.
class CStageMovingDlg : public QDialog {
 public:
  explicit CStageMovingDlg(QWidget* parent = nullptr);
  void SetTexts(const std::string& title, const std::string& text);
  std::string message() const;

 private:
  QLabel* text_;
};

class CIVILDlg;
// The worker's thread functions: the loop, then the worker marked ended; a null dialog 0.
int MonitorThreadProc(CIVILDlg* dialog);
int OutputThreadProc(CIVILDlg* dialog);

class CIVILDlg : public framework::CSovDialog {
 public:
  // The English template 1318 or the Japanese 1317.
  CIVILDlg(int templateId, colour::CChromixSettingParam& settings, bool japanese, QWidget* parent = nullptr);
  ~CIVILDlg() override;

  CDazuData& data() { return data_; }
  CDazuInstruments& instruments() { return *instruments_; }
  CHeadMeasDlg& headMeasDlg() { return *headMeas_; }
  // The set's "Absorption" dialog (the self-absorption correction).
  CIVILAbsorption& absorption() { return *absorption_; }
  void setFrame(colour::CColourWindow* frame) { frame_ = frame; }
  colour::CColourWindow* frame() const { return frame_; }
  bool japanese() const { return japanese_; }

  // ---- Operations ----
  void FillUnitCombo(QComboBox* combo, int kind);
  void SetUnitLabel(int code, QLabel* label);
  // The controls into the members and the settings; nothing from another thread (the
  // members are left as they are, the controls are not read there).
  void StoreControlsToSettings();
  BOOL ShowRemainDialog();
  BOOL CloseRemainDialog();
  BOOL ShowMovingDialog();
  BOOL CloseMovingDialog();
  void SetOutputButtonFont(BOOL on);
  void SetStandardCoeff(double coefficient) { data_.m_dStandardCoeff = coefficient; }
  CRemainDlg* remainDlg() const { return remain_.get(); }
  CStageMovingDlg* movingDlg() const { return moving_.get(); }
  // The measure items offered (the menus of ModelNo) and the selection (mode).
  void FillMeasureItems();
  // The data set's members into the controls, and back.
  void ShowMembers() { UpdateData(FALSE); }
  void ReadMembers() { UpdateData(TRUE); }
  // Closing the window: refused (false) while the set measures; else StopAll and closed.
  bool RequestClose();
  // StopAll, then the window goes.
  BOOL DestroyWindow();

  BOOL OnInitDialog() override;

  // ---- Controls and modes ----
  int ItemToMode(int index) const;
  void OnSelchangeMeasureItem();
  void OnSelchangeSourceMode();
  void OnSelchangeStepMethod();
  // "Time behavior" (3581) clicked.
  void OnTimeBehavior();
  void EnableSweepControls(bool enable);
  void OnPatternFile();
  void OnSelchangeCondition();
  // A spin (its id) moved: its edit's value stepped, stored for the mode.
  void OnVScroll(int code, int position, int spinId);
  // A sweep control left: its value stored for the mode.
  void OnKillfocusSweep(int control);
  // The spin's range (0 .. 10000 after the start-up).
  void SetSpinRange(int spinId, int lo, int hi);
  std::pair<int, int> SpinRange(int spinId) const;

  // ---- Displays ----
  void ShowLuminousValue(int valueControl, int unitControl, int type);
  void ShowDisplays(double current, const std::string& currentUnit, double voltage, const std::string& voltageUnit,
                    double reading, int type);
  // "setup" (3639): the "SourceMeter Setup" dialog, then the enabling and displays it sets.
  void OnSetup();
  // The "SourceMeter Setup" dialog: IDC_OK or IDC_CANCEL (without one, Cancel).
  std::function<int()> setupDialog;
  // "Cal" (3686): the standard dialog; a non-zero answer shows StandardCoeffName in 3760.
  void OnCal();
  // The standard dialog of the set (0 without one, as Cancel).
  std::function<int()> standardDialog;
  // "Stage Ctrl" (3623): the move-stage dialog of the set (none: nothing).
  std::function<int()> moveStageDialog;
  // How long the stage waits after a move (3000 ms, 5000 with controller kind 2).
  int stageWaitMs() const;
  // The coefficient edits 3862 and 3863 left: every point again, the result windows told.
  void OnKillfocusEqeCoef();
  void OnKillfocusPowerEffCoef();
  // "Ref." (3585): a pattern file's path into 3582; "TextSelect" (3873): a level list.
  void OnPatternFileRef();
  void OnTextSelect();

  // ---- Run ----
  // What the run reaches of the framework (the module binds its window's); without it the
  // Measure button does nothing.
  void setRunHost(std::unique_ptr<IDazuRunHost> host);
  CDazuRun* run() { return run_.get(); }
  // Measure (3541): starts a run, or stops the running one.
  void OnMeasure();
  // Stops a running run (output off, controls idle); nothing when none runs.
  void StopRun();
  // The step of an arriving frame (the device's thread).
  void ProcessStep();
  // The controls back to idle: 0 after monitoring, 1 after a run.
  void RestoreControls(int afterRun);
  // A run's end from any thread (message 2129): on the UI thread the frame's Measure
  // button (2101) is released, the stage-moving window closed and the controls idle.
  void RunEnded();
  // An angular run's end from any thread (message 2132): the stage-moving window closes.
  void AngularRunEnded();
  // The text of a display (a static or an edit) by its control id; UI thread.
  void SetControlText(int id, const std::string& text);
  // Message 2131 to the standard-LED dialogs whose windows exist (any thread).
  void NotifyStandardLed();
  std::array<HWND, 2> standardLedWindows{};
  // The delayed start's remain-time window: seconds left, 0 hides it; UI thread.
  void ShowCountdown(int secondsLeft);
  // An LED-mode device measured: today's date and the energising time into the measure
  // condition (and their saved copies); UI thread.
  void StoreLedMeasured(double energizingSeconds);
  // ---- Monitoring and output control ----
  // Monitor (3540): starts monitoring, or stops it.
  void OnMonitor();
  // The output button (3526): stops whatever runs and switches the output off, or starts the
  // output loop (or ends it).
  void OnOutput();
  // The loops of the set's worker (1 when the output ended off).
  int MonitorLoop();
  int OutputLoop();
  // One cycle: the monitor level, the reading, point 0's electrical values, the displays.
  void MonitorCycle(BOOL fromMonitor);
  // The per-frame update while monitoring (the device's thread).
  void UpdateMonitorValues();
  // "Self-absorption correction" (3605): the absorption dialog of the set, opened modally;
  // the averaging count of the window's first unit afterwards as before.
  void OnAbsorption();
  // The stage was prepared at the start-up (Sample Chg shown).
  bool stageReady() const { return stageReady_; }

 protected:
  void DoDataExchange(bool save) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void buildLayout();
  // fn on the UI thread: at once there, else posted (the dialog may have gone by then).
  void onUi(std::function<void(CIVILDlg&)> fn);
  // A failure inside a cycle: output off, controls idle, message 2129, the loop ends.
  void cycleFailed(bool outputFailed);
  // Stops monitoring, a run or the output loop and waits for the worker, pumping.
  void stopLoops();
  void connectHandlers();
  void postUpdate();
  void openInstruments();
  // The open-time move and a mode change's return: on the worker, the UI pumping.
  void moveStageOnWorker(double degrees);
  void returnStageOnWorker();
  void layoutCoefficients();
  void setEnabled(std::initializer_list<int> ids, bool enable);
  void setShown(std::initializer_list<int> ids, bool show);
  void fillSweepUnits(int kind, bool degree, const std::string& degreeText);

  colour::CChromixSettingParam& settings_;
  bool japanese_;
  CDazuData data_;
  std::unique_ptr<CDazuInstruments> instruments_;
  std::unique_ptr<CHeadMeasDlg> headMeas_;
  std::unique_ptr<CIVILAbsorption> absorption_;
  std::unique_ptr<CRemainDlg> remain_;
  std::unique_ptr<CStageMovingDlg> moving_;
  std::unique_ptr<QFont> outputFont_;
  colour::CColourWindow* frame_ = nullptr;
  bool destroyed_ = false;
  bool stageReady_ = false;
  std::map<int, std::pair<int, int>> spinRanges_;
  std::unique_ptr<IDazuRunHost> runHost_;
  std::unique_ptr<CDazuRun> run_;
};

}  // namespace orvex::dazu
