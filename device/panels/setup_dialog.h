// The setup dialog: one page per open unit with the settings that change rarely
// (amplifier gain, trigger, polarity, delay, photon counting, delta lambda, spectrograph
// identity, correction files and switches, automatic exposure, high accuracy), the unit's
// identity, and the buttons that open the wavelength and sensitivity calibrations.
#pragma once

#include <QDialog>
#include <QLabel>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orvex/wintypes.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace orvex::framework {
class CNumberEdit;
}

namespace orvex::device {

class CDetcoreApp;
class CSovCtrl;
class CTabSheet;
struct tagUNITSETTING;

// Control ids of the setup page (template 139, English 140) and the dialog (135/136).
enum SetupControl : int {
  kSetupDetectorName = 1030,
  kSetupAmpGain = 1031,
  kSetupTrigger = 1032,
  kSetupPolarity = 1033,
  kSetupPolarityLabel = 1074,
  kSetupDelay = 1034,
  kSetupUseDeltaLambda = 1036,
  kSetupDeltaLambda = 1037,
  kSetupDeltaLambdaUnit = 1070,
  kSetupPhotonCounting = 1038,
  kSetupThreshold = 1039,
  kSetupThresholdLabel = 1069,
  kSetupModel = 1041,
  kSetupDeviceName = 1042,
  kSetupTurret = 1044,
  kSetupSensitivityCorr = 1045,
  kSetupSensitivityFile = 1046,
  kSetupSensitivityBrowse = 1047,
  kSetupWavelengthCal = 1048,
  kSetupWavelengthFile = 1050,
  kSetupWavelengthBrowse = 1052,
  kSetupDarkCorr = 1054,
  kSetupAutoDark = 1055,
  kSetupEveryMeasDark = 1056,
  kSetupUseII = 1058,
  kSetupAutoShutter = 1060,
  kSetupFirmware = 1075,
  kSetupAdBits = 1076,
  kSetupSensor = 1078,
  kSetupChannels = 1080,
  kSetupHeadType = 1083,
  kSetupHeads = 1086,
  kSetupSensCalibration = 1088,
  kSetupWaveCalibration = 1089,
  kSetupSpectrograph = 1180,
  kSetupAutoGainMonitor = 1183,
  kSetupAutoGainMeasure = 1184,
  kSetupHighAccuracy = 1185,
  kSetupLinearity = 1186,
  kSetupTab = 1049,
  kSetupClose = 1112,
};

// A static text that reports clicks to its page (as BN_CLICKED).
class CClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> onClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class CSovSetupPage : public QWidget {
 public:
  // Builds the page for unit and runs its start-up.
  CSovSetupPage(CDetcoreApp& app, CSovCtrl* unit, QWidget* parent = nullptr);
  ~CSovSetupPage() override;

  CSovCtrl* unit() const { return unit_; }
  HWND handle() const { return hwnd_; }

  // Shows the record; with null the application object refreshes both panels.
  void Refresh(tagUNITSETTING* s);

  // The page's values exchanged with its controls.
  int m_autoShutter = 0;
  int m_useII = 0;
  int m_photonCounting = 0;
  int m_deltaLambdaOn = 0;
  int m_delay = 0;
  int m_threshold = 0;
  double m_deltaLambda = 0;
  std::string m_sensitivityFile, m_wavelengthFile, m_detectorName;
  int m_everyMeasDark = 0;
  std::string m_spectrographText;
  // The plug-in files of the models, in the order of the model list.
  std::vector<std::string> m_pluginFiles;

  // The turret text (1044) and the identity texts as the page shows them.
  std::string turretText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  void onCommand(int id, int code);
  void build();
  void startUp();
  // true: controls -> values; false: values -> controls.
  void UpdateData(bool save);
  void showIdentity();
  void fillModelLists();
  // Selects the item equal to key (any case) or the first item; key becomes its text.
  static void selectKey(QComboBox* list, char* key, size_t size);

  void onAmpGain();
  void onTrigger();
  void onPolarity();
  void onDelay();
  void onThreshold();
  void onDeltaLambda();
  // Shows why the delta-lambda setting cannot be used and turns it off (the unit did).
  void refuseUnusableDeltaLambda();
  void onUseDeltaLambda();
  void onPhotonCounting();
  void onUseII();
  void onAutoShutter();
  void onSensitivityCorr();
  void onWavelengthCal();
  // The file-open dialog of the two file buttons; nothing when it was cancelled.
  std::optional<std::string> askFile(const char* extension, const char* current, const std::string& filter);
  void onSensitivityBrowse();
  void onWavelengthBrowse();
  void onSensCalibration();
  void onWaveCalibration();
  void onModel();
  void onDeviceName();
  void onDetectorName();
  // Re-reads one correction table from the file the page names; false (its correction
  // off, everything else as it was) when it cannot be read or does not cover every pixel.
  bool reloadWavelength(const std::string& path);
  bool reloadSensitivity(const std::string& path);
  void refreshControlPage();
  // Keeps the setup dialog alive while a handler of this page runs a dialog.
  class ModalScope;

  CDetcoreApp& app_;
  CSovCtrl* unit_;
  HWND hwnd_ = 0;

  CClickLabel* detectorName_;
  QComboBox *ampGain_, *trigger_, *polarity_, *model_, *deviceName_;
  QLabel *polarityLabel_, *delayUnit_, *deltaUnit_, *thresholdLabel_, *turret_, *spectrograph_;
  QLabel *firmware_, *adBits_, *sensor_, *channels_, *headType_, *heads_, *linearity_;
  framework::CNumberEdit *delay_, *deltaLambda_, *threshold_;
  QCheckBox *useDeltaLambda_, *photonCounting_, *sensitivityCorr_, *wavelengthCal_, *darkCorr_, *autoDark_,
      *everyMeasDark_, *useII_, *autoShutter_, *autoGainMonitor_, *autoGainMeasure_, *highAccuracy_;
  QLineEdit *sensitivityFile_, *wavelengthFile_;
  QPushButton *sensitivityBrowse_, *wavelengthBrowse_, *sensCalibration_, *waveCalibration_;
};

class CSovSetupDlg : public QDialog {
 public:
  // Makes one page per open unit (SCSI ids 0 to 7) and shows the first.
  CSovSetupDlg(CDetcoreApp& app, QWidget* parent = nullptr);
  ~CSovSetupDlg() override;

  HWND handle() const { return hwnd_; }
  CTabSheet* sheet() const { return sheet_; }
  const std::vector<CSovSetupPage*>& pages() const { return pages_; }

  CSovSetupPage* FindPage(int scsiId) const;
  void RefreshAll();
  void UpdateTabTitle(int index);
  void UpdateCaption();

  void reject() override;  // Escape does nothing

  // Hides the dialog and deletes it once no page handler runs a dialog of its own any
  // more (the application object's closing of the setup dialog).
  void release();
  // A page handler runs a modal dialog (or a file dialog) between these two.
  void beginModal() { ++modal_; }
  void endModal();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // Close 1112: the application object stores the position and closes the dialog.
  void closeDialog();

  CDetcoreApp& app_;
  HWND hwnd_ = 0;
  CTabSheet* sheet_;
  std::vector<CSovSetupPage*> pages_;
  int modal_ = 0;
  bool released_ = false;
};

}  // namespace orvex::device
