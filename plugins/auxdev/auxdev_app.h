// The spectrograph plug-in's application object: the current state of the XR400 (kept in
// memory only; nothing goes to an instrument), the installed-grating tables read from
// "Auxdev.ini", the parameter sets in that file, the generic plug-in handlers, and the two
// windows (the panel object lives from an open to the next close).
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orvex/spectrograph.h"
#include "platform/language.h"

namespace orvex::auxdev {

class CSpectrographDlg;
class CSpectrographSetupDlg;

// The device handle this plug-in answers from its first open on.
constexpr short kHandle = 10;

// Parameter ids beyond the entry tables.
enum : int {
  SPECTID_MAX_WAVELENGTH = 513,
  SPECTID_SLIT_IN = 515,
  SPECTID_SLIT_OUT = 516,
  SPECTID_GRATING_LINES = 517,
  SPECTID_GRATING_NM = 519,
};

// Capability codes of PI_CapabilityHandler.
enum : int {
  PICAP_COUNT = 0,
  PICAP_NAME = 1,
  PICAP_TYPE = 3,
  PICAP_CHOICECOUNT = 4,
  PICAP_CHOICENAME = 5,
  PICAP_RANGE = 6,
  PICAP_GETVALUE = 7,
  PICAP_VALUETEXT = 121,
  PICAP_CHOICETEXT = 123,
  PICAP_STATUSTEXT = 1024,
  PICAP_COMMAND = 2048,
  PICAP_LOADSET = 4096,
  PICAP_SAVESET = 8192,
};

// Action codes of PI_ActionHandler.
enum : int {
  PIACT_COUNT = 0,
  PIACT_NAME = 1,
  PIACT_PARAMCOUNT = 2,
  PIACT_PARAMNAME = 3,
  PIACT_PARAMTYPE = 4,
  PIACT_VALUECOUNT = 5,
  PIACT_VALUENAME = 6,
  PIACT_RANGE = 7,
  PIACT_DEFAULT = 8,
  PIACT_FIND = 9,
  PIACT_EXECUTE = 97,
};
constexpr uint16_t kActionFailed = 0xFFFF;

// The spectrograph's current settings, truncated to these widths.
struct SpectState {
  uint8_t grating = 1;  // 0-based position in [Installed Grating]
  double wavelength = 0.0;
  uint16_t entranceSlit = 0;
  uint16_t exitSlit = 0;
  uint8_t mode = 1;
};

// The flags word of a parameter record (its first two bytes).
uint16_t recordFlags(const tagSPECTPARAMETER& p);
void setRecordFlags(tagSPECTPARAMETER& p, uint16_t flags);

// The highest wavelength (nm) of a grating number; 0.0 for a number without a value.
double maxWavelength(int grating);

// Copies text into a caller's buffer of length bytes (zeroed first), cut to length - 1
// characters; the number of characters copied, 0 for a null buffer or a length below 1.
int copyText(const std::string& text, char* buffer, int length);

// The text of an entry (at most 1023 characters).
std::string entryText(const tagSPECTENTRY& e);

class CAuxdevApp {
 public:
  // profile: the full path of "Auxdev.ini". The handle is read from [GPIB] ADDRESS.
  explicit CAuxdevApp(std::string profile);
  ~CAuxdevApp();
  CAuxdevApp(const CAuxdevApp&) = delete;
  CAuxdevApp& operator=(const CAuxdevApp&) = delete;

  // ---- The plug-in's operations
  short Open();
  short Close();
  // The current state (flags 0), in this plug-in's grating numbers.
  short GetCurrentParameter(tagSPECTPARAMETER* out) const;
  short SendCommand(const tagSPECTPARAMETER* command);
  const tagSPECTENTRY* GetParameterEntryTable(int id, short* count) const;
  double GetParameterLimits(int id, int which) const;
  short SaveParameter(const char* section, const tagSPECTPARAMETER* values);
  short LoadParameter(const char* section, tagSPECTPARAMETER* out);
  int CapabilityHandler(int handle, int code, int index, void* ptr, int arg, int extra);
  uint16_t ActionHandler(int code, int action, int param, int lenOrPacked, void* ptr);
  // Rebuilds the three tables from [Installed Grating]; 1 when any grating is installed.
  int ReadInstalledGratings();

  // ---- Windows
  HWND CreatePanel(HWND parent);
  int DestroyPanel();
  HWND OpenSetupDialog(HWND parent);
  void CloseSetupDialog();
  void SavePanelPosition();
  void RestorePanelPosition();
  // The setup dialog tells its end (cancel or destruction).
  void SetupDialogEnded();
  // A window that goes while one of its own handlers runs: deleted when the event loop
  // next runs, and at the latest by the close or the library's unload (its code lives
  // here).
  void DeleteSoon(QWidget* window);

  // ---- State seen by the windows and the tests
  const std::string& profile() const { return profile_; }
  platform::Language language() const { return language_; }
  short handle() const { return handle_; }
  SpectState& state() { return state_; }
  const SpectState& state() const { return state_; }
  // The label table (one entry per installed grating; index = grating number).
  const std::vector<tagSPECTENTRY>& labels() const { return tables_ ? tables_->labels : empty_; }
  uint16_t gratingCount() const { return static_cast<uint16_t>(labels().size()); }
  CSpectrographDlg* panel() const { return panel_.get(); }
  CSpectrographSetupDlg* setup() const { return setup_; }
  HWND panelWindow() const { return panelWindow_; }
  HWND setupWindow() const { return setupWindow_; }

  // The desktop's client rectangle that the windows are placed in (the primary screen's
  // available area unless given).
  QRect desktop() const;
  void setDesktop(std::function<QRect()> desktop) { desktop_ = std::move(desktop); }

 private:
  struct Tables {
    std::vector<tagSPECTENTRY> labels, lines, nm;
  };
  tagSPECTPARAMETER currentRecord() const;
  void applyRecord(const tagSPECTPARAMETER& p);

  std::string profile_;
  platform::Language language_;
  short handle_;
  SpectState state_;
  std::unique_ptr<Tables> tables_;
  // Tables handed out before a later open changed them: kept until the library goes, so
  // that a caller's pointer stays valid while the plug-in is loaded.
  std::vector<std::unique_ptr<Tables>> retired_;
  std::vector<tagSPECTENTRY> empty_;
  std::unique_ptr<CSpectrographDlg> panel_;
  CSpectrographSetupDlg* setup_ = nullptr;  // deletes itself after its window
  HWND panelWindow_ = 0;
  HWND setupWindow_ = 0;
  std::function<QRect()> desktop_;
  std::vector<QPointer<QWidget>> leaving_;
  void deleteLeaving();
};

}  // namespace orvex::auxdev
