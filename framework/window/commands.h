// Helpers of the measurement window's commands: how the command dialogs are run (a test
// replaces the modal loop), the analysis type an entry of the time view's analysis list
// carries, and the kinds' block counts of a group.
#pragma once

#include <cstdint>
#include <functional>

#include "orvex/datapool.h"
#include "orvex/wintypes.h"
#include "framework/window/time_view.h"

namespace orvex::framework {

class CSovDialog;
class CSovInfoBar;

// Runs a command's dialog and answers IDC_OK or IDC_CANCEL. The default is the dialog's
// DoModal; SetDialogRunner replaces it (an empty function restores the default).
using DialogRunner = std::function<int(CSovDialog& dialog)>;
void SetDialogRunner(DialogRunner runner);
int RunCommandDialog(CSovDialog& dialog);

// The analysis type (position in the full list, kAnalysisTypeCount of time_view.h) of entry
// position of the time view's analysis list (combo 1801 of bar): its item data, else the
// type whose list text it shows; -1 without such an entry.
int AnalysisTypeOfEntry(CSovInfoBar* bar, int position);

}  // namespace orvex::framework
