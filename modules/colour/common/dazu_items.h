// The item choices of the colour views of the DAZU results (EL kind 0x1000, light
// distribution 0x2000) and the analysis item of the colour views, from the positions in
// their information bars' lists. The colour view calls them from its bar handlers and,
// when one answers true, updates its data (CSovBaseView::UpdateData).
//
// Each reads the window's own DAZU data set: setIndex is the set of the window that shows
// the view (CChromixApp::AxisContext(control).setIndex, or DazuSetOfGroup); a window
// without a set (-1, or a set that does not exist) changes nothing.
#pragma once

#include "modules/colour/app/control.h"
#include "modules/colour/app/dazu_sets.h"
#include "modules/colour/app/settings.h"

namespace orvex::colour {

// Kinds of the DAZU result views.
constexpr uint16_t kKindEl = 0x1000;
constexpr uint16_t kKindLightDistribution = 0x2000;

// The EL item: the y-series code of the position for the set's mode, its reduced-items and
// luminous-intensity flags and the settings' ModelNo goes into view->m_nDazuItem. False
// (nothing changed) without view or set, or for a position outside the list.
bool SelectElItem(CChromixGrpViewData* view, IDazuSets* sets, int setIndex, const CChromixSettingParam& settings,
                  int position);
// The light-distribution item, into view->m_nAdItem.
bool SelectAdItem(CChromixGrpViewData* view, IDazuSets* sets, int setIndex, const CChromixSettingParam& settings,
                  int position);
// The analysis item: the code of the position in the cursor-information list built from the
// set's mode, its reduced-items flag, the settings' ModelNo and the information switches of kindView (the control's view data of
// the view's kind, its low byte); it becomes the analysis type (nSelected) of view and of
// kindView. A position beyond the list gives code 0. False without view or set.
bool SetAnalysisType(framework::CSovMesGrpViewData* view, framework::CSovMesGrpViewData* kindView, IDazuSets* sets,
                     int setIndex, const CChromixSettingParam& settings, int position);

}  // namespace orvex::colour
