// The DAZU data-set section of the colour data file (".OLE" form): the members of one
// window's data set after the group section, led by the section's own version. The writer
// writes version 14 and every field; the reader takes a field only when the file's version
// is at least the one it came with, and leaves every other member as it was.
//
// Forms: int32 and double little-endian; a text260 is 260 bytes holding the text (cut to
// 259 bytes), a zero byte and zero bytes to the end; a series is an int32 count and that
// many doubles; the colour result is the 408-byte record (392 bytes below version 12).
//
// The reader checks every count and length against the bytes left: a section that ends
// early, or whose counts reach past its end, is refused whole and changes nothing. Of the
// reading texts the first 18 are kept and any further ones skipped, so the rows after
// them stay in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/files/module_file.h"
#include "modules/colour/app/dazu_sets.h"
#include "modules/colour/app/settings.h"

namespace orvex::colour::file {

constexpr int32_t kDazuSectionVersion = 14;
constexpr size_t kText260 = 260;
constexpr size_t kReadingTexts = 18;

// The section's bytes for a data set; row 19 (the log count of the mode) comes from the
// settings. Files are written at version 14; an older version lays out only the fields
// that version had (files of earlier builds).
std::vector<uint8_t> ComposeDazuDataSet(const CDazuDataSet& set, const CChromixSettingParam& settings,
                                        int32_t version = kDazuSectionVersion);

// Reads one section from the cursor into *set (and row 19 into *settings when given). On
// FALSE the cursor may stand anywhere and neither *set nor *settings has changed; a version
// above kDazuSectionVersion is refused. *version gets the section version read (on success,
// and on the refusal of a later version; may be null).
bool ReadDazuDataSet(framework::CSovSaveCursor& in, CDazuDataSet* set, CChromixSettingParam* settings,
                     int32_t* version = nullptr);

}  // namespace orvex::colour::file
