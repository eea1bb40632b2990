// The base of every module's measurement-setup dialog: it edits a copy of the module's
// settings and owns the controls every module's setup template shares (sample-name
// clearing, automatic saving and its folder, the judgement switch and its setup, the
// beep, dynamic photon counting and its threshold). A module's dialog adds its own.
#pragma once

#include <string>
#include <vector>

#include "framework/core/model.h"
#include "framework/dialogs/dialog_kit.h"

class QGridLayout;

namespace orvex::framework {

class CSovMesControl;

enum : int {
  IDC_SETUP_NEXTCLEAR = 1000,
  IDC_SETUP_AUTOSAVE = 1001,
  IDC_SETUP_DESTINATION = 1002,
  IDC_SETUP_JUDGEMENT = 1003,
  IDC_SETUP_JUDGESETUP = 1004,
  IDC_SETUP_BEEP = 1005,
  IDC_SETUP_PHOTON = 3005,
  IDC_SETUP_THRESHOLD = 3006,
  IDC_SETUP_THRESHOLD_LABEL = 3007,
};

// The measuring entries a setup dialog edits (copies of the module's) and the device's units
// its source lists offer; Entry is CMeasUnit or a module's kind of it.
template <class Entry>
class CSetupEntryList {
 public:
  // 0 for an empty list (nothing copied), else 1.
  BOOL SetEntries(const std::vector<Entry>& entries, const std::vector<CDevUnit>& units) {
    if (entries.empty() || units.empty()) return 0;
    entries_ = entries;
    units_ = units;
    return 1;
  }
  // 0 for an empty list; else entry k of the dialog into entry k of the list.
  BOOL GetEntries(std::vector<Entry>& entries) const {
    if (entries.empty()) return 0;
    for (size_t k = 0; k < entries.size() && k < entries_.size(); ++k) entries[k].Copy(entries_[k]);
    return 1;
  }
  const std::vector<Entry>& Entries() const { return entries_; }

 protected:
  // The entry at index; none outside the list.
  Entry* EntryAt(int index) {
    return index >= 0 && index < static_cast<int>(entries_.size()) ? &entries_[static_cast<size_t>(index)] : nullptr;
  }

  std::vector<Entry> entries_;
  std::vector<CDevUnit> units_;
};

class CSovBaseSetupDlg : public CSovDialog {
 public:
  // The module's template id (its Japanese twin; the language's twin is taken).
  CSovBaseSetupDlg(int templateId, QWidget* parent = nullptr);

  virtual CSovMesControl* SetMesControl(CSovMesControl* control) { return control_ = control; }
  virtual void SetSettingParam(const CSovMesSettingParam* param);
  virtual void GetSettingParam(CSovMesSettingParam* param);
  virtual void UpdateControls();
  virtual void EnableControl(int id, BOOL enable);
  // A file-open dialog with the filter (null: the host's filter); TRUE with the path.
  virtual BOOL BrowseDataFile(std::string* path, const char* filter);
  // The values as one column against 0, 1, 2, ... (header value 0), in the layout the
  // extension chooses. FALSE for a null path, no values, or a failed write.
  virtual BOOL ExportData(const char* path, const std::vector<double>* values);

  BOOL OnInitDialog() override;
  void OnDestination();
  void OnJudgeSetup();
  // A click of Auto, Enable (Find) or the photon-counting box.
  void OnSwitch();

  const CSovMesSettingParam& Settings() const { return param_; }
  // The module's own controls go into this grid, under the shared ones.
  QGridLayout* ModuleArea() { return moduleArea_; }

  int m_bNextClear = 0, m_bAutoSave = 0, m_bJudgement = 0, m_bCallBeep = 0, m_bPhotonCounting = 0;
  double m_dThreshold = 0.0;
  std::string m_strSaveDirectory;

 protected:
  void DoDataExchange(bool save) override;

 private:
  CSovMesControl* control_ = nullptr;
  CSovMesSettingParam param_;
  QGridLayout* moduleArea_ = nullptr;
};

}  // namespace orvex::framework
