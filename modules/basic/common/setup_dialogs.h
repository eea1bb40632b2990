// The setup dialogs of the basic modules: CAbsSetupDlg (absorbance: result type, entries of
// every window with their data, reference and calibration, the calibration run between two
// units), CRefSetupDlg (reflectance: the same without result type, formula Data /
// Reference) and CStdSetupDlg (standard: the framework's settings only, photon counting
// visible). Every edit is made on copies; OK takes them back (RunSetupDialog).
#pragma once

#include <string>
#include <vector>

#include "framework/dialogs/setup_dlg.h"
#include "modules/basic/common/app.h"

class QComboBox;

namespace orvex::basic {

// In every entry other than index, a data or reference source that names the same
// detector unit (id above 0) as data or reference becomes 0 ("NOT USED"). File sources
// (-1) and "NOT USED" stay: they name no unit another entry could be using.
void ClearUnitsInOtherEntries(std::vector<framework::CMeasUnit>& entries, int data, int reference, int index);

// The control ids of one dialog (absorbance or reflectance template).
struct SourceDialogIds {
  int entry, numerator, denominator, numeratorFile, denominatorFile;
};

class CAbsSetupDlg : public framework::CSovBaseSetupDlg,
                     public framework::CSetupEntryList<framework::CMeasUnit> {
 public:
  explicit CAbsSetupDlg(QWidget* parent = nullptr, bool reflectance = false);
  ~CAbsSetupDlg() override;

  BOOL OnInitDialog() override;
  void ShowFormula(int type);
  int FillEntryList(int type);
  void FillSourceLists();
  void ApplySourceSelection();
  void ApplySourceFile(int which, const std::string& path);
  // A file-open dialog for a spectrum (".bip" or ".txp"); FALSE on Cancel.
  BOOL BrowseSpectrumFile(std::string* path);

  // Handlers.
  void OnResultTypeChanged();
  void OnEntryChanged();
  void OnSourceChanged(bool numerator);
  void OnSourceFile(bool numerator);
  void OnUseCalibration();
  void OnCalibrationFile();
  void OnStartCalibration();

  QComboBox* Combo(int id) const;
  std::string FormulaText() const;  // prefix | numerator word | denominator word
  const SourceDialogIds& Ids() const { return ids_; }

  int m_nEntry = 0, m_nNumerator = 0, m_nDenominator = 0, m_nResultType = 0;
  int m_bUseCalibration = 0;
  std::string m_strCalibrationPath;

 protected:
  void DoDataExchange(bool save) override;

 private:
  bool dataOnNumerator() const { return m_nResultType != 2; }
  framework::CMeasUnit* current() { return EntryAt(m_nEntry); }
  void fillCombo(QComboBox* box, int source, const std::string& path);
  void enableCalibration();
  std::string word(int id) const;
  const bool reflectance_;
  const SourceDialogIds ids_;
};

class CRefSetupDlg : public CAbsSetupDlg {
 public:
  explicit CRefSetupDlg(QWidget* parent = nullptr) : CAbsSetupDlg(parent, true) {}
};

class CStdSetupDlg : public framework::CSovBaseSetupDlg {
 public:
  explicit CStdSetupDlg(QWidget* parent = nullptr) : CSovBaseSetupDlg(101, parent) {}
};

// The window's setup run (ShowSetupDialog): the dialog gets the control, a copy of the
// module settings, the result type, the entries of every window in window-list order and
// the device units; on OK they are taken back, the display mask follows the new result
// type, and the measurement buttons are updated. modal runs the dialog (tests accept it
// without showing); null: DoModal.
void RunSetupDialog(CBasicApp& app, CSovMesFrm& frame, QWidget* parent);
void RunSetupDialogWith(CBasicApp& app, CSovMesFrm& frame, QWidget* parent,
                        const std::function<int(framework::CSovBaseSetupDlg&)>& modal);

}  // namespace orvex::basic
