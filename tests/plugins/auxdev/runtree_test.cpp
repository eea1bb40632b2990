// The plug-in as the system loads it, over the runnable tree's settings: this program's
// folder is the tree (the plug-in keeps "Auxdev.ini" beside the running program), with the
// device module, the plug-in, Plotline and the test measure module copied in.
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "device/calib/calib_dialogs.h"
#include "device/detcore_app.h"
#include "device/device_fixture.h"
#include "host_fixture.h"
#include "orvex/datapool.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

namespace fs = std::filesystem;
namespace plat = orvex::platform;

using GetCurrentFn = short (*)(short, int, tagSPECTPARAMETER*);
using SendFn = short (*)(short, int, const tagSPECTPARAMETER*);
using CapabilityFn = int (*)(int, int, int, void*, int, int);
using SpectCurrentFn = int (*)(tagSPECTPARAMETER*);

const int kPageWavelength = 1077, kPageSlit = 1079, kPageGrating = 1081, kTurret = 1139;

// The program's folder, emptied of everything but the program, then filled as the build's
// runnable tree is.
class RunTree : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    folder = plat::programFolder();
    ASSERT_FALSE(folder.empty());
    const fs::path self = fs::read_symlink("/proc/self/exe");
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path() != self) fs::remove_all(entry.path());
    copy(std::string(ORVEX_BIN) + "/libDetcore.so", "libDetcore.so");
    copy(std::string(ORVEX_BIN) + "/libAuxdev.so", "libAuxdev.so");
    copy(std::string(ORVEX_BIN) + "/libPlotline.so", "libPlotline.so");
    copy(std::string(TEST_MODULE_DIR) + "/libTestModule.so", "libTestModule.so");
    for (auto [from, to] : {std::pair{"factory_Detcore.ini", "FactoryDefault/Detcore.ini"},
                            std::pair{"Detcore.ini", "Detcore.ini"},
                            std::pair{"factory_Auxdev.ini", "FactoryDefault/Auxdev.ini"},
                            std::pair{"Auxdev.ini", "Auxdev.ini"}})
      copy(std::string(RUNTREE_DIR) + "/" + from, to);
    plat::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard<std::mutex> guard(lock);
      boxes.push_back(text);
      return plat::IDOK;
    });
  }
  void TearDown() override {
    plat::setMessageBoxHandler(nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
  }
  void copy(const std::string& from, const std::string& to) const {
    fs::create_directories(fs::path(folder + to).parent_path());
    fs::copy_file(from, folder + to, fs::copy_options::overwrite_existing);
  }
  std::string auxdev(const char* section, const char* key) const {
    return plat::profileString(folder + "Auxdev.ini", section, key, "<none>");
  }

  std::string folder;
  std::mutex lock;
  std::vector<std::string> boxes;
};

// The plug-in loaded by its Windows name beside the device module: the first grating the
// device module lists is the first installed one.
TEST_F(RunTree, DeviceModuleNumbersSelectTheInstalledGratingsInOrder) {
  auto lib = plat::Library::load(folder, "Auxdev.dll");
  ASSERT_TRUE(lib);
  for (const char* name : {"DEV_OpenEx", "DEV_CloseEx", "DEV_GetCurrentParameter", "DEV_GetParameterEntryTable",
                           "DEV_SendCommand", "DEV_CreateUI", "DEV_DestroyUI", "DEV_SetupPlugIn", "SPECT_Open",
                           "SPECT_Close", "SPECT_CreateUI", "SPECT_DestroyUI", "SPECT_SetupDialog",
                           "SPECT_GetCurrentParameter", "SPECT_SendCommand", "SPECT_GetParameterEntryTable",
                           "SPECT_GetParameterLimits", "SPECT_GetDeviceParameter", "SPECT_GetDeviceName",
                           "PI_GetDLLVersion", "SPECT_GetDLLVersion", "PI_GetDLLDate", "SPECT_GetDLLDate",
                           "SPECT_SaveParameter", "SPECT_LoadParameter", "PI_CapabilityHandler",
                           "SPECT_CapabilityHandler", "PI_ActionHandler", "SPECT_ActionHandler"})
    EXPECT_NE(lib->entry(name), nullptr) << name;
  auto open = lib->entryAs<SPECT_OPENEX_PROC>("DEV_OpenEx");
  auto close = lib->entryAs<SPECT_CLOSEEX_PROC>("DEV_CloseEx");
  auto current = lib->entryAs<GetCurrentFn>("DEV_GetCurrentParameter");
  auto send = lib->entryAs<SendFn>("DEV_SendCommand");
  auto own = lib->entryAs<SpectCurrentFn>("SPECT_GetCurrentParameter");
  auto capability = lib->entryAs<CapabilityFn>("PI_CapabilityHandler");
  auto createUi = lib->entryAs<HWND (*)(short, HWND)>("DEV_CreateUI");
  auto destroyUi = lib->entryAs<short (*)(short)>("DEV_DestroyUI");
  auto name = lib->entryAs<int (*)(char*, int)>("SPECT_GetDeviceName");
  char buf[128];
  EXPECT_EQ(name(buf, 3), 2);
  EXPECT_STREQ(buf, "R4");
  ASSERT_EQ(open(nullptr, ""), 10);
  EXPECT_EQ(createUi(10, 0), 0u);
  EXPECT_EQ(destroyUi(10), 0);

  struct Case {
    int device;       // the device module's grating number
    int plugIn;       // the plug-in's own
    const char* label;
  };
  for (Case c : {Case{1, 0, "1 : 1200g/500nm"}, Case{2, 1, "2 : 600g/750nm"}, Case{3, 2, "3 : 300g/1000nm"}}) {
    SCOPED_TRACE(c.device);
    tagSPECTPARAMETER p{};
    p.flags = SPECT_FLAG_GRATING;
    p.grating = c.device;
    ASSERT_EQ(send(10, 0, &p), 0);
    tagSPECTPARAMETER back{};
    ASSERT_EQ(current(10, 0, &back), 0);
    EXPECT_EQ(back.grating, c.device);
    ASSERT_EQ(own(&back), 0);
    EXPECT_EQ(back.grating, c.plugIn);
    ASSERT_EQ(capability(10, 1024, 0, buf, sizeof buf, 0), 1);
    EXPECT_EQ(std::string(buf), std::string("Wavelength=0.000[nm], Grating=") + c.label + ", SlitWidth=0[um], ");
  }
  EXPECT_EQ(send(10, 0, nullptr), -3);
  EXPECT_EQ(current(10, 0, nullptr), -3);
  EXPECT_EQ(close(10, 0), 0);
  // The settings keep the plug-in's own number: the third grating is 2.
  EXPECT_EQ(auxdev("Prev Parameter", "GRATING"), "2");
}

// The device module over the tree: unit 2's wavelength calibration names the gratings of
// its turret from the plug-in's tables.
TEST_F(RunTree, CalibrationTurretNamesTheInstalledGratings) {
  device::CDetcoreApp app(folder, "Detcore", 77);
  app.exeFolder = folder;
  tagDEVOPENINFO info = device::test::CallbackLog::openInfo();
  ASSERT_EQ(app.OpenEx(&info, 0), 5);
  device::CSovCtrl* unit = app.unit(2);
  ASSERT_NE(unit, nullptr);
  ASSERT_TRUE(unit->hasSpectrograph());
  EXPECT_FALSE(app.unit(0)->hasSpectrograph());
  device::CWaveCalibDlg dlg(app);
  dlg.unit = unit;
  dlg.show();
  QApplication::processEvents();
  auto* turret = dlg.findChild<QComboBox*>(QString::number(kTurret));
  ASSERT_NE(turret, nullptr);
  ASSERT_EQ(turret->count(), 3);
  EXPECT_EQ(turret->itemText(0).toStdString(), "1 : 1200/500nm");
  EXPECT_EQ(turret->itemText(1).toStdString(), "2 : 600/750nm");
  EXPECT_EQ(turret->itemText(2).toStdString(), "3 : 300/1000nm");
  // The plug-in's default second grating is the unit's grating 2.
  EXPECT_EQ(unit->setting().grating, 2);
  EXPECT_EQ(turret->currentIndex(), 1);
  dlg.close();
  app.CloseEx(5);
}

// The host over the tree: unit 2's page lists the gratings, the operator's choices reach the
// plug-in, a single measurement runs, and after exit the next start shows the same values.
class HostRunTree : public RunTree {
 protected:
  void SetUp() override {
    RunTree::SetUp();
    tmp = std::make_unique<ScopedEnv>("TMPDIR", temp.path());
    data = std::make_unique<ScopedEnv>("XDG_DATA_HOME", temp.path());
    runtime = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", temp.path());
    copy(std::string(RUNTREE_DIR) + "/factory_Orvex.ini", "FactoryDefault/Orvex.ini");
    // The window test module has no probes: the measurement is run by the test module.
    const std::string host = folder + "FactoryDefault/Orvex.ini";
    plat::writeProfileString(host, "ORVEX_APPLICATION", nullptr, nullptr);
    plat::writeProfileString(host, "ORVEX_APPLICATION", "Test Module", "TestModule.dll");
    std::ofstream(folder + "FactoryDefault/libTestModule.ini") << "";
    fs::create_directories(folder + "Setting");
  }
  void start() {
    app = std::make_unique<host::COrvexApp>(ui, folder + "Orvex");
    ASSERT_TRUE(app->InitInstance());
    ASSERT_EQ(app->settings().devices.size(), 2u);  // one entry per channel
    QWidget* panel = plat::windowWidget(app->settings().devices[0].hPanel);
    ASSERT_NE(panel, nullptr);
    // Unit 2's page is the one whose grating list is filled.
    for (auto* list : panel->findChildren<QComboBox*>(QString::number(kPageGrating)))
      if (list->count() > 0) grating = list;
    ASSERT_NE(grating, nullptr);
    QWidget* page = grating->parentWidget();
    while (page && !page->findChild<QLineEdit*>(QString::number(kPageWavelength))) page = page->parentWidget();
    ASSERT_NE(page, nullptr);
    wavelength = page->findChild<QLineEdit*>(QString::number(kPageWavelength));
    slit = page->findChild<QLineEdit*>(QString::number(kPageSlit));
  }
  void stop() {
    app->CloseAll();
    app.reset();
    grating = nullptr;
  }
  void type(QLineEdit* edit, const char* text) {
    edit->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  TempFolder temp;
  std::unique_ptr<ScopedEnv> tmp, data, runtime;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  QComboBox* grating = nullptr;
  QLineEdit* wavelength = nullptr;
  QLineEdit* slit = nullptr;
};

TEST_F(HostRunTree, ChoicesReachThePlugInAndComeBackAtTheNextStart) {
  platform::ManualClock clock;
  platform::ScopedClock scoped(clock);
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_EQ(grating->count(), 3);
  EXPECT_EQ(grating->itemText(0).toStdString(), "1 : 1200/500nm");
  EXPECT_EQ(grating->itemText(1).toStdString(), "2 : 600/750nm");
  EXPECT_EQ(grating->itemText(2).toStdString(), "3 : 300/1000nm");

  grating->setCurrentIndex(2);
  emit grating->activated(2);
  type(wavelength, "612.5");
  type(slit, "150");

  // The plug-in the device module loaded holds them.
  auto lib = plat::Library::load(folder, "Auxdev.dll");
  ASSERT_TRUE(lib);
  tagSPECTPARAMETER now{};
  ASSERT_EQ(lib->entryAs<GetCurrentFn>("DEV_GetCurrentParameter")(10, 0, &now), 0);
  EXPECT_EQ(now.grating, 3);
  EXPECT_DOUBLE_EQ(now.wavelength, 612.5);
  EXPECT_EQ(now.entranceSlit, 150);
  char status[128];
  ASSERT_EQ(lib->entryAs<CapabilityFn>("PI_CapabilityHandler")(10, 1024, 0, status, sizeof status, 0), 1);
  EXPECT_STREQ(status, "Wavelength=612.500[nm], Grating=3 : 300g/1000nm, SlitWidth=150[um], ");

  // A single measurement of unit 2's channel.
  HINSTANCE m = app->settings().modules[0].hModule;
  setModuleText(m, "events", "");
  auto host = [&](uint16_t code, void* data, int p1, int p2) {
    return app->HostCommand(m, APLMOD_MODULE_NUMBER, code, data, p1, p2);
  };
  const int points = host(OPMCMD_PARAM_CHANNEL, nullptr, 2, 0);
  ASSERT_GT(points, 0);
  const int g = Datapool_CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = static_cast<uint16_t>(points);
  info.wSampleCount = 1;
  ASSERT_EQ(Datapool_AllocGroup(g, &info), 1);
  tagSOVMES_MEASURE_ITEM item{0, 2, g, SOVMES_ROLE_SAMPLE, 1};
  ASSERT_EQ(host(OPMCMD_TYPE_SNAP, &item, 1, 0), 0);
  // The host leaves its measuring state as the end notice reaches it, before the module has
  // logged it: wait for both.
  EXPECT_TRUE(platform::pumpUntil(
      [&] { return !app->IsMeasuring() && moduleText(m, "events").find("257:2:1;") != std::string::npos; }, 600000))
      << moduleText(m, "events");
  Datapool_DeleteGroupID(g);

  stop();
  lib.reset();
  EXPECT_EQ(auxdev("Prev Parameter", "WAVE LENGTH"), "612.50");
  EXPECT_EQ(auxdev("Prev Parameter", "SLIT WIDTH IN"), "150");
  EXPECT_EQ(auxdev("Prev Parameter", "GRATING"), "2");

  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(grating->currentIndex(), 2);
  EXPECT_EQ(wavelength->text().toDouble(), 612.5);
  EXPECT_EQ(slit->text().toStdString(), "150");
  stop();
}

}  // namespace
}  // namespace orvex::test
