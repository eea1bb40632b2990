// Glowmod: the PL/EL measure module, the colour application on its PL/EL profile. Its data
// file ".PLEL" (tag "QUA "), its measurement windows and its comparison (type "QUA", four
// cursors, the quantum-yield table and sets) join the application through its file codec,
// window factory and comparison factory.
#include <memory>

#include "modules/colour/app/app.h"
#include "modules/colour/common/colour_file.h"
#include "modules/colour/compare/colour_comparison_factory.h"
#include "modules/colour/window/window_factory.h"

namespace {
orvex::colour::CChromixApp g_app(orvex::colour::GlowmodProfile());
const bool g_codec = [] {
  g_app.SetFileCodec(std::make_shared<orvex::colour::file::CChromixFileCodec>(g_app.Profile().fileTag));
  return true;
}();
const bool g_windows = [] {
  g_app.SetWindowFactory(orvex::colour::MakeColourWindowFactory());
  return true;
}();
const bool g_comparison = [] {
  g_app.SetComparisonFactory([] { return orvex::colour::MakePlelComparison(g_app.ColourModule(), g_app.IniPath()); });
  return true;
}();
}  // namespace
