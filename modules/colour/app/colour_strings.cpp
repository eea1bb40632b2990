/*
 * Looks up the colour application's texts by id. The id passes through the deliverable's own
 * filter strings, then the small table of twins, then the framework's strings, and the first hit
 * wins. ColourStringById takes the id literally, while LoadColourString first swaps it for the
 * current language's twin.
 */
#include "modules/colour/app/colour_strings.h"

#include <map>

#include "framework/core/strings.h"
#include "modules/colour/app/resource_ids.h"

namespace orvex::colour {
namespace {

// Built on first use and kept for the life of the program, so references handed out to its strings
// stay valid.
const std::map<int, std::string>& common() {
  static const std::map<int, std::string> t = {
      {2086, "RT"},
      {2223, "EL"},
      {2224, "EL"},
      {2113, "ソースメータ制御"},
      {2114, "SourceMeter Control"},
      {2267, "電流効率 [cd/A]"},
      {2268, "Current efficiency [cd/A]"},
      {2282, "EQE"},
      {2283, "EQE"},
      {2229, "mA"},
      {2230, "V"},
      {2298, "配光分布"},
      {2299, "°"},
      {2300, "degree"},
      {2301, "Light distribution"},
      {2347, "LED測定"},
      {2369, "LED Measure"},
      {2348, "光度"},
      {2349, "Luminous Intensity"},
  };
  return t;
}

}  // namespace

const std::string& ColourStringById(const ColourProfile& profile, int id) {
  static const std::string chromixJa = "SOV 色データ形式 ( *.COL )|*.col|";
  static const std::string chromixEn = "SOV Color type ( *.COL )|*.col|";
  static const std::string dazuJa = "SOV ELデータ形式 ( *.OLE )|*.ole|";
  static const std::string dazuEn = "SOV ELData type ( *.OLE )|*.ole|";
  static const std::string plel = "SOV Color type ( *.PLEL )|*.plel|";
  static const std::string comparison = "SOV ComparisonAnalysis type ( *.cmp )|*.cmp|";
  static const std::string quantumYield = "SOV QuantumYield type (*.QUA)|*.qua|";
  static const std::string empty;
  // These ids must be tested before the general filters below, since 20003 would otherwise give
  // the COL or OLE text. Other ids fall through to the shared lookup.
  if (profile.plel) {
    // One text for both languages.
    if (id == 20003 || id == 20004) return plel;
    if (id == 20007) return comparison;
    if (id == 20009) return quantumYield;
  }
  if (id == 20003) return profile.dazu ? dazuJa : chromixJa;
  if (id == 20004) return profile.dazu ? dazuEn : chromixEn;
  auto it = common().find(id);
  if (it != common().end()) return it->second;
  // An unknown id ends as the static empty string, so callers always get a usable reference.
  return framework::LoadFrameworkString(id).empty() ? empty : framework::LoadFrameworkString(id);
}

const std::string& LoadColourString(int id) {
  const ColourProfile& p = ActiveColourProfile();
  // The framework's own ids keep the framework's selection (its flag is the same).
  return ColourStringById(p, SelectColResourceID(id));
}

}  // namespace orvex::colour
