// The control panel: a modeless tool window with one tab per open unit, each tab a page
// with the everyday acquisition settings of its unit (exposure time, averaging, repeat,
// interval, burst, shutter, image intensifier, spectrograph).
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "orvex/wintypes.h"
#include "platform/window.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace orvex::framework {
class CNumberEdit;
}

namespace orvex::device {

class CDetcoreApp;
class CSovCtrl;
class CTabSheet;
struct tagUNITSETTING;

// Control ids of the panel (template 131, English 132) and its page (137, English 138).
enum PanelControl : int {
  kPanelNothing = 1072,
  kPanelTab = 1028,
  kPanelSetup = 1057,
  kPageExposure = 1009,
  kPageUseAveraging = 1010,
  kPageAveraging = 1011,
  kPageUseRepeat = 1012,
  kPageRepeat = 1013,
  kPageBurst = 1014,
  kPageInterval = 1015,
  kPageAveragingUnit = 1061,
  kPageRepeatUnit = 1062,
  kPageUseInterval = 1063,
  kPageShutter = 1064,
  kPageII = 1065,
  kPageIIGain = 1066,
  kPageIntervalUnit = 1071,
  kPageShutterState = 1073,
  kPageWavelength = 1077,
  kPageSlit = 1079,
  kPageGrating = 1081,
  kPageMode = 1084,
  kPageChanging = 1087,
  kPageSpectGroup = 1114,
  kPageWavelengthLabel = 1115,
  kPageWavelengthUnit = 1116,
  kPageSlitLabel = 1117,
  kPageSlitUnit = 1118,
  kPageGratingLabel = 1119,
  kPageModeLabel = 1120,
  kPageRangeLabel = 1121,
  kPageRange = 1122,
};

// Messages of the panel window. From a worker: set a unit's exposure time through its page
// (wParam SCSI id, lParam ms; answers kPanelDone | 1 when the unit holds that time, 0 when
// the unit has no page). Posted: show the Setup button again when no unit is busy; switch
// a unit's image intensifier off (wParam SCSI id); show a unit's shutter state (wParam SCSI
// id, lParam 1 open).
constexpr UINT WM_SOVPANEL_SETEXPOSURE = platform::WM_USER + 0x200;
constexpr UINT WM_SOVPANEL_SHOWSETUP = platform::WM_USER + 0x201;
constexpr UINT WM_SOVPANEL_IIOFF = platform::WM_USER + 0x202;
constexpr UINT WM_SOVPANEL_SHUTTER = platform::WM_USER + 0x203;
constexpr LRESULT kPanelDone = 0x100;

class CSovCtrlPage : public QWidget {
 public:
  // Builds the page for unit and runs its start-up.
  CSovCtrlPage(CDetcoreApp& app, CSovCtrl* unit, QWidget* parent = nullptr);
  ~CSovCtrlPage() override;

  CSovCtrl* unit() const { return unit_; }
  HWND handle() const { return hwnd_; }

  // Shows the record; with null the application object refreshes both panels.
  void Refresh(tagUNITSETTING* s);
  // Put a value into a field as if the user had typed it and left the field.
  void SetExposureText(int ms);
  void SetIntervalText(int seconds);
  // Averaging on, then count into the averaging field (stored by the field's handler).
  void SetAveraging(int count);
  void SetUseInterval(int flag);
  void SetShutterText(bool open);
  // Enables or disables the page; "Changing parameters." shows exactly while disabled.
  void EnablePage(bool flag);
  bool pageEnabled() const { return enabled_; }

  // Fill the spectrograph lists from the plug-in's entry tables; false (list unchanged)
  // when a table is missing.
  bool FillGratingList();
  bool FillModeList();
  bool modeListAvailable() const { return modeAvailable_; }

  // Sets the unit's exposure time for a measurement worker: shown in the field and sent
  // by its handler, or sent here when the field already showed it. 1 when the unit holds
  // ms afterwards.
  int applyExposure(int ms);
  // Switches the image intensifier off (saturation) and shows it.
  void switchIIOff();

  // Texts the page shows, in the module's language.
  std::string shutterText(bool open) const;
  std::string iiText(bool on) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  void onCommand(int id, int code);
  void build();
  void startUp();
  void showSpectrographControls(bool spectrograph);
  // The field's value inside its range; a shown value outside it is replaced.
  int fieldInt(framework::CNumberEdit* field);
  // Asks the dark-correction question and measures the dark on Yes.
  void offerDark(int count);
  void queueSpectrograph(int id);

  void onExposure();
  void onAveraging();
  void onRepeat();
  void onIntervalValue();
  void onUseAveraging();
  void onUseRepeat();
  void onBurst();
  void onUseInterval();
  void onShutter();
  void onII();
  void onIIGain();
  void onWavelength();
  void onSlit();
  // Grating or mode list: the selected item's number goes to the unit.
  void chooseFromList(QComboBox* list, int (CSovCtrl::*set)(int));

  CDetcoreApp& app_;
  CSovCtrl* unit_;
  HWND hwnd_ = 0;
  bool enabled_ = true;
  bool modeAvailable_ = true;
  // Set while the page puts a value back itself, so its own notification sends nothing.
  bool restoring_ = false;
  bool wavelengthQueued_ = false, slitQueued_ = false;

  framework::CNumberEdit *exposure_, *averaging_, *repeat_, *interval_, *wavelength_, *slit_;
  QCheckBox *useAveraging_, *useRepeat_, *useInterval_, *burst_;
  QLabel *averagingUnit_, *repeatUnit_, *intervalUnit_, *shutterState_, *changing_, *rangeLabel_, *range_;
  QLabel *wavelengthLabel_, *wavelengthUnit_, *slitLabel_, *slitUnit_, *gratingLabel_, *modeLabel_;
  QPushButton *shutter_, *ii_;
  QComboBox *iiGain_, *grating_, *mode_;
  QGroupBox* spectGroup_;
};

class CSovCtrlDlg : public QDialog {
 public:
  // Makes one page per open unit (SCSI ids 0 to 7) and shows the first.
  CSovCtrlDlg(CDetcoreApp& app, QWidget* parent = nullptr);
  ~CSovCtrlDlg() override;

  HWND handle() const { return hwnd_; }
  CTabSheet* sheet() const { return sheet_; }
  const std::vector<CSovCtrlPage*>& pages() const { return pages_; }

  CSovCtrlPage* FindPage(int scsiId) const;
  CSovCtrlPage* activePage() const;
  void RefreshAll();
  void UpdateTabTitle(int index);
  void UpdateTitles();
  void UpdateCaption();
  // The Setup button: hidden and disabled, or shown and enabled (never without a unit).
  void showSetupButton(bool show);
  QPushButton* setupButton() const { return setup_; }

  void reject() override;  // Escape does nothing

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam);

  CDetcoreApp& app_;
  HWND hwnd_ = 0;
  CTabSheet* sheet_;
  QLabel* nothing_;
  QPushButton* setup_;
  std::vector<CSovCtrlPage*> pages_;
};

// "%s [ ID:%d ]": a unit's tab title.
std::string unitTabTitle(const CSovCtrl& unit);

}  // namespace orvex::device
