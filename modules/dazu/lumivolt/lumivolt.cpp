// Lumivolt: the colour measure module with the DAZU extension. Its measurement windows,
// data file (".OLE"), comparison and DAZU sets join the application here.
#include <memory>

#include "modules/colour/common/colour_file.h"
#include "modules/colour/compare/colour_comparison_factory.h"
#include "modules/colour/window/window_factory.h"
#include "modules/dazu/lumivolt/lumivolt_app.h"
#include "modules/dazu/dialogs/dazu_dialogs.h"
#include "modules/dazu/results/dazu_results.h"
#include "modules/dazu/set/dazu_sets.h"

namespace {
orvex::dazu::CLumivoltApp g_app;
// The DAZU sets: one control dialog and data set per measurement window.
const std::shared_ptr<orvex::dazu::CDazuSets> g_sets = [] {
  auto sets = std::make_shared<orvex::dazu::CDazuSets>(g_app);
  g_app.SetDazuSets(sets);
  return sets;
}();
// The sets' result windows.
const std::unique_ptr<orvex::dazu::CDazuResults> g_results = [] {
  auto results = std::make_unique<orvex::dazu::CDazuResults>(g_app, *g_sets);
  results->Bind();
  return results;
}();
// The sets' calibration dialogs.
const bool g_dialogs = [] {
  orvex::dazu::BindDazuDialogs(*g_sets);
  return true;
}();
// The colour data file ".OLE" with the window's DAZU set (until the settings are read,
// with the default settings).
const bool g_codec = [] {
  g_app.SetFileCodec(std::make_shared<orvex::colour::file::CLumivoltFileCodec>(
      g_sets.get(), nullptr, [](int group) { return g_app.DazuSetOfGroup(group); }));
  return true;
}();
const bool g_windows = [] {
  g_app.SetWindowFactory(orvex::colour::MakeColourWindowFactory());
  return true;
}();
const bool g_comparison = [] {
  g_app.SetComparisonFactory([] { return orvex::colour::MakeColourComparison(g_app.ColourModule()); });
  return true;
}();
}  // namespace
