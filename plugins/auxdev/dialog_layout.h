// The spectrograph plug-in's windows use the plug-ins' shared template layout.
#pragma once

#include "plugins/dialogs/dialog_layout.h"

namespace orvex::auxdev {
using plugindlg::addStatic;
using plugindlg::DialogUnits;
using plugindlg::findControl;
using plugindlg::placeControl;
using plugindlg::setControlId;
using plugindlg::templateFont;
}  // namespace orvex::auxdev
