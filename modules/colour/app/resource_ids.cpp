/*
 * Maps a dialog or string id to its twin in the module's language and holds the profiles of the
 * three deliverables. The pairs are stored as compact runs, which expand unrolls into one flat
 * table for DAZU profiles and a shorter one for the rest. SelectColResourceID joins the active
 * profile and language, both kept in atomics, with a search of the matching table. The application
 * should set both before asking for ids, since until then Chromix and English apply.
 */
#include "modules/colour/app/resource_ids.h"

#include <atomic>
#include <vector>

#include "framework/core/strings.h"

namespace orvex::colour {
namespace {

// A run of pairs whose two ids rise by the same step from pair to pair.
struct Run {
  // Pair n, counted from 0, is japanese + n * step and english + n * step. {10201, 10202, 10, 2}
  // gives 10201/10202 up to 10219/10220, while {2235, 2238, 3, 1} gives 2235/2238, 2236/2239 and
  // 2237/2240.
  int japanese, english, count, step;
};

// The pairs in table order; a single pair is a run of one.
constexpr Run kRuns[] = {
    {209, 210, 1, 0},     {1317, 1318, 1, 0},   {1326, 10018, 1, 0},  {1330, 1331, 1, 0},   {1333, 1334, 1, 0},
    {10017, 1323, 1, 0},  {10019, 10020, 1, 0}, {1336, 10021, 1, 0},  {1346, 10023, 1, 0},  {1351, 10025, 1, 0},
    {1357, 10026, 1, 0},  {1356, 10027, 1, 0},  {1358, 10028, 1, 0},  {1344, 10024, 1, 0},
    // The colour part: 20101/20102 up to the last pair of the result texts.
    {20101, 20102, 1, 0}, {30009, 30010, 1, 0}, {30007, 30008, 1, 0}, {10201, 10202, 10, 2}, {10121, 10122, 1, 0},
    {10123, 10124, 1, 0}, {10301, 10302, 14, 2}, {10402, 10403, 1, 0}, {10400, 10401, 1, 0}, {40001, 40002, 6, 2},
    {40101, 40102, 1, 0}, {40103, 40104, 1, 0}, {10510, 10511, 14, 2}, {10550, 10551, 17, 2},
    // The DAZU, EL, angular, instrument, stage and power-meter texts.
    {2223, 2224, 1, 0},   {2020, 2021, 1, 0},   {2058, 2059, 1, 0},   {2113, 2114, 1, 0},   {2217, 2218, 1, 0},
    {2219, 2220, 1, 0},   {10017, 1323, 1, 0},  {2227, 2228, 1, 0},   {2231, 2232, 1, 0},   {2235, 2238, 3, 1},
    {10134, 10125, 3, 1}, {10165, 10164, 1, 0}, {10156, 10153, 3, 1}, {10137, 10128, 6, 1}, {2022, 2025, 1, 0},
    {2026, 2027, 1, 0},   {2257, 2258, 1, 0},   {2247, 2248, 5, 2},   {2225, 2233, 1, 0},   {2234, 2241, 1, 0},
    {2221, 2222, 1, 0},   {2242, 2243, 1, 0},   {2261, 2262, 1, 0},   {2259, 2260, 1, 0},   {2263, 2264, 1, 0},
    {2265, 2266, 1, 0},   {2244, 2245, 1, 0},   {2246, 2269, 1, 0},   {2270, 2271, 3, 2},   {2276, 2278, 1, 0},
    {2052, 2053, 1, 0},   {2056, 2057, 1, 0},   {2062, 2063, 1, 0},   {2277, 2279, 1, 0},   {2280, 2281, 5, 2},
    {10145, 10148, 1, 0}, {10149, 10150, 1, 0}, {10120, 10146, 1, 0}, {2290, 2291, 3, 2},   {10151, 10152, 1, 0},
    {2296, 2297, 1, 0},   {2298, 2301, 1, 0},   {2394, 2395, 1, 0},   {2396, 2397, 1, 0},   {2076, 2077, 1, 0},
    {2078, 2079, 1, 0},   {2299, 2300, 1, 0},   {2302, 2303, 1, 0},   {2304, 2305, 1, 0},   {2080, 2081, 1, 0},
    {2082, 2083, 1, 0},   {30115, 30116, 1, 0}, {40013, 40014, 1, 0}, {2087, 2088, 1, 0},   {2089, 2090, 1, 0},
    {2310, 2312, 1, 0},   {2308, 2309, 1, 0},   {2314, 2315, 3, 2},   {2091, 2092, 4, 2},   {2322, 2323, 6, 2},
    {2336, 2338, 1, 0},   {2267, 2268, 1, 0},   {2339, 2340, 4, 2},   {2382, 2383, 1, 0},   {2384, 2385, 1, 0},
    {10143, 10144, 1, 0}, {2099, 2100, 1, 0},   {2138, 2139, 1, 0},   {2115, 2117, 1, 0},   {2116, 2118, 1, 0},
    {2119, 2120, 1, 0},   {132, 133, 1, 0},     {2348, 2349, 3, 2},   {2122, 2123, 3, 2},   {2354, 2355, 3, 2},
    {2356, 2357, 4, 2},   {2128, 2129, 1, 0},   {2368, 2367, 1, 0},   {2365, 2366, 1, 0},   {2347, 2369, 1, 0},
    {2370, 2371, 1, 0},   {2372, 2373, 1, 0},   {10330, 10331, 1, 0}, {10160, 10159, 1, 0}, {10162, 10161, 1, 0},
    {2130, 2131, 3, 2},   {40105, 40106, 1, 0}, {130, 131, 1, 0},     {138, 139, 1, 0},     {135, 134, 1, 0},
    {2376, 2377, 1, 0},   {2386, 2387, 1, 0},   {2388, 2389, 1, 0},   {2064, 2065, 1, 0},   {2136, 2137, 1, 0},
    {2028, 2029, 1, 0},   {2378, 2379, 1, 0},   {2380, 2381, 1, 0},   {2140, 2141, 1, 0},   {136, 137, 1, 0},
    {140, 141, 1, 0},     {142, 143, 1, 0},     {146, 147, 1, 0},     {144, 145, 1, 0},     {148, 151, 3, 1},
    {2390, 2391, 1, 0},   {2392, 2393, 1, 0},   {154, 155, 1, 0}};

// Unrolls the runs in table order, which is also the search order. The short table is cut out by
// position, so moving a run across the 20101 or 2223 entry changes what Chromix and Glowmod can
// translate.
std::vector<ResourcePair> expand(bool chromix) {
  std::vector<ResourcePair> out;
  bool colourPart = false;
  for (const Run& r : kRuns) {
    // These two ids mark the first run of the colour part and the first run after it; whoever
    // changes either run has to change the test too.
    if (r.japanese == 20101) colourPart = true;
    if (r.japanese == 2223) colourPart = false;
    // Chromix: its first pair, then the colour part alone.
    if (chromix && !(r.japanese == 209 || colourPart)) continue;
    // A run of one has step 0, which does no harm because i stays 0.
    for (int i = 0; i < r.count; ++i) out.emplace_back(r.japanese + i * r.step, r.english + i * r.step);
  }
  return out;
}

// Atomics, so a thread may read the language or profile while another sets it; the two are
// separate, however, and are not switched as one.
std::atomic<int> g_japanese{0};
std::atomic<const ColourProfile*> g_profile{nullptr};

}  // namespace

const ColourProfile& ChromixProfile() {
  static const ColourProfile p{"Chromix", framework::FrameworkBuild::Older, ".COL", "[Chromix]", "1.0.0.0",
                               "Oct 17 2005", 20003, false};
  return p;
}

const ColourProfile& LumivoltProfile() {
  static const ColourProfile p{"Lumivolt", framework::FrameworkBuild::Current, ".OLE", "[DAZU]", "1.0.0.0",
                               "Apr  6 2016", 20003, true};
  return p;
}

// Runs without the DAZU extension, so it shares Chromix's id table, but it names its own file tag
// and sets plel.
const ColourProfile& GlowmodProfile() {
  static const ColourProfile p{"Glowmod", framework::FrameworkBuild::Older, ".PLEL", "[Glowmod]", "1.0.0.0",
                               "Oct 17 2005", 20003, false, "QUA ", true};
  return p;
}

// Each table is built once, on the first call, and is not changed afterwards, so the returned
// spans stay valid while the program runs. The choice rests on dazu alone, not on the
// deliverable's name.
std::span<const ResourcePair> ColourResourcePairs(const ColourProfile& profile) {
  static const std::vector<ResourcePair> chromix = expand(true);
  static const std::vector<ResourcePair> lumivolt = expand(false);
  return profile.dazu ? std::span<const ResourcePair>(lumivolt) : std::span<const ResourcePair>(chromix);
}

// Either twin may be passed, and an id already in the wanted language comes back unchanged. With
// japanese 1, id 10204 matches the pair 10203/10204 and gives 10203; with 0 it gives 10204. The
// first match wins, so the pair 10017/1323, listed twice in the full table, answers from its first
// place.
int SelectColResourceIDFor(const ColourProfile& profile, int id, int japanese) {
  for (const ResourcePair& p : ColourResourcePairs(profile))
    if (p.first == id || p.second == id) return japanese ? p.first : p.second;
  return framework::SelectResourceID(id);
}

void SetColourLanguage(int japanese) { g_japanese = japanese ? 1 : 0; }
int ColourLanguage() { return g_japanese.load(); }
// Only the pointer is stored, so the profile has to live as long as it is active. Null brings back
// the Chromix fallback.
void SetActiveColourProfile(const ColourProfile* profile) { g_profile = profile; }
const ColourProfile& ActiveColourProfile() {
  const ColourProfile* p = g_profile.load();
  return p ? *p : ChromixProfile();
}

int SelectColResourceID(int id) { return SelectColResourceIDFor(ActiveColourProfile(), id, ColourLanguage()); }

}  // namespace orvex::colour
