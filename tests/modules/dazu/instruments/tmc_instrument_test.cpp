// The GS610 and WT210 commands over TMCTL on the simulated bus (GS610 at 2, WT210 at 1):
// the texts of each operation, the pauses, the connection states and the failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "instrument_settings.h"
#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/tmc_peers.h"
#include "tmc_instrument.h"

namespace orvex::test {
namespace {

using dazu::CTmcInstrument;
using dazu::SourceTiming;
using gpibsim::FaultKind;
using Texts = std::vector<std::string>;

// Three doubles of 8 bytes come before pulseWidth. The tests fill SourceTiming by position, so a
// field inserted or resized ahead of it has to stop the build.
static_assert(offsetof(SourceTiming, pulseWidth) == 24);

// Two connections share one simulated bus under a clock that moves only when told to, so pauses
// and time-outs cost no real time and can be compared exactly. The clock and the bus are declared
// before the objects that install them, and the instruments come last so that they are destroyed
// first.
struct TmcInstrument : ::testing::Test {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  // The bus and the fixture share each peer, so a test can change what an attached instrument
  // answers.
  std::shared_ptr<gpibsim::Gs610> gs = std::make_shared<gpibsim::Gs610>();
  std::shared_ptr<gpibsim::Wt210> wt = std::make_shared<gpibsim::Wt210>();
  dazu::InstrumentSettings settings;
  CTmcInstrument source, power;

  void SetUp() override {
    bus.attach(2, gs);
    bus.attach(1, wt);
    dazu::bindInstrumentSettings(&settings);
    // A fixed random number makes the simulated readings predictable.
    dazu::setRandomSource([](bool) { return 16384; });
  }
  void TearDown() override {
    // Both connections are finished while the settings and the bus are still in place.
    source.Finish();
    power.Finish();
    dazu::setRandomSource({});
    dazu::bindInstrumentSettings(nullptr);
  }
  // The second argument of Connect is 1 for the source meter and 0 for the power meter. The log is
  // cleared so that tests see only their own texts. A failed ASSERT leaves this helper, not the
  // calling test.
  void connectBoth() {
    ASSERT_EQ(source.Connect("2", 1), 0);
    ASSERT_EQ(power.Connect("1", 0), 0);
    ASSERT_TRUE(source.isSourceMeter());
    ASSERT_TRUE(power.isPowerMeter());
    bus.clearLog();
  }
  // The texts written to an address without their LF.
  Texts sent(int address) const {
    Texts out;
    // Each text is copied because its LF is cut off. A text without one is reported as a failure
    // here, so the expected lists can leave the LF out.
    for (std::string t : bus.sent(address)) {
      EXPECT_EQ(t.back(), '\n') << t;
      t.pop_back();
      out.push_back(t);
    }
    return out;
  }
};

TEST_F(TmcInstrument, ConnectIdentifiesTheInstrument) {
  ASSERT_EQ(source.Connect("2", 1), 0);
  // The identification comes first and the set-up follows it, ending with the ranges: source
  // ranging automatic, sense ranging not.
  EXPECT_EQ(sent(2), (Texts{"*IDN?", ":SYSTem:BEEPer OFF", ":SOUR:VOLT:RANG:AUTO ON", ":SOUR:CURR:RANG:AUTO ON",
                            ":SENS:RANG:AUTO OFF"}));
  ASSERT_EQ(power.Connect("1", 0), 0);
  EXPECT_EQ(sent(1), (Texts{"*IDN?", "*RST"}));
  EXPECT_TRUE(source.isSourceMeter() && !source.isPowerMeter());
  EXPECT_TRUE(power.isPowerMeter() && !power.isSourceMeter());
  // A second Connect of the same kind does nothing.
  bus.clearLog();
  EXPECT_EQ(source.Connect("2", 1), 0);
  EXPECT_TRUE(bus.log().empty());
  // After Finish a new connection is opened.
  int oldId = source.deviceId();
  EXPECT_EQ(source.Finish(), 0);
  EXPECT_FALSE(source.isSourceMeter());
  // Finishing twice is allowed and answers 0 again.
  EXPECT_EQ(source.Finish(), 0);
  ASSERT_EQ(source.Connect("2", 1), 0);
  // A different id shows that a connection was really opened and the old one not merely reused.
  EXPECT_NE(source.deviceId(), oldId);
}

TEST_F(TmcInstrument, AWt210AskedForAsSourceMeterBecomesThePowerMeter) {
  CTmcInstrument c;
  ASSERT_EQ(c.Connect("1", 1), 0);
  // The reply to "*IDN?" decides the kind, not the argument of Connect.
  EXPECT_TRUE(c.isPowerMeter());
  EXPECT_EQ(sent(1).size(), 5u);  // the GS610 set-up still went out
  bus.clearLog();
  float v = 3.0f;
  // An operation of the source meter on a power meter answers 0 and sends nothing, while a reading
  // has to report that it has no value.
  EXPECT_EQ(c.SetOutput(1, 0), 0);
  EXPECT_EQ(c.ReadValue(v), CTmcInstrument::kNoReading);  // in use, not connected as one
  EXPECT_EQ(v, 3.0f);
  EXPECT_TRUE(bus.log().empty());
  c.Finish();
}

TEST_F(TmcInstrument, ConnectFailures) {
  // Not used: nothing opened.
  settings.UseSourceMeter = 0;
  EXPECT_EQ(source.Connect("2", 1), 0);
  // Connect answers 0 for an instrument out of use, so only the id of -1 tells that nothing is
  // open.
  EXPECT_EQ(source.deviceId(), -1);
  settings.UseSourceMeter = 1;
  // No listener, silence: the identification fails and the connection is finished.
  bus.attach(3, std::make_shared<gpibsim::ScriptPeer>());
  // Nothing is attached at address 4, address 3 has a peer that stays silent, and 31 lies beyond
  // 30, the highest GPIB primary address.
  struct Row {
    const char* address;
    int result;
  } rows[] = {{"4", 4 /* TMC_CONNECT */}, {"3", 1 /* TMC_TIMEOUT */}, {"31", 256}};
  for (const Row& r : rows) {
    bus.clearLog();
    CTmcInstrument c;
    EXPECT_EQ(c.Connect(r.address, 1), r.result) << r.address;
    EXPECT_FALSE(c.isSourceMeter() || c.isPowerMeter());
    EXPECT_EQ(c.deviceId(), -1);
    // The last logged transfer is read below, which needs a log that is not empty; the row refused
    // for its address is left out.
    if (r.result != 256) {
      // An Online transfer comes last, so the failed connection was given up on the bus too.
      EXPECT_EQ(bus.log().back().kind, gpibsim::Transfer::Online) << r.address;
    }
  }
  // The identification read times out on the 3 s code.
  EXPECT_GE(clock.nowMs(), 3000u);
}

TEST_F(TmcInstrument, Gs610TrafficTable) {
  connectBoth();
  // The values cover both number formats: 0.001 goes out as 0.001000, but 1e-6 as 1.000000e-06.
  // With six fixed decimals a small value would lose its digits: 0.4 uA would be sent as 0.000000.
  SourceTiming timing{0.001, 1e-6, 0.01, 0.5};
  // A sweep switches between the two signs of its level: for 1.5e-6 it starts at -1.5e-6 and takes
  // one step of 3e-6 to stop at 1.5e-6. The protection is put on the other quantity, so a current
  // sweep limits the voltage. Order matters: the last row sets SourceMode to 1, which turns its
  // range command from ON to OFF, and the setting stays.
  struct Row {
    const char* name;
    // Each call is kept as a closure over the fixture because it runs twice, first connected and
    // then after Finish.
    std::function<int()> call;
    // The whole traffic in order. An empty list, as for shape 3, means that nothing is sent
    // although the call answers 0.
    Texts texts;
    // The pauses belong to the operation: SetTiming takes 40 ms for its five texts, 30 ms for four
    // and 10 ms for one.
    uint64_t pausedMs;
  } rows[] = {
      {"protection current", [&] { return source.SetProtection(0.1, 1); },
       {":SOURce:CURRent:PROTection:STATe ON", ":SOURce:CURRent:PROTection:LINKage ON",
        ":SOURce:CURRent:PROTection:ULIMit 0.100000", ":SOUR:MODE FIX"}, 0},
      {"protection voltage", [&] { return source.SetProtection(5, 0); },
       {":SOURce:VOLTage:PROTection:STATe ON", ":SOURce:VOLTage:PROTection:LINKage ON",
        ":SOURce:VOLTage:PROTection:ULIMit 5.000000", ":SOUR:MODE FIX"}, 0},
      {"sweep current", [&] { return source.SetupBipolarSweep(10, 0, 1.5e-6); },
       {":SOURce:FUNCtion?", ":SOUR:MODE SWE;CURR:SWE:SPAC LIN", ":SOURce:VOLTage:PROTection:STATe ON",
        ":SOURce:VOLTage:PROTection:LINKage ON", ":SOURce:VOLTage:PROTection:ULIMit 10.000000",
        ":SOURce:FUNCtion CURRent", ":SOUR:CURR:SWE:STAR -1.500000e-06", ":SOUR:CURR:SWE:STEP 3.000000e-06",
        ":SOUR:CURR:SWE:STOP 1.500000e-06", ":SWE:COUN INF", ":TRIG:SOUR TIM", ":SWE:LAST RET"}, 0},
      {"sweep voltage", [&] { return source.SetupBipolarSweep(0.02, 1, 2); },
       {":SOURce:FUNCtion?", ":SOUR:MODE SWE;VOLT:SWE:SPAC LIN", ":SOURce:CURRent:PROTection:STATe ON",
        ":SOURce:CURRent:PROTection:LINKage ON", ":SOURce:CURRent:PROTection:ULIMit 0.020000",
        ":SOURce:FUNCtion VOLTage", ":SOUR:VOLT:SWE:STAR -2.000000", ":SOUR:VOLT:SWE:STEP 4.000000",
        ":SOUR:VOLT:SWE:STOP 2.000000", ":SWE:COUN INF", ":TRIG:SOUR TIM", ":SWE:LAST RET"}, 0},
      {"output on", [&] { return source.SetOutput(1, 0); }, {":OUTPut ON"}, 0},
      {"output on sweep", [&] { return source.SetOutput(1, 1); }, {":OUTPut ON", ":SWE:TRIG"}, 0},
      {"output off", [&] { return source.SetOutput(0, 1); }, {":OUTPut OFF"}, 0},
      {"four wire", [&] { return source.SetRemoteSense(1); }, {":SENSe:RSENse ON"}, 0},
      {"two wire", [&] { return source.SetRemoteSense(0); }, {":SENSe:RSENse OFF"}, 0},
      {"shape 0", [&] { return source.SetSourceShape(0); }, {":SOURce:SHAPe DC"}, 0},
      {"shape 1", [&] { return source.SetSourceShape(1); }, {":SOURce:SHAPe PULSe"}, 0},
      {"shape 2", [&] { return source.SetSourceShape(2); }, {":SOURce:SHAPe DC"}, 0},
      {"shape 3", [&] { return source.SetSourceShape(3); }, {}, 0},
      {"measure on", [&] { return source.SetMeasureState(1); }, {":SENSe:STATe ON"}, 10},
      {"timing 0", [&] { return source.SetTiming(timing, 0); },
       {":SOURce:DELay 0.001000", ":SENSe:DELay 1.000000e-06", ":TRIG:SOUR TIM", ":TRIGger:TIMer 0.010000",
        ":SOURce:PULSe:WIDTh 0.500000"}, 40},
      {"timing 1", [&] { return source.SetTiming(timing, 1); },
       {":SOURce:DELay 0.001000", ":SENSe:DELay 1.000000e-06", ":TRIG:SOUR TIM", ":TRIGger:TIMer 0.010000"}, 30},
      {"timing 2", [&] { return source.SetTiming(timing, 2); }, {":TRIG:SOUR IMM"}, 10},
      {"level 1.5 uA", [&] { return source.SetLevel(1.5e-6, 0); },
       {":SENS:RANG:AUTO ON", ":SOURce:FUNCtion CURRent", ":SOURce:CURRent:LEVel 1.500000e-06",
        ":SENSe:FUNCtion VOLTage"}, 0},
      {"level 0.4 uA", [&] { return source.SetLevel(-0.4e-6, 0); },
       {":SENS:RANG:AUTO ON", ":SOURce:FUNCtion CURRent", ":SOURce:CURRent:LEVel -4.000000e-07",
        ":SENSe:FUNCtion VOLTage"}, 0},
      {"level 0 V pulse", [&] { settings.SourceMode = 1; return source.SetLevel(0, 1); },
       {":SENS:RANG:AUTO OFF", ":SOURce:FUNCtion VOLTage", ":SOURce:VOLTage:LEVel 0.000000",
        ":SENSe:FUNCtion CURRent"}, 0},
  };
  for (const Row& r : rows) {
    bus.clearLog();
    uint64_t before = clock.sleptMs();
    EXPECT_EQ(r.call(), 0) << r.name;
    EXPECT_EQ(sent(2), r.texts) << r.name;
    EXPECT_EQ(clock.sleptMs() - before, r.pausedMs) << r.name;
    // Nothing may reach the power meter, which is connected at the same time.
    EXPECT_TRUE(sent(1).empty()) << r.name;
  }
  // Not connected: every operation answers 0 without traffic.
  source.Finish();
  for (const Row& r : rows) {
    bus.clearLog();
    EXPECT_EQ(r.call(), 0) << r.name;
    EXPECT_TRUE(bus.log().empty()) << r.name;
  }
}

TEST_F(TmcInstrument, Gs610Queries) {
  connectBoth();
  // Start values that no query returns, so an output left unwritten would be noticed.
  int fourWire = 7, state = 7;
  gs->setSetting(":SENSe:RSENse", "ON");
  EXPECT_EQ(source.GetRemoteSense(fourWire), 0);
  EXPECT_EQ(fourWire, 1);
  gs->setSetting(":SENSe:RSENse", "1.0");  // not exactly "1\n"
  source.GetRemoteSense(fourWire);
  EXPECT_EQ(fourWire, 0);
  gs->setSetting(":SENSe:STATe", "ON");
  EXPECT_EQ(source.GetMeasureState(state), 0);
  EXPECT_EQ(state, 1);
  double limit = 0;
  gs->setSetting(":SOURce:VOLTage:PROTection:ULIMit", "1.20000E+01");
  EXPECT_EQ(source.GetProtection(limit, 0), 0);
  // The reply in exponent form, 1.20000E+01, is read as a number.
  EXPECT_EQ(limit, 12.0);
  gs->setSetting(":SOURce:DELay", "1.0E-3");
  gs->setSetting(":SENSe:DELay", "2.0E-3");
  gs->setSetting(":TRIGger:TIMer", "3.0E-3");
  gs->setSetting(":SOURce:PULSe:WIDTh", "4.0E-3");
  SourceTiming t;
  EXPECT_EQ(source.GetTiming(t), 0);
  EXPECT_EQ(t.sourceDelay, 1e-3);
  EXPECT_EQ(t.pulseWidth, 4e-3);
  // The third reply never comes: its error, the last two fields as they were.
  gs->setSetting(":SOURce:DELay", "5.0E-3");
  // The nines mark the fields that the failed call must leave alone.
  SourceTiming u{9, 9, 9, 9};
  // A query takes two transfers, the text and its reply, so the third reply is transfer 2 + 2 + 2
  // = 6 from here.
  bus.addFault(2, {FaultKind::Timeout, bus.transfers(2) + 6, 1});
  EXPECT_EQ(source.GetTiming(u), 1);
  EXPECT_EQ(u.sourceDelay, 5e-3);
  EXPECT_EQ(u.senseDelay, 2e-3);
  EXPECT_EQ(u.timerPeriod, 9);
  EXPECT_EQ(u.pulseWidth, 9);
  // A query without reply leaves its output unchanged.
  bus.clearFaults(2);
  // The second transfer is the reply, so the query itself still goes out.
  bus.addFault(2, {FaultKind::Timeout, bus.transfers(2) + 2, 1});
  fourWire = 5;
  EXPECT_EQ(source.GetRemoteSense(fourWire), 1);
  EXPECT_EQ(fourWire, 5);
}

// ReadValue asks for the current range first. If it differs from the one remembered, the first
// reading is dropped, 500 ms pass and a second one is taken.
TEST_F(TmcInstrument, ReadValueReplacesTheFirstReadingAfterARangeChange) {
  connectBoth();
  gs->setReading(2.5e-3);
  float v = 0;
  // The rows build on each other, since each compares its range with the one the row before left
  // behind: 0 to 1e-3 is a change, 1e-3 again is none, and 1e-2 is a change once more.
  struct Row {
    double range;
    Texts texts;
    uint64_t pausedMs;
  } rows[] = {
      {1e-3, {":SOURce:CURRent:RANGe?", ":READ?", ":READ?"}, 500},  // differs from 0.0 at start
      {1e-3, {":SOURce:CURRent:RANGe?", ":READ?"}, 0},
      {1e-2, {":SOURce:CURRent:RANGe?", ":READ?", ":READ?"}, 500},
  };
  for (const Row& r : rows) {
    gs->setCurrentRange(r.range);
    bus.clearLog();
    uint64_t before = clock.sleptMs();
    ASSERT_EQ(source.ReadValue(v), 0);
    EXPECT_FLOAT_EQ(v, 2.5e-3f);
    EXPECT_EQ(sent(2), r.texts);
    EXPECT_EQ(clock.sleptMs() - before, r.pausedMs);
    // The new range is remembered, which spares the next call the second reading.
    EXPECT_EQ(source.lastCurrentRange(), r.range);
  }
  // No reading: -1, value unchanged.
  bus.addFault(2, {FaultKind::Timeout, bus.transfers(2) + 4, 1});
  v = 7.0f;
  EXPECT_EQ(source.ReadValue(v), CTmcInstrument::kNoReading);
  EXPECT_EQ(v, 7.0f);
  // Measurement off: exactly 0 without traffic.
  settings.MeasureOnOff = 0;
  bus.clearLog();
  // The 7 from before must be overwritten with 0, unlike in the failure above.
  EXPECT_EQ(source.ReadValue(v), 0);
  EXPECT_EQ(v, 0.0f);
  EXPECT_TRUE(bus.log().empty());
}

TEST_F(TmcInstrument, ReadingsWithoutAConnection) {
  float v = 3.0f;
  // Preset so that a failed reading can be shown to leave the buffer alone.
  char buffer[CTmcInstrument::kPowerMeterReplySize] = "unchanged";
  // In use but not connected: failures, outputs unchanged.
  EXPECT_EQ(source.ReadValue(v), CTmcInstrument::kNoReading);
  EXPECT_EQ(v, 3.0f);
  EXPECT_EQ(power.ReadPowerMeter(buffer), CTmcInstrument::kNoPowerReading);
  EXPECT_STREQ(buffer, "unchanged");
  // Not used: simulated values after the pause.
  settings.UseSourceMeter = 0;
  settings.UsePowerMeter = 0;
  EXPECT_EQ(source.ReadValue(v), 0);
  // This is the number from the random source set in SetUp.
  EXPECT_EQ(v, 16384.0f);
  EXPECT_EQ(clock.sleptMs(), 500u);
  EXPECT_EQ(power.ReadPowerMeter(buffer), 0);
  std::string text = buffer;
  std::vector<std::string> fields;
  // Splits the reply at its commas. The loop ends at the field that has no comma after it.
  for (size_t start = 0;;) {
    size_t comma = text.find(',', start);
    // For the last field comma is npos, so the length is huge and substr cuts it at the end of the
    // text.
    fields.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  ASSERT_EQ(fields.size(), 21u);
  // The fixed random number 16384 comes out as 50 in both formats used: with an exponent in fields
  // 0 and 20, as a plain number in 17 and 19.
  EXPECT_EQ(fields[0], "5.00E+01");
  EXPECT_EQ(fields[17], "50");
  EXPECT_EQ(fields[19], "50");
  EXPECT_EQ(fields[20], "5.00E+01");
  EXPECT_TRUE(bus.log().empty());
}

TEST_F(TmcInstrument, Wt210Commands) {
  connectBoth();
  // Mode 5 has no text of its own and is sent as DC, like mode 2.
  struct Row {
    std::function<int()> call;
    const char* text;
  } rows[] = {
      {[&] { return power.SetPowerMeterMode(0); }, "CONFigure:MODE RMS"},
      {[&] { return power.SetPowerMeterMode(1); }, "CONFigure:MODE VMEan"},
      {[&] { return power.SetPowerMeterMode(2); }, "CONFigure:MODE DC"},
      {[&] { return power.SetPowerMeterMode(5); }, "CONFigure:MODE DC"},
      {[&] { return power.SetAveraging(1); }, "CONFigure:AVERAGING:STATE ON"},
      {[&] { return power.SetAveraging(0); }, "CONFigure:AVERAGING:STATE OFF"},
      {[&] { return power.SetAveragingType(1, 16); }, "CONFigure:AVERAGING:TYPE EXPonent,16"},
      {[&] { return power.SetAveragingType(0, 8); }, "CONFigure:AVERAGING:TYPE LINEAR,8"},
  };
  for (const Row& r : rows) {
    bus.clearLog();
    EXPECT_EQ(r.call(), 0) << r.text;
    EXPECT_EQ(sent(1), Texts{r.text});
    // The source meter takes the same calls without sending anything. The three results are added
    // up and must give 0.
    EXPECT_EQ(source.SetPowerMeterMode(0) + source.SetAveraging(1) + source.SetAveragingType(1, 8), 0);
    EXPECT_TRUE(sent(2).empty());
  }
}

TEST_F(TmcInstrument, Wt210ReadingsOf150And240BytesComeWhole) {
  connectBoth();
  // 239 digits and the LF that ends the reply make 240 bytes.
  std::string long240 = std::string(239, '1');
  for (const std::string& values : {gpibsim::Wt210::defaultValues(), long240}) {
    wt->setValues(values);
    bus.clearLog();
    char buffer[CTmcInstrument::kPowerMeterReplySize];
    ASSERT_EQ(power.ReadPowerMeter(buffer), 0);
    // The LF of the reply stays in the buffer.
    EXPECT_EQ(std::string(buffer), values + "\n");
    Texts texts = sent(1);
    // Twenty texts prepare the reading and the last one asks for the values. Only the first, the
    // end of the item list and the closing three are compared.
    ASSERT_EQ(texts.size(), 21u);
    EXPECT_EQ(texts[0], "MEASURE:ITEM:PRESET NORMAL");
    EXPECT_EQ(texts[16], "MEASURE:ITEM:MATH ON");
    EXPECT_EQ(texts[18], "STATUS:EESR?");
    EXPECT_EQ(texts[19], "COMMUNICATE:WAIT 1");
    EXPECT_EQ(texts[20], "MEASURE:NORMAL:VALUE?");
  }
  // Keeps the default reply long enough for this test to mean something, should the simulated
  // values change.
  EXPECT_GT(gpibsim::Wt210::defaultValues().size(), 140u);
  // The reading never comes: the receive's error.
  bus.addFault(1, {FaultKind::Timeout, bus.transfers(1) + 22, 1});
  char buffer[CTmcInstrument::kPowerMeterReplySize];
  EXPECT_EQ(power.ReadPowerMeter(buffer), 1);
}

// An instrument that stops answering costs one time-out per operation, not one per command:
// the operation gives up at the first failed transfer and answers its failure code, shows
// nothing (its caller shows its message once), and the connection works again afterwards.
TEST_F(TmcInstrument, AnInstrumentThatStopsAnsweringCostsOneTimeOutAndNoMessage) {
  connectBoth();
  // Counts boxes through all the faults below; the total is checked once, near the end.
  int boxes = 0;
  platform::setMessageBoxHandler([&](HWND, const std::string&, const std::string&, unsigned) {
    ++boxes;
    return platform::IDOK;
  });
  // The 7 here and the nines in got must survive every failed call.
  float value = 7.0f;
  char buffer[CTmcInstrument::kPowerMeterReplySize];
  SourceTiming timing{0.001, 1e-6, 0.01, 0.5};
  SourceTiming got{9, 9, 9, 9};
  struct Row {
    const char* name;
    int address;
    std::function<int()> call;
    // 1 stands for the time-out and 4 for the missing listener. ReadValue answers kNoReading for
    // both, so its caller cannot tell them apart.
    int timeoutResult, noListenerResult;  // what each fault answers
  } rows[] = {
      {"WT210 reading", 1, [&] { return power.ReadPowerMeter(buffer); }, 1, 4},
      {"level current", 2, [&] { return source.SetLevel(1e-3, 0); }, 1, 4},
      {"level voltage", 2, [&] { return source.SetLevel(2, 1); }, 1, 4},
      {"reading", 2, [&] { return source.ReadValue(value); }, CTmcInstrument::kNoReading, CTmcInstrument::kNoReading},
      {"protection", 2, [&] { return source.SetProtection(0.1, 1); }, 1, 4},
      {"bipolar sweep", 2, [&] { return source.SetupBipolarSweep(10, 0, 1e-3); }, 1, 4},
      {"timing", 2, [&] { return source.SetTiming(timing, 0); }, 1, 4},
      {"output and sweep", 2, [&] { return source.SetOutput(1, 1); }, 1, 4},
      {"timing read back", 2, [&] { return source.GetTiming(got); }, 1, 4},
  };
  struct Fault {
    FaultKind kind;
    uint64_t waitMs;  // the connection's time-out: 2 s asked, the bus's 3 s code taken
  } faults[] = {{FaultKind::Timeout, 3000}, {FaultKind::NoListener, 0}};
  for (const Fault& f : faults) {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      // The transfer count of an address runs on through the test, so each fault is placed
      // relative to it.
      int before = bus.transfers(r.address);
      // The fault begins with the next transfer and, with -1 as its count, stays until it is
      // cleared. If only one transfer failed, commands sent after it would go through and the time
      // check would miss them.
      bus.addFault(r.address, {f.kind, before + 1, -1});
      uint64_t start = clock.nowMs();
      EXPECT_EQ(r.call(), f.kind == FaultKind::Timeout ? r.timeoutResult : r.noListenerResult);
      // One time-out in total. SetLevel sends four texts, so waiting for each would take 12000 ms
      // instead of 3000.
      EXPECT_EQ(clock.nowMs() - start, f.waitMs);
      EXPECT_EQ(bus.transfers(r.address), before + 1);  // nothing after the failed transfer
      bus.clearFaults(r.address);
    }
  }
  EXPECT_EQ(value, 7.0f);
  EXPECT_EQ(got.sourceDelay, 9);

  // Lost in the middle: what went before stays sent, nothing follows.
  bus.clearLog();
  bus.addFault(1, {FaultKind::Timeout, bus.transfers(1) + 5, -1});
  EXPECT_EQ(power.ReadPowerMeter(buffer), 1);
  // The fifth text is the one that fails, and it is logged as sent too.
  EXPECT_EQ(sent(1).size(), 5u);
  bus.clearFaults(1);
  bus.clearLog();
  bus.addFault(2, {FaultKind::Timeout, bus.transfers(2) + 3, -1});
  EXPECT_EQ(source.SetLevel(1e-3, 0), 1);
  // The level is the third transfer and fails. The sense function, which would follow as the
  // fourth text, is missing.
  EXPECT_EQ(sent(2), (Texts{":SENS:RANG:AUTO ON", ":SOURce:FUNCtion CURRent", ":SOURce:CURRent:LEVel 0.001000"}));
  bus.clearFaults(2);
  EXPECT_EQ(boxes, 0);
  // The handler refers to the local counter, so it must be gone before the test returns.
  platform::setMessageBoxHandler({});

  // The connections stay usable once the instruments answer again.
  EXPECT_EQ(power.ReadPowerMeter(buffer), 0);
  // No new Connect was needed: the same two connections carry on after the faults are cleared.
  EXPECT_EQ(std::string(buffer), gpibsim::Wt210::defaultValues() + "\n");
  EXPECT_EQ(source.SetLevel(1e-3, 0), 0);
  EXPECT_EQ(source.ReadValue(value), 0);
  // The reading matches the level of 1e-3 set just before.
  EXPECT_FLOAT_EQ(value, 1e-3f);
}

// A time-out in the set-up sends of a connection (the auto-range commands of the GS610,
// "*RST" of the WT210) fails it, finished, with the time-out's code.
TEST_F(TmcInstrument, ConnectGivesUpWhenTheSetUpTimesOut) {
  // 1 connects as source meter, 0 as power meter.
  for (int sourceMeter : {1, 0}) {
    SCOPED_TRACE(sourceMeter);
    int address = sourceMeter ? 2 : 1;
    CTmcInstrument c;
    // After "*IDN?", its reply and (GS610) ":SYSTem:BEEPer OFF".
    bus.addFault(address, {FaultKind::Timeout, bus.transfers(address) + (sourceMeter ? 4 : 3), -1});
    // The fault sits on the first set-up text after identification. For the GS610 that is transfer
    // 4, after "*IDN?", its reply and the beeper command; for the WT210 it is transfer 3, "*RST".
    uint64_t start = clock.nowMs();
    EXPECT_EQ(c.Connect(sourceMeter ? "2" : "1", sourceMeter), 1);
    // Exactly one time-out: the remaining set-up texts are not tried.
    EXPECT_EQ(clock.nowMs() - start, 3000u);
    EXPECT_FALSE(c.isSourceMeter() || c.isPowerMeter());
    // Identification had already succeeded, yet neither the kind nor the id may remain.
    EXPECT_EQ(c.deviceId(), -1);
    bus.clearFaults(address);
  }
}

// Real instruments over linux-gpib: queries only, outputs never switched on.
TEST(TmcInstrumentHardware, IdentifiesTheRealInstruments) {
  const char* gs610 = std::getenv("ORVEX_TEST_GS610");
  const char* wt210 = std::getenv("ORVEX_TEST_WT210");
  // One address is enough to run; the half without an address is passed over.
  if (!gs610 && !wt210) GTEST_SKIP() << "ORVEX_TEST_GS610 / ORVEX_TEST_WT210 (GPIB addresses) not set";
  // No simulated bus or manual clock is installed here, so the calls go to the real backend and
  // the pauses take real time.
  dazu::InstrumentSettings settings;
  dazu::bindInstrumentSettings(&settings);
  if (gs610) {
    CTmcInstrument c;
    ASSERT_EQ(c.Connect(gs610, 1), 0);
    EXPECT_TRUE(c.isSourceMeter());
    // -1 is neither valid answer, so a query that leaves the output alone fails the range check.
    int fourWire = -1;
    EXPECT_EQ(c.GetRemoteSense(fourWire), 0);
    EXPECT_TRUE(fourWire == 0 || fourWire == 1);
    // Finished while the settings are still bound.
    c.Finish();
  }
  if (wt210) {
    CTmcInstrument c;
    ASSERT_EQ(c.Connect(wt210, 0), 0);
    EXPECT_TRUE(c.isPowerMeter());
    char buffer[CTmcInstrument::kPowerMeterReplySize];
    // Only success is checked, because the values depend on what is connected to the meter.
    EXPECT_EQ(c.ReadPowerMeter(buffer), 0);
    c.Finish();
  }
  dazu::bindInstrumentSettings(nullptr);
}

}  // namespace
}  // namespace orvex::test
