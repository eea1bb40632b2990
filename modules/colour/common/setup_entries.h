// The measurement entries as the colour setup dialog edits them: copies of every window's
// entry, the sources chosen for the selected one, and the rule that a detector unit feeds
// one entry only.
#pragma once

#include <string>
#include <vector>

#include "modules/colour/app/control.h"

namespace orvex::colour {

class CSetupMesEntries {
 public:
  // unitIds: the id of the device unit at each list position (position 0 the "NOT USED"
  // placeholder, id 0); a position of unitIds.size() or more is the file item.
  CSetupMesEntries(std::vector<CMeasColUnit> entries, std::vector<int> unitIds)
      : entries_(std::move(entries)), unitIds_(std::move(unitIds)) {}

  // Applies the list positions of the data and reference sources to entry index, the
  // reference first: a position of n or more makes the slot a file source (-1) keeping its
  // file path, a position below n the id of that unit with an empty file path. Then
  // ClearUnitsInOtherEntries. FALSE for an entry that does not exist.
  BOOL ApplySourceSelection(int index, int dataPosition, int referencePosition);

  // In every entry other than index, a data or reference source naming the same detector
  // unit (an id above 0) as data or reference becomes 0 ("NOT USED"). File sources (-1)
  // and unused slots (0) of other entries stay: several entries may read files.
  void ClearUnitsInOtherEntries(int data, int reference, int index);

  const std::vector<CMeasColUnit>& Entries() const { return entries_; }

 private:
  std::vector<CMeasColUnit> entries_;
  std::vector<int> unitIds_;
};

}  // namespace orvex::colour
