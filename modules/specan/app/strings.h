// Bandview's bilingual ids and texts: SelectBandviewResourceID maps the module's 30 pairs
// (bars, switch windows, result names, messages, column titles) to the twin of the
// language and every other id through the framework's map; LoadBandviewString gives the
// text of an id in the language (a module text, else the framework's).
#pragma once

#include <string>

namespace orvex::specan {

int SelectBandviewResourceID(int id);
const std::string& LoadBandviewString(int id);
// Number of the module's own pairs.
int BandviewPairCount();

// Message ids (Japanese twins; the English twin is id + 1).
constexpr int IDS_CONNECT_FIBER = 30011;
constexpr int IDS_CALIB_SAVE = 30013;
constexpr int IDS_CALIB_START = 30015;
constexpr int IDS_CALIB_REFERENCE = 30017;
constexpr int IDS_CALIB_ACQUIRE = 30019;
constexpr int IDS_SWITCH_FAILED = 30021;
constexpr int IDS_GET_DATA_FAILURE = 30103;
constexpr int IDS_REFERENCE_FIRST = 30113;
constexpr int IDS_FILE_FILTER = 20003;
constexpr int IDS_CALIB_FILTER = 20103;

}  // namespace orvex::specan
