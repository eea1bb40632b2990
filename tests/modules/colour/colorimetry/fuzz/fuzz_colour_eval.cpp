// CalcColorData and the colour helpers on arbitrary counts and values (NaN, infinities,
// huge numbers): no undefined behaviour, no read beyond an input.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "colorimetry.h"

namespace {

using namespace orvex::colour;

// Turns the fuzzer's bytes into arguments for CalcColorData and the helpers. Reader hands the
// bytes out in order and returns zeros once they run out, so short inputs still make a full run,
// with empty spectra and NaN values at the end. The mode byte and the flag word come first, then
// the spectra, the table columns and the loose points; changing that order changes what a stored
// input means. No result is compared.
struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  uint16_t word() { return uint16_t(byte() | byte() << 8); }
  double value() {
    const uint8_t s = byte();
    switch (s % 16) {
      case 0: return std::numeric_limits<double>::quiet_NaN();
      case 1: return std::numeric_limits<double>::infinity();
      case 2: return -std::numeric_limits<double>::infinity();
      case 3: return 1e300;
      case 4: return -1e300;
      case 5: return 0;
      // Eight raw bytes can form any bit pattern, including denormals and NaN payloads.
      case 6: {
        double d = 0;
        uint8_t b[8];
        for (uint8_t& c : b) c = byte();
        std::memcpy(&d, b, sizeof d);
        return d;
      }
      default: return (s - 7) * 12.5;
    }
  }
  ColourSpectrum spectrum() {
    // Up to 519 values, so lengths fall on both sides of 95 and 471.
    const int count = word() % 520;
    ColourSpectrum s;
    s.reserve(count);
    for (int i = 0; i < count; ++i) s.push_back(value());
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const uint8_t mode = in.byte();
  const uint16_t wants = in.word();
  SetUse1nmColorData(mode & 0x10);
  ColourSpectrum s[8];
  for (auto& sp : s) sp = in.spectrum();
  const ColourSpectrum columns[3] = {in.spectrum(), in.spectrum(), in.spectrum()};
  // The table has one count for three columns, so it must be the shortest length or a longer
  // column's count would run past another's end.
  size_t smallest = std::min({columns[0].size(), columns[1].size(), columns[2].size()});
  const tagISOTEMP_TABLE table{columns[0].data(), columns[1].data(), columns[2].data(),
                               int(smallest)};
  tagCOLOR_RESULT r{};
  const int16_t kinds[4] = {1, 2, 0, -1};
  const uint16_t observers[4] = {2, 10, 0, 65535};
  r.measType = kinds[mode & 3];
  r.observer = observers[(mode >> 2) & 3];
  r.dayLightType = int16_t((mode >> 5) & 3);
  int32_t* flags[] = {&r.wantXy,  &r.wantUv,  &r.wantUvPrime, &r.wantDominant,
                      &r.wantDistTemp, &r.wantCri, &r.wantLab, &r.wantDiff,
                      &r.wantCct, &r.wantDuv};
  // Bits 0 to 9 raise the want flags; bits 10 and 11 choose the null pointers below.
  for (int i = 0; i < 10; ++i) *flags[i] = (wants >> i) & 1;
  const bool nullTable = wants & 0x400;
  const bool nulls = wants & 0x800;
  CalcColorData(nulls ? nullptr : &s[0], &s[1], &s[2], &s[3], &s[4], nullTable ? nullptr : &table, &r,
                &s[5], nulls ? nullptr : &s[6], &s[7]);

  // The helpers on their own, with arbitrary points and whites.
  const double colour[2] = {in.value(), in.value()}, white[2] = {in.value(), in.value()};
  double out[4] = {};
  CalcDominantWavelength(mode & 1, colour, white, out);
  double kelvin = 0;
  CalcCctFromUv(mode & 1, colour[0], colour[1], &kelvin);
  CalcDaylightSpd(in.value(), in.value());
  ColourSpectrum illuminant;
  GetStandardIlluminant(&illuminant, int8_t(in.byte()));
  ColourSpectrum binned;
  const ColourSpectrum& x = s[0];
  const ColourSpectrum& y = s[1];
  const int n = int(std::min(x.size(), y.size()));
  RebinColourSpectrum(y.data(), x.data(), n, (mode & 0x40) ? kGrid1nm : kGrid5nm, &binned);
  // The switch outlives the call, and the next input must not start with it raised.
  SetUse1nmColorData(0);
  return 0;
}
