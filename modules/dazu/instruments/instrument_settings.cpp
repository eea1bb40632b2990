/*
 * Holds the process-wide binding to a settings record and the generator behind simulated readings.
 * Readers follow one atomic pointer; updates follow a second one, which is set just for a writable
 * record. With no record bound, readers get a static record of defaults.
 */
#include "instrument_settings.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::dazu {
namespace {

std::atomic<const InstrumentSettings*> bound{nullptr};
std::atomic<InstrumentSettings*> writable{nullptr};

struct Random {
  std::mutex lock;
  RandomSource source;
  unsigned state = 1;
};

Random& random() {
  static Random r;
  return r;
}

}  // namespace

void bindInstrumentSettings(const InstrumentSettings* settings) {
  writable = nullptr;
  bound = settings;
}

void bindInstrumentSettings(InstrumentSettings* settings) {
  writable = settings;
  bound = settings;
}

void updateInstrumentSource(int sourceMode, int measureOnOff) {
  if (InstrumentSettings* s = writable.load()) {
    s->SourceMode = sourceMode;
    s->MeasureOnOff = measureOnOff;
  }
}

const InstrumentSettings& instrumentSettings() {
  static const InstrumentSettings defaults;
  const InstrumentSettings* s = bound.load();
  return s ? *s : defaults;
}

void setRandomSource(RandomSource source) {
  std::lock_guard<std::mutex> g(random().lock);
  random().source = std::move(source);
}

int drawRandom(bool seed) {
  Random& r = random();
  std::lock_guard<std::mutex> g(r.lock);
  // The replacement runs with the lock held, so it must not call drawRandom or setRandomSource
  // itself.
  if (r.source) return r.source(seed);
  if (seed) r.state = static_cast<unsigned>(std::time(nullptr));
  r.state = r.state * 214013u + 2531011u;
  // Bits 16 to 30 of the state are the result: state 1 becomes 2745024, which gives 41.
  return static_cast<int>((r.state >> 16) & 0x7FFF);
}

std::string instrumentNumber(double value) {
  double m = std::fabs(value);
  // Zero stays in the plain form; 0.0000025 becomes 2.500000e-06.
  return m > 0.0 && m < 1e-3 ? platform::strformatC("%.6e", value) : platform::strformatC("%f", value);
}

void showInstrumentBox(const std::string& text, const std::string& caption, unsigned flags) {
  platform::callOnUiThread([&] { platform::messageBox(0, text, caption, flags); });
}

}  // namespace orvex::dazu
