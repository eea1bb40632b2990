// The instruments and settings the DAZU run and monitor benchmarks share: the replaceable
// clock, the simulated GPIB bus with a GS610 at address 2 (its reading 2 + 100 x level),
// the instrument layers' record bound while the rig lives, the colour settings of a
// GS610 source with a 380-780 nm window, and one 1024-point spectrum per frame.
#pragma once

#include <memory>

#include "dazu_bench_frames.h"
#include "instrument_settings.h"
#include "modules/colour/app/settings.h"
#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/tmc_peers.h"

namespace orvex::bench {

struct DazuBenchRig {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  dazu::InstrumentSettings is;
  colour::CChromixSettingParam settings;
  BenchFrames frames;
  DazuBenchRig() {
    bus.setLogging(false);
    auto gs = std::make_shared<gpibsim::Gs610>();
    gs->setReadingFunction([](double level, bool) { return 2.0 + 100.0 * level; });
    bus.attach(2, gs);
    dazu::bindInstrumentSettings(&is);
    settings.SourceMeterType = 1;
    settings.ResourceName2 = "2";
    settings.ColorTableNew = 0;
    settings.LmCoeff = settings.CdCoeff = 1;
    settings.WattCoeff = 1e-3;
    settings.StartWLWatt = settings.StartWL = 380;
    settings.EndWLWatt = settings.EndWL = 780;
  }
  ~DazuBenchRig() { dazu::bindInstrumentSettings(nullptr); }
  DazuBenchRig(const DazuBenchRig&) = delete;
  DazuBenchRig& operator=(const DazuBenchRig&) = delete;
};

}  // namespace orvex::bench
