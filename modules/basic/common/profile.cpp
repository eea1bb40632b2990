/*
 * Holds the fixed names, file filters and bilingual texts of the three modules and finds a text by
 * its id. A lookup first maps the id to the twin of the wanted language, then searches the
 * module's own table and finally the framework's. The filter ids 20003 and 20004 bypass the tables
 * because their text comes from the profile.
 */
#include "modules/basic/common/profile.h"

#include <cstring>

#include "framework/core/strings.h"

namespace orvex::basic {

const BasicProfile& AbsorbanceProfile() {
  // The function-local static lives until the program ends, so controls, frames and modules can
  // keep a plain reference to it.
  static const BasicProfile p{BasicKind::Absorbance, "Densimod", "[Densimod]", ".ABS", "ABS ",
                              "SOV Absorbance type ( *.ABS )|*.abs|", "ABS"};
  return p;
}

const BasicProfile& ReflectanceProfile() {
  static const BasicProfile p{BasicKind::Reflectance, "Mirrex", "[Mirrex]", ".REF", "REF ",
                              "SOV Reflectance type ( *.REF )|*.ref|", "REF"};
  return p;
}

const BasicProfile& StandardProfile() {
  static const BasicProfile p{BasicKind::Standard, "Basix", "[Basix]", ".STD", "STD ",
                              "SOV Standard type ( *.STD )|*.std|", "STD"};
  return p;
}

namespace {

// The tables hold pairs: the odd id is the Japanese text and the even id after it the English one.
// SelectBasicResourceID relies on this, so a new text needs both entries.
struct Text {
  int id;
  const char* text;
};

// The absorbance module's seven pairs; the reflectance module has the first two and the
// "Reflectance" pair.
constexpr Text kAbsTexts[] = {
    {20101, "校正データ ( *.txp )|*.txp||"},
    {20102, "Calibration Data ( *.txp )|*.txp||"},
    {30007, "データ : %s\nリファレンス : %s\n2台の検出器間で校正データ測定を行います\nよろしいですか?"},
    {30008, "Data : %s\nReference : %s\nThis operation will make a calibration data measurement between two detectors\nOK?"},
    {21001, "データ"},
    {21002, "Data"},
    {21003, "リファレンス"},
    {21004, "Reference"},
    {21005, "透過率"},
    {21006, "Transmittance"},
    {21007, "吸収率"},
    {21008, "Absorption"},
    {21009, "吸光度"},
    {21010, "Absorbance"},
};
constexpr Text kRefTexts[] = {
    {20101, "校正データ ( *.txp )|*.txp||"},
    {20102, "Calibration Data ( *.txp )|*.txp||"},
    {30007, "データ : %s\nリファレンス : %s\n2台の検出器間で校正データ測定を行います\nよろしいですか?"},
    {30008, "Data : %s\nReference : %s\nThis operation will make a calibration data measurement between two detectors\nOK?"},
    {30009, "反射率"},
    {30010, "Reflectance"},
};

const Text* findText(const BasicProfile& profile, int id) {
  auto look = [id](const auto& table) -> const Text* {
    for (const Text& t : table)
      if (t.id == id) return &t;
    return nullptr;
  };
  switch (profile.kind) {
    case BasicKind::Absorbance: return look(kAbsTexts);
    case BasicKind::Reflectance: return look(kRefTexts);
    // The standard module has no table, so its ids go to the framework, apart from the filter
    // twins.
    default: return nullptr;
  }
}

}  // namespace

int SelectBasicResourceID(const BasicProfile& profile, int id, int japanese) {
  // The module's filter twins 20003/20004 carry the module's own text.
  if (id == 20003 || id == 20004) return japanese ? 20003 : 20004;
  // Either twin leads to the odd id of its pair: 21006 gives 21005, and the language then picks
  // 21005 or 21006. Both twins must be in this module's table. In the reflectance module 21006 is
  // not, so the framework chooses.
  int first = (id % 2 == 1) ? id : id - 1;
  if (findText(profile, first) && findText(profile, first + 1)) return japanese ? first : first + 1;
  return framework::SelectResourceID(id);
}

const char* LoadBasicString(const BasicProfile& profile, int id, int japanese) {
  // The search uses the mapped id, not the one passed in, so callers may name either twin. The
  // filter needs no language choice, as both twins share one text.
  int chosen = SelectBasicResourceID(profile, id, japanese);
  if (chosen == 20003 || chosen == 20004) return profile.filter;
  if (const Text* t = findText(profile, chosen)) return t->text;
  return framework::LoadFrameworkString(chosen).c_str();
}

const char* ColumnWord(const BasicProfile& profile, int id) {
  switch (id) {
    case 10010: return "Wavelength";
    case 10011: return "Calibration";
    case 10012: return "Data";
    case 10013: return "Reference";
    // One id serves two modules because each shows its first result kind in this column.
    case 10014: return profile.kind == BasicKind::Reflectance ? "Result" : "Transmittance";
    case 10015: return "Absorption";
    case 10016: return "Absorbance";
    default: return "";
  }
}

}  // namespace orvex::basic
