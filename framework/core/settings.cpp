// The framework's ini keys: section Main, the three judge sections and every control's
// section and bar state.
#include "framework/core/sovbaseapp.h"
#include "framework/core/utility.h"
#include "platform/cnumber.h"

namespace orvex::framework {
namespace {
constexpr const char* kMain = "Main";
// The number is the 1-based condition number: 2 gives "Judgement_2".
std::string judgeSection(int n) { return platform::strformatC("%s_%d", "Judgement", n); }
}  // namespace

// Each value is read with its current content as the default, so what the settings object held
// before the call is the fallback for a key that is absent.
int CSovBaseApp::ReadSettings() {
  // Without a settings object there is nothing to fill, and that still counts as success.
  if (!module_ || !module_->pSetting) return 1;
  CSovMesSettingParam& s = *module_->pSetting;
  const std::string& ini = iniPath_;
  s.bNextClear = ReadProfileBool(kMain, "NextClear", s.bNextClear, ini);
  s.bAutoSave = ReadProfileBool(kMain, "AutoSave", s.bAutoSave, ini);
  // Default and target are the same string here, so the default must stay readable until the
  // result is stored.
  ReadProfileString(kMain, "SaveDirectory", s.strSaveDirectory.c_str(), s.strSaveDirectory, ini);
  s.bJudgement = ReadProfileBool(kMain, "Judgement", s.bJudgement, ini);
  ReadProfileString(kMain, "JudgeFile", s.judge.strName.c_str(), s.judge.strName, ini);
  ReadProfileString(kMain, "JudgeComment", s.judge.strComment.c_str(), s.judge.strComment, ini);
  s.bPhotonCounting = ReadProfileBool(kMain, "PhotonCounting", s.bPhotonCounting, ini);
  s.dThreshold = ReadProfileDouble(kMain, "Threshold", s.dThreshold, ini);
  s.bCallBeep = ReadProfileBool(kMain, "CallBeep", s.bCallBeep, ini);
  s.nSampleNo = ReadProfileInteger(kMain, "SampleNo", s.nSampleNo, ini);
  s.dEquivalent = ReadProfileDouble(kMain, "Equivalent", s.dEquivalent, ini);
  // Sections count from 1 and the array from 0: section "Judgement_1" fills conditions[0].
  for (int n = 1; n <= CSovMesJudgeData::kMaxConditions; ++n) {
    std::string sec = judgeSection(n);
    CSovMesJudgeCondition& c = s.judge.conditions[n - 1];
    // The key's spelling is part of the file format and the same in WriteSettings. Changing it in
    // one place would cut the reader off from the stored value.
    c.nEnabled = ReadProfileBool(sec.c_str(), "JudgeEnabale", c.nEnabled, ini);
    c.nDevice = ReadProfileInteger(sec.c_str(), "JudgeDevice", c.nDevice, ini);
    c.dCursor1 = ReadProfileDouble(sec.c_str(), "JudgeCursor1", c.dCursor1, ini);
    c.dCursor2 = ReadProfileDouble(sec.c_str(), "JudgeCursor2", c.dCursor2, ini);
    c.nType = ReadProfileInteger(sec.c_str(), "JudgeType", c.nType, ini);
    c.nCase = ReadProfileInteger(sec.c_str(), "JudgeCase", c.nCase, ini);
    c.dValue = ReadProfileDouble(sec.c_str(), "JudgeValue", c.dValue, ini);
    c.nSign = ReadProfileInteger(sec.c_str(), "JudgeSign", c.nSign, ini);
  }
  // This has to follow the reading of SampleNo, whose value it overrides: with NextClear set, a
  // stored 17 becomes 0.
  if (s.bNextClear) s.nSampleNo = 0;
  return 1;
}

// Writes the same sections and keys that ReadSettings reads. A key added to one method has to be
// added to the other, or the value is lost between runs.
int CSovBaseApp::WriteSettings() {
  if (!module_ || !module_->pSetting) return 1;
  const CSovMesSettingParam& s = *module_->pSetting;
  const std::string& ini = iniPath_;
  WriteProfileBool(kMain, "NextClear", s.bNextClear, ini);
  WriteProfileBool(kMain, "AutoSave", s.bAutoSave, ini);
  WriteProfileText(kMain, "SaveDirectory", s.strSaveDirectory, ini);
  WriteProfileBool(kMain, "Judgement", s.bJudgement, ini);
  WriteProfileText(kMain, "JudgeFile", s.judge.strName, ini);
  WriteProfileText(kMain, "JudgeComment", s.judge.strComment, ini);
  WriteProfileBool(kMain, "PhotonCounting", s.bPhotonCounting, ini);
  WriteProfileDouble(kMain, "Threshold", s.dThreshold, ini);
  WriteProfileBool(kMain, "CallBeep", s.bCallBeep, ini);
  WriteProfileInteger(kMain, "SampleNo", s.nSampleNo, ini);
  WriteProfileDouble(kMain, "Equivalent", s.dEquivalent, ini);
  for (int n = 1; n <= CSovMesJudgeData::kMaxConditions; ++n) {
    std::string sec = judgeSection(n);
    const CSovMesJudgeCondition& c = s.judge.conditions[n - 1];
    WriteProfileBool(sec.c_str(), "JudgeEnabale", c.nEnabled, ini);
    WriteProfileInteger(sec.c_str(), "JudgeDevice", c.nDevice, ini);
    WriteProfileDouble(sec.c_str(), "JudgeCursor1", c.dCursor1, ini);
    WriteProfileDouble(sec.c_str(), "JudgeCursor2", c.dCursor2, ini);
    WriteProfileInteger(sec.c_str(), "JudgeType", c.nType, ini);
    WriteProfileInteger(sec.c_str(), "JudgeCase", c.nCase, ini);
    WriteProfileDouble(sec.c_str(), "JudgeValue", c.dValue, ini);
    WriteProfileInteger(sec.c_str(), "JudgeSign", c.nSign, ini);
  }
  return 1;
}

// Works on the list that Controls() copies, so the lock on the controls isn't held while settings
// are written. The bar state is stored under the control's number: control 3 uses "TOOLBAR3". A
// control without a frame saves only its own settings.
int CSovBaseApp::SaveWindowStates() {
  for (CSovMesControl* c : Controls()) {
    c->SaveViewSettings();
    c->WriteSettings();
    if (c->pFrame) c->pFrame->SaveBarState(platform::strformatC("%s%d", "TOOLBAR", c->nNumber));
  }
  return 1;
}

}  // namespace orvex::framework
