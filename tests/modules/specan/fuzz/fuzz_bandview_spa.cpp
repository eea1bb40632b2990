// Fuzz target: a ".SPA" module data file on arbitrary bytes, read and put into a Bandview
// window (in this process over the test host). A refused file leaves no group behind and
// the window's group as it was; a file that is put into the window gives it the file's
// group shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/window/viewdata_link.h"
#include "modules/specan/app/app.h"
#include "modules/specan/app/files.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"
#include "support/module_host.h"
#include "support/pool_entries.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace {

using namespace orvex;

class FuzzApp : public specan::CBandviewApp {
 public:
  void UseIni(const std::string& ini) { SetIniPaths(ini, ""); }
};

struct World {
  test::TempFolder folder;
  test::ModuleHost host;
  FuzzApp app;
  QWidget* parent = nullptr;
  HWND key = 0;
  int group = -1;
  World() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    test::qtApp();
    if (!test::InitialiseDataPool()) __builtin_trap();
    platform::setMessageBoxHandler([](HWND, const std::string&, const std::string&, unsigned) { return platform::IDOK; });
    folder.write("Bandview.ini", "[Main]\nAutoMeasure=TRUE\n[OCS]\n\n");
    app.UseIni(folder.file("Bandview.ini"));
    host.attach(app);
    test::ModuleHost::Unit unit;
    unit.points = 5;
    host.setUnits(1, unit);
    parent = new QWidget;
    parent->resize(1000, 800);
    HWND parentKey = platform::registerWindow(parent, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
    if (host.open(app, parentKey) != APLMOD_MODULE_NUMBER) __builtin_trap();
    key = host.createWindows(app, 1).front();
    if (!key || !app.BandviewControl(key)) __builtin_trap();
    group = app.BandviewControl(key)->nGroup;
  }
};

World& world() {
  static World* w = new World;  // lives to the process's end
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  auto& pool = w.app.DataPool();
  framework::CSovSaveParameter record;
  specan::CBandviewSave save;
  const int before = test::Pool().GetGroupCount();
  tagGROUPINFO old{};
  const BOOL had = pool.GetGroupInformation(w.group, &old);
  const int result = save.Parse(data, size, "fuzz.SPA", &record, &pool);
  if (result != 0) {
    if (record.nGroup != -1 || test::Pool().GetGroupCount() != before) __builtin_trap();
    return 0;
  }
  tagGROUPINFO loaded{};
  if (!pool.GetGroupInformation(record.nGroup, &loaded)) __builtin_trap();
  const BOOL applied = w.app.ApplySaveParameter(&record, w.group);
  if (test::Pool().GetGroupCount() != before) __builtin_trap();  // the loaded group is always given back
  tagGROUPINFO now{};
  const BOOL has = pool.GetGroupInformation(w.group, &now);
  if (applied) {
    if (!has || now.wPoints != loaded.wPoints || now.wSampleCount != loaded.wSampleCount) __builtin_trap();
  } else if (had != has || (had && std::memcmp(&old, &now, sizeof old) != 0)) {
    __builtin_trap();
  }
  return 0;
}
