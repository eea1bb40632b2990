// The "Find" dialog of the setup dialog: up to three judge conditions, a name and a
// comment, saved to and loaded from judge files (".JDG").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/model.h"
#include "framework/dialogs/dialog_kit.h"
#include "framework/kit/number_edit.h"
#include "framework/numeric/judge.h"

namespace orvex::framework {

class CSovMesControl;

enum : int {
  IDD_JUDGE = 103,
  IDC_JUDGE_SAVEAS = 1100,
  IDC_JUDGE_LOAD = 1101,
  IDC_JUDGE_NAME = 1102,
  IDC_JUDGE_COMMENT = 1103,
};

// The ids of one condition's controls.
struct JudgeConditionIds {
  int enable, device, cursor1Label, cursor1, cursor1Unit, cursor2Label, cursor2, cursor2Unit, type, compare, value,
      unit, sign;
  int first, last;  // the range shown and enabled with the condition
};
extern const JudgeConditionIds kJudgeIds[3];

// The type list position of a stored "JudgeType" (-1 for 2 and types above 9), and back
// (-1 for a position outside the list).
int JudgeTypeToPosition(int type);
int JudgePositionToType(int position);

class CSovBaseJudgeDlg : public CSovDialog {
 public:
  explicit CSovBaseJudgeDlg(QWidget* parent = nullptr);
  ~CSovBaseJudgeDlg() override;

  virtual void SetMesControl(CSovMesControl* control) { control_ = control; }
  // Copies of the module's device units (position 0 is the placeholder; the lists show
  // the units from position 1 on).
  void SetDevUnits(const std::vector<const CDevUnit*>& units);
  // The four-cursor build's type list: the same nine entries stand for the two-range codes
  // 0, 1, 5 to 11 (ConvertTwoRangeJudgeItem). Set before the dialog is shown: the dialog's
  // copies are taken anew from its set.
  void SetFourCursors(bool on);
  bool FourCursors() const { return fourCursors_; }
  virtual void SetJudgeData(const CSovMesJudgeData* set);
  virtual void GetJudgeData(CSovMesJudgeData* set);
  virtual void UpdateControls();
  virtual void ShowControl(int id, BOOL show);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnSaveAs();
  void OnLoad();
  void OnEnable();
  void OnTypeChange(int condition);
  // Refills the device lists of the enabled conditions.
  void FillDeviceLists();

  const CSovMesJudgeData& JudgeData() const { return judge_; }
  CNumberEdit& ValueEdit(int condition) { return *values_[condition]; }

  // The dialog's copies.
  struct Condition {
    int enabled = 0, device = -1, type = -1, compare = 0, sign = 0;
    double cursor1 = 0, cursor2 = 0, value = 0;
  } m_cond[3];
  std::string m_strName, m_strComment;

 protected:
  void DoDataExchange(bool save) override;

 private:
  // The set from the dialog's copies; a condition without a type selected keeps the type
  // of base.
  void copiesToSet(CSovMesJudgeData* set, const CSovMesJudgeData& base) const;
  void applyUnitRule(int condition);
  // "Error!" (with the refused file and why, when a read was refused) and the system's text.
  void fileError(const std::string& refusal = {});

  // The list position of a stored type and back, by the build's map.
  int typeToPosition(int type) const;
  int positionToType(int position) const;

  CSovMesControl* control_ = nullptr;
  bool fourCursors_ = false;
  CSovMesJudgeData judge_;
  std::vector<std::unique_ptr<CDevUnit>> units_;
  CNumberEdit* values_[3] = {};
};

}  // namespace orvex::framework
