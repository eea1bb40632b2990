/*
 * Writes a data set as tab-separated text: the displayed graphs, the LED table or all data. Each
 * writer gets the set through setOf, tests the path with canCreate, builds the whole text in one
 * string that starts with a header, and hands it to writeFile at the end. Titles come from one
 * table of twin texts through DazuText. Columns and labels hold pointers into the set's series, so
 * the set must not change while a text is built. The writers return 1 only when the complete text
 * was written.
 */
#include "modules/colour/common/dazu_texts.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "modules/colour/app/resource_ids.h"
#include "modules/colour/common/text_results.h"

namespace orvex::colour {

namespace {

// CR LF ends the lines; the files are opened in binary mode so that no platform translates the
// pair.
constexpr const char* kEnd = "\r\n";

struct Twin {
  const char* english;
  const char* japanese;
};

// The texts of the text results by their English id (the Japanese twin's id in the
// comment). Ids 2092, 2094, 2320, 2321, 2335 and 2337 have one text for both languages.
const std::map<int, Twin>& texts() {
  // Built at the first call and kept until the program ends, so the reference returned here stays
  // valid.
  static const std::map<int, Twin> t = {
      {2243, {"Current efficiency [cd/A]", "電流効率 [cd/A]"}},      // 2242
      {2268, {"Current efficiency [cd/A]", "電流効率 [cd/A]"}},      // 2267
      {2232, {"Current efficiency [cd/A]", "電流効率 [cd/A]"}},      // 2231
      {2283, {"EQE", "EQE"}},                                        // 2282
      {2395, {"Light distribution(Luminous Intensity)", "配光分布(光度)"}},  // 2394
      {2397, {"Light distribution(Luminance)", "配光分布(輝度)"}},   // 2396
      {2092, {"Monitor", "Monitor"}},
      {2094, {"Measure", "Measure"}},
      {2320, {"I Source", "I Source"}},
      {2321, {"V Source", "V Source"}},
      {2300, {"degree", "°"}},                                       // 2299
      {2391, {"All Light Coeff EXTQ", "全光束係数 EXTQ"}},           // 2390
      {2393, {"All Light Coeff W", "全光束係数 W"}},                 // 2392
      {151, {"Correction coef. (Luminance)", "補正係数 (輝度)"}},     // 148
      {152, {"Correction coef. (Energy)", "補正係数 (エネルギー)"}},  // 149
      {153, {"Correction coef. (Photon)", "補正係数 (フォトン)"}},    // 150
      {2295, {"Power efficiency [lm/W]", "電力効率 [lm/W]"}},        // 2294
      {2297, {"Power efficiency [lm/W]", "電力効率 [lm/W]"}},        // 2296
      {2281, {"Power efficiency [lm/W]", "電力効率 [lm/W]"}},        // 2280
      {2323, {"All Light Coeff", "全光束係数"}},                     // 2322
      {2325, {"Device Area", "素子面積"}},                           // 2324
      {2327, {"Temperature", "温度"}},                               // 2326
      {2329, {"Interval", "測定間隔"}},                              // 2328
      {2331, {"Measure Num", "測定回数"}},                           // 2330
      {2333, {"Pattern File", "パターンファイル"}},                  // 2332
      {2369, {"LED Measure", "LED測定"}},                            // 2347
      {2239, {"Chromaticity Coordinates x", "色度座標 x"}},          // 2236
      {2240, {"Chromaticity Coordinates y", "色度座標 y"}},          // 2237
      {2273, {"EL Intensity [counts]", "EL強度 [counts]"}},          // 2272
      {2275, {"Time [s]", "時間 [s]"}},                              // 2274
      {2305, {"Angle [degree]", "角度 [degree]"}},                   // 2304
      {2228, {"Voltage [V]", "電圧 [V]"}},                           // 2227
      {2218, {"Current density [mA/cm2]", "電流密度 [mA/cm2]"}},     // 2217
      {10535, {"View angle", "視野角"}},                             // 10534
      {2065, {"Tilt", "傾き"}},                                      // 2064
      {2245, {"WaveLength", "波長"}},                                // 2244
      {2373, {"x y GRAPH", "x y グラフ"}},                           // 2372
      {2271, {"WaveLength [nm]", "波長 [nm]"}},                      // 2270
      {2291, {"Current [mA]", "電流 [mA]"}},                         // 2290
      {2220, {"Luminance [cd/m2]", "輝度 [cd/m2]"}},                 // 2219
      {2351, {"Luminous Intensity [cd]", "光度 [cd]"}},              // 2350
      {2342, {"Luminous Flux [lm]", "光束 [lm]"}},                   // 2341
      {2285, {"EQE [%]", "外部量子効率 [%]"}},                       // 2284
      {2289, {"Diff Ext QE [%]", "微分外部量子効率 [%]"}},           // 2288
      {2258, {"Dominant Wavelength [nm]", "主波長 [nm]"}},           // 2257
      {2248, {"Excitation Purity [%]", "刺激純度 [%]"}},             // 2247
      {2250, {"Distribution Temperature [K]", "分布温度 [K]"}},      // 2249
      {2252, {"CCT [K]", "相関色温度 [K]"}},                         // 2251
      {2254, {"duv", "duv"}},                                        // 2253
      {2256, {"CRI", "演色評価数"}},                                 // 2255
      {2335, {"Peak WL [nm]", "Peak WL [nm]"}},
      {2337, {"Peak FWHM [nm]", "Peak FWHM [nm]"}},
      {2131, {"Radiant Intensity [W/sr]", "放射強度 [W/sr]"}},       // 2130
      {2120, {"Radiant Flux [W]", "放射束 [W]"}},                    // 2119
      {2349, {"Luminous Intensity", "光度"}},                        // 2348
      {2129, {"Radiant Intensity", "放射強度"}},                     // 2128
      {2118, {"Radiant Flux", "放射束"}},                            // 2116
      {2344, {"Light Distribution (CURS1)", "配光分布 (CURS1)"}},    // 2343
      {2346, {"Light distribution (AREA)", "配光分布 (AREA)"}},      // 2345
      {2383, {"Light distribution (PHOTON)", "配光分布 (PHOTON)"}},  // 2382
      {2385, {"Light distribution (ENERGY)", "配光分布 (ENERGY)"}},  // 2384
  };
  return t;
}

std::string T(int id) { return DazuText(id); }
std::string num(const char* format, double v) { return FormatResultNumber(format, v); }
// digits counts significant digits, not decimals: it fills the star of the format.
std::string prec(int digits, double v) { return FormatResultNumber("%.*g", digits, v); }

// An index outside 0 to 2 gives an empty text, because GetLevelUnitText then leaves s as it was.
std::string unitText(int index, bool voltageSource) {
  std::string s;
  GetLevelUnitText(index, &s, voltageSource);
  return s;
}

// Cuts at the last separator of either kind, so paths with slashes and with backslashes both give
// the bare name.
std::string fileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A text split at its first blank: the part before it and the part from it on; a text
// without a blank gives an empty first part.
std::pair<std::string, std::string> splitFirst(const std::string& s) {
  // The blank stays with the second part so that a number fits between the two. The English "EL
  // Intensity [counts]" splits after "EL"; the Japanese text has its only blank before the unit,
  // so there the number follows the whole word.
  const size_t b = s.find(' ');
  if (b == std::string::npos) return {std::string(), s};
  return {s.substr(0, b), s.substr(b)};
}
// The unit part of a label: from its last blank on ("Current density [mA/cm2]" gives
// " [mA/cm2]"), the whole text without a blank.
std::string unitPart(const std::string& s) {
  const size_t b = s.rfind(' ');
  return b == std::string::npos ? s : s.substr(b);
}

// "EL3 Intensity [counts] at 12.5 [mA/cm2]": the spectrum title of spectrum f.
std::string spectrumTitle(int f, const std::string& label, int digits, double value) {
  // f counts from 0 and the title from 1, so f = 2 gives "EL3". The unit behind the value is cut
  // from the label of the series the value comes from.
  const auto intensity = splitFirst(T(2273));
  return intensity.first + std::to_string(f + 1) + intensity.second + " at " + prec(digits, value) + unitPart(label);
}

// The quantity that tells the spectra apart: its title, its series and the significant digits to
// print. values points into the data set and is not owned, so a Label must not outlive the set.
struct Label {
  std::string text;
  const std::vector<double>* values;
  int digits;
};

Label curveLabel(const CDazuDataSet& d) {
  // The order of the tests is the precedence: time behaviour wins over the angle of mode 2, and
  // the source type counts only when neither applies. appendSpectrumTable makes the same choice in
  // its own expression, so a change here belongs there too.
  if (d.timeBehaviour) return {T(2275), &d.series[kSeriesTime], 4};
  if (d.mode == 2) return {T(2305), &d.series[kSeriesAngle], 4};
  if (d.voltageSource) return {T(2228), &d.series[kSeriesVoltage], 6};
  return {T(2218), &d.series[kSeriesCurrentDensity], 8};
}

std::tm localNow(const CTextResultSource& src) {
  // A time given by the caller replaces the clock, so the same input can give the same first line.
  if (src.when) return *src.when;
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

std::string firstLine(const CTextResultSource& src, const CDazuDataSet& d, const std::string& path) {
  const std::tm t = localNow(src);
  char stamp[96];
  // tm counts years from 1900 and months from 0, hence the two corrections. The parts are not
  // padded with zeros: hour 9, minute 5, second 7 reads 9:5:7.
  std::snprintf(stamp, sizeof stamp, "%d/%d/%d %d:%d:%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return std::string(stamp) + "\t" + fileNameOf(path) + "\t" + d.conditionName + "\t" + src.comment + kEnd;
}

std::string sourceLine(const CDazuDataSet& d) { return T(d.voltageSource ? 2321 : 2320) + kEnd; }
// The unit index alone is not enough: index 1 reads mV with a voltage source and mA with a current
// source.
std::string monitorLine(const CDazuDataSet& d) {
  return T(2092) + "\t" + num("%f", d.monitorLevel) + " " + unitText(d.monitorUnit, d.voltageSource) + kEnd;
}
std::string areaLine(const CDazuDataSet& d) { return T(2325) + " (cm2)\t" + d.editDeviceArea + kEnd; }
std::string temperatureLine(const CDazuDataSet& d) { return T(2327) + "\t" + d.temperature + kEnd; }
std::string intervalLine(const CDazuDataSet& d) {
  return T(2329) + " (s)\t" + std::to_string(d.interval) + kEnd;
}
// WaitTime counts only with delayedStart; otherwise the line is still written, with 0.
std::string startWaitLine(const CDazuDataSet& d, const CChromixSettingParam& s) {
  return "Start Wait (s)\t" + std::to_string(d.delayedStart ? s.WaitTime : 0) + kEnd;
}

// The file created (or truncated) with the text; false when it cannot be written.
bool writeFile(const char* path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing before the test flushes the buffer, so a write error that shows up only then, such as
  // a full disk, still gives false.
  f.close();
  return !f.fail();
}

// The test has a side effect: it creates the file or empties an existing one. The writers call it
// before they build the text, so a path that cannot be opened ends the work early.
bool canCreate(const char* path) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(f);
}

const CDazuDataSet* setOf(const CTextResultSource& src) {
  // A set returned from here also proves that src.sets and src.settings are not null; the writers
  // and the header functions dereference both without a further test.
  return src.sets && src.settings && src.setIndex >= 0 ? src.sets->DataSet(src.setIndex) : nullptr;
}

int largestBlockCount(const tagGROUPINFO& info) {
  return std::max({int(info.wSampleCount), int(info.wReferenceCount), int(info.wResultCount)});
}

// The spectrum table of the all-data file.
void appendSpectrumTable(std::string& out, const CTextResultSource& src, const CDazuDataSet& d) {
  tagGROUPINFO info{};
  // info is filled only with a pool and a known group; points falls to 0 otherwise, and the table
  // shrinks to one empty line.
  const bool haveGroup = src.pool && src.pool->GetGroupInformation(src.group, &info);
  const int points = haveGroup ? info.wPoints : 0;
  if (points == 0) {
    out += kEnd;
    return;
  }
  const int count = largestBlockCount(info);
  Label label = d.mode == 2 ? (d.timeBehaviour ? Label{T(2275), &d.series[kSeriesTime], 4}
                                               : Label{T(2305), &d.series[kSeriesAngle], 4})
                            : d.timeBehaviour ? Label{T(2275), &d.series[kSeriesTime], 4}
                            : d.voltageSource ? Label{T(2228), &d.series[kSeriesVoltage], 6}
                                              : Label{T(2218), &d.series[kSeriesCurrentDensity], 8};
  out += T(2271) + "\t";
  const auto intensity = splitFirst(T(2273));
  for (int k = 0; k < count; ++k) {
    // A spectrum beyond the label's series keeps its number, without a value.
    if (static_cast<size_t>(k) < label.values->size())
      out += spectrumTitle(k, label.text, label.digits, (*label.values)[static_cast<size_t>(k)]) + "\t";
    else
      out += intensity.first + std::to_string(k + 1) + intensity.second + "\t";
  }
  out += kEnd;
  const size_t n = static_cast<size_t>(points);
  std::vector<double> x(n);
  // The size is passed in bytes: points times the size of a double. Without the x axis the table
  // ends after its title line.
  if (!src.pool->GetGroupData(src.group, x.data(), points * static_cast<int>(sizeof(double)), GROUPITEM_XAXIS))
    return;
  std::vector<std::vector<double>> spectra;
  for (int k = 0; k < count; ++k) {
    std::vector<double> v(n);
    // An empty vector marks a spectrum that could not be read, so the row loop can tell it from
    // one that holds zeros.
    if (!src.pool->GetBlockData(src.group, k, v.data(), points * static_cast<int>(sizeof(double)), BLOCKKIND_SAMPLE))
      v.clear();
    spectra.push_back(std::move(v));
  }
  for (size_t i = 0; i < n; ++i) {
    out += num("%.4g", x[i]) + "\t";
    for (const std::vector<double>& s : spectra)
      if (!s.empty()) out += num("%.4g", s[i]) + "\t";
    // In mode 1 the absorption factor of the point closes the row, as far as the factors reach.
    if (d.mode == 1 && i < d.absorptionFactors.size()) out += num("%.4g", d.absorptionFactors[i]);
    out += kEnd;
  }
}

// The column keeps the address of v, not a copy, so pass a series that lives until
// AppendResultTable has run, never a temporary.
CResultColumn col(int id, const std::vector<double>& v, const char* format = "%.4g") {
  return CResultColumn{T(id), &v, format, false};
}

// The luminous column of mode 0 (row 4) and of the time tables.
CResultColumn luminousColumn(const CDazuDataSet& d, const CChromixSettingParam& s) {
  // ModelNo 0 lists the luminance. The other models list the luminous series, which is one series
  // under two titles: intensity or flux, by the set's flag.
  if (s.ModelNo != 0) return col(d.luminousIntensity ? 2351 : 2342, d.series[kSeriesLuminous]);
  return col(2220, d.series[kSeriesLuminance]);
}

// The push order is the column order in the file. The main tables of all three modes and the time
// table share it, so a change here moves the columns in each of them.
void appendColourColumns(std::vector<CResultColumn>& c, const CDazuDataSet& d) {
  c.push_back(col(2239, d.series[kSeriesChromaX]));
  c.push_back(col(2240, d.series[kSeriesChromaY]));
  c.push_back(col(2258, d.series[kSeriesDominantWavelength]));
  c.push_back(col(2248, d.series[kSeriesExcitationPurity]));
  c.push_back(col(2250, d.series[kSeriesDistTemperature]));
  c.push_back(col(2252, d.series[kSeriesCct]));
  c.push_back(col(2254, d.series[kSeriesDuv]));
  c.push_back(col(2256, d.series[kSeriesRa]));
  c.push_back(col(2335, d.series[kSeriesPeakWavelength]));
  c.push_back(col(2337, d.series[kSeriesPeakWidth]));
}

// The currents and the voltage get more digits than the default: 8 and 6, the same numbers
// curveLabel uses for the current density and the voltage in the spectrum titles.
void appendElectricColumns(std::vector<CResultColumn>& c, const CDazuDataSet& d) {
  c.push_back(col(2218, d.series[kSeriesCurrentDensity], "%.8g"));
  c.push_back(col(2291, d.series[kSeriesCurrent], "%.8g"));
  c.push_back(col(2228, d.series[kSeriesVoltage], "%.6g"));
}

// The length of the time series sets the number of rows. luminous is true for mode 0 and false for
// mode 1, whose time table goes without the luminous column.
void appendTimeTable(std::string& out, const CDazuDataSet& d, const CChromixSettingParam& s, bool luminous) {
  std::vector<CResultColumn> c;
  c.push_back(col(2275, d.series[kSeriesTime]));
  c.push_back(col(2291, d.series[kSeriesCurrent], "%.8g"));
  c.push_back(col(2228, d.series[kSeriesVoltage], "%.6g"));
  if (luminous) c.push_back(luminousColumn(d, s));
  appendColourColumns(c, d);
  AppendResultTable(out, c, d.series[kSeriesTime].size());
}

std::string angleLine(const std::string& name, double value, bool viewAngle) {
  std::string line = name + "\t";
  // The value -1.0 means that there is no angle: the line then holds just the name and its TAB. A
  // view angle is halved for the plus-minus form, so 120 is handed over as 60; a tilt is written
  // as it stands.
  if (value != -1.0) line += (viewAngle ? FormatPlusMinus(value / 2) : num("%.3f", value)) + "\t" + T(2300);
  return line + kEnd;
}

}  // namespace

const char* DazuText(int englishId) {
  auto it = texts().find(englishId);
  // An unknown id gives an empty text rather than null, so T can build a string from the result in
  // every case.
  if (it == texts().end()) return "";
  // The language is asked at each call, so a change of language takes effect with the next text.
  return ColourLanguage() == 1 ? it->second.japanese : it->second.english;
}

std::string TextResultPath(const std::string& dataPath, const char* name) {
  // Drops the last four characters, a dot and three letters in a name such as "run1.dat", which
  // becomes "run1" plus name. The characters are not checked; a path shorter than four gives name
  // alone.
  return dataPath.substr(0, dataPath.size() >= 4 ? dataPath.size() - 4 : 0) + name;
}

void GetLevelUnitText(int unitIndex, std::string* text, bool voltageSource) {
  // Outside the three units the caller's text stays untouched, which also keeps the index within
  // the arrays below.
  if (!text || unitIndex < 0 || unitIndex > 2) return;
  static const char* volt[] = {"uV", "mV", "V"};
  static const char* amp[] = {"uA", "mA", "A"};
  *text = voltageSource ? volt[unitIndex] : amp[unitIndex];
}

// Needs src.settings, which setOf has checked for the writers. The lines depend on the mode,
// ModelNo and the time behaviour, and an empty line closes the header.
std::string MesDataHeader(const CTextResultSource& src, const CDazuDataSet& d, const std::string& path) {
  const CChromixSettingParam& s = *src.settings;
  const bool v = d.voltageSource != 0;
  std::string out = firstLine(src, d, path);
  // Modes 0 and 1 have fixed titles; any other mode takes a light-distribution title, for
  // intensity with ModelNo 2 and for luminance with the rest.
  out += (d.mode == 0 ? T(2243) : d.mode == 1 ? T(2283) : s.ModelNo == 2 ? T(2395) : T(2397)) + kEnd;
  out += sourceLine(d);
  out += monitorLine(d);
  const std::string degree = T(2300);
  // In mode 2 start and stop are angles, and the level held during the scan follows behind a TAB
  // with its electric unit. In the other modes start and stop are electric levels, each with its
  // own unit.
  if (d.mode == 2)
    out += T(2094) + "\t" + num("%f", d.startLevel) + " " + degree + " - " + num("%f", d.stopLevel) + " " + degree +
           "\t" + d.editLogStep + " " + unitText(d.angleLevelUnit, v) + kEnd;
  else
    out += T(2094) + "\t" + num("%f", d.startLevel) + " " + unitText(d.startUnit, v) + " - " + num("%f", d.stopLevel) +
           " " + unitText(d.stopUnit, v) + kEnd;
  // Mode 2 is tested first, so its step is in degrees even when logSpacing is set. A logarithmic
  // step has no unit.
  if (d.mode == 2) out += "Step(Linear)\t" + num("%f", d.stepLevel) + " " + degree + kEnd;
  else if (d.logSpacing) out += "Step(Log)\t" + d.editLogStep + kEnd;
  else out += "Step(Linear)\t" + num("%f", d.stepLevel) + " " + unitText(d.stepUnit, v) + kEnd;
  // ModelNo 0 in mode 0 writes two coefficients as the texts the set holds. Its other modes write
  // three numeric coefficients and the first value of three efficiency series. The other models
  // write one coefficient, and none in mode 1.
  if (s.ModelNo == 0 && d.mode == 0) {
    out += T(2391) + "\t" + d.editEqeCoeff + kEnd;
    out += T(2393) + "\t" + d.editPowerCoeff + kEnd;
  } else if (s.ModelNo == 0) {
    out += T(151) + "\t" + num("%f", d.luminanceCoeff) + kEnd;
    out += T(152) + "\t" + num("%f", d.energyCoeff) + kEnd;
    out += T(153) + "\t" + num("%f", d.photonCoeff) + kEnd;
    const auto& eqe = d.series[kSeriesEqe];
    const auto& power = d.series[kSeriesCoeffPowerEfficiency];
    const auto& current = d.series[kSeriesCurrentEfficiency];
    // An empty series has no first element to read, so its line is left out.
    if (!eqe.empty()) out += T(2283) + "\t" + num("%f", eqe[0]) + kEnd;
    if (!power.empty()) out += T(2295) + "\t" + num("%f", power[0]) + kEnd;
    if (!current.empty()) out += T(2268) + "\t" + num("%f", current[0]) + kEnd;
  } else if (d.mode != 1) {
    out += T(2323) + "\t" + d.editAllLightCoeff + kEnd;
  }
  out += areaLine(d);
  out += temperatureLine(d);
  // A pattern file takes the place of both the interval and the number of measurements. Without
  // time behaviour the interval stands alone.
  if (d.timeBehaviour && !d.patternFile) {
    out += intervalLine(d);
    out += T(2331) + "\t" + std::to_string(d.measureCount) + kEnd;
  } else if (d.timeBehaviour) {
    out += T(2333) + "\t" + d.patternFilePath + kEnd;
  } else {
    out += intervalLine(d);
  }
  out += startWaitLine(d, s);
  out += kEnd;
  return out;
}

// The short form of MesDataHeader: it shares the line helpers but gives a single level instead of
// a range, and no step or coefficients.
std::string LedMesDataHeader(const CTextResultSource& src, const CDazuDataSet& d, const std::string& path) {
  std::string out = firstLine(src, d, path);
  out += T(2369) + kEnd;
  out += sourceLine(d);
  out += monitorLine(d);
  out += T(2094) + "\t" + num("%f", d.startLevel) + " " + unitText(d.startUnit, d.voltageSource != 0) + kEnd;
  out += areaLine(d);
  out += temperatureLine(d);
  out += intervalLine(d);
  out += startWaitLine(d, *src.settings);
  out += kEnd;
  return out;
}

// Appends up to count titles to line, each with a TAB behind it. Without a result view it returns
// false and leaves line unchanged. seriesTitle is not used with code -1, where the titles are
// built from the label series.
bool AppendCurveTitles(std::string& line, int count, int code, const CTextResultSource& src, const CDazuDataSet& d,
                       const std::string& seriesTitle) {
  if (!src.sets || !src.sets->HasResultView(src.setIndex)) return false;
  const Label label = curveLabel(d);
  for (int f = 0; f < count; ++f) {
    // Code 3 stands for the x and y coordinates together, so its first two curves get separate
    // titles; a curve beyond them falls through to seriesTitle.
    if (code == 3 && f < 2) {
      line += T(f == 0 ? 2239 : 2240) + "\t";
    } else if (code == -1) {
      // A spectrum without its label value gets no title at all.
      if (static_cast<size_t>(f) >= label.values->size()) continue;
      line += spectrumTitle(f, label.text, label.digits, (*label.values)[static_cast<size_t>(f)]) + "\t";
    } else {
      line += seriesTitle + "\t";
    }
  }
  return true;
}

// Returns 0 and leaves the file system alone when the path, the set or its measured points are
// missing. Past canCreate the file exists, even when the result is 0.
int WriteDispMesData(const char* path, const CTextResultSource& src) {
  const CDazuDataSet* d = setOf(src);
  if (!path || !d || d->measuredPoints <= 0) return 0;
  if (!canCreate(path)) return 0;
  std::string out = MesDataHeader(src, *d, path);
  IDazuSets& sets = *src.sets;
  const int index = src.setIndex;
  // Without a result view there are no graphs to ask for: the file keeps the header alone and the
  // answer is still 0.
  if (!sets.HasResultView(index)) {
    writeFile(path, out);
    return 0;
  }
  std::vector<CDisplayedGraph> graphs(10);
  std::vector<std::vector<const std::vector<double>*>> curves(10);
  for (int i = 0; i < 10; ++i) {
    CDisplayedGraph& g = graphs[static_cast<size_t>(i)];
    // graphItems holds pairs, the x item and then the y item: graph 3 reads elements 6 and 7. The
    // x kind must come first, because the series code and the titles, data and curves below depend
    // on it.
    g.xKind = sets.XAxisKind(index, d->graphItems[static_cast<size_t>(2 * i)]);
    g.seriesCode = sets.YSeriesCode(index, d->graphItems[static_cast<size_t>(2 * i + 1)], g.xKind, i == 0);
    g.xTitle = sets.XAxisTitle(index, g.xKind);
    g.x = sets.XData(index, g.xKind);
    const int n = sets.CurveCount(index, g.xKind, g.seriesCode);
    std::string titles;
    AppendCurveTitles(titles, n, g.seriesCode, src, *d, sets.YAxisTitle(index, g.seriesCode));
    // The titles as one piece: AppendGraphBlocks writes each with its TAB.
    if (!titles.empty()) g.curveTitles.push_back(titles.substr(0, titles.size() - 1));
    std::vector<const std::vector<double>*> data = sets.YData(index, g.xKind, g.seriesCode);
    for (int c = 0; c < n; ++c) {
      // YData may return fewer curves than CurveCount names, or null ones. Such a curve gets a
      // null pointer with size 0, so curves and curveSizes keep n entries each and stay in step.
      const std::vector<double>* v = static_cast<size_t>(c) < data.size() ? data[static_cast<size_t>(c)] : nullptr;
      g.curves.push_back(v ? v->data() : nullptr);
      g.curveSizes.push_back(v ? v->size() : 0);
    }
  }
  CAngleLines angles;
  angles.showViewAngle = d->viewAngleShown != 0;
  angles.showTilt = d->tiltShown != 0;
  // viewAngleTilt alternates view angle and tilt for three evaluations: p = 1 reads elements 2 and
  // 3.
  for (int p = 0; p < 3; ++p) {
    angles.viewAngle[p] = d->viewAngleTilt[static_cast<size_t>(2 * p)];
    angles.tilt[p] = d->viewAngleTilt[static_cast<size_t>(2 * p + 1)];
  }
  angles.viewAngleText = T(10535);
  angles.tiltText = T(2065);
  angles.degreeText = T(2300);
  AppendGraphBlocks(out, graphs, d->voltageSource != 0, angles);
  return writeFile(path, out) ? 1 : 0;
}

// Writes the LED table and then the two panels. Unlike the other two writers it does not ask for
// measured points.
int WriteLedDispMesData(const char* path, const CTextResultSource& src) {
  const CDazuDataSet* d = setOf(src);
  if (!path || !d) return 0;
  if (!canCreate(path)) return 0;
  std::string out = LedMesDataHeader(src, *d, path);
  IDazuSets& sets = *src.sets;
  const int index = src.setIndex;
  if (!sets.HasResultView(index)) {
    writeFile(path, out);
    return 0;
  }
  const CChromixSettingParam& s = *src.settings;
  const bool multi = d->multiMeasure != 0;
  int rows = 1;
  tagGROUPINFO info{};
  // A single measurement has one row. Several have as many as the group's largest block count, or
  // none when the group has no information.
  if (multi) rows = src.pool && src.pool->GetGroupInformation(src.group, &info) ? largestBlockCount(info) : 0;
  if (multi) out += "N o.\t";
  // The table's texts, a reading of the set for each part of at most kPart points; the
  // chromaticity cells last (a panel may list them).
  constexpr int kPart = 1024;
  std::vector<int> items;
  // Item 23 is skipped. The order of the other entries among the first twenty becomes the column
  // order.
  for (int c = 0; c < 20; ++c)
    if (const int item = s.LEDGraph[static_cast<size_t>(c)]; item != 23) items.push_back(item);
  items.push_back(4);
  const size_t chroma = items.size() - 1;
  std::vector<std::string> chromaCells;
  std::vector<size_t> columns;
  // The test for first == 0 lets the loop run once with no rows, so the title line is written in
  // any case. 2500 rows are read in parts of 1024, 1024 and 452.
  for (int first = 0; first == 0 || first < rows; first += kPart) {
    const int count = std::min(kPart, rows - first);
    const IDazuSets::LedTable part = sets.LedTableTexts(index, items, first, count);
    if (first == 0) {
      // An item without a title ("---") has no column: neither title nor cell.
      for (size_t k = 0; k < chroma; ++k) {
        if (k >= part.titles.size() || part.titles[k].empty()) continue;
        out += part.titles[k];
        // The columns are chosen once, from the titles of the first part, and reused for each
        // later part, so all rows line up under the one title line.
        columns.push_back(k);
      }
      out += kEnd;
    }
    for (int i = 0; i < count; ++i) {
      static const std::vector<std::string> none;
      const std::vector<std::string>& row = static_cast<size_t>(i) < part.cells.size() ? part.cells[static_cast<size_t>(i)] : none;
      // A missing row or a short one gives empty cells, and the TABs keep the columns in place.
      auto cell = [&](size_t k) { return k < row.size() ? row[k] : std::string(); };
      if (multi) out += std::to_string(first + i + 1) + "\t";
      for (size_t k : columns) out += cell(k) + "\t";
      out += kEnd;
      // Gathered here, one for each row, because the panels come after the table and both may need
      // them.
      chromaCells.push_back(cell(chroma));
    }
  }
  out += kEnd;
  // The last two entries of LEDGraph choose the panels: 0 writes the spectra, anything else the
  // chromaticity values gathered above, all on one line.
  for (int panel : {s.LEDGraph[20], s.LEDGraph[21]}) {
    if (panel == 0) {
      out += T(2245) + "\t";
      if (multi) AppendCurveTitles(out, rows, -1, src, *d, sets.XAxisTitle(index, 2));
      else out += T(2273) + "\t";
      out += kEnd;
      const std::vector<double> x = sets.XData(index, 2);
      const std::vector<const std::vector<double>*> spectra = sets.YData(index, 2, -1);
      // The x axis sets the number of lines. Each holds a wavelength and one cell for each of the
      // rows measurements.
      for (size_t r = 0; r < x.size(); ++r) {
        out += FormatResultNumber("%.*f", 3, x[r]) + "\t";
        for (int c = 0; c < rows; ++c) {
          // A spectrum without data (or without this point) is an empty cell with its TAB.
          const std::vector<double>* v = static_cast<size_t>(c) < spectra.size() ? spectra[static_cast<size_t>(c)] : nullptr;
          if (v && r < v->size()) out += FormatResultNumber("%.*e", 3, (*v)[r]);
          out += "\t";
        }
        out += kEnd;
      }
    } else {
      out += T(2373) + "\t" + kEnd;
      for (const std::string& c : chromaCells) out += c + "\t";
      out += kEnd;
    }
    out += kEnd;
  }
  return writeFile(path, out) ? 1 : 0;
}

// Builds the main table by mode, followed by the spectra and, in modes 0 and 1, the time table;
// mode 2 ends with its angle lines. Any other mode gets the header alone.
int WriteAllMesData(const char* path, const CTextResultSource& src) {
  const CDazuDataSet* d = setOf(src);
  if (!path || !d || d->measuredPoints <= 0) return 0;
  if (!canCreate(path)) return 0;
  const CChromixSettingParam& s = *src.settings;
  std::string out = MesDataHeader(src, *d, path);
  const auto& series = d->series;
  std::vector<CResultColumn> main;
  if (d->mode == 0) {
    out += T(2243) + kEnd;
    appendElectricColumns(main, *d);
    main.push_back(luminousColumn(*d, s));
    main.push_back(col(2232, series[kSeriesCurrentEfficiency]));
    // Both choices stand under the same title, but ModelNo 0 takes the series computed with the
    // coefficients.
    main.push_back(col(2297, series[s.ModelNo == 0 ? kSeriesCoeffPowerEfficiency : kSeriesPowerEfficiency]));
    main.push_back(col(2285, series[kSeriesEqe]));
    appendColourColumns(main, *d);
    if (s.ModelNo == 2)
      main.push_back(d->luminousIntensity ? col(2131, series[kSeriesRadiantIntensity]) : col(2120, series[kSeriesRadiantFlux]));
    // The current density sets the number of rows here and in mode 1, the angle in mode 2.
    AppendResultTable(out, main, series[kSeriesCurrentDensity].size());
    out += kEnd;
    appendSpectrumTable(out, src, *d);
    out += kEnd;
    appendTimeTable(out, *d, s, true);
    out += kEnd;
  } else if (d->mode == 1) {
    out += T(2283) + kEnd;
    appendElectricColumns(main, *d);
    if (s.ModelNo == 1) main.push_back(col(2220, series[kSeriesLuminance]));
    // The same luminous series in either case; only the title changes, to intensity for ModelNo 3
    // with the flag set.
    main.push_back(col(s.ModelNo == 3 && d->luminousIntensity ? 2349 : 2342, series[kSeriesLuminous]));
    main.push_back(col(2281, series[kSeriesPowerEfficiency]));
    main.push_back(col(2232, series[kSeriesCurrentEfficiency]));
    main.push_back(col(2285, series[kSeriesEqe]));
    main.push_back(col(2289, series[kSeriesDiffEqe]));
    appendColourColumns(main, *d);
    // Only ModelNo 3 gets a radiant column in mode 1, where mode 0 gives it to ModelNo 2. It goes
    // behind the colour columns.
    if (s.ModelNo == 3)
      main.push_back(d->luminousIntensity ? col(2129, series[kSeriesRadiantIntensity]) : col(2118, series[kSeriesRadiantFlux]));
    AppendResultTable(out, main, series[kSeriesCurrentDensity].size());
    out += kEnd;
    appendSpectrumTable(out, src, *d);
    out += kEnd;
    appendTimeTable(out, *d, s, false);
    out += kEnd;
  } else if (d->mode == 2) {
    // One id serves twice: as the heading of the section and as the title of the distribution
    // column.
    const int title = s.ModelNo == 2 ? 2395 : 2397;
    out += T(title) + kEnd;
    main.push_back(col(2305, series[kSeriesAngle]));
    main.push_back(col(title, series[kSeriesDistribution]));
    // The cursor and area distributions are members of their own in the data set, not entries of
    // series.
    main.push_back(col(2344, d->distributionCursor1));
    main.push_back(col(2346, d->distributionArea));
    main.push_back(col(2383, series[kSeriesDistributionPhoton]));
    main.push_back(col(2385, series[kSeriesDistributionEnergy]));
    appendElectricColumns(main, *d);
    main.push_back(luminousColumn(*d, s));
    appendColourColumns(main, *d);
    AppendResultTable(out, main, series[kSeriesAngle].size());
    out += kEnd;
    appendSpectrumTable(out, src, *d);
    out += kEnd;
    const std::string view = T(10535), tilt = T(2065);
    const std::string names[3][2] = {{view, tilt}, {view + "(Cursor1)", tilt + "(Cursor1)"}, {view + "(Area)", tilt + "(Area)"}};
    // The names follow the pairs of viewAngleTilt: the distribution itself, then Cursor1, then the
    // area. The flag tells angleLine which of the two forms to use.
    for (int p = 0; p < 3; ++p) {
      out += angleLine(names[p][0], d->viewAngleTilt[static_cast<size_t>(2 * p)], true);
      out += angleLine(names[p][1], d->viewAngleTilt[static_cast<size_t>(2 * p + 1)], false);
    }
  }
  return writeFile(path, out) ? 1 : 0;
}

}  // namespace orvex::colour
