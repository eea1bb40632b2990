/*
 * Builds the combo-box lists of the colour views as tables of shown flag, text and code, and
 * converts between codes and positions. ListSourceOf gathers what a list depends on; elListNumber
 * turns that into a list number, for which ElItemList picks the leading codes and itemList adds
 * the shared colour and peak items. SelectInList and CodeAtPosition both count just the shown
 * entries, so a list rebuilt from the same source leads from a position back to its code.
 */
#include "modules/colour/common/dazu_lists.h"

#include <algorithm>

namespace orvex::colour {

namespace {

struct Label {
  const char* japanese;
  const char* english;
};

// The list texts of the item codes (Japanese, English).
Label itemLabel(int code, const CDazuListSource& s, bool fluxAlways) {
  switch (code) {
    case 0: return {"輝度", "Luminance"};
    // With a voltage source the voltage is the quantity that is set, so the item offers the
    // current, and the other way round.
    case 1: return s.sourceMode != 0 ? Label{"電流", "Current"} : Label{"電圧", "Voltage"};
    case 2: return {"電流効率", "Current efficiency [cd/A]"};
    case 3: return {"色度座標 x y", "Chromaticity Coordinates x y"};
    case 4: return {"色度座標 x", "Chromaticity Coordinates x"};
    case 5: return {"色度座標 y", "Chromaticity Coordinates y"};
    case 6: return {"主波長", "Dominant Wavelength"};
    case 7: return {"刺激純度", "Excitation Purity"};
    case 8: return {"分布温度", "Distribution Temperature"};
    case 9: return {"相関色温度", "CCT"};
    case 10: return {"偏差", "duv"};
    case 11: return {"平均演色性", "CRI"};
    case 12: return {"電力効率", "Power efficiency"};
    case 13: return {"外部量子効率", "EQE"};
    case 14: return {"微分外部量子効率", "Diff Ext QE"};
    case 15: return {"電力効率", "Power efficiency [lm/W]"};
    case 17: return {"Peak WL", "Peak WL"};
    case 18: return {"Peak FWHM", "Peak FWHM"};
    case 19:
      return s.condition != 0 && !fluxAlways ? Label{"光度", "Luminous Intensity"} : Label{"光束", "Luminous Flux"};
    case 22: return s.condition != 0 ? Label{"放射強度", "Radiant Intensity"} : Label{"放射束", "Radiant Flux"};
    default: return {"", ""};
  }
}

std::string text(const Label& l, const CDazuListSource& s) { return s.japanese ? l.japanese : l.english; }

// The codes dropped with the second chromaticity system. CursorItemList applies the same rule in
// its own cursor codes (17, 18, 19 and 22), so the two must change together.
bool reducedOut(int code) { return code == 6 || code == 7 || code == 8 || code == 11; }

// head, then the colour items (without 6, 7, 8 and 11 under the second system), then the
// peak items; each entry labelled by its item code.
std::vector<CDazuListEntry> itemList(std::vector<int> head, const CDazuListSource& s, bool fluxAlways) {
  for (int c : {3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18}) head.push_back(c);
  std::vector<CDazuListEntry> list;
  for (int c : head) {
    // No head passed in holds 6, 7, 8 or 11, so the filter touches the colour items only.
    if (s.chromaSystem != 0 && reducedOut(c)) continue;
    list.push_back({1, text(itemLabel(c, s, fluxAlways), s), c});
  }
  return list;
}

// Which EL list applies: 1 to 6 the EQE and LED modes, 7 to 12 the others (odd: the first
// chromaticity system).
int elListNumber(const CDazuListSource& s) {
  const bool second = s.chromaSystem != 0;
  const int d = s.mode, m = s.model;
  const bool f = s.condition != 0;
  int n;
  // The tests run in order, so modes 1 and 3 never reach the later ones. Mode 0 with ModelNo 3 and
  // the condition set gives 11, and the second system makes it 12.
  if (d == 1 || d == 3) n = m == 0 ? 1 : (m == 3 && !f) ? 3 : 5;
  else if (m == 0 && d == 2) n = 9;
  else if (m == 2 || (m == 3 && f)) n = 11;
  else n = 7;
  return n + (second ? 1 : 0);
}

}  // namespace

CDazuListSource ListSourceOf(const CDazuDataSet& set, int model, bool japanese) {
  CDazuListSource s;
  s.mode = set.mode;
  s.chromaSystem = set.reducedItems;
  s.condition = set.luminousIntensity;
  s.sourceMode = set.voltageSource;
  s.model = model;
  s.japanese = japanese;
  return s;
}

std::vector<CDazuListEntry> ElItemList(const CDazuListSource& s) {
  const int n = elListNumber(s);
  const int c0 = s.model != 0 ? 19 : 0;
  // Lists 2, 4 and 6 always label 19 as the luminous flux.
  const bool fluxAlways = n == 2 || n == 4 || n == 6;
  switch (n) {
    case 1:
    case 2: return itemList({19, 22, 12, 2, 13, 14, 1}, s, fluxAlways);
    case 3:
    case 4: return itemList({19, 22, 12, 13, 14, 1}, s, fluxAlways);
    case 5: return itemList({19, 2, 1}, s, fluxAlways);
    case 6: return itemList({19, 22, 2, 1}, s, fluxAlways);
    case 9:
    case 10: return itemList({0, 1}, s, fluxAlways);
    case 11:
    case 12: return itemList({19, 1, 2}, s, fluxAlways);
    default: return itemList({c0, 1, 2, 15, 13}, s, fluxAlways);
  }
}

// The result is the first code of the list ElItemList builds from the same source, so the fallback
// is present in that list.
int ElItemFallback(const CDazuListSource& s) {
  if (elListNumber(s) <= 6) return 19;
  return s.model != 0 ? 19 : 0;
}

std::vector<CDazuListEntry> AdItemList(const CDazuListSource& s, bool haveSets) {
  // The change goes into a copy: without sets the full colour items are listed, whatever system s
  // names.
  CDazuListSource t = s;
  if (!haveSets) t.chromaSystem = 0;
  return itemList({s.model != 0 ? 19 : 0}, t, false);
}

int AdItemFallback(const CDazuListSource& s) { return s.model != 0 ? 19 : 0; }

std::vector<CDazuListEntry> CursorItemList(const CDazuListSource& s, const int flags[8]) {
  static const char* const cursorTexts[12] = {"Cursor1",         "Cursor2",           "Cursor_1and2",
                                              "Peak Counts",     "Peak Wavelength",   "FWHM(Peak)",
                                              "Area",            "Trough Counts",     "Trough Wavelength",
                                              "FWHM(Trough)",    "Wavelength at [1]", "Wavelength at [2]"};
  std::vector<CDazuListEntry> list;
  for (int c = 0; c < 12; ++c) {
    // Codes 3 to 10 read flags 0 to 7, and code 11 shares flag 7 with code 10. Hidden items stay
    // in the table with shown 0; without flags only the three cursors show.
    const int shown = c < 3 ? 1 : (flags ? (flags[c < 11 ? c - 3 : 7] != 0 ? 1 : 0) : 0);
    list.push_back({shown, cursorTexts[c], c});
  }
  // The DAZU entries: cursor codes 12 to 22 show the items 0, 1 and 3 to 11.
  auto add = [&](int code) {
    // Item 2 has no cursor code, hence the jump: 13 is item 1, 14 is item 3 and 22 is item 11.
    const int item = code == 12 ? 0 : code == 13 ? 1 : code - 11;
    list.push_back({1, text(itemLabel(item, s, false), s), code});
  };
  const bool second = s.chromaSystem != 0;
  if (s.mode == 0 && !second && s.model != 0)
    list.push_back({1, text(itemLabel(19, s, false), s), kCursorItemLuminous});
  else if (s.mode == 0 && s.model == 0)
    add(12);
  for (int code = 13; code <= 22; ++code)
    if (!second || code <= 16 || code == 20 || code == 21) add(code);
  return list;
}

CDazuListSelection SelectInList(const std::vector<CDazuListEntry>& list, int code, bool lastMatch) {
  CDazuListSelection r;
  for (const CDazuListEntry& e : list) {
    if (!e.shown) continue;
    // Without lastMatch the first hit stays; with it each later hit replaces the one before.
    if (e.code == code && (lastMatch || !r.matched)) {
      r.index = static_cast<int>(r.texts.size());
      r.matched = true;
    }
    r.texts.push_back(e.text);
  }
  return r;
}

int CodeAtPosition(const std::vector<CDazuListEntry>& list, int position) {
  int n = 0;
  for (const CDazuListEntry& e : list) {
    if (!e.shown) continue;
    // Hidden entries do not advance n. In mode 1 with all flags off, position 3 skips codes 3 to
    // 11 and gives 13. A negative position matches nothing.
    if (n++ == position) return e.code;
  }
  return -1;
}

}  // namespace orvex::colour
