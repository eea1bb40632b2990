#include "detcore_app.h"

#include <QApplication>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <thread>

#include "device/numeric/numeric.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "panels/control_panel.h"
#include "panels/setup_dialog.h"
#include "panels/small_dialogs.h"
#include "resources.h"

namespace orvex::device {
namespace {

namespace plat = orvex::platform;

std::string rectText(const PanelRect& r) {
  return plat::strformatC("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
}

// Widgets can be made only on the user-interface thread of a widget application.
bool widgetsAvailable() { return qobject_cast<QApplication*>(QCoreApplication::instance()) && plat::isUiThread(); }

std::string hostProgramFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string() + "/";
}

// The ids of [DebugMode] "Use SCSI ID": comma-separated, an empty value meaning unit 0.
std::vector<int> debugUnitIds(const std::string& text) {
  std::vector<int> ids;
  size_t start = 0;
  bool any = false;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.find_first_not_of(" \t") != std::string::npos) {
      any = true;
      ids.push_back(plat::profileTextToInt(item));
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (!any) ids.push_back(0);
  return ids;
}

}  // namespace

// A panel goes to its stored place kept on the screen; with no stored place ("0,0,0,0") or
// one on no screen, it is centred on the host's window.
static void placeWindow(QWidget* window, const PanelRect& stored) {
  const QSize size = window->frameGeometry().size();
  const bool none = stored.left == 0 && stored.top == 0 && stored.right == 0 && stored.bottom == 0;
  // The stored top-left counts (the window keeps its own size).
  const QRect rect = none ? QRect() : QRect(QPoint(stored.left, stored.top), size);
  window->move(plat::placeOnScreen(rect, size, window->parentWidget()));
}

bool parsePanelRect(const std::string& text, PanelRect& r) {
  PanelRect t;
  if (plat::scanC(text.c_str(), "%d,%d,%d,%d", &t.left, &t.top, &t.right, &t.bottom) != 4) return false;
  r = t;
  return true;
}

CDetcoreApp::CDetcoreApp(std::string folder, std::string baseName, HINSTANCE instance)
    : exeFolder(hostProgramFolder()),
      folder_(std::move(folder)),
      baseName_(std::move(baseName)),
      instance_(instance),
      language_(plat::languageFromIni(plat::factoryDefaultCopy(folder_, baseName_ + ".INI"))) {}

CDetcoreApp::~CDetcoreApp() { Unload(); }

std::string CDetcoreApp::iniPath() const { return plat::resolveNoCase(folder_ + baseName_ + ".ini"); }

int CDetcoreApp::resourceId(int id) const { return resources::twin(id, language_); }

const std::string& CDetcoreApp::text(int id) const { return resources::text(resourceId(id)); }

int CDetcoreApp::showMessage(const std::string& text, unsigned flags) const {
  return plat::messageBox(openInfo_.hWnd, text, baseName_, flags);
}

int CDetcoreApp::dataEvent(int event, int channel, int index, void* io) {
  DEVDATAPROC proc = openInfo_.dataProc;
  return proc ? proc(instance_, event, channel, index, io) : 3;
}

int CDetcoreApp::message(int msg, void* buffer, int p1, int scsiId) {
  DEVMSGPROC proc = openInfo_.msgProc;
  const int answer = proc ? proc(instance_, msg, buffer, p1, scsiId) : 0;
  // A saturated image intensifier is switched off through its page.
  CSovCtrl* u = msg == DEVMSG_SATURATION && p1 == 1 ? unit(scsiId) : nullptr;
  HWND hwnd = panelWindow_;
  if (u && u->setting().iiSwitch && hwnd) {
    plat::postMessage(hwnd, WM_SOVPANEL_IIOFF, static_cast<WPARAM>(scsiId), 0);
    plat::sleepMs(10);
    u->setting().iiSwitch = 0;
  }
  return answer;
}

bool CDetcoreApp::validHandle(HDEV hdev) const {
  return binding_ && handle_ > 0 && static_cast<int>(hdev) == handle_;
}

CSovCtrl* CDetcoreApp::unit(int scsiId) const {
  return scsiId >= 0 && scsiId < kSlots ? units_[static_cast<size_t>(scsiId)].get() : nullptr;
}

CSovCtrl* CDetcoreApp::unitOfChannel(int channel, int* head) const {
  for (const auto& e : unitTable_) {
    if (e.channel != channel) continue;
    if (head) *head = e.secondHead;
    return unit(e.scsiId);
  }
  return nullptr;
}

int CDetcoreApp::firstChannelOf(int scsiId) const {
  for (const auto& e : unitTable_)
    if (e.scsiId == scsiId) return e.channel;
  return 0;
}

CSovCtrl* CDetcoreApp::currentUnit() const {
  // The unit of the control panel's active tab, else the open unit in the lowest slot.
  if (CSovCtrlDlg* dlg = panel())
    if (CSovCtrlPage* page = dlg->activePage(); page && page->unit()) return page->unit();
  for (const auto& u : units_)
    if (u) return u.get();
  return nullptr;
}

void CDetcoreApp::failOpen(int code) {
  lastError_ = static_cast<uint16_t>(code);
  int id = 0;
  switch (code) {
    case kErrLibraryMissing: id = usb_ ? resources::kStrPortlinkMissing : resources::kStrDetlinkMissing; break;
    case kErrNoUnit: id = resources::kStrDeviceNotFound; break;
    case kErrInterface: id = resources::kStrInterfaceError; break;
    default: id = resources::kStrSuccess; break;
  }
  showMessage(text(id), plat::MB_OK | plat::MB_ICONSTOP);
}

bool CDetcoreApp::bindLibrary(const std::string& ini) {
  const char* name = usb_ ? "Portlink.dll" : "Detlink.dll";
  const char* fallback = usb_ ? "Portlink_1.dll" : "Detlink_1.dll";
  std::string path = folder_ + name;
  if (!debug_) {
    // Only the module's own folder counts, never the system's search path.
    path = plat::resolveLibrary(folder_, name);
    if (path.empty()) path = plat::resolveLibrary(folder_, fallback);
  }
  if (path.empty() || !binding_->load(path.c_str())) {
    binding_.reset();
    failOpen(kErrLibraryMissing);
    return false;
  }
  if (usb_ && !debug_ && binding_->StartDevice() != 0) {
    binding_.reset();
    return false;
  }
  return true;
}

short CDetcoreApp::OpenEx(const tagDEVOPENINFO* info, int) {
  const std::string ini = iniPath();
  if (handle_ > 0) return static_cast<short>(handle_);
  debug_ = plat::profileInt(ini, "DebugMode", "Debug", 0);
  if (debug_) sovType_ = plat::profileInt(ini, "DebugMode", "SovType", 11);
  usb_ = plat::profileBool(ini, "Main", "SovUsb", true) ? 1 : 0;

  if (!binding_) {
    if (debug_)
      binding_ = std::make_unique<DUMMY>();
    else
      binding_ = std::make_unique<SOV>();
  }
  if (!binding_->loaded() && !bindLibrary(ini)) return -1;

  PanelRect r;
  if (parsePanelRect(plat::profileString(ini, "Main", "MainDialogPosition"), r)) panelRect_ = r;
  if (parsePanelRect(plat::profileString(ini, "Main", "SetupDialogPosition"), r)) setupRect_ = r;
  dropFirstData_ = plat::profileInt(ini, "Main", "DropFirstData", dropFirstData_);

  if (auto* dummy = debug_ ? dynamic_cast<DUMMY*>(binding_.get()) : nullptr) {
    dummy->clearUnits();
    int last = -1;
    for (int id : debugUnitIds(plat::profileString(ini, "DebugMode", "Use SCSI ID"))) {
      if (dummy->enableUnit(id))
        last = id;
      else
        fprintf(stderr, "Detcore: [DebugMode] Use SCSI ID %d ignored: the simulator holds units 0 to 6\n", id);
    }
    if (last >= 0) dummy->setSpectrograph(last, sovType_ == 50);
  }

  if (binding_->ScanSovUnit() == 0 && binding_->ScanSovUnit() == 0) {
    failOpen(kErrNoUnit);
    return -1;
  }

  int mask = 0;
  for (int id = 0; id < kSlots; ++id) {
    if (binding_->CheckSovUnit(id) != kStatusDone) continue;
    openInfo_ = tagDEVOPENINFO{};
    if (info) openInfo_ = *info;
    auto& slot = units_[static_cast<size_t>(id)];
    if (!slot) {
      auto unit = std::make_unique<CSovCtrl>(this, ini);
      if (!unit->Open(id, binding_.get())) continue;
      unit->dropFirstData = dropFirstData_;
      slot = std::move(unit);
    }
    mask |= 1 << id;
  }
  if (mask == 0) {
    failOpen(kErrInterface);
    return -1;
  }
  buildUnitTable();
  handle_ = mask;
  return static_cast<short>(handle_);
}

void CDetcoreApp::buildUnitTable() {
  unitTable_.clear();
  int channel = 1;
  for (int id = 0; id < kSlots; ++id) {
    const CSovCtrl* u = unit(id);
    if (!u) continue;
    for (int head = 0; head < u->heads(); ++head) unitTable_.push_back({channel++, id, head});
  }
}

void CDetcoreApp::destroyPanel(QWidget*& panel, PanelRect& rect, bool later) {
  if (!panel) return;
  if (panel == panel_) panelWindow_ = 0;
  QRect g = panel->frameGeometry();
  rect = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
  QWidget* gone = panel;
  panel = nullptr;
  // Widgets can only go while the application runs; at process exit they go with it.
  if (!QCoreApplication::instance()) return;
  if (later) {
    // The caller may be one of the window's own handlers, or a dialog one of them runs:
    // the window hides now and goes once they have returned.
    if (auto* setup = dynamic_cast<CSovSetupDlg*>(gone)) {
      setup->release();
    } else {
      gone->hide();
      gone->deleteLater();
    }
  } else {
    delete gone;
  }
}

void CDetcoreApp::destroyPanels() {
  destroyPanel(panel_, panelRect_);
  destroyPanel(setupDialog_, setupRect_);
}

short CDetcoreApp::CloseEx(HDEV hdev) {
  if (!validHandle(hdev)) return -1;
  stopWorkers();
  destroyPanels();
  const std::string ini = iniPath();
  plat::writeProfileString(ini, "Main", "MainDialogPosition", rectText(panelRect_).c_str());
  plat::writeProfileString(ini, "Main", "SetupDialogPosition", rectText(setupRect_).c_str());
  for (auto& u : units_) {
    if (!u) continue;
    u->Close();
    u.reset();
  }
  unitTable_.clear();
  handle_ = -1;
  if (usb_) binding_->EndDevice();
  return 0;
}

int CDetcoreApp::Unload() {
  if (handle_ > 0) CloseEx(static_cast<HDEV>(handle_));
  if (!binding_) return 0;
  binding_->EndDevice();
  if (!binding_->unload()) return -1;
  binding_.reset();
  return 0;
}

int CDetcoreApp::GetIniPath(char* buf, int len) const {
  if (!buf) return 0;
  // A missing ini is named as the module names it, so the host recreates it with that case.
  std::string path = iniPath();
  if (static_cast<int>(path.size()) >= len) return 0;
  memcpy(buf, path.c_str(), path.size() + 1);
  return static_cast<int>(path.size());
}

int CDetcoreApp::SetIniParameter() {
  const std::string ini = iniPath();
  plat::writeProfileString(ini, "Main", "MainDialogPosition", rectText(panelRect_).c_str());
  plat::writeProfileString(ini, "Main", "SetupDialogPosition", rectText(setupRect_).c_str());
  for (const auto& u : units_)
    if (u) u->writeSection();
  return 1;
}

// Creates the control panel once, moves it to its stored position (its size kept) and
// shows it; its window handle, or 0 outside the user-interface thread of a running
// application.
int CDetcoreApp::CreateUI(HDEV hdev) {
  if (!validHandle(hdev) || !widgetsAvailable()) return 0;
  if (!panel_) {
    auto* dlg = new CSovCtrlDlg(*this, plat::windowWidget(openInfo_.hWnd));
    panel_ = dlg;
    panelWindow_ = dlg->handle();
    dlg->adjustSize();
  }
  placeWindow(panel_, panelRect_);
  plat::bringToFront(panel_);
  RefreshPanels();
  return static_cast<int>(plat::windowHandleOf(panel_));
}

CSovCtrlDlg* CDetcoreApp::panel() const { return static_cast<CSovCtrlDlg*>(panel_); }

void CDetcoreApp::storePanelPosition() {
  if (!panel_) return;
  const QRect g = panel_->frameGeometry();
  panelRect_ = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
}

void CDetcoreApp::enableControlPanel(bool on) {
  if (panel_ && plat::isUiThread()) panel_->setEnabled(on);
}

void CDetcoreApp::shutterChanged(int scsiId, bool open) {
  if (plat::isUiThread()) {
    CSovCtrlPage* page = panel() ? panel()->FindPage(scsiId) : nullptr;
    if (page) page->SetShutterText(open);
    return;
  }
  // A worker does not wait for the panel to show it.
  if (HWND hwnd = panelWindow_) plat::postMessage(hwnd, WM_SOVPANEL_SHUTTER, static_cast<WPARAM>(scsiId), open ? 1 : 0);
}

bool CDetcoreApp::anyUnitBusy() const {
  if (sequenceBusy_) return true;
  for (const auto& u : units_)
    if (u && u->busy()) return true;
  return false;
}

int CDetcoreApp::SetupPlugIn(HDEV hdev) {
  if (!validHandle(hdev) || !widgetsAvailable()) return 0;
  if (!setupDialog_) {
    setupDialog_ = new CSovSetupDlg(*this, plat::windowWidget(openInfo_.hWnd));
    setupDialog_->adjustSize();  // its size before it is placed
  }
  placeWindow(setupDialog_, setupRect_);
  setupDialog_->show();
  RefreshPanels();
  return static_cast<int>(plat::windowHandleOf(setupDialog_));
}

CSovSetupDlg* CDetcoreApp::setupDialog() const { return static_cast<CSovSetupDlg*>(setupDialog_); }

void CDetcoreApp::closeSetupDialog() { destroyPanel(setupDialog_, setupRect_, true); }

void CDetcoreApp::RefreshPanels() {
  if (CSovCtrlDlg* dlg = panel()) dlg->RefreshAll();
  if (CSovSetupDlg* setup = setupDialog()) setup->RefreshAll();
}

void CDetcoreApp::UpdateTabTitles() {
  if (CSovCtrlDlg* dlg = panel()) dlg->UpdateTitles();
  if (CSovSetupDlg* setup = setupDialog())
    for (int i = 0; i < static_cast<int>(setup->pages().size()); ++i) setup->UpdateTabTitle(i);
}

void CDetcoreApp::refreshSetupPage(int scsiId) {
  CSovSetupDlg* setup = setupDialog();
  CSovSetupPage* page = setup ? setup->FindPage(scsiId) : nullptr;
  if (page && page->unit()) page->Refresh(&page->unit()->setting());
}

void CDetcoreApp::refreshControlPage(int scsiId) {
  CSovCtrlPage* page = panel() ? panel()->FindPage(scsiId) : nullptr;
  if (page && page->unit()) page->Refresh(&page->unit()->setting());
}

bool CDetcoreApp::refillSpectrographLists(int scsiId) {
  CSovCtrlPage* page = panel() ? panel()->FindPage(scsiId) : nullptr;
  if (!page) return true;
  if (!page->FillGratingList()) return false;
  page->FillModeList();
  return true;
}

bool CDetcoreApp::confirmExternalTrigger(const char* deviceName, int& hide) {
  const std::string title = deviceName ? deviceName : "";
  if (!widgetsAvailable()) {
    const int answer = plat::messageBox(openInfo_.hWnd, text(resources::kStrExternalWarning), title,
                                        plat::MB_YESNO | plat::MB_ICONEXCLAMATION);
    return answer == plat::IDYES || answer == plat::IDOK;
  }
  CExternalDlg dlg(*this, plat::windowWidget(openInfo_.hWnd));
  dlg.title = title;
  dlg.m_hide = hide;
  const bool keep = dlg.DoModal() == plat::IDOK;
  hide = dlg.m_hide;
  return keep;
}

short CDetcoreApp::DestroyUI(HDEV hdev) {
  if (!validHandle(hdev)) return -1;
  destroyPanel(panel_, panelRect_);
  return 0;
}

short CDetcoreApp::Parameter(HDEV hdev, int code, int get, void* buf, int value, int channel) {
  if (!validHandle(hdev)) return 0;
  switch (code) {
    case SOVAPI_PARAM_CHANNEL_COUNT: return get ? static_cast<short>(unitTable_.size()) : -1;
    case SOVAPI_PARAM_CHANNEL_ID:
      if (!get || value < 0 || static_cast<size_t>(value) >= unitTable_.size()) return -1;
      return static_cast<short>(unitTable_[static_cast<size_t>(value)].channel);
    default: break;
  }
  if (code == SOVAPI_PARAM_IMAGE_PARAMETERS) return static_cast<short>(imageParameters(buf, value, channel));
  if (code == SOVAPI_PARAM_STOP) {
    // No lock and no call that could wait: the unit's worker may be stuck inside a command.
    CSovCtrl* u = get ? nullptr : unitOfChannel(channel, nullptr);
    if (!u) return -1;
    if (!u->busy() && !sequenceBusy_) return 0;
    u->requestAbort();
    return 1;
  }
  if (code < SOVAPI_PARAM_DEVICE_NAME || code > SOVAPI_PARAM_SHUTTER) return -1;
  int head = 0;
  CSovCtrl* u = unitOfChannel(channel, &head);
  if (!u) return code >= SOVAPI_PARAM_IODATA ? 0 : -1;
  tagUNITSETTING& s = u->setting();
  // Values the operator sees go through the unit's control page while the panel exists.
  CSovCtrlPage* page = panel() && plat::isUiThread() ? panel()->FindPage(u->scsiId()) : nullptr;
  switch (code) {
    case SOVAPI_PARAM_DEVICE_NAME:
      if (!buf || value <= 0) return 0;
      if (get) return static_cast<short>(u->getDeviceName(head, static_cast<char*>(buf), static_cast<size_t>(value)));
      {
        const int n = u->setDeviceName(static_cast<const char*>(buf), static_cast<size_t>(value));
        if (n > 0) UpdateTabTitles();
        return static_cast<short>(n);
      }
    case SOVAPI_PARAM_CHANNEL: return get ? static_cast<short>(u->outputPointCount()) : -1;
    case SOVAPI_PARAM_COUNT:
      if (!get && value > 0) {
        s.useRepeat = 1;
        s.repeat = static_cast<uint16_t>(std::min(value, CSovCtrl::kMaxRepeat));
        refreshControlPage(u->scsiId());
      }
      return static_cast<short>(u->repeatInUse());
    case SOVAPI_PARAM_EXPOTIME:
      if (get) return static_cast<short>(u->ReadExposure());
      {
        const int confirmed = u->SetExposure(value);
        refreshControlPage(u->scsiId());
        return static_cast<short>(confirmed);
      }
    case SOVAPI_PARAM_AVERAGE:
      if (get) return static_cast<short>(u->averagingInUse());
      if (value <= 0) return 0;
      if (page) {
        page->SetAveraging(value);
        return 1;
      }
      s.averaging = static_cast<uint16_t>(std::min(value, 65535));
      return 1;
    case SOVAPI_PARAM_INTERVAL:
      if (!page) return static_cast<short>(u->SetInterval(value));
      page->SetIntervalText(value);
      return 1;
    case SOVAPI_PARAM_CHECKINTERVAL:
      if (!page) return static_cast<short>(u->SetUseInterval(value));
      page->SetUseInterval(value);
      return 1;
    case SOVAPI_PARAM_CORRECTION:
      if (!get) return -1;
      return static_cast<short>((s.darkCorrection ? SOVAPI_CORRECTION_DARK : 0) |
                                (s.sensitivityCorrection ? SOVAPI_CORRECTION_SENSITIVITY : 0) |
                                (s.useDeltaLambda ? SOVAPI_CORRECTION_DELTALAMBDA : 0) |
                                (s.wavelengthCorrection ? SOVAPI_CORRECTION_WAVELENGTH : 0));
    case SOVAPI_PARAM_IODATA:
      if (get) return -1;
      if (!buf) return 0;
      return static_cast<short>(u->WriteIOData(*static_cast<const uint8_t*>(buf), value));
    case SOVAPI_PARAM_SHUTTER: return static_cast<short>(u->SetShutter(value != 0));
    default: return -1;
  }
}

int CDetcoreApp::imageParameters(void* buf, int size, int channel) {
  std::lock_guard lock(imageMutex_);
  if (!buf || size <= 0) return 0;
  CSovCtrl* u = unitOfChannel(channel);
  if (!u) return 0;
  char* out = static_cast<char*>(buf);
  memset(out, 0, static_cast<size_t>(size));
  if (u->sectionName().empty()) return 0;
  // Both files live in a folder of their own, made with a unique name and private to this
  // user, so nothing in the shared temporary folder can stand in for them.
  std::string folder = plat::makeTempDir(plat::tempPath(), "SOV");
  if (folder.empty()) return 0;
  const std::string first = folder + "/SOV0.ini", second = folder + "/SOV1.ini";
  // The text always ends inside the buffer, so the caller can take it as a string.
  const size_t cap = static_cast<size_t>(size) - 1;
  // Each file is written once, its section's keys gathered in memory first (the same bytes
  // as key by key), and between writing a file and reading it back only the messages already
  // pending are dispatched: the profile layer has the file on disk, renamed into place, before
  // its write returns, so there is no cache to wait for (a pause here only delayed every
  // run's end).
  bool ok = false;
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::error_code ec;
    std::filesystem::remove(first, ec);
    std::filesystem::remove(second, ec);
    std::string a, b;
    {
      plat::ProfileWriteBatch batch(first);
      u->writeSectionTo(first, false);
    }
    plat::pumpPending();
    if (!readCalibrationText(first.c_str(), a, nullptr)) break;
    memset(out, 0, static_cast<size_t>(size));
    memcpy(out, a.data(), std::min(a.size(), cap));
    {
      plat::ProfileWriteBatch batch(second);
      u->writeSectionTo(second, false);
    }
    plat::pumpPending();
    if (!readCalibrationText(second.c_str(), b, nullptr)) break;
    if (a == b) {
      ok = true;
      break;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (!ok) memset(out, 0, static_cast<size_t>(size));
  return ok ? 1 : 0;
}

short CDetcoreApp::ImageBasicInfo(HDEV hdev, int slot, short* points, short* frames, short* bits,
                                  short* heads) const {
  if (!validHandle(hdev)) return -1;
  const CSovCtrl* u = slot <= 0 ? currentUnit() : unit(slot);
  if (!u || !points || !frames || !bits || !heads) return -1;
  int n = u->outputPointCount();
  *points = static_cast<short>(n > 0 ? n : u->pixelCount());
  *frames = static_cast<short>(u->setting().repeat);
  *bits = 16;
  *heads = static_cast<short>(u->heads());
  return 0;
}

short CDetcoreApp::Measurement(HDEV hdev, int type, const int* channels, int count, int extra) {
  if (!validHandle(hdev)) return SOVAPI_MEAS_NOT_STARTED;
  if (!channels || count <= 0) return SOVAPI_MEAS_NOT_STARTED;
  if (type == SOVAPI_MEAS_SEQUENCE) {
    if (sequenceBusy_) return SOVAPI_MEAS_NOT_STARTED;
    manager_.Clear();
    for (int i = 0; i < count; ++i) {
      const tagUNITCONTTABLE* found = nullptr;
      for (const auto& e : unitTable_)
        if (e.channel == channels[i]) found = &e;
      if (found) manager_.Add(unit(found->scsiId), found);
    }
    if (manager_.empty()) return SOVAPI_MEAS_NOT_STARTED;
    std::vector<CSovCtrl*> units = manager_.units();
    for (CSovCtrl* u : units)
      if (u->busy()) return SOVAPI_MEAS_NOT_STARTED;
    hideSetup();
    if (sequenceWorker_.joinable()) sequenceWorker_.join();
    // The units of the sequence are busy like those of any other measurement.
    for (CSovCtrl* u : units) u->setBusy(true);
    sequenceBusy_ = 1;
    sequenceWorker_ = std::thread([this, units] {
      for (CSovCtrl* u : units) u->procedureThread = std::this_thread::get_id();
      manager_.Run(*this);
      for (CSovCtrl* u : units) u->procedureThread = std::thread::id{};
      for (CSovCtrl* u : units) u->setBusy(false);
      sequenceBusy_ = 0;
      procedureEnded(nullptr);
    });
    std::this_thread::yield();
    return SOVAPI_MEAS_STARTED;
  }
  std::vector<CSovCtrl*> listed;
  for (const auto& e : unitTable_) {
    CSovCtrl* u = unit(e.scsiId);
    bool named = std::find(channels, channels + count, e.channel) != channels + count;
    if (named && std::find(listed.begin(), listed.end(), u) == listed.end()) listed.push_back(u);
  }
  if (listed.empty()) return SOVAPI_MEAS_NOT_STARTED;
  bool started = false;
  switch (type) {
    case SOVAPI_MEAS_SNAP:
    case SOVAPI_MEAS_LIVE:
      hideSetup();
      for (CSovCtrl* u : listed) {
        auto entry = type == SOVAPI_MEAS_LIVE ? &runLiveEntry : u->setting().burst ? &runBurstEntry : &runSingleEntry;
        started = startWorker(*u, entry) || started;
      }
      break;
    case SOVAPI_MEAS_DARK:
      started = true;
      for (CSovCtrl* u : listed) {
        // A dark asked from inside the unit's own run (a module's frame event on its worker)
        // is taken there, between two frames; from anywhere else a busy unit refuses it.
        const bool ownRun = u->onProcedureThread();
        if (u->busy() && !ownRun) {
          started = false;
          continue;
        }
        CSovMeasure m(*this, *u);
        if (!m.dark(u->averagingInUse(), extra)) {
          reportFailure(*u);
          started = false;
        }
        // The run's next frame is taken with the shutter open again.
        if (ownRun && u->setting().autoShutter) u->SetShutter(true);
      }
      break;
    default: break;
  }
  return started ? SOVAPI_MEAS_STARTED : SOVAPI_MEAS_NOT_STARTED;
}

bool CDetcoreApp::startWorker(CSovCtrl& u, void (*entry)(CDetcoreApp&, CSovCtrl&)) {
  // A start on the end notice of the unit's last run (a module that measures again when a
  // run ends) waits for that worker to return; the worker may still be delivering its
  // notices to this thread, so the wait keeps answering.
  if (u.busy() && u.finishing()) {
    if (plat::isUiThread()) plat::pumpUntil([&u] { return !u.busy(); }, UINT32_MAX);
    while (u.busy()) std::this_thread::yield();
  }
  if (u.busy()) return false;
  if (u.worker.joinable()) u.worker.join();
  // Busy before the thread can run; the thread clears the mark as its last act.
  u.setBusy(true);
  try {
    u.worker = std::thread([this, &u, entry] {
      u.procedureThread = std::this_thread::get_id();
      entry(*this, u);
      u.procedureThread = std::thread::id{};
      u.setBusy(false);
    });
  } catch (const std::system_error&) {
    u.setBusy(false);
    return false;
  }
  std::this_thread::yield();
  return true;
}

void CDetcoreApp::stopWorkers() {
  for (const auto& u : units_)
    if (u && u->busy()) u->requestAbort();
  if (anyUnitBusy()) {
    // A worker may be waiting for this thread (a send to the panel): keep answering.
    if (QCoreApplication::instance()) plat::pumpUntil([this] { return !anyUnitBusy(); }, UINT32_MAX);
    while (anyUnitBusy()) std::this_thread::yield();
  }
  for (const auto& u : units_)
    if (u && u->worker.joinable()) u->worker.join();
  if (sequenceWorker_.joinable()) sequenceWorker_.join();
}

void CDetcoreApp::hideSetup() {
  if (!plat::isUiThread()) return;
  ++setupGeneration_;
  if (setupDialog_) destroyPanel(setupDialog_, setupRect_, true);
  if (CSovCtrlDlg* dlg = panel()) dlg->showSetupButton(false);
}

void CDetcoreApp::procedureEnded(const CSovCtrl* ended) {
  for (const auto& u : units_)
    if (u && u.get() != ended && u->busy()) return;
  if (plat::isUiThread()) {
    if (CSovCtrlDlg* dlg = panel()) dlg->showSetupButton(true);
    return;
  }
  // The worker's unit is still marked busy until it returns; the panel leaves it out.
  if (HWND hwnd = panelWindow_)
    plat::postMessage(hwnd, WM_SOVPANEL_SHOWSETUP, ended ? static_cast<WPARAM>(ended->scsiId() + 1) : 0,
                      setupGeneration_.load());
}

bool CDetcoreApp::setupMayReturn(int endedScsiId, int generation) const {
  // A measurement started since the procedure ended hides the button for itself.
  if (generation != setupGeneration_) return false;
  for (int id = 0; id < kSlots; ++id)
    if (id != endedScsiId && unit(id) && unit(id)->busy()) return false;
  return true;
}

int CDetcoreApp::changeExposure(CSovCtrl& u, int ms) {
  if (plat::isUiThread()) {
    CSovCtrlPage* page = panel() ? panel()->FindPage(u.scsiId()) : nullptr;
    return page ? page->applyExposure(ms) : u.SetExposure(ms);
  }
  if (HWND hwnd = panelWindow_) {
    LRESULT r = plat::sendMessage(hwnd, WM_SOVPANEL_SETEXPOSURE, static_cast<WPARAM>(u.scsiId()), ms);
    if (r & kPanelDone) return static_cast<int>(r & 1);
  }
  return u.SetExposure(ms);
}

void CDetcoreApp::reportFailure(CSovCtrl& u) {
  char textBuf[DEVMSG_TEXT_SIZE];
  // An error for the operator, once per run, naming the channel; not a progress line that
  // goes with the run.
  std::string failed = plat::strformatC(text(resources::kStrMeasureFailed).c_str(), static_cast<int>(lastError_)) +
                       "\n" + plat::strformatC(text(resources::kStrChannelLine).c_str(), firstChannelOf(u.scsiId()));
  plat::formatC(textBuf, sizeof textBuf, "%s", failed.c_str());
  message(DEVMSG_PROGRESS, textBuf, DEVMSG_PROGRESS_FAILED, u.scsiId());
}

CSovCtrl* CDetcoreApp::recordUnit(int channel, bool current) const {
  if (current) return currentUnit();
  for (const auto& e : unitTable_)
    if (e.channel == channel) return unit(e.scsiId);
  return currentUnit();
}

short CDetcoreApp::Snap(HDEV hdev, int channel, bool current) {
  if (!validHandle(hdev)) return -1;
  CSovCtrl* u = recordUnit(channel, current);
  if (!u || !startWorker(*u, &runSingleEntry)) return -1;
  if (QCoreApplication::instance())
    plat::pumpUntil([u] { return !u->busy(); }, UINT32_MAX);
  while (u->busy()) std::this_thread::yield();
  if (u->worker.joinable()) u->worker.join();
  u->setRecordImage(false);
  return 0;
}

short CDetcoreApp::PreProcessRecordImage(HDEV hdev, int channel, bool current, int points, int frames) {
  if (!validHandle(hdev)) return -1;
  hideSetup();
  CSovCtrl* u = recordUnit(channel, current);
  if (!u || u->busy()) return -1;
  dataEvent(DEVDATA_PREPARE, 0, 0, nullptr);
  if (frames > 0) u->setting().repeat = static_cast<uint16_t>(std::min(frames, CSovCtrl::kMaxRepeat));
  int n = u->outputPointCount();
  if (n <= 0) n = u->pixelCount();
  if (points != n || frames <= 0 || !u->store().allocate(points, frames)) return -1;
  u->setRecordImage(true);
  return 0;
}

short CDetcoreApp::PostProcessRecordImage(HDEV hdev, int channel, bool current) {
  if (!validHandle(hdev)) return -1;
  if (CSovCtrlDlg* dlg = panel(); dlg && plat::isUiThread()) dlg->showSetupButton(true);
  return recordUnit(channel, current) ? 0 : -1;
}

short CDetcoreApp::RecordImageFrame(double* dst, HDEV hdev, int channel, bool current, const RECT* region) {
  if (!validHandle(hdev) || !dst || !region) return -1;
  CSovCtrl* u = recordUnit(channel, current);
  if (!u) return -1;
  CSovData& store = u->store();
  const int left = std::max(0, region->left), top = std::max(0, region->top);
  const int right = std::min(region->right, store.points()), bottom = std::min(region->bottom, store.frames());
  // The region is the caller's capacity: rows top..bottom-1 of points left..right-1.
  for (int row = top; row < bottom && left < right; ++row) {
    const double* src = store.frame(row, 0);
    if (!src) break;
    std::copy(src + left, src + right, dst);
    dst += right - left;
  }
  return 0;
}

}  // namespace orvex::device
