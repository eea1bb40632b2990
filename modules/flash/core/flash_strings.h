// The flash module's bilingual resource ids: ten pairs of its own, then the framework's;
// and its string texts.
#pragma once

#include <string>

namespace orvex::flash {

enum : int {
  IDD_DELAY = 164,
  IDD_DELAY_SHUTTER = 1312,
  IDD_PAUSE = 162,
  IDD_PROCEDURE = 1318,
  IDD_SPECTRUM_JUDGE = 166,
  IDS_FILTER_CALIBRATION = 20101,
  IDS_FILTER_TIMETABLE = 20103,
  IDS_ASK_CALIBRATION = 30007,
  IDS_ASK_DELETE_PROCEDURE = 30009,
  IDS_MENU_DELAY = 2113,
  // The module's own texts beyond the map (Japanese id; English the next one).
  IDS_FLASH_FILTER = 20003,
  IDS_DELAY_REFUSED = 30117,
  IDS_PAUSE_DATANAME = 30201,
  IDS_PAUSE_DELAYTIME = 30203,
  IDS_DELAY_DELAYTIME = 30205,
};

// Either twin of one of the ten pairs -> the twin of the module's language; other ids go
// to the framework's table.
int SelectFlashResourceID(int id);
// The text of an id (mapped first); the framework's text for its ids; empty for none.
std::string LoadFlashString(int id);

}  // namespace orvex::flash
