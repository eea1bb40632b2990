// The flash application's ".GTE" file of a window: events 1025 (save) and 1026 (load).
#include <string>

#include "modules/flash/core/app.h"
#include "modules/flash/files/flash_file.h"
#include "platform/files.h"

namespace orvex::flash {

namespace {
std::string extensionOf(const char* path) {
  std::string name(platform::fileNamePart(path));
  // The last dot counts and stays in the result: "a.b.gte" gives ".gte". A name without a dot
  // gives an empty string, which SaveModuleFile passes on to SaveGroupByExtension.
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}
}  // namespace

// mask matters for the other extensions; a .GTE file is written from the whole group.
int CFlashApp::SaveModuleFile(const char* path, int group, int mask) {
  if (!path) return -1;
  if (!platform::equalsNoCase(extensionOf(path), ".GTE")) return SaveGroupByExtension(path, group, mask);
  return SaveSettingsFile(path, group);
}

int CFlashApp::LoadModuleFile(const char* path, int group) { return LoadSettingsFile(path, group); }

int CFlashApp::SaveSettingsFile(const char* path, int group) {
  if (!path) return -1;
  CFlashSaveParameter record;
  if (!GetSaveParameter(&record, group)) return -10;
  CFlashSave save;
  return save.Save(path, &record, &DataPool());
}

// Returns 0 on success, -1 for a null path, -10 when no window has the group, -4 for a record that
// cannot be applied, and otherwise the code from Load.
int CFlashApp::LoadSettingsFile(const char* path, int group) {
  if (!path) return -1;
  if (!FindControlByGroup(group)) return -10;
  // The whole file is read into a record of its own; the window changes only after that.
  CFlashSaveParameter record;
  CFlashSave save;
  const int result = save.Load(path, &record, &DataPool());
  if (result != 0) return result;
  if (record.nGroup < 0) return -4;
  if (!ApplySaveParameter(&record, group)) {
    // Load has put the file's data into the pool under a group of its own. When applying fails
    // before that group is released, it is deleted here, or it would stay in the pool without an
    // owner.
    if (record.nGroup > 0) DataPool().DeleteGroupID(record.nGroup);
    return -4;
  }
  CFlashControl* c = static_cast<CFlashControl*>(FindControlByGroup(group));
  if (c && c->pFrame) {
    c->pFrame->SetDisplayMask(c->wDisplayMask);
    c->pFrame->UpdateAllViews();
  }
  return 0;
}

BOOL CFlashApp::GetSaveParameter(CFlashSaveParameter* record, int group) {
  auto* c = static_cast<CFlashControl*>(FindControlByGroup(group));
  if (!record || !c) return 0;
  record->strText1 = c->strComment;
  record->strText2 = c->strInformation;
  record->wDisplayMask = c->wDisplayMask;
  if (c->MeasUnit()) record->unit = *c->MeasUnit();
  record->nGroup = c->nGroup;
  record->dTimeOffset = c->TimeOffset();
  // The window's own settings win; the application's stand in when it has none.
  const CFlashSettingParam* s = c->Settings() ? c->Settings() : Settings();
  if (s) {
    record->strSetting1 = s->strSaveDirectory;
    record->strSetting2 = s->strSampleName;
    record->SetProcedures(&s->procedures);
    record->nSelect = s->nSelect;
  }
  return 1;
}

BOOL CFlashApp::ApplySaveParameter(CFlashSaveParameter* record, int group) {
  auto* c = static_cast<CFlashControl*>(FindControlByGroup(group));
  if (!record || !c || record->nGroup <= 0) return 0;
  // The stored group first: when it cannot be copied the window stays as it was.
  if (!DataPool().CopyGroup(record->nGroup, c->nGroup)) return 0;
  ++c->nDataGeneration;
  // The data now lives in the window's group, so the loaded one can go. The -1 marks it as
  // released.
  DataPool().DeleteGroupID(record->nGroup);
  record->nGroup = -1;
  c->strComment = record->strText1;
  c->strInformation = record->strText2;
  c->wDisplayMask = record->wDisplayMask;
  // A window without settings gets the application's first, so that the loaded procedures and
  // Select have a place to go.
  if (!c->Settings()) c->SetSettings(Settings());
  if (CFlashSettingParam* s = c->Settings()) {
    record->GetProcedures(&s->procedures);
    s->nSelect = record->nSelect;
  }
  c->SetTimeOffset(record->dTimeOffset);
  return 1;
}

}  // namespace orvex::flash
