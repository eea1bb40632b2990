// Measurement conditions (named copies of every ini file of the system) and the exit
// sequence that closes every module and updates the condition register.
#include <algorithm>

#include "host/app.h"
#include "host/binding.h"
#include "host/strings.h"
#include "host/util.h"
#include "orvex/datapool.h"
#include "platform/files.h"

namespace orvex::host {
namespace {

// The cut is at the last dot, so "core.v2.ini" gives "core.v2", and a name without a dot comes
// back whole.
std::string baseOf(const std::string& path) {
  std::string name(platform::fileNamePart(path));
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Shows a wait cursor for the lifetime of the object.
class WaitCursor {
 public:
  explicit WaitCursor(HostUi& ui) : ui_(ui) { ui_.waitCursor(true); }
  ~WaitCursor() { ui_.waitCursor(false); }

 private:
  HostUi& ui_;
};

}  // namespace

// The two reserved names are answered TRUE without a copy, and a null name is taken as empty
// before it is checked.
BOOL COrvexApp::StoreCondition(const char* name) {
  std::string condition = name ? name : "";
  if (condition == kFactoryDefault || condition == kPreviousSetting) return TRUE;
  if (!IsConditionName(condition)) {
    message(IDS_STORE_FAILED, MB_OK | MB_ICONEXCLAMATION, condition);
    return FALSE;
  }
  // The name is listed once and before the copying, so storing under a listed name adds no second
  // entry, and a failed copy still leaves the name listed.
  if (std::find(settings_.conditions.begin(), settings_.conditions.end(), condition) == settings_.conditions.end())
    settings_.conditions.push_back(condition);
  std::string folder = platform::joinPath(settingRoot_, condition);
  if (!IsFolder(folder.c_str())) MakeFolders(folder.c_str());
  std::vector<std::string> failures;
  auto store = [&](const std::string& ini) {
    std::string error;
    // The copies lie side by side in one folder, so the ini files must differ in base name, not
    // just in folder. A failure is collected and the copying goes on, so that one message can show
    // them all.
    if (!CopyFileOver(ini, platform::joinPath(folder, baseOf(ini) + ".ini"), &error)) failures.push_back(error);
  };
  store(hostIni_);
  for (const std::string& ini : deviceIniPaths_) store(ini);
  for (const std::string& ini : moduleIniPaths_) store(ini);
  if (failures.empty()) return TRUE;
  std::string lines;
  for (const std::string& line : failures) lines += (lines.empty() ? "" : "\n") + line;
  message(IDS_STORE_FAILED, MB_OK | MB_ICONEXCLAMATION, lines);
  return FALSE;
}

void COrvexApp::OnLoadCondition() {
  if (refuseWhileMeasuring()) return;
  std::string name = currentCondition_;
  if (ui_.loadConditionDialog(settings_, name) != IDOK) return;
  if (name != kFactoryDefault && !IsConditionName(name)) return;
  currentCondition_ = name;
  WaitCursor wait(ui_);
  // Modules, devices and pool are closed before ApplyCondition and loaded again after it, so
  // nothing opened under the old condition runs on into the new one.
  CloseModules();
  CloseDevices();
  if (poolInitialised_) Datapool_Terminate();
  poolInitialised_ = false;
  ui_.clearSelectBar();
  ApplyCondition(currentCondition_.c_str());
  LoadDevices();
  short modules = LoadModules();
  reportIniCopyFailures();
  if (modules > 0) {
    poolInitialised_ = Datapool_Initialize() == 1;
    ui_.rebuildModuleMenu();
    selectStartModule(2);
    ui_.refreshMeasurementBar();
    return;
  }
  message(IDS_NO_MODULE, MB_OK);
  // With quit_ set, ExitSequence skips its dialogs and leaves the condition register as it is.
  quit_ = TRUE;
  ui_.requestClose();
}

void COrvexApp::OnSaveCondition() {
  std::string name = currentCondition_;
  if (ui_.saveConditionDialog(settings_, name) != IDOK) return;
  if (!IsConditionName(name)) return;
  currentCondition_ = name;
  // The current settings are written out first because StoreCondition copies the ini files as they
  // stand on disk.
  WriteMainKeys(hostIni_, settings_);
  WriteModuleList(hostIni_, settings_);
  ui_.writeWindowPositions(hostIni_);
  for (tagTOOL_PARAM& d : settings_.devices)
    if (d.hModule) dev::SetIniParameter(d.hModule);
  for (tagTOOL_PARAM& m : settings_.modules)
    if (m.hModule) apl::SetIniParameter(m.hModule);
  StoreCondition(currentCondition_.c_str());
}

BOOL COrvexApp::ExitSequence() {
  if (running_.IsMeasuring()) {
    message(IDS_MEASURING, MB_OK);
    return FALSE;
  }
  // A local copy: a dialog cancelled below leaves settings_.previousStart as it was.
  BOOL useNext = settings_.previousStart;
  int answer = IDNO;
  if (!quit_) {
    answer = ui_.preSaveDialog(useNext);
    if (answer != IDYES && answer != IDNO) return FALSE;
    if (answer == IDYES) {
      std::string name = currentCondition_ == kFactoryDefault ? std::string() : currentCondition_;
      if (ui_.saveConditionDialog(settings_, name) != IDOK || !IsConditionName(name)) return FALSE;
      currentCondition_ = name;
    }
  }
  WaitCursor wait(ui_);
  WriteMainKeys(hostIni_, settings_);
  WriteModuleList(hostIni_, settings_);
  CloseAll();  // sets the exiting flag first
  if (!quit_) {
    settings_.previousStart = useNext;
    if (answer == IDYES) {
      StoreCondition(currentCondition_.c_str());
      // With "A" in chosenCondition_ and the work just saved as "B", useNext selects B for the
      // next start and otherwise A. Without saving, useNext selects A, and without either the
      // selection stays untouched.
      settings_.selectSetting = useNext ? currentCondition_ : chosenCondition_;
    } else if (useNext) {
      settings_.selectSetting = chosenCondition_;
    }
    settings_.previousSetting = currentCondition_;
    WriteConditionRegister(settingRegister_.c_str());
  }
  return TRUE;
}

}  // namespace orvex::host
