// The device module's application object: the unit slots, the control-library binding,
// the copy of the host's open record, the unit table and the panels.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "control_binding.h"
#include "orvex/device.h"
#include "platform/language.h"
#include "measurement.h"
#include "sov_ctrl.h"

class QWidget;

namespace orvex::device {

class CSovCtrlDlg;
class CSovSetupDlg;

// Last-error codes of the open, shown by the open-failure message.
enum OpenError { kErrSuccess = 0, kErrLibraryMissing = 1, kErrNoUnit = 2, kErrInterface = 3, kErrCannotLoad = 4 };

struct PanelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class CDetcoreApp {
 public:
  static constexpr int kSlots = 8;

  // folder: the module's own folder (ending in '/'); baseName: its name without
  // extension, which names the ini ("Detcore" gives "Detcore.ini"); instance: the id the
  // call-backs carry.
  CDetcoreApp(std::string folder, std::string baseName, HINSTANCE instance);
  ~CDetcoreApp();
  CDetcoreApp(const CDetcoreApp&) = delete;
  CDetcoreApp& operator=(const CDetcoreApp&) = delete;

  // Entry points.
  short OpenEx(const tagDEVOPENINFO* info, int reserved);
  short CloseEx(HDEV hdev);
  int GetIniPath(char* buf, int len) const;
  int SetIniParameter();
  int CreateUI(HDEV hdev);
  short DestroyUI(HDEV hdev);
  int SetupPlugIn(HDEV hdev);
  short Parameter(HDEV hdev, int code, int get, void* buf, int value, int channel);
  short Measurement(HDEV hdev, int type, const int* channels, int count, int extra);
  short ImageBasicInfo(HDEV hdev, int unit, short* points, short* frames, short* bits, short* heads) const;
  // Record-image calls; channel 0 with current = true names the current unit.
  short Snap(HDEV hdev, int channel, bool current);
  short PreProcessRecordImage(HDEV hdev, int channel, bool current, int points, int frames);
  short PostProcessRecordImage(HDEV hdev, int channel, bool current);
  short RecordImageFrame(double* dst, HDEV hdev, int channel, bool current, const RECT* region);
  // Closes every unit and releases the binding (module unload); -1 when the library did
  // not unload.
  int Unload();

  bool validHandle(HDEV hdev) const;
  short handle() const { return static_cast<short>(handle_); }

  // Services for the units.
  void setLastError(uint16_t code) { lastError_ = code; }
  uint16_t lastError() const { return lastError_; }
  int dataEvent(int event, int channel, int index, void* io);
  int message(int msg, void* buffer, int p1, int scsiId);
  const tagDEVOPENINFO& openInfo() const { return openInfo_; }
  bool japanese() const { return language_ == platform::Language::Japanese; }
  // The text of a resource id in the module's language.
  const std::string& text(int id) const;
  int resourceId(int id) const;
  int showMessage(const std::string& text, unsigned flags) const;
  // The module ini (found whatever the case of its name).
  std::string iniPath() const;
  const std::string& folder() const { return folder_; }
  // Folder of the host program (linearity tables live there).
  std::string exeFolder;

  // Units and channels.
  CSovCtrl* unit(int scsiId) const;
  const std::vector<tagUNITCONTTABLE>& unitTable() const { return unitTable_; }
  // The unit of a channel and its head; null when the channel is not in the table.
  CSovCtrl* unitOfChannel(int channel, int* head = nullptr) const;
  int firstChannelOf(int scsiId) const;
  CSovCtrl* currentUnit() const;

  // Services for the measurement workers.
  // Sets a unit's exposure time. From a worker while the control panel exists, the panel
  // carries the change out on the user-interface thread while the worker waits (that
  // thread answers while it runs its event loop or pumps); without a panel, or when the
  // panel goes away meanwhile, the worker sends the time to the unit itself. 1 when the
  // unit confirmed the time.
  int changeExposure(CSovCtrl& unit, int ms);
  // Tells the host that a unit's procedure failed: message 62 with the failure text and
  // the last error code.
  void reportFailure(CSovCtrl& unit);
  // A procedure of unit ended: the Setup button comes back when no other unit is busy.
  void procedureEnded(const CSovCtrl* unit);
  // The synchronised-run manager.
  CSovMeasManager& manager() { return manager_; }
  // Waits, pumping messages, until every worker has ended, asking each to stop first;
  // then joins them.
  void stopWorkers();

  // The binding, made by the first open; tests may hand one in before it.
  DLL* binding() const { return binding_.get(); }
  void setBinding(std::unique_ptr<DLL> binding) { binding_ = std::move(binding); }
  bool debugMode() const { return debug_ != 0; }
  bool usbMode() const { return usb_ != 0; }
  QWidget* controlPanel() const { return panel_; }
  // The control panel, null while it is not created.
  CSovCtrlDlg* panel() const;
  // Stores the control panel's window rectangle as its position (its close box).
  void storePanelPosition();
  // Enables or disables the whole control panel (a spectrograph change runs).
  void enableControlPanel(bool on);
  // A unit's shutter moved: its control page shows the state (from any thread).
  void shutterChanged(int scsiId, bool open);
  // True while a measurement worker holds any unit.
  bool anyUnitBusy() const;
  // Whether the Setup button may come back for a procedure of endedScsiId (-1: none) that
  // ended when the hide count was generation.
  bool setupMayReturn(int endedScsiId, int generation) const;

  // The setup dialog, null while it is not open.
  CSovSetupDlg* setupDialog() const;
  // Stores the setup dialog's rectangle as its position and closes it (the dialog's Close
  // button; safe from inside the dialog's own handlers).
  void closeSetupDialog();
  // Both panels show their units' settings again.
  void RefreshPanels();
  // Both panels' tabs show their units' device names again.
  void UpdateTabTitles();
  // The setup page of a unit shows its settings again (nothing while the dialog is closed).
  void refreshSetupPage(int scsiId);
  // The control page of a unit shows its settings again (nothing without a control panel).
  void refreshControlPage(int scsiId);
  // The unit's control page fills its grating and mode lists again after its spectrograph
  // was reopened; false when the grating list could not be filled.
  bool refillSpectrographLists(int scsiId);
  // Asks whether a unit that opens with an external trigger keeps it: the warning dialog on
  // the user-interface thread of a widget application, else a Yes/No message box. hide
  // takes the state of the dialog's box that hides the warning in future.
  bool confirmExternalTrigger(const char* deviceName, int& hide);

 private:
  int imageParameters(void* buf, int size, int channel);
  CSovCtrl* recordUnit(int channel, bool current) const;
  // Marks unit busy and runs entry on its worker thread; false when it is still busy.
  bool startWorker(CSovCtrl& unit, void (*entry)(CDetcoreApp&, CSovCtrl&));
  void hideSetup();
  bool bindLibrary(const std::string& ini);
  void openUnits();
  void buildUnitTable();
  // Stores the panel's rectangle and destroys it; later: once the running handlers return.
  void destroyPanel(QWidget*& panel, PanelRect& rect, bool later = false);
  void destroyPanels();
  void failOpen(int code);

  int debug_ = 0;
  int sovType_ = 11;
  std::unique_ptr<DLL> binding_;
  std::array<std::unique_ptr<CSovCtrl>, kSlots> units_;
  tagDEVOPENINFO openInfo_{};
  uint16_t lastError_ = 0;
  int handle_ = -1;
  std::vector<tagUNITCONTTABLE> unitTable_;
  int dropFirstData_ = 0;
  QWidget* panel_ = nullptr;
  QWidget* setupDialog_ = nullptr;
  int usb_ = 1;
  PanelRect panelRect_, setupRect_;
  std::mutex imageMutex_;
  CSovMeasManager manager_;
  std::thread sequenceWorker_;
  std::atomic<int> sequenceBusy_{0};
  std::atomic<HWND> panelWindow_{0};
  // Counts the hides of the Setup button, so a late "procedure ended" cannot undo one.
  std::atomic<int> setupGeneration_{0};

  std::string folder_, baseName_;
  HINSTANCE instance_;
  platform::Language language_;
};

// Reads "%d,%d,%d,%d" into r; false (r kept) when the text holds fewer than four numbers.
bool parsePanelRect(const std::string& text, PanelRect& r);

}  // namespace orvex::device
