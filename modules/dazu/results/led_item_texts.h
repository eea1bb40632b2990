// The texts of the LED-mode result items (0 to 21) of one data set: a column title with
// its unit, a cell of one point (or of the latest result while monitoring) with the
// standard mark, and a panel line; and the tests against the user's standards.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "modules/dazu/results/series_catalogue.h"

namespace orvex::dazu {

// The item's title (0 to 21) in the set's measuring condition; "---" for an empty slot.
std::string LedItemTitle(int item, bool intensity, bool japanese);
// The item list of the LED graph dialog (22 entries in flux mode, 21 in intensity mode).
std::vector<std::string> LedItemList(bool intensity, bool japanese);
// Whether an item has no column (21, and 20 in intensity mode).
bool IsEmptyLedItem(int item, bool intensity);
// The factor FormatWithUnit applies for a unit text ("mW" 1000, "kV" 0.001, ...).
double UnitFactor(const std::string& unit);

class CLedItemTexts : public CSeriesCatalogue {
 public:
  // The column title ending in its TAB; empty for an item without a column.
  void FormatColumnTitle(int item, std::string& out);
  // A point's cell (the latest result while monitoring); nothing without a data set.
  void FormatCellText(int item, std::string& out, int row);
  // A panel line; items 4, 6, 7 and 17 also add lines to m_aLines.
  void FormatItemText(int item, std::string& out);
  // A chromaticity text against the colour quadrilateral (labelled: "x = .. y = ..").
  BOOL IsInColourStandard(const std::string& text, BOOL labelled) const;

  // The five unit strings (voltage, current, apparent, effective, reactive power).
  std::array<std::string, 5> m_sUnit;
  // The panel lines items add, and their count.
  std::vector<std::string> m_aLines;
  int m_nLineCount = 0;

  bool intensity() const { return src_.condition != 0; }

 private:
  const std::vector<double>* series(int item) const;
  // The unit of a column (items 11 to 15) from its point 0; "" without one.
  std::string columnUnit(int item) const;
};

}  // namespace orvex::dazu
