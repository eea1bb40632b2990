#include "device/sov_ctrl.h"

#include <filesystem>

#include "device_fixture.h"
#include "platform/cnumber.h"
#include "platform/profile.h"
#include "support/bad_paths.h"

namespace {

using namespace orvex::device;
using namespace orvex::device::test;
namespace plat = orvex::platform;
using orvex::test::BadPath;
using orvex::test::badPathReason;
using orvex::test::badPaths;

class UnitTest : public DeviceTest {
 protected:
  // Opens the simulated units of ids; prepare() may change the simulator first.
  CSovCtrl* open(const std::string& ids = "0", const std::function<void(DUMMY&)>& prepare = {}) {
    if (!std::filesystem::exists(ini())) writeIni("");
    plat::writeProfileString(ini(), "DebugMode", "Debug", "1");
    plat::writeProfileString(ini(), "DebugMode", "Use SCSI ID", ids.c_str());
    makeApp(true);
    dummy->load("Detlink.dll");
    if (prepare) prepare(*dummy);
    info = CallbackLog::openInfo();
    handle = app->OpenEx(&info, 0);
    EXPECT_GT(handle, 0);
    return app->unit(std::atoi(ids.c_str()));
  }
  std::string iniValue(const std::string& section, const std::string& key) {
    return plat::profileString(ini(), section, key, "<missing>");
  }
  tagDEVOPENINFO info{};
  short handle = -1;
};

// The record each setter sends, byte for byte (bytes not listed are 0).
TEST_F(UnitTest, SettersSendTheTabledRecords) {
  CSovCtrl* u = open("0", [](DUMMY& d) { d.unit(0)->inquiry.sensorType = 3; });
  ASSERT_NE(u, nullptr);
  struct Case {
    const char* name;
    std::function<int()> call;
    std::vector<std::pair<int, uint8_t>> bytes;
  } cases[] = {
      {"trigger internal", [&] { return u->SetTrigger(kTriggerInternal); }, {{0, 0x81}}},
      {"trigger external", [&] { return u->SetTrigger(kTriggerExternal); }, {{0, 0x81}, {2, 1}}},
      {"trigger event", [&] { return u->SetTrigger(kTriggerEvent); }, {{0, 0x81}, {2, 1}, {9, 1}}},
      {"trigger opening", [&] { return u->SetTrigger(kTriggerOpening); }, {{0, 0x81}, {2, 2}}},
      {"polarity", [&] { return u->SetPolarity(kPolarityNegative); }, {{0, 0x02}, {3, 1}}},
      {"shutter open", [&] { return u->SetShutter(true); }, {{0, 0x08}, {5, 1}}},
      {"shutter closed", [&] { return u->SetShutter(false); }, {{0, 0x08}}},
      {"intensifier on", [&] { return u->SetIISwitch(true); }, {{0, 0x10}, {6, 1}}},
      {"intensifier gain", [&] { return u->SetIIGain(200); }, {{0, 0x20}, {7, 200}}},
      {"amplifier gain", [&] { return u->SetAmpGain(5); }, {{0, 0x40}, {8, 5}}},
      {"exposure", [&] { return u->SetExposure(300); }, {{1, 0x03}, {10, 0x2C}, {11, 0x01}}},
      {"delay", [&] { return u->SetDelay(0x1234); }, {{1, 0x0C}, {12, 0x34}, {13, 0x12}}},
  };
  for (const auto& c : cases) {
    dummy->sent.clear();
    EXPECT_EQ(c.call(), 1) << c.name;
    ASSERT_EQ(dummy->sent.size(), 1u) << c.name;
    std::vector<uint8_t> expected(20, 0);
    for (auto [at, v] : c.bytes) expected[static_cast<size_t>(at)] = v;
    EXPECT_EQ(dummy->sent[0].bytes, expected) << c.name;
    EXPECT_EQ(dummy->sent[0].index, 0);
  }
  EXPECT_EQ(u->setting().exposure, 300);
  EXPECT_EQ(u->setting().delay, 0x1234);
  EXPECT_EQ(u->setting().ampGain, 5);
  EXPECT_EQ(u->setting().trigger, kTriggerOpening);
  EXPECT_EQ(u->setting().polarity, kPolarityNegative);
  EXPECT_EQ(u->setting().iiSwitch, 1);
  EXPECT_EQ(u->ReadExposure(), 300);
  EXPECT_EQ(u->ReadTrigger(), kTriggerOpening);

  // The I/O data goes in parameter record B; bit 0 of the data tells the intensifier state.
  struct IoCase {
    int useII, iiSwitch;
    uint8_t data;
    int value;
    uint8_t b7, b8;
  } ioCases[] = {{0, 0, 0xA5, 2, 3, 0xA4}, {1, 1, 0xA4, 2, 3, 0xA5}, {1, 0, 0xFF, 0, 1, 0xFE}};
  for (const auto& c : ioCases) {
    u->setting().useII = c.useII;
    u->setting().iiSwitch = c.iiSwitch;
    dummy->sentB.clear();
    EXPECT_EQ(u->WriteIOData(c.data, c.value), 1);
    ASSERT_EQ(dummy->sentB.size(), 1u);
    std::vector<uint8_t> expected(18, 0);
    expected[0] = 0x60;
    expected[7] = c.b7;
    expected[8] = c.b8;
    EXPECT_EQ(dummy->sentB[0].bytes, expected) << int(c.data);
  }
}

TEST_F(UnitTest, FullSendAtOpenAndFailuresKeepTheStatus) {
  CSovCtrl* u = open("0");
  ASSERT_NE(u, nullptr);
  ASSERT_FALSE(dummy->sent.empty());
  const std::vector<uint8_t>& full = dummy->sent[0].bytes;
  std::vector<uint8_t> expected(20, 0);
  expected[0] = 0x37;  // internal trigger
  expected[1] = 0x3F;
  expected[8] = 3;     // amplifier gain from the unit
  expected[10] = 19;   // exposure from the unit
  expected[14] = 2;    // A/D clock default
  EXPECT_EQ(full, expected);
  EXPECT_EQ(u->setting().adClock, 2);
  // MOS, A/D clock 2, 1024 pixels: 6 * 2 * 1024 / 1000 rounded up.
  EXPECT_EQ(u->minimumExposure(), 13);

  dummy->failSends = true;
  dummy->failStatus = 130;
  EXPECT_EQ(u->SetExposure(50), 0);
  EXPECT_EQ(app->lastError(), 130);
  EXPECT_EQ(u->SetAmpGain(1), 0);
  EXPECT_EQ(u->setting().ampGain, 3);
  EXPECT_EQ(u->SetIIGain(1), 0);  // no intensifier on this unit: nothing is sent
}

TEST(MinimumExposure, FormulaBySensor) {
  struct Case {
    int sensor, clock, pixels, lineCode;
    bool ok;
    uint16_t ms;
  } cases[] = {
      {0, 2, 1024, 0, true, 13},   // MOS: 6c n = 12288
      {3, 3, 1024, 0, true, 19},   // intensifier with MOS: 18432
      {1, 2, 1024, 0, true, 9},    // CCD: 4c (n + 64 + 24) = 8896
      {1, 2, 1024, 1, true, 10},   // CCD with 128 extra cycles: 9408
      {2, 3, 256, 0, true, 13},    // InGaAs: 4c (4n + 58) = 12984
      {0, 1, 500, 0, true, 3},     // exactly 3000 stays 3
      {4, 2, 1024, 0, false, 77},  // no formula: value kept
  };
  for (const auto& c : cases) {
    uint16_t ms = 77;
    EXPECT_EQ(minimumExposureMs(c.sensor, c.clock, c.pixels, c.lineCode, ms), c.ok) << c.sensor;
    EXPECT_EQ(ms, c.ms) << c.sensor << " " << c.clock;
  }
}

TEST_F(UnitTest, UnitSectionIsReadWithItsRules) {
  dir.write("cal.wc", "1\r\n2\r\n");
  writeIni(
      "[SCSI-0]\r\nExposureTime=120ms\r\nAveraging=0\r\nUse Averaging=TRUE\r\nRepeat=0\r\nInterval=0\r\n"
      "Trigger=opening\r\nPolarity=Negative\r\nSaturationCount=30000\r\nUse II=TRUE\r\nDeltaLambda=0.5\r\n"
      "Use DeltaLambda=TRUE\r\nWaveLengthFile=" + dir.file("missing.wc") + "\r\nSensitivityFile=\r\n"
      "ExternalMessageHide=TRUE\r\n[Main]\r\nUsedChannelEnd=5000\r\nUsedChannelStart=10\r\n"
      "[SensorType]\r\n9=Photodiode\r\n");
  CSovCtrl* u = open("0", [](DUMMY& d) { memcpy(d.unit(0)->inquiry.revision, "1.20", 4); });
  ASSERT_NE(u, nullptr);
  const tagUNITSETTING& s = u->setting();
  EXPECT_EQ(s.exposure, 120);
  EXPECT_EQ(s.averaging, 1);
  EXPECT_EQ(u->averagingInUse(), 1);
  EXPECT_EQ(s.repeat, 1);
  EXPECT_EQ(s.interval, 1);
  EXPECT_EQ(s.trigger, kTriggerInternal);  // opening needs firmware 1.3
  EXPECT_EQ(s.polarity, kPolarityNegative);
  EXPECT_EQ(s.useII, 0);                   // no intensifier
  EXPECT_EQ(u->saturationLevel(), 30000);
  EXPECT_EQ(u->usedChannelEnd(), 1023);
  EXPECT_EQ(u->usedChannelStart(), 10);
  EXPECT_EQ(u->usedChannelCount(), 1014);
  EXPECT_EQ(s.wavelengthCorrection, 0);  // the file cannot be read
  EXPECT_EQ(s.useDeltaLambda, 0);
  EXPECT_STREQ(s.deviceName, "Detector");
  EXPECT_STREQ(s.rangeText, "300 nm - 800 nm");
  char text[32];
  EXPECT_TRUE(u->lookupText(TextTable::SensorType, 9, text, sizeof text));
  EXPECT_STREQ(text, "Photodiode");
  EXPECT_FALSE(u->lookupText(TextTable::SensorType, 7, text, sizeof text));
  EXPECT_STREQ(text, "unknown");
  EXPECT_FALSE(u->lookupText(TextTable::WaveLength, 3, text, 5));  // does not fit
  EXPECT_STREQ(text, "unkn");
  // An empty file name takes the first matching file of the ini's folder.
  EXPECT_EQ(std::string(s.sensitivityFile), "");
  EXPECT_TRUE(boxes().empty());
}

// Integers beyond a field's range are held at its nearest limit, never wrapped.
TEST_F(UnitTest, OutOfRangeIntegersAreClampedNotWrapped) {
  writeIni(
      "[SCSI-0]\r\nExposureTime=99999999\r\nRepeat=70000\r\nInterval=-3\r\nDelay=65536\r\n"
      "[Main]\r\nShutterSleep=100000\r\n");
  CSovCtrl* u = open("0");
  ASSERT_NE(u, nullptr);
  const tagUNITSETTING& s = u->setting();
  EXPECT_EQ(s.exposure, 65535);  // wrapped, it read 57599
  EXPECT_EQ(s.repeat, CSovCtrl::kMaxRepeat);  // wrapped, it read 4464; the count parameter's short holds 32767
  EXPECT_EQ(s.interval, 1);      // held at 0, then the interval's own rule gives 1
  EXPECT_EQ(s.delay, 65535);
}

// A delta-lambda grid with more points than a spectrum can hold is turned off at load (the
// count travels as a short, and the data pool's is 16-bit); one that fits is used.
TEST_F(UnitTest, DeltaLambdaGridsBeyondTheLimitAreRefusedAtLoad) {
  struct Case {
    double first, last, step;
    bool used;
    int points;
  } cases[] = {
      {300, 800, 0.007, false, 1024},   // 71,428 points
      {0, 70000, 1, false, 1024},       // 70,001 points
      {300, 800, 1, true, 501},
      {300, 800, 0.0153, true, 32680},  // fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    std::string axis;
    for (int i = 0; i < 1024; ++i) axis += plat::strformatC("%.6f\r\n", c.first + (c.last - c.first) * i / 1023.0);
    dir.write("axis.wc", axis);
    writeIni("[SCSI-0]\r\nWaveLengthCorrection=TRUE\r\nWaveLengthFile=" + dir.file("axis.wc") +
             "\r\nUse DeltaLambda=TRUE\r\nDeltaLambda=" + plat::strformatC("%g", c.step) + "\r\n");
    CSovCtrl* u = open("0");
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->setting().wavelengthCorrection, 1);
    EXPECT_EQ(u->setting().useDeltaLambda != 0, c.used);
    EXPECT_EQ(u->deltaLambdaUsable(), c.used);
    EXPECT_EQ(u->outputPointCount(), c.points);
    // Turned on again by hand, the grid is still not used: every count stays within limits.
    u->setting().useDeltaLambda = 1;
    EXPECT_LE(u->outputPointCount(), CSovCtrl::kMaxOutputPoints);
    std::string why;
    EXPECT_EQ(u->checkDeltaLambda(&why), c.used);
    if (!c.used) {
      EXPECT_NE(why.find("\"Use DeltaLambda\""), std::string::npos) << why;
    }
    app.reset();
  }
}

TEST_F(UnitTest, SaturationLevelFollowsTheConverter) {
  CSovCtrl* u = open("1", [](DUMMY& d) { d.unit(1)->inquiry.adConverter = 0; });
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->saturationLevel(), 4095);
}

TEST_F(UnitTest, UnitSectionRoundTrips) {
  // Tables that cover all 1024 pixels (shorter ones are refused at load).
  std::string axis, sens;
  for (int i = 0; i < 1024; ++i) {
    axis += std::to_string(400 + i) + "\r\n";
    sens += std::to_string(400 + i) + "\t1\r\n";
  }
  dir.write("axis.wc", axis);
  dir.write("sens.sc", sens);
  writeIni("[SCSI-0]\r\nDeviceName=Left head\r\nExposureTime=250ms\r\nUse Repeat=TRUE\r\nRepeat=4\r\n"
           "Trigger=Event Trig\r\nNormalizeCoef=2.5\r\nIODataWait=7\r\nSpectrumType=Kind\r\nKind=DEV3\r\n"
           "DarkMeasureUseInternal=TRUE\r\nExternalMessageHide=TRUE\r\nJudgeRepeatCount=8\r\n"
           "[Main]\r\nAutoGainMin=123\r\nTargetofHightAccuracy=0.25\r\n");
  CSovCtrl* u = open("0");
  ASSERT_NE(u, nullptr);
  EXPECT_STREQ(u->setting().deviceName, "Left head");
  EXPECT_EQ(u->setting().exposure, 250);
  EXPECT_EQ(u->repeatInUse(), 4);
  EXPECT_EQ(u->setting().trigger, kTriggerEvent);
  EXPECT_EQ(u->setting().darkUseInternal, 1);
  EXPECT_EQ(u->setting().wavelengthCorrection, 1);  // axis.wc found in the ini's folder
  ASSERT_EQ(u->wavelengths().size(), 1024u);
  EXPECT_EQ(u->wavelengths()[1], 401);
  EXPECT_EQ(u->setting().sensitivityCorrection, 1);
  EXPECT_STREQ(u->setting().spectKey, "DEV3");
  EXPECT_EQ(u->judgeRepeatCount(), 8);
  ASSERT_EQ(app->CloseEx(handle), 0);

  EXPECT_EQ(iniValue("SCSI-0", "ExposureTime"), "250ms");
  EXPECT_EQ(iniValue("SCSI-0", "Trigger"), "Event Trig");
  EXPECT_EQ(iniValue("SCSI-0", "Polarity"), "Positive");
  EXPECT_EQ(iniValue("SCSI-0", "NormalizeCoef"), "2.5");
  EXPECT_EQ(iniValue("SCSI-0", "Use Repeat"), "TRUE");
  EXPECT_EQ(iniValue("SCSI-0", "Kind"), "DEV3");
  EXPECT_EQ(iniValue("SCSI-0", "WaveLengthFile"), dir.file("axis.wc"));
  EXPECT_EQ(iniValue("SCSI-0", "JudgeRepeatCount"), "8");
  EXPECT_EQ(iniValue("SCSI DeviceName", "SCSI-0"), "Left head");
  EXPECT_EQ(iniValue("Main", "AutoGainMin"), "123");
  EXPECT_EQ(iniValue("Main", "TargetofHightAccuracy"), "0.25");
  EXPECT_EQ(iniValue("Main", "FixExposureNum"), "0");
  EXPECT_EQ(iniValue("Main", "MainDialogPosition"), "0,0,0,0");

  // A second open and close over the written file changes nothing.
  std::string first = orvex::test::TempFolder::read(ini());
  app.reset();
  open("0");
  ASSERT_EQ(app->CloseEx(handle), 0);
  EXPECT_EQ(orvex::test::TempFolder::read(ini()), first);
}

TEST_F(UnitTest, StarredFileNamesAreResolvedInTheFolder) {
  dir.write("b.spc", "#SOV Spectroscope Grating Infomation\r\nDLL\tAuxdev.dll\r\nNo.1,\r\nNo.1,G,0.5,3\r\n");
  writeIni("[SCSI-0]\r\nWaveLengthFile=*.wc\r\nSensitivityFile=*.sc\r\n");
  CSovCtrl* u = open("0");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(std::string(u->setting().wavelengthFile), dir.file("b.spc"));
  EXPECT_EQ(std::string(u->setting().sensitivityFile), "");
  EXPECT_EQ(u->setting().sensitivityCorrection, 0);
  // A grating file needs the spectrograph's grating; without one the correction is off.
  EXPECT_EQ(u->setting().wavelengthCorrection, 0);
}

TEST_F(UnitTest, LinearityTablesFromTheHostFolder) {
  dir.write("lamp.wc", "1\r\n");
  writeIni("[SCSI-0]\r\nWaveLengthFile=lamp.wc\r\n");
  std::string gamma;
  for (int i = 0; i < 1100; ++i) gamma += std::to_string(i) + "\t" + std::to_string(2 * i) + ".5\r\n";
  dir.write("Gammalamp.dat", gamma);
  CSovCtrl* u = open("0");
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(u->gammaTable().loaded);
  ASSERT_EQ(u->gammaTable().pairs.size(), 1024u);
  EXPECT_DOUBLE_EQ(u->gammaTable().pairs[3].first, 3.0);
  EXPECT_DOUBLE_EQ(u->gammaTable().pairs[3].second, 6.5);
  EXPECT_FALSE(u->gainTable().loaded);
  EXPECT_EQ(u->linearityText(), "Lin: Gammalamp.dat");
  dir.write("Gainlamp.dat", "1\t1\n");
  u->loadLinearityTables();
  EXPECT_EQ(u->linearityText(), "Lin: Gainlamp.dat Gammalamp.dat");
  // Values that are not finite decimal numbers make a table unusable, and it is not applied.
  for (const char* bad : {"1\t1\n2\tnan\n3\t3\n", "1\t1\n2\tinf\n3\t3\n", "1\t1\n2\t1e400\n3\t3\n",
                          "1\t1\n0x2\t2\n3\t3\n"}) {
    dir.write("Gainlamp.dat", bad);
    u->loadLinearityTables();
    EXPECT_FALSE(u->gainTable().loaded) << bad;
    EXPECT_TRUE(u->gainTable().pairs.empty()) << bad;
    EXPECT_EQ(u->linearityText(), "Lin: Gammalamp.dat") << bad;
  }
  // A table that is no regular file of a calibration file's size is refused at once, with
  // its cause (a 3 GiB file was read whole, a FIFO or a folder said "not a finite number").
  for (const BadPath& bad : badPaths(dir, "x.dat")) {
    SCOPED_TRACE(bad.kind);
    std::filesystem::remove(dir.file("Gainlamp.dat"));
    std::filesystem::create_symlink(bad.path, dir.file("Gainlamp.dat"));
    ::testing::internal::CaptureStderr();
    u->loadLinearityTables();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Gainlamp.dat is not used: " + badPathReason(bad, kMaxCalibrationFileBytes)), std::string::npos)
        << said;
    EXPECT_FALSE(u->gainTable().loaded);
  }
}

TEST_F(UnitTest, DeviceNamesAreBoundedByFieldAndCaller) {
  CSovCtrl* u = open("0", [](DUMMY& d) { d.unit(0)->inquiry.headFlag2 = 1; });
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->heads(), 2);
  char buf[64];
  EXPECT_EQ(u->setDeviceName("Probe", 6), 5);
  EXPECT_EQ(u->getDeviceName(1, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "Probe_1");
  EXPECT_EQ(u->getDeviceName(2, buf, sizeof buf), 0);
  EXPECT_EQ(u->getDeviceName(0, buf, 7), 0);  // "Probe_0" needs 8 bytes
  EXPECT_EQ(u->setDeviceName(nullptr, 10), 0);
  EXPECT_EQ(u->setDeviceName("", 10), 0);
  EXPECT_EQ(u->setDeviceName("x", 64), 0);
  // Text without a terminator inside the caller's size: only that many bytes are taken.
  std::string longText(200, 'A');
  EXPECT_EQ(u->setDeviceName(longText.c_str(), 10), 10);
  EXPECT_STREQ(u->setting().deviceName, "AAAAAAAAAA");
}

TEST_F(UnitTest, ExternalTriggerWarningCanFallBackToInternal) {
  writeIni("[SCSI-0]\r\nTrigger=External\r\n");
  answer = plat::IDNO;
  CSovCtrl* u = open("0");
  answer = plat::IDOK;
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find("External Trigger Mode"), std::string::npos);
  EXPECT_EQ(u->setting().trigger, kTriggerInternal);
}

TEST_F(UnitTest, InGaAsUnitsReadTheirBadPixels) {
  dir.write("InGaAs.err", "[SENSOR1]\r\n3\r\n");
  dir.write("InGaAs_2.err", "[SENSOR1]\r\n4\r\n5\r\n");
  CSovCtrl* u = open("2", [](DUMMY& d) { d.unit(2)->inquiry.sensorType = 2; });
  ASSERT_NE(u, nullptr);
  std::vector<double> list;
  u->badPixels().GetList(1, list);
  EXPECT_EQ(list, (std::vector<double>{4, 5}));
}

TEST_F(UnitTest, BadChannelsAndTablesAreCheckedAtLoad) {
  // Channels outside the unit and fractions are dropped; the rest come sorted.
  dir.write("InGaAs.err", "[SENSOR1]\r\n900\r\n-1\r\n2000\r\n3.5\r\n4\r\n[SENSOR2]\r\n1024\r\n7\r\n");
  // Tables shorter than the pixel count turn their correction off.
  dir.write("short.wc", "400\r\n401\r\n");
  dir.write("short.sc", "400\t1\r\n");
  writeIni("[SCSI-0]\r\nWaveLengthFile=" + dir.file("short.wc") + "\r\nSensitivityFile=" + dir.file("short.sc") +
           "\r\n");
  testing::internal::CaptureStderr();
  CSovCtrl* u = open("0", [](DUMMY& d) { d.unit(0)->inquiry.sensorType = 2; });
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->badChannels(0), (std::vector<int>{4, 900}));
  EXPECT_EQ(u->badChannels(1), (std::vector<int>{7}));
  EXPECT_EQ(u->setting().wavelengthCorrection, 0);
  EXPECT_EQ(u->setting().sensitivityCorrection, 0);
  EXPECT_EQ(u->wavelengths().size(), 1024u);
  EXPECT_EQ(u->wavelengths()[1023], 1023);
  EXPECT_EQ(u->sensitivity().y().size(), 1024u);
  EXPECT_NE(err.find("holds 2 values for 1024 pixels"), std::string::npos) << err;
  EXPECT_NE(err.find("holds 1 values for 1024 pixels"), std::string::npos) << err;
  EXPECT_NE(err.find("3 bad channels of head 1"), std::string::npos) << err;
}

}  // namespace
