/*
 * Turns the choices of a graph (data set, x item, y item) into the arrays, counts, titles and
 * colours needed to draw it. TakeSource copies one data set into src_, and the accessors then work
 * on that copy alone. Control runs from SetDataIndex or Refresh to GetXAxisKind, from there to
 * GetYSeriesCode, and with the resulting kind and code to the data and title methods. The list
 * builders are the link between an item's position and its code, so their order is part of the
 * contract. Spectra are there only after a Refresh that asked for them.
 */
#include "series_catalogue.h"

#include <algorithm>
#include <mutex>

#include "result_texts.h"

namespace orvex::dazu {

using namespace colour;

namespace {

// Indexed by y code modulo ten, so reordering the entries recolours the curves.
const COLORREF kColours[10] = {RGB(0, 0, 255),   RGB(0, 255, 0), RGB(128, 128, 0), RGB(255, 0, 255),
                               RGB(255, 0, 0),   RGB(0, 0, 128), RGB(0, 128, 0),   RGB(0, 128, 128),
                               RGB(128, 0, 128), RGB(128, 0, 0)};

// The luminous item: flux under condition 0, intensity under any other.
CYListItem luminousItem(const CListConditions& c) { return {19, c.condition == 0 ? 2339 : 2348}; }
// The leading light quantity of a list: luminance (code 0) for model 0, and code 19 for the other
// models.
CYListItem lItem(const CListConditions& c) { return c.modelNo == 0 ? CYListItem{0, 2221} : luminousItem(c); }
CYListItem rItem(const CListConditions& c) { return {22, c.condition == 0 ? 2116 : 2128}; }

// Code 3 stands for both coordinates at once and is drawn as two curves; 4 and 5 are the same two
// series one at a time.
void appendXY(std::vector<CYListItem>& l) {
  l.push_back({3, 2235});
  l.push_back({4, 2236});
  l.push_back({5, 2237});
}

// Codes 6, 7, 8 and 11 exist only under chromaSystem 0. Under another system the list is four
// entries shorter and what follows moves up, so a y item means nothing without the conditions it
// was built from.
void appendColour(std::vector<CYListItem>& l, const CListConditions& c) {
  if (c.chromaSystem == 0) {
    for (CYListItem i : {CYListItem{6, 2261}, {7, 2259}, {8, 2263}}) l.push_back(i);
  }
  for (CYListItem i : {CYListItem{9, 2265}, {10, 2253}}) l.push_back(i);
  if (c.chromaSystem == 0) l.push_back({11, 2255});
  l.push_back({17, 2334});
  l.push_back({18, 10005});
}

// Whether the efficiency entries are offered: not for model 2, and for model 3 only under
// condition 0.
bool eff(const CListConditions& c) { return !(c.modelNo == 2 || (c.modelNo == 3 && c.condition != 0)); }

}  // namespace

// The second modulo keeps negative input in range: -1 % 10 is -1 in C++, and (-1 + 10) % 10 picks
// entry 9.
COLORREF CurveColor(int i) { return kColours[((i % 10) + 10) % 10]; }

bool IsLightDistributionCode(int code) {
  return code == 16 || code == 20 || code == 21 || code == 24 || code == 25;
}

// An entry's position is the y item that GetYSeriesCode turns back into a code, so adding or
// moving an entry changes what the later indices mean. The conditions must be the same when a list
// is shown and when an index from it is decoded.
std::vector<CYListItem> BuildYList(const CListConditions& c, int xType, bool graph1) {
  std::vector<CYListItem> l;
  const bool effMode = c.mode == 1 || c.mode == 3;
  switch (xType) {
    case 0:
    case 1:
    case 5:
    case 6:
      if (!effMode) {
        l.push_back(lItem(c));
        l.push_back({1, 2234});
        if (!((c.modelNo == 3 && c.condition == 0) || (c.modelNo == 0 && c.mode == 2))) l.push_back({2, 2242});
        if (eff(c) && !(c.modelNo == 0 && c.mode == 2)) {
          l.push_back({15, 2294});
          l.push_back({13, 2282});
        }
        appendXY(l);
        appendColour(l, c);
        l.push_back({26, 2225});
        l.push_back({23, 2292});
        if (c.modelNo == 2) l.push_back(rItem(c));
      } else {
        // In modes 1 and 3 the list starts with code 19 for every model, model 0 included;
        // luminance is added further down for model 1 only.
        l.push_back(luminousItem(c));
        if (c.modelNo == 3)
          l.push_back(rItem(c));
        else if (c.modelNo == 1)
          l.push_back({2, 2242});
        if (eff(c)) {
          l.push_back({12, 2277});
          l.push_back({13, 2282});
          l.push_back({14, 2286});
        }
        l.push_back({1, 2234});
        if (c.modelNo == 1) l.push_back({0, 2221});
        appendXY(l);
        appendColour(l, c);
        l.push_back({26, 2225});
        l.push_back({23, 2292});
      }
      break;
    // Against wavelength there is one choice, the spectra themselves, marked by code -1 because
    // they are not one of the per-point series.
    case 2:
      l.push_back({-1, 2246});
      break;
    case 3:
      if (effMode) {
        l.push_back(luminousItem(c));
        if (c.modelNo == 3) l.push_back(rItem(c));
        if (eff(c)) {
          l.push_back({12, 2277});
          l.push_back({13, 2282});
          l.push_back({14, 2286});
        }
      } else {
        l.push_back(lItem(c));
      }
      l.push_back({1, 2234});
      appendXY(l);
      appendColour(l, c);
      l.push_back({23, 2292});
      break;
    default:
      // The five distributions push the rest back: the light quantity is item 0 without graph1 and
      // item 5 with it. GetYSeriesCode must therefore get the same graph1 as the list did.
      if (graph1) {
        l.push_back({16, c.modelNo == 2 ? 2394 : 2396});
        l.push_back({20, 2343});
        l.push_back({21, 2345});
        l.push_back({24, 2382});
        l.push_back({25, 2384});
      }
      l.push_back(lItem(c));
      appendXY(l);
      appendColour(l, c);
      l.push_back({23, 2292});
      l.push_back({1, 2234});
      if (c.modelNo == 2) l.push_back({22, 2128});
      break;
  }
  return l;
}

// The order must match the tables in XItemType and GetXAxisKind, which turn a position into a
// kind. The angle entry comes last so that leaving it out moves no other item.
std::vector<int> BuildXList(const CListConditions& c) {
  if (c.modelNo == 1) return {2225, 2292, 2234, 2244, 2209};
  std::vector<int> l = {2225, 2292, 2234, c.modelNo == 0 ? 2221 : (c.condition == 0 ? 2339 : 2348), 2244, 2209};
  if (c.mode == 2) l.push_back(2302);
  return l;
}

// Model 1 has no light quantity on its x axis, so item 3 is wavelength (2) there and the light
// quantity (6) for the other models. The mode is not known here, so item 6 gives 4 even where
// BuildXList offers no angle.
int XItemType(int modelNo, int xItem) {
  static const int kModel1[] = {0, 1, 5, 2, 3};
  static const int kOther[] = {0, 1, 5, 6, 2, 3, 4};
  if (modelNo == 1) return xItem >= 0 && xItem < 5 ? kModel1[xItem] : 0;
  return xItem >= 0 && xItem < 7 ? kOther[xItem] : 0;
}

// Gathers the settings first, then the set's fields under its lock, then the frames after the lock
// is released. The settings must come before the set, because a loaded file replaces the colour
// quadrilateral they supplied.
CSeriesSource TakeSource(CDazuData& data, bool withSpectra) {
  CSeriesSource s;
  s.valid = true;
  if (const CChromixSettingParam* p = data.settings()) {
    s.modelNo = p->ModelNo;
    s.divByCos = p->DivByCos;
    s.lambertianLumen = p->LambertianLumen;
    s.wattMeasure = p->WattMeasure;
    s.standardChk = p->StandardChk;
    s.colourStandard = p->LEDPlotpairFixed;
    s.cornerX = p->LEDGraphStandardX;
    s.cornerY = p->LEDGraphStandardY;
  }
  {
    // One lock spans all of these copies, so the series, the point count and the flags belong to
    // the same moment of a run. The vectors are copied whole; a reference kept here would outlive
    // the lock.
    std::lock_guard<std::mutex> g(data.lock());
    s.mode = data.m_nMode;
    s.chromaSystem = data.m_nChromaSystem;
    s.condition = data.m_nCondition;
    s.sourceMode = data.m_nSourceMode;
    s.multiMeasure = data.m_bMultiMeasure;
    s.fromFile = data.m_bFromFile;
    s.point = data.m_nPoint;
    s.measuring = data.m_bMeasuring;
    s.timeBehavior = data.m_bTimeBehavior;
    s.absorption = data.m_bUseCorrection;
    s.series = data.set.series;
    s.extra = data.extra;
    s.ledJudge = data.set.ledJudge;
    s.graphItems = data.set.graphItems;
    s.cri = data.cri;
    s.latest = data.m_colorResult;
    s.readings = data.m_aReading;
    s.monitoring = data.m_bMonitoring;
    s.alternative = data.set.alternativeSeries;
    // A loaded file's quadrilateral is its own.
    if (data.m_bFromFile) {
      s.colourStandard = data.set.chromaStandard;
      // The corners are stored as x, y pairs: corner 2 takes its x from entry 4 and its y from
      // entry 5.
      for (size_t i = 0; i < 4; ++i) {
        s.cornerX[i] = data.set.chromaCorners[2 * i];
        s.cornerY[i] = data.set.chromaCorners[2 * i + 1];
      }
    }
    s.peakAngle = data.m_dPeakAngle;
    s.halfWidth = data.m_dHalfWidth;
    s.peakAngleCurs1 = data.m_dPeakAngleCurs1;
    s.halfWidthCurs1 = data.m_dHalfWidthCurs1;
    s.peakAngleArea = data.m_dPeakAngleArea;
    s.halfWidthArea = data.m_dHalfWidthArea;
  }
  // The stored spectra: a loaded file's points; while a run goes, the frames it has
  // delivered; else every sample block of the group.
  IDazuFrames* f = data.frames();
  // LastFrame is an index, hence the + 1. With a last frame of 9 there are 10 stored spectra, but
  // a run that stands at point 4 counts only 4 of them.
  int stored = f ? f->LastFrame() + 1 : 0;
  if (s.fromFile)
    stored = s.point;
  else if (s.measuring && s.point > 0)
    stored = std::min(stored, s.point);
  s.spectraCount = std::max(stored, 0);
  // Without the spectra the view still needs the wavelength axis and its length, so frame 0 is
  // read for its x values and its y values are dropped.
  if (f && s.spectraCount > 0 && !withSpectra) {
    std::vector<double> y;
    f->Spectrum(0, s.wavelength, y);
  }
  if (withSpectra && f) {
    const int n = std::max(f->LastFrame() + 1, 0);
    s.spectra.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      std::vector<double> x, y;
      // Stopping at the first frame that fails keeps spectra[i] equal to frame i. The list can
      // then be shorter than spectraCount, which GetYData covers with null pointers.
      if (!f->Spectrum(i, x, y)) break;
      // The first x axis that is not empty serves all spectra; later ones are read and discarded.
      if (s.wavelength.empty()) s.wavelength = std::move(x);
      s.spectra.push_back(std::move(y));
    }
  }
  return s;
}

// The index is kept even when no set answers to it, so a later Refresh looks it up again. The
// spectra are not copied here.
bool CSeriesCatalogue::SetDataIndex(int index) {
  m_nIndex = index;
  return Refresh(false);
}

// Either outcome replaces src_, so pointers from GetXData, GetYData, XSeries or YSeries must not
// be used afterwards. Without a set the copy is reset and valid goes false, which stops old data
// from being shown.
bool CSeriesCatalogue::Refresh(bool withSpectra) {
  CDazuData* d = lookup_ ? lookup_(m_nIndex) : nullptr;
  if (!d) {
    src_ = CSeriesSource{};
    return false;
  }
  src_ = TakeSource(*d, withSpectra);
  return true;
}

CListConditions CSeriesCatalogue::Conditions() const {
  return CListConditions{src_.modelNo, src_.mode, src_.condition, src_.chromaSystem};
}

// Same mapping as XItemType except for model 0 in mode 0, whose table ends before the angle: item
// 6 gives 0 there instead of 4.
int CSeriesCatalogue::GetXAxisKind(int xItem) const {
  static const int kModel1[] = {0, 1, 5, 2, 3};
  static const int kMode0[] = {0, 1, 5, 6, 2, 3};
  static const int kOther[] = {0, 1, 5, 6, 2, 3, 4};
  if (src_.modelNo == 1) return xItem >= 0 && xItem < 5 ? kModel1[xItem] : 0;
  if (src_.modelNo == 0 && src_.mode == 0) return xItem >= 0 && xItem < 6 ? kMode0[xItem] : 0;
  return xItem >= 0 && xItem < 7 ? kOther[xItem] : 0;
}

// Rebuilds the list and reads the code at the position. For model 0 and x kind 0, y item 2 is code
// 2 in mode 0 but code 3 in mode 2, where the efficiencies are left out. An index outside the list
// falls back to a light quantity, 19 in modes 1 and 3 and 0 otherwise.
int CSeriesCatalogue::GetYSeriesCode(int yItem, int xKind, bool graph1) const {
  if (xKind == 2 || xKind == 9) return -1;
  const std::vector<CYListItem> l = BuildYList(Conditions(), xKind, graph1);
  if (yItem < 0 || static_cast<size_t>(yItem) >= l.size()) return src_.mode == 1 || src_.mode == 3 ? 19 : 0;
  return l[static_cast<size_t>(yItem)].code;
}

// The driven quantity is plotted from its planned values and the other from the measured ones:
// under source mode 1 voltage is planned and current measured, otherwise the reverse. Unlisted
// kinds count as angle.
const std::vector<double>* CSeriesCatalogue::XSeries(int xKind) const {
  if (!src_.valid) return nullptr;
  const auto& s = src_.series;
  const bool voltageSource = src_.sourceMode == 1;
  switch (xKind) {
    case 0: return &s[kSeriesCurrentDensity];
    case 1: return &s[voltageSource ? kSeriesCurrent : kSeriesPlannedCurrent];
    case 2:
    case 9: return &src_.wavelength;
    case 3: return &s[kSeriesTime];
    case 5: return &s[voltageSource ? kSeriesPlannedVoltage : kSeriesVoltage];
    case 6: return &s[src_.modelNo == 0 || src_.modelNo == 1 ? kSeriesLuminance : kSeriesLuminous];
    default: return &s[kSeriesAngle];
  }
}

const double* CSeriesCatalogue::GetXData(int xKind) const {
  const std::vector<double>* v = XSeries(xKind);
  return v && !v->empty() ? v->data() : nullptr;
}

int CSeriesCatalogue::GetXCount(int xKind) const {
  const std::vector<double>* v = XSeries(xKind);
  return v ? static_cast<int>(v->size()) : 0;
}

// In mode 1 with absorption set, codes 2, 12, 13 and 14 switch to their kSeriesAlt series; the
// other codes ignore the flag. Code 3 returns just the x coordinate, and GetYData adds the second
// curve.
const std::vector<double>* CSeriesCatalogue::YSeries(int code) const {
  if (!src_.valid) return nullptr;
  const auto& s = src_.series;
  const auto& x = src_.extra;
  const bool abs = src_.mode == 1 && src_.absorption;
  switch (code) {
    case 0: return &s[kSeriesLuminance];
    case 1: return &s[kSeriesVoltage];
    case 2: return &s[abs ? kSeriesAltCurrentEfficiency : kSeriesCurrentEfficiency];
    case 3:
    case 4: return &s[kSeriesChromaX];
    case 5: return &s[kSeriesChromaY];
    case 6: return &s[kSeriesDominantWavelength];
    case 7: return &s[kSeriesExcitationPurity];
    case 8: return &s[kSeriesDistTemperature];
    case 9: return &s[kSeriesCct];
    case 10: return &s[kSeriesDuv];
    case 11: return &s[kSeriesRa];
    case 12: return &s[abs ? kSeriesAltPowerEfficiency : kSeriesPowerEfficiency];
    case 13: return &s[abs ? kSeriesAltEqe : kSeriesEqe];
    case 14: return &s[abs ? kSeriesAltDiffEqe : kSeriesDiffEqe];
    case 15: return &s[kSeriesCoeffPowerEfficiency];
    case 16: return &s[kSeriesDistribution];
    case 17: return &s[kSeriesPeakWavelength];
    case 18: return &s[kSeriesPeakWidth];
    case 19: return &s[kSeriesLuminous];
    case 20: return &x[kDistCurs1];
    case 21: return &x[kDistArea];
    case 22:
      // Only models 2 and 3 have radiant series; for the others code 22 means power efficiency,
      // and the title and name methods make the same split.
      if (src_.modelNo == 2 || src_.modelNo == 3)
        return &s[src_.condition != 0 ? kSeriesRadiantIntensity : kSeriesRadiantFlux];
      return &s[kSeriesPowerEfficiency];
    case 23: return &s[kSeriesCurrent];
    case 24: return &s[kSeriesDistributionPhoton];
    case 25: return &s[kSeriesDistributionEnergy];
    case 26: return &s[kSeriesCurrentDensity];
    default: return nullptr;
  }
}

bool CSeriesCatalogue::GetYData(int code, std::vector<const double*>& out) const {
  if (!src_.valid) return false;
  if (code == -1) {
    int n = GetCurveCount(2, -1);
    // Mode 3 without multiMeasure shows one spectrum at most, however many are stored.
    if (src_.mode == 3 && !src_.multiMeasure) n = std::min(n, 1);
    out.clear();
    // A curve whose spectrum was not copied gets a null pointer, so the vector keeps one entry per
    // curve. After a Refresh without spectra all of them are null, and callers must check before
    // reading.
    for (int i = 0; i < n; ++i)
      out.push_back(static_cast<size_t>(i) < src_.spectra.size() ? src_.spectra[static_cast<size_t>(i)].data() : nullptr);
    return true;
  }
  const std::vector<double>* v = YSeries(code);
  if (!v) return false;
  out.clear();
  out.push_back(v->empty() ? nullptr : v->data());
  if (code == 3) {
    const std::vector<double>& y = src_.series[kSeriesChromaY];
    out.push_back(y.empty() ? nullptr : y.data());
  }
  return true;
}

// The number of points that can be read from each curve. For code -1 that is the length of the
// wavelength axis, not the number of spectra.
int CSeriesCatalogue::GetYCount(int code) const {
  if (!src_.valid) return 0;
  if (code == -1) return static_cast<int>(src_.wavelength.size());
  // These efficiencies count as empty under any condition but 0, although GetYData may still hand
  // out a pointer; the count decides whether there is something to draw.
  if ((code == 12 || code == 13 || code == 14) && src_.condition != 0) return 0;
  const std::vector<double>* v = YSeries(code);
  if (!v) return 0;
  // Both curves are read up to one count, so the shorter series sets it: 5 x values and 4 y values
  // give 4.
  if (code == 3) return static_cast<int>(std::min(v->size(), src_.series[kSeriesChromaY].size()));
  return static_cast<int>(v->size());
}

// For the spectral kinds the code plays no part and each stored spectrum is a curve. Otherwise
// only code 3 has two.
int CSeriesCatalogue::GetCurveCount(int xKind, int code) const {
  if (xKind == 2 || xKind == 7 || xKind == 9) return src_.spectraCount;
  return code == 3 ? 2 : 1;
}

int CSeriesCatalogue::xNameId(int xKind) const {
  switch (xKind) {
    case 0: return 2225;
    case 1: return 2292;
    case 2:
    case 9: return 2244;
    case 3: return 2276;
    case 5: return 2234;
    case 6:
      if (src_.modelNo == 0 || src_.modelNo == 1) return 2221;
      return src_.condition != 0 ? 2348 : 2339;
    default: return 2302;
  }
}

void CSeriesCatalogue::GetXAxisTitle(int xKind, std::string* out) const {
  if (!out) return;
  int id = 2304;
  switch (xKind) {
    case 0: id = 2217; break;
    case 1: id = 2290; break;
    case 2:
    case 9: id = 2270; break;
    case 3: id = 2274; break;
    case 5: id = 2227; break;
    case 6:
      id = src_.modelNo == 0 || src_.modelNo == 1 ? 2219 : (src_.condition != 0 ? 2350 : 2341);
      break;
    default: break;
  }
  *out = ResultText(id, japanese_);
}

// An unknown code returns before the assignment, so the caller's string keeps its old text.
void CSeriesCatalogue::GetYAxisTitle(int code, std::string* out) const {
  if (!out) return;
  const bool radiant = src_.modelNo == 2 || src_.modelNo == 3;
  int id = 0;
  switch (code) {
    case -1: id = 2272; break;
    // In mode 2 with divByCos set the title is the bare name, without the [cd/m2] unit.
    case 0: id = src_.mode == 2 && src_.divByCos ? 2221 : 2219; break;
    case 1: id = 2227; break;
    case 2: id = 2231; break;
    case 3: id = 2235; break;
    case 4: id = 2236; break;
    case 5: id = 2237; break;
    case 6: id = 2257; break;
    case 7: id = 2247; break;
    case 8: id = 2249; break;
    case 9: id = 2251; break;
    case 10: id = 2253; break;
    case 11: id = 2255; break;
    case 12: id = 2280; break;
    case 13: id = 2284; break;
    case 14: id = 2288; break;
    case 15: id = 2296; break;
    case 16: id = src_.modelNo == 2 ? 2394 : 2396; break;
    case 17: id = 2335; break;
    case 18: id = 2337; break;
    case 19: id = src_.condition != 0 ? 2350 : 2341; break;
    case 20: id = 2343; break;
    case 21: id = 2345; break;
    case 22: id = radiant ? (src_.condition != 0 ? 2130 : 2119) : 2280; break;
    case 23: id = 2290; break;
    case 24: id = 2382; break;
    case 25: id = 2384; break;
    case 26: id = 2217; break;
    default: return;
  }
  *out = ResultText(id, japanese_);
}

// 0 means that the code has no name; GetGraphTitle relies on it to leave its output alone.
int CSeriesCatalogue::yNameId(int code) const {
  const bool radiant = src_.modelNo == 2 || src_.modelNo == 3;
  switch (code) {
    case -1: return 2246;
    case 0: return 2221;
    case 1: return 2234;
    case 2: return 2242;
    case 3: return 2235;
    case 4: return 2236;
    case 5: return 2237;
    case 6: return 2261;
    case 7: return 2259;
    case 8: return 2263;
    case 9: return 2265;
    case 10: return 2253;
    case 11: return 2255;
    case 12: return 2277;
    case 13: return 2282;
    case 14: return 2286;
    case 15: return 2294;
    case 16: return src_.modelNo == 2 ? 2394 : 2396;
    case 17: return 2334;
    case 18: return 10005;
    case 19: return src_.condition != 0 ? 2348 : 2339;
    case 20: return 2343;
    case 21: return 2345;
    case 22: return radiant ? (src_.condition != 0 ? 2128 : 2116) : 2277;
    case 23: return 2292;
    case 24: return 2382;
    case 25: return 2384;
    case 26: return 2225;
    default: return 0;
  }
}

// The x name comes first: kind 0 with code 0 gives "Current density - Luminance" in English.
void CSeriesCatalogue::GetGraphTitle(int code, std::string* out, int xKind) const {
  if (!out) return;
  const int y = yNameId(code);
  if (y == 0) return;
  *out = ResultText(xNameId(xKind), japanese_) + " - " + ResultText(y, japanese_);
}

// The second colour is the next one in the table, for codes with two curves: code 3 gets entries 3
// and 4. Code -1 has a fixed dark green as its first colour. Codes outside -1 to 26 leave the
// array as it was.
void CSeriesCatalogue::GetCurveColors(int code, COLORREF out[2]) const {
  if (!out || code < -1 || code > 26) return;
  out[0] = code == -1 ? RGB(0, 128, 0) : CurveColor(code);
  out[1] = CurveColor(code + 1);
}

// ledJudge holds a centre and a half-width per item, so item 1 reads entries 2 and 3. Both limits
// are exclusive: with centre 100 and half-width 5, 95 and 105 fail and 96 passes, and a half-width
// of 0 lets nothing through. Items without a standard count as within it.
BOOL CSeriesCatalogue::IsWithinStandard(int item, double value) const {
  if (item < 0 || item > 5) return TRUE;
  const double centre = src_.ledJudge[static_cast<size_t>(2 * item)];
  const double half = src_.ledJudge[static_cast<size_t>(2 * item + 1)];
  return centre - half < value && value < centre + half ? TRUE : FALSE;
}

}  // namespace orvex::dazu
