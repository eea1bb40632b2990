// The colour information bar (dialog bars 209 Japanese / 210 English): the diagram choice
// (list 1900), the observer (radios 1901 "2" and 1902 "10"), the heading 3522 and the
// information text (edit 1903); and the chromaticity and lightness views' updates of it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/sbmem.h"
#include "framework/window/info_bar.h"
#include "modules/colour/app/settings.h"

namespace orvex::colour {

using WORD = uint16_t;

class CSovColorInfoBar : public framework::CSovInfoBar {
 public:
  CSovColorInfoBar(int templateId, QWidget* owner, std::function<void(int, int)> forward);
  BOOL SetInfoText(const char* text) override;
  BOOL GetInfoText(char* buffer, int size) override;
  // FALSE when the list's selection is not 0 or 1, or (diagram written) neither radio is
  // checked; observer 2 for 1901, 10 for 1902.
  BOOL GetDiagramObserver(WORD* diagram, WORD* observer);
  // FALSE for a diagram other than 0 or 1, or (the list selected) an observer other than
  // 2 and 10.
  BOOL SetDiagramObserver(WORD diagram, WORD observer);
};

// The chromaticity view's information: the bar's diagram (0 xy, 1 u'v') and observer, the
// colour of the frame, the text into the bar. FALSE, the bar unchanged, when the bar shows
// another diagram or the frame has no colour.
BOOL UpdateColorInfo(CSovColorInfoBar* bar, framework::CSovMesSbMem& pool, const CChromixSettingParam& settings,
                     const std::vector<double> (*isoTables)[3], int group, int frame);
// The lightness view's information for its diagram type (2 or 3) and observer.
BOOL UpdateLabInfo(CSovColorInfoBar* bar, framework::CSovMesSbMem& pool, const CChromixSettingParam& settings,
                   const std::vector<double> (*isoTables)[3], int diagram, int observer, int group, int frame);

}  // namespace orvex::colour
