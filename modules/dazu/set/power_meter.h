// The power meter's normal-measurement reply as the data set keeps it: 18 item texts (the
// marker "-1.0" where there is no value) and the integration time in seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvex::dazu {

struct PowerMeterReadings {
  std::vector<std::string> items = std::vector<std::string>(18, "-1.0");
  int64_t elapsed = 0;  // integration time, s
};

// Cuts a reply into its fields (the last one ends three characters past its "E"); zero and
// the no-data markers ("0.0E+00", "9.9E+37", "9.91E+37") become "-1.0", so does every field
// a short reply lacks; fields 1-17 are items 0-16, field 21 item 17, fields 18-20 the time.
PowerMeterReadings ParsePowerMeterReply(const char* reply);
// The text of item 0-20 (3 and 4 repeat 1 and 2; 19 the time as "%d.%d.%d"); empty for the
// marker and for an item outside 0-20.
std::string PowerMeterItem(const PowerMeterReadings& r, int item);
// The item's number (0 for an empty or malformed text).
double PowerMeterValue(const PowerMeterReadings& r, int item);

}  // namespace orvex::dazu
