/*
 * Checks and converts the values of one DG535 record. Setters first turn the channel into a delay
 * index or check the output number, then test the value. Refusals leave the field alone, except
 * that setTime and setRate store the nearest accepted value and still answer 0. Delays travel as
 * seconds text between delayText and setDelayText, and copyFrom uses that same path. The default
 * reference table is shared by all records: an accepted setReference changes what defaults()
 * returns next.
 */
#include "plugins/delaydev/dg535_param.h"

#include <cmath>
#include <cstring>

#include "platform/cnumber.h"

namespace orvex::delaydev {
namespace {

// The reference each delay starts from in a new record: the one set last, in any record.
int defaultReference[4] = {1, 1, 1, 1};

// Keeps indexes inside the eight-entry output arrays. Channel 0 passes as well; copyFrom starts at
// 1.
bool isOutput(int channel) { return channel >= 0 && channel <= 7; }

int setIntIn(int32_t& field, int v, int lo, int hi) {
  if (v < lo || v > hi) return 0;
  field = v;
  return 1;
}

}  // namespace

// The index is the column of time and the entry of refChannel and sign. Channels 1, 4 and 7 give
// -1, which callers must test before indexing.
int delayIndexOf(int channel) {
  switch (channel) {
    case 2: return 0;
    case 3: return 1;
    case 5: return 2;
    case 6: return 3;
  }
  return -1;
}

int delayChannelOf(int index) {
  static const int channels[4] = {2, 3, 5, 6};
  return index >= 0 && index < 4 ? channels[index] : 0;
}

// No delay accepts itself as reference, and a channel without a delay accepts none.
bool isAllowedReference(int channel, int ref) {
  switch (channel) {
    case 2: return ref == 1 || ref == 5 || ref == 6;
    case 3: return ref == 1 || ref == 2 || ref == 5 || ref == 6;
    case 5: return ref == 1 || ref == 2;
    case 6: return ref == 1 || ref == 2 || ref == 3 || ref == 5;
  }
  return false;
}

tagDG535PARAM tagDG535PARAM::defaults() {
  tagDG535PARAM r;
  // Zero is the default for whatever is not set below: delay times, output impedances, modes and
  // offsets. Clearing by bytes requires that the record keeps only plain members.
  std::memset(&r, 0, sizeof r);
  for (int d = 0; d < 4; ++d) {
    r.refChannel[d] = defaultReference[d];
    r.sign[d] = 1;
  }
  r.triggerMode = 0;
  r.rate[0] = r.rate[1] = 0.001;
  r.burstCount = 2;
  r.burstPeriod = 4;
  r.inputImpedance = 0;
  r.slope = 1;
  r.level = 0.0;
  for (int c = 0; c < 8; ++c) {
    // Must not stay zero, because setOutAmplitude refuses 0 and copyFrom would then skip it.
    r.outAmplitude[c] = 0.1;
    r.outPolarity[c] = 1;
  }
  return r;
}

int tagDG535PARAM::setTime(int channel, int unit, int16_t value) {
  int d = delayIndexOf(channel);
  if (d < 0 || unit < 0 || unit > 4) return 0;
  int v = value < 0 ? 0 : value >= 1000 ? 999 : value;
  // Has to follow the clamp: 1000 ps becomes 999 and then 995, and 7 ps becomes 5. Both answer 0
  // because the stored value differs from the given one.
  if (unit == kPico) v -= v % 5;
  time[unit][d] = static_cast<int16_t>(v);
  return v == value ? 1 : 0;
}

int16_t tagDG535PARAM::getTime(int channel, int unit) const {
  int d = delayIndexOf(channel);
  return d < 0 || unit < 0 || unit > 4 ? 0 : time[unit][d];
}

int tagDG535PARAM::setReference(int channel, int ref) {
  int d = delayIndexOf(channel);
  if (d < 0 || !isAllowedReference(channel, ref)) return 0;
  refChannel[d] = ref;
  defaultReference[d] = ref;
  return 1;
}

int tagDG535PARAM::getReference(int channel) const {
  int d = delayIndexOf(channel);
  return d < 0 ? 0 : refChannel[d];
}

int tagDG535PARAM::setSign(int channel, int value) {
  int d = delayIndexOf(channel);
  return d < 0 ? 0 : setIntIn(sign[d], value, 0, 1);
}

int tagDG535PARAM::getSign(int channel) const {
  int d = delayIndexOf(channel);
  return d < 0 ? 0 : sign[d];
}

int tagDG535PARAM::setTriggerMode(int v) { return setIntIn(triggerMode, v, 0, 4); }

int tagDG535PARAM::setRate(int index, double v) {
  // NaN is refused here since it would pass both range comparisons below and be stored.
  if ((index != 0 && index != 1) || std::isnan(v)) return 0;
  if (v < 0.001) {
    rate[index] = 0.001;
    return 0;
  }
  if (v > 1000000.0) {
    rate[index] = 1000000.0;
    return 0;
  }
  rate[index] = v;
  return 1;
}

int tagDG535PARAM::setBurstCount(int v) { return setIntIn(burstCount, v, 2, 32766); }
int tagDG535PARAM::setBurstPeriod(int v) { return setIntIn(burstPeriod, v, 4, 32767); }
int tagDG535PARAM::setInputImpedance(int v) { return setIntIn(inputImpedance, v, 0, 1); }
int tagDG535PARAM::setSlope(int v) { return setIntIn(slope, v, 0, 1); }

int tagDG535PARAM::setLevel(double v) {
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!(v >= -2.56 && v <= 2.56)) return 0;
  level = v;
  return 1;
}

int tagDG535PARAM::setOutImpedance(int channel, int v) {
  return isOutput(channel) ? setIntIn(outImpedance[channel], v, 0, 1) : 0;
}
int tagDG535PARAM::setOutMode(int channel, int v) {
  return isOutput(channel) ? setIntIn(outMode[channel], v, 0, 3) : 0;
}
int tagDG535PARAM::setOutPolarity(int channel, int v) {
  return isOutput(channel) ? setIntIn(outPolarity[channel], v, 0, 1) : 0;
}

int tagDG535PARAM::setOutAmplitude(int channel, double v) {
  if (!isOutput(channel) || v == 0.0 || !(v >= -3.0 && v <= 4.0)) return 0;
  outAmplitude[channel] = v;
  return 1;
}

int tagDG535PARAM::setOutOffset(int channel, double v) {
  if (!isOutput(channel) || !(v >= -3.0 && v <= 4.0)) return 0;
  outOffset[channel] = v;
  return 1;
}

double tagDG535PARAM::delaySeconds(int channel) const {
  int d = delayIndexOf(channel);
  if (d < 0) return 0.0;
  return time[kPico][d] * 1e-12 + time[kNano][d] * 1e-9 + time[kMicro][d] * 1e-6 + time[kMilli][d] * 1e-3 +
         time[kSeconds][d];
}

std::string tagDG535PARAM::delayText(int channel) const {
  if (delayIndexOf(channel) < 0) return {};
  // Twelve decimals are four groups of three digits, one each for ms, us, ns and ps, which is how
  // setDelayText splits them.
  return platform::strformatC("%.12lf", delaySeconds(channel));
}

int tagDG535PARAM::setDelayText(int channel, const char* text) {
  if (!text) return 0;
  if (delayIndexOf(channel) < 0) return 0;
  char* end = nullptr;
  // The number only decides whether the text is usable; the fields come from the digits
  // themselves, so no binary rounding enters them.
  double value = platform::parseDoubleC(text, &end);
  if (end == text || value < 0.0) {
    // Unreadable or negative text sets the delay to zero instead of keeping the old one; a null
    // text changes nothing.
    for (int u = 0; u <= kPico; ++u) setTime(channel, u, 0);
    return 0;
  }
  // Seconds before the point; from the point on every digit, three per unit. The
  // fraction is padded with zeros to twelve digits, so that a short fraction keeps its
  // value ("1.5" is 1 s 500 ms) and a "%.12lf" text reads as it stands.
  std::string digits[5] = {"0", "", "", "", ""};
  const char* p = text;
  for (; *p && *p != '.'; ++p) digits[kSeconds] += *p;
  int fraction = 0;
  // "0.000012345678" gives 0 ms, 12 us, 345 ns and 678 ps, which setTime lowers to 675. Digits
  // after the twelfth are dropped.
  for (; *p && fraction < 12; ++p) {
    if (*p < '0' || *p > '9') continue;
    digits[1 + fraction / 3] += *p;
    ++fraction;
  }
  for (; fraction < 12; ++fraction) digits[1 + fraction / 3] += '0';

  int values[5];
  bool overflow = false;
  // Seconds of 1000 or more saturate the whole delay: "1000.5" ends as 999 s, 999 ms, 999 us, 999
  // ns and 995 ps, with answer 0.
  for (int u = 0; u <= kPico; ++u) {
    if (overflow) {
      values[u] = 999;
      continue;
    }
    long v = platform::parseLongC(digits[u].c_str());
    if (v >= 1000) {
      overflow = true;
      v = 1000;
    }
    values[u] = static_cast<int>(v);
  }
  int accepted = 1;
  for (int u = 0; u <= kPico; ++u) {
    int16_t v = static_cast<int16_t>(values[u] > 1000 ? 1000 : values[u]);
    // No early exit, so the remaining units are stored even after one was altered.
    accepted &= setTime(channel, u, v);
  }
  return accepted;
}

void tagDG535PARAM::copyFrom(const tagDG535PARAM& other) {
  for (int d = 0; d < 4; ++d) {
    int ch = delayChannelOf(d);
    setDelayText(ch, other.delayText(ch).c_str());
    // Also makes the copied reference the default for records created later.
    setReference(ch, other.refChannel[d]);
    setSign(ch, other.sign[d]);
  }
  setTriggerMode(other.triggerMode);
  setRate(0, other.rate[0]);
  setRate(1, other.rate[1]);
  setBurstCount(other.burstCount);
  setBurstPeriod(other.burstPeriod);
  setInputImpedance(other.inputImpedance);
  setSlope(other.slope);
  setLevel(other.level);
  for (int c = 1; c <= 7; ++c) {
    setOutImpedance(c, other.outImpedance[c]);
    setOutMode(c, other.outMode[c]);
    setOutAmplitude(c, other.outAmplitude[c]);
    setOutOffset(c, other.outOffset[c]);
    setOutPolarity(c, other.outPolarity[c]);
  }
}

}  // namespace orvex::delaydev
