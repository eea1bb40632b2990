// Any bytes as a standard-LED file: lines and a stored coefficient, or none, never UB; the
// live value over the bytes as a spectrum is a finite number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "modules/dazu/dialogs/standard_led.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool coef : {true, false}) {
    const auto f = orvex::dazu::ParseStandardLed(text, coef);
    if (f.storedCoeff && !(std::isfinite(*f.storedCoeff) && *f.storedCoeff > 0)) std::abort();
    (void)orvex::dazu::PositiveNumber(f.line1);
  }
  // The bytes as pairs of doubles: x, y.
  const size_t n = size / (2 * sizeof(double));
  std::vector<double> x(n), y(n);
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(&x[i], data + 16 * i, 8);
    std::memcpy(&y[i], data + 16 * i + 8, 8);
  }
  if (!std::isfinite(orvex::dazu::StandardLiveValue(x, y, 1.0))) std::abort();
  return 0;
}
