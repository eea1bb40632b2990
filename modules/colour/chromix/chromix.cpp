// Chromix: the colour measure module (the colour application on its own, without the DAZU
// extension). Its measurement windows, data file and comparison join the application
// through its window factory, file codec and comparison factory.
#include <memory>

#include "modules/colour/app/app.h"
#include "modules/colour/common/colour_file.h"
#include "modules/colour/compare/colour_comparison_factory.h"
#include "modules/colour/window/window_factory.h"

namespace {
orvex::colour::CChromixApp g_app(orvex::colour::ChromixProfile());
// The colour data file ".COL".
const bool g_codec = [] {
  g_app.SetFileCodec(std::make_shared<orvex::colour::file::CChromixFileCodec>());
  return true;
}();
// The measurement windows.
const bool g_windows = [] {
  g_app.SetWindowFactory(orvex::colour::MakeColourWindowFactory());
  return true;
}();
// The colour comparison and its window.
const bool g_comparison = [] {
  g_app.SetComparisonFactory([] { return orvex::colour::MakeColourComparison(g_app.ColourModule()); });
  return true;
}();
}  // namespace
