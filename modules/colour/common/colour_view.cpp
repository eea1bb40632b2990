/*
 * Turns measured frames from the data pool into colour values, information-box texts and diagram
 * points. For a box, ColorInfoRequests or LabInfoRequests first clears the result and sets its
 * want flags, CalcFrameColor or CalcUnitColor then computes into the same structure, and the
 * matching Format function prints what the flags ask for. BuildDiagramPoints makes its own request
 * and runs the calculation for each frame shown. The functions at the end translate a list
 * position into an item code through the DAZU lists.
 */
#include "modules/colour/common/colour_view.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "modules/colour/app/resource_ids.h"
#include "modules/colour/common/dazu_lists.h"

namespace orvex::colour {

namespace {

// The block of a frame copied out of the data pool; empty when the pool has none.
std::vector<double> blockOf(framework::CSovMesSbMem& pool, int group, int frame, int kind, int points) {
  // The pool is given a size in bytes, not points. Clearing on failure lets callers tell a missing
  // block from one that holds zeros.
  std::vector<double> v(static_cast<size_t>(points));
  if (!pool.GetBlockData(group, frame, v.data(), points * static_cast<int>(sizeof(double)), kind)) v.clear();
  return v;
}

// The attribute has the compiler check arguments against literal formats. Formats taken from a
// Texts table are not literals there, so their arguments must be matched by hand.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had. A text of 600 characters is cut to
  // the 511 that fit in line, and a negative result, an encoding error, appends nothing.
  if (n > 0) out.append(line, static_cast<size_t>(std::min<int>(n, sizeof line - 1)));
}

bool copyOut(const std::string& text, char* buffer, size_t length) {
  // The terminating zero needs room too: 99 characters take a buffer of at least 100. A text that
  // does not fit is refused whole, with the buffer left untouched.
  if (!buffer || text.size() >= length) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// The texts of the information boxes, English and Japanese.
struct Texts {
  // The tables below fill these pointers by position, so a member added or moved here has to be
  // added or moved in all four of them.
  const char *viewAngle, *observer, *type, *light, *object, *tristimulus, *xy, *uv, *uvPrime, *dominant, *temperature,
      *tcp, *duv, *ra, *criHead, *ri, *labDiff, *lab, *luvDiff, *luv;
};

// The last four entries are null because FormatColorInfo does not print the CIELAB and CIELUV
// texts.
const Texts kColorEnglish = {
    "View Angle\r\n", " : %d deg\r\n", "Illuminant color type\r\n : %s\r\n", "Illuminant color", "Object color",
    "Tristimulus Values\r\n X : %g\r\n Y : %g\r\n Z : %g\r\n", "Chromaticity Coordinates\r\n x : %g\r\n y : %g\r\n",
    "Chromaticity Coordinates\r\n u : %g\r\n v : %g\r\n", "Chromaticity Coordinates\r\n u : %g\r\n v : %g\r\n",
    "Dominant Wavelength\r\n : %g nm\r\nExcitation Purity\r\n : %g %%\r\n",
    "Distribution Temperature\r\n : %g K\r\nCCT\r\n : %g K\r\n", "CCT\r\n Tcp %g K\r\n", "Deviation\r\n duv %g\r\n",
    "CRI\r\n Ra  %g\r\n", "CRI\r\n", " R%d : %g\r\n", nullptr, nullptr, nullptr, nullptr};

// The same appendf calls serve both languages, so each format needs the same placeholders in the
// same order as its English counterpart.
const Texts kColorJapanese = {
    "視野角\r\n", " : %d 度\r\n", "光源色種別\r\n : %s\r\n", "光源色", "物体色",
    "三刺激値\r\n X : %g\r\n Y : %g\r\n Z : %g\r\n", "色度座標\r\n x : %g\r\n y : %g\r\n",
    "色度座標\r\n u : %g\r\n v : %g\r\n", "色度座標\r\n u' : %g\r\n v' : %g\r\n",
    "主波長\r\n : %g nm\r\n刺激純度\r\n : %g %%\r\n", "分布温度\r\n : %g K\r\n相関色温度\r\n : %g K\r\n",
    "相関色温度\r\n Tcp %g K\r\n", "偏差\r\n duv %g\r\n", "演色評価数\r\n Ra  %g\r\n", "演色評価数\r\n",
    " R%d : %g\r\n", nullptr, nullptr, nullptr, nullptr};

// The entries for tcp and duv are null here. FormatLabInfo does not look at wantCct or wantDuv,
// and printing either would pass a null format to vsnprintf.
const Texts kLabEnglish = {
    "View Angle\r\n", " : %d deg\r\n", "Illuminant color type\r\n : %s\r\n", "Illuminant color", "Object color",
    "Tristimulus Values\r\n X : %g\r\n Y : %g\r\n Z : %g\r\n", "Chromaticity Cordinates\r\n x : %g\r\n y : %g\r\n",
    "Chromaticity Cordinates\r\n u : %g\r\n v : %g\r\n", "Chromaticity Cordinates\r\n u : %g\r\n v : %g\r\n",
    "Dominant Wavelength\r\n : %g nm\r\nExcitation Purity\r\n : %g %%\r\n",
    "Distribution Temperture\r\n : %g K\r\nCCT\r\n : %g K\r\n", nullptr, nullptr, "CRI\r\n Ra  %g\r\n", "CRI\r\n",
    " R%d : %g\r\n",
    "CIELAB Color Difference\r\n Delta L : %g\r\n Delta a : %g\r\n Delta b : %g\r\n Delta E : %g\r\n",
    "CIELAB Color Space\r\n L : %g\r\n a : %g\r\n b : %g\r\n",
    "CIELUV Color Difference\r\n Delta L : %g\r\n Delta u : %g\r\n Delta v : %g\r\n Delta E : %g\r\n",
    "CIELUV Color Space\r\n L : %g\r\n u : %g\r\n v : %g\r\n"};

const Texts kLabJapanese = {
    "視野角\r\n", " : %d 度\r\n", "光源色種別\r\n : %s\r\n", "光源色", "物体色",
    "三刺激値\r\n X : %g\r\n Y : %g\r\n Z : %g\r\n", "色度座標\r\n x : %g\r\n y : %g\r\n",
    "色度座標\r\n u : %g\r\n v : %g\r\n", "色度座標\r\n u' : %g\r\n v' : %g\r\n",
    "主波長\r\n : %g nm\r\n刺激純度\r\n : %g %%\r\n", "分布温度\r\n : %g K\r\n相関色温度\r\n : %g K\r\n", nullptr,
    nullptr, "演色評価数\r\n Ra  %g\r\n", "演色評価数\r\n", " R%d : %g\r\n",
    "CIELAB 色差\r\n ΔL : %g\r\n Δa : %g\r\n Δb : %g\r\n ΔE : %g\r\n", "CIELAB 色空間\r\n L : %g\r\n a : %g\r\n b : %g\r\n",
    "CIELUV 色差\r\n ΔL : %g\r\n Δu : %g\r\n Δv : %g\r\n ΔE : %g\r\n", "CIELUV 色空間\r\n L : %g\r\n u : %g\r\n v : %g\r\n"};

// Writes the part both kinds of box share. The tristimulus values appear in every text, the rest
// according to the want flags, so the flags must be the ones the calculation ran with.
void appendCommon(std::string& s, const Texts& t, const tagCOLOR_RESULT& r, BOOL withHeader) {
  if (withHeader) {
    s += t.viewAngle;
    appendf(s, t.observer, static_cast<int>(r.observer));
    // A measType of 1 names the light source; any other value is shown as an object colour.
    appendf(s, t.type, r.measType == 1 ? t.light : t.object);
  }
  appendf(s, t.tristimulus, r.X, r.Y, r.Z);
  if (r.wantXy) appendf(s, t.xy, r.x, r.y);
  if (r.wantUv) appendf(s, t.uv, r.u, r.v);
  if (r.wantUvPrime) appendf(s, t.uvPrime, r.uPrime, r.vPrime);
  if (r.wantDominant) appendf(s, t.dominant, r.dominantWavelength, r.purity);
  if (r.wantDistTemp) appendf(s, t.temperature, r.distTemp, r.cct);
}

// Type 3 prints Ra alone, type 2 adds R9 to R15 (i starts at 8 and the label is i + 1), and any
// other type adds R1 to R15.
void appendCri(std::string& s, const Texts& t, const tagCOLOR_RESULT& r, int renderingType) {
  appendf(s, t.ra, r.Ra);
  if (renderingType == 3) return;
  s += t.criHead;
  for (int i = renderingType == 2 ? 8 : 0; i < 15; ++i) appendf(s, t.ri, i + 1, r.R[i]);
}

}  // namespace

namespace {

// The colour of one frame with the sample taken from the block of sampleKind; light: the
// light-source evaluation (no reference or result blocks).
BOOL calcColour(framework::CSovMesSbMem& pool, const CChromixSettingParam& settings,
                const std::vector<double> (*isoTables)[3], tagCOLOR_RESULT* result, int group, int frame,
                int sampleKind, bool light) {
  if (!result) return 0;
  tagGROUPINFO info{};
  if (!pool.GetGroupInformation(group, &info) || info.wPoints == 0) return 0;
  // The frame is checked against the longest of the three kinds. Whether the sample, reference and
  // ratio exist for this frame is left to the block reads below.
  const int frames = std::max({info.wSampleCount, info.wReferenceCount, info.wResultCount});
  if (frames == 0 || frame < 0 || frame >= frames) return 0;
  const int n = info.wPoints;
  std::vector<double> x(static_cast<size_t>(n));
  // A first x value of 0 is treated as an axis that was not filled, since rebinning needs real
  // positions.
  if (!pool.GetGroupData(group, x.data(), n * static_cast<int>(sizeof(double)), GROUPITEM_XAXIS) || x[0] == 0)
    return 0;
  const std::vector<double> sample = blockOf(pool, group, frame, sampleKind, n);
  const std::vector<double> reference = blockOf(pool, group, frame, BLOCKKIND_REFERENCE, n);
  const std::vector<double> ratio = blockOf(pool, group, frame, 11, n);
  // The light-source evaluation needs the sample alone; an object colour also needs its reference
  // and ratio.
  if (sample.empty() || (!light && (reference.empty() || ratio.empty()))) return 0;
  // A reference that was never measured holds only zeros: the frame has no reference, and
  // its ratio of 0 everywhere is no colour.
  if (!light && std::all_of(reference.begin(), reference.end(), [](double v) { return v == 0.0; })) return 0;

  // The letters stand for sample, reference and ratio, the digits for the 5 nm and 1 nm grids.
  // Spectra that are not filled stay empty, which the final call tests for the 1 nm reference and
  // ratio.
  ColourSpectrum s5, r5, q5, s1, r1, q1;
  if (!RebinColourSpectrum(sample.data(), x.data(), n, kGrid5nm, &s5)) return 0;
  if (!light && (!RebinColourSpectrum(reference.data(), x.data(), n, kGrid5nm, &r5) ||
                 !RebinColourSpectrum(ratio.data(), x.data(), n, kGrid5nm, &q5)))
    return 0;
  // The 1 nm spectra are made in addition to the 5 nm ones, which are passed in either case.
  const bool grid1 = settings.ColorTableNew != 0;
  if (grid1) {
    if (!RebinColourSpectrum(sample.data(), x.data(), n, kGrid1nm, &s1)) return 0;
    // The frame's own reference is the 1-nm reference; a frame without one passes its sample
    // there, as the light-source evaluation expects a spectrum in that place.
    if (!reference.empty() && !RebinColourSpectrum(reference.data(), x.data(), n, kGrid1nm, &r1)) return 0;
    if (!ratio.empty() && !RebinColourSpectrum(ratio.data(), x.data(), n, kGrid1nm, &q1)) return 0;
  }
  tagISOTEMP_TABLE table{nullptr, nullptr, nullptr, 0};
  const tagISOTEMP_TABLE* tablePtr = nullptr;
  // The table is offered only when a correlated temperature or its deviation is wanted and the
  // observer is 2 or 10 degrees.
  if ((result->wantCct || result->wantDuv) && (result->observer == 2 || result->observer == 10)) {
    tablePtr = &table;
    if (isoTables) {
      const std::vector<double>* cols = isoTables[result->observer == 10 ? 1 : 0];
      // The shortest column decides: lengths of 70, 70 and 64 give 64, which is below 65, so the
      // table keeps its null columns and a count of 0. The pointers lead into the caller's
      // vectors, which must outlive the calculation.
      const size_t count = std::min({cols[0].size(), cols[1].size(), cols[2].size()});
      if (count >= 65) table = {cols[0].data(), cols[1].data(), cols[2].data(), static_cast<int>(count)};
    }
  }
  const ColourSpectrum illuminant = settings.LampSpectrum;
  const ColourSpectrum standard = settings.LampReferSpectrum;
  // The reference lamp's spectrum is passed only with exactly 95 values; with any other length the
  // calculation gets null in its place.
  return CalcColorData(&s5, light ? nullptr : &r5, light ? nullptr : &q5, &illuminant,
                       standard.size() == 95 ? &standard : nullptr, tablePtr, result, grid1 ? &s1 : nullptr,
                       grid1 ? (r1.empty() ? &s1 : &r1) : nullptr, grid1 && !q1.empty() ? &q1 : nullptr) != 0;
}

}  // namespace

BOOL CalcFrameColor(framework::CSovMesSbMem& pool, const CChromixSettingParam& settings,
                    const std::vector<double> (*isoTables)[3], tagCOLOR_RESULT* result, int group, int frame) {
  // The result must arrive with its want flags and observer set, because they steer the
  // calculation.
  return calcColour(pool, settings, isoTables, result, group, frame, BLOCKKIND_SAMPLE, settings.ColorMeasType == 1);
}

BOOL CalcUnitColor(framework::CSovMesSbMem& pool, const CChromixSettingParam& settings,
                   const std::vector<double> (*isoTables)[3], tagCOLOR_RESULT* result, int group, int frame,
                   int blockKind) {
  if (!result) return 0;
  // Evaluated as a light source whatever ColorMeasType says, so blockKind may name any block and
  // no reference is needed. The type stays changed in the caller's result even if the calculation
  // fails.
  result->measType = 1;
  return calcColour(pool, settings, isoTables, result, group, frame, blockKind, true);
}

BOOL FormatColorInfo(char* buffer, size_t length, const tagCOLOR_RESULT& r, const CChromixSettingParam& settings,
                     BOOL withHeader) {
  const Texts& t = ColourLanguage() ? kColorJapanese : kColorEnglish;
  std::string s;
  appendCommon(s, t, r, withHeader);
  // This text takes cctDuv, whereas the distribution temperature text in appendCommon takes cct.
  if (r.wantCct) appendf(s, t.tcp, r.cctDuv);
  if (r.wantDuv) appendf(s, t.duv, r.duv);
  if (r.wantCri) appendCri(s, t, r, settings.RenderingType);
  return copyOut(s, buffer, length);
}

BOOL FormatLabInfo(char* buffer, size_t length, const tagCOLOR_RESULT& r, const CChromixSettingParam&,
                   BOOL withHeader, int diagram) {
  const Texts& t = ColourLanguage() ? kLabJapanese : kLabEnglish;
  std::string s;
  appendCommon(s, t, r, withHeader);
  // The rendering type is fixed at 1 here, so Ra and all of R1 to R15 are listed whatever the
  // settings say.
  if (r.wantCri) appendCri(s, t, r, 1);
  if (diagram == kDiagramLab) {
    // The difference is tested first because LabInfoRequests sets wantLab in every request; the
    // other way round it would not be printed. Both texts take the same three fields, and the
    // difference adds dEab.
    if (r.wantDiff) appendf(s, t.labDiff, r.L, r.a, r.b, r.dEab);
    else if (r.wantLab) appendf(s, t.lab, r.L, r.a, r.b);
  } else if (diagram == kDiagramLuv) {
    if (r.wantDiff) appendf(s, t.luvDiff, r.L, r.uStar, r.vStar, r.dEuv);
    else if (r.wantLab) appendf(s, t.luv, r.L, r.uStar, r.vStar);
  }
  return copyOut(s, buffer, length);
}

BOOL ColorInfoRequests(int diagram, int observer, const CChromixSettingParam& settings, tagCOLOR_RESULT* r) {
  // An unsuitable diagram is refused before the result is touched.
  if (!r || (diagram != kDiagramXy && diagram != kDiagramUvPrime)) return 0;
  // Clears the want flags and values of an earlier use, which would otherwise ask for and print
  // things this diagram does not show.
  std::memset(r, 0, sizeof *r);
  const bool light = settings.ColorMeasType == 1;
  r->measType = settings.ColorMeasType;
  r->observer = static_cast<uint16_t>(observer);
  r->dayLightType = static_cast<int16_t>(settings.DayLightType);
  if (diagram == kDiagramXy) {
    r->wantXy = 1;
    r->wantDominant = 1;
    // Distribution temperature, colour rendering, correlated temperature and duv are requested for
    // light sources only; an object colour gets 0 in these flags.
    r->wantDistTemp = light;
    r->wantCri = light;
  } else {
    r->wantUvPrime = 1;
    r->wantCct = light;
  }
  r->wantDuv = light;
  return 1;
}

BOOL LabInfoRequests(int diagram, int observer, const CChromixSettingParam& settings, tagCOLOR_RESULT* r) {
  if (!r || (diagram != kDiagramLab && diagram != kDiagramLuv)) return 0;
  std::memset(r, 0, sizeof *r);
  r->measType = settings.ColorMeasType;
  r->observer = static_cast<uint16_t>(observer);
  r->dayLightType = static_cast<int16_t>(settings.DayLightType);
  r->wantLab = 1;
  // wantLab stays set beside this flag, so the formatter has to give the difference precedence.
  r->wantDiff = settings.UseDeltaColor;
  return 1;
}

BOOL BuildDiagramPoints(framework::CSovMesSbMem& pool, const CChromixSettingParam& settings,
                        const std::vector<double> (*isoTables)[3], uint16_t kind, int diagram, int observer,
                        int group, int frame, const std::vector<int>& frameFlags,
                        std::vector<CColourDiagramPoint>* points, CColourDiagramPoint* current) {
  if (!points) return 0;
  // Holds the request alone and is copied for each frame, so results of one frame do not carry
  // over into the next.
  tagCOLOR_RESULT request{};
  request.measType = settings.ColorMeasType;
  request.observer = static_cast<uint16_t>(observer);
  request.dayLightType = static_cast<int16_t>(settings.DayLightType);
  if (kind == kKindChromaticity) {
    if (diagram == kDiagramXy) request.wantXy = 1;
    else request.wantUvPrime = 1;
  } else {
    request.wantLab = 1;
  }
  for (size_t i = 0; i < points->size(); ++i) {
    // The current frame is shown even without a flag, and a flag list shorter than the points
    // counts as off for the rest. Entries not shown keep what the caller had in them.
    const bool shown = (i < frameFlags.size() && frameFlags[i]) || static_cast<int>(i) == frame;
    if (!shown) continue;
    // Each point is the colour of its own frame.
    tagCOLOR_RESULT r = request;
    CColourDiagramPoint& p = (*points)[i];
    if (!CalcFrameColor(pool, settings, isoTables, &r, group, static_cast<int>(i))) {
      // A frame without a colour is reset to a default point, so its earlier position does not
      // remain.
      p = CColourDiagramPoint{};
      continue;
    }
    if (kind == kKindChromaticity) {
      if (r.wantXy) p = {r.x, r.y, 0, true};
      else if (r.wantUvPrime) p = {r.uPrime, r.vPrime, 0, true};
      else p = {r.u, r.v, 0, true};
    } else if (diagram == kDiagramLab) {
      // Lightness goes third, after the two plotted axes; the chromaticity points above have 0 in
      // that place.
      p = {r.a, r.b, r.L, true};
    } else {
      p = {r.uStar, r.vStar, r.L, true};
    }
  }
  // Copied after the loop, which has just recomputed this frame's point. A frame outside the list
  // gives a default point.
  if (current) {
    if (frame >= 0 && static_cast<size_t>(frame) < points->size()) *current = (*points)[static_cast<size_t>(frame)];
    else *current = CColourDiagramPoint{};
  }
  return 1;
}

}  // namespace orvex::colour

namespace orvex::colour {

int ElItemCode(int position, int mode, int model, bool luminousIntensity, bool reduced) {
  // The list depends on these conditions, so the position must come from a list built with the
  // same ones; otherwise it leads to another item's code.
  CDazuListSource s;
  s.mode = mode;
  s.model = model;
  s.condition = luminousIntensity ? 1 : 0;
  s.chromaSystem = reduced ? 1 : 0;
  return CodeAtPosition(ElItemList(s), position);
}

int AdItemCode(int position, int model, bool reduced) {
  // The mode is not a parameter here and keeps the default of CDazuListSource.
  CDazuListSource s;
  s.model = model;
  s.chromaSystem = reduced ? 1 : 0;
  return CodeAtPosition(AdItemList(s), position);
}

int AnalysisCode(int position, int mode, int model, bool reduced, const bool switches[7], bool wavLenAt) {
  CDazuListSource s;
  s.mode = mode;
  s.model = model;
  s.chromaSystem = reduced ? 1 : 0;
  int flags[8] = {0, 0, 0, 0, 0, 0, 0, wavLenAt ? 1 : 0};
  // The seven switches take places 0 to 6 and wavLenAt the eighth. A null switches array counts as
  // all off.
  for (int i = 0; i < 7; ++i) flags[i] = switches && switches[i] ? 1 : 0;
  const int code = CodeAtPosition(CursorItemList(s, flags), position);
  // A negative code is answered as 0, whereas ElItemCode and AdItemCode pass on whatever
  // CodeAtPosition returns.
  return code < 0 ? 0 : code;
}

}  // namespace orvex::colour
