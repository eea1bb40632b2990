// The flash keys of the module ini: the procedure list ("Measurement List" Count and
// Select, sections "Default Meas" n and "Meas" n) and the Delay/Shutter window's state in
// [Main] (DelayDialog, OpenDelayDialog). Formats are the framework's profile helpers'
// ("TRUE"/"FALSE", "%d", "%g", texts as they are, rectangles "%d,%d,%d,%d" of left, top,
// width and height).
#pragma once

#include <string>
#include <vector>

#include "modules/flash/core/procedure.h"

namespace orvex::flash {

// 1 when the file has the section (names compared exactly).
BOOL IniSectionExists(const std::string& ini, const std::string& section);
// Every section name of the file (the whole list, however long).
BOOL ReadIniSectionNames(const std::string& ini, std::vector<std::string>& names);
// The rectangle of "x,y,w,h" as left x, top y, right x + w, bottom y + h; def (or an empty
// rectangle) when the key is missing or holds fewer than four integers.
RECT ReadIniRect(const char* section, const char* key, const RECT* def, const std::string& ini);
BOOL WriteIniRect(const char* section, const char* key, const RECT* rect, const std::string& ini);

// A procedure from its section on the defaults (five steps, six operands, five operators;
// extra entries in the file are ignored); 0 when the section does not exist.
BOOL ReadProcedure(const std::string& ini, const std::string& section, CFlashProcedure& out);
BOOL WriteProcedure(const std::string& ini, const CFlashProcedure& p, const std::string& section);
BOOL WriteDelayKeys(const std::string& ini, const CFlashProcedure& p, const std::string& section);

// The flash part of the module's settings (after the framework's keys).
struct CFlashIniState {
  RECT delayDialog{0, 0, 0, 0};
  int bOpenDelayDialog = 0;
};
void ReadFlashSettings(const std::string& ini, CFlashSettingParam& settings, CFlashIniState& state);
void WriteFlashSettings(const std::string& ini, CFlashSettingParam& settings, const CFlashIniState& state);

}  // namespace orvex::flash
