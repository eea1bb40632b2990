// Lumivolt: the colour application with the DAZU extension. After every read of its
// settings the instrument layers get the record they read (InstrumentSettings) and the
// serial ports their map (the host's Orvex.ini beside the module).
#pragma once

#include "instrument_settings.h"
#include "modules/colour/app/app.h"

namespace orvex::dazu {

class CLumivoltApp : public colour::CChromixApp {
 public:
  CLumivoltApp();
  ~CLumivoltApp() override;
  int ReadSettings() override;
  int ReleaseModule() override;
  const InstrumentSettings& instrumentRecord() const { return instruments_; }

 private:
  InstrumentSettings instruments_;
};

// The instrument layers' record from the colour settings.
void FillInstrumentSettings(const colour::CChromixSettingParam& s, bool japanese, InstrumentSettings& out);

}  // namespace orvex::dazu
