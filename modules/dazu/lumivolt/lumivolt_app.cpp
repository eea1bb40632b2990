/*
 * Feeds the instrument layers and the serial ports from the colour module's settings. ReadSettings
 * lets the base class read first, then copies the fields the instruments need into instruments_
 * and hands out that member's address; ReleaseModule and the destructor take it back.
 */
#include "lumivolt_app.h"

#include "modules/colour/common/colour_file.h"
#include "platform/serial/serial_io.h"

namespace orvex::dazu {

void FillInstrumentSettings(const colour::CChromixSettingParam& s, bool japanese, InstrumentSettings& out) {
  out.UseSourceMeter = s.UseSourceMeter;
  out.UsePowerMeter = s.UsePowerMeter;
  out.SourceMeterPort = s.SourceMeterPort;
  out.SourceMeterFilter = s.SourceMeterFilter;
  out.UseStageController = s.UseStageController;
  out.StageControllerType = s.StageControllerType;
  out.StageAxis = s.StageAxis;
  out.SourceMode = s.SourceMode;
  out.MeasureOnOff = s.MeasureOnOff;
  out.Japanese = japanese ? 1 : 0;
}

CLumivoltApp::CLumivoltApp() : CChromixApp(colour::LumivoltProfile()) {}

CLumivoltApp::~CLumivoltApp() {
  // The address given out belongs to a member of this object, so it has to be withdrawn before the
  // object goes.
  bindInstrumentSettings(nullptr);
}

int CLumivoltApp::ReadSettings() {
  const int r = CChromixApp::ReadSettings();
  if (colour::CChromixSettingParam* s = Settings()) {
    FillInstrumentSettings(*s, framework::IsJapaneseLanguage() != 0, instruments_);
    bindInstrumentSettings(&instruments_);
    // The ".OLE" codec reads and writes the DAZU section with the module's settings.
    SetFileCodec(std::make_shared<colour::file::CLumivoltFileCodec>(
        DazuSets(), s, [this](int group) { return DazuSetOfGroup(group); }));
  }
  // The host's ini beside the module maps the serial ports.
  const std::string& ini = IniPath();
  // Everything up to the last slash is kept: "a/b/x.ini" gives "a/b/Orvex.ini", and a path without
  // a slash gives plain "Orvex.ini".
  const size_t slash = ini.find_last_of('/');
  serial::setSerialPortMap(slash == std::string::npos ? std::string("Orvex.ini") : ini.substr(0, slash + 1) + "Orvex.ini");
  return r;
}

int CLumivoltApp::ReleaseModule() {
  const int r = CChromixApp::ReleaseModule();
  bindInstrumentSettings(nullptr);
  return r;
}

}  // namespace orvex::dazu
