// What tells the deliverables of the colour application apart: Chromix (the colour module
// alone, on the older framework build), Lumivolt (the colour module with the DAZU
// extension, on the current build) and Glowmod (the PL/EL build: four cursors, the
// quantum-yield comparison, on the older build). One application, one profile per
// deliverable.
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
  const char* fileTag = nullptr;    // the data file's tag; null: "COL " (or "OLE " with DAZU)
  // The PL/EL build: the windows are left hidden, every finished run joins the comparison,
  // the measurement end reaches the window as message 2126, the comparison has four cursors.
  bool plel = false;
};

const ColourProfile& ChromixProfile();
const ColourProfile& LumivoltProfile();
const ColourProfile& GlowmodProfile();

}  // namespace orvex::colour
