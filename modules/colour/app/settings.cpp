/*
 * Moves the colour settings between their record and the ini file through one key table, so that
 * reading and writing agree on names, types and fields. keysOf builds the table anew for each
 * call, one KeyList per section, with pointers into the record it is given. ReadColourSettings
 * looks up the text of each key and readKey converts it into the field; WriteColourSettings turns
 * fields back into text with valueText and merges them into the section's existing lines. A field
 * added to the record needs one entry in keysOf to be both read and written.
 */
#include "modules/colour/app/settings.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "modules/colour/app/colour_strings.h"
#include "modules/colour/app/resource_ids.h"
#include "platform/cnumber.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace orvex::colour {
namespace {

// Names both the text form and the C++ type behind Key::field: I16 is an int16_t, I32, Bool and
// IntAsText are int32_t, Double is a double and Text a std::string. IntAsText is read as a decimal
// number and cut to its whole part, but written as a plain integer.
enum class Kind { I16, I32, Bool, Double, Text, IntAsText };

// One ini key and the field it feeds. For Double, Text and IntAsText a literal default
// (when hasDefault) replaces the field's value when the key is missing; the other kinds
// keep the field's value.
struct Key {
  const char* section;
  std::string name;
  Kind kind;
  // Untyped, so readKey and valueText cast it by kind alone; a kind that does not fit the field
  // would corrupt memory. The typed methods of KeyList keep the two in step.
  void* field;
  bool hasDefault = false;
  std::string def;
  // The key is read but never written. The writer treats its line in the file like a foreign one
  // and leaves it as it stands.
  bool readOnly = false;
};

// Counted in bytes, not characters.
constexpr size_t kTextLimit = 16383;

// Collects the keys of one section through chained calls, each taking a reference of the field's
// own type. The list keeps addresses only, so the record has to outlive it.
class KeyList {
 public:
  explicit KeyList(const char* section) : section_(section) {}
  KeyList& i16(const std::string& k, int16_t& f) { return add(k, Kind::I16, &f); }
  KeyList& i32(const std::string& k, int32_t& f) { return add(k, Kind::I32, &f); }
  KeyList& flag(const std::string& k, int32_t& f) { return add(k, Kind::Bool, &f); }
  KeyList& dbl(const std::string& k, double& f, const char* def) { return add(k, Kind::Double, &f, def); }
  KeyList& text(const std::string& k, std::string& f) { return add(k, Kind::Text, &f); }
  KeyList& text(const std::string& k, std::string& f, const std::string& def) { return add(k, Kind::Text, &f, def.c_str()); }
  KeyList& intAsText(const std::string& k, int32_t& f, const char* def) { return add(k, Kind::IntAsText, &f, def); }
  // Marks the key added last, so it has to follow that key directly in the chain; on an empty list
  // there is no key to mark.
  KeyList& readOnly() {
    keys_.back().readOnly = true;
    return *this;
  }
  std::vector<Key>& keys() { return keys_; }
  const char* section() const { return section_; }

 private:
  // A null def means no default, while an empty string is a default like any other. The text is
  // copied into the key, so callers may pass a temporary.
  KeyList& add(const std::string& k, Kind kind, void* f, const char* def = nullptr) {
    Key key{section_, k, kind, f, false, {}, false};
    if (def) {
      key.hasDefault = true;
      key.def = def;
    }
    keys_.push_back(std::move(key));
    return *this;
  }
  const char* section_;
  std::vector<Key> keys_;
};

// Changes ASCII letters only and ignores the locale, so the bytes of Japanese text pass through
// untouched and a key compares the same on every system.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string fmt(const char* f, int a, int b) { return platform::strformatC(f, a, b); }

// Every section of the profile with its keys in the tables' order.
std::vector<KeyList> keysOf(CChromixSettingParam& s, const ColourProfile& profile, bool forWriting) {
  // The lists point into s and are valid only while it lives. Order does not matter for reading,
  // which looks keys up by name; for writing it decides the order in which keys new to the file
  // are appended.
  std::vector<KeyList> out;
  KeyList main("Main");
  main.i16("ColorMeasType", s.ColorMeasType)
      .i32("DayLightType", s.DayLightType)
      .i32("LampType", s.LampType)
      .text("LampFile", s.LampFile)
      .text("LampReferFile", s.LampReferFile)
      .flag("UseDeltaColor", s.UseDeltaColor)
      .i32("RenderingType", s.RenderingType);
  if (profile.dazu) main.flag("ColorTableNew", s.ColorTableNew).flag("IntervalUnit", s.IntervalUnit);
  out.push_back(std::move(main));
  // Other profiles have the Main section alone: the fields below are neither read nor written for
  // them and keep the values in the record.
  if (!profile.dazu) return out;

  // Taken once, so Date and PrintDate get the same default even if midnight passes meanwhile.
  const std::string today = TodayText();
  KeyList dlg("DAZUDlg");
  dlg.text("ResourceName", s.ResourceName).readOnly().text("ResourceName2", s.ResourceName2).readOnly();
  for (int i = 0; i < 4; ++i) dlg.i32("DAZUSource" + std::to_string(i), s.DAZUSource[i]);
  for (int i = 0; i < 2; ++i) dlg.i32("StepUnit" + std::to_string(i), s.StepUnit[i]);
  for (int i = 0; i < 2; ++i) dlg.i32("StepMethod" + std::to_string(i), s.StepMethod[i]);
  // Index 2 has no key here, so that element keeps its value in the record and does not reach the
  // file.
  for (int i : {0, 1, 3}) dlg.i32("StartUnit" + std::to_string(i), s.StartUnit[i]);
  for (int i = 0; i < 4; ++i) dlg.i32("MonitorUnit" + std::to_string(i), s.MonitorUnit[i]);
  for (int i = 0; i < 2; ++i) dlg.i32("EndUnit" + std::to_string(i), s.EndUnit[i]);
  dlg.dbl("DeviceArea", s.DeviceArea, "1.0");
  for (int i = 0; i < 3; ++i) dlg.dbl("EndIv" + std::to_string(i), s.EndIv[i], "0");
  for (int i = 0; i < 4; ++i) dlg.dbl("IvMonitor" + std::to_string(i), s.IvMonitor[i], "0");
  for (int i = 0; i < 4; ++i) dlg.dbl("StartIv" + std::to_string(i), s.StartIv[i], "0");
  for (int i = 0; i < 3; ++i) dlg.dbl("StepInterval" + std::to_string(i), s.StepInterval[i], "0");
  dlg.dbl("ComplianceLimitCurrent", s.ComplianceLimitCurrent, "1.0")
      .dbl("ComplianceLimitVoltage", s.ComplianceLimitVoltage, "1.0")
      .i32("LogNum0", s.LogNum0)
      .i32("LogNum1", s.LogNum1)
      .dbl("LogNum2", s.LogNum2, "")
      .flag("Beep", s.Beep)
      .flag("InterLock", s.InterLock)
      .i32("MeasureDelay", s.MeasureDelay)
      .text("Temperature", s.Temperature)
      .dbl("CdCoeff", s.CdCoeff, "1.0")
      .i16("AngleType", s.AngleType)
      .i16("DegreeColor", s.DegreeColor)
      .flag("TimePattern", s.TimePattern)
      .flag("TimeOnoff", s.TimeOnoff)
      .i32("MeasureMenu", s.MeasureMenu)
      .dbl("LmCoeff", s.LmCoeff, "1.0")
      .dbl("InitialAngle", s.InitialAngle, "90");
  // The place in the table differs between the two directions without effect on reading; when
  // writing, it sets where a missing StageZero line is appended.
  if (!forWriting) dlg.dbl("StageZero", s.StageZero, "0");
  dlg.text("StageDevName", s.StageDevName)
      .text("PowerMeterNo", s.PowerMeterNo)
      .flag("DivByCos", s.DivByCos)
      .i32("RotationIvUnit", s.RotationIvUnit)
      .intAsText("LogNum", s.LogNum, "0")
      .dbl("SoftLimitCW", s.SoftLimitCW, "90")
      .dbl("SoftLimitCCW", s.SoftLimitCCW, "-90");
  // The writer puts StageZero after SoftLimitCCW.
  if (forWriting) dlg.dbl("StageZero", s.StageZero, "0");
  dlg.dbl("StartWL", s.StartWL, "360.0")
      .dbl("EndWL", s.EndWL, "830.0")
      .dbl("StartWLWatt", s.StartWLWatt, "360.0")
      .dbl("EndWLWatt", s.EndWLWatt, "830.0")
      .dbl("WattCoeff", s.WattCoeff, "")
      .dbl("WattCoeff2", s.WattCoeff2, "1.0")
      .i32("CalcExternalQE", s.CalcExternalQE)
      .flag("UseSourceMeter", s.UseSourceMeter)
      .flag("UseStageController", s.UseStageController)
      .flag("UsePowerMeter", s.UsePowerMeter)
      .flag("LambertianLumen", s.LambertianLumen)
      .i32("ModelNo", s.ModelNo)
      .i32("MesTotal", s.MesTotal)
      .text("PatternFile", s.PatternFile, "")
      .flag("Terminals", s.Terminals)
      .i32("SourceMeterType", s.SourceMeterType)
      .i32("DAZUViewLeftPos", s.DAZUViewLeftPos)
      .i32("DAZUViewTopPos", s.DAZUViewTopPos)
      .i32("DAZUViewWidthPos", s.DAZUViewWidthPos)
      .i32("DAZUViewHeightPos", s.DAZUViewHeightPos)
      .i32("DAZUDlgLeftPos", s.DAZUDlgLeftPos)
      .i32("DAZUDlgTopPos", s.DAZUDlgTopPos)
      .i32("DAZUDlgWidthPos", s.DAZUDlgWidthPos)
      .i32("DAZUDlgHeightPos", s.DAZUDlgHeightPos)
      .flag("4Wire", s.FourWire)
      .i32("LedType", s.LedType)
      .dbl("StandardCoeff", s.StandardCoeff, "1.0")
      .dbl("StandardCoeff2", s.StandardCoeff2, "1.0")
      .text("StandardCoeffName", s.StandardCoeffName, "None")
      .text("StandardFolderPath", s.StandardFolderPath, "C:\\Standard_LED\\")
      .text("StandardFolderPath2", s.StandardFolderPath2, "C:\\Standard_LED2\\")
      .text("LuminousTitle", s.LuminousTitle, LoadColourString(IDS_COL_LUMINOUS_TITLE))
      .text("EXTQETitle", s.EXTQETitle, LoadColourString(IDS_COL_EQE_TITLE))
      .text("AngleDistributeTitle", s.AngleDistributeTitle, LoadColourString(IDS_COL_ANGLE_TITLE))
      .text("LedModeTitle", s.LedModeTitle, LoadColourString(IDS_COL_LED_TITLE))
      .i32("StageControllerType", s.StageControllerType)
      .flag("PolarPlot360", s.PolarPlot360)
      .flag("MultiMeasure", s.MultiMeasure)
      .i32("MeasureTime", s.MeasureTime)
      .dbl("PulseIv", s.PulseIv, "0")
      .i32("PulseUnit", s.PulseUnit)
      .i32("StageAxis", s.StageAxis)
      .flag("SourceMeterFilter", s.SourceMeterFilter)
      .i32("SourceMeterPort", s.SourceMeterPort);
  out.push_back(std::move(dlg));

  KeyList pm("PowerMeter");
  // Key names need to be unique only within a section: MeasureDelay here feeds the double
  // SourceMeasureDelay, while the key of that name in DAZUDlg feeds an integer field.
  pm.i32("Display1", s.Display1)
      .i32("Display2", s.Display2)
      .i32("Display3", s.Display3)
      .i32("CurrentAdd", s.CurrentAdd)
      .i32("CurrentMeasure", s.CurrentMeasure)
      .i32("VoltageMeasure", s.VoltageMeasure)
      .i32("WattMeasure", s.WattMeasure)
      .i32("TempSetting", s.TempSetting)
      .i32("TempMeasure", s.TempMeasure)
      .i32("WaitTime", s.WaitTime)
      .i32("MeasureStart", s.MeasureStart)
      .i32("SourceMode", s.SourceMode)
      .dbl("SourceDelay", s.SourceDelay, "0")
      .dbl("MeasureDelay", s.SourceMeasureDelay, "0")
      .dbl("Period", s.Period, "0")
      .dbl("PulsWidth", s.PulsWidth, "0")
      .flag("MeasureOnOff", s.MeasureOnOff)
      .text("ManualCurrent", s.ManualCurrent, "0.0")
      .text("ManualVoltage", s.ManualVoltage, "0.0")
      .i32("ManualCurrentUnit", s.ManualCurrentUnit)
      .i32("ManualVoltageUnit", s.ManualVoltageUnit)
      .flag("DelayedStart", s.DelayedStart)
      .i32("IvMode", s.IvMode)
      .flag("Averaging", s.Averaging)
      .flag("AveragingMethod", s.AveragingMethod)
      .i32("Ep", s.Ep)
      .i32("Lin", s.Lin)
      .i32("Condition", s.Condition);
  // Key numbers start at 1 and indices at 0: Custom1 feeds Custom[0], and Custom1Name feeds
  // CustomName[0] with "Custom1" as its default.
  for (int i = 0; i < 5; ++i) pm.dbl("Custom" + std::to_string(i + 1), s.Custom[i], "1.0");
  for (int i = 0; i < 5; ++i)
    pm.text("Custom" + std::to_string(i + 1) + "Name", s.CustomName[i], "Custom" + std::to_string(i + 1));
  pm.text("Comment", s.Comment, "");
  out.push_back(std::move(pm));

  KeyList led("LEDGraph");
  // LEDGraph1 to LEDGraph22 feed indices 0 to 21.
  for (int i = 0; i < 22; ++i) led.i32("LEDGraph" + std::to_string(i + 1), s.LEDGraph[i]);
  led.flag("LEDGraphFixedX1", s.LEDGraphFixedX1)
      .flag("LEDGraphFixedY1", s.LEDGraphFixedY1)
      .flag("LEDGraphFixedX2", s.LEDGraphFixedX2)
      .flag("LEDGraphFixedY2", s.LEDGraphFixedY2)
      .dbl("LEDGraphMinX1", s.LEDGraphMinX1, "")
      .dbl("LEDGraphMaxX1", s.LEDGraphMaxX1, "")
      .dbl("LEDGraphMinY1", s.LEDGraphMinY1, "")
      .dbl("LEDGraphMaxY1", s.LEDGraphMaxY1, "")
      .dbl("LEDGraphMinX2", s.LEDGraphMinX2, "")
      .dbl("LEDGraphMaxX2", s.LEDGraphMaxX2, "")
      .dbl("LEDGraphMinY2", s.LEDGraphMinY2, "")
      .dbl("LEDGraphMaxY2", s.LEDGraphMaxY2, "")
      .flag("LEDPlotpairFixed", s.LEDPlotpairFixed);
  for (int i = 0; i < 4; ++i) {
    led.dbl("LEDGraphStandardX" + std::to_string(i + 1), s.LEDGraphStandardX[i], "");
    led.dbl("LEDGraphStandardY" + std::to_string(i + 1), s.LEDGraphStandardY[i], "");
  }
  led.flag("LEDPlotpairFixedX1", s.LEDPlotpairFixedX1)
      .flag("LEDPlotpairFixedY1", s.LEDPlotpairFixedY1)
      .dbl("LEDPlotpairMinX1", s.LEDPlotpairMinX1, "")
      .dbl("LEDPlotpairMinY1", s.LEDPlotpairMinY1, "")
      .dbl("LEDPlotpairMaxX1", s.LEDPlotpairMaxX1, "")
      .dbl("LEDPlotpairMaxY1", s.LEDPlotpairMaxY1, "")
      .flag("LEDPlotpairFixedX2", s.LEDPlotpairFixedX2)
      .flag("LEDPlotpairFixedY2", s.LEDPlotpairFixedY2)
      .dbl("LEDPlotpairMinX2", s.LEDPlotpairMinX2, "")
      .dbl("LEDPlotpairMinY2", s.LEDPlotpairMinY2, "")
      .dbl("LEDPlotpairMaxX2", s.LEDPlotpairMaxX2, "")
      .dbl("LEDPlotpairMaxY2", s.LEDPlotpairMaxY2, "");
  out.push_back(std::move(led));

  KeyList graph("DAZUGraph");
  for (int set = 0; set < 3; ++set)
    for (int g = 1; g <= 10; ++g) {
      // Three sets of ten graphs lie one after another. Set 1, graph 3 is index 1 * 10 + 3 - 1 =
      // 12 with the keys X103 and Y103; the last, set 2, graph 10, is index 29.
      auto& pair = s.GraphAxisPairs[static_cast<size_t>(set * 10 + g - 1)];
      graph.i32(fmt("X%d%02d", set, g), pair[0]);
      // The y key of graph 10 of set 0 has no leading zero.
      graph.i32(set == 0 && g == 10 ? std::string("Y10") : fmt("Y%d%02d", set, g), pair[1]);
    }
  graph.i32("EL1", s.EL1).i32("EL2", s.EL2).i32("EL3", s.EL3);
  // Eight flags per set, the four X axes before the four Y axes. FIXED1Y3 is index 1 * 8 + 1 * 4 +
  // 3 - 1 = 14, and the highest index is 23.
  for (int set = 0; set < 3; ++set)
    for (int y = 0; y < 2; ++y)
      for (int a = 1; a <= 4; ++a)
        graph.flag(platform::strformatC("FIXED%d%c%d", set, y ? 'Y' : 'X', a), s.ScaleFixed[static_cast<size_t>(set * 8 + y * 4 + a - 1)]);
  // The nesting gives the key order: all X minima of the three sets, all X maxima, then the same
  // for Y. The index formula is that of the FIXED flags, so one index means the same axis in
  // ScaleFixed, ScaleMin and ScaleMax.
  for (int y = 0; y < 2; ++y)
    for (int mx = 0; mx < 2; ++mx)
      for (int set = 0; set < 3; ++set)
        for (int a = 1; a <= 4; ++a) {
          auto& arr = mx ? s.ScaleMax : s.ScaleMin;
          graph.dbl(platform::strformatC("%s%d%c%d", mx ? "MAX" : "MIN", set, y ? 'Y' : 'X', a),
                    arr[static_cast<size_t>(set * 8 + y * 4 + a - 1)], "");
        }
  out.push_back(std::move(graph));

  KeyList abs("DAZUAbsorption");
  // Averaging is a number in this section; the key of the same name in PowerMeter is a flag with a
  // field of its own.
  abs.i32("ExposureTime", s.AbsorptionExposureTime).i32("Averaging", s.AbsorptionAveraging);
  out.push_back(std::move(abs));

  KeyList stage("MoveStage");
  stage.dbl("AngleLeft", s.AngleLeft, "0")
      .dbl("AngleRight", s.AngleRight, "80")
      .flag("LambertianCircle", s.LambertianCircle)
      .flag("View", s.View)
      .flag("Tile", s.Tile)
      .text("ProductNumber", s.ProductNumber, "")
      .text("ProductName", s.ProductName, "")
      .text("Date", s.Date, today)
      .text("Measurer", s.Measurer, "")
      .text("MeasurementPlace", s.MeasurementPlace, "")
      .text("Remarks", s.Remarks, "")
      .text("Title", s.Title, "測定データ")
      .i32("StandardItem", s.StandardItem);
  for (int i = 0; i < 8; ++i) {
    std::string n = std::to_string(i + 1);
    stage.flag("StandardChk" + n, s.StandardChk[i])
        .dbl("StandardBase" + n, s.StandardBase[i], "")
        .dbl("StandardRange" + n, s.StandardRange[i], "");
  }
  // The blank inside "Energizing Time" belongs to the key. The writer trims blanks only at the end
  // of a name, so the line is still recognised.
  stage.text("PrintDate", s.PrintDate, today)
      .dbl("Energizing Time", s.EnergizingTime, "")
      .i32("LtcExtQ", s.LtcExtQ)
      .i32("LtcW", s.LtcW)
      .i32("CalDialog", s.CalDialog)
      .text("AbsorptionRefFile", s.AbsorptionRefFile, "")
      .text("AbsorptionSampleFile", s.AbsorptionSampleFile, "")
      .flag("AbsorptionFile", s.AbsorptionFile);
  out.push_back(std::move(stage));
  return out;
}

// Converts one ini text into its field; value is null when the section lacks the key. An empty
// text counts as missing for I16 and I32, which then keep the field, but not for Bool and Text.
void readKey(const Key& k, const std::string* value) {
  switch (k.kind) {
    case Kind::I16:
      if (value && !value->empty())
        *static_cast<int16_t*>(k.field) = platform::clampToField<int16_t>(platform::profileTextToInt(*value));
      break;
    case Kind::I32:
      if (value && !value->empty()) *static_cast<int32_t*>(k.field) = platform::profileTextToInt(*value);
      break;
    case Kind::Bool: {
      int32_t& f = *static_cast<int32_t*>(k.field);
      // A missing key goes through the same comparison as a present one, so the field keeps its
      // meaning but becomes exactly 0 or 1: a 5 turns into "TRUE" and then 1. Any text other than
      // TRUE, in whatever case, gives 0, and so do "1" and an empty value.
      std::string text = value ? *value : std::string(f ? "TRUE" : "FALSE");
      f = platform::equalsNoCase(text, "TRUE") ? 1 : 0;
      break;
    }
    case Kind::Double: {
      // A value that is not a finite number is no value: the key's default stands.
      double& f = *static_cast<double*>(k.field);
      if (!value || !platform::profileTextToDouble(*value, f)) f = platform::parseDoubleC(k.def.c_str());
      break;
    }
    case Kind::Text: {
      std::string& f = *static_cast<std::string*>(k.field);
      // An empty value in the file is a value and clears the field; only a missing key brings the
      // default or, without one, the present text.
      std::string text = value ? *value : (k.hasDefault ? k.def : f);
      // Applies to the default and to a kept field as well as to text from the file.
      if (text.size() > kTextLimit) text.resize(kTextLimit);
      f = std::move(text);
      break;
    }
    case Kind::IntAsText: {
      double v = 0.0;
      if (!value || !platform::profileTextToDouble(*value, v)) v = platform::parseDoubleC(k.def.c_str());
      // Whole part, held at the limits of the field.
      *static_cast<int32_t*>(k.field) = static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
      break;
    }
  }
}

// The counterpart of readKey: what it returns is the text after the equals sign, in a form readKey
// accepts for the same kind.
std::string valueText(const Key& k) {
  switch (k.kind) {
    case Kind::I16: return platform::strformatC("%d", *static_cast<const int16_t*>(k.field));
    case Kind::I32:
    case Kind::IntAsText: return platform::strformatC("%d", *static_cast<const int32_t*>(k.field));
    case Kind::Bool: return *static_cast<const int32_t*>(k.field) ? "TRUE" : "FALSE";
    // %g keeps six significant digits, so 1234.5678 is stored as 1234.57 and read back as that.
    case Kind::Double: return platform::strformatC("%g", *static_cast<const double*>(k.field));
    case Kind::Text: return *static_cast<const std::string*>(k.field);
  }
  return {};
}

// Lets callers join a file name directly to the path. A path that already ends in a backslash is
// left alone, so repeated calls add nothing; an empty one becomes a single backslash.
void appendBackslash(std::string& path) {
  if (path.empty() || path.back() != '\\') path += '\\';
}

}  // namespace

std::string TodayText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return "0/00/00";
  // tm_year counts from 1900 and tm_mon from 0: 116, 3 and 6 give "2016/04/06".
  return platform::strformatC("%d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Gives the text fields their starting values. Temperature is taken for the active profile, so
// SetActiveColourProfile has to come before the first record is made; otherwise Chromix's profile
// is used.
CChromixSettingParam::CChromixSettingParam() {
  Temperature = ColourStringById(ActiveColourProfile(), IDS_COL_TEMPERATURE);
  LuminousTitle = LoadColourString(IDS_COL_LUMINOUS_TITLE);
  EXTQETitle = LoadColourString(IDS_COL_EQE_TITLE);
  AngleDistributeTitle = LoadColourString(IDS_COL_ANGLE_TITLE);
  LedModeTitle = LoadColourString(IDS_COL_LED_TITLE);
  Date = PrintDate = TodayText();
  Title = "測定データ";
}

// Puts a default base record over the base part; no colour field is assigned here.
void CChromixSettingParam::Reset() { CSovMesSettingParam::Copy(CSovMesSettingParam()); }

// Fills s section by section. Fields whose keys are missing and have no default keep what s held
// before, so the record passed in supplies those values.
void ReadColourSettings(CChromixSettingParam& s, const std::string& ini, const ColourProfile& profile) {
  for (KeyList& list : keysOf(s, profile, false)) {
    // One read of the section; the first of duplicate keys wins.
    std::map<std::string, std::string> values;
    // Names are lowered here and at the lookup, so the case of a key in the file does not matter;
    // emplace does not overwrite, which keeps the first of two equal names.
    for (auto& [k, v] : platform::profileSectionPairs(ini, list.section())) values.emplace(lower(k), v);
    for (const Key& k : list.keys()) {
      auto it = values.find(lower(k.name));
      readKey(k, it == values.end() ? nullptr : &it->second);
    }
  }
  // Done after reading, since a folder typed into the file may lack the closing backslash. Only
  // DAZU profiles read these paths.
  if (profile.dazu) {
    appendBackslash(s.StandardFolderPath);
    appendBackslash(s.StandardFolderPath2);
  }
}

// Rewrites each section of the profile while keeping lines it does not know. Keys already there
// stay in their place with a new value and the table's spelling; the others are appended.
void WriteColourSettings(const CChromixSettingParam& cs, const std::string& ini, const ColourProfile& profile) {
  auto& s = const_cast<CChromixSettingParam&>(cs);  // the key table only reads here
  for (KeyList& list : keysOf(s, profile, true)) {
    // Points at the keys inside list, which must not grow while these pointers are in use.
    std::map<std::string, const Key*> ours;
    std::vector<const Key*> order;
    for (const Key& k : list.keys())
      if (!k.readOnly) {
        ours.emplace(lower(k.name), &k);
        order.push_back(&k);
      }
    // The section's other lines stay; each of our keys replaces its first line.
    std::vector<std::string> lines;
    std::map<std::string, bool> written;
    for (const std::string& line : platform::profileSectionLines(ini, list.section())) {
      // Only the first equals sign separates, so a value may contain more of them. A line without
      // one gets an empty key, matches nothing and is kept as it is.
      size_t eq = line.find('=');
      std::string key = eq == std::string::npos ? std::string() : lower(line.substr(0, eq));
      while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
      auto it = ours.find(key);
      // A repeated line of one of our keys meets neither branch and is dropped: two Beep lines
      // become one, at the place of the first. That is also the line the reader would have used.
      if (it != ours.end() && !written[key]) {
        lines.push_back(it->second->name + "=" + valueText(*it->second));
        written[key] = true;
      } else if (it == ours.end()) {
        lines.push_back(line);
      }
    }
    // Keys the section did not hold yet follow at its end, in table order.
    for (const Key* k : order)
      if (!written[lower(k->name)]) lines.push_back(k->name + "=" + valueText(*k));
    platform::writeProfileSection(ini, list.section(), lines);
  }
}

}  // namespace orvex::colour
