// The DAZU data set on 1024-point spectra: a frame's luminance, window integral and EQE
// against the colour evaluation of the same frame (target: at most 1.5 times it; the
// counter "ratio" of BM_FrameQuantitiesOverColour, argument 0 method 1), an EQE
// coefficient edit over 10000 points (300 ms), the end of a 181-angle scan (10 ms), and a
// GS610 level change with its reading on the simulated bus under a ManualClock (0.5 ms
// beside the pauses, which the counter "pause_ms" gives).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "colorimetry.h"
#include "instrument_settings.h"
#include "modules/dazu/set/dazu_data.h"
#include "modules/dazu/set/dazu_instruments.h"
#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/tmc_peers.h"

namespace {

using namespace orvex;
using namespace orvex::dazu;

// Frames of one 1024-point spectrum (300 to 900 nm) evaluated as the module does.
struct BenchFrames : IDazuFrames {
  std::vector<double> x, y;
  int frames = 1;
  BenchFrames() {
    for (int j = 0; j < 1024; ++j) {
      const double nm = 300 + 600.0 * j / 1023;
      x.push_back(nm);
      y.push_back(1000 * std::exp(-std::pow((nm - 450) / 12, 2)) + 1500 * std::exp(-std::pow((nm - 580) / 60, 2)));
    }
  }
  bool Spectrum(int frame, std::vector<double>& ox, std::vector<double>& s) override {
    if (frame < 0 || frame >= frames) return false;
    ox = x;
    s = y;
    return true;
  }
  bool WriteSample(int, const std::vector<double>&) override { return true; }
  bool Borrow(int frame, std::span<const double>& ox, std::span<const double>& s) override {
    if (frame < 0 || frame >= frames) return false;
    ox = x;
    s = y;
    return true;
  }
  bool EvaluateColour(int frame, tagCOLOR_RESULT* r) override {
    if (frame < 0 || frame >= frames) return false;
    colour::ColourSpectrum s5;
    if (!colour::RebinColourSpectrum(y.data(), x.data(), static_cast<int>(x.size()), colour::kGrid5nm, &s5)) return false;
    colour::ColourSpectrum illuminant;
    return colour::CalcColorData(&s5, nullptr, nullptr, &illuminant, nullptr, nullptr, r, nullptr, nullptr, nullptr) != 0;
  }
  int LatestFrame() override { return frames - 1; }
  int LastFrame() override { return frames - 1; }
};

struct Set {
  colour::CChromixSettingParam settings;
  BenchFrames frames;
  CDazuData data;
  explicit Set(int points) {
    settings.ColorTableNew = 0;
    settings.LmCoeff = 1;
    settings.CdCoeff = 1;
    settings.WattCoeff = 1e-3;
    settings.StartWLWatt = 380;
    settings.EndWLWatt = 780;
    settings.StartWL = 380;
    settings.EndWL = 780;
    frames.frames = points;
    data.Bind(&settings, &frames);
    data.m_nMode = 0;
    for (int i = 0; i < points; ++i) {
      CDazuData::Put(data.S(colour::kSeriesCurrent), i, 1 + i);
      CDazuData::Put(data.S(colour::kSeriesVoltage), i, 3);
      CDazuData::Put(data.S(colour::kSeriesCurrentDensity), i, 1 + i);
      CDazuData::Put(data.S(colour::kSeriesLuminous), i, 10);
    }
    data.m_nPoint = points;
  }
};

tagCOLOR_RESULT request(const CDazuData& d) {
  tagCOLOR_RESULT r{};
  d.PrepareColourRequest(&r);
  return r;
}

void BM_ColourEvaluation(benchmark::State& state) {
  Set s(1);
  for (auto _ : state) {
    tagCOLOR_RESULT r = request(s.data);
    benchmark::DoNotOptimize(s.frames.EvaluateColour(0, &r));
  }
}
BENCHMARK(BM_ColourEvaluation);

// The quantities of one frame: its colour and luminance, the window integral, the EQE.
void BM_FrameQuantities(benchmark::State& state) {
  Set s(1);
  s.settings.CalcExternalQE = static_cast<int>(state.range(0));
  for (auto _ : state) {
    tagCOLOR_RESULT r = request(s.data);
    CDazuData::FrameQuantities q;
    benchmark::DoNotOptimize(s.data.CalcFrameQuantities(0, 10, 1, &r, &q));
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_FrameQuantities)->Arg(0)->Arg(1);

// The two in turn, each timed on its own: the counter "ratio" is the frame quantities' total
// time over the colour evaluations', so that a busy machine slows both alike.
void BM_FrameQuantitiesOverColour(benchmark::State& state) {
  Set s(1);
  s.settings.CalcExternalQE = static_cast<int>(state.range(0));
  using Clock = std::chrono::steady_clock;
  Clock::duration colour{}, quantities{};
  for (auto _ : state) {
    tagCOLOR_RESULT r = request(s.data);
    tagCOLOR_RESULT r2 = request(s.data);
    CDazuData::FrameQuantities q;
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(s.frames.EvaluateColour(0, &r));
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(s.data.CalcFrameQuantities(0, 10, 1, &r2, &q));
    benchmark::DoNotOptimize(q);
    auto t2 = Clock::now();
    colour += t1 - t0;
    quantities += t2 - t1;
  }
  state.counters["ratio"] = colour.count() ? static_cast<double>(quantities.count()) / colour.count() : 0.0;
}
BENCHMARK(BM_FrameQuantitiesOverColour)->Arg(0)->Arg(1);

void BM_EqeEdit10000(benchmark::State& state) {
  Set s(10000);
  s.settings.CalcExternalQE = static_cast<int>(state.range(0));
  for (auto _ : state) s.data.ApplyEqeCoefficient(0.5);
  state.SetLabel("10000 points");
}
BENCHMARK(BM_EqeEdit10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AngularScanEnd181(benchmark::State& state) {
  Set s(181);
  s.data.m_dStartInput = -90;
  s.data.m_dStepInput = 1;
  s.data.m_dEndInput = 90;
  s.data.m_nSweepPoints = 181;
  for (int i = 0; i < 181; ++i) {
    CDazuData::Put(s.data.S(colour::kSeriesAngle), i, -90 + i);
    CDazuData::Put(s.data.S(colour::kSeriesLuminance), i, std::cos((-90 + i) * kPi / 180));
  }
  for (auto _ : state) {
    s.data.CalcAngularFlux();
    s.data.BuildAngleCurves();
  }
}
BENCHMARK(BM_AngularScanEnd181)->Unit(benchmark::kMillisecond);

void BM_Gs610LevelAndReading(benchmark::State& state) {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  bus.setLogging(false);
  bus.attach(2, std::make_shared<gpibsim::Gs610>());
  InstrumentSettings is;
  bindInstrumentSettings(&is);
  colour::CChromixSettingParam settings;
  settings.SourceMeterType = 1;
  settings.ResourceName2.assign(1, '2');
  CDazuData data;
  data.m_nSourceMode = 0;
  CDazuInstruments inst(data, settings);
  inst.OpenSource();
  const uint64_t before = clock.sleptMs();
  int64_t rounds = 0;
  double level = 0.001;
  for (auto _ : state) {
    level = level == 0.001 ? 0.002 : 0.001;
    benchmark::DoNotOptimize(inst.SetSourceLevel(level));
    float v = 0;
    benchmark::DoNotOptimize(inst.ReadSource(&v));
    ++rounds;
  }
  state.counters["pause_ms"] = rounds ? static_cast<double>(clock.sleptMs() - before) / static_cast<double>(rounds) : 0;
  inst.CloseSource();
  bindInstrumentSettings(nullptr);
}
BENCHMARK(BM_Gs610LevelAndReading);

}  // namespace
