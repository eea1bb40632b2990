// What tells the three basic modules apart: which one it is and its texts.
#pragma once

namespace orvex::basic {

enum class BasicKind { Absorbance, Reflectance, Standard };

struct BasicProfile {
  BasicKind kind;
  const char* name;         // the deliverable's name
  const char* title;        // window and comparison window title
  const char* extension;    // data-file extension
  const char* fileTag;      // four characters of the module data file
  const char* filter;       // strings 20003 and 20004 (both twins alike)
  const char* compareType;  // first line of the module's ".cmp" files
};

const BasicProfile& AbsorbanceProfile();
const BasicProfile& ReflectanceProfile();
const BasicProfile& StandardProfile();

// The module's bilingual texts: either twin of a pair of the module's table gives the twin
// of the language (1 Japanese); other ids go to the framework's table. The text of an id
// after that mapping; empty when neither table has it.
int SelectBasicResourceID(const BasicProfile& profile, int id, int japanese);
const char* LoadBasicString(const BasicProfile& profile, int id, int japanese);

// Module string ids.
enum : int {
  IDS_BASIC_CALIBRATION_FILTER = 20101,
  IDS_BASIC_CALIBRATION_QUESTION = 30007,
  IDS_BASIC_REFLECTANCE = 30009,
  IDS_BASIC_DATA = 21001,
  IDS_BASIC_REFERENCE = 21003,
  IDS_BASIC_TRANSMITTANCE = 21005,
  IDS_BASIC_ABSORPTION = 21007,
  IDS_BASIC_ABSORBANCE = 21009,
};

// Single texts loaded by id in both languages: 10010 "Wavelength" to 10016 "Absorbance";
// 10014 is "Result" in the reflectance module. Empty for other ids.
const char* ColumnWord(const BasicProfile& profile, int id);

}  // namespace orvex::basic
