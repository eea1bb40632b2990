/*
 * Loads and saves the procedure list and the Delay/Shutter window's state as ini keys. Loading
 * takes the total count, tries the three default sections, then goes through as many user sections
 * as the count leaves, each read by ReadProcedure. Saving numbers the sections by position and
 * writes only the delay keys of the defaults, but the user procedures' other settings as well.
 * Readers and writers spell the key names separately, so a key renamed on one side alone falls
 * back to its default at the next load.
 */
#include "modules/flash/core/flash_ini.h"

#include <algorithm>

#include "framework/core/utility.h"
#include "platform/profile.h"

namespace orvex::flash {

using framework::ReadProfileBool;
using framework::ReadProfileDouble;
using framework::ReadProfileInteger;
using framework::ReadProfileString;
using framework::WriteProfileBool;
using framework::WriteProfileDouble;
using framework::WriteProfileInteger;
using framework::WriteProfileText;

namespace {
std::string key2(const char* prefix, const char* name) { return std::string(prefix) + "_" + name; }
// The number goes straight after the prefix: "Info", 1 and "UnitID" give "Info1_UnitID", while
// key2 gives "Delay_Start".
std::string keyN(const char* prefix, int n, const char* name) {
  return std::string(prefix) + std::to_string(n) + "_" + name;
}
std::string text(const std::string& ini, const std::string& section, const std::string& key, const char* def) {
  std::string v;
  ReadProfileString(section.c_str(), key.c_str(), def, v, ini);
  return v;
}
}  // namespace

BOOL IniSectionExists(const std::string& ini, const std::string& section) {
  for (const std::string& name : platform::profileSectionNames(ini))
    if (name == section) return 1;
  return 0;
}

BOOL ReadIniSectionNames(const std::string& ini, std::vector<std::string>& names) {
  names = platform::profileSectionNames(ini);
  return 1;
}

// The file keeps width and height, RECT keeps right and bottom: "10,20,300,200" becomes left 10,
// top 20, right 310, bottom 220. A default is given in RECT form and comes back as it is.
RECT ReadIniRect(const char* section, const char* key, const RECT* def, const std::string& ini) {
  RECT r = def ? *def : RECT{0, 0, 0, 0};
  platform::ProfileRect p;
  if (platform::profileRect(ini, section, key, p)) r = RECT{p.left, p.top, p.left + p.width, p.top + p.height};
  return r;
}

// The inverse of ReadIniRect: left 10 and right 310 are stored as width 300. A null rectangle
// writes nothing and gives 0.
BOOL WriteIniRect(const char* section, const char* key, const RECT* rect, const std::string& ini) {
  if (!rect) return 0;
  platform::ProfileRect p{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
  return platform::writeProfileRect(ini, section, key, p) ? 1 : 0;
}

// A missing section returns before p is touched, so the caller's procedure survives. Otherwise p
// is rebuilt, and a key absent from the section takes the fallback given on its own line here,
// which replaces what SetDefaults put there.
BOOL ReadProcedure(const std::string& ini, const std::string& section, CFlashProcedure& p) {
  if (!IniSectionExists(ini, section)) return 0;
  // The loops below take their counts from p as it stands after these two lines, not from the
  // file, so the reset has to come before them.
  p = CFlashProcedure{};
  p.SetDefaults();
  const char* s = section.c_str();
  p.strName = text(ini, section, "MeasName", "");
  p.bUserSetting = ReadProfileBool(s, "UserSetting", 0, ini);
  p.bUseShutter = ReadProfileBool(s, "UseShutter", 1, ini);
  p.strShutterName1 = text(ini, section, "ShutterName1", "Laser");
  p.strShutterName2 = text(ini, section, "ShutterName2", "Xe");
  p.nFunctionType = ReadProfileInteger(s, "FunctionType", 0, ini);
  // Stored as an integer, unlike UserSetting and UseShutter; WriteProcedure does the same, and
  // both must change together.
  p.bSpectrumJudge = ReadProfileInteger(s, "SpectrumJudge", 0, ini);
  CDelaySettings& d = p.delay;
  auto dk = [](const char* n) { return key2("Delay", n); };
  d.nCurrentIndex = ReadProfileInteger(s, dk("CurrentDelayIndex").c_str(), 0, ini);
  d.dCurrentDelay = ReadProfileDouble(s, dk("CurrentDelay").c_str(), 0.49, ini);
  d.dStart = ReadProfileDouble(s, dk("Start").c_str(), -10.0, ini);
  d.dEnd = ReadProfileDouble(s, dk("End").c_str(), 30.0, ini);
  d.dStep = ReadProfileDouble(s, dk("Step").c_str(), 1.0, ini);
  d.nStartUnit = ReadProfileInteger(s, dk("StartUnit").c_str(), 0, ini);
  d.nEndUnit = ReadProfileInteger(s, dk("EndUnit").c_str(), 0, ini);
  d.nStepUnit = ReadProfileInteger(s, dk("StepUnit").c_str(), 0, ini);
  d.nChannel = ReadProfileInteger(s, dk("Channel").c_str(), 0, ini);
  d.dGateWidth = ReadProfileDouble(s, dk("GateWidth").c_str(), 1.0, ini);
  d.nGateWidthUnit = ReadProfileInteger(s, dk("GateWidthUnit").c_str(), 0, ini);
  // The gate channel is kept under the key Delay_GateWidthChannel. It falls back to 1 and the
  // delay channel to 0, so a section with neither key keeps the two apart.
  d.nGateChannel = ReadProfileInteger(s, dk("GateWidthChannel").c_str(), 1, ini);
  d.bUseTimeTable = ReadProfileBool(s, dk("UseTimeTable").c_str(), 0, ini);
  d.strTimeTablePath = text(ini, section, dk("TimeTableFilePath"), "");
  d.nListUnit = ReadProfileInteger(s, dk("TimeTableUnit").c_str(), 0, ini);
  // Start is the fallback for time zero, so it must be read first: a section with neither key
  // gives -10 for both.
  d.dTimeZero = ReadProfileDouble(s, dk("TimeZero").c_str(), d.dStart, ini);
  for (size_t i = 0; i < p.steps.size(); ++i) {
    CFlashStep& st = p.steps[i];
    const int n = static_cast<int>(i) + 1;
    auto k = [n](const char* name) { return keyN("Info", n, name); };
    st.nUnit = ReadProfileInteger(s, k("UnitID").c_str(), 0, ini);
    st.strFilePath = text(ini, section, k("FilePath"), "");
    st.strDataName = text(ini, section, k("DataName"), "");
    // An absent step flag counts as set, so a cleared flag has to be written out, as
    // WriteProcedure does.
    st.bMeasFlag = ReadProfileBool(s, k("MeasFlag").c_str(), 1, ini);
    st.bPauseFlag = ReadProfileBool(s, k("PauseFlag").c_str(), 1, ini);
    st.bJudgeFlag = ReadProfileBool(s, k("JudgeFlag").c_str(), 1, ini);
    st.bPauseShutter1 = ReadProfileBool(s, k("PauseShutter1").c_str(), 1, ini);
    st.bPauseShutter2 = ReadProfileBool(s, k("PauseShutter2").c_str(), 1, ini);
    st.bMeasShutter1 = ReadProfileBool(s, k("MeasShutter1").c_str(), 1, ini);
    st.bMeasShutter2 = ReadProfileBool(s, k("MeasShutter2").c_str(), 1, ini);
    CSpectrumJudgeCond& j = st.judge;
    j.nAutoJudge = ReadProfileInteger(s, k("AutoJudge").c_str(), 0, ini);
    j.dCursor1 = ReadProfileDouble(s, k("Cursor1").c_str(), 300.0, ini);
    j.dCursor2 = ReadProfileDouble(s, k("Cursor2").c_str(), 300.0, ini);
    j.nOperator1 = ReadProfileInteger(s, k("Operator1").c_str(), 0, ini);
    j.nOperator2 = ReadProfileInteger(s, k("Operator2").c_str(), 1, ini);
    j.dValue1 = ReadProfileDouble(s, k("Value1").c_str(), 20000.0, ini);
    j.dValue2 = ReadProfileDouble(s, k("Value2").c_str(), 30000.0, ini);
    j.nJudgeType = ReadProfileInteger(s, k("JudgeType").c_str(), 0, ini);
  }
  for (size_t i = 0; i < p.operands.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    p.operands[i].nIndex = ReadProfileInteger(s, keyN("Func", n, "Index").c_str(), 0, ini);
    p.operands[i].strFilePath = text(ini, section, keyN("Func", n, "FilePath"), "");
  }
  for (size_t i = 0; i < p.operators.size(); ++i)
    p.operators[i] = ReadProfileInteger(s, keyN("Ope", static_cast<int>(i) + 1, "Index").c_str(), 0, ini);
  return 1;
}

// Kept apart from WriteProcedure because the default procedures have only these keys written back.
// WriteProcedure leaves them out, so a user procedure needs both calls. Names and kinds of value
// match the delay part of ReadProcedure; a new delay setting has to be added in both places.
BOOL WriteDelayKeys(const std::string& ini, const CFlashProcedure& p, const std::string& section) {
  const char* s = section.c_str();
  const CDelaySettings& d = p.delay;
  auto dk = [](const char* n) { return key2("Delay", n); };
  WriteProfileInteger(s, dk("CurrentDelayIndex").c_str(), d.nCurrentIndex, ini);
  WriteProfileDouble(s, dk("CurrentDelay").c_str(), d.dCurrentDelay, ini);
  WriteProfileDouble(s, dk("Start").c_str(), d.dStart, ini);
  WriteProfileDouble(s, dk("End").c_str(), d.dEnd, ini);
  WriteProfileDouble(s, dk("Step").c_str(), d.dStep, ini);
  WriteProfileInteger(s, dk("StartUnit").c_str(), d.nStartUnit, ini);
  WriteProfileInteger(s, dk("EndUnit").c_str(), d.nEndUnit, ini);
  WriteProfileInteger(s, dk("StepUnit").c_str(), d.nStepUnit, ini);
  WriteProfileInteger(s, dk("Channel").c_str(), d.nChannel, ini);
  WriteProfileDouble(s, dk("GateWidth").c_str(), d.dGateWidth, ini);
  WriteProfileInteger(s, dk("GateWidthUnit").c_str(), d.nGateWidthUnit, ini);
  WriteProfileInteger(s, dk("GateWidthChannel").c_str(), d.nGateChannel, ini);
  WriteProfileBool(s, dk("UseTimeTable").c_str(), d.bUseTimeTable, ini);
  WriteProfileText(s, dk("TimeTableFilePath").c_str(), d.strTimeTablePath, ini);
  WriteProfileInteger(s, dk("TimeTableUnit").c_str(), d.nListUnit, ini);
  WriteProfileDouble(s, dk("TimeZero").c_str(), d.dTimeZero, ini);
  return 1;
}

// Leaves out the delay keys, which WriteDelayKeys adds to the same section. bDefault is not stored
// either, since ReadFlashSettings sets it from the kind of section.
BOOL WriteProcedure(const std::string& ini, const CFlashProcedure& p, const std::string& section) {
  const char* s = section.c_str();
  WriteProfileText(s, "MeasName", p.strName, ini);
  WriteProfileBool(s, "UserSetting", p.bUserSetting, ini);
  WriteProfileBool(s, "UseShutter", p.bUseShutter, ini);
  WriteProfileText(s, "ShutterName1", p.strShutterName1, ini);
  WriteProfileText(s, "ShutterName2", p.strShutterName2, ini);
  WriteProfileInteger(s, "FunctionType", p.nFunctionType, ini);
  WriteProfileInteger(s, "SpectrumJudge", p.bSpectrumJudge, ini);
  for (size_t i = 0; i < p.steps.size(); ++i) {
    const CFlashStep& st = p.steps[i];
    const int n = static_cast<int>(i) + 1;
    auto k = [n](const char* name) { return keyN("Info", n, name); };
    WriteProfileInteger(s, k("UnitID").c_str(), st.nUnit, ini);
    WriteProfileText(s, k("FilePath").c_str(), st.strFilePath, ini);
    WriteProfileInteger(s, k("MemoryID").c_str(), st.nMemoryID, ini);
    WriteProfileInteger(s, k("MemoryType").c_str(), static_cast<int>(st.wKind), ini);
    WriteProfileText(s, k("DataName").c_str(), st.strDataName, ini);
    WriteProfileBool(s, k("MeasFlag").c_str(), st.bMeasFlag, ini);
    WriteProfileBool(s, k("PauseFlag").c_str(), st.bPauseFlag, ini);
    WriteProfileBool(s, k("JudgeFlag").c_str(), st.bJudgeFlag, ini);
    WriteProfileBool(s, k("PauseShutter1").c_str(), st.bPauseShutter1, ini);
    WriteProfileBool(s, k("PauseShutter2").c_str(), st.bPauseShutter2, ini);
    WriteProfileBool(s, k("MeasShutter1").c_str(), st.bMeasShutter1, ini);
    WriteProfileBool(s, k("MeasShutter2").c_str(), st.bMeasShutter2, ini);
    const CSpectrumJudgeCond& j = st.judge;
    WriteProfileInteger(s, k("AutoJudge").c_str(), j.nAutoJudge, ini);
    WriteProfileDouble(s, k("Cursor1").c_str(), j.dCursor1, ini);
    WriteProfileDouble(s, k("Cursor2").c_str(), j.dCursor2, ini);
    WriteProfileInteger(s, k("Operator1").c_str(), j.nOperator1, ini);
    WriteProfileInteger(s, k("Operator2").c_str(), j.nOperator2, ini);
    WriteProfileDouble(s, k("Value1").c_str(), j.dValue1, ini);
    WriteProfileDouble(s, k("Value2").c_str(), j.dValue2, ini);
    WriteProfileInteger(s, k("JudgeType").c_str(), j.nJudgeType, ini);
  }
  // Operands and operators are numbered from 1, as in ReadProcedure: operands[0] goes to
  // Func1_Index and operators[0] to Ope1_Index.
  for (size_t i = 0; i < p.operands.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    WriteProfileInteger(s, keyN("Func", n, "Index").c_str(), p.operands[i].nIndex, ini);
    WriteProfileText(s, keyN("Func", n, "FilePath").c_str(), p.operands[i].strFilePath, ini);
  }
  for (size_t i = 0; i < p.operators.size(); ++i)
    WriteProfileInteger(s, keyN("Ope", static_cast<int>(i) + 1, "Index").c_str(), p.operators[i], ini);
  return 1;
}

void ReadFlashSettings(const std::string& ini, CFlashSettingParam& settings, CFlashIniState& state) {
  const int count = ReadProfileInteger("Measurement List", "Count", 0, ini);
  settings.nSelect = ReadProfileInteger("Measurement List", "Select", 0, ini);
  // Without this a second load would add to the old list, and the old entries would be taken off
  // the user count below.
  settings.procedures.clear();
  // One read of the section names (the whole list) serves every look-up.
  std::vector<std::string> names;
  ReadIniSectionNames(ini, names);
  auto exists = [&](const std::string& s) { return std::find(names.begin(), names.end(), s) != names.end(); };
  for (int n = 1; n <= 3; ++n) {
    const std::string section = "Default Meas" + std::to_string(n);
    CFlashProcedure p;
    if (!exists(section) || !ReadProcedure(ini, section, p)) continue;
    p.bDefault = 1;
    settings.AddProcedure(&p);
  }
  // Count covers both kinds, so the defaults just loaded are taken off: a count of 5 with three
  // defaults leaves Meas1 and Meas2. A count of 2 gives -1 and the loop reads nothing. An absent
  // Meas section uses up its number and is not replaced by a later one.
  const int users = count - static_cast<int>(settings.procedures.size());
  for (int n = 1; n <= users; ++n) {
    const std::string section = "Meas" + std::to_string(n);
    CFlashProcedure p;
    if (!exists(section) || !ReadProcedure(ini, section, p)) continue;
    p.bDefault = 0;
    settings.AddProcedure(&p);
  }
  state.delayDialog = ReadIniRect("Main", "DelayDialog", nullptr, ini);
  state.bOpenDelayDialog = ReadProfileBool("Main", "OpenDelayDialog", 0, ini);
}

// User sections are numbered by position, so after a user procedure is removed the later ones move
// down a section. Sections left over at the end are not deleted here; Count has gone down too, and
// loading stops before them.
void WriteFlashSettings(const std::string& ini, CFlashSettingParam& settings, const CFlashIniState& state) {
  // Created before the first write and flushed after the last; a new key belongs between the two.
  platform::ProfileWriteBatch batch(ini);
  WriteProfileInteger("Measurement List", "Count", static_cast<int>(settings.procedures.size()), ini);
  WriteProfileInteger("Measurement List", "Select", settings.nSelect, ini);
  const int defaults = settings.CountDefaults();
  // Only the delay keys are written: names, steps and shutters of a default section stay as the
  // file has them.
  for (int n = 1; n <= defaults; ++n)
    if (CFlashProcedure* p = settings.GetDefaultAt(n - 1)) WriteDelayKeys(ini, *p, "Default Meas" + std::to_string(n));
  const int users = static_cast<int>(settings.procedures.size()) - defaults;
  for (int n = 1; n <= users; ++n)
    if (CFlashProcedure* p = settings.GetUserAt(n - 1)) {
      const std::string section = "Meas" + std::to_string(n);
      WriteProcedure(ini, *p, section);
      WriteDelayKeys(ini, *p, section);
    }
  WriteIniRect("Main", "DelayDialog", &state.delayDialog, ini);
  WriteProfileBool("Main", "OpenDelayDialog", state.bOpenDelayDialog, ini);
  batch.flush();
}

}  // namespace orvex::flash
