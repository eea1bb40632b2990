// What tells the two deliverables of the colour application apart: Chromix (the colour
// module alone, on the older framework build) and Lumivolt (the colour module with the
// DAZU extension, on the current build). One application, one profile per deliverable.
#pragma once

#include "framework/core/sovbaseapp.h"

namespace orvex::colour {

struct ColourProfile {
  const char* name;                 // the deliverable, also the ini file's name
  framework::FrameworkBuild build;  // the framework build the module runs on
  const char* dataFileExt;          // ".COL" or ".OLE"
  const char* windowTitle;          // measurement and comparison windows
  const char* version;              // AplMod_GetDLLVersion
  const char* date;                 // AplMod_GetDLLDate
  int filterId;                     // the file filter's string (Japanese id)
  bool dazu;                        // the DAZU extension: its window sets and settings
};

const ColourProfile& ChromixProfile();
const ColourProfile& LumivoltProfile();

}  // namespace orvex::colour
