// What the DAZU instrument layers read of the colour/DAZU settings: one record, bound by
// the application, read afresh at every operation. Unbound, the defaults below apply.
// Also the random source of the simulated readings (replaceable for tests).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace orvex::dazu {

struct InstrumentSettings {
  // section "DAZUDlg"
  std::atomic<int> UseSourceMeter{1};
  std::atomic<int> UsePowerMeter{1};
  std::atomic<int> SourceMeterPort{1};  // COM port of the 24XX
  std::atomic<int> SourceMeterFilter{0};
  std::atomic<int> UseStageController{1};
  std::atomic<int> StageControllerType{0};
  std::atomic<int> StageAxis{1};
  // section "PowerMeter"
  std::atomic<int> SourceMode{0};  // 0 DC, 1 pulse, 2 pulse +/-
  std::atomic<int> MeasureOnOff{1};
  // the language of the boxes (nonzero: Japanese)
  std::atomic<int> Japanese{0};
};

// Shows a box with an OK button on the user-interface thread (waits for it).
void showInstrumentBox(const std::string& text, const std::string& caption = std::string(),
                       unsigned flags = 0);

// Binds the record (null: the defaults); the caller keeps it alive while bound.
void bindInstrumentSettings(const InstrumentSettings* settings);
// The same for a record its owner lets the set-up dialogs update.
void bindInstrumentSettings(InstrumentSettings* settings);
inline void bindInstrumentSettings(std::nullptr_t) { bindInstrumentSettings(static_cast<const InstrumentSettings*>(nullptr)); }
const InstrumentSettings& instrumentSettings();
// A set-up dialog stored the source mode and the measurement switch: the bound record takes
// them (a record bound read-only, or none, is left alone).
void updateInstrumentSource(int sourceMode, int measureOnOff);

// Seeds the generator with the current time and returns its next value, 0 to 32767.
// A replacement gets the same call (seed flag true on the first draw of a reading).
using RandomSource = std::function<int(bool seed)>;
void setRandomSource(RandomSource source);  // empty: the time-seeded generator
int drawRandom(bool seed);

// The text of a number as the instruments are sent it: "%f", but "%.6e" for magnitudes
// below 1e-3 so that microampere levels are not rounded to whole microamperes.
std::string instrumentNumber(double value);

}  // namespace orvex::dazu
