// The framework's bilingual resource ids and its string table.
#pragma once

#include <string>

namespace orvex::framework {

// Ids of the framework's strings (Japanese id; the English twin is the next one).
enum : int {
  IDS_MENU_MEASURE = 2101,
  IDS_MENU_MONITOR = 2103,
  IDS_MENU_REFERENCE = 2105,
  IDS_MENU_DARK = 2107,
  IDS_MENU_SETUP = 2109,
  IDS_MENU_STOP = 2111,
  IDS_SEL_DATA = 2201,
  IDS_SEL_REFERENCE = 2203,
  IDS_SEL_RESULT = 2205,
  IDS_SEL_ABSORBANCE = 2207,
  IDS_SEL_TIME = 2209,
  IDS_SEL_3D = 2211,
  IDS_SEL_XY = 2213,
  IDS_SEL_LABLUV = 2215,
  IDS_FILTER_JUDGE = 20001,
  IDS_FILTER_MODULE = 20003,
  IDS_FILTER_EXPORT = 20005,
  IDS_FILTER_COMPARISON = 20007,  // in no pair
  IDS_CHANGE_RAW = 30001,
  IDS_TERMINATED_FIND = 30003,
  IDS_ERASE_CURRENT = 30005,
  IDS_DLL_LOAD_ERROR = 30101,
  IDS_GET_DATA_FAILURE = 30103,
  IDS_SAVE_DATA_FAILURE = 30105,
  IDS_INVALID_PARAMETER = 30107,
  IDS_ONE_SPECTRUM = 30109,
  IDS_EDIT_ERROR = 30111,
  IDS_REFERENCE_FIRST = 30113
};

// Either twin of a pair -> the twin of the module's language; other ids unchanged.
int SelectResourceID(int id);
// The text of an id after SelectResourceID; empty when the framework has none.
const std::string& LoadFrameworkString(int id);
// Number of id pairs.
int ResourcePairCount();

}  // namespace orvex::framework
