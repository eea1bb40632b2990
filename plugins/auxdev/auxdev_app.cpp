/*
 * Keeps a spectrograph's settings in memory, answers generic capability and action queries from
 * them, and stores them as named sections of an ini file. Open reads the grating tables, makes the
 * panel object and loads the last saved set into state_; Close writes that set back, takes the
 * windows down and drops the panel. Records reach state_ through applyRecord, which copies just
 * the flagged fields. panel_ doubles as the mark of an open device, so code that needs one tests
 * it for null. Buffers and records belong to the caller, while table pointers handed out point
 * into storage owned here.
 */
#include "auxdev_app.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <cstring>

#include "platform/cnumber.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "spectrograph_dlg.h"
#include "spectrograph_setup_dlg.h"

namespace orvex::auxdev {

namespace plat = orvex::platform;

namespace {

// The fallbacks differ by direction: a save without a section name goes to this set, a load
// without one reads kDefault. Open therefore has to name this set to get back what Close saved.
const char kPrevParameter[] = "Prev Parameter";
const char kDefault[] = "DEFAULT";
// The position is the capability index in CapabilityHandler and the parameter number in
// ActionHandler, so reordering changes what callers get from both.
const char* const kCapabilityNames[3] = {"Grating", "Wave Length", "Slit Width"};

const char* sectionOr(const char* section, const char* fallback) {
  return section && *section ? section : fallback;
}

// Copying at most one byte less than the field into a zeroed entry keeps the text terminated, and
// leaves equal bytes behind equal texts for sameEntries.
tagSPECTENTRY makeEntry(const std::string& text, int index) {
  tagSPECTENTRY e{};
  std::memcpy(e.text, text.data(), std::min(text.size(), sizeof e.text - 1));
  e.index = index;
  return e;
}

// The line-count text of a label: up to its first "g".
std::string linesOf(const std::string& label) {
  // The "n : " prefix stays in: "1 : 1200g/500nm" gives "1 : 1200".
  const size_t g = label.find('g');
  return g == std::string::npos ? std::string() : label.substr(0, g);
}

// The nm text of a label: after its first "/" through its first "nm".
std::string nmOf(const std::string& label) {
  // Both searches take the first match, so an "nm" ahead of the slash gives an empty text. In "1 :
  // 1200g/500nm" the slash is at 9 and "nm" at 13, which cuts 5 characters: "500nm".
  const size_t slash = label.find('/'), nm = label.find("nm");
  if (slash == std::string::npos || nm == std::string::npos || nm < slash) return {};
  return label.substr(slash + 1, nm + 2 - (slash + 1));
}

// Empty tables are settled by size alone, because data() of an empty vector may be null and must
// not reach memcmp.
bool sameEntries(const std::vector<tagSPECTENTRY>& a, const std::vector<tagSPECTENTRY>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

}  // namespace

uint16_t recordFlags(const tagSPECTPARAMETER& p) {
  uint16_t flags;
  std::memcpy(&flags, &p, sizeof flags);
  return flags;
}

void setRecordFlags(tagSPECTPARAMETER& p, uint16_t flags) { std::memcpy(&p, &flags, sizeof flags); }

double maxWavelength(int grating) {
  switch (grating) {
    case 1: return 703.1;
    case 2: return 1406.3;
    case 3: return 16869.0;
    default: return 0.0;
  }
}

// Clears the whole buffer first, so the caller must really own length bytes; the byte left over is
// the terminator. "Grating" with length 5 stores "Grat" and returns 4.
int copyText(const std::string& text, char* buffer, int length) {
  if (!buffer || length <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(length));
  const size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
  std::memcpy(buffer, text.data(), n);
  return static_cast<int>(n);
}

std::string entryText(const tagSPECTENTRY& e) { return std::string(e.text, strnlen(e.text, sizeof e.text)); }

// profile_ is declared before language_ and handle_ and so is set first; both read the member
// because the parameter has been moved from by then.
CAuxdevApp::CAuxdevApp(std::string profile)
    : profile_(std::move(profile)),
      language_(plat::languageFromIni(
          plat::factoryDefaultCopy(std::string(plat::folderPart(profile_)), "Auxdev.ini"))),
      handle_(plat::clampToField<short>(plat::profileInt(profile_, "GPIB", "ADDRESS", 10))) {}

CAuxdevApp::~CAuxdevApp() {
  // Windows go only while the widget application that holds them still runs.
  if (!QCoreApplication::instance()) {
    (void)panel_.release();
    // release() gives the panel up undeleted, as the unique_ptr would otherwise destroy a widget
    // after this body. The setup dialog is likewise just forgotten.
    setup_ = nullptr;
    return;
  }
  // The dialog goes first: it was built on this object, and its end may call SetupDialogEnded,
  // which still uses the panel's window.
  if (setup_) delete setup_;
  panel_.reset();
  deleteLeaving();
}

// Entries whose window the event loop has already deleted are null by now and are dropped, so the
// list does not grow with each closed window. The window must not be null.
void CAuxdevApp::DeleteSoon(QWidget* window) {
  std::erase_if(leaving_, [](const QPointer<QWidget>& w) { return w.isNull(); });
  leaving_.emplace_back(window);
  window->deleteLater();
}

// A window already gone reads as null, which delete ignores; deleting one early also cancels its
// pending deleteLater.
void CAuxdevApp::deleteLeaving() {
  for (QPointer<QWidget>& w : leaving_) delete w.data();
  leaving_.clear();
}

QRect CAuxdevApp::desktop() const {
  if (desktop_) return desktop_();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// ---- Gratings

int CAuxdevApp::ReadInstalledGratings() {
  // The section arrives as consecutive terminated lines, and an empty line ends the loop. Labels
  // count from 1 but indexes from 0: the third line becomes "3 : ..." with index 2.
  auto fresh = std::make_unique<Tables>();
  std::vector<char> block(8192);
  plat::profileSection(profile_, "Installed Grating", block.data(), block.size());
  int n = 1;
  for (const char* line = block.data(); *line; line += std::strlen(line) + 1, ++n) {
    const std::string label = plat::strformatC("%d : ", n) + line;
    fresh->labels.push_back(makeEntry(label, n - 1));
    fresh->lines.push_back(makeEntry(linesOf(label), n - 1));
    fresh->nm.push_back(makeEntry(nmOf(label), n - 1));
  }
  // Unchanged tables stay where they are, so a second unit's open keeps the first one's.
  if (!tables_ || !sameEntries(tables_->labels, fresh->labels)) {
    // Comparing labels is enough, since the other two tables are derived from them. Moving the
    // unique_ptr leaves the old entries at their address, so pointers from GetParameterEntryTable
    // still hold.
    if (tables_) retired_.push_back(std::move(tables_));
    tables_ = std::move(fresh);
  }
  return tables_->labels.empty() ? 0 : 1;
}

// An id without a table, a call before the first read and an empty table all answer null with a
// count of 0. count itself may be null.
const tagSPECTENTRY* CAuxdevApp::GetParameterEntryTable(int id, short* count) const {
  const std::vector<tagSPECTENTRY>* table = nullptr;
  if (tables_ && id == SPECTID_GRATING_LINES) table = &tables_->lines;
  if (tables_ && id == SPECTID_GRATING_NM) table = &tables_->nm;
  const bool given = table && !table->empty();
  if (count) *count = given ? static_cast<short>(table->size()) : 0;
  return given ? table->data() : nullptr;
}

// ---- Open and close

short CAuxdevApp::Open() {
  // Opening again keeps the existing panel but resets the state to the stored set, so settings
  // changed since the last save are lost.
  ReadInstalledGratings();
  handle_ = kHandle;
  if (!panel_) panel_ = std::make_unique<CSpectrographDlg>(*this, profile_);
  state_ = SpectState{};
  tagSPECTPARAMETER previous{};
  LoadParameter(kPrevParameter, &previous);
  return handle_;
}

short CAuxdevApp::Close() {
  // Must come before panel_.reset(), because SaveParameter writes nothing without a panel. A
  // failed write does not stop the close.
  SaveParameter(nullptr, nullptr);
  DestroyPanel();
  CloseSetupDialog();
  if (panel_) {
    panel_->DiscardGratings();
    panel_.reset();
  }
  panelWindow_ = 0;
  deleteLeaving();
  return 0;
}

// ---- State

tagSPECTPARAMETER CAuxdevApp::currentRecord() const {
  tagSPECTPARAMETER p{};
  p.wavelength = state_.wavelength;
  p.mode = state_.mode;
  p.entranceSlit = state_.entranceSlit;
  p.exitSlit = state_.exitSlit;
  p.grating = state_.grating;
  return p;
}

short CAuxdevApp::GetCurrentParameter(tagSPECTPARAMETER* out) const {
  if (!out) return -3;
  *out = currentRecord();
  return 0;
}

// Fields without their flag keep their current value, and flags above the low byte are ignored.
// The casts wrap instead of clamping: a grating of 257 becomes 1.
void CAuxdevApp::applyRecord(const tagSPECTPARAMETER& p) {
  const uint8_t flags = static_cast<uint8_t>(recordFlags(p) & 0xFF);
  if (flags & SPECT_FLAG_GRATING) state_.grating = static_cast<uint8_t>(p.grating);
  if (flags & SPECT_FLAG_WAVELENGTH) state_.wavelength = p.wavelength;
  if (flags & SPECT_FLAG_MODE) state_.mode = static_cast<uint8_t>(p.mode);
  if (flags & SPECT_FLAG_ENTRANCE_SLIT) state_.entranceSlit = static_cast<uint16_t>(p.entranceSlit);
  if (flags & SPECT_FLAG_EXIT_SLIT) state_.exitSlit = static_cast<uint16_t>(p.exitSlit);
}

short CAuxdevApp::SendCommand(const tagSPECTPARAMETER* command) {
  if (!command) return -3;
  applyRecord(*command);
  return 0;
}

double CAuxdevApp::GetParameterLimits(int id, int which) const {
  // 0 asks for the lower limit and any other value for the upper one. The upper wavelength follows
  // the current grating: 1406.3 while grating 2 is set.
  if (which == 0) return 0.0;
  if (id == SPECTID_MAX_WAVELENGTH) return maxWavelength(state_.grating);
  if (id == SPECTID_SLIT_IN || id == SPECTID_SLIT_OUT) return 2000.0;
  return 0.0;
}

// ---- Parameter sets

short CAuxdevApp::SaveParameter(const char* section, const tagSPECTPARAMETER* values) {
  if (!panel_) return 0;
  const tagSPECTPARAMETER p = values ? *values : currentRecord();
  const char* sec = sectionOr(section, kPrevParameter);
  // The chain stops at the first failed write; keys written before it stay in the file and the
  // panel's own set is not saved. The wavelength is rounded to two decimals, so 546.074 is stored
  // as 546.07.
  if (!plat::writeProfileDouble(profile_, sec, "WAVE LENGTH", p.wavelength, "%-1.2f") ||
      !plat::writeProfileInt(profile_, sec, "MODE", p.mode) ||
      !plat::writeProfileInt(profile_, sec, "SLIT WIDTH IN", p.entranceSlit) ||
      !plat::writeProfileInt(profile_, sec, "SLIT WIDTH OUT", p.exitSlit) ||
      !plat::writeProfileInt(profile_, sec, "GRATING", p.grating))
    return -3;
  panel_->SaveSet(section);
  return 0;
}

short CAuxdevApp::LoadParameter(const char* section, tagSPECTPARAMETER* out) {
  if (!out) return -3;
  const char* sec = sectionOr(section, kDefault);
  tagSPECTPARAMETER p{};
  p.wavelength = plat::profileDouble(profile_, sec, "WAVE LENGTH", 0.0);
  p.mode = plat::profileInt(profile_, sec, "MODE", 1);
  p.entranceSlit = plat::profileInt(profile_, sec, "SLIT WIDTH IN", 0);
  p.exitSlit = plat::profileInt(profile_, sec, "SLIT WIDTH OUT", 0);
  p.grating = plat::profileInt(profile_, sec, "GRATING", 1);
  // Has to precede applyRecord, which would skip every unflagged field. The load thus changes the
  // current state as well as the caller's record.
  setRecordFlags(p, 0xFFFF);
  *out = p;
  applyRecord(p);
  return 0;
}

// ---- Generic handlers

int CAuxdevApp::CapabilityHandler(int handle, int code, int index, void* ptr, int arg, int extra) {
  code &= 0xFFFF;
  // The mask also turns a negative index into a large one (-1 becomes 65535), so the upper-bound
  // checks below are enough.
  index &= 0xFFFF;
  if (code == PICAP_SAVESET) SaveParameter(static_cast<const char*>(ptr), nullptr);
  // Compares 16 bits on both sides, so a short handle matches whether the caller widened it with
  // or without its sign.
  if ((handle & 0xFFFF) != (handle_ & 0xFFFF)) return -1;
  const bool open = panel_ != nullptr;
  // The code decides which of these three views of ptr is valid; the caller must pass a buffer of
  // that type.
  auto* ints = static_cast<int*>(ptr);
  auto* doubles = static_cast<double*>(ptr);
  auto* text = static_cast<char*>(ptr);
  switch (code) {
    case PICAP_COUNT: return 3;
    case PICAP_NAME:
      // The name goes to the buffer at ptr: an int cannot carry an address here.
      if (index > 2 || !text || arg <= 0) return -1;
      copyText(kCapabilityNames[index], text, arg);
      return 0;
    case 2: return 0;
    case PICAP_TYPE:
      if (index > 2 || !ints) return -1;
      *ints = index == 0 ? 7 : 2;
      return 0;
    case PICAP_CHOICECOUNT:
      if (index != 0 || !ints) return -1;
      *ints = gratingCount();
      return 0;
    // Here arg is the buffer length and extra the grating's position from 0.
    case PICAP_CHOICENAME:
      if ((index != 0 && index != SPECTID_GRATING_LINES) || extra < 0 || extra >= gratingCount() || !text || arg <= 0)
        return -1;
      copyText(entryText(labels()[static_cast<size_t>(extra)]), text, arg);
      return 0;
    // ptr must have room for three doubles.
    case PICAP_RANGE:
      if ((index != 1 && index != 2) || !open || !doubles) return -1;
      doubles[0] = 0.0;
      doubles[1] = 65535.0;
      doubles[2] = index == 1 ? 0.01 : 1.0;
      return 0;
    // An answer of 0 does not prove that a value was written: wavelength and slit are stored just
    // for arg 0, the grating for any arg but 1.
    case PICAP_GETVALUE:
      if (!open || !doubles) return -1;
      if (index == 0 || index == SPECTID_GRATING_LINES) {
        if (arg != 1) *doubles = state_.grating;
      } else if (index == 1) {
        if (arg == 0) *doubles = state_.wavelength;
      } else if (index == 2) {
        if (arg == 0) *doubles = state_.entranceSlit;
      } else {
        return -1;
      }
      return 0;
    case 8:
      if (ints && index == 1) *ints = 16;
      if (ints && index == 2) *ints = 5;
      return 0;
    case PICAP_VALUETEXT:
      if (!open || !text || arg <= 0) return -1;
      copyText(plat::strformatC("%.2lf", state_.wavelength), text, arg);
      return 1;
    // arg is not consulted: copyText clears and fills the full size of an entry's text, so the
    // caller's buffer must be that large.
    case PICAP_CHOICETEXT:
      if (!open || index >= gratingCount() || !text) return -1;
      copyText(entryText(labels()[static_cast<size_t>(index)]), text, sizeof(tagSPECTENTRY::text));
      return 0;
    case 124: return open ? 770 : -1;
    case PICAP_STATUSTEXT:
      if (!open) return -1;
      return panel_->GetStatusText(text, arg);
    case PICAP_COMMAND: return open ? panel_->ApplyCommandText(text) : -1;
    case PICAP_LOADSET: return open ? panel_->LoadSet(text) : -1;
    case PICAP_SAVESET: return open ? panel_->SaveSet(text) : -1;
    default: return 0;
  }
}

uint16_t CAuxdevApp::ActionHandler(int code, int action, int param, int lenOrPacked, void* ptr) {
  code &= 0xFFFF;
  action &= 0xFFFF;
  param &= 0xFFFF;
  if (code >= 1 && code <= 8 && action != 0) return kActionFailed;
  // Also keeps param inside kCapabilityNames for PIACT_PARAMNAME.
  if (code >= 3 && code <= 8 && param > 2) return kActionFailed;
  auto* text = static_cast<char*>(ptr);
  auto copyOrFail = [&](const std::string& t, int length) -> uint16_t {
    if (!text || length <= 0) return kActionFailed;
    copyText(t, text, length);
    return 0;
  };
  switch (code) {
    case PIACT_COUNT: return 1;
    case PIACT_NAME: return copyOrFail("Apply", lenOrPacked);
    case PIACT_PARAMCOUNT: return 3;
    case PIACT_PARAMNAME: return copyOrFail(kCapabilityNames[param], lenOrPacked);
    case PIACT_PARAMTYPE: return param == 0 ? 7 : param == 1 ? 2 : 1;
    case PIACT_VALUECOUNT: return param == 0 && panel_ ? static_cast<uint16_t>(panel_->Gratings().size()) : 0;
    // lenOrPacked carries the grating in bits 8 to 15 and the buffer length in the low byte:
    // 0x0240 asks for grating 2 in 64 bytes.
    case PIACT_VALUENAME: {
      if (param != 0) return 0;
      const int grating = (lenOrPacked >> 8) & 0xFF;
      if (!panel_ || static_cast<size_t>(grating) >= panel_->Gratings().size()) return kActionFailed;
      return copyOrFail(entryText(panel_->Gratings()[static_cast<size_t>(grating)]), lenOrPacked & 0xFF);
    }
    // The buffer type depends on the parameter: three doubles for the wavelength, three ints for
    // the slit width.
    case PIACT_RANGE:
      if (param == 0) return 0;
      if (!ptr) return kActionFailed;
      if (param == 1) {
        auto* d = static_cast<double*>(ptr);
        d[0] = 0.0, d[1] = 16869.0, d[2] = 0.01;
      } else {
        auto* i = static_cast<int*>(ptr);
        i[0] = 0, i[1] = 2000, i[2] = 1;
      }
      return 0;
    case PIACT_DEFAULT:
      if (!ptr) return kActionFailed;
      if (param == 1)
        *static_cast<double*>(ptr) = 0.0;
      else
        *static_cast<int*>(ptr) = 0;
      return 0;
    case PIACT_FIND: return text && std::strstr(text, "Apply") ? 0 : kActionFailed;
    case PIACT_EXECUTE:
      // The low 16 bits must all be set, so 0xFFFF and -1 both pass. "Apply" may stand anywhere in
      // the text, in this exact case.
      if ((lenOrPacked & 0xFFFF) != 0xFFFF || !text || !std::strstr(text, "Apply") || !panel_) return kActionFailed;
      return panel_->ApplyCommandText(text) == 1 ? 0 : kActionFailed;
    default: return 0;
  }
}

// ---- Windows

HWND CAuxdevApp::CreatePanel(HWND parent) {
  // With an enabled panel already up the answer is 0, not its handle.
  if (plat::isWindow(panelWindow_)) {
    QWidget* w = plat::windowWidget(panelWindow_);
    if (w && w->isEnabled()) return 0;
  }
  QWidget* owner = plat::windowWidget(parent);
  if (!owner || !panel_) return 0;
  const HWND hwnd = panel_->Create(owner);
  if (!hwnd) return 0;
  // Set before the restore, which finds the widget through this handle and also shows it.
  panelWindow_ = hwnd;
  RestorePanelPosition();
  return hwnd;
}

// Saves the position while the window still exists. The panel object survives, so the device stays
// open and CreatePanel can be called again.
int CAuxdevApp::DestroyPanel() {
  if (panelWindow_) {
    SavePanelPosition();
    if (panel_) panel_->DestroyWindow();
    panelWindow_ = 0;
  }
  return 1;
}

void CAuxdevApp::SavePanelPosition() {
  QWidget* w = plat::windowWidget(panelWindow_);
  if (!w) return;
  // The frame rectangle matches move(), which places a top-level window by its frame, so the panel
  // does not drift by its title bar at each restore.
  const QRect r = w->frameGeometry();
  if (!panelRectSavable(desktop(), r)) return;
  plat::writeProfileRect(profile_, "WINDOW", "POSITION", {r.left(), r.top(), r.width(), r.height()});
}

void CAuxdevApp::RestorePanelPosition() {
  QWidget* w = plat::windowWidget(panelWindow_);
  if (!w) return;
  plat::ProfileRect stored;
  plat::profileRect(profile_, "WINDOW", "POSITION", stored);
  QPoint at;
  // Without a usable stored position the panel stays where it is, but it is shown either way. The
  // stored size is not applied.
  if (storedPanelPosition(desktop(), stored, at)) w->move(at);
  w->show();
}

HWND CAuxdevApp::OpenSetupDialog(HWND parent) {
  // An existing dialog is shown again and keeps its first parent.
  if (!setup_) setup_ = new CSpectrographSetupDlg(*this, plat::windowWidget(parent));
  setup_->show();
  setupWindow_ = setup_->hwnd();
  RestorePanelPosition();
  return setupWindow_;
}

void CAuxdevApp::CloseSetupDialog() {
  if (!setup_) return;
  CSpectrographSetupDlg* dialog = setup_;
  // Clears setup_ before the delete, so a report from the dialog's destructor finds null and
  // returns at once.
  SetupDialogEnded();
  delete dialog;
}

void CAuxdevApp::SetupDialogEnded() {
  if (!setup_) return;
  SavePanelPosition();
  setup_ = nullptr;
  setupWindow_ = 0;
}

}  // namespace orvex::auxdev
