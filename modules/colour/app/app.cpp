/*
 * Runs the colour measure module inside the host: it creates the module object, opens and closes
 * measurement windows, loads and saves their files, prints, and computes result frames. Each
 * measurement window is tied together by its handle (window and control) and by its data pool
 * group, which holds the measured blocks. With a DAZU profile a window also gets a DAZU set, found
 * through the position of its group in m_aGroupIds. A file passes through CChromixSaveParameter:
 * FillSaveParameter gathers the window and settings for the codec, ApplySaveParameter puts a
 * loaded record back. The module object must exist before windows or settings are used.
 */
#include "modules/colour/app/app.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/temp_group.h"
#include "framework/numeric/spectrum.h"
#include "modules/colour/app/colour_strings.h"
#include "modules/colour/app/lamp.h"
#include "modules/colour/app/resource_ids.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::colour {

using framework::CSovMesControl;

// Interpolates linearly in the first table segment that encloses the absolute angle, so x must
// ascend. With x = {0, 10} and y = {1.0, 1.2}, an angle of -5 gives 1.0 + 5 * 0.2 / 10 = 1.1. An
// angle outside the table, or a table with fewer than two pairs, gives the neutral factor 1.0.
double AngleCorrectionFactor(const std::vector<double>& x, const std::vector<double>& y, double angle) {
  size_t n = std::min(x.size(), y.size());
  double a = std::fabs(angle);
  for (size_t i = 0; n >= 2 && i + 1 < n; ++i)
    if (x[i] <= a && a <= x[i + 1]) {
      double span = x[i + 1] - x[i];
      // Two equal x values make the span zero; the first y is returned instead of dividing by it.
      return span == 0.0 ? y[i] : y[i] + (a - x[i]) * (y[i + 1] - y[i]) / span;
    }
  return 1.0;
}

CChromixApp::CChromixApp(const ColourProfile& profile) : CSovBaseApp(profile.build), profile_(profile) {
  SetActiveColourProfile(&profile_);
  // The PL/EL build's axis-unit table: 25 entries.
  if (profile.plel) {
    framework::SetUnitTableSize(25);
    SetFourCursors(true);
  }
  SetDataFileExt(profile.dataFileExt);
  // The measurement windows' title where a unit gives none ("[Chromix]", "[DAZU]").
  SetModuleTitle(profile.windowTitle);
  strVersion = profile.version;
  strDate = profile.date;
}

// An open module is closed here, while the members of this class that the closing works on still
// exist.
CChromixApp::~CChromixApp() {
  if (Module() && Module()->nModuleNumber > 0) CloseModule(Module()->nModuleNumber);
  {
    std::lock_guard<std::mutex> guard(windowsLock_);
    windows_.clear();
  }
  // The unit table size is set through a framework function and not held in this object, so the 25
  // entries set by the constructor are taken back to the full table.
  if (profile_.plel) framework::SetUnitTableSize(framework::AXISUNIT_LAST + 1);
}

BOOL CChromixApp::InitInstance() {
  if (!CSovBaseApp::InitInstance()) return 0;
  // Set again after the base's start, so the profile's version and date stand whatever the base
  // has put there.
  strVersion = profile_.version;
  strDate = profile_.date;
  SetColourLanguage(framework::IsJapaneseLanguage());
  return 1;
}

// Null until the module object exists, which is why the callers test the result before use.
CChromixSettingParam* CChromixApp::Settings() { return ColourModule() ? ColourModule()->Settings() : nullptr; }

// The cast relies on CreateUI, which adds only CChromixControl objects.
CChromixControl* CChromixApp::ColourControl(HWND key) { return static_cast<CChromixControl*>(FindControl(0, key)); }

// The lock covers the lookup only. The returned pointer is not owned by the caller and ends when
// CloseMeasureWindow takes the window out of the map, so it should be looked up again, not kept.
CColourWindow* CChromixApp::Window(HWND key) {
  std::lock_guard<std::mutex> guard(windowsLock_);
  auto it = windows_.find(key);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::unique_ptr<framework::CSovMesModule> CChromixApp::CreateModuleObject() {
  auto m = std::make_unique<CChromixModule>(profile_);
  m->SetComparisonFactory(comparisonFactory_);
  return m;
}

std::string CChromixApp::GraphModuleFile(int type) const {
  return type == kGraphXY ? std::string("Plotpair.dll") : CSovBaseApp::GraphModuleFile(type);
}

// The xy graph comes on top of the base's graph modules; if either step fails, the whole load
// counts as failed.
BOOL CChromixApp::LoadGraphModules() {
  if (!CSovBaseApp::LoadGraphModules()) return 0;
  return LoadGraphModule(kGraphXY);
}

// The comparison window must close first: OpenComparison gave it bindings to the 2D and xy graph
// modules that are released next.
BOOL CChromixApp::FreeGraphModules() {
  if (CChromixModule* m = ColourModule(); m && m->Comparison()) m->Comparison()->CloseWindow();
  return CSovBaseApp::FreeGraphModules();
}

// Without DAZU only the general capabilities are set. With it the model number picks the modes: 0
// and 2 enable luminous and angular, 1 enables EQE only, and another number such as 3 enables EQE
// and LED. The angle flag for new windows follows the angular mode and is read by CreateUI.
int CChromixApp::SetupCapabilities() {
  CChromixModule* m = ColourModule();
  if (!m) return 0;
  m->bCanMeasure = m->bCanMonitor = m->bCanReference = 1;
  m->bDataLoaded = 1;  // the table menu
  if (!profile_.dazu) return 1;
  CChromixSettingParam* s = m->Settings();
  if (!s) return 0;
  int model = s->ModelNo;
  bool lumAngle = model == 0 || model == 2;
  s->LuminousModeEnabled = lumAngle ? 1 : 0;
  s->AngularModeEnabled = lumAngle ? 1 : 0;
  s->EQEModeEnabled = lumAngle ? 0 : 1;
  s->LEDModeEnabled = lumAngle || model == 1 ? 0 : 1;
  m->bNewWindowsAngle = lumAngle ? 1 : 0;
  m->bSelEL = 1;
  return 1;
}

int CChromixApp::PrepareModule() {
  CChromixSettingParam* s = Settings();
  if (!s) return 0;
  BuildLampSpectrum(s);
  BuildLampReferSpectrum();
  return 1;
}

// The old spectrum is cleared first, so no file, an unreadable file or one without points leaves
// it empty and never stale. Those cases still answer 1; 0 means only that there are no settings.
int CChromixApp::BuildLampReferSpectrum() {
  CChromixSettingParam* s = Settings();
  if (!s) return 0;
  s->LampReferSpectrum.clear();
  if (s->LampReferFile.empty()) return 1;
  framework::TempGroup temp(DataPool());
  if (!temp.valid() || LoadFileIntoGroup(temp.id(), 1, s->LampReferFile.c_str()) != 1) return 1;
  tagGROUPINFO info{};
  if (!DataPool().GetGroupInformation(temp.id(), &info) || info.wPoints == 0) return 1;
  const double* x = DataPool().GetGroupDataPtr(temp.id(), GROUPITEM_XAXIS);
  const double* y = DataPool().GetBlockDataPtr(temp.id(), 0, BLOCKKIND_SAMPLE);
  if (!x || !y) return 1;
  // The pool's arrays are copied into vectors, x and y with the same point count, before they go
  // onto the colour grid.
  PlaceOnColourGrid(std::vector<double>(x, x + info.wPoints), std::vector<double>(y, y + info.wPoints),
                    s->LampReferSpectrum);
  return 1;
}

int CChromixApp::ReleaseModule() {
  // The module object stays (its settings carry over to the next open); it is reset.
  if (!Module()) return 0;
  Module()->Reset();
  return 1;
}

// The group id is read before the base removes the control, because the control may no longer
// exist afterwards. The pool group is deleted only once the removal has succeeded; a control that
// stays keeps its data.
BOOL CChromixApp::RemoveControl(CSovMesControl* control) {
  if (!control) return 0;
  int group = control->nGroup;
  if (!CSovBaseApp::RemoveControl(control)) return 0;
  if (group > 0) DataPool().DeleteGroupID(group);
  return 1;
}

// The three block counts are equal and stored in 16 bits, so count must lie between 0 and 65535.
void CChromixApp::PrepareGroupInfo(tagGROUPINFO* info, int count) {
  if (!info) return;
  info->wSampleCount = info->wResultCount = info->wReferenceCount = static_cast<uint16_t>(count);
}

int CChromixApp::ReadSettings() {
  int r = CSovBaseApp::ReadSettings();
  CChromixModule* m = ColourModule();
  if (!m || !m->Settings()) return r;
  ReadColourSettings(*m->Settings(), IniPath(), profile_);
  // The columns are emptied but the tables keep their shape.
  for (auto& table : m->isoTable)
    for (auto& column : table) column.clear();
  return r;
}

// The positions come from set 0 alone and must be stored before WriteColourSettings writes the
// settings out. Sizes are differences of the edges: left 100 and right 500 give a width of 400.
// Without an open set the previously stored positions are written again.
int CChromixApp::WriteSettings() {
  CChromixSettingParam* s = Settings();
  if (s) {
    if (profile_.dazu && dazu_ && dazu_->Count() > 0) {
      dazu_->StoreControlsToSettings(0);
      RECT v = dazu_->ResultWindowRect(0), d = dazu_->DialogRect(0);
      s->DAZUViewLeftPos = v.left;
      s->DAZUViewTopPos = v.top;
      s->DAZUViewWidthPos = v.right - v.left;
      s->DAZUViewHeightPos = v.bottom - v.top;
      s->DAZUDlgLeftPos = d.left;
      s->DAZUDlgTopPos = d.top;
      s->DAZUDlgWidthPos = d.right - d.left;
      s->DAZUDlgHeightPos = d.bottom - d.top;
    }
    WriteColourSettings(*s, IniPath(), profile_);
  }
  return CSovBaseApp::WriteSettings();
}

// The position of a group in m_aGroupIds is its set index, because CreateUI appends one id for
// each set it creates. Gives -1 for an unknown group, without DAZU, or when the set at that
// position is gone.
int CChromixApp::DazuSetOfGroup(int group) const {
  if (!dazu_ || group < 0) return -1;
  auto it = std::find(m_aGroupIds.begin(), m_aGroupIds.end(), group);
  if (it == m_aGroupIds.end()) return -1;
  const int index = static_cast<int>(it - m_aGroupIds.begin());
  return index < dazu_->Count() ? index : -1;
}

// Collects what the axis choice of a view depends on: the settings, the first set and, if a
// control is given, that window's own set. Without sets only the settings part is filled and the
// rest keeps its defaults.
DazuAxisContext CChromixApp::AxisContext(CChromixControl* control) {
  DazuAxisContext c;
  CChromixSettingParam* s = Settings();
  if (s) {
    c.modelNo = s->ModelNo;
    c.el[0] = s->EL1;
    c.el[1] = s->EL2;
    c.el[2] = s->EL3;
  }
  if (!dazu_ || dazu_->Count() == 0) return c;
  c.haveSets = true;
  c.firstSourceMode = dazu_->SourceMode(0);
  c.firstMode = dazu_->Mode(0);
  c.firstCondition = dazu_->Condition(0);
  c.firstFromFile = dazu_->FromFile(0) ? 1 : 0;
  c.firstELItem = dazu_->ELItem(0);
  if (control) {
    auto it = std::find(m_aGroupIds.begin(), m_aGroupIds.end(), control->nGroup.load());
    if (it != m_aGroupIds.end()) c.setIndex = static_cast<int>(it - m_aGroupIds.begin());
    // Set 0 needs no entry of its own here, since firstELItem already holds its value.
    if (c.setIndex > 0 && c.setIndex < dazu_->Count()) c.setELItem = dazu_->ELItem(c.setIndex);
  }
  return c;
}

// Opens a measurement window and returns its handle, or 0 on failure. The order matters: the
// control is added under the window's handle, then gets its pool group and its views, and only
// then is the frame told that the control is ready. The DAZU set comes last because it needs the
// group id and the finished frame.
HWND CChromixApp::CreateUI(int number, int, int mode) {
  CChromixModule* m = ColourModule();
  if (!IsModuleNumber(number) || !m || !windowFactory_) return 0;
  auto control = std::make_unique<CChromixControl>(profile_.dazu);
  if (CChromixSettingParam* s = m->Settings()) {
    control->dFactor = s->dEquivalent;
    control->strFolder = s->strSaveDirectory;
    control->strSampleName = s->strSampleName;
  }
  control->iniPath = IniPath();
  std::unique_ptr<CColourWindow> window = windowFactory_(*this, *control, mode);
  if (!window) return 0;
  CColourWindow* frame = window.get();
  HWND key = frame->WindowHandle();
  auto* c = static_cast<CChromixControl*>(AddControl(std::move(control), frame));
  if (!c) return 0;
  // The file-name base the printed page shows: the save folder and the sample name.
  c->strFileNameText = platform::joinPath(c->strFolder, c->strSampleName);
  c->nGroup = DataPool().CreateGroupID();
  // Taken before this window has a set, so it describes the sets already open; for the first
  // window haveSets is false.
  DazuAxisContext context = AxisContext(nullptr);
  const uint16_t kinds[] = {1, 2, 4, 8, 16, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
  for (uint16_t kind : kinds) {
    // Kinds 1 and 2 are tested first, so the comparison with 16 catches 4, 8 and 16, which share
    // the result selection. The last branch, 0x2000, is the angle view; with DAZU it also needs
    // the flag that SetupCapabilities derives from the model.
    bool on = kind == 1 ? m->bSelData : kind == 2 ? m->bSelReference : kind <= 16 ? m->bSelResult
              : kind == 0x100 ? m->bSelTime : kind == 0x200 ? m->bSel3D : kind == 0x400 ? m->bSelXY
              : kind == 0x800 ? m->bSelLabLuv : kind == 0x1000 ? m->bSelEL
              : (m->bSelAngle && (m->bNewWindowsAngle || !profile_.dazu));
    if (on) c->CreateViewData(kind, &context);
  }
  if (!frame->OnControlReady()) {
    // Also deletes the pool group made above; the window itself ends with the local pointer on
    // return.
    RemoveControl(c);
    return 0;
  }
  {
    // The window enters the map only now, so Window(key) finds nothing while OnControlReady runs.
    std::lock_guard<std::mutex> guard(windowsLock_);
    windows_[key] = std::move(window);
  }
  frame->SetTitleText(profile_.windowTitle);
  if (profile_.dazu && dazu_) {
    int index = dazu_->Count();
    // No set is left, so a new series begins. Ids or closed counts from the previous series would
    // shift the set indices and upset the count that DestroyUI compares.
    if (index == 0) {
      m_aGroupIds.clear();
      m_aPolarEntries.clear();
      m_nClosedSets = 0;
    }
    // The id is appended only when the set was created, which keeps list position and set index
    // equal.
    if (dazu_->CreateSet(index, mode, SelectColResourceID(1317), m->hParentWnd)) {
      m_nCurrentSet = index;
      m_aGroupIds.push_back(c->nGroup);
      dazu_->AttachFrame(index, frame);
      std::string condition;
      if (mode != 1) {
        std::vector<char> text(16384, '\0');
        HostCall(OPMCMD_MEAS_CONDITION, text.data(), static_cast<int>(text.size()), c->GetFirstUnit());
        // The host fills this buffer; the forced terminator keeps the text a valid string even if
        // the buffer was filled to its end.
        text.back() = '\0';
        condition = text.data();
      }
      dazu_->SetTitle(index, mode == 1 ? std::string() : LoadColourString(IDS_COL_SOURCEMETER_CONTROL) + " / " + condition,
                      condition);
      // New dialogs cascade by a fiftieth of their width: at width 500 the step is 10, so set 2 is
      // moved by 20 in both directions. A stored left position of -1 stands for no saved place,
      // and the cascade then starts at the origin.
      int w = dazu_->DialogWidth(index) / 50;
      CChromixSettingParam* s = m->Settings();
      if (!s || s->DAZUDlgLeftPos == -1) dazu_->MoveDialog(index, index * w, index * w);
      else dazu_->MoveDialog(index, s->DAZUDlgLeftPos + index * w, s->DAZUDlgTopPos + index * w);
      dazu_->OpenResultWindow(index, mode);
    }
  }
  return key;
}

// Closes one window, and with close set its DAZU set too. The handle, group and screen rectangle
// are read first, because the control is gone once DestroyControl succeeds. A rectangle is written
// only if the window is found.
int CChromixApp::CloseMeasureWindow(int number, HWND key, RECT* rect, bool close) {
  CSovMesControl* c = FindControl(number, key);
  if (!c) return 0;
  HWND handle = c->hWndKey;
  int group = c->nGroup;
  CColourWindow* frame = Window(handle);
  if (frame && rect) *rect = frame->ScreenRect();
  // A window that measures stays: the worker threads still write into it.
  if (!DestroyControl(handle)) return 0;
  if (profile_.dazu && dazu_) {
    auto it = std::find(m_aGroupIds.begin(), m_aGroupIds.end(), group);
    int index = it == m_aGroupIds.end() ? -1 : static_cast<int>(it - m_aGroupIds.begin());
    if (close && index >= 0) {
      dazu_->CloseSet(index);
      if (index != 0 && !m_aPolarEntries.empty()) dazu_->UpdateViews(0);
      // Closed sets are counted, and their ids stay in m_aGroupIds, so the indices of the sets
      // still open do not move.
      ++m_nClosedSets;
    }
  }
  // The window is moved out under the lock but destroyed only on return, after the lock is
  // released. Destroyed inside it, a call to Window() on the way would block on the same mutex.
  std::unique_ptr<CColourWindow> gone;
  {
    std::lock_guard<std::mutex> guard(windowsLock_);
    auto it = windows_.find(handle);
    if (it != windows_.end()) {
      gone = std::move(it->second);
      windows_.erase(it);
    }
  }
  return 1;
}

// With a key one window is closed; the DAZU sets are dropped when the last one goes. After three
// windows m_nCurrentSet is 2, so DeleteAll runs once three sets are closed. Without a key the
// windows are closed in turn, and the first that refuses ends the run with 0, leaving the earlier
// ones closed.
BOOL CChromixApp::DestroyUI(int number, HWND key, RECT* rect) {
  if (!IsModuleNumber(number)) return 0;
  int result = 1;
  if (key) {
    result = CloseMeasureWindow(0, key, rect, true);
    if (result && profile_.dazu && dazu_ && m_nClosedSets >= m_nCurrentSet + 1) {
      dazu_->DeleteAll();
      m_aGroupIds.clear();
      m_aPolarEntries.clear();
    }
    return result;
  }
  for (CSovMesControl* c : Controls()) {
    result = CloseMeasureWindow(0, c->hWndKey, nullptr, true);
    if (!result) return 0;
  }
  if (profile_.dazu && dazu_) {
    dazu_->DeleteAll();
    m_aGroupIds.clear();
    m_aPolarEntries.clear();
  }
  return result;
}

// The dialog is shown only while the module has no status entries. The answer is 0 whether or not
// it was shown, so it tells the caller nothing about the outcome.
int CChromixApp::SetupPlugIn(int number, HWND key) {
  if (!IsModuleNumber(number) || Module()->GetStatusCount() > 0) return 0;
  if (CColourWindow* w = Window(key)) w->ShowSetupDialog();
  return 0;
}

// The filter is copied whole with its terminator or not at all: a buffer of 100 bytes takes at
// most 99 characters. Returns the length without the terminator, or 0 with the buffer untouched.
int CChromixApp::GetFileFilter(char* buffer, int length, int) {
  if (!buffer || length < 1) return 0;
  const std::string& filter = LoadColourString(IDS_COL_FILTER);
  if (filter.size() >= static_cast<size_t>(length)) return 0;
  std::memcpy(buffer, filter.c_str(), filter.size() + 1);
  return static_cast<int>(filter.size());
}

namespace {
// Searching only the file name keeps a dot in a folder name from counting. The dot belongs to the
// result, so "a.b.txt" gives ".txt", and a name without one gives an empty string.
std::string extensionOf(const char* path) {
  std::string name(platform::fileNamePart(path));
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}
}  // namespace

// The module's own extension goes through the codec, any other through the export. Answers -1
// without a path and -10 when the module, the codec or the window's record is not available;
// otherwise the result is that of the save or export.
int CChromixApp::SaveModuleFile(const char* path, int group, int mask) {
  if (!path) return -1;
  if (!ColourModule()) return -10;
  // Another type: the chosen path, as the export of that extension.
  if (!platform::equalsNoCase(extensionOf(path), profile_.dataFileExt)) return SaveGroupByExtension(path, group, mask);
  // Edits still in the first set's controls are stored first so that the record includes them; a
  // set that came from a file is not read back into the settings.
  if (profile_.dazu && dazu_ && dazu_->Count() > 0 && !dazu_->FromFile(0)) dazu_->StoreControlsToSettings(0);
  CChromixSaveParameter record;
  if (!codec_ || !FillSaveParameter(&record, group)) return -10;
  return codec_->Save(path, record, DataPool());
}

// Window and settings are touched only after the codec has succeeded and delivered a group, so a
// failed read changes neither. Views and DAZU are refreshed after the record is applied, since
// they show the new contents.
int CChromixApp::LoadModuleFile(const char* path, int group) {
  if (!path) return -1;
  if (!ColourModule() || !codec_) return -10;
  CChromixSaveParameter record;
  int result = codec_->Load(path, record, DataPool());
  if (result != 0) return result;
  // Records that could not be read leave the window and the settings as they were.
  if (record.nGroup < 0) return -4;
  if (!ApplySaveParameter(&record, group)) return -10;
  CSovMesControl* c = FindControlByGroup(group);
  if (profile_.dazu && dazu_ && dazu_->Count() > 0) {
    std::string name(platform::fileNamePart(path));
    // The refresh goes to the newest set, the one with the highest index.
    dazu_->RefreshAfterLoad(dazu_->Count() - 1, name);
  }
  if (c && c->pFrame) {
    c->pFrame->SetDisplayMask(c->wDisplayMask);
    c->pFrame->UpdateAllViews();
    if (profile_.dazu && dazu_ && dazu_->Count() > 0)
      if (CColourWindow* w = Window(c->hWndKey)) w->PostDAZUUpdate(dazu_->Count() - 1);
  }
  return result;
}

BOOL CChromixApp::FillSaveParameter(CChromixSaveParameter* record, int group) {
  CChromixSettingParam* s = Settings();
  auto* c = static_cast<CChromixControl*>(FindControlByGroup(group));
  if (!s || !record || !c) return 0;
  if (CColourWindow* w = Window(c->hWndKey)) {
    record->rcFrame = w->ScreenRect();
    record->paneHeights = w->PaneHeights();
  }
  record->bUseDefault = c->bUseDefault;
  record->wDisplayMask = c->wDisplayMask;
  // A unit of another type is skipped, and the record then keeps its default unit.
  if (auto* u = dynamic_cast<CMeasColUnit*>(c->MeasUnit())) record->unit = *u;
  record->strComment = c->strComment;
  record->strInformation = c->strInformation;
  record->judge.Copy(s->judge);
  record->strSaveDirectory = s->strSaveDirectory;
  record->strSampleName = s->strSampleName;
  record->LampType = s->LampType;
  record->LampFile = s->LampFile;
  record->LampReferFile = s->LampReferFile;
  record->UseDeltaColor = s->UseDeltaColor;
  record->RenderingType = s->RenderingType;
  record->nReserved = 0;
  // This is the window's live group, not a copy, so it must not be deleted through the record.
  // After a load the same field holds a separate group, which ApplySaveParameter deletes.
  record->nGroup = c->nGroup;
  record->views.clear();
  CColourWindow* window = Window(c->hWndKey);
  // The order of viewData is kept, because ApplySaveParameter pairs views by position.
  for (auto& v : c->viewData) {
    CChromixViewParameter view{v->wKind, v->m_wObserver, v->m_wDiagram, v->m_nDazuItem, v->m_nAdItem, v->param};
    if (window) window->GetViewGraphParameter(v->wKind, &view.graph);
    record->views.push_back(view);
  }
  return 1;
}

// The counterpart of FillSaveParameter. It also overwrites module-wide settings such as the lamp,
// judgement and sample name, so a load affects more than the one window.
BOOL CChromixApp::ApplySaveParameter(CChromixSaveParameter* record, int group) {
  CChromixSettingParam* s = Settings();
  auto* c = static_cast<CChromixControl*>(FindControlByGroup(group));
  if (!s || !record || !c) return 0;
  if (CColourWindow* w = Window(c->hWndKey)) {
    w->SetScreenRect(record->rcFrame);
    w->SetPaneHeights(record->paneHeights);
  }
  c->bUseDefault = record->bUseDefault;
  c->wDisplayMask = record->wDisplayMask;
  c->strComment = record->strComment;
  c->strInformation = record->strInformation;
  if (auto* u = dynamic_cast<CMeasColUnit*>(c->MeasUnit())) {
    *u = record->unit;
    u->nFirstUnit = u->nSecondUnit = -1;  // a loaded window has no device units
  }
  s->judge.Copy(record->judge);
  s->strSaveDirectory = record->strSaveDirectory;
  s->strSampleName = record->strSampleName;
  s->LampType = record->LampType;
  s->LampFile = record->LampFile;
  s->LampReferFile = record->LampReferFile;
  s->UseDeltaColor = record->UseDeltaColor;
  s->RenderingType = record->RenderingType;
  // The DAZU and AD items of the file are taken only when the newest set is in mode 1, and not for
  // angle views (0x2000).
  bool modeOne = profile_.dazu && dazu_ && dazu_->Count() > 0 && dazu_->Mode(dazu_->Count() - 1) == 1;
  // Pairs views up to the shorter list, so surplus views keep their state. Observer and diagram
  // are taken even where the kinds differ; the graph settings are not.
  for (size_t i = 0; i < c->viewData.size() && i < record->views.size(); ++i) {
    CChromixGrpViewData& v = *c->viewData[i];
    const CChromixViewParameter& r = record->views[i];
    if (modeOne && !(v.wKind & 0x2000)) {
      v.m_nDazuItem = r.nDazuItem;
      v.m_nAdItem = r.nAdItem;
    }
    v.m_wObserver = r.wObserver;
    v.m_wDiagram = r.wDiagram;
    // The graph settings of the file's view of the same kind; the lists of y units offered
    // stay the kind's.
    if (r.wKind != v.wKind) continue;
    framework::CSovMesGraphParameter graph = r.graph;
    graph.listA = v.param.listA;
    graph.listB = v.param.listB;
    v.param = graph;
    if (CColourWindow* window = Window(c->hWndKey)) window->SetViewGraphParameter(v.wKind, graph);
  }
  // The lamp spectra follow the loaded colour fields.
  BuildLampSpectrum(s);
  BuildLampReferSpectrum();
  ++c->nDataGeneration;  // the group's contents are replaced
  BOOL copied = DataPool().CopyGroup(record->nGroup, c->nGroup);
  // The loaded group has served its purpose whether or not the copy succeeded. Setting the id to
  // -1 keeps the record from naming a deleted group.
  DataPool().DeleteGroupID(record->nGroup);
  record->nGroup = -1;
  return copied;
}

int CChromixApp::OnSaveAs(const char* path, HWND key) {
  int r = CSovBaseApp::OnSaveAs(path, key);
  if (profile_.dazu && path && key) m_bDataUnsaved = 0;
  return r;
}

// The data argument is read as a number and never dereferenced. Zero clears the polar entries and
// refreshes the first set; otherwise ten or more entries end the call without a refresh. The
// answer is 0 in each case.
int CChromixApp::OnExtraCommand(void* data, HWND) {
  // Lumivolt's polar entries (the older build never gets here).
  intptr_t reset = reinterpret_cast<intptr_t>(data);
  if (reset == 0) m_aPolarEntries.clear();
  else if (m_aPolarEntries.size() > 9) return 0;
  if (dazu_ && dazu_->Count() > 0) dazu_->UpdateViews(0);
  return 0;
}

int CChromixApp::Print(QPainter* painter, HWND key, const RECT* rect) {
  // The host's print job of the comparison window's print command: that window's page.
  if (bComparisonPrint && painter && ColourModule() && ColourModule()->Comparison()) {
    QRect w = painter->window();
    // The edges are built from left plus width because QRect::right() is one less: a page 800 wide
    // from 0 gives 800 here, where right() would give 799.
    RECT page = rect ? *rect : RECT{w.left(), w.top(), w.left() + w.width(), w.top() + w.height()};
    bComparisonPrinted = 1;
    return ColourModule()->Comparison()->PrintWindow(painter, &page);
  }
  if (!profile_.dazu || !dazu_ || bComparisonPrint) return CSovBaseApp::Print(painter, key, rect);
  if (!painter) return 0;
  // The print a measurement window asked the host for (its Print command): that window's
  // page; the host's own print job prints the DAZU result.
  if (!bHostPrint) {
    CSovBaseApp::Print(painter, key, rect);
    // Raised again after the window's page, so the next job counts as the host's own and prints
    // the DAZU result.
    bHostPrint = 1;
    return 1;
  }
  if (m_nPrintSet < 0 || m_nPrintSet >= dazu_->Count()) return 0;
  QRect w = painter->window();
  RECT page = rect ? *rect : RECT{w.left(), w.top(), w.left() + w.width(), w.top() + w.height()};
  dazu_->Print(m_nPrintSet, painter, page);
  return 1;
}

// The PL/EL build answers its own events here, and p1 carries the window handle. The four
// capability queries are answered with 1 without asking the base; other events, builds and module
// numbers go to the base.
int CChromixApp::DoEventAction(int number, uint16_t event, void* data, int p1, int p2) {
  if (profile_.plel && IsModuleNumber(number)) {
    const HWND key = static_cast<HWND>(p1);
    switch (event) {
      case APLEV_LOAD_COMPARISON: return OnLoadComparison();
      case APLEV_EXTRA_COMMAND: return OnLoadQuantumYield();
      case 2304: return OnSaveQuantumYield(static_cast<const char*>(data), key);
      case 4096: return OnClearComparison(key);
      case APLEV_CAN_MEASURE:
      case APLEV_CAN_MONITOR:
      case APLEV_CAN_REFERENCE:
      case APLEV_CAN_TABLE: return 1;
      default: break;
    }
  }
  return CSovBaseApp::DoEventAction(number, event, data, p1, p2);
}

namespace {
// An open dialog of the PL/EL build: no initial name, the read-only box hidden, asking before
// overwriting; the chosen path, empty on Cancel.
std::string openDialog(HWND parent, const char* extension, int filterId) {
  platform::FileDialogRequest r;
  r.open = true;
  r.parent = parent;
  r.defaultExtension = extension;
  r.filter = LoadColourString(filterId);
  r.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  return platform::fileDialog(r).value_or(std::string());
}
}  // namespace

// Cancel answers 0 here, like a successful load, whereas OnLoadQuantumYield answers -1 for it.
int CChromixApp::OnLoadComparison() {
  CChromixModule* m = ColourModule();
  if (!profile_.plel || !m) return CSovBaseApp::OnLoadComparison();
  const std::string path = openDialog(m->hParentWnd, "cmp", 20007);
  if (path.empty()) return 0;
  return m->LoadComparison(path) ? 0 : -1;
}

int CChromixApp::OnLoadQuantumYield() {
  CChromixModule* m = ColourModule();
  if (!m) return -1;
  const std::string path = openDialog(m->hParentWnd, "qua", 20009);
  if (path.empty()) return -1;
  return m->LoadQuantumYield(path) ? 0 : -1;
}

// Needs a comparison that already has a group, and an existing window, whose comment is written
// along with the data.
int CChromixApp::OnSaveQuantumYield(const char* path, HWND key) {
  CChromixModule* m = ColourModule();
  IColourComparison* c = m ? m->Comparison() : nullptr;
  CSovMesControl* control = FindControl(0, key);
  if (!path || !c || c->GroupID() == -1 || !control) return -1;
  return m->SaveQuantumYield(path, control->strComment) ? 0 : -1;
}

// The key serves only as a check that the window exists; the clear itself concerns the one
// comparison of the module.
int CChromixApp::OnClearComparison(HWND key) {
  CChromixModule* m = ColourModule();
  IColourComparison* c = m ? m->Comparison() : nullptr;
  if (!c || c->GroupID() == -1 || !FindControl(0, key)) return -1;
  // A clear that succeeds answers 0.
  return m->ClearComparison() ? 0 : -1;
}

// Answers -1 only for a zero flag; 0 does not prove that a window opened. The host callback
// captures this object, so it may be called only while the application object lives.
int CChromixApp::OpenComparison(int flag) {
  if (!flag) return -1;
  CChromixModule* m = ColourModule();
  if (!m || !m->Comparison()) return 0;
  ColourComparisonWindow w;
  w.owner = platform::windowWidget(m->hParentWnd);
  w.graph = GraphBinding(framework::kGraph2D);
  w.xyGraph = GraphBinding(kGraphXY);
  w.japanese = framework::IsJapaneseLanguage() != 0;
  w.title = profile_.windowTitle;
  w.callHost = [this](int code, WPARAM wParam, HWND window, int printFlag) -> LRESULT {
    // As a measurement window's print: the window's handle, then the comparison flag.
    (void)wParam;
    return HostCall(static_cast<uint16_t>(code), nullptr, static_cast<int>(window), printFlag);
  };
  // Must be read before OpenWindow, after which the handle is set. It limits the placement below
  // to the first opening, so a repeated call does not move the window.
  const bool opened = m->Comparison()->WindowHandle() == 0;
  if (HWND h = m->Comparison()->OpenWindow(w)) {
    m->hCompareWnd = h;
    // The PL/EL build's window: a child of the host's view at its top-left corner, as
    // large as the view.
    if (QWidget* f = platform::windowWidget(h); f && opened && profile_.plel && w.owner) {
      f->setParent(w.owner, Qt::Widget);
      f->setGeometry(0, 0, w.owner->width(), w.owner->height());
      // QWidget::setParent hides the widget, so it has to be shown again.
      f->show();
    }
  }
  return 0;
}

int CChromixApp::AddGroupToComparison(CChromixControl* control, int, int count) {
  CChromixModule* m = ColourModule();
  if (!control || !m) return 0;
  m->AddFramesToComparison(control->nGroup, 0, count);
  return 1;
}

// Computes one frame point by point and writes the results straight into the pool's result block.
// It returns without a change if the unit status, the group or one of the three blocks is missing.
void CChromixApp::ComputeResultFrame(CChromixControl* control, int frame, int unit) {
  CChromixModule* m = ColourModule();
  framework::tagSOVMES_DEVICE_STATUS s{};
  if (!control || !m || !m->GetStatus(unit, &s)) return;
  // Of two partnered units the sample unit computes the frame (it has waited for the
  // reference's block); the reference unit alone computes its own.
  if (s.wRole == framework::kRoleReference && s.nPartner > 0) return;
  framework::CSovMesSbMem& pool = DataPool();
  tagGROUPINFO info{};
  if (!pool.GetGroupInformation(s.nGroup, &info)) return;
  // Calibration is used only when the control's unit value is non-zero; without it each point gets
  // the factor 0.0.
  const double* calibration = control->GetUnitValue() ? pool.GetGroupDataPtr(s.nGroup, GROUPITEM_CALIB) : nullptr;
  const double* sample = pool.GetBlockDataPtr(s.nGroup, frame, BLOCKKIND_SAMPLE);
  const double* reference = pool.GetBlockDataPtr(s.nGroup, frame, BLOCKKIND_REFERENCE);
  double* result = pool.GetBlockDataPtr(s.nGroup, frame, BLOCKKIND_RESULT);
  if (!sample || !reference || !result) return;
  for (int i = 0; i < info.wPoints; ++i) {
    framework::tagSOVMES_POINT_RECORD p{};
    p.dFactor = calibration ? calibration[i] : 0.0;
    p.dData = sample[i];
    p.dReference = reference[i];
    // A point that CalcPoint does not answer with 0 keeps the value already in the result block.
    if (control->CalcPoint(&p, 5, 0) == 0) result[i] = p.dResult;
  }
}

}  // namespace orvex::colour
