// The source meters' set-up dialogs: "Setup GS610" with a GS610 on the simulated bus (the
// read-back, a refused read-back, the enabling by source mode, the validation, the traffic
// of each OK against a golden) and "Setup 24XX" with a 24XX on a pseudo-terminal pair; the
// number-key filter; both dialogs over a set's own instruments; pictures in both languages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "instrument_settings.h"
#include "modules/dazu/dialogs/source_setup.h"
#include "modules/dazu/instruments/serial_peer.h"
#include "modules/dazu/set/civil_dlg.h"
#include "orvex/gpib.h"
#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/tmc_peers.h"
#include "platform/serial/serial_io.h"
#include "source_meter_24xx.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "tmc_instrument.h"

namespace orvex::dazu {
namespace {

using framework::findControl;
using Texts = std::vector<std::string>;

std::string TextOf(const QWidget* dialog, int id) {
  // An edit is tried before a label, as the timing values are spread over both kinds. "?" means
  // that neither has the id, which keeps a wrong id apart from an empty text.
  if (auto* e = findControl<QLineEdit>(dialog, id)) return e->text().toStdString();
  if (auto* l = findControl<QLabel>(dialog, id)) return l->text().toStdString();
  return "?";
}
int SelectionOf(const QWidget* dialog, int id) { return findControl<QComboBox>(dialog, id)->currentIndex(); }
// The text is set directly and not through key presses, so it reaches the dialog whatever a key
// filter would refuse.
void Type(QWidget* dialog, int id, const char* text) { findControl<QLineEdit>(dialog, id)->setText(QString::fromUtf8(text)); }
bool Enabled(const QWidget* dialog, int id) { return findControl(dialog, id)->isEnabled(); }
bool Checked(const QWidget* dialog, int id) { return findControl<QRadioButton>(dialog, id)->isChecked(); }

// Window 0's set as the dialogs reach it: its own GS610 connection and 24XX.
struct FakeHost : ISourceSetupHost {
  // A null pointer stands for an instrument the set does not have. WithGs610 and With24xx then
  // skip the function and return false, which is how the dialog learns that there is nothing to
  // talk to.
  CTmcInstrument* gs610 = nullptr;
  CSourceMeter24XX* sm = nullptr;
  int voltageSource = 0;
  double amplitude = 0.0;
  int VoltageSource() override { return voltageSource; }
  double PulseAmplitude() override { return amplitude; }
  bool WithGs610(const std::function<void(CTmcInstrument&)>& f) override {
    if (gs610) f(*gs610);
    return gs610 != nullptr;
  }
  bool With24xx(const std::function<void(CSourceMeter24XX&)>& f) override {
    if (sm) f(*sm);
    return sm != nullptr;
  }
};

// A GS610 that leaves one query unanswered.
struct SilentGs610 : gpibsim::Gs610 {
  std::string silent;
  void silence(const std::string& header) {
    // The header is swapped under the peer's own lock, as the peer may be answering at the time.
    std::lock_guard<std::mutex> g(lock_);
    silent = header;
  }

 protected:
  // For the chosen header this returns true, so it counts as handled, but the base class is not
  // called and no answer is produced. All other queries are answered as usual.
  bool query(const std::string& header) override { return header == silent || Gs610::query(header); }
};

struct Box {
  std::string text, caption;
  unsigned flags;
};

// The order of the members matters: the clock and the bus come before the objects that put them in
// use, and the connection gs comes after both. Destruction runs the other way, so nothing is left
// using a clock or a bus that is gone.
struct Gs610Setup : ::testing::Test {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<SilentGs610> peer = std::make_shared<SilentGs610>();
  InstrumentSettings isettings;
  colour::CChromixSettingParam settings;
  CTmcInstrument gs;
  FakeHost host;
  std::vector<Box> boxes;

  void SetUp() override {
    test::qtApp();
    bus.attach(2, peer);
    bindInstrumentSettings(&isettings);
    // The handler catches the fixture's address and answers each box with OK at once, so no test
    // waits for a click. TearDown takes it out again before the fixture goes.
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, unsigned flags) {
      boxes.push_back({text, caption, flags});
      return platform::IDOK;
    });
    // If the connection fails, this ends SetUp and GoogleTest skips the test body, but TearDown
    // still runs.
    ASSERT_EQ(gs.Connect("2", 1), 0);
    host.gs610 = &gs;
    // What the instrument holds.
    peer->setSetting(":SENSe:RSENse", "ON");
    peer->setSetting(":SOURce:CURRent:PROTection:ULIMit", "0.05");
    peer->setSetting(":SOURce:VOLTage:PROTection:ULIMit", "12.5");
    peer->setSetting(":SENSe:STATe", "1");
    // These values give a period of 1 ms and a width of 0.5 ms, from which the frequencies and
    // duties expected below are worked out.
    timing(0.00002, 0.00003, 0.001, 0.0005);
    // The traffic of Connect is dropped, so sent() starts with what the dialog does.
    bus.clearLog();
  }
  void TearDown() override {
    // The connection is closed while the settings are still bound and the bus is still in use.
    gs.Finish();
    platform::setMessageBoxHandler({});
    bindInstrumentSettings(nullptr);
  }
  // std::to_string writes six decimals, so 0.00002 reaches the peer as "0.000020". Values below a
  // microsecond would be lost.
  void timing(double source, double sense, double timer, double width) {
    peer->setSetting(":SOURce:DELay", std::to_string(source));
    peer->setSetting(":SENSe:DELay", std::to_string(sense));
    peer->setSetting(":TRIGger:TIMer", std::to_string(timer));
    peer->setSetting(":SOURce:PULSe:WIDTh", std::to_string(width));
  }
  Texts sent() const {
    Texts out;
    for (std::string t : bus.sent(2)) {
      // One closing LF is taken off, so the expected commands can be written without it.
      if (!t.empty() && t.back() == '\n') t.pop_back();
      out.push_back(t);
    }
    return out;
  }
  std::unique_ptr<CSMGS610> open(bool japanese = false) {
    auto d = std::make_unique<CSMGS610>(settings, host, japanese);
    d->show();
    return d;
  }
};

TEST_F(Gs610Setup, ReadBackByMode) {
  struct Row {
    int mode;
    double period;  // the setting
    const char *frequency, *duty, *periodText, *widthText;
    bool on, onEnabled;
    Texts queries;
  } rows[] = {
      // DC: no timing queried; a stored period of 0 shows 0, not 1/0 and a NaN duty.
      {0, 0.0, "0.000000", "0.000000", "0.000000 s", "0.000000 s", true, true,
       {":SENSe:RSENse?", ":SOURce:CURRent:PROTection:ULIMit?", ":SOURce:VOLTage:PROTection:ULIMit?", ":SENSe:STATe?"}},
      {1, 0.5, "1000.000000", "50.000000", "0.001000 s", "0.000500 s", false, false,
       {":SENSe:RSENse?", ":SOURce:CURRent:PROTection:ULIMit?", ":SOURce:VOLTage:PROTection:ULIMit?", ":SOURce:DELay?",
        ":SENSe:DELay?", ":TRIGger:TIMer?", ":SOURce:PULSe:WIDTh?", ":SENSe:STATe?"}},
      // The timer holds half a bipolar period: 0.001 s shows 500 Hz.
      {2, 0.5, "500.000000", "25.000000", "0.002000 s", "0.000500 s", false, false,
       {":SENSe:RSENse?", ":SOURce:CURRent:PROTection:ULIMit?", ":SOURce:VOLTage:PROTection:ULIMit?", ":SOURce:DELay?",
        ":SENSe:DELay?", ":TRIGger:TIMer?", ":SOURce:PULSe:WIDTh?", ":SENSe:STATe?"}},
  };
  // With the timer at 0.001 s, mode 1 shows 1/0.001 = 1000 Hz and a duty of 0.0005/0.001 = 50 %.
  // Mode 2 doubles the timer to a period of 0.002 s, so the same width is 500 Hz and 25 %.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    settings.SourceMode = r.mode;
    settings.Period = r.period;
    settings.PulsWidth = 0.0;
    // Both settings start opposite to what the instrument holds, so a 1 afterwards must have come
    // from the read-back.
    settings.MeasureOnOff = 0;
    settings.FourWire = 0;
    bus.clearLog();
    auto d = open();
    EXPECT_TRUE(d->readBack());
    EXPECT_EQ(sent(), r.queries);
    EXPECT_EQ(settings.FourWire, 1);
    EXPECT_EQ(settings.ComplianceLimitCurrent, 0.05);
    EXPECT_EQ(settings.ComplianceLimitVoltage, 12.5);
    // The instrument reports its measurement as on in all three modes, but for the bipolar pulse
    // the setting stays 0.
    EXPECT_EQ(settings.MeasureOnOff, r.mode == 2 ? 0 : 1);
    EXPECT_EQ(SelectionOf(d.get(), 3661), 1);
    EXPECT_EQ(TextOf(d.get(), 3663), "0.050000");
    EXPECT_EQ(TextOf(d.get(), 3664), "12.500000");
    EXPECT_EQ(SelectionOf(d.get(), 3845), r.mode);
    EXPECT_EQ(TextOf(d.get(), 3850), r.frequency);
    EXPECT_EQ(TextOf(d.get(), 3851), r.duty);
    EXPECT_EQ(TextOf(d.get(), 3852), r.periodText);
    EXPECT_EQ(TextOf(d.get(), 3854), r.widthText);
    // In DC the delays are not queried, so there are no values from the instrument to compare.
    if (r.mode != 0) {
      EXPECT_EQ(TextOf(d.get(), 3848), "0.000020");
      EXPECT_EQ(TextOf(d.get(), 3849), "0.000030");
    }
    // The buttons do not simply mirror the setting: in mode 1 MeasureOnOff is 1 after the
    // read-back, yet "off" is checked and "on" is disabled.
    EXPECT_EQ(Checked(d.get(), 3846), r.on);
    EXPECT_EQ(Checked(d.get(), 3847), !r.on);
    EXPECT_EQ(Enabled(d.get(), 3846), r.onEnabled);
    // A cancelled dialog sends nothing more.
    bus.clearLog();
    d->reject();
    EXPECT_TRUE(sent().empty());
  }
  // The timer of 0.01 s of a bipolar pulse shows 50 Hz.
  timing(0.00002, 0.00003, 0.01, 0.001);
  settings.SourceMode = 2;
  // The temporary dialog lives until the end of this statement, long enough for its text to be
  // read.
  EXPECT_EQ(TextOf(open().get(), 3850), "50.000000");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Gs610Setup, RefusedReadBackKeepsTheTemplate) {
  // Each query in turn left unanswered: the set-up of the window ends there.
  const struct {
    const char* silent;
    int mode;
    int fourWire;  // what the setting holds afterwards
  } rows[] = {{":SENSe:RSENse", 0, 0},
              {":SOURce:CURRent:PROTection:ULIMit", 0, 1},
              {":SOURce:VOLTage:PROTection:ULIMit", 1, 1},
              {":TRIGger:TIMer", 1, 1},
              {":SENSe:STATe", 2, 1}};
  // The timer row uses mode 1 because the timing is queried only in the pulse modes; in DC that
  // silence would go unnoticed. FourWire stays 0 only when the first query fails, since its value
  // is stored as soon as it is read.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.silent);
    peer->silence(r.silent);
    settings = colour::CChromixSettingParam();
    settings.SourceMode = r.mode;
    settings.MeasureOnOff = 0;
    auto d = open();
    EXPECT_FALSE(d->readBack());
    EXPECT_EQ(settings.FourWire, r.fourWire);
    // The controls stay empty even for the values that were answered before the failure, so they
    // are filled only once the whole read-back has succeeded. The combos have no selection,
    // neither button is checked and nothing has been disabled yet.
    for (int id : {3663, 3664, 3848, 3849, 3850, 3851, 3852, 3854}) EXPECT_EQ(TextOf(d.get(), id), "") << id;
    for (int id : {3661, 3845}) EXPECT_EQ(SelectionOf(d.get(), id), -1) << id;
    EXPECT_FALSE(Checked(d.get(), 3846) || Checked(d.get(), 3847));
    for (int id : {3846, 3847, 3848, 3849, 3850, 3851}) EXPECT_TRUE(Enabled(d.get(), id)) << id;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Gs610Setup, SourceModeEnabling) {
  settings.SourceMode = 0;
  auto d = open();
  // This is fatal because the rows below start from DC with the measurement on, which the peer's
  // state of 1 provides.
  ASSERT_TRUE(Checked(d.get(), 3846));
  const struct {
    int mode;
    bool frequency, duty, delays, texts, on;
  } rows[] = {{1, true, true, true, true, false}, {0, false, false, false, false, true},
              {2, true, false, false, false, false}, {1, true, true, true, true, false}};
  // Pulse ± leaves the read-only texts as the mode before left them.
  bool texts = false;
  // The order of the rows counts. Pulse ± comes after DC, so the read-only texts are still
  // disabled there, and the last row shows that plain pulse enables them again.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mode);
    // The setting is put back to 1 in every row, so a 0 afterwards can only come from choosing the
    // bipolar pulse.
    settings.MeasureOnOff = 1;
    findControl<QComboBox>(d.get(), 3845)->setCurrentIndex(r.mode);
    emit findControl<QComboBox>(d.get(), 3845)->activated(r.mode);
    EXPECT_EQ(Enabled(d.get(), 3850), r.frequency);
    EXPECT_EQ(Enabled(d.get(), 3851), r.duty);
    EXPECT_EQ(Enabled(d.get(), 3848), r.delays);
    EXPECT_EQ(Enabled(d.get(), 3849), r.delays);
    if (r.mode != 2) texts = r.texts;
    EXPECT_EQ(Enabled(d.get(), 3852), texts);
    EXPECT_EQ(Enabled(d.get(), 3854), texts);
    EXPECT_EQ(Enabled(d.get(), 3846), r.on);
    // Both pulse modes move the choice to "off". For DC no button is demanded, as "on" merely
    // becomes available again.
    if (r.mode != 0) EXPECT_TRUE(Checked(d.get(), 3847));
    EXPECT_EQ(settings.MeasureOnOff, r.mode == 2 ? 0 : 1);
  }
}

TEST_F(Gs610Setup, ValidationKeepsTheTimingUntilItIsGood) {
  struct Row {
    const char *frequency, *duty, *sourceDelay, *measureDelay;
    const char* box;  // "" none
    double period, width;
  } rows[] = {
      {"1000", "50", "0.00001", "0.00002", "", 0.001, 0.0005},
      {"20000", "50", "0.00001", "0.00002", "Sampling Error", 0, 0},       // 0.00005 s
      {"0", "50", "0.00001", "0.00002", "Sampling Error", 0, 0},           // 1/0
      {"-10", "50", "0.00001", "0.00002", "Sampling Error", 0, 0},
      {"abc", "50", "0.00001", "0.00002", "Sampling Error", 0, 0},
      {"0.0002", "50", "0.00001", "0.00002", "Sampling Error", 0, 0},      // 5000 s
      {"1000", "100.5", "0.00001", "0.00002", "Sampling Error", 0, 0},
      {"1000", "nan", "0.00001", "0.00002", "Sampling Error", 0, 0},
      {"1000", "50", "0", "0.00002", "Source Delay Error.", 0, 0},
      {"1000", "50", "0.00001", "3601", "Source Delay Error.", 0, 0},
      {"10000", "100", "0.000001", "3600", "", 0.0001, 0.0001},            // the limits themselves
      {"0.000277", "0", "0.00001", "0.00002", "Sampling Error", 0, 0},     // 3610 s
  };
  // The period is 1/frequency and the width is the period times the duty: 1000 Hz and 50 % give
  // 0.001 s and 0.0005 s. 10000 Hz gives 0.0001 s and is accepted, while 20000 Hz gives 0.00005 s
  // and is refused. At the other end 0.000277 Hz gives about 3610 s, which is too long. The delays
  // are accepted from 0.000001 to 3600.
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.frequency) + " Hz " + r.duty + " % " + r.sourceDelay + " " + r.measureDelay);
    settings.SourceMode = 1;
    // These values differ from what the peer holds and from every row, so they show whether
    // opening the dialog or a refused OK has written to the settings. The read-back only fills the
    // controls with the timing and leaves it out of the settings.
    settings.Period = 0.25;
    settings.PulsWidth = 0.125;
    settings.SourceDelay = settings.SourceMeasureDelay = 0.5;
    boxes.clear();
    auto d = open();
    Type(d.get(), 3850, r.frequency);
    Type(d.get(), 3851, r.duty);
    Type(d.get(), 3848, r.sourceDelay);
    Type(d.get(), 3849, r.measureDelay);
    // The compliance limit is changed in every row, including the refused ones, to show that it is
    // stored before the timing is looked at.
    Type(d.get(), 3663, "0.02");
    bus.clearLog();
    d->OnOK();
    const Texts t = sent();
    // What comes before the timing is stored and sent whatever the timing.
    EXPECT_EQ(settings.ComplianceLimitCurrent, 0.02);
    // at() throws on an empty list, which fails the test cleanly if nothing was sent. ON is the
    // four-wire setting read back from the instrument.
    EXPECT_EQ(t.at(0), ":SENSe:RSENse ON");
    // This command goes out with the timing only, so its presence tells whether OK got past the
    // validation.
    const bool timed = std::find(t.begin(), t.end(), ":TRIG:SOUR TIM") != t.end();
    if (*r.box) {
      // The size has to be certain before the first box is read.
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, r.box);
      EXPECT_EQ(boxes[0].caption, "Error");
      EXPECT_EQ(boxes[0].flags, platform::MB_ICONSTOP);
      EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
      EXPECT_FALSE(timed);
      EXPECT_EQ(settings.Period, 0.25);
      EXPECT_EQ(settings.PulsWidth, 0.125);
      EXPECT_EQ(settings.SourceDelay, 0.5);
      EXPECT_EQ(settings.SourceMeasureDelay, 0.5);
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(d->result(), QDialog::Accepted);
      EXPECT_TRUE(timed);
      EXPECT_DOUBLE_EQ(settings.Period, r.period);
      EXPECT_DOUBLE_EQ(settings.PulsWidth, r.width);
    }
    // This matters for "0", "abc" and "nan", where a division or a product could otherwise leave
    // an infinity or a NaN in the settings.
    EXPECT_TRUE(std::isfinite(settings.Period) && std::isfinite(settings.PulsWidth));
  }
  // The Japanese dialog says it in Japanese.
  boxes.clear();
  auto d = open(true);
  Type(d.get(), 3850, "0");
  d->OnOK();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, SourceSetupText(SourceText::SamplingError, true));
  // The frequency is put right first, so that only the delay is wrong. The refused OK left the
  // dialog open, so the same dialog is used again.
  Type(d.get(), 3850, "1000");
  Type(d.get(), 3848, "0");
  d->OnOK();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "ソース遅延エラー。");
}

// The traffic of each OK, one golden for the cases.
TEST_F(Gs610Setup, OkTrafficGolden) {
  struct Row {
    const char* name;
    int mode, measure, voltageSource;
    const char* frequency;
  } rows[] = {{"DC, measurement on", 0, 1, 0, ""},
              {"DC, measurement off", 0, 0, 0, ""},
              {"Pulse, 1000 Hz 50 %", 1, 0, 0, "1000"},
              {"Pulse +/-, voltage source, 50 Hz", 2, 0, 1, "50"},
              {"Pulse +/-, current source, 50 Hz", 2, 0, 0, "50"}};
  std::ostringstream all;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows share the settings and the peer, so each dialog reads back what the OK before it
    // sent. The order of the rows is therefore part of the golden.
    settings.SourceMode = r.mode;
    host.voltageSource = r.voltageSource;
    // The amplitude is in the unit of the source, 2.5 for the voltage source and 0.004 for the
    // current source.
    host.amplitude = r.voltageSource ? 2.5 : 0.004;
    auto d = open();
    findControl<QComboBox>(d.get(), 3661)->setCurrentIndex(0);
    Type(d.get(), 3663, "0.1");
    Type(d.get(), 3664, "20");
    // In DC the timing edits are disabled and the measurement can be switched. In the pulse modes
    // it is the other way round, so each row fills in only what applies to it.
    if (r.mode == 0) {
      findControl<QRadioButton>(d.get(), r.measure ? 3846 : 3847)->setChecked(true);
    } else {
      Type(d.get(), 3850, r.frequency);
      Type(d.get(), 3851, "50");
      Type(d.get(), 3848, "0.0001");
      Type(d.get(), 3849, "0.0002");
    }
    bus.clearLog();
    // The clock is a manual one, so the difference is exactly the pauses asked for during OK and
    // can be part of the golden.
    const uint64_t before = clock.nowMs();
    d->OnOK();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(settings.SourceMode, r.mode);
    EXPECT_EQ(settings.MeasureOnOff, r.measure);
    EXPECT_EQ(settings.FourWire, 0);
    EXPECT_EQ(settings.ComplianceLimitVoltage, 20.0);
    // The instrument layers read the new mode and switch at once.
    EXPECT_EQ(isettings.SourceMode.load(), r.mode);
    EXPECT_EQ(isettings.MeasureOnOff.load(), r.measure);
    all << "# " << r.name << " (" << clock.nowMs() - before << " ms of pauses)\n";
    for (const std::string& t : sent()) all << t << "\n";
  }
  // These come from the last row: 50 Hz is a full period of 0.02 s, and half of it is the width.
  // The setting holds the whole bipolar period, although the instrument's timer gets only half.
  EXPECT_EQ(settings.Period, 0.02);
  EXPECT_EQ(settings.PulsWidth, 0.01);
  // The temporary stream is closed at the end of its statement, so the file is complete before the
  // comparison below reads the golden, even if both are in the same folder.
  if (const char* dir = std::getenv("DAZU_DIALOGS_GOLDEN_WRITE")) {
    std::ofstream(std::string(dir) + "/gs610_ok.txt", std::ios::binary) << all.str();
  }
  EXPECT_EQ(all.str(), test::TempFolder::read(DAZU_DIALOGS_GOLDEN_DIR "gs610_ok.txt"));
  EXPECT_TRUE(boxes.empty());
}

TEST(NumberKeys, FilterTable) {
  struct Row {
    int vk;
    bool plain, withPoint;
  } rows[] = {{'0', true, true},  {'9', true, true},  {0x60, true, true}, {0x69, true, true}, {8, true, true},
              {9, true, true},    {12, true, true},   {13, true, true},   {16, true, true},   {27, true, true},
              {31, true, true},   {32, false, false}, {33, true, true},   {46, true, true},   {47, true, true},
              {'A', false, false}, {0xBE, false, true}, {0x6E, false, true}, {0xBD, false, false}, {0x6D, false, false},
              {0, false, false},  {10, false, false}, {48 + 10, false, false}};
  // The rows sit on the edges of the accepted ranges: 31 and 33 pass but 32 between them does not,
  // and 48 + 10, the code after '9', is refused. 0xBE and 0x6E pass only where a point is allowed,
  // and the minus keys 0xBD and 0x6D never do.
  for (const Row& r : rows) {
    EXPECT_EQ(AcceptsNumberKey(r.vk, false), r.plain) << r.vk;
    EXPECT_EQ(AcceptsNumberKey(r.vk, true), r.withPoint) << r.vk;
  }
  // The same Qt key gives different codes for the main keys and the number pad: 5 is 0x35 or 0x65.
  // The filter accepts both, so the pad flag has to be passed on correctly.
  EXPECT_EQ(VirtualKeyOf(Qt::Key_5, false), 0x35);
  EXPECT_EQ(VirtualKeyOf(Qt::Key_5, true), 0x65);
  EXPECT_EQ(VirtualKeyOf(Qt::Key_Period, true), 0x6E);
  EXPECT_EQ(VirtualKeyOf(Qt::Key_Delete, false), 46);
}

TEST_F(Gs610Setup, ComplianceEditsTakeNumbersWithOnePoint) {
  // The frequency edit at the end takes keys only in a pulse mode, as it is disabled in DC.
  settings.SourceMode = 1;
  auto d = open();
  for (int id : {3663, 3664}) {
    auto* e = findControl<QLineEdit>(d.get(), id);
    e->clear();
    // The letters, the minus and the second point are refused one by one, so "1a-2.5.x7" leaves
    // "12.57".
    QTest::keyClicks(e, "1a-2.5.x7");
    EXPECT_EQ(e->text().toStdString(), "12.57") << id;
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_Period, Qt::KeypadModifier);
    EXPECT_EQ(e->text().toStdString(), "12.5") << "a second point, even from the number pad";
    QTest::keyClick(e, Qt::Key_Home);
    QTest::keyClick(e, Qt::Key_3, Qt::KeypadModifier);
    EXPECT_EQ(e->text().toStdString(), "312.5");
  }
  // The other edits are free.
  auto* freq = findControl<QLineEdit>(d.get(), 3850);
  // "1e3" is a number with a letter in it, which the compliance filter would refuse. What is typed
  // here is judged only on OK.
  freq->clear();
  QTest::keyClicks(freq, "1e3");
  EXPECT_EQ(freq->text().toStdString(), "1e3");
}

// ---- Setup 24XX on a pseudo-terminal pair ----

struct Sm24xxSetup : ::testing::Test {
  // The members are built in this order because each needs the one before: the peer answers on the
  // pseudo-terminal and is also the clock in use, so that pauses are counted by it. A command ends
  // at the carriage return.
  test::TempFolder dir;
  test::PtyPair pty;
  test::SerialPeer peer{pty, '\r'};
  platform::ScopedClock useClock{peer};
  InstrumentSettings isettings;
  colour::CChromixSettingParam settings;
  CSourceMeter24XX meter;
  FakeHost host;
  Texts boxes;

  void SetUp() override {
    test::qtApp();
    ASSERT_TRUE(pty.ok());
    // The map sends COM3 to the pseudo-terminal, and SourceMeterPort below has to name the same
    // number. TearDown clears the map again.
    serial::setSerialPortMap(dir.write("host.ini", "[SerialPorts]\r\nCOM3=" + pty.name + "\r\n"));
    isettings.SourceMeterPort = 3;
    bindInstrumentSettings(&isettings);
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return platform::IDOK;
    });
    // The descriptor is asked for through a function because the port is opened only by Connect,
    // further down.
    peer.watch([this] { return meter.port().fd(); });
    // Only these two queries get an answer with text in it; Connect has to be able to finish with
    // them. The peer must be ready before Connect is called.
    peer.setAnswer([](const std::string& c) -> std::string {
      if (c == "*IDN?") return "KEITHLEY INSTRUMENTS INC.,MODEL 2401,1234567,C30\r";
      if (c == ":STATus:QUEue:NEXT?") return "0,\"No error\"\r";
      return "";
    });
    ASSERT_EQ(meter.Connect("24XX"), 0);
    host.sm = &meter;
    // These values are the opposite of what the first round chooses, so the stored results show a
    // real change.
    settings.FourWire = 1;
    settings.Terminals = 1;
    settings.ComplianceLimitCurrent = 0.0125;
    settings.ComplianceLimitVoltage = 21;
  }
  void TearDown() override {
    meter.Disconnect();
    platform::setMessageBoxHandler({});
    bindInstrumentSettings(nullptr);
    serial::setSerialPortMap("");
  }
};

TEST_F(Sm24xxSetup, OpensStoresAndConfiguresGolden) {
  std::ostringstream all;
  for (int voltageSource : {1, 0}) {
    host.voltageSource = voltageSource;
    CSMSetup d(settings, host, false);
    d.show();
    // Only the first round opens on the fixture's values; the second opens on what the first OK
    // stored. With three decimals 0.0125 shows as 0.013.
    if (voltageSource) {
      EXPECT_EQ(SelectionOf(&d, 3661), 1);
      EXPECT_EQ(SelectionOf(&d, 3662), 1);
      EXPECT_EQ(TextOf(&d, 3663), "0.013");  // "%.3f"
      EXPECT_EQ(TextOf(&d, 3664), "21.000");
    }
    findControl<QComboBox>(&d, 3661)->setCurrentIndex(voltageSource ? 0 : 1);
    findControl<QComboBox>(&d, 3662)->setCurrentIndex(voltageSource ? 0 : 1);
    Type(&d, 3663, "0.02");
    Type(&d, 3664, "5.5");
    // Commands from connecting and from the round before are dropped, so the golden holds those of
    // this OK alone. The pauses are counted as a difference for the same reason.
    peer.clearCommands();
    const uint64_t before = peer.sleptMs();
    d.OnOK();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(settings.FourWire, voltageSource ? 0 : 1);
    EXPECT_EQ(settings.Terminals, voltageSource ? 0 : 1);
    EXPECT_EQ(settings.ComplianceLimitCurrent, 0.02);
    EXPECT_EQ(settings.ComplianceLimitVoltage, 5.5);
    all << "# " << (voltageSource ? "voltage source" : "current source") << " (" << peer.sleptMs() - before
        << " ms of pauses)\n";
    for (const std::string& c : peer.commands()) all << c << "\n";
  }
  if (const char* out = std::getenv("DAZU_DIALOGS_GOLDEN_WRITE")) {
    std::ofstream(std::string(out) + "/sm24xx_ok.txt", std::ios::binary) << all.str();
  }
  EXPECT_EQ(all.str(), test::TempFolder::read(DAZU_DIALOGS_GOLDEN_DIR "sm24xx_ok.txt"));
  EXPECT_TRUE(boxes.empty());
}

// ---- Over a set's own instruments ----

TEST_F(Gs610Setup, OverASetsInstruments) {
  settings.UseStageController = 0;
  isettings.UseStageController = 0;
  settings.SourceMeterType = 1;
  CIVILDlg set(1318, settings, false);
  set.data().Bind(&settings, nullptr);
  // This is what VoltageSource() of the host hands on, and it makes OK below use the voltage sweep
  // commands.
  set.data().m_nSourceMode = 1;
  ASSERT_EQ(set.instruments().gs610().Connect("2", 1), 0);
  auto own = MakeSetSourceHost([&set] { return &set; });
  EXPECT_EQ(own->VoltageSource(), 1);
  // The pulse level as its edit shows it, in its unit (mV).
  if (auto* level = findControl<QLineEdit>(&set, 3855)) level->setText("500");
  if (auto* unit = findControl<QComboBox>(&set, 3857)) unit->setCurrentIndex(1);
  // The edit holds 500 and the unit is mV, so the amplitude comes out in volts as 0.5.
  EXPECT_DOUBLE_EQ(own->PulseAmplitude(), 0.5);
  settings.SourceMode = 2;
  bus.clearLog();
  CSMGS610 d(settings, *own, false);
  d.show();
  EXPECT_TRUE(d.readBack());
  Type(&d, 3850, "50");
  d.OnOK();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  const Texts t = sent();
  // The sweep runs from minus to plus the amplitude of 0.5 V. 50 Hz is a period of 0.02 s, and the
  // timer gets half of it, 0.01 s.
  for (const char* c : {":SOUR:VOLT:SWE:STAR -0.500000", ":SOUR:VOLT:SWE:STOP 0.500000", ":TRIGger:TIMer 0.010000"})
    EXPECT_NE(std::find(t.begin(), t.end(), c), t.end()) << c;
  // The set's own connection is closed by hand while the bus is still there; TearDown closes only
  // the fixture's.
  set.instruments().gs610().Finish();
  // Without a set nothing is sent.
  auto none = MakeSetSourceHost([] { return static_cast<CIVILDlg*>(nullptr); });
  // FAIL inside the function catches a call that should not come, even if false were returned
  // afterwards.
  EXPECT_FALSE(none->WithGs610([](CTmcInstrument&) { FAIL(); }));
  EXPECT_FALSE(none->With24xx([](CSourceMeter24XX&) { FAIL(); }));
  EXPECT_EQ(none->PulseAmplitude(), 0.0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Gs610Setup, RunOpensTheConfiguredSourceMetersDialog) {
  for (int type : {1, 0}) {
    settings.SourceMeterType = type;
    std::string title;
    // RunSourceSetup does not return until its dialog is closed, so the closing is queued
    // beforehand and runs once the dialog's event loop starts. The title is read first, as the
    // dialog is gone after the call.
    QTimer::singleShot(0, [&title] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        title = w->windowTitle().toStdString();
        static_cast<QDialog*>(w)->reject();
      }
    });
    // The host has a GS610 but no 24XX, so the second round also shows that the 24XX dialog opens
    // without its instrument.
    EXPECT_EQ(RunSourceSetup(settings, host, false), framework::IDC_CANCEL);
    EXPECT_EQ(title, type ? "Setup GS610" : "Setup 24XX");
  }
}

// Both dialogs in both languages, drawn; DAZU_DIALOGS_PNG=<folder> keeps the pictures.
TEST_F(Gs610Setup, PicturesInBothLanguages) {
  settings.SourceMode = 1;
  for (bool japanese : {false, true}) {
    CSMGS610 gs610(settings, host, japanese);
    CSMSetup sm(settings, host, japanese);
    gs610.show();
    sm.show();
    // Both languages use the same template here, so the language shows only in the texts checked
    // below.
    EXPECT_EQ(gs610.templateId(), 10029);
    EXPECT_EQ(sm.templateId(), 1338);
    EXPECT_EQ(gs610.windowTitle().toStdString(), japanese ? "GS610設定" : "Setup GS610");
    EXPECT_EQ(sm.windowTitle().toStdString(), japanese ? "24XX設定" : "Setup 24XX");
    EXPECT_EQ(findControl<QComboBox>(&gs610, 3845)->itemText(2).toStdString(), japanese ? "パルス ±" : "Pulse ±");
    EXPECT_EQ(findControl<QComboBox>(&sm, 3662)->itemText(1).toStdString(), japanese ? "背面" : "Rear");
    EXPECT_EQ(SourceSetupText(SourceText::SourceDelayError, japanese), japanese ? "ソース遅延エラー。" : "Source Delay Error.");
    if (const char* dir = std::getenv("DAZU_DIALOGS_PNG")) {
      const std::string suffix = japanese ? "_ja.png" : ".png";
      gs610.grab().toImage().save(QString::fromStdString(std::string(dir) + "/setup_gs610" + suffix));
      sm.grab().toImage().save(QString::fromStdString(std::string(dir) + "/setup_24xx" + suffix));
    }
  }
}

}  // namespace
}  // namespace orvex::dazu
