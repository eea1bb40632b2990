/*
 * Turns the measured data in src_ into the display texts of the 22 LED result items: list titles,
 * table column titles, table cells and the text panel's entries. The item number picks the branch
 * in each function, and the intensity flag swaps some quantities and units. Per-point values come
 * through series(), while monitoring cells and many panel entries read the latest result or the
 * meter's reading texts. Column titles and cells agree on a prefix because both derive it from
 * point 0, with m_sUnit remembering the last one found. Values outside an enabled tolerance or the
 * colour quadrilateral get a leading "* ".
 */
#include "modules/dazu/results/led_item_texts.h"

#include <QPainterPath>
#include <QPolygon>
#include <cmath>

#include "platform/cnumber.h"

namespace orvex::dazu {

namespace {

using colour::DazuSeries;
using platform::strformatC;

struct Title {
  const char* ja;
  const char* en;
};
// Flux-mode titles 0 to 21; intensity mode differs at 0, 18, 19 and 20 (EQE is missing).
const Title kFlux[22] = {
    {"光束", "Luminous Flux"},
    {"Peak WL", "Peak WL"},
    {"Peak FWHM", "Peak FWHM"},
    {"主波長", "Dominant Wavelength"},
    {"色度座標", "Chromaticity Coordinates"},
    {"平均演色評価数 Ra", "CRI Ra"},
    {"演色評価数 R1 - R15", "CRI R1 - R15"},
    {"演色評価数 R9 - R15", "CRI R9 - R15"},
    {"分布温度", "Distribution Temperature"},
    {"相関色温度", "CCT"},
    {"duv", "duv"},
    {"電圧", "Voltage"},
    {"電流", "Current"},
    {"皮相電力", "Apparent Power"},
    {"有効電力", "Effective Power"},
    {"無効電力", "Reactive Power"},
    {"力率", "Power Factor"},
    {"周波数", "Frequency"},
    {"電力効率", "Power efficiency"},
    {"外部量子効率", "EQE"},
    {"放射束", "Radiant Flux"},
    {"---", "---"},
};
const Title kIntensity0{"光度", "Luminous Intensity"};
const Title kIntensity18{"電流効率 [cd/A]", "Current efficiency [cd/A]"};
const Title kIntensity19{"放射強度", "Radiant Intensity"};
const Title kChromaColumn{"色度 x 色度 y", "Chromaticity x Chromaticity y"};
const Title kVoltageFrequency{"電圧周波数", "Voltage Frequency"};
const Title kCurrentFrequency{"電流周波数", "Current Frequency"};
const Title kCri{"演色評価数", "CRI"};

// The returned pointer refers to a string literal, so it stays valid after the call.
const char* pick(const Title& t, bool japanese) { return japanese ? t.ja : t.en; }

// "%.*f" in the C locale without the formatted output (tables format many cells).
std::string fixed(int decimals, double v) {
  std::string s;
  platform::appendFixedC(s, v, decimals);
  return s;
}

// A reading text as a number; false for "-1.0" (no reading) or a text that is none.
bool readingValue(const std::vector<std::string>& r, size_t i, double& v) {
  // The missing mark is compared as exact text, before any parsing. A list too short for index i
  // counts as no reading too, so callers need not check its length.
  if (i >= r.size() || r[i] == "-1.0") return false;
  return platform::parseFiniteDecimalC(r[i], v);
}
// Passes the reading on as text, without reformatting its decimals; a missing, "-1.0" or empty one
// becomes "0".
std::string readingText(const std::vector<std::string>& r, size_t i) {
  return i < r.size() && r[i] != "-1.0" && !r[i].empty() ? r[i] : std::string("0");
}

// The one bounds check for all per-point data. A null series, a negative row and a row past the
// end all answer false and leave v as it was, so a caller's preset 0 survives.
bool at(const std::vector<double>* s, int row, double& v) {
  if (!s || row < 0 || static_cast<size_t>(row) >= s->size()) return false;
  v = (*s)[static_cast<size_t>(row)];
  return true;
}

}  // namespace

// An item outside 0 to 21 gives an empty title. Item 21 is the "---" entry in flux mode but has no
// title in intensity mode, where item 20 takes that role.
std::string LedItemTitle(int item, bool intensity, bool japanese) {
  if (item < 0 || item > 21) return {};
  if (intensity) {
    if (item == 0) return pick(kIntensity0, japanese);
    if (item == 18) return pick(kIntensity18, japanese);
    if (item == 19) return pick(kIntensity19, japanese);
    if (item == 20) return "---";
    if (item == 21) return {};
  }
  return pick(kFlux[item], japanese);
}

std::vector<std::string> LedItemList(bool intensity, bool japanese) {
  std::vector<std::string> out;
  // The position in the list equals the item number, so a list selection can serve as an item
  // directly. Intensity mode stops at 20, its own "---" entry.
  for (int i = 0; i < (intensity ? 21 : 22); ++i) out.push_back(LedItemTitle(i, intensity, japanese));
  return out;
}

bool IsEmptyLedItem(int item, bool intensity) { return item == 21 || (intensity && item == 20); }

// Gives the factor that brings a base-unit value into the prefixed unit: 1500 with "kV" is
// multiplied by 1e-3 and becomes 1.5. A one-letter unit such as "V" or "W" has no prefix and gives
// 1, which is why the length is tested before the first letter.
double UnitFactor(const std::string& unit) {
  if (unit.size() < 2) return 1.0;
  switch (unit[0]) {
    case 'k': return 1e-3;
    case 'M': return 1e-6;
    case 'm': return 1e3;
    case 'u': return 1e6;
    case 'n': return 1e9;
    case 'p': return 1e12;
    default: return 1.0;
  }
}

// Items 11 to 15: the per-point series; 14 by WattMeasure.
const std::vector<double>* CLedItemTexts::series(int item) const {
  // Items without a single series of their own (4, 6, 7, 17 and the empty ones) answer null, which
  // at() accepts. Their callers read the separate series, the latest result or the readings
  // instead.
  const bool in = intensity();
  const bool alt = src_.alternative != 0;
  auto S = [&](DazuSeries c) { return &src_.series[c]; };
  auto X = [&](ExtraSeries c) { return &src_.extra[c]; };
  switch (item) {
    case 0: return S(colour::kSeriesLuminous);
    case 1: return S(colour::kSeriesPeakWavelength);
    case 2: return S(colour::kSeriesPeakWidth);
    case 3: return S(colour::kSeriesDominantWavelength);
    case 5: return S(colour::kSeriesRa);
    case 8: return S(colour::kSeriesDistTemperature);
    case 9: return S(colour::kSeriesCct);
    case 10: return S(colour::kSeriesDuv);
    case 11: return S(colour::kSeriesVoltage);
    case 12: return S(colour::kSeriesCurrent);
    case 13: return X(kMeterItem5);
    case 14: return src_.wattMeasure == 1 ? X(kMeterItem2) : S(colour::kSeriesElectricPower);
    case 15: return X(kMeterItem6);
    case 16: return X(kMeterItem7);
    // The alternative flag chooses between two stored series for the efficiencies; the radiant
    // intensity in item 19 has no such variant.
    case 18:
      return in ? S(alt ? colour::kSeriesAltCurrentEfficiency : colour::kSeriesCurrentEfficiency)
                : S(alt ? colour::kSeriesAltPowerEfficiency : colour::kSeriesPowerEfficiency);
    case 19: return in ? S(colour::kSeriesRadiantIntensity) : S(alt ? colour::kSeriesAltEqe : colour::kSeriesEqe);
    case 20: return in ? nullptr : S(colour::kSeriesRadiantFlux);
    default: return nullptr;
  }
}

// One unit per column: point 0's (every row is scaled by its factor).
std::string CLedItemTexts::columnUnit(int item) const {
  double v = 0;
  if (item < 11 || item > 15 || !at(series(item), 0, v)) return {};
  // The current series is in mA, while the unit is chosen from amperes, so 20 becomes 0.02 first.
  // Only the returned unit matters here; the scaled v is dropped.
  if (item == 12) v /= 1000.0;
  return FormatWithUnit(v, item == 11 ? 0 : item == 12 ? 1 : 2);
}

// Unlike the cell and panel functions, this clears out before its checks, so an invalid or empty
// item yields an empty title. Each title ends with a tab as the column separator.
void CLedItemTexts::FormatColumnTitle(int item, std::string& out) {
  out.clear();
  if (item < 0 || item > 21 || IsEmptyLedItem(item, intensity())) return;
  const bool in = intensity();
  const std::string t = LedItemTitle(item, in, japanese_);
  const char* s = t.c_str();
  switch (item) {
    case 0: out = strformatC(in ? "%s cd\t" : "%s lm\t", s); break;
    case 1: case 2: case 3: out = strformatC("%s nm\t", s); break;
    case 4: out = strformatC("%s\t", pick(kChromaColumn, japanese_)); break;
    case 5: case 10: case 16: out = strformatC("%s\t", s); break;
    case 6: case 7:
      // Writes one heading per index, R1 to R15 for item 6 and R9 to R15 for item 7, each followed
      // by a space as in the cells of these columns.
      for (int r = item == 6 ? 1 : 9; r <= 15; ++r) out += strformatC("R%d", r) + " ";
      out += "\t";
      break;
    case 8: case 9: out = strformatC("%s K\t", s); break;
    case 11: case 12: case 13: case 14: case 15: {
      std::string unit = columnUnit(item);
      // A unit is stored only when point 0 exists. With an empty series the title keeps the last
      // known unit, and before there was one it falls back to V, mA or W.
      if (!unit.empty()) m_sUnit[static_cast<size_t>(item - 11)] = unit;
      unit = m_sUnit[static_cast<size_t>(item - 11)];
      if (unit.empty()) unit = item == 11 ? "V" : item == 12 ? "mA" : "W";
      out = strformatC("%s %s\t", s, unit.c_str());
      break;
    }
    case 17:
      out = strformatC("%s %s Hz\t", pick(kVoltageFrequency, japanese_), pick(kCurrentFrequency, japanese_));
      break;
    case 18: out = strformatC(in ? "%s cd/A\t" : "%s lm/W\t", s); break;
    case 19: out = strformatC(in ? "%s W/sr\t" : "%s %%\t", s); break;
    case 20: out = strformatC("%s W\t", s); break;
    default: break;
  }
}

// With no data set, an invalid source or an item out of range, out is left untouched, so the
// caller's previous text remains. The row counts points from 0.
void CLedItemTexts::FormatCellText(int item, std::string& out, int row) {
  if (m_nIndex < 0 || !src_.valid || item < 0 || item > 21) return;
  const bool in = intensity();
  const bool mon = src_.monitoring != 0;
  const colour::tagCOLOR_RESULT& c = src_.latest;
  const std::vector<std::string>& rd = src_.readings;
  const std::array<int32_t, 8>& chk = src_.standardChk;
  // The default for a missing value is set first, so the branches below can simply break when
  // there is no data. Item 4 needs two numbers because its text is parsed again for the colour
  // check.
  out = item == 4 ? "0 0" : (item == 6 || item == 7 || IsEmptyLedItem(item, in)) ? "" : "0";
  bool mark = false;
  double v = 0;
  // Writes the row's value and also leaves it in v, which the tolerance checks then read. It must
  // therefore come first in those conditions; on false, out keeps its default.
  auto perPoint = [&](int decimals) {
    if (at(series(item), row, v)) {
      out = fixed(decimals, v);
      return true;
    }
    return false;
  };
  switch (item) {
    case 0:
      if (perPoint(3) && chk[0] && !IsWithinStandard(0, v)) mark = true;
      break;
    case 1: case 2: case 18: case 19: perPoint(2); break;
    case 20: if (!in) perPoint(3); break;
    case 3: if (mon) out = fixed(2, c.dominantWavelength); else perPoint(2); break;
    case 8: if (mon) out = fixed(2, c.distTemp); else perPoint(2); break;
    case 10:
      if (mon) out = strformatC("%.4g", c.duv);
      else if (at(series(10), row, v)) out = strformatC("%.4g", v);
      break;
    case 5:
      // The tolerance is tested on the unrounded v, not on the two-decimal text. The monitoring
      // branch has to load v itself, since perPoint is not called there.
      if (mon) { v = c.Ra; out = fixed(2, v); mark = chk[5] && !IsWithinStandard(5, v); }
      else if (perPoint(2)) mark = chk[5] && !IsWithinStandard(5, v);
      break;
    case 9:
      if (mon) { v = c.cct; out = fixed(1, v); mark = chk[4] && !IsWithinStandard(4, v); }
      else if (perPoint(1)) mark = chk[4] && !IsWithinStandard(4, v);
      break;
    case 4: {
      double x = 0, y = 0;
      if (mon) out = strformatC("%.3f\t%.3f", c.x, c.y);
      else if (at(&src_.series[colour::kSeriesChromaX], row, x)) {
        out = fixed(3, x) + "\t";
        if (at(&src_.series[colour::kSeriesChromaY], row, y)) platform::appendFixedC(out, y, 3);
      }
      // Here the check works on the formatted text, so the coordinates are judged as rounded to
      // three decimals. The "0 0" default is judged as the point (0, 0).
      if (src_.colourStandard && !IsInColourStandard(out, FALSE)) mark = true;
      break;
    }
    case 6: case 7:
      // Index k is one less than the R number, so item 7 starts at 8 for R9 and writes seven
      // values. A missing one becomes "0" to keep the later values under their headings.
      for (int k = item == 6 ? 0 : 8; k < 15; ++k) {
        if (mon) platform::appendFixedC(out, c.R[k], 2);
        else if (at(&src_.cri[static_cast<size_t>(k)], row, v)) platform::appendFixedC(out, v, 2);
        else out += '0';
        out += ' ';
      }
      break;
    case 11: case 12: case 13: case 14: case 15: {
      const int kind = item == 11 ? 0 : item == 12 ? 1 : 2;
      const size_t u = static_cast<size_t>(item - 11);
      // While monitoring, the power items come from the meter's readings, with row unused. Voltage
      // and current still go through the per-point series below.
      if (mon && item >= 13) {
        bool have = false;
        // Item 14 has two sources: the electric power series at point 0, or reading 2 when
        // wattMeasure is 1.
        if (item == 14 && src_.wattMeasure != 1) have = at(series(14), 0, v);
        else have = readingValue(rd, item == 13 ? 3 : item == 14 ? 2 : 4, v);
        if (!have) break;
        // The tolerance must be checked before the next call, which rescales v to fit its unit.
        if (item == 14 && chk[3] && !IsWithinStandard(3, v)) mark = true;
        FormatWithUnit(v, kind);
        out = fixed(2, v);
        break;
      }
      if (!at(series(item), row, v)) break;
      if (item == 11 && chk[1] && !IsWithinStandard(1, v)) mark = true;
      // Compared in mA, as the series stores it, so this has to come before the division. A
      // current of 20 is judged as 20, becomes 0.02 A, and with the unit "mA" is multiplied by
      // 1000 and shown as 20.00.
      if (item == 12 && chk[2] && !IsWithinStandard(2, v)) mark = true;
      if (item == 12) v /= 1000.0;
      // Taken from point 0 for every row, so that all cells share the unit in the column title;
      // choosing it per row would mix scales in one column. Row 0 also refreshes the remembered
      // unit.
      const std::string unit = columnUnit(item);
      if (row == 0) m_sUnit[u] = unit;
      v *= UnitFactor(unit);
      out = fixed(2, v);
      break;
    }
    case 16:
      if (mon) out = readingText(rd, 5);
      else perPoint(2);
      break;
    case 17:
      if (mon) out = readingText(rd, 7) + " " + readingText(rd, 8);
      else {
        double vf = 0, cf = 0;
        const bool hv = at(&src_.extra[kMeterItem17], row, vf), hc = at(&src_.extra[kMeterItem18], row, cf);
        // One known frequency is enough to fill the cell; the other then shows as 0.00. With
        // neither, the "0" default stays.
        if (hv || hc) out = fixed(2, vf) + " " + fixed(2, cf);
      }
      break;
    default: break;
  }
  // Added last, because the colour check above parses the bare numbers.
  if (mark) out = "* " + out;
}

// Builds the panel text of one item in out, from point 0, the latest result or the readings. Items
// 4, 6, 7 and 17 also append to m_aLines; the others leave it alone. Its early return leaves out
// unchanged, as in FormatCellText.
void CLedItemTexts::FormatItemText(int item, std::string& out) {
  if (m_nIndex < 0 || !src_.valid || item < 0 || item > 21) return;
  const bool in = intensity();
  const colour::tagCOLOR_RESULT& c = src_.latest;
  const std::vector<std::string>& rd = src_.readings;
  const std::string label = LedItemTitle(item, in, japanese_);
  const char* l = label.c_str();
  double v = 0;
  auto first = [&](int decimals) { return at(series(item), 0, v) ? fixed(decimals, v) : std::string("0"); };
  // Keeps m_nLineCount in step with m_aLines; append through this so the two do not drift apart.
  auto addLine = [&](const std::string& s) {
    m_aLines.push_back(s);
    ++m_nLineCount;
  };
  // Works on the shared v. The have argument is evaluated before the body runs, so a call such as
  // at(series(11), 0, v) has already filled v by then. FormatWithUnit changes v to match the unit
  // it returns, so it must precede the formatting.
  auto scaled = [&](const char* fallbackUnit, int kind, bool have) {
    if (!have) return strformatC("%s : 0 %s", l, fallbackUnit);
    const std::string unit = FormatWithUnit(v, kind);
    return strformatC("%s : %.*f %s", l, 3, v, unit.c_str());
  };
  switch (item) {
    case 0: out = strformatC("%s : %s", l, (first(3) + (in ? " cd" : " lm")).c_str()); break;
    case 1: case 2: out = strformatC("%s : %s nm", l, first(3).c_str()); break;
    case 3: out = strformatC("%s : %.*f nm", l, 3, c.dominantWavelength); break;
    case 4:
      // Only the heading goes into m_aLines here; the coordinates are returned in out.
      addLine(label);
      out = strformatC("x = %.4f y = %.4f", c.x, c.y);
      if (!IsInColourStandard(out, TRUE)) out = "* " + out;
      break;
    case 5: out = strformatC("%s : %.*f", l, 3, c.Ra); break;
    case 6: case 7: {
      const std::string head = pick(kCri, japanese_);
      addLine(head);
      out = head + "\t";
      // Each index becomes a line of its own and is also joined into out, so the same values are
      // available as separate lines and as one tabbed text.
      for (int k = item == 6 ? 0 : 8; k < 15; ++k) {
        const std::string line = strformatC(" R%d : %g\t", k + 1, c.R[k]);
        addLine(line);
        out += line + "\t";
      }
      break;
    }
    case 8: out = strformatC("%s: %.*f %s", l, 3, c.distTemp, "K"); break;
    case 9: out = strformatC("%s: %.*f %s", l, 3, c.cct, "K"); break;
    case 10: out = strformatC("%s: %.4g", l, c.duv); break;
    case 11: out = scaled("V", 0, at(series(11), 0, v)); break;
    case 12: {
      const bool have = at(series(12), 0, v);
      // From the series' mA to amperes, the base unit that scaled() expects. Without a value v is
      // still 0, so the division does no harm.
      v /= 1000.0;
      out = scaled("A", 1, have);
      break;
    }
    case 13: out = scaled("W", 2, readingValue(rd, 3, v)); break;
    case 15: out = scaled("W", 2, readingValue(rd, 4, v)); break;
    case 14:
      if (src_.wattMeasure == 1) out = scaled("W", 2, readingValue(rd, 2, v));
      else if (at(&src_.series[colour::kSeriesElectricPower], 0, v)) {
        const std::string unit = FormatWithUnit(v, 2);
        out = strformatC("%s: %.*f %s", l, 3, v, unit.c_str());
      } else out = strformatC("%s : 0 W", l);
      break;
    case 16: out = strformatC("%s : %s", l, readingText(rd, 5).c_str()); break;
    case 17: {
      addLine(label);
      out = label + "\t";
      const std::string lines[2] = {
          strformatC(" %s : %s Hz", pick(kVoltageFrequency, japanese_), readingText(rd, 7).c_str()),
          strformatC(" %s : %s Hz", pick(kCurrentFrequency, japanese_), readingText(rd, 8).c_str())};
      for (const std::string& s : lines) {
        addLine(s);
        out += s + "\t";
      }
      break;
    }
    case 18: out = strformatC(in ? "%s: %s cd/A" : "%s: %s lm/W", l, first(3).c_str()); break;
    case 19: out = strformatC(in ? "%s: %s W/sr" : "%s: %s %%", l, first(3).c_str()); break;
    case 20: out = in ? std::string() : strformatC("%s: %s W", l, first(3).c_str()); break;
    default: out.clear(); break;
  }
}

// Reads x and y back from a text made by the functions above: labelled for the panel's "x = ... y
// = ..." form, otherwise two numbers split by a space or tab. Answers TRUE when the colour
// standard is off, so nothing is marked then. A number that is not there stays 0.
BOOL CLedItemTexts::IsInColourStandard(const std::string& text, BOOL labelled) const {
  double x = 0, y = 0;
  std::string t = text;
  // An already marked text is accepted, since the fixed positions used below count from the bare
  // text.
  if (t.rfind("* ", 0) == 0) t = t.substr(2);
  if (labelled) {
    // "x = %.4f y = %.4f": x from the fifth character to the next space, y 5 after it.
    if (t.size() < 4) return TRUE;
    // In "x = 0.2500 y = 0.5000" x starts at index 4, the space after it is at 10, and y starts at
    // 15, which is sp + 5. Changing the panel's format string means changing these offsets too.
    const size_t sp = t.find(' ', 4);
    platform::parseFiniteDecimalC(t.substr(4, sp == std::string::npos ? std::string::npos : sp - 4), x);
    if (sp != std::string::npos && sp + 5 <= t.size()) platform::parseFiniteDecimalC(t.substr(sp + 5), y);
  } else {
    const size_t sp = t.find_first_of(" \t");
    platform::parseFiniteDecimalC(t.substr(0, sp), x);
    if (sp != std::string::npos) platform::parseFiniteDecimalC(t.substr(sp + 1), y);
  }
  if (!src_.colourStandard) return TRUE;
  // QPolygon holds integers, so coordinates are scaled by 10000: 0.25 becomes 2500. Values that
  // are not finite or too large become 0, because converting them to int would be undefined. The
  // corners and the tested point must use the same scale.
  auto trunc = [](double d) {
    const double s = d * 10000.0;
    return std::isfinite(s) && std::fabs(s) < 1e9 ? static_cast<int>(s) : 0;
  };
  // The drawn outline's order: corners 1, 2, 4, 3.
  QPolygon poly;
  // With corners stored row by row, such as (0,0), (1,0), (0,1), (1,1), this order walks around
  // the edge. Taking them as 1, 2, 3, 4 would make the outline cross itself and leave parts of the
  // area outside.
  for (int i : {0, 1, 3, 2}) poly << QPoint(trunc(src_.cornerX[static_cast<size_t>(i)]), trunc(src_.cornerY[static_cast<size_t>(i)]));
  return poly.containsPoint(QPoint(trunc(x), trunc(y)), Qt::OddEvenFill) ? TRUE : FALSE;
}

}  // namespace orvex::dazu
