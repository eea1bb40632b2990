// The colour application's own texts (Japanese and English twins); the framework's ids
// come from its table.
#pragma once

#include <string>

#include "modules/colour/app/profile.h"

namespace orvex::colour {

enum : int {
  IDS_COL_FILTER = 20003,             // the data file's filter (text by deliverable)
  IDS_COL_DLL_LOAD_ERROR = 30101,     // the framework's
  IDS_COL_TEMPERATURE = 2086,         // "RT", one text in both languages
  IDS_COL_SOURCEMETER_CONTROL = 2113,
  IDS_COL_LUMINOUS_TITLE = 2267,
  IDS_COL_EQE_TITLE = 2282,
  IDS_COL_ANGLE_TITLE = 2298,
  IDS_COL_LED_TITLE = 2347,
  IDS_COL_LUMINOUS_INTENSITY = 2349,  // taken by this id in both languages
};

// The text of an id as given (no language selection); empty when unknown.
const std::string& ColourStringById(const ColourProfile& profile, int id);
// The text of the language's twin of id (SelectColResourceID first).
const std::string& LoadColourString(int id);

}  // namespace orvex::colour
