/*
 * Maps string ids to the wording of the result views, in Japanese or English, from one constant
 * table. A lookup goes by the Japanese id and a language flag picks the column; the English id
 * stored in a row is a value to hand out, not a second key. Both public functions read the same
 * table, which does not change once it is built, so they can be called in any order and from
 * several threads without a lock.
 */
#include "result_texts.h"

#include <map>

namespace orvex::dazu {

namespace {

// One row of the table, filed under its Japanese id. Where both languages share an id, english
// repeats the key, as 2334 does.
struct Text {
  int english;
  const char* ja;
  const char* en;
};

// The map is built on the first call and lives until the program ends, so references into it stay
// valid. Keys must be unique: a std::map built from a list keeps one row per key and drops a
// duplicate without a word.
const std::map<int, Text>& table() {
  static const std::map<int, Text> t = {
      // Axis titles.
      {2217, {2218, "電流密度 [mA/cm2]", "Current density [mA/cm2]"}},
      {2028, {2029, "規格値", "Standard"}},
      {2378, {2379, "---", "---"}},
      {2380, {2381, "---", "---"}},
      {2290, {2291, "電流 [mA]", "Current [mA]"}},
      {2270, {2271, "波長 [nm]", "WaveLength [nm]"}},
      {2274, {2275, "時間 [s]", "Time [s]"}},
      {2227, {2228, "電圧 [V]", "Voltage [V]"}},
      {2219, {2220, "輝度 [cd/m2]", "Luminance [cd/m2]"}},
      {2350, {2351, "光度 [cd]", "Luminous Intensity [cd]"}},
      {2341, {2342, "光束 [lm]", "Luminous Flux [lm]"}},
      {2304, {2305, "角度 [degree]", "Angle [degree]"}},
      {2272, {2273, "EL強度 [counts]", "EL Intensity [counts]"}},
      {2231, {2232, "電流効率 [cd/A]", "Current efficiency [cd/A]"}},
      {2257, {2258, "主波長 [nm]", "Dominant Wavelength [nm]"}},
      {2247, {2248, "刺激純度 [%]", "Excitation Purity [%]"}},
      {2249, {2250, "分布温度 [K]", "Distribution Temperature [K]"}},
      {2251, {2252, "相関色温度 [K]", "CCT [K]"}},
      {2280, {2281, "電力効率 [lm/W]", "Power efficiency [lm/W]"}},
      {2284, {2285, "外部量子効率 [%]", "EQE [%]"}},
      {2288, {2289, "微分外部量子効率 [%]", "Diff Ext QE [%]"}},
      {2296, {2297, "電力効率 [lm/W]", "Power efficiency [lm/W]"}},
      {2335, {2335, "Peak WL [nm]", "Peak WL [nm]"}},
      {2337, {2337, "Peak FWHM [nm]", "Peak FWHM [nm]"}},
      {2130, {2131, "放射強度 [W/sr]", "Radiant Intensity [W/sr]"}},
      {2119, {2120, "放射束 [W]", "Radiant Flux [W]"}},
      // Names in graph titles and list items.
      {2225, {2233, "電流密度", "Current density"}},
      {2292, {2293, "電流", "Current"}},
      {2234, {2241, "電圧", "Voltage"}},
      {2221, {2222, "輝度", "Luminance"}},
      {2339, {2340, "光束", "Luminous Flux"}},
      {2348, {2349, "光度", "Luminous Intensity"}},
      {2244, {2245, "波長", "WaveLength"}},
      {2209, {2210, "時間", "Time"}},
      {2276, {2278, "時間", "Time"}},
      {2302, {2303, "角度", "Angle"}},
      {2242, {2243, "電流効率", "Current efficiency [cd/A]"}},
      {2294, {2295, "電力効率", "Power efficiency [lm/W]"}},
      {2282, {2283, "外部量子効率", "EQE"}},
      {2277, {2279, "電力効率", "Power efficiency"}},
      {2286, {2287, "微分外部量子効率", "Diff Ext QE"}},
      {2235, {2238, "色度座標 x y", "Chromaticity Coordinates x y"}},
      {2236, {2239, "色度座標 x", "Chromaticity Coordinates x"}},
      {2237, {2240, "色度座標 y", "Chromaticity Coordinates y"}},
      {2261, {2262, "主波長", "Dominant Wavelength"}},
      {2259, {2260, "刺激純度", "Excitation Purity"}},
      {2263, {2264, "分布温度", "Distribution Temperature"}},
      {2265, {2266, "相関色温度", "CCT"}},
      {2253, {2254, "偏差", "duv"}},
      {2255, {2256, "平均演色性", "CRI"}},
      {2334, {2334, "Peak WL", "Peak WL"}},
      {10005, {10005, "Peak FWHM", "Peak FWHM"}},
      {2116, {2118, "放射束", "Radiant Flux"}},
      {2128, {2129, "放射強度", "Radiant Intensity"}},
      {2246, {2269, "Intensity", "EL Intensity"}},
      {2394, {2395, "配光分布(光度)", "Light distribution(Luminous Intensity)"}},
      {2396, {2397, "配光分布(輝度)", "Light distribution(Luminance)"}},
      {2343, {2344, "配光分布(CURS1)", "Light Distribution (CURS1)"}},
      {2345, {2346, "配光分布(AREA)", "Light distribution (AREA)"}},
      {2382, {2383, "配光分布(PHOTON)", "Light distribution (PHOTON)"}},
      {2384, {2385, "配光分布(ENERGY)", "Light distribution (ENERGY)"}},
      // The polar plot's labels.
      {10534, {10535, "視野角", "View angle"}},
      {2064, {2065, "傾き", "Tilt"}},
      {2299, {2300, "°", "degree"}},
      // Graph settings dialog.
      {2336, {2338, "グラフ%s %s軸表示範囲エラー", "Graph%s %s Axis range error."}},
      {1326, {10018, "グラフ設定", "Graph Setting"}},
      // Context menus.
      {217, {217, "配光分布追加", "Add Polar Plot"}},
      {218, {218, "配光分布クリア", "Clear Polar Plot"}},
      // Add Polar Plot label words.
      {2386, {2387, "Intensity", "Intensity"}},
  };
  return t;
}

}  // namespace

// The search goes by Japanese id only: 2225 gives "Current density" in English, while its English
// id 2233 is not a key and gives an empty string. Format texts come back unfilled, so the caller
// of 2336 must still supply its two %s values, the second being the axis.
std::string ResultText(int japaneseId, bool japanese) {
  const auto it = table().find(japaneseId);
  if (it == table().end()) return {};
  return japanese ? it->second.ja : it->second.en;
}

// 2225 gives 2233 and 2334 gives 2334. An unknown id also comes back unchanged, so equal ids do
// not prove that a text exists.
int EnglishTwinId(int japaneseId) {
  const auto it = table().find(japaneseId);
  return it == table().end() ? japaneseId : it->second.english;
}

}  // namespace orvex::dazu
