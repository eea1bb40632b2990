// The "Absorption" dialog of a set (the self-absorption correction): a sample and a
// reference spectrum, measured with the first window's spectrometer or read from ".txp"
// tables, give the correction spectrum sample / reference; "Apply to the result" makes the
// set's evaluation divide every spectrum by it. Each control dialog holds one; the measured
// spectra stay in it between openings.
//
// Threads: the dialog runs on the user-interface thread; TakeSpectrum runs on the thread that
// delivers the spectra. The spectra, the file spectra, the source and the correction are
// guarded by the dialog's lock (lock()); TakeSpectrum copies under it and posts its control
// changes to the user-interface thread. The set's copy of the correction (what its run, its
// evaluation and its data file read) follows every change, written under the set's series
// lock while the dialog's lock is held (the dialog's lock is always taken first).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/dialogs/dialog_kit.h"
#include "modules/colour/app/settings.h"

class QKeyEvent;

namespace orvex::dazu {

// What the dialog reaches of the module. The measurements are the first window's (its
// control, its frame and its first device unit); the group, the loaded-file state and the
// set's copy of the correction are those of the dialog's own window.
class IAbsorptionHost {
 public:
  virtual ~IAbsorptionHost() = default;
  // The first window's control measures.
  virtual bool FirstWindowMeasuring() = 0;
  // The first set's four absorption-corrected series emptied.
  virtual void ClearCorrectedSeries() = 0;
  // The value the device module reads back for the coming measurement: 0 none, 1 the
  // reference, 2 the sample.
  virtual void SetAbsorption(int value) = 0;
  // The first window's first unit.
  virtual void SetExposure(int ms) = 0;
  virtual void SetAveraging(int count) = 0;
  virtual void SetRepeat(int count) = 0;
  virtual void Dark() = 0;
  // The first window's single measurement; non-zero when it started (else its frame's
  // Measure button is released).
  virtual int StartMeasurement() = 0;
  // The spectrum of a frame of the first window's group, copied (n points of the x axis and
  // the sample block); false for a frame of another group or one that is not there.
  virtual bool Spectrum(int group, int frame, std::vector<double>& x, std::vector<double>& values) = 0;
  // Points of the dialog's window's group; 0 when unknown.
  virtual int GroupPoints() = 0;
  // The dialog's window shows a loaded data file.
  virtual bool FromFile() = 0;
  // The folder of the module's settings file.
  virtual std::string SettingsFolder() = 0;
  // The set's copy of the correction and its use flag.
  virtual void Publish(const std::vector<double>& correction, int apply) = 0;
  // The averaging count of the dialog's window's first unit, and back.
  virtual int WindowAveraging() { return 0; }
  virtual void SetWindowAveraging(int count) {}
};

// The key filter of the exposure and averaging edits: the digits of the main keyboard
// (48-57) and of the numeric pad (96-105) and the virtual keys 8, 9, 12, 13 and 16 to 47
// except 32 pass.
bool AbsorptionKeyPasses(int virtualKey);
// The virtual key of a key press (0 for a key without one).
int VirtualKeyOf(const QKeyEvent& event);

class CIVILAbsorption : public framework::CSovDialog {
 public:
  // The largest table read (a spectrum of 65535 points is about 2 MB).
  static constexpr size_t kMaxTableBytes = size_t{16} << 20;

  // The Japanese template 1330 or the English 1331.
  CIVILAbsorption(colour::CChromixSettingParam& settings, bool japanese, QWidget* parent = nullptr);
  ~CIVILAbsorption() override;
  void setHost(std::unique_ptr<IAbsorptionHost> host) { host_ = std::move(host); }
  IAbsorptionHost* host() const { return host_.get(); }
  bool japanese() const { return japanese_; }

  // What the next arriving spectrum is: 0 nothing, 1 the sample, 2 the reference, 3 a file
  // was read (the next spectrum only recomputes the correction).
  std::atomic<int> m_nPending{0};
  std::vector<double> m_aSampleX, m_aSample, m_aRefX, m_aRef;
  std::vector<double> m_aCorrection;  // sample / reference
  int m_nWindow = 0;                  // the set the dialog serves (given by its opener)
  std::vector<double> m_aFileHeader, m_aFileX, m_aFileRef, m_aFileSample;
  std::string m_sLastRefSave, m_sLastSampleSave;
  int m_nAveraging = 50;     // 3618
  int m_nExposureTime = 19;  // ms, 3617
  int m_bApply = 0;          // 3616 "Apply to the result"
  std::string m_sRefFile, m_sSampleFile;  // 3619, 3621
  int m_nSource = 0;                      // 0 "Measure", 1 "Data File"

  std::mutex& lock() { return lock_; }

  // ---- Operations ----
  // The spectrum of a frame of the first window's group (the delivering thread).
  void TakeSpectrum(int group, int frame);
  // m_aCorrection from the spectra of the source; nothing for a loaded data file's window.
  void ComputeCorrection();
  // A table's text (up to its first zero byte) into target, its header values and first
  // column into m_aFileHeader and m_aFileX; a table without "@0" leaves them empty.
  void ParseSpectrumTable(std::string_view text, std::vector<double>& target);
  static const char* SplitRow(std::vector<std::string>& fields, const char* text, size_t length);
  static bool FileExists(const std::string& path);
  // A copy of the correction, an empty one first filled with points values 1.0, and the use
  // flag; what a run starts with. The copy has at least points values: 1.0 past a shorter
  // correction (a "Data File" of fewer rows, taken before the window measured).
  std::vector<double> CorrectionCopy(int points, int* apply);
  // A loaded data set's correction and use flag.
  void LoadState(const std::vector<double>& correction, int apply);
  // The use flag the start-up takes from the settings.
  void SetApply(int apply);

  // ---- Handlers ----
  void OnSample();
  void OnReference();
  void OnApply();
  void OnSourceChanged();
  void OnBrowseReference();
  void OnBrowseSample();
  void OnSaveSample();
  void OnSaveReference();
  void OnExposureKillFocus();
  BOOL OnInitDialog() override;
  void OnCancel() override;
  // The key filter of 3617 and 3618: true when the event is discarded.
  bool PreTranslateMessage(QObject* target, QEvent* event);
  // Close (2) and the window's close are allowed.
  bool closeAllowed() const { return closeAllowed_; }

 protected:
  void DoDataExchange(bool save) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void buildLayout();
  void measure(int kind);
  void spectrumTaken(int kind);
  void setCloseAllowed(bool allowed);
  void computeLocked();
  void publishLocked();
  // A table file read whole; an empty result when it cannot be read.
  void readTable(const std::string& path, std::vector<double>& target);
  void readFiles();
  void browse(bool reference);
  void save(bool sample);
  std::string text(int id) const;

  colour::CChromixSettingParam& settings_;
  bool japanese_;
  std::unique_ptr<IAbsorptionHost> host_;
  std::mutex lock_;
  bool closeAllowed_ = true;
};

}  // namespace orvex::dazu
