/*
 * Drives the device module through its public calls, mostly on simulated units: opening and
 * closing, parameters, refused measurements, failure messages, ini lookup, language, spectrograph
 * plug-in and panels. A test writes the ini first, then makes the app and opens it, because the
 * open takes its units from the ini. The handle of a successful open has one bit set per SCSI id,
 * so ids 0 and 2 give 1 + 4 = 5. Results are checked through return values, the unit's settings,
 * the commands sent to the dummy library and the log of call-backs.
 */
#include "device/detcore_app.h"

#include <filesystem>

#include "device_fixture.h"
#include "platform/profile.h"

namespace {

using namespace orvex::device;
using namespace orvex::device::test;
namespace plat = orvex::platform;

// Adds a debug-mode open and a short form of Parameter to the device fixture. The handle member
// stays -1 until a test stores the result of an open in it, and param() sends that member with
// each call.
class AppTest : public DeviceTest {
 protected:
  // Returns the handle without storing it, so a test that uses param() afterwards has to assign
  // the result to the handle member.
  short openDebug(const std::string& ids, const std::string& extra = "",
                  const std::function<void(DUMMY&)>& prepare = {}) {
    // The extra text follows the keys of [DebugMode], so a key at its start without a section
    // header, such as SovType=50, belongs to that section.
    writeIni("[DebugMode]\r\nDebug=1\r\nUse SCSI ID=" + ids + "\r\n" + extra);
    makeApp(true);
    if (prepare) {
      // Loading ahead of OpenEx makes the simulated units exist, so that prepare can change what
      // the open will then find, such as a second head.
      dummy->load("Detlink.dll");
      prepare(*dummy);
    }
    info = CallbackLog::openInfo();
    return app->OpenEx(&info, 0);
  }
  // Copies the entries under the lock, so that a test can look through them without holding it.
  std::vector<CallbackLog::Entry> log() {
    std::lock_guard lock(CallbackLog::get().mutex);
    return CallbackLog::get().entries;
  }
  // With get at 1 a code is normally read and with 0 it is set; some codes ignore the flag, as the
  // tests below show.
  short param(int code, int get, void* buf = nullptr, int value = 0, int channel = 1) {
    return app->Parameter(handle, code, get, buf, value, channel);
  }
  tagDEVOPENINFO info{};
  short handle = -1;
};

TEST_F(AppTest, OpensListedSimulatedUnitsAndListsTheirChannels) {
  handle = openDebug("0,2");
  ASSERT_EQ(handle, 5);
  ASSERT_EQ(app->unitTable().size(), 2u);
  EXPECT_EQ(param(SOVAPI_PARAM_CHANNEL_COUNT, 1), 2);
  // For this code the value argument is an index from 0 into the channel list, and an index
  // outside the list answers -1.
  EXPECT_EQ(param(SOVAPI_PARAM_CHANNEL_ID, 1, nullptr, 0), 1);
  EXPECT_EQ(param(SOVAPI_PARAM_CHANNEL_ID, 1, nullptr, 1), 2);
  EXPECT_EQ(param(SOVAPI_PARAM_CHANNEL_ID, 1, nullptr, 2), -1);
  EXPECT_EQ(param(SOVAPI_PARAM_CHANNEL_ID, 1, nullptr, -1), -1);
  // Channels are numbered without gaps in the order of the units, whatever their ids: id 0 has
  // channel 1 and id 2 has channel 2, so channel 3 does not exist.
  EXPECT_EQ(app->unitOfChannel(2), app->unit(2));
  EXPECT_EQ(app->unitOfChannel(3), nullptr);
  EXPECT_TRUE(log().empty());  // opening sends no call-back

  // A second open answers the same handle and reads nothing.
  writeIni("[DebugMode]\r\nDebug=1\r\nUse SCSI ID=4\r\n");
  // The ini now names id 4, yet the handle stays 5. That same text gives 16, the bit of id 4, once
  // the module has been closed and opened again at the end.
  EXPECT_EQ(app->OpenEx(&info, 0), 5);

  // Closing: the saturation message with 0 for every unit, in slot order.
  ASSERT_EQ(app->CloseEx(handle), 0);
  auto entries = log();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, 'm');
  EXPECT_EQ(entries[0].code, DEVMSG_SATURATION);
  EXPECT_EQ(entries[0].a, 0);
  EXPECT_EQ(entries[0].b, 0);
  EXPECT_EQ(entries[1].b, 2);
  EXPECT_EQ(app->handle(), -1);
  // After the close the old handle no longer counts: the channel count reads 0 and a second close
  // answers -1.
  EXPECT_EQ(param(SOVAPI_PARAM_CHANNEL_COUNT, 1), 0);
  EXPECT_EQ(app->CloseEx(handle), -1);
  // The binding survives and the next open rereads the settings.
  EXPECT_EQ(app->OpenEx(&info, 0), 16);
}

TEST_F(AppTest, TwoHeadUnitTakesTwoChannels) {
  handle = openDebug("0,3", "", [](DUMMY& d) { d.unit(0)->inquiry.headFlag1 = 1; });
  // The handle counts units and not heads: 1 for id 0 plus 8 for id 3, although three channels
  // follow.
  ASSERT_EQ(handle, 9);
  const auto& t = app->unitTable();
  ASSERT_EQ(t.size(), 3u);
  // Each row holds channel, SCSI id and second-head mark. The second head of unit 0 takes channel
  // 2, which moves unit 3 on to channel 3.
  const int expected[3][3] = {{1, 0, 0}, {2, 0, 1}, {3, 3, 0}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(t[i].channel, expected[i][0]);
    EXPECT_EQ(t[i].scsiId, expected[i][1]);
    EXPECT_EQ(t[i].secondHead, expected[i][2]);
  }
  EXPECT_EQ(param(SOVAPI_PARAM_CHANNEL_COUNT, 1), 3);
  EXPECT_EQ(param(SOVAPI_PARAM_CHANNEL_ID, 1, nullptr, 2), 3);
  EXPECT_EQ(param(SOVAPI_PARAM_CHANNEL_ID, 1, nullptr, 3), -1);
  char name[64];
  // The answer is the length of the name without its terminator. The second head is told apart by
  // the suffix _1.
  EXPECT_EQ(param(SOVAPI_PARAM_DEVICE_NAME, 1, name, sizeof name, 2), 10);
  EXPECT_STREQ(name, "Detector_1");
  EXPECT_EQ(param(SOVAPI_PARAM_DEVICE_NAME, 1, name, sizeof name, 3), 8);
  EXPECT_STREQ(name, "Detector");
}

TEST_F(AppTest, EveryParameterCode) {
  handle = openDebug("1");
  ASSERT_EQ(handle, 2);
  CSovCtrl* u = app->unit(1);
  char buf[64] = "Spectro";
  // The size has to cover the terminator: Spectro has 7 characters and needs 8 bytes, and the call
  // answers 7. Reading it back into 7 bytes is refused below.
  EXPECT_EQ(param(SOVAPI_PARAM_DEVICE_NAME, 0, buf, 8), 7);
  EXPECT_STREQ(u->setting().deviceName, "Spectro");
  EXPECT_EQ(param(SOVAPI_PARAM_DEVICE_NAME, 0, buf, 64), 0);  // the size must be below 64
  EXPECT_EQ(param(SOVAPI_PARAM_DEVICE_NAME, 0, nullptr, 8), 0);
  EXPECT_EQ(param(SOVAPI_PARAM_DEVICE_NAME, 1, nullptr, 8), 0);
  EXPECT_EQ(param(SOVAPI_PARAM_DEVICE_NAME, 1, buf, 7), 0);  // does not fit
  EXPECT_EQ(param(SOVAPI_PARAM_DEVICE_NAME, 1, buf, 8), 7);

  EXPECT_EQ(param(SOVAPI_PARAM_CHANNEL, 1), 1024);
  // The number of points can be read but not set.
  EXPECT_EQ(param(SOVAPI_PARAM_CHANNEL, 0), -1);

  EXPECT_EQ(param(SOVAPI_PARAM_COUNT, 1), 1);
  EXPECT_EQ(param(SOVAPI_PARAM_COUNT, 0, nullptr, 5), 5);
  // A count that is not accepted leaves the old one, and the call answers the count in force, not
  // an error.
  EXPECT_EQ(param(SOVAPI_PARAM_COUNT, 0, nullptr, -2), 5);
  EXPECT_EQ(param(SOVAPI_PARAM_COUNT, 1), 5);

  // Setting the exposure time answers 1 for success, unlike the repeat count above, which answers
  // the new value.
  EXPECT_EQ(param(SOVAPI_PARAM_EXPOTIME, 0, nullptr, 250), 1);
  EXPECT_EQ(param(SOVAPI_PARAM_EXPOTIME, 1), 250);

  EXPECT_EQ(param(SOVAPI_PARAM_AVERAGE, 1), 1);
  EXPECT_EQ(param(SOVAPI_PARAM_AVERAGE, 0, nullptr, 4), 1);
  EXPECT_EQ(u->setting().averaging, 4);
  EXPECT_EQ(param(SOVAPI_PARAM_AVERAGE, 0, nullptr, 0), 0);

  EXPECT_EQ(param(SOVAPI_PARAM_INTERVAL, 1, nullptr, 30), 1);  // the get flag is ignored
  EXPECT_EQ(u->setting().interval, 30);
  EXPECT_EQ(param(SOVAPI_PARAM_CHECKINTERVAL, 0, nullptr, 1), 1);
  EXPECT_EQ(u->setting().useInterval, 1);

  // No wavelength or sensitivity file: only the dark correction stays on.
  EXPECT_EQ(param(SOVAPI_PARAM_CORRECTION, 1), SOVAPI_CORRECTION_DARK);
  EXPECT_EQ(param(SOVAPI_PARAM_CORRECTION, 0), -1);

  uint8_t data = 0x42;
  // Drops the commands sent while opening, so that exactly one entry is left to check.
  dummy->sentB.clear();
  EXPECT_EQ(param(SOVAPI_PARAM_IODATA, 0, &data, 4), 1);
  ASSERT_EQ(dummy->sentB.size(), 1u);
  // For the value 4 the command carries 5 in byte 7, followed by the caller's data byte in byte 8.
  EXPECT_EQ(dummy->sentB[0].bytes[7], 5);
  EXPECT_EQ(dummy->sentB[0].bytes[8], 0x42);
  EXPECT_EQ(param(SOVAPI_PARAM_IODATA, 0, nullptr, 4), 0);
  EXPECT_EQ(param(SOVAPI_PARAM_IODATA, 1, &data, 4), -1);

  // Both shutter calls change the setting, one with the get flag at 1 and one with it at 0.
  EXPECT_EQ(param(SOVAPI_PARAM_SHUTTER, 1, nullptr, 1), 1);
  EXPECT_EQ(u->setting().shutter, 1);
  EXPECT_EQ(param(SOVAPI_PARAM_SHUTTER, 0, nullptr, 0), 1);
  EXPECT_EQ(u->setting().shutter, 0);

  // Code 1: the unit's settings as ini text.
  char image[4096];
  EXPECT_EQ(param(SOVAPI_PARAM_IMAGE_PARAMETERS, 1, image, sizeof image), 1);
  std::string text(image);
  EXPECT_EQ(text.find("[SCSI-1]"), 0u) << text;
  EXPECT_NE(text.find("DeviceName=Spectro"), std::string::npos);
  EXPECT_NE(text.find("ExposureTime=250ms"), std::string::npos);
  EXPECT_NE(text.find("[SCSI DeviceName]\r\nSCSI-1=Spectro"), std::string::npos);
  EXPECT_EQ(text.find("JudgeRepeatCount"), std::string::npos);
  char small[9];
  // The fill shows whether a terminator is written. The text is cut to 8 characters, which with
  // the terminator fills the 9 bytes, and the call still answers 1.
  memset(small, 'x', sizeof small);
  EXPECT_EQ(param(SOVAPI_PARAM_IMAGE_PARAMETERS, 1, small, sizeof small), 1);
  EXPECT_STREQ(small, "[SCSI-1]");
  EXPECT_EQ(param(SOVAPI_PARAM_IMAGE_PARAMETERS, 1, nullptr, 10), 0);
  EXPECT_EQ(param(SOVAPI_PARAM_IMAGE_PARAMETERS, 1, image, sizeof image, 9), 0);
  // Between the writes and the read-backs it does not pause (the profile files are on disk
  // when their writes return), and the text stays the same.
  const uint64_t slept = clock.sleptMs();
  EXPECT_EQ(param(SOVAPI_PARAM_IMAGE_PARAMETERS, 1, image, sizeof image), 1);
  EXPECT_EQ(clock.sleptMs(), slept);
  EXPECT_EQ(std::string(image), text);

  // Channels outside the table, codes outside the set, and wrong handles.
  for (int code = SOVAPI_PARAM_DEVICE_NAME; code <= SOVAPI_PARAM_CORRECTION; ++code)
    EXPECT_EQ(param(code, 1, buf, sizeof buf, 7), -1) << code;
  // With the get flag at 0 these two answer 0 for an unknown channel, not the -1 of the loop
  // above.
  EXPECT_EQ(param(SOVAPI_PARAM_IODATA, 0, &data, 0, 7), 0);
  EXPECT_EQ(param(SOVAPI_PARAM_SHUTTER, 0, nullptr, 0, 7), 0);
  for (int code : {0, 2, 500, 999, 1012}) EXPECT_EQ(param(code, 1), -1) << code;
  EXPECT_EQ(param(SOVAPI_PARAM_CHANNEL_COUNT, 0), -1);
  EXPECT_EQ(app->Parameter(3, SOVAPI_PARAM_CHANNEL_COUNT, 1, nullptr, 0, 1), 0);
  // A wrong handle answers 0 even for a code that does not exist, while the right handle answers
  // -1 for it, so the handle is looked at before the code.
  EXPECT_EQ(app->Parameter(3, 500, 1, nullptr, 0, 1), 0);
}

TEST_F(AppTest, MeasurementReportsWhetherItStarted) {
  handle = openDebug("0");
  ASSERT_EQ(handle, 1);
  int channels[] = {1};
  // Each call here breaks one condition and keeps the rest valid: the mode, the channel count, the
  // list pointer, the channel number and last the handle, which is 1 for id 0.
  EXPECT_EQ(app->Measurement(handle, 9, channels, 1, 0), SOVAPI_MEAS_NOT_STARTED);
  EXPECT_EQ(app->Measurement(handle, SOVAPI_MEAS_SNAP, channels, 0, 0), SOVAPI_MEAS_NOT_STARTED);
  EXPECT_EQ(app->Measurement(handle, SOVAPI_MEAS_SNAP, nullptr, 1, 0), SOVAPI_MEAS_NOT_STARTED);
  int unknown[] = {5};
  EXPECT_EQ(app->Measurement(handle, SOVAPI_MEAS_SNAP, unknown, 1, 0), SOVAPI_MEAS_NOT_STARTED);
  EXPECT_EQ(app->Measurement(7, SOVAPI_MEAS_SNAP, channels, 1, 0), SOVAPI_MEAS_NOT_STARTED);
}

TEST_F(AppTest, OpenFailuresShowTheirMessage) {
  struct Case {
    const char* ini;
    const char* message;
  } cases[] = {
      {"[DebugMode]\r\nDebug=1\r\nUse SCSI ID=9\r\n", "SOV Device is not found."},
      {"[Main]\r\nSovUsb=FALSE\r\n", "[ Detlink.DLL ]is missing."},
      {"", "[ Portlink.DLL ]is missing."},
  };
  // The ini alone decides which failure appears. With SovUsb=FALSE the module asks for
  // Detlink.DLL, and without that key it is Portlink.DLL that is reported.
  for (const auto& c : cases) {
    // The log outlives the app of each case, so it is emptied before the next one.
    CallbackLog::get().clear();
    writeIni(c.ini);
    makeApp();
    EXPECT_EQ(app->OpenEx(nullptr, 0), -1) << c.ini;
    ASSERT_EQ(boxes().size(), 1u) << c.ini;
    EXPECT_EQ(boxes()[0], c.message);
  }
  // A library of the same name elsewhere on the system is never taken.
  EXPECT_EQ(app->binding(), nullptr);
}

TEST_F(AppTest, JapaneseFromTheFactoryDefaultCopy) {
  dir.write("FactoryDefault/DETCORE.INI", "[Main]\r\nLanguage=japan\r\n");
  writeIni("[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0\r\n");
  makeApp();
  EXPECT_TRUE(app->japanese());
  // Either id of a pair leads to the Japanese one, so 107 and 108 both give 107, and 8 stays as it
  // is.
  EXPECT_EQ(app->resourceId(107), 107);
  EXPECT_EQ(app->resourceId(108), 107);
  EXPECT_EQ(app->resourceId(8), 8);
  handle = app->OpenEx(nullptr, 0);
  ASSERT_EQ(handle, 1);
  EXPECT_STREQ(app->unit(0)->setting().deviceName, "検出器");
}

TEST_F(AppTest, EnglishTwinsAndIdsOutsideThePairs) {
  makeApp();
  EXPECT_FALSE(app->japanese());
  // The English twin is not always the next number: 8 goes to 21, while 117 goes to 118. Ids
  // without a twin, such as 7 and 1234, come back unchanged.
  EXPECT_EQ(app->resourceId(8), 21);
  EXPECT_EQ(app->resourceId(117), 118);
  EXPECT_EQ(app->resourceId(413), 414);
  EXPECT_EQ(app->resourceId(7), 7);
  EXPECT_EQ(app->resourceId(1234), 1234);
  EXPECT_EQ(app->text(109), "Can not load [ %s ].");
}

TEST_F(AppTest, IniFoundWhateverTheCaseOfItsName) {
  dir.write("DETCORE.INI", "[DebugMode]\r\nDebug=1\r\nUse SCSI ID=3\r\n");
  makeApp();
  // The handle 8 is the bit of id 3, which shows that the upper-case file was really read.
  EXPECT_EQ(app->OpenEx(nullptr, 0), 8);
  char path[512];
  int n = app->GetIniPath(path, sizeof path);
  EXPECT_EQ(std::string(path), dir.file("DETCORE.INI"));
  EXPECT_EQ(n, static_cast<int>(strlen(path)));
  // A buffer of n bytes has no room for the terminator of an n-character path, so the answer is 0.
  EXPECT_EQ(app->GetIniPath(path, n), 0);
  EXPECT_EQ(app->GetIniPath(nullptr, 512), 0);
}

TEST_F(AppTest, AMissingIniIsNamedWithTheModulesOwnCase) {
  makeApp();
  char path[512];
  // The path is answered even when no such file exists.
  ASSERT_GT(app->GetIniPath(path, sizeof path), 0);
  EXPECT_EQ(std::string(path), dir.file("Detcore.ini"));
}

TEST_F(AppTest, SpectrographPluginFromTheModuleFolder) {
  std::filesystem::copy_file(TEST_PLUGIN, dir.file("libAuxdev.so"));
  handle = openDebug("1,3", "SovType=50\r\n");
  ASSERT_EQ(handle, 10);
  EXPECT_TRUE(boxes().empty()) << boxes()[0];
  // Of the two open units, the one with id 3 has the plug-in and the one with id 1 has none.
  EXPECT_FALSE(app->unit(1)->spectrograph().loaded());
  CSovCtrl* u = app->unit(3);
  ASSERT_TRUE(u->spectrograph().loaded());  // the default name is the delivered plug-in's
  EXPECT_EQ(u->spectrograph().handle(), 10);
  EXPECT_DOUBLE_EQ(u->setting().spectWavelength, 546.1);
  EXPECT_EQ(u->setting().grating, 2);
  EXPECT_EQ(u->setting().entranceSlit, 50);
  EXPECT_EQ(u->setting().spectMode, 1);
  // Starts at -1 so that an untouched count would show. A table the plug-in does not offer gives a
  // null pointer and sets the count to 0.
  short count = -1;
  const tagSPECTENTRY* table = u->spectrograph().EntryTable(SPECT_TABLE_GRATINGS, &count);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(table[1].text, "1200 g/mm");
  EXPECT_EQ(u->spectrograph().EntryTable(SPECT_TABLE_MODES, &count), nullptr);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(app->CloseEx(handle), 0);
}

TEST_F(AppTest, SpectrographPluginOutsideTheFolderIsNotLoaded) {
  // A name with a folder part still names a file of the module's own folder only.
  handle = openDebug("0", "SovType=50\r\n[Spectrograph]\r\nDEV9=" + std::string(TEST_PLUGIN) + "\r\n");
  // A plug-in that cannot be loaded does not fail the open: the unit is there, and one message
  // quotes the name as the ini gives it.
  ASSERT_EQ(handle, 1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], "Can not load [ " + std::string(TEST_PLUGIN) + " ].");
  EXPECT_FALSE(app->unit(0)->spectrograph().loaded());
}

TEST_F(AppTest, PanelsNeedAnApplication) {
  handle = openDebug("0");
  EXPECT_EQ(app->CreateUI(handle), 0);  // no application object in this test program
  EXPECT_EQ(app->CreateUI(3), 0);
  EXPECT_EQ(app->DestroyUI(handle), 0);
  EXPECT_EQ(app->DestroyUI(3), -1);
  EXPECT_EQ(app->SetupPlugIn(3), 0);
  EXPECT_EQ(app->SetIniParameter(), 1);
  // The ini written by openDebug has no DeviceName, so the key can be found only because
  // SetIniParameter stored the settings.
  EXPECT_EQ(plat::profileString(ini(), "SCSI-0", "DeviceName"), "Detector");
  short points, frames, bits, heads;
  // Success answers 0 here and fills the four outputs; an index without a unit or a null output
  // pointer answers -1.
  EXPECT_EQ(app->ImageBasicInfo(handle, 0, &points, &frames, &bits, &heads), 0);
  EXPECT_EQ(points, 1024);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(app->ImageBasicInfo(handle, 5, &points, &frames, &bits, &heads), -1);
  EXPECT_EQ(app->ImageBasicInfo(handle, 0, nullptr, &frames, &bits, &heads), -1);
}

}  // namespace
