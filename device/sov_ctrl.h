// One detector unit: its identity, its settings and their ini section, its calibration
// tables, and the setters that send each setting to the unit as a parameter command.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "calib_files.h"
#include "control_binding.h"
#include "orvex/detlink.h"
#include "processing.h"
#include "spectrum_ctrl.h"

namespace orvex::device {

class CDetcoreApp;

// Trigger types of the settings record.
enum Trigger : uint8_t { kTriggerInternal = 1, kTriggerExternal = 2, kTriggerEvent = 3, kTriggerOpening = 4 };
// Polarity as the unit takes it in byte 3 of the parameter record, the ini stores it by
// name and the setup page lists it: 0 positive, 1 negative.
enum Polarity : uint8_t { kPolarityPositive = 0, kPolarityNegative = 1 };

constexpr size_t kNameSize = 64;
constexpr size_t kPathSize = 260;

// The settings record of one unit (int flags hold 0 or 1).
struct tagUNITSETTING {
  char deviceName[kNameSize] = {};
  int useAveraging = 0;
  uint16_t averaging = 1;
  int useRepeat = 0;
  uint16_t repeat = 1;
  int useInterval = 0;
  uint16_t interval = 0;  // seconds
  int useII = 0;
  int iiSwitch = 0;
  uint8_t iiGain = 0;
  uint8_t grating = 0;
  uint8_t spectMode = 0;
  char rangeText[kNameSize] = {};
  double spectWavelength = 0;  // nm
  uint16_t entranceSlit = 0;   // µm
  int autoShutter = 1;
  int shutter = 0;
  int usePhotonCounting = 0;
  uint16_t threshold = 0;
  int useDeltaLambda = 0;
  double deltaLambda = 0;  // nm
  uint16_t exposure = 19;  // ms
  uint16_t ampGain = 3;
  uint8_t trigger = kTriggerInternal;
  uint8_t polarity = kPolarityPositive;
  uint16_t delay = 0;
  uint16_t adClock = 2;
  char spectrumType[kNameSize] = {};
  char spectKey[kNameSize] = "DEV9";
  int sensitivityCorrection = 1;
  char sensitivityFile[kPathSize] = {};
  int wavelengthCorrection = 1;
  char wavelengthFile[kPathSize] = {};
  int darkCorrection = 1;
  int autoDarkCorrection = 0;
  int everyMeasDark = 0;
  int burst = 0;
  int normalize = 0;
  double normalizeCoef = 1.0;
  uint16_t ioDataWait = 0;  // ms
  int darkUseInternal = 0;
  int autoGainMonitor = 0;
  int autoGainMeasure = 0;
  int highAccuracy = 0;
};

// Reads the keys of a unit's section of the module's ini file into s, by the rules of each
// key; keys that are missing keep s's values. Nothing else of the unit is touched.
void ReadUnitSectionKeys(const std::string& ini, const std::string& section, tagUNITSETTING& s);

// Tables of sensor and wavelength-range texts.
enum class TextTable { SensorType, WaveLength };

// Minimum exposure time in ms of a unit (sensor type, A/D clock read back, pixel count,
// CCD line code); false for a sensor type without a formula.
bool minimumExposureMs(int sensorType, int adClock, int pixels, int ccdLineCode, uint16_t& out);

class CSovCtrl {
 public:
  static constexpr int kLinearityMax = 1024;

  CSovCtrl(CDetcoreApp* owner, std::string iniPath);
  virtual ~CSovCtrl();
  CSovCtrl(const CSovCtrl&) = delete;
  CSovCtrl& operator=(const CSovCtrl&) = delete;

  int Open(int scsiId, DLL* binding);
  void Close();

  // Identity.
  int scsiId() const { return scsiId_; }
  const tagUNITINQUIRY& inquiry() const { return inquiry_; }
  int pixelCount() const;
  int heads() const;
  int bytesPerFrame() const { return 2 * pixelCount() * heads(); }
  int usedChannelCount() const { return usedChannelEnd_ - usedChannelStart_ + 1; }
  // Points of a processed spectrum: the used channels, or the delta-lambda grid over
  // them; -1 when the wavelength axis does not cover them.
  int outputPointCount() const;
  // The most points a spectrum can have: the point count travels as a short (parameter
  // 1000) and the data pool's count is 16-bit.
  static constexpr int kMaxOutputPoints = 32767;
  // The most frames a run takes: the repeat count travels as a short (the count parameter
  // and the record-image frames), and a group holds at most 65535 blocks of a kind.
  static constexpr int kMaxRepeat = 32767;
  // True when the delta-lambda setting is on and its grid over the used channels has 1 to
  // kMaxOutputPoints points; only then are spectra resampled.
  bool deltaLambdaUsable() const;
  // Turns the delta-lambda setting off when its grid has more than kMaxOutputPoints points;
  // false with why set to a message that names the key.
  bool checkDeltaLambda(std::string* why);
  bool hasImageIntensifier() const { return inquiry_.sensorType == 3 || inquiry_.sensorType == 4; }
  bool hasSpectrograph() const { return inquiry_.spectrograph == 1; }
  bool isInGaAs() const { return inquiry_.sensorType == 2; }
  double firmwareRevision() const;
  int averagingInUse() const { return setting_.useAveraging ? setting_.averaging : 1; }
  int repeatInUse() const { return setting_.useRepeat ? setting_.repeat : 1; }

  // Setters: 1 done, 0 failed (the library status goes to the application's last error).
  int SetTrigger(int type);
  int ReadTrigger();
  int SetPolarity(int value);
  int SetShutter(bool open);
  int SetIISwitch(bool on);
  int SetIIGain(int value);
  int SetAmpGain(int value);
  int SetExposure(int ms);
  int SetDelay(int value);
  int ReadExposure();
  int WriteIOData(uint8_t data, int value);
  int SetInterval(int seconds);
  int SetUseInterval(int on);
  // Spectrograph setters (through the unit's plug-in). SetGrating and SetMode do nothing
  // when the value is current; otherwise the control panel is disabled while the command
  // runs and the new values are read back from the plug-in. Both return 1. SetWavelength
  // and SetEntranceSlit return 1 when the plug-in took the value (the slit is then kept as
  // the unit's entrance slit).
  int SetGrating(int grating);
  int SetMode(int mode);
  int SetWavelength(double nm);
  int SetEntranceSlit(int um);
  // Sends every setting at once (unit open).
  int SendAll();

  // "SCSI-%d" into buf; 0 when it does not fit.
  int sectionName(char* buf, size_t size) const;
  std::string sectionName() const;
  // Device name of a head (two-head units: "%s_%d"); its length, 0 when it does not fit
  // the buffer or the head is not 0 or 1.
  int getDeviceName(int head, char* buf, size_t size) const;
  // Copies name when it is not empty and shorter than the name field; its length or 0.
  int setDeviceName(const char* name, size_t size);

  // The unit section and the per-unit keys of [Main].
  void readSection();
  void writeSection() const;
  // Writes the unit section and [SCSI DeviceName] into another ini (unit data block).
  void writeSectionTo(const std::string& file, bool withExtras) const;
  // Text of a table code: built-in first, then the ini section; "unknown" and false when
  // there is none or it does not fit.
  bool lookupText(TextTable table, int code, char* buf, size_t size) const;

  // Linearity tables "Gamma<title>.dat" and "Gain<title>.dat" in the host's folder.
  void loadLinearityTables();
  std::string linearityText() const;
  // The wavelength range of the used channels: "%.1lf%s-%.1lf%s" with "nm" while
  // wavelength correction is on, else "--- nm".
  std::string rangeText() const;

  // Loads the wavelength axis from the wavelength file; false turns nothing off itself.
  bool loadWavelengthFile(std::string* error);
  bool loadSensitivityFile(std::string* error);

  tagUNITSETTING& setting() { return setting_; }
  const tagUNITSETTING& setting() const { return setting_; }
  CSpectrumCtrl& spectrograph() { return spectrograph_; }
  const std::vector<double>& wavelengths() const { return wavelengths_.values(); }
  // The x values of the pixels: wavelengths with wavelength correction on, else the
  // channel numbers.
  const std::vector<double>& xValues() const {
    return setting_.wavelengthCorrection ? wavelengths_.values() : channelIndex_;
  }
  const CCalibPairArray& sensitivity() const { return sensitivity_; }
  const CBadPixelData& badPixels() const { return badPixels_; }
  const CGratingInfo& gratingInfo() const { return gratingInfo_; }

  uint16_t saturationLevel() const { return saturationLevel_; }
  uint16_t minimumExposure() const { return minExposure_; }
  int usedChannelStart() const { return usedChannelStart_; }
  int usedChannelEnd() const { return usedChannelEnd_; }
  int judgeRepeatCount() const { return judgeRepeatCount_; }
  int externalMessageHide() const { return externalMessageHide_; }
  int dropFirstData = 0;
  int measureMenu = 0;
  bool busy() const { return busy_ != 0; }
  void setBusy(bool b) {
    finishing_ = 0;
    busy_ = b ? 1 : 0;
  }
  // Set by a procedure as it sends its end notices: from then on its worker only returns,
  // so a new measurement may wait for it instead of being refused.
  bool finishing() const { return finishing_ != 0; }
  void setFinishing() { finishing_ = 1; }
  // Asks the running procedure to stop before its next exposure.
  // The operator's stop: the acquisition loops end before their next exposure, and a
  // command still waiting for a unit that no longer answers is given up.
  void requestAbort();
  // The end of a procedure: the stop is over.
  void clearAbort();
  // The worker thread of this unit's measurements (joined before the next starts).
  std::thread worker;
  // The thread that runs the unit's procedure now, set by that thread itself (none when
  // idle): a request made from inside the procedure's own events is known by it.
  std::atomic<std::thread::id> procedureThread{};
  bool onProcedureThread() const { return busy() && procedureThread.load() == std::this_thread::get_id(); }
  // The record-image store and its flag (prepared and not yet consumed by a snap).
  CSovData& store() { return store_; }
  bool recordImage() const { return recordImage_ != 0; }
  void setRecordImage(bool on) { recordImage_ = on ? 1 : 0; }
  const std::vector<double>& darkArray(int head) const { return dark_[head & 1]; }
  // The bad channels of a head, sorted and within the pixel count.
  const std::vector<int>& badChannels(int head) const { return badList_[head & 1]; }

  // ---- Operations of the calibration dialogs (user-interface thread, unit not busy)
  // Starts the unit acquiring: with the Internal trigger for frames exposures, with the
  // other triggers until stopped. 1 done.
  int StartAcquisition(int frames);
  int StopAcquisition();
  // Reads one raw frame (bytesPerFrame() bytes, no linearity applied) into buffer; last
  // marks the last read-out of the acquisition. 1 done.
  int ReadRawFrame(uint16_t* buffer, bool last);
  // Starts the acquisition, reads frames raw frames, stops, and gives the mean counts of
  // each channel of the first head (pixelCount() values). 0, mean untouched, when the unit
  // is busy with a measurement, frames is below 1 or a step fails.
  int AcquireRawAverage(int frames, std::vector<double>& mean);
  // The dark procedure with count exposures; the unit's dark arrays get the result.
  int MeasureDark(int count);
  // Least-squares polynomial of degree through the first min(x, y) pairs; the degree + 1
  // coefficients, lowest power first. 0 when there are no pairs or the fit fails.
  int FitPolynomial(const std::vector<double>& x, const std::vector<double>& y, int degree,
                    std::vector<double>& coefficients) const;
  // Re-reads the correction tables from these files (".spc" in any case: grating
  // information, the axis built for the current grating and wavelength; other names: a
  // wavelength table). An empty or null name leaves that table as it is. Nothing is
  // adopted unless every named file reads and each table covers every pixel; the
  // setting's file names are not changed. 1 done.
  int LoadCorrectionFiles(const char* wavelengthFile, const char* sensitivityFile, std::string* error = nullptr);
  // Adopt a table a calibration dialog made; false, nothing changed, when it does not
  // cover every pixel.
  bool SetWavelengthTable(const CCalibArray& axis);
  bool SetSensitivityTable(const CCalibPairArray& table);

  struct LinearityTable {
    std::vector<std::pair<double, double>> pairs;
    bool loaded = false;
    std::string name;  // "%s.dat" of the loaded file's title
  };
  const LinearityTable& gammaTable() const { return gamma_; }
  const LinearityTable& gainTable() const { return gain_; }

 private:
  friend class CSovMeasure;
  friend class CSovMeasManager;
  friend void runLiveEntry(CDetcoreApp&, CSovCtrl&);
  // Turns a correction off when its table does not cover every pixel.
  void checkTableLengths();
  // Sends a parameter record; 1 when the library answered 1.
  int send(tagUNITPARAMETER& record);
  int receive(tagUNITPARAMETER& record);
  // Sends one byte flagged by its bit of change mask A; returned gets it as answered.
  int sendByte(uint8_t maskA, uint8_t tagUNITPARAMETER::*field, uint8_t value, uint8_t* returned = nullptr);
  void takeTrigger(const tagUNITPARAMETER& record);
  void readMainKeys();
  void bindSpectrograph();
  std::string iniFolder() const;
  void resolveCalibrationFile(char* field, const char* extension, const char* fallbackExtension) const;
  // The control library's acquire command (start 1 with its value, or 0 to stop) and its
  // read-out of bytes into target (frames: the frame count the unit sends); a failed
  // status becomes the application's last error. 1 done.
  int sendAcquire(uint8_t start, uint16_t value);
  int readOut(void* target, uint8_t frames, bool last, uint32_t bytes);
  // Reads a wavelength file (".spc" or a table) into axis and info; false leaves both.
  bool readWavelengthFile(const char* path, CCalibArray& axis, CGratingInfo& info, std::string* error) const;

  int recordImage_ = 0;
  int scsiId_ = -1;
  DLL* binding_ = nullptr;
  CSpectrumCtrl spectrograph_;
  tagUNITINQUIRY inquiry_{};
  CSovData store_;
  std::vector<double> dark_[2];
  tagUNITSETTING setting_;
  std::atomic<int> busy_{0};
  std::atomic<int> finishing_{0};
  std::atomic<int> abort_{0};
  int exposureChanged_ = 0;
  int firstFrame_ = 1;
  int highAccuracyDone_ = 0;
  std::vector<int> badList_[2];
  std::vector<double> channelIndex_;
  chain::Linearity gammaSpline_, gainSpline_;
  CDetcoreApp* owner_;
  std::string iniPath_;
  uint16_t shutterSleep_ = 300;
  uint16_t minExposure_ = 1;
  uint16_t saturationLevel_ = 65535;
  int saturated_ = 0;
  uint16_t usedChannelStart_ = 0;
  uint16_t usedChannelEnd_ = 1023;
  CCalibArray wavelengths_;
  CCalibPairArray sensitivity_;
  CGratingInfo gratingInfo_;
  CBadPixelData badPixels_;
  int externalMessageHide_ = 0;
  int judgeRepeatCount_ = 5;
  int darkNeeded_ = 0;
  uint16_t autoGainMax_ = 60000;
  uint16_t autoGainMin_ = 10000;
  uint16_t autoGainMaxSec_ = 10000;
  uint16_t timeOutHighAccuracy_ = 120;
  double targetHighAccuracy_ = 0.1;
  LinearityTable gamma_, gain_;
  int fixExposureNum_ = 0;
  int absorption_ = 0;
  double distance_ = 1.0;
};

}  // namespace orvex::device
