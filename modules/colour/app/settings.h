// The settings record of the colour module and its DAZU extension, and the module ini
// that stores it: section [Main] (the colour keys beside the framework's), and for the
// DAZU extension [DAZUDlg], [PowerMeter], [LEDGraph], [DAZUGraph], [DAZUAbsorption] and
// [MoveStage]. Chromix reads and writes the first seven [Main] keys alone.
//
// Formats: integers "%d" (read with the record's value as default), BOOL "TRUE"/"FALSE"
// (1 exactly when the text is "TRUE" in any case), doubles "%g" (read as text with the
// key's literal default, its leading number counting), texts as they stand (16383
// characters at most). Each section is read once and written once per call: its other
// lines stay as they were.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/model.h"
#include "modules/colour/app/profile.h"

namespace orvex::colour {

class CChromixSettingParam : public framework::CSovMesSettingParam {
 public:
  CChromixSettingParam();
  // The framework's part alone returns to its defaults; the colour fields keep theirs.
  void Reset() override;

  // 1-3: the colour fields.
  int16_t ColorMeasType = 1;
  int32_t LampType = 2;
  std::string LampFile, LampReferFile;
  std::vector<double> LampSpectrum;       // 95 values, 360-830 nm at 5 nm, or empty
  std::vector<double> LampReferSpectrum;  // the colour-difference standard: 95 values or empty
  int32_t UseDeltaColor = 0, RenderingType = 1, DayLightType = 1;
  int32_t ColorTableNew = 0, IntervalUnit = 0;

  // 4-43: the DAZU extension.
  std::string ResourceName = "ASRL1::INSTR", ResourceName2 = "2";
  std::array<int32_t, 4> DAZUSource{};
  std::array<int32_t, 2> StepUnit{}, StepMethod{}, EndUnit{};
  std::array<int32_t, 4> StartUnit{};  // 0, 1 and 3 stored
  std::array<int32_t, 4> MonitorUnit{};
  double DeviceArea = 1.0;
  std::array<double, 3> EndIv{}, StepInterval{};
  std::array<double, 4> IvMonitor{}, StartIv{};
  double LogNum2 = 0.0, ComplianceLimitCurrent = 1.0, ComplianceLimitVoltage = 1.0;
  int32_t LogNum0 = 0, LogNum1 = 0;
  int32_t Beep = 0, InterLock = 0, MeasureDelay = 0;
  std::string Temperature;
  double CdCoeff = 0.0;
  int16_t AngleType = 2, DegreeColor = 0;
  std::array<std::array<int32_t, 2>, 30> GraphAxisPairs{};  // three sets of ten graphs: x, y
  int32_t EL1 = 0, EL2 = 0, EL3 = 0;
  int32_t TimePattern = 0, TimeOnoff = 0;
  int32_t LuminousModeEnabled = 0, EQEModeEnabled = 0, AngularModeEnabled = 0, LEDModeEnabled = 0;
  int32_t MeasureMenu = 0;
  double LmCoeff = 0.0, InitialAngle = 90.0;
  std::string StageDevName = "DEV7", PowerMeterNo = "1";
  int32_t DivByCos = 0, RotationIvUnit = 0, LogNum = 0;
  double SoftLimitCW = 90.0, SoftLimitCCW = -90.0, StageZero = 0.0;
  double StartWL = 300.0, EndWL = 800.0, StartWLWatt = 300.0, EndWLWatt = 800.0;
  double WattCoeff = 0.0, WattCoeff2 = 2e-08;
  int32_t CalcExternalQE = 1, UseSourceMeter = 1, UseStageController = 1, UsePowerMeter = 1, LambertianLumen = 0;
  int32_t AbsorptionExposureTime = 200, AbsorptionAveraging = 10, AbsorptionState = 0;
  double AngleLeft = 0.0, AngleRight = 80.0;
  int32_t ModelNo = 0, MesTotal = 0;
  std::string PatternFile;
  int32_t Terminals = 0;
  int32_t DAZUViewLeftPos = -1, DAZUViewTopPos = -1, DAZUViewWidthPos = -1, DAZUViewHeightPos = -1;
  int32_t DAZUDlgLeftPos = -1, DAZUDlgTopPos = -1, DAZUDlgWidthPos = -1, DAZUDlgHeightPos = -1;
  int32_t StageControllerType = 0;
  std::array<int32_t, 24> ScaleFixed{};  // set 0-2, x then y, axis 1-4
  std::array<double, 24> ScaleMin{}, ScaleMax{};
  int32_t FourWire = 0;
  int32_t Display1 = 0, Display2 = 1, Display3 = 2, CurrentAdd = 0, CurrentMeasure = 0, VoltageMeasure = 0,
          WattMeasure = 0, TempSetting = 0, TempMeasure = 0, WaitTime = 0, MeasureStart = 0;
  int32_t LedType = 0;
  double StandardCoeff = 1.0;
  std::string StandardCoeffName = "None";
  double StandardCoeff2 = 1.0;
  std::string ManualCurrent = "0.0", ManualVoltage = "0.0";
  int32_t ManualCurrentUnit = 0, ManualVoltageUnit = 0, DelayedStart = 0, IvMode = 0, Averaging = 0,
          AveragingMethod = 0, Ep = 0, Lin = 0, Condition = 0;
  std::array<double, 5> Custom{};
  std::array<std::string, 5> CustomName{"Custom1", "Custom2", "Custom3", "Custom4", "Custom5"};
  std::array<int32_t, 22> LEDGraph{};
  std::string Comment;
  int32_t LEDGraphFixedX1 = 0, LEDGraphFixedY1 = 0, LEDGraphFixedX2 = 0, LEDGraphFixedY2 = 0;
  double LEDGraphMinX1 = 0, LEDGraphMaxX1 = 0, LEDGraphMinY1 = 0, LEDGraphMaxY1 = 0, LEDGraphMinX2 = 0,
         LEDGraphMaxX2 = 0, LEDGraphMinY2 = 0, LEDGraphMaxY2 = 0;
  std::string StandardFolderPath = "C:\\Standard_LED\\", StandardFolderPath2 = "C:\\Standard_LED2\\";
  std::string LuminousTitle, EXTQETitle, AngleDistributeTitle, LedModeTitle;
  int32_t PolarPlot360 = 0, MultiMeasure = 0, MeasureTime = 1;
  std::array<double, 4> LEDGraphStandardX{}, LEDGraphStandardY{};
  int32_t LEDPlotpairFixed = 0, LEDPlotpairFixedX1 = 0, LEDPlotpairFixedX2 = 0, LEDPlotpairFixedY1 = 0,
          LEDPlotpairFixedY2 = 0;
  double LEDPlotpairMinX1 = 0, LEDPlotpairMinX2 = 0, LEDPlotpairMaxX1 = 0, LEDPlotpairMaxX2 = 0,
         LEDPlotpairMinY1 = 0, LEDPlotpairMinY2 = 0, LEDPlotpairMaxY1 = 0, LEDPlotpairMaxY2 = 0;
  int32_t LambertianCircle = 1, View = 0, Tile = 0;
  std::string Date, MeasurementPlace, Measurer, ProductName, ProductNumber, Remarks, Title;
  int32_t StandardItem = 0;
  std::array<double, 8> StandardBase{}, StandardRange{};
  std::array<int32_t, 8> StandardChk{};
  std::string PrintDate;
  double EnergizingTime = 0.0;
  int32_t SourceMeterType = 0, SourceMode = 0;
  double SourceDelay = 1e-06, SourceMeasureDelay = 1e-06, Period = 0.0, PulsWidth = 0.0;
  int32_t MeasureOnOff = 0;
  double PulseIv = 0.0;
  int32_t PulseUnit = 0, StageAxis = 1, SourceMeterFilter = 0, SourceMeterPort = 1;
  int32_t LtcExtQ = 0, LtcW = 0, CalDialog = 0;
  std::string AbsorptionRefFile, AbsorptionSampleFile;
  int32_t AbsorptionFile = 0;
};

// Today's local date as the settings write it: "%d/%02d/%02d".
std::string TodayText();

// The colour keys of the profile: [Main] (seven for Chromix, nine for Lumivolt) and, for
// Lumivolt, the DAZU sections. Read: missing keys leave the tables' defaults. Write: every
// key from the field it is read into; ResourceName and ResourceName2 are never written.
void ReadColourSettings(CChromixSettingParam& s, const std::string& ini, const ColourProfile& profile);
void WriteColourSettings(const CChromixSettingParam& s, const std::string& ini, const ColourProfile& profile);

}  // namespace orvex::colour
