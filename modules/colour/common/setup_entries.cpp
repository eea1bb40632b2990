/*
 * Edits the setup dialog's copies of the entries. A selection is first written into the chosen
 * entry, then the units it now holds are taken away from the other entries.
 */
#include "modules/colour/common/setup_entries.h"

namespace orvex::colour {

BOOL CSetupMesEntries::ApplySourceSelection(int index, int dataPosition, int referencePosition) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return 0;
  CMeasColUnit& e = entries_[static_cast<size_t>(index)];
  const int n = static_cast<int>(unitIds_.size());
  auto apply = [&](int position, int& unit, std::string& file) {
    if (position >= n) {
      unit = -1;  // the file item: the slot keeps its path
    } else {
      // A negative position counts as position 0, so unitIds_ needs at least one element.
      unit = unitIds_[static_cast<size_t>(position < 0 ? 0 : position)];
      file.clear();
    }
  };
  apply(referencePosition, e.nSecondUnit, e.strSecondFile);
  apply(dataPosition, e.nFirstUnit, e.strFirstFile);
  ClearUnitsInOtherEntries(e.nFirstUnit, e.nSecondUnit, index);
  return 1;
}

void CSetupMesEntries::ClearUnitsInOtherEntries(int data, int reference, int index) {
  // The test for an id above 0 keeps a file choice (-1) from wiping the file sources of other
  // entries.
  auto same = [&](int unit) { return unit > 0 && (unit == data || unit == reference); };
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (static_cast<int>(i) == index) continue;
    CMeasColUnit& e = entries_[i];
    if (same(e.nFirstUnit)) e.nFirstUnit = 0;
    if (same(e.nSecondUnit)) e.nSecondUnit = 0;
  }
}

}  // namespace orvex::colour
