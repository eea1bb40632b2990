/*
 * Splits a power meter's comma-separated reply into text readings and an elapsed time, then hands
 * them out by item number as text or as a number. A reading without a value is stored as "-1.0",
 * which PowerMeterItem turns into an empty string and PowerMeterValue into 0.0.
 */
#include "modules/dazu/set/power_meter.h"

#include <algorithm>

#include "platform/cnumber.h"

namespace orvex::dazu {

namespace {

// Compares the exact text, so another spelling of zero such as "0.00E+00" stays a reading.
bool noValue(const std::string& f) { return f == "0.0E+00" || f == "9.9E+37" || f == "9.91E+37"; }

}  // namespace

PowerMeterReadings ParsePowerMeterReply(const char* reply) {
  PowerMeterReadings r;
  if (!reply) return r;
  const std::string text(reply);
  std::vector<std::string> fields;
  size_t at = 0;
  while (at < text.size() && fields.size() < 21) {
    const size_t comma = text.find(',', at);
    if (comma != std::string::npos) {
      fields.push_back(text.substr(at, comma - at));
      at = comma + 1;
      continue;
    }
    const size_t e = text.find('E', at);
    // The last field ends three characters after its E, which drops a line ending: "1.25E-03\r\n"
    // gives "1.25E-03". Without an E, three characters are kept.
    const size_t end = e != std::string::npos ? e + 4 : at + 3;
    fields.push_back(text.substr(at, end - at));
    break;
  }
  for (std::string& f : fields)
    if (noValue(f)) f = "-1.0";
  auto field = [&](size_t n) -> std::string { return n >= 1 && n <= fields.size() ? fields[n - 1] : "-1.0"; };
  for (size_t k = 0; k < 17; ++k) r.items[k] = field(k + 1);
  // Fields 18 to 20 are the hours, minutes and seconds summed below, so field 21 follows field 17
  // here.
  r.items[17] = field(21);
  auto integer = [&](size_t n) -> int64_t {
    if (n > fields.size()) return 0;
    // A damaged reply may carry any number here: held where the sum below cannot overflow.
    constexpr int64_t kLimit = 1000000000;
    return std::clamp<int64_t>(platform::parseLongC(fields[n - 1].c_str()), -kLimit, kLimit);
  };
  const int64_t h = integer(18), m = integer(19), s = integer(20);
  r.elapsed = h * 3600 + m * 60 + s;
  return r;
}

std::string PowerMeterItem(const PowerMeterReadings& r, int item) {
  if (item < 0 || item > 20) return {};
  std::string t;
  // Items 3 and 4 repeat readings 1 and 2; from 5 on the offset is 2, so item 18 is reading 16.
  if (item <= 2) t = r.items[static_cast<size_t>(item)];
  else if (item <= 4) t = r.items[static_cast<size_t>(item - 2)];
  else if (item <= 18) t = r.items[static_cast<size_t>(item - 2)];
  else if (item == 19) {
    const int64_t h = r.elapsed / 3600, rest = r.elapsed % 3600;
    // Not zero-padded: 3723 seconds give "1.2.3".
    return platform::strformatC("%lld.%lld.%lld", static_cast<long long>(h), static_cast<long long>(rest / 60),
                                static_cast<long long>(rest % 60));
  } else t = r.items[17];
  return t == "-1.0" ? std::string() : t;
}

double PowerMeterValue(const PowerMeterReadings& r, int item) {
  const std::string t = PowerMeterItem(r, item);
  if (t.empty()) return 0.0;
  double v = 0;
  return platform::parseFiniteDecimalC(t, v) ? v : 0.0;
}

}  // namespace orvex::dazu
