// The host's bilingual resources: the (Japanese, English) id pairs and the texts of its
// messages.
#pragma once

#include <string>

#include "platform/language.h"

namespace orvex::host {

enum StringId : int {
  IDS_COPYRIGHT = 133,             // default of the CopyRight key
  IDS_SUPPORTOS = 135,             // default SupportOS text
  IDS_NO_MODULE = 40001,           // "Can not load ORVEX_APPLICATION module..."
  IDS_MEASURING = 40003,           // "Measurement is in progress..."
  IDS_DISK_FULL = 40005,           // "Not enough disk space..."
  IDS_SAVE_FAILED = 40007,         // "Could not save a file."
  IDS_FULFILLED = 40009,           // "Measurement conditions were fulfilled."
  IDS_ABORT_QUESTION = 40011,      // "Do you want to abort this operation?"
  IDS_SATURATED = 40013,
  IDS_SELECT = 40015,
  IDS_REPLACE_FILE = 40019,        // "%s file already exists..."
  IDS_REPLACE_SETTING = 40021,
  IDS_DEFAULT_READONLY = 40023,
  IDS_ADJUSTING_EXPOSURE = 40025,
  IDS_HIGH_QUALITY = 40027,
  IDS_RAGGED_TABLE = 40029,        // a spectrum table whose rows are shorter than its header
  IDS_INI_COPY_FAILED = 40031,     // a settings file could not be put in place
  IDS_STOP_TIMEOUT = 40033,        // channels that did not stop within the wait
  IDS_STORE_FAILED = 40035,        // a condition could not be stored
  IDS_NOTHING_MEASURED = 40037,    // a save of a group whose measurement delivered no frame
  IDS_SAVE_FILE_FAILED = 40039,    // "Could not save %s..." with the reason on the next line
  IDS_OPEN_FILE_FAILED = 40041,    // "Could not open %s..." with the reason on the next line
  IDS_BAD_CONDITION_NAME = 40043,  // a condition name that cannot be used, with the reason
  IDS_MODULES_DROPPED = 40045,     // measure modules left out at start-up, one line each with the reason
};

// The bilingual id map of the host.
const platform::BilingualIds& HostIds();
// The text of an id in a language (either twin's id may be given).
const std::string& HostText(int id, platform::Language language);

}  // namespace orvex::host
