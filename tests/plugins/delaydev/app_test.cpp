// The Delaydev application object over the simulated DG535: open with and without the
// settings file, handles, the capability and action tables, named delay sets, and what
// failures of the instrument give.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "platform/profile.h"
#include "plugins/delaydev/delaydev_app.h"
#include "support/temp_folder.h"

namespace orvex::delaydev {
namespace {

using gpibsim::FaultKind;
using Texts = std::vector<std::string>;
// Section of the settings file with the plug-in's own settings. A named delay set is stored in the
// same file under a section of its own name, so it is read and written without this constant.
constexpr const char* kSection = "DELAYDEV_DLL_INITIALIZE_SECTION";

// Global because the call-back is a plain function pointer with no context argument. SetUp empties
// it, since it would otherwise carry entries from one test into the next.
std::vector<int> g_busy;
int busyProc(HINSTANCE, int msg, void* buffer, int p1, int p2) {
  // The value behind the buffer is copied at once, so the list holds the sequence of busy states.
  // A busy notice with a nonzero p1 or p2 would be missing from it and show up as a wrong
  // sequence.
  if (msg == DEVMSG_BUSY && buffer && p1 == 0 && p2 == 0) g_busy.push_back(*static_cast<int*>(buffer));
  return 0;
}

// Fixture for the application object. The members depend on their order: the clock and the bus
// come before the scoped objects that install them, and app comes after both, so it is destroyed
// while the simulated bus and time are still in place.
struct DelaydevAppTest : ::testing::Test {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Dg535> dg = std::make_shared<gpibsim::Dg535>();
  test::TempFolder dir;
  std::string ini = dir.path() + "/Delaydev.INI";
  std::unique_ptr<CDelaydevApp> app;
  tagDEVOPENINFO info{};

  void SetUp() override {
    // Address 15 is where the application looks when the settings file names none, which is why a
    // plain open returns handle 16.
    bus.attach(15, dg);
    info.size = sizeof info;
    info.hInstance = 7;
    info.hWnd = 42;
    g_busy.clear();
  }
  void TearDown() override {
    if (app) app->ExitInstance();
  }
  // A new application object, as a fresh load of the library makes.
  CDelaydevApp& fresh() {
    // The old object has to end before the new one is made, so that whatever it writes on exit is
    // already in the settings file. The folder stays the same, so a second load sees the file left
    // by the first.
    if (app) app->ExitInstance();
    app = std::make_unique<CDelaydevApp>(dir.path() + "/");
    return *app;
  }
  int open() {
    // Clearing here means that a following sent() returns this open's traffic and not that of the
    // test's preparation.
    bus.clearLog();
    return fresh().DEV_OpenEx(&info);
  }
  Texts sent() {
    // Reading also empties the log, so each call returns what was sent since the last one. Tests
    // call it as a bare statement to drop traffic they don't look at.
    Texts t = bus.sent(15);
    bus.clearLog();
    return t;
  }
  int cap(int code, int index, void* ptr, int arg = 0) { return app->CapabilityHandler(code, index, ptr, arg); }
  int act(int code, int action, int param, int len, void* ptr) {
    // Callers look at the low 16 bits of the result, so a -1 from the handler appears here as
    // 0xFFFF, as in the "find SingleShot" row.
    return app->ActionHandler(code, action, param, len, ptr) & 0xFFFF;
  }
};

TEST_F(DelaydevAppTest, FirstOpenReadsTheInstrumentAndTheNextSendsTheFile) {
  gpibsim::Dg535::State s = dg->state();
  // The state arrays are indexed by the instrument's channel numbers: 2, 3, 5 and 6 are A, B, C
  // and D. Index 3 therefore comes back below as CHANNEL_B_DELAY_TIME, and mode[5] as
  // CHANNEL_C_OUTPUT_MODE.
  s.delay[3] = 0.0015;
  s.mode[5] = 3;
  s.level = 1.5;
  dg->setState(s);
  ASSERT_EQ(open(), 16);
  Texts first = sent();
  ASSERT_EQ(first.size(), 45u);
  for (const std::string& q : first) EXPECT_EQ(q.find(','), std::string::npos) << q;  // queries only
  // The default of -1 tells a missing key from a stored 0. The stored 0 makes the next load send
  // the file instead of reading the instrument.
  EXPECT_EQ(platform::profileInt(ini, kSection, "DELAYDEV_DO_INITIALIZE", -1), 0);
  // Every parameter key, in its order.
  std::vector<std::string> keys;
  for (const auto& kv : platform::profileSectionPairs(ini, kSection)) keys.push_back(kv.first);
  // The groups give the indexes checked below: 4 delay times at 0 to 3, 8 references and signs at
  // 4 to 11, 35 output settings at 12 to 46, 8 trigger settings at 47 to 54, and one last key.
  ASSERT_EQ(keys.size(), 4u + 8u + 35u + 8u + 1u);
  EXPECT_EQ(keys[0], "CHANNEL_A_DELAY_TIME");
  EXPECT_EQ(keys[4], "CHANNEL_A_DELAY_REF_CHANNEL");
  EXPECT_EQ(keys[12], "CHANNEL_T0_OUTPUT_TERMINATION_IMPEDANCE");
  EXPECT_EQ(keys[46], "CHANNEL_CD_OUTPUT_POLARITY");
  EXPECT_EQ(keys[47], "TRRIGER_MODE");
  EXPECT_EQ(keys[54], "TRIGGER_EXTERNAL_SLOPE");
  EXPECT_EQ(platform::profileString(ini, kSection, "CHANNEL_B_DELAY_TIME"), "0.001500000000");
  EXPECT_EQ(platform::profileString(ini, kSection, "CHANNEL_C_OUTPUT_MODE"), "3");
  EXPECT_EQ(platform::profileString(ini, kSection, "TRIGGER_EXTERNAL_LEVEL"), "1.500000");

  // A second open keeps the connection and sends nothing.
  EXPECT_EQ(app->DEV_OpenEx(&info), 16);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(std::memcmp(&app->openRecord(), &info, sizeof info), 0);
  static_assert(sizeof(tagDEVOPENINFO) == 72, "the whole record, call-backs at native width");

  // The next load sends the file's state, each setting with its status query.
  app->ExitInstance();
  app.reset();
  platform::writeProfileString(ini, kSection, "CHANNEL_C_DELAY_TIME", "1.5");  // edited by hand
  // The instrument goes back to its power-up state, so the values found in it after the open can
  // have come from the file alone.
  dg->setState(gpibsim::Dg535::State{});
  ASSERT_EQ(open(), 16);
  Texts next = sent();
  // The 45 settings each take two entries, the command at an even index and ES at the following
  // odd one. Channels 2, 3 and 5 are therefore at 0, 2 and 4. The hand-written 1.5 goes out with
  // twelve decimals.
  ASSERT_EQ(next.size(), 90u);
  for (size_t i = 1; i < next.size(); i += 2) EXPECT_EQ(next[i], "ES");
  EXPECT_EQ(next[2], "DT 3,1,0.001500000000");
  EXPECT_EQ(next[4], "DT 5,1,1.500000000000");
  EXPECT_EQ(dg->state().mode[5], 3);
  EXPECT_EQ(dg->state().level, 1.5);
  EXPECT_EQ(dg->state().delay[5], 1.5);
}

TEST_F(DelaydevAppTest, HandleIsTheAddressPlusOneAndOnlyItMatches) {
  platform::writeProfileInt(ini, kSection, "DG535_GPIB_ADDRESS", 3);
  // The instrument is attached at 15 and is reached through this device name, while the handle
  // still follows the address key: 3 + 1 = 4.
  platform::writeProfileString(ini, kSection, "DG535_GPIB_DeviceName", "DEV15");
  ASSERT_EQ(open(), 4);
  struct Case {
    int handle, close, destroy;
  } cases[] = {{4, 0, -1}, {5, -1, 0}, {0x10004, 0, -1}, {-1, -1, 0}};
  // The handle is compared by its low 16 bits, so 0x10004 matches 4. A match gives 0 from the
  // close and -1 from the destroy, as there is no window to end; a mismatch gives the reverse. The
  // first close leaves the handle in force, or the third row would fail.
  for (const Case& c : cases) {
    EXPECT_EQ(app->DEV_CloseEx(c.handle), c.close) << c.handle;
    EXPECT_EQ(app->DEV_DestroyUI(c.handle), c.destroy) << c.handle;  // no windows yet
    EXPECT_EQ(app->DEV_CreateUI(c.handle), 0u);
    EXPECT_EQ(app->DEV_SetupPlugIn(c.handle), 0u);
  }
  // A negative address gives 15; before any open the handle is -1.
  platform::writeProfileInt(ini, kSection, "DG535_GPIB_ADDRESS", -2);
  // The new object has not opened yet, so its handle is -1 and a close with -1 matches. The same
  // call was refused above while the handle was 4.
  EXPECT_EQ(fresh().DEV_CloseEx(-1), 0);
  EXPECT_EQ(app->DEV_OpenEx(nullptr), 0);
  EXPECT_EQ(app->DEV_OpenEx(&info), 16);
}

TEST_F(DelaydevAppTest, OpenFailsWithoutAListenerAndTriesAgainLater) {
  bus.attach(15, nullptr);
  EXPECT_EQ(open(), 0);
  EXPECT_EQ(app->control(), nullptr);
  EXPECT_EQ(app->handle(), -1);
  bus.attach(15, dg);
  // The retry uses the same application object, so a failed open must leave it able to open again.
  EXPECT_EQ(app->DEV_OpenEx(&info), 16);
  tagDEVOPENINFO noWindow = info;
  noWindow.hWnd = 0;
  EXPECT_EQ(fresh().DEV_OpenEx(&noWindow), 0);
}

TEST_F(DelaydevAppTest, CapabilitiesAsOneTable) {
  ASSERT_EQ(open(), 16);
  gpibsim::Dg535::State s = dg->state();
  s.delay[3] = 0.0015;
  // Changing the instrument behind the application's back makes it differ from the record. The
  // GETVALUE check further down can then return 0.0015 only by asking the instrument.
  dg->setState(s);
  sent();
  int i = -5;
  double d = -5.0;
  double range[3] = {};
  char name[40];
  // The rows fix the order of the argument checks as well as the codes: 8 for a bad pointer or
  // buffer size, 4 for an index outside 0 to 3. A null pointer with index 9 gives 8 for the name,
  // so the pointer is looked at first there, while a null pointer with index 4 gives 4 for the
  // type.
  struct Case {
    const char* what;
    int code, index, arg;
    void* ptr;
    int result;
  } cases[] = {
      {"count", PICAP_COUNT, 0, 0, &i, 0},         {"count null", PICAP_COUNT, 0, 0, nullptr, 8},
      {"name null", PICAP_NAME, 9, 16, nullptr, 8}, {"name no room", PICAP_NAME, 0, 0, name, 8},
      {"name negative room", PICAP_NAME, 0, -4, name, 8}, {"name index", PICAP_NAME, 4, 16, name, 4},
      {"name index -1", PICAP_NAME, -1, 16, name, 4},     {"type index first", PICAP_TYPE, 4, 0, nullptr, 4},
      {"type null", PICAP_TYPE, 0, 0, nullptr, 8},         {"range index first", PICAP_RANGE, 4, 0, nullptr, 4},
      {"get null first", PICAP_GETVALUE, 4, 0, nullptr, 8}, {"get index", PICAP_GETVALUE, 4, 0, &d, 4},
      {"code 8 null", 8, 0, 0, nullptr, 8},                {"set null first", PICAP_SETVALUE, 4, 0, nullptr, 8},
      {"set index", PICAP_SETVALUE, 4, 0, &d, 4},          {"set arg 2", PICAP_SETVALUE, 0, 2, nullptr, 0},
      {"set other index", PICAP_SETVALUE, 7, 1, name, 0},  {"set section null", PICAP_SETVALUE, PICAP_LOADSET, 1, nullptr, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(cap(c.code, c.index, c.ptr, c.arg), c.result) << c.what;
  for (int code : {2, 4, 5, 9, 11, 12, 16}) EXPECT_EQ(cap(code, 0, &i), 1) << code;
  for (int code : {13, 14, 15, 17, 300}) EXPECT_EQ(cap(code, 0, &i), 5) << code;
  EXPECT_TRUE(sent().empty());

  // Codes and indexes count by their low 16 bits: the set bit 16 here is ignored, and 0x10001
  // below is taken as index 1.
  EXPECT_EQ(cap(0x10000 | PICAP_COUNT, 0, &i), 0);
  EXPECT_EQ(i, 4);
  EXPECT_EQ(cap(8, 0, &i), 0);
  EXPECT_EQ(i, 9);
  EXPECT_EQ(cap(PICAP_TYPE, 0x10001, &i), 0);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(cap(PICAP_RANGE, 3, range), 0);
  EXPECT_EQ(range[0], 0.0);
  EXPECT_DOUBLE_EQ(range[1], 999.999999999999);
  EXPECT_EQ(range[2], 5e-12);
  // The room includes the terminating zero: a room of 8 holds the seven letters of "Channel", and
  // a room of 1 gives an empty string. A name that is cut still returns 0.
  struct Name {
    int index, room;
    const char* text;
  } names[] = {{0, 32, "Channel A Delay"}, {3, 32, "Channel D Delay"}, {2, 8, "Channel"}, {1, 1, ""}};
  for (const Name& n : names) {
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(cap(PICAP_NAME, n.index, name, n.room), 0);
    EXPECT_STREQ(name, n.text);
    EXPECT_EQ(name[n.room], 'x');  // nothing beyond the buffer
  }

  EXPECT_EQ(cap(PICAP_GETVALUE, 1, &d), 0);
  EXPECT_DOUBLE_EQ(d, 0.0015);
  EXPECT_EQ(sent(), (Texts{"DT 3"}));

  // Values are brought into range and onto the 5 ps grid before they are sent. 17 ps becomes 15
  // ps, a negative delay becomes 0, and 2000 s becomes 999.999999999995 s, the last grid point
  // below 1000 s. Capability index 0 is the instrument's channel 2.
  struct Set {
    double seconds;
    const char* command;
  } sets[] = {{1.7e-11, "DT 2,1,+0.000000000015"}, {-0.5, "DT 2,1,+0.000000000000"},
              {2000.0, "DT 2,1,+999.999999999995"}, {0.25, "DT 2,1,+0.250000000000"}};
  for (const Set& st : sets) {
    d = st.seconds;
    EXPECT_EQ(cap(PICAP_SETVALUE, 0, &d), 0);
    EXPECT_EQ(sent(), (Texts{st.command, "ES"}));
  }
  // The record keeps the text without the plus sign that the command carries.
  EXPECT_EQ(app->record()->delayText(2), "0.250000000000");
  EXPECT_EQ(dg->state().delay[2], 0.25);
}

TEST_F(DelaydevAppTest, ActionsAsOneTable) {
  ASSERT_EQ(open(), 16);
  sent();
  char buf[16];
  int range[3];
  int def = 7;
  // For the name codes, len is the room in the buffer. PIACT_VALUENAME packs two numbers into it:
  // 0x0310 is value 3 with a room of 0x10, or 16 bytes, and 0x0410 asks for value 4, one past the
  // last.
  struct Case {
    const char* what;
    int code, action, param, len;
    void* ptr;
    int result;
    const char* text;  // what the buffer holds afterwards (null: not looked at)
  } cases[] = {
      {"count", PIACT_COUNT, 0, 0, 0, nullptr, 2, nullptr},
      {"name 0", PIACT_NAME, 0, 0, 16, buf, 0, "APPLY"},
      {"name 1", PIACT_NAME, 1, 0, 16, buf, 0, "SingleShot"},
      {"name 1 cut", PIACT_NAME, 1, 0, 4, buf, 0, "Sin"},
      {"name 2", PIACT_NAME, 2, 0, 16, buf, 1, nullptr},
      {"name no room", PIACT_NAME, 0, 0, 0, buf, 1, nullptr},
      {"name null", PIACT_NAME, 0, 0, 16, nullptr, 1, nullptr},
      {"param count", PIACT_PARAMCOUNT, 0, 0, 0, nullptr, 6, nullptr},
      {"param count 1", PIACT_PARAMCOUNT, 1, 0, 0, nullptr, 0, nullptr},
      {"param name 0", PIACT_PARAMNAME, 0, 0, 16, buf, 0, "Channel"},
      {"param name 5", PIACT_PARAMNAME, 0, 5, 16, buf, 0, "Delay Time (P)"},
      {"param name 6", PIACT_PARAMNAME, 0, 6, 16, buf, 0, ""},
      {"param name action 1", PIACT_PARAMNAME, 1, 0, 16, buf, 1, nullptr},
      {"param type 0", PIACT_PARAMTYPE, 0, 0, 0, nullptr, 3, nullptr},
      {"param type 1", PIACT_PARAMTYPE, 0, 1, 0, nullptr, 1, nullptr},
      {"value count", PIACT_VALUECOUNT, 0, 0, 0, nullptr, 4, nullptr},
      {"value count 1", PIACT_VALUECOUNT, 0, 1, 0, nullptr, 0, nullptr},
      {"value name 3", PIACT_VALUENAME, 0, 0, 0x0310, buf, 0, "Channel D"},
      {"value name 4", PIACT_VALUENAME, 0, 0, 0x0410, buf, 1, nullptr},
      {"value name param 1", PIACT_VALUENAME, 0, 1, 0x0010, buf, 1, nullptr},
      {"range 0", PIACT_RANGE, 0, 0, 0, range, 1, nullptr},
      {"range 6", PIACT_RANGE, 0, 6, 0, range, 1, nullptr},
      {"range null", PIACT_RANGE, 0, 2, 0, nullptr, 1, nullptr},
      {"default 6", PIACT_DEFAULT, 0, 6, 0, &def, 1, nullptr},
      {"default null", PIACT_DEFAULT, 0, 1, 0, nullptr, 1, nullptr},
      {"find APPLY", PIACT_FIND, 0, 0, 0, const_cast<char*>("APPLY"), 0, nullptr},
      {"find SingleShot", PIACT_FIND, 0, 0, 0, const_cast<char*>("SingleShot"), 0xFFFF, nullptr},
      {"nop", PIACT_NOP, 0, 0, 0, nullptr, 0, nullptr},
      {"refresh", PIACT_REFRESH, 0, 0, 0, nullptr, 0, nullptr},
      {"other", 50, 0, 0, 0, buf, 1, nullptr},
  };
  for (const Case& c : cases) {
    // Refilled for each row, so text left by an earlier row cannot satisfy a later comparison.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(act(c.code, c.action, c.param, c.len, c.ptr), c.result) << c.what;
    if (c.text) {
      EXPECT_STREQ(buf, c.text) << c.what;
    }
  }
  EXPECT_EQ(act(PIACT_RANGE, 0, 4, 0, range), 0);
  EXPECT_EQ(range[1], 999);
  EXPECT_EQ(act(PIACT_RANGE, 0, 5, 0, range), 0);
  // The last field is in picoseconds, so its largest value is 995 and its step is 5, matching the
  // grid of the instrument.
  EXPECT_EQ((std::vector<int>{range[0], range[1], range[2]}), (std::vector<int>{0, 995, 5}));
  EXPECT_EQ(act(PIACT_DEFAULT, 0, 3, 0, &def), 0);
  EXPECT_EQ(def, 0);
  EXPECT_TRUE(sent().empty());

  // The six fields are channel, seconds, milliseconds, microseconds, nanoseconds and picoseconds.
  // APPLY(3,2,3,4,5,7) gives channel 6 with 2.003004005 s plus 7 ps, which lands on 5 ps.
  // SingleShot() reads the trigger mode, switches to mode 2, fires, and puts the mode it read
  // back.
  struct Exec {
    const char* text;
    int result;
    Texts sent;
  } execs[] = {
      {"APPLY(1,0,1,500,0,0)", 0, {"DT 3,1,+0.001500000000", "ES"}},
      {"APPLY1,0,1,500,0,0)", 1, {}},
      {"APPLY(1,0,1000,0,0,0)", 1, {}},  // a field beyond its three digits
      {"APPLY(0,0,0,-1,0,0)", 1, {}},
      {"APPLY(4,0,0,0,0,0)", 1, {}},
      {"APPLY(3,2,3,4,5,7)", 0, {"DT 6,1,+2.003004005005", "ES"}},
      {"SingleShot", 1, {}},
      {"SingleShot()", 0, {"TM", "TM 2", "SS", "TM 0"}},
      {"Other()", 1, {}},
  };
  for (const Exec& e : execs) {
    // The action argument stays 0 even for SingleShot(): the text alone decides what runs.
    EXPECT_EQ(act(PIACT_EXECUTE, 0, 0, 0, const_cast<char*>(e.text)), e.result) << e.text;
    EXPECT_EQ(sent(), e.sent) << e.text;
  }
  EXPECT_EQ(app->record()->delayText(3), "0.001500000000");
  EXPECT_EQ(dg->singleShots(), 1);
  EXPECT_EQ(act(PIACT_EXECUTE, 0, 0, 0, nullptr), 1);
}

TEST_F(DelaydevAppTest, NamedDelaySetsSavedLoadedAndRefused) {
  ASSERT_EQ(open(), 16);
  double d = 0.002;
  cap(PICAP_SETVALUE, 0, &d);
  d = 0.000003;
  cap(PICAP_SETVALUE, 3, &d);
  EXPECT_EQ(cap(PICAP_SETVALUE, PICAP_SAVESET, const_cast<char*>("Set 1"), 1), 0);
  EXPECT_EQ(platform::profileString(ini, "Set 1", "DELAY_A_TIME"), "0.002000000000");
  EXPECT_EQ(platform::profileString(ini, "Set 1", "DELAY_D_TIME"), "0.000003000000");
  EXPECT_EQ(platform::profileString(ini, "Set 1", "DELAY_D_REF_SIGN"), "1");

  // Set 2 names just the time and the reference of B. The other values are left out on purpose, to
  // show what a load does with missing keys.
  platform::writeProfileString(ini, "Set 2", "DELAY_B_TIME", "0.5");
  platform::writeProfileString(ini, "Set 2", "DELAY_B_REF_CHANNEL", "5");
  sent();
  EXPECT_EQ(cap(PICAP_SETVALUE, PICAP_LOADSET, const_cast<char*>("Set 2"), 1), 0);
  Texts loaded = sent();
  // A load sends four zero delays and then the four delays of the set, each with ES, which makes
  // 16 entries. A is absent from Set 2 and keeps the 0.002 already in the record.
  ASSERT_EQ(loaded.size(), 16u);
  EXPECT_EQ(loaded[0], "DT 2,1,0.000000000000");  // zeros first
  EXPECT_EQ(loaded[8], "DT 2,1,0.002000000000");
  EXPECT_EQ(loaded[10], "DT 3,5,0.500000000000");
  EXPECT_EQ(app->record()->delayText(3), "0.500000000000");

  // Refused: the previous set is back in the record and on the instrument.
  bus.addFault(15, {FaultKind::ErrorStatus, bus.transfers(15) + 13, 1, 5});  // the second set's first command
  // The fault hits transfer 13 because each of the four zero commands takes three transfers: the
  // command, ES and its reply. The 13th is the set's command for channel A.
  EXPECT_EQ(cap(PICAP_SETVALUE, PICAP_LOADSET, const_cast<char*>("Set 1"), 1), 9);
  Texts refused = sent();
  // In the order sent: 8 entries for the zeros, 2 for the refused command and its ES, 8 for the
  // zeros again, and 8 for the restored set. The restored delays therefore start at index 18.
  ASSERT_EQ(refused.size(), 2u + 8u + 8u + 8u);
  EXPECT_EQ(refused[8], "DT 2,1,0.002000000000");
  EXPECT_EQ(refused[10], "DT 2,1,0.000000000000");  // zeros again, then the restored set
  EXPECT_EQ(refused[18], "DT 2,1,0.002000000000");
  EXPECT_EQ(refused[20], "DT 3,5,0.500000000000");
  EXPECT_EQ(app->record()->delayText(3), "0.500000000000");
  EXPECT_EQ(dg->state().delay[3], 0.5);
  app->record()->setReference(3, 1);
}

TEST_F(DelaydevAppTest, FailuresOfTheInstrumentReachTheCallerAndLeaveTheRecord) {
  info.msgProc = busyProc;
  ASSERT_EQ(open(), 16);
  double d = 0.004;
  ASSERT_EQ(cap(PICAP_SETVALUE, 1, &d), 0);
  // The list covers the open and the set together. Each 1 is matched by a 0, so the caller does
  // not stay marked busy.
  EXPECT_EQ(g_busy, (std::vector<int>{1, 1, 0, 0}));
  sent();

  struct Case {
    const char* what;
    FaultKind kind;
    // Transfer 0 is the command, 1 is the ES query and 2 is its reply, so a value of 2 makes the
    // status reply fail after the command itself went through.
    int after;  // transfers before the failing one
    int setValue;
    int apply;
  } cases[] = {
      {"refused", FaultKind::ErrorStatus, 0, 9, 5},
      {"time-out on ES", FaultKind::Timeout, 2, 9, -1},
      {"no END on ES", FaultKind::NoEnd, 2, 9, -1},
      {"no listener", FaultKind::NoListener, 0, 9, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last number is the error status reported by the instrument. ApplyDelayText hands that 5
    // to its caller, while the capability handler turns each of these failures into 9.
    bus.addFault(15, {c.kind, bus.transfers(15) + 1 + c.after, 1, 5});
    d = 0.5;
    EXPECT_EQ(cap(PICAP_SETVALUE, 1, &d), c.setValue);
    EXPECT_EQ(app->record()->delayText(3), "0.004000000000");
    dg->clear();
    bus.addFault(15, {c.kind, bus.transfers(15) + 1 + c.after, 1, 5});
    EXPECT_EQ(app->ApplyDelayText(1, "0.600000000000"), c.apply);
    EXPECT_EQ(app->record()->delayText(3), "0.004000000000");
    dg->clear();
    // A read has two transfers, the query and its reply, so halving 2 gives 1 and hits the reply.
    // It sends no ES, so an error status would go unnoticed, and a missing listener takes its
    // place.
    bus.addFault(15, {c.kind == FaultKind::ErrorStatus ? FaultKind::NoListener : c.kind, bus.transfers(15) + 1 + c.after / 2, 1, 5});
    d = -7.0;
    EXPECT_EQ(cap(PICAP_GETVALUE, 1, &d), 9);
    // On failure the caller's variable is left untouched, so it still holds the value set before
    // the call.
    EXPECT_EQ(d, -7.0);
    dg->clear();
  }
}

// The lines of the plug-in on the standard error stream that name a key of the settings
// file as refused ("KEY=text is refused"), in order.
std::vector<std::string> refusedKeys(const std::string& err) {
  std::vector<std::string> keys;
  for (size_t start = 0; start < err.size();) {
    size_t end = err.find('\n', start);
    std::string line = err.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? err.size() : end + 1;
    size_t refused = line.find(" is refused (");
    if (line.rfind("Delaydev: ", 0) != 0 || refused == std::string::npos) continue;
    // The section stands in brackets before the key, so the last "] " ahead of the marker ends it.
    // What lies between is the key with its text, such as DG535_SEND_SLEEP=100000.
    size_t keyStart = line.rfind("] ", refused);
    keys.push_back(line.substr(keyStart + 2, refused - keyStart - 2));
  }
  return keys;
}

// Values outside their range or not finite are refused by name and the value in force (the
// record's, the pause's, the address's default) stands; pauses are 0 to 1000 ms.
TEST_F(DelaydevAppTest, SettingsOutsideTheirRangeAreRefusedByNameAndTheDefaultStands) {
  // The pauses belong to the class and not to one device object, so they outlast this test. They
  // are kept here and put back further down.
  const int sendSleep = CGpibDevice::sendSleepMs(), enterSleep = CGpibDevice::enterSleepMs();
  // With this key at 0 the open takes its values from the file. Otherwise it would read the
  // instrument and the bad texts would not be tried.
  platform::writeProfileInt(ini, kSection, "DELAYDEV_DO_INITIALIZE", 0);
  // The rows stand in the order in which the open reports them, because the two lists are compared
  // element by element. A row added out of that order fails the test.
  struct Row {
    const char* key;
    const char* text;
  } bad[] = {
      {"DG535_SEND_SLEEP", "100000"},
      {"DG535_ENTER_SLEEP", "2e9"},
      {"DG535_MISC_SLEEP", "-5"},
      {"DG535_GPIB_ADDRESS", "31"},
      {"CHANNEL_A_DELAY_TIME", "1e400"},
      {"CHANNEL_B_DELAY_TIME", "nan"},
      {"CHANNEL_C_DELAY_TIME", "-5"},
      {"CHANNEL_D_DELAY_TIME", "1000"},
      {"CHANNEL_A_DELAY_REF_CHANNEL", "3"},
      {"CHANNEL_B_DELAY_REF_SIGN", "abc"},
      {"CHANNEL_T0_OUTPUT_MODE", "2.5"},
      {"CHANNEL_A_OUTPUT_AMPLITUDE", "inf"},
      {"CHANNEL_B_OUTPUT_AMPLITUDE", "0"},
      {"CHANNEL_C_OUTPUT_OFFSET", "abc"},
      {"TRIGGER_INTERNAL_RATE", "-5"},
      {"TRIGGER_BURST_RATE", "5e7"},
      {"TRIGGER_BURST_PERIOD", "99999999999"},
      {"TRIGGER_EXTERNAL_LEVEL", "nan"},
  };
  for (const Row& r : bad) platform::writeProfileString(ini, kSection, r.key, r.text);
  // Values in range beside them are taken.
  platform::writeProfileString(ini, kSection, "CHANNEL_D_OUTPUT_OFFSET", "-1.25");
  platform::writeProfileString(ini, kSection, "TRIGGER_BURST_COUNT", "7");
  platform::writeProfileString(ini, kSection, "CHANNEL_T0_OUTPUT_OFFSET", "");  // empty: as if missing

  uint64_t sleptBefore = clock.sleptMs();
  testing::internal::CaptureStderr();
  ASSERT_EQ(open(), 16);
  std::string err = testing::internal::GetCapturedStderr();
  std::vector<std::string> expected;
  for (const Row& r : bad) expected.push_back(std::string(r.key) + "=" + r.text);
  EXPECT_EQ(refusedKeys(err), expected) << err;
  EXPECT_NE(err.find("DG535_SEND_SLEEP=100000 is refused (outside 0 to 1000 ms); " + std::to_string(sendSleep) +
                     " is used"),
            std::string::npos)
      << err;

  EXPECT_EQ(CGpibDevice::sendSleepMs(), sendSleep);
  EXPECT_EQ(CGpibDevice::enterSleepMs(), enterSleep);
  // 45 settings, each with its status query: four send sleeps and one enter sleep apiece.
  EXPECT_LT(clock.sleptMs() - sleptBefore, 45u * (4 * 30 + 10) + 1000);
  const tagDG535PARAM& r = *app->record();
  const tagDG535PARAM d = tagDG535PARAM::defaults();
  for (int ch : {2, 3, 5, 6}) EXPECT_EQ(r.delayText(ch), "0.000000000000") << ch;
  // Two numberings meet in the record: refChannel and sign count A to D from 0, while the output
  // arrays and delayText use the instrument's numbers, where T0 is 1 and A is 2. So sign[1] and
  // outAmplitude[3] both belong to B.
  EXPECT_EQ(r.refChannel[0], d.refChannel[0]);
  EXPECT_EQ(r.sign[1], 1);
  EXPECT_EQ(r.outMode[1], 0);
  EXPECT_EQ(r.outAmplitude[2], 0.1);
  EXPECT_EQ(r.outAmplitude[3], 0.1);
  EXPECT_EQ(r.outOffset[5], 0.0);
  EXPECT_EQ(r.outOffset[6], -1.25);
  EXPECT_EQ(r.rate[0], 0.001);
  EXPECT_EQ(r.rate[1], 0.001);
  EXPECT_EQ(r.burstCount, 7);
  EXPECT_EQ(r.burstPeriod, 4);
  EXPECT_EQ(r.level, 0.0);
  // What went to the instrument is that record.
  EXPECT_EQ(dg->state().delay[2], 0.0);
  EXPECT_EQ(dg->state().rate[1], 0.001);
  EXPECT_EQ(dg->state().mode[1], 0);

  // The bound itself is a pause; the key names of a delay set are refused the same way.
  app->ExitInstance();
  app.reset();
  platform::writeProfileString(ini, kSection, "DG535_SEND_SLEEP", "1000");
  platform::writeProfileString(ini, kSection, "DG535_ENTER_SLEEP", "0");
  platform::writeProfileString(ini, "Set 3", "DELAY_A_TIME", "1e400");
  platform::writeProfileString(ini, "Set 3", "DELAY_B_TIME", "0.25");
  platform::writeProfileString(ini, "Set 3", "DELAY_C_REF_CHANNEL", "abc");
  testing::internal::CaptureStderr();
  ASSERT_EQ(open(), 16);
  EXPECT_EQ(CGpibDevice::sendSleepMs(), 1000);
  EXPECT_EQ(CGpibDevice::enterSleepMs(), 0);
  // Put back before the set is loaded, so the load and the later tests run with the usual pauses.
  CGpibDevice::setSendSleepMs(sendSleep);
  CGpibDevice::setEnterSleepMs(enterSleep);
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  // A refused key does not fail the load: it returns 0, the remaining keys are taken, and A keeps
  // the value it had.
  EXPECT_EQ(cap(PICAP_SETVALUE, PICAP_LOADSET, const_cast<char*>("Set 3"), 1), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(refusedKeys(err), (std::vector<std::string>{"DELAY_A_TIME=1e400", "DELAY_C_REF_CHANNEL=abc"})) << err;
  EXPECT_EQ(app->record()->delayText(2), "0.000000000000");
  EXPECT_EQ(app->record()->delayText(3), "0.250000000000");
  EXPECT_EQ(dg->state().delay[2], 0.0);
}

// A DG535 that stops answering, or answers without END, while the open reads its state or
// sends the file's: no handle, a line saying why, and nothing left half set up (no command
// layer, no record, the settings file as it was, the default references as they were); the
// next open, with the instrument back, does the whole job. One time-out, not one per command.
TEST_F(DelaydevAppTest, AnInstrumentThatStopsAnsweringDuringTheOpenGivesNoHandle) {
  gpibsim::Dg535::State s = dg->state();
  s.delayRef[2] = 5;  // A counts from C: read before the fault
  s.delay[3] = 0.0015;
  dg->setState(s);
  struct Case {
    const char* what;
    bool fileFirst;  // the next open: the file's state is sent
    FaultKind kind;
    int transfer;  // the failing transfer after the presence poll
  } cases[] = {
      {"reading, silent", false, FaultKind::Timeout, 5},
      {"reading, without END", false, FaultKind::NoEnd, 4},
      {"sending, silent", true, FaultKind::Timeout, 9},
      {"sending, without END", true, FaultKind::NoEnd, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the file the open reads the instrument. The cases that need a file make it with a
    // complete open first, while the instrument still holds the 1.5 ms delay.
    std::remove(ini.c_str());
    if (c.fileFirst) {
      ASSERT_EQ(open(), 16);
      app->ExitInstance();
      app.reset();
    }
    std::string fileBefore = test::TempFolder::read(ini);
    // Taken right before the failing open, because an earlier complete open may already have
    // changed it. The check is that the failure changes nothing, whatever the value was.
    const int referenceBefore = tagDG535PARAM::defaults().refChannel[0];
    // The count of -1 keeps the fault in force until clearFaults, so the instrument stays silent
    // instead of missing a single transfer.
    bus.addFault(15, {c.kind, bus.transfers(15) + 1 + c.transfer, -1, 0});
    uint64_t start = clock.nowMs();
    testing::internal::CaptureStderr();
    EXPECT_EQ(open(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    // The time is that of the manual clock. A second time-out would bring it to 20 s, so the limit
    // shows that the open gives up after the first.
    EXPECT_LT(clock.nowMs() - start, 10000u + 1000u);  // the one 10 s time-out and the pauses
    EXPECT_NE(err.find("Delaydev: not opened: the DG535 \"DEV15\" stopped answering"), std::string::npos) << err;
    EXPECT_EQ(app->handle(), -1);
    EXPECT_EQ(app->control(), nullptr);
    EXPECT_EQ(app->record(), nullptr);
    EXPECT_EQ(tagDG535PARAM::defaults().refChannel[0], referenceBefore);
    // Ending an object whose open failed must not write settings either, so the file is compared
    // after this call.
    app->ExitInstance();
    EXPECT_EQ(test::TempFolder::read(ini), fileBefore);
    bus.clearFaults(15);
    dg->clear();

    // Back: the same application object opens.
    bus.clearLog();
    // The open now has to do the whole job: 90 entries when the file is sent, 45 when the
    // instrument is read. B ends at 1.5 ms both ways, as file and instrument hold the same value.
    ASSERT_EQ(fresh().DEV_OpenEx(&info), 16);
    EXPECT_EQ(sent().size(), c.fileFirst ? 90u : 45u);
    EXPECT_EQ(app->record()->delayText(3), "0.001500000000");
    EXPECT_EQ(platform::profileInt(ini, kSection, "DELAYDEV_DO_INITIALIZE", -1), 0);
    app->ExitInstance();
    app.reset();
  }
  tagDG535PARAM scratch = tagDG535PARAM::defaults();
  // The record is a local copy that is dropped at once. The call is made for what setReference
  // leaves behind in the shared defaults, so that later tests find A counting from channel 1
  // again.
  scratch.setReference(2, 1);
}

}  // namespace
}  // namespace orvex::delaydev

namespace orvex::delaydev {
namespace {

// A dialog manager that records what the application asks of it.
struct FakeDialogs : DialogManager {
  // The application owns the manager that the factory returns, so the test reaches it through this
  // pointer. The destroyed flag is static as well, because it is read after ExitInstance, when the
  // object may be gone.
  static inline FakeDialogs* last = nullptr;
  static inline bool failCreate = false;
  HWND host = 0;
  // The 9 is neither shown nor hidden, so a row that the application leaves unset stands out.
  int rows[4] = {9, 9, 9, 9};
  int delayX = -1, delayY = -1, setupX = -1, setupY = -1;
  bool hasSetup = false;
  int refreshes = 0, delayRefreshes = 0;
  static inline bool destroyed = false;

  FakeDialogs() { last = this; }
  bool create(HWND hostWindow) override {
    host = hostWindow;
    return !failCreate;
  }
  HWND showSetupWindow(HWND parent) override {
    hasSetup = true;
    // The offsets tell the windows apart in the returned handles: with host window 42 the setup
    // window is 142 and the delay window 242.
    return parent + 100;
  }
  HWND showDelayWindow(HWND parent) override { return parent + 200; }
  bool endSetupWindow() override { return hasSetup; }
  void refresh(bool delayOnly) override { ++(delayOnly ? delayRefreshes : refreshes); }
  void setRowFlags(const int flags[4]) override { std::copy(flags, flags + 4, rows); }
  void rowFlags(int flags[4]) const override {
    // Row C is reported as hidden whatever was set. The 0 saved for it at exit therefore shows
    // that the application asked the manager instead of writing back what it had loaded.
    for (int i = 0; i < 4; ++i) flags[i] = i == 2 ? 0 : rows[i];
  }
  void setDelayWindowPosition(int x, int y) override { delayX = x, delayY = y; }
  void setSetupWindowPosition(int x, int y) override { setupX = x, setupY = y; }
  bool delayWindowPosition(int& x, int& y) const override {
    if (delayX < 0) return false;
    // One more than the position that was set, for the same reason: 30 is loaded and 31 must be
    // saved. A window that was not placed reports no position.
    x = delayX + 1, y = delayY + 1;
    return true;
  }
  bool setupWindowPosition(int& x, int& y) const override { return false; }
  void destroy() override { destroyed = true; }
};

std::unique_ptr<DialogManager> makeFake(CDelaydevApp&, tagDG535PARAM&) { return std::make_unique<FakeDialogs>(); }

TEST_F(DelaydevAppTest, WindowsThroughTheRegisteredDialogManager) {
  // The factory is global and is consulted during the open, so it has to be registered first and
  // removed at the end, or later tests would get this fake.
  setDialogManagerFactory(makeFake);
  platform::writeProfileInt(ini, kSection, "DELAYDEV_DELAY_B_VISIBLE", 0);
  platform::writeProfileInt(ini, kSection, "DELAYDEV_SETUPDIALOG_POS_X", 30);
  platform::writeProfileInt(ini, kSection, "DELAYDEV_SETUPDIALOG_POS_Y", 40);
  platform::writeProfileInt(ini, kSection, "DELAYDEV_DETAILSETUPDIALOG_POS_X", 50);  // Y missing
  ASSERT_EQ(open(), 16);
  FakeDialogs* f = FakeDialogs::last;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->host, 42u);
  // B is hidden by its key; the rows without a key are shown.
  EXPECT_EQ((std::vector<int>{f->rows[0], f->rows[1], f->rows[2], f->rows[3]}), (std::vector<int>{1, 0, 1, 1}));
  // The SETUPDIALOG position goes to the delay window and the DETAILSETUPDIALOG one to the setup
  // window. The latter has no Y, so the pair is not used and setupX stays -1.
  EXPECT_EQ(f->delayX, 30);
  EXPECT_EQ(f->delayY, 40);
  EXPECT_EQ(f->setupX, -1);

  EXPECT_EQ(app->DEV_DestroyUI(16), -1);  // no setup window object yet
  EXPECT_EQ(app->DEV_CreateUI(16), 242u);
  EXPECT_EQ(app->DEV_SetupPlugIn(16), 142u);
  EXPECT_EQ(app->DEV_DestroyUI(16), 0);
  double d = 0.001;
  cap(PICAP_SETVALUE, 0, &d);
  act(PIACT_REFRESH, 0, 0, 0, nullptr);
  // One refresh comes from setting the value and one from the action.
  EXPECT_EQ(f->refreshes, 2);
  cap(PICAP_SETVALUE, PICAP_SAVESET, const_cast<char*>("S"), 1);
  cap(PICAP_SETVALUE, PICAP_LOADSET, const_cast<char*>("S"), 1);
  // Loading a set refreshes the delays alone, and saving one refreshes nothing.
  EXPECT_EQ(f->delayRefreshes, 1);

  FakeDialogs::destroyed = false;
  app->ExitInstance();
  EXPECT_TRUE(FakeDialogs::destroyed);
  app.reset();
  EXPECT_EQ(platform::profileString(ini, kSection, "DELAYDEV_DELAY_C_VISIBLE"), "0");
  EXPECT_EQ(platform::profileString(ini, kSection, "DELAYDEV_SETUPDIALOG_POS_X"), "31");
  // The setup window reported no position, so the exit leaves the missing key missing.
  EXPECT_EQ(platform::profileString(ini, kSection, "DELAYDEV_DETAILSETUPDIALOG_POS_Y"), "");

  // A manager that cannot make its window fails the open.
  FakeDialogs::failCreate = true;
  EXPECT_EQ(open(), 0);
  FakeDialogs::failCreate = false;
  setDialogManagerFactory(nullptr);
}

}  // namespace
}  // namespace orvex::delaydev
