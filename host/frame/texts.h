// The texts of the host's menus, bars and dialogs in both languages.
#pragma once

#include <QString>
#include <string>

namespace orvex::host::frame {

enum class TextId {
  File, New, Open, OpenAs, Close, Save, SaveAs, SaveAll, LoadCondition, SaveCondition, SaveSelectedProfile,
  SaveTimeProfile, LoadComparison, SaveComparison, Properties, AutoSaveSetup, Print, PrintPreview, PrintSetup,
  Exit, Edit, Cut, Copy, Paste, View, ToolBar, StatusBar, MeasurementBar, SelectBar, Module, Tool, Setup,
  DeviceSetup, MeasureSetup, Measurement, Measure, Monitor, Reference, Dark, Data, Table, Comparison, Window,
  Cascade, TileVertically, TileHorizontally, Help, About, Nothing, Ready,
  // dialogs
  AboutCaption, AutoSaveCaption, FileType, PropertiesCaption, WarningCaption, AutoGainCaption, ExposureTime,
  OK, Cancel, Yes, No, MeasurementCondition, StartsWithCondition, CountDown, LoadConditionCaption,
  ConditionName, PreSaveCaption, PreSaveQuestion, UseNextTime, UsrSaveCaption, UsrSaveName, FileInformation,
  Comment, OpenCaption, SaveCaption, PrintToFile,
};

// The text in the language asked for.
QString text(TextId id, bool japanese);

// A UTF-8 text of the host core as a window text.
inline QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace orvex::host::frame
