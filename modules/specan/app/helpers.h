// Bandview's ini helpers.
#pragma once

#include <string>
#include <vector>

#include "orvex/wintypes.h"

namespace orvex::specan {

// Every line of section (at most 16,384 characters read), trimmed on both sides, that is
// not empty and does not begin with ";" (a "key=value" line whole); lines is emptied first.
// The count; 0 for an empty section or a null argument.
int ReadSectionLines(const char* section, std::vector<std::string>* lines, const char* iniPath);
// "%d,%d,%d,%d" of left, top, right, bottom.
BOOL WriteProfileRect(const char* section, const char* key, const RECT* rect, const char* iniPath);
// Four comma-separated integers (the last field runs to the end of the text). A missing
// key, or a text that is not four integers, gives the default. 0 only for a null section,
// key or out.
BOOL ReadProfileRect(const char* section, const char* key, const RECT* def, RECT* out, const char* iniPath);

}  // namespace orvex::specan
