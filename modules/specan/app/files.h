// Bandview's own files: the module data file ".SPA" (the framework's module data file under
// the tag "SPAN", version 110) and the result table ".spt" (every coupler result of a group,
// tab-separated text, written only).
#pragma once

#include "framework/files/module_file.h"

namespace orvex::specan {

class CBandviewSave : public framework::CSovSave {
 public:
  const char* GetFileTag() override { return "SPAN"; }
  int GetFileVersion() override { return 110; }
};

}  // namespace orvex::specan
