// The text results a colour data file (".OLE") writes beside itself for a window's DAZU
// data set: "DispMesData.txt" (what the result graphs show, or the LED-mode result table)
// and "AllMesData.txt" (every point series, the stored spectra and the series over time or
// the view-angle and tilt results). Tab-separated, CR LF line ends, no byte-order mark,
// numbers in the C locale with exponents of at least three digits, the plus-minus sign as
// the bytes 0x81 0x7D. Nothing reads them back.
//
// The writers read the data set, its result view, the settings and the window's group and
// change none of them. Texts follow the colour language (Japanese or English twins).
#pragma once

#include <ctime>
#include <string>

#include "framework/core/sbmem.h"
#include "modules/colour/app/dazu_sets.h"
#include "modules/colour/app/settings.h"

namespace orvex::colour {

// What one text result is written from: the data set (of the window that shows the saved
// group), the settings, the window's group in the data pool, the data file's comment, and
// the local time of line 1 (now when null).
struct CTextResultSource {
  IDazuSets* sets = nullptr;
  int setIndex = -1;
  const CChromixSettingParam* settings = nullptr;
  framework::CSovMesSbMem* pool = nullptr;
  int group = -1;
  std::string comment;
  const std::tm* when = nullptr;
};

// The text result's path: the data file's path without its last four characters (the
// extension) followed by the name ("DispMesData.txt", "AllMesData.txt").
std::string TextResultPath(const std::string& dataPath, const char* name);
// The unit text of a source level: "uV", "mV", "V" with a voltage source, "uA", "mA", "A"
// otherwise; another unit index leaves *text unchanged.
void GetLevelUnitText(int unitIndex, std::string* text, bool voltageSource);

// The header blocks (modes 0 to 2, and the LED mode), each line ended by CR LF, the block
// by an empty line; path: the text file's own path (its name is on line 1).
std::string MesDataHeader(const CTextResultSource& src, const CDazuDataSet& set, const std::string& path);
std::string LedMesDataHeader(const CTextResultSource& src, const CDazuDataSet& set, const std::string& path);
// The titles of count curves of a series code, each followed by a TAB; FALSE and nothing
// appended when the set has no result view.
bool AppendCurveTitles(std::string& line, int count, int code, const CTextResultSource& src,
                       const CDazuDataSet& set, const std::string& seriesTitle);

// 1 written; 0 when the set does not exist or holds no measured point (modes 0 to 2; no
// file then), when the file cannot be created, or when the set has no result view (the
// file then holds the header block alone).
int WriteDispMesData(const char* path, const CTextResultSource& src);
int WriteLedDispMesData(const char* path, const CTextResultSource& src);
// 1 written (modes other than 0 to 2: the header block alone); 0 without a measured point
// or when the file cannot be created.
int WriteAllMesData(const char* path, const CTextResultSource& src);

// The text of a text-result id in the colour language (the English twin's id given).
const char* DazuText(int englishId);

}  // namespace orvex::colour
