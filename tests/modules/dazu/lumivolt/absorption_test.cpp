// The Absorption dialog of a set through the colour application and the test host: the
// reference and the sample measured on the first window (exposure, averaging, one frame,
// two darks, the value the device reads back), the correction sample / reference, the
// spectra saved as tables and read back as "Data File", the exposure check and the key
// filter, a failed start, a loaded file's dialog, and pictures in both languages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <atomic>
#include <thread>

#include "instrument_settings.h"
#include "modules/colour/app/colour_fixture.h"
#include "modules/dazu/set/absorption_table.h"
#include "modules/dazu/set/dazu_sets.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/tmc_peers.h"
#include "support/file_dialogs.h"

namespace orvex::test {
namespace {

using dazu::CDazuSets;
using dazu::CIVILAbsorption;
using dazu::CIVILDlg;
using framework::findControl;

const std::vector<double> kAxis = {400, 500, 600};
const std::vector<double> kReference = {2.0, 0.0, 4.0};
const std::vector<double> kSample = {1.0, 2.0, 3.0};
// sample / reference, 0 where the reference is 0.
const std::vector<double> kCorrection = {0.5, 0.0, 0.75};

struct Absorption : ColourFixture {
  Absorption() : ColourFixture(colour::LumivoltProfile()) {}
  std::shared_ptr<CDazuSets> sets;
  std::vector<std::string> boxes;
  std::vector<HWND> keys;

  void SetUp() override {
    ColourFixture::SetUp();
    ModuleHost::Unit u;
    u.points = 3;
    u.axis = kAxis;
    host.setUnits(3, u);
    sets = std::make_shared<CDazuSets>(app);
    app.SetDazuSets(sets);
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, unsigned) {
      boxes.push_back(caption + ": " + text);
      return platform::IDOK;
    });
  }
  void TearDown() override {
    platform::setMessageBoxHandler({});
    ColourFixture::TearDown();
    app.SetDazuSets(nullptr);
  }
  // The set's absorption dialog shown (not modally).
  CIVILAbsorption& shown(int index) {
    CIVILAbsorption& a = sets->Dialog(index)->absorption();
    a.m_nWindow = index;
    a.show();
    drain();
    return a;
  }
  static bool enabled(CIVILAbsorption& a, int id) { return a.GetDlgItem(id) && a.GetDlgItem(id)->isEnabled(); }
  static void type(CIVILAbsorption& a, int id, const char* text) { findControl<QLineEdit>(&a, id)->setText(text); }
  static void click(CIVILAbsorption& a, int id) { findControl<QAbstractButton>(&a, id)->click(); }
  // The first window's single frame and end, on a worker as the device delivers them.
  void deliver(const std::vector<double>& values) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      host.frame(1, 0, values);
      host.end(1);
      done = true;
    });
    platform::pumpUntil([&] { return done.load(); }, 10000);
    worker.join();
    drain();
  }
  int darks() const {
    const std::string calls = host.calls(), code = std::to_string(OPMCMD_UIEVENT_DARKMES) + ";";
    int n = 0;
    for (size_t at = calls.find(code); at != std::string::npos; at = calls.find(code, at + 1))
      if (at == 0 || calls[at - 1] == ';') ++n;
    return n;
  }
  std::vector<double> setCopy(int index) {
    dazu::CDazuData& d = sets->Dialog(index)->data();
    std::lock_guard<std::mutex> g(d.lock());
    return d.m_aCorrection;
  }
};

// Reference, then Sample, on the dialog of window 0 and of window 2: each measures on the
// first window and its own dialog takes the spectrum (the second window's dialog never got
// it and stayed unclosable); the value the device reads back is 1 and 2 while measuring and
// 0 once the spectrum is taken; the correction is sample / reference; the spectra saved as
// tables and read back as "Data File" give the same correction.
TEST_F(Absorption, ReferenceSampleAndTheirTablesOnWindowsZeroAndTwo) {
  keys = openWithWindows(3);
  AnsweredFileDialogs files;
  for (int w : {0, 2}) {
    SCOPED_TRACE(w);
    CIVILAbsorption& a = shown(w);
    EXPECT_EQ(a.windowTitle(), "Absorption");
    EXPECT_FALSE(enabled(a, 3614));  // Sample waits for a reference
    EXPECT_TRUE(enabled(a, 3615));
    type(a, 3617, "40");
    type(a, 3618, "7");
    host.units[0].exposure = 1;
    host.units[2].averaging = 5;
    host.clearCalls();
    boxes.clear();

    click(a, 3615);
    EXPECT_EQ(boxes, std::vector<std::string>{"Information: Remove Sample."});
    EXPECT_EQ(host.absorption(), 1);
    EXPECT_EQ(host.units[0].exposure, 40);
    EXPECT_EQ(host.units[0].averaging, 7);
    EXPECT_EQ(host.units[0].repeat, 1);
    EXPECT_EQ(host.units[2].averaging, 5);  // window 2's own unit is not the one measuring
    EXPECT_EQ(darks(), 2);
    ASSERT_EQ(host.startItems.size(), 1u);
    EXPECT_EQ(host.startItems[0].unit, 1);
    EXPECT_TRUE(sets->AbsorptionWaiting(w));
    EXPECT_FALSE(sets->AbsorptionWaiting(2 - w));
    for (int id : {3615, 3616, 2, 3614}) EXPECT_FALSE(enabled(a, id)) << id;
    a.close();
    EXPECT_TRUE(a.isVisible());  // not while the spectrum is awaited

    deliver(kReference);
    EXPECT_EQ(host.absorption(), 0);
    EXPECT_FALSE(sets->AbsorptionWaiting(w));
    {
      std::lock_guard<std::mutex> g(a.lock());
      EXPECT_EQ(a.m_aRef, kReference);
      EXPECT_EQ(a.m_aRefX, kAxis);
      // Only a reference: all 1.0.
      EXPECT_EQ(a.m_aCorrection, std::vector<double>(3, 1.0));
    }
    for (int id : {3614, 3875, 3616, 2}) EXPECT_TRUE(enabled(a, id)) << id;
    for (int id : {3615, 3617}) EXPECT_FALSE(enabled(a, id)) << id;

    host.units[0].exposure = 9;  // the sample keeps the exposure the unit has
    boxes.clear();
    click(a, 3614);
    EXPECT_EQ(boxes, std::vector<std::string>{"Information: Set Sample."});
    EXPECT_EQ(host.absorption(), 2);
    EXPECT_EQ(host.units[0].exposure, 9);
    deliver(kSample);
    EXPECT_EQ(host.absorption(), 0);
    {
      std::lock_guard<std::mutex> g(a.lock());
      EXPECT_EQ(a.m_aSample, kSample);
      EXPECT_EQ(a.m_aCorrection, kCorrection);
    }
    // The set's own copy follows; the other sets keep theirs.
    EXPECT_EQ(setCopy(w), kCorrection);
    if (w == 0) EXPECT_NE(setCopy(2), kCorrection);
    EXPECT_NE(setCopy(1), kCorrection);
    for (int id : {3615, 3874, 3614, 3617, 3616, 2}) EXPECT_TRUE(enabled(a, id)) << id;

    // Both saved as tables.
    const std::string ref = folder.file("ref" + std::to_string(w) + ".txp");
    const std::string sample = folder.file("sample" + std::to_string(w) + ".txp");
    files.asked.clear();
    files.answer = ref;
    click(a, 3875);
    files.answer = sample;
    click(a, 3874);
    ASSERT_EQ(files.asked.size(), 2u);
    EXPECT_FALSE(files.asked[0].open);
    EXPECT_EQ(files.asked[0].filter, "Reference File ( *.txp )|*.txp|");
    EXPECT_EQ(files.asked[1].filter, "Sample File ( *.txp )|*.txp|");
    EXPECT_EQ(files.asked[1].defaultExtension, "TXP");
    EXPECT_EQ(TempFolder::read(sample),
              "@0\t0.000000\r\n400.000000\t1.000000\r\n500.000000\t2.000000\r\n600.000000\t3.000000\r\n");
    EXPECT_EQ(TempFolder::read(ref), dazu::SpectrumTableText(kAxis, kReference));

    // Read back as "Data File": the browsers start at the saved tables.
    click(a, 3877);
    files.asked.clear();
    files.answer = ref;
    click(a, 3620);
    files.answer = sample;
    click(a, 3622);
    ASSERT_EQ(files.asked.size(), 2u);
    EXPECT_TRUE(files.asked[0].open);
    EXPECT_EQ(files.asked[0].fileName, ref);
    EXPECT_EQ(files.asked[0].filter, "Reference File ( *.txp )|*.txp|");
    EXPECT_EQ(files.asked[1].fileName, sample);
    EXPECT_EQ(a.m_nPending.load(), 3);
    EXPECT_EQ(findControl<QLineEdit>(&a, 3619)->text().toStdString(), ref);
    findControl<QCheckBox>(&a, 3616)->click();
    click(a, 2);
    EXPECT_FALSE(a.isVisible());
    EXPECT_EQ(a.m_nPending.load(), 0);
    {
      std::lock_guard<std::mutex> g(a.lock());
      EXPECT_EQ(a.m_aFileRef, kReference);
      EXPECT_EQ(a.m_aFileX, kAxis);
      EXPECT_EQ(a.m_aCorrection, kCorrection);
    }
    colour::CChromixSettingParam& s = *app.Settings();
    EXPECT_EQ(s.AbsorptionFile, 1);
    EXPECT_EQ(s.AbsorptionRefFile, ref);
    EXPECT_EQ(s.AbsorptionSampleFile, sample);
    EXPECT_EQ(s.AbsorptionExposureTime, 40);
    EXPECT_EQ(s.AbsorptionAveraging, 7);
    EXPECT_EQ(s.AbsorptionState, 1);
    {
      dazu::CDazuData& d = sets->Dialog(w)->data();
      std::lock_guard<std::mutex> g(d.lock());
      EXPECT_EQ(d.m_bUseCorrection, 1);
    }
    // Opened again with "Data File": the tables are read again, the correction the same.
    {
      std::lock_guard<std::mutex> g(a.lock());
      a.m_aFileRef.clear();
      a.m_aFileSample.clear();
      a.m_aCorrection.clear();
    }
    shown(w);
    EXPECT_TRUE(findControl<QRadioButton>(&a, 3877)->isChecked());
    {
      std::lock_guard<std::mutex> g(a.lock());
      EXPECT_EQ(a.m_aCorrection, kCorrection);
    }
    // The measured spectra stay: Save is there, Sample waits for the next reference.
    EXPECT_TRUE(enabled(a, 3874));
    EXPECT_TRUE(enabled(a, 3875));
    EXPECT_FALSE(enabled(a, 3614));
    click(a, 3878);
    click(a, 2);
    s.AbsorptionFile = 0;
  }
  // A set made afterwards starts with the state "Apply to the result" was left in.
  ASSERT_EQ(app.Settings()->AbsorptionState, 1);
  ASSERT_NE(app.CreateUI(APLMOD_MODULE_NUMBER, 0, 0), HWND{});
  ASSERT_EQ(sets->Count(), 4);
  EXPECT_EQ(sets->Dialog(3)->absorption().m_bApply, 1);
  dazu::CDazuData& made = sets->Dialog(3)->data();
  std::lock_guard<std::mutex> g(made.lock());
  EXPECT_EQ(made.m_bUseCorrection, 1);
}

// A start the device refuses: nothing waits, the value read back is 0 again, the Measure
// button is released and the dialog can be closed (it stayed unclosable for good).
TEST_F(Absorption, AFailedStartLeavesTheDialogClosable) {
  keys = openWithWindows(3);
  for (int w : {0, 2}) {
    SCOPED_TRACE(w);
    CIVILAbsorption& a = shown(w);
    host.refuseStarts = true;
    window(keys[0])->measureButtons[2101] = 1;
    click(a, 3615);
    EXPECT_EQ(a.m_nPending.load(), 0);
    EXPECT_FALSE(sets->AbsorptionWaiting(w));
    EXPECT_EQ(host.absorption(), 0);
    EXPECT_EQ(window(keys[0])->measureButtons[2101], 0);
    EXPECT_TRUE(enabled(a, 3615));
    EXPECT_TRUE(enabled(a, 3616));
    EXPECT_FALSE(enabled(a, 3614));  // as before the press
    EXPECT_TRUE(a.closeAllowed());
    a.close();
    EXPECT_FALSE(a.isVisible());
    host.refuseStarts = false;
  }
}

// While the first window measures, a press only tells so.
TEST_F(Absorption, APressWhileTheFirstWindowMeasuresOnlyTellsSo) {
  keys = openWithWindows(3);
  CIVILAbsorption& a = shown(2);
  control(keys[0])->wMeasureState = 1;
  boxes.clear();
  click(a, 3615);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error: Measurement is in progress.\nOperation is canceled."});
  EXPECT_EQ(a.m_nPending.load(), 0);
  EXPECT_TRUE(host.startItems.empty());
  EXPECT_TRUE(a.closeAllowed());
  control(keys[0])->wMeasureState = 0;
  click(a, 2);
}

// The exposure edit left: outside 1 .. AutoGainMaxSec of [Main] in the Detcore.ini beside the
// module's settings file (2000 without the key) it becomes 19.
TEST_F(Absorption, ExposureOutsideTheAutoGainLimitBecomes19) {
  keys = openWithWindows(1);
  CIVILAbsorption& a = shown(0);
  auto* e = findControl<QLineEdit>(&a, 3617);
  auto leave = [&](const char* typed) {
    e->setText(typed);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
    return e->text().toStdString();
  };
  const struct {
    const char* ini;  // the Detcore.ini; null: none
    const char* typed;
    const char* shown;
  } cases[] = {
      {nullptr, "0", "19"},       {nullptr, "1", "1"},         {nullptr, "2000", "2000"},
      {nullptr, "2001", "19"},    {nullptr, "-5", "19"},       {nullptr, "1e12", "19"},
      {nullptr, "", "19"},        {"[Main]\nAutoGainMaxSec=500\n", "500", "500"},
      {"[Main]\nAutoGainMaxSec=500\n", "501", "19"},           {"[Main]\nOther=1\n", "1500", "1500"},
      {"[Main]\nAutoGainMaxSec=5000\n", "4000", "4000"},
  };
  const std::string ini = folder.file("Detcore.ini");
  for (const auto& c : cases) {
    if (c.ini) folder.write("Detcore.ini", c.ini);
    else std::remove(ini.c_str());
    EXPECT_EQ(leave(c.typed), c.shown) << (c.ini ? c.ini : "(none)") << " " << c.typed;
  }
  click(a, 2);
}

// Typed into the exposure or the averaging edit, only digits (main keyboard and numeric pad)
// and the editing and moving keys count; letters, space and signs are ignored.
TEST_F(Absorption, OnlyDigitsAndEditingKeysReachTheNumberEdits) {
  keys = openWithWindows(1);
  CIVILAbsorption& a = shown(0);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    const char* after;  // the edit's text after the key, from "12"
  } cases[] = {
      {Qt::Key_3, Qt::NoModifier, "3", "123"},          {Qt::Key_7, Qt::KeypadModifier, "7", "127"},
      {Qt::Key_A, Qt::NoModifier, "a", "12"},           {Qt::Key_E, Qt::ShiftModifier, "E", "12"},
      {Qt::Key_Space, Qt::NoModifier, " ", "12"},       {Qt::Key_Minus, Qt::NoModifier, "-", "12"},
      {Qt::Key_Period, Qt::NoModifier, ".", "12"},      {Qt::Key_Plus, Qt::KeypadModifier, "+", "12"},
      {Qt::Key_Backspace, Qt::NoModifier, "", "1"},     {Qt::Key_Home, Qt::NoModifier, "", "12"},
      {Qt::Key_V, Qt::ControlModifier, "\x16", "12"},
  };
  for (int id : {3617, 3618}) {
    auto* e = findControl<QLineEdit>(&a, id);
    for (const auto& c : cases) {
      e->setText("12");
      e->setCursorPosition(2);
      QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
      QApplication::sendEvent(e, &press);
      EXPECT_EQ(e->text().toStdString(), c.after) << id << " key " << c.key;
    }
  }
  for (int vk : {8, 9, 12, 13, 16, 31, 33, 47, 48, 57, 96, 105}) EXPECT_TRUE(dazu::AbsorptionKeyPasses(vk)) << vk;
  for (int vk : {0, 7, 10, 14, 15, 32, 58, 65, 95, 106, 109, 110, 189, 190}) EXPECT_FALSE(dazu::AbsorptionKeyPasses(vk)) << vk;
  click(a, 2);
}

// Tables read as "Data File": a reference table longer than the sample's, one without "@0",
// one that is no file, and the correction still has one value per point of the group.
TEST_F(Absorption, DataFileCorrectionsHaveOneValuePerPoint) {
  keys = openWithWindows(1);
  // The window's group has its points once it has measured.
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[0])), 0);
  deliver({1.0, 1.0, 1.0});
  folder.write("ref.txp", dazu::SpectrumTableText(kAxis, kReference));
  folder.write("short.txp", dazu::SpectrumTableText({400, 500}, {1.0, 2.0}));
  folder.write("long.txp", dazu::SpectrumTableText({400, 500, 600, 700}, {8.0, 8.0, 8.0, 8.0}));
  folder.write("noheader.txp", "400.000000\t1.000000\r\n");
  const struct {
    const char* sample;
    const char* reference;
    std::vector<double> correction;
  } cases[] = {
      {"short.txp", "ref.txp", {0.5, 0.0, 1.0}},
      {"long.txp", "ref.txp", {4.0, 0.0, 2.0}},
      {"noheader.txp", "ref.txp", {1.0, 1.0, 1.0}},
      {"missing.txp", "ref.txp", {1.0, 1.0, 1.0}},
      {"", "", {1.0, 1.0, 1.0}},
  };
  colour::CChromixSettingParam& s = *app.Settings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    s.AbsorptionFile = 1;
    s.AbsorptionSampleFile = *c.sample ? folder.file(c.sample) : "";
    s.AbsorptionRefFile = *c.reference ? folder.file(c.reference) : "";
    CIVILAbsorption& a = sets->Dialog(0)->absorption();
    {
      std::lock_guard<std::mutex> g(a.lock());
      a.m_aFileSample.clear();
      a.m_aFileRef.clear();
    }
    shown(0);
    {
      std::lock_guard<std::mutex> g(a.lock());
      EXPECT_EQ(a.m_aCorrection, c.correction);
    }
    EXPECT_EQ(setCopy(0), c.correction);
    click(a, 2);
  }
}

// The dialog of a window that shows a loaded data file never measures and changes neither
// the settings nor the correction the file brought.
TEST_F(Absorption, ALoadedFilesDialogNeverMeasuresNorChangesAnything) {
  keys = openWithWindows(1);
  HWND loaded = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 1);
  ASSERT_NE(loaded, HWND{});
  ASSERT_TRUE(sets->FromFile(1));
  colour::CDazuDataSet members = *sets->DataSet(1);
  members.absorptionFactors = {1.5, 2.5, 3.5};
  members.alternativeSeries = 1;
  ASSERT_TRUE(sets->LoadDataSet(1, members));
  colour::CChromixSettingParam& s = *app.Settings();
  const colour::CChromixSettingParam before = s;
  CIVILAbsorption& a = shown(1);
  EXPECT_FALSE(enabled(a, 3614));
  EXPECT_FALSE(enabled(a, 3615));
  EXPECT_TRUE(findControl<QCheckBox>(&a, 3616)->isChecked());
  a.OnReference();
  a.OnSample();
  EXPECT_TRUE(host.startItems.empty());
  EXPECT_EQ(a.m_nPending.load(), 0);
  type(a, 3617, "77");
  click(a, 3877);
  click(a, 3878);
  click(a, 2);
  EXPECT_EQ(s.AbsorptionExposureTime, before.AbsorptionExposureTime);
  EXPECT_EQ(s.AbsorptionFile, before.AbsorptionFile);
  EXPECT_EQ(s.AbsorptionState, before.AbsorptionState);
  EXPECT_EQ(setCopy(1), members.absorptionFactors);
  std::lock_guard<std::mutex> g(a.lock());
  EXPECT_EQ(a.m_aCorrection, members.absorptionFactors);
}

// "Self-absorption correction" opens the set's dialog modally with the set's index; the
// averaging of the window's first unit is afterwards what it was before (window 0's, which
// the measurement changed).
TEST_F(Absorption, TheSetsButtonOpensItAndRestoresTheAveraging) {
  keys = openWithWindows(1);
  CIVILDlg* d = sets->Dialog(0);
  host.units[0].averaging = 13;
  bool ran = false;
  QTimer::singleShot(0, [&] {
    CIVILAbsorption& a = d->absorption();
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(a.isModal());
    EXPECT_EQ(a.m_nWindow, 0);
    type(a, 3618, "4");
    click(a, 3615);
    EXPECT_EQ(host.units[0].averaging, 4);
    deliver(kReference);
    click(a, 2);
    ran = true;
  });
  findControl<QPushButton>(d, 3605)->click();
  EXPECT_TRUE(ran);
  EXPECT_EQ(host.units[0].averaging, 13);
  EXPECT_EQ(app.Settings()->AbsorptionAveraging, 4);
}

// A run after the correction was measured with "Apply to the result": each frame of the run
// is divided by the correction its set copied from the dialog (0 where it is 0).
struct AbsorptionRun : Absorption {
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Gs610> gs = std::make_shared<gpibsim::Gs610>();
  dazu::InstrumentSettings isettings;
  void SetUp() override {
    bus.attach(2, gs);
    gs->setReadingFunction([](double level, bool) { return 2.0 + 100.0 * level; });
    dazu::bindInstrumentSettings(&isettings);
    Absorption::SetUp();
  }
  void TearDown() override {
    Absorption::TearDown();
    dazu::bindInstrumentSettings(nullptr);
  }
};

TEST_F(AbsorptionRun, ARunDividesItsFramesByTheAppliedCorrection) {
  keys = openWithWindows(1);
  colour::CChromixSettingParam* s = app.Settings();
  s->SourceMeterType = 1;
  s->ResourceName2 = "2";
  s->ColorMeasType = 1;
  CIVILAbsorption& a = shown(0);
  click(a, 3615);
  deliver(kReference);
  click(a, 3614);
  deliver(kSample);
  findControl<QCheckBox>(&a, 3616)->click();
  click(a, 2);
  CIVILDlg* d = sets->Dialog(0);
  dazu::CDazuData& data = d->data();
  data.m_nMode = 0;
  data.m_nSourceMode = 0;
  data.m_nStepMethod = 0;
  data.m_nStartUnit = data.m_nEndUnit = data.m_nStepUnit = 1;
  data.m_dStartInput = 0;
  data.m_dEndInput = 2;
  data.m_dStepInput = 2;
  data.m_dAreaCm2 = 0.04;
  data.m_nInterval = 0;
  data.m_bTimeBehavior = 0;
  d->ShowMembers();
  findControl<QPushButton>(d, 3541)->click();
  ASSERT_TRUE(data.m_bMeasuring);
  {
    std::lock_guard<std::mutex> g(data.lock());
    EXPECT_EQ(data.m_aCorrection, kCorrection);
    EXPECT_EQ(data.m_bUseCorrection, 1);
  }
  const std::vector<std::vector<double>> frames = {{10, 11, 12}, {20, 21, 24}};
  std::thread worker([&] {
    for (int b = 0; b < 2; ++b) EXPECT_EQ(host.frame(1, b, frames[static_cast<size_t>(b)]), 0);
  });
  platform::pumpUntil([&] { return !data.m_bMeasuring; }, 10000);
  worker.join();
  host.end(1);
  drain();
  EXPECT_EQ(data.m_nPoint, 2);
  const int group = control(keys[0])->nGroup;
  for (int b = 0; b < 2; ++b) {
    const double* block = app.DataPool().GetBlockDataPtr(group, b, BLOCKKIND_SAMPLE);
    ASSERT_NE(block, nullptr);
    const std::vector<double>& f = frames[static_cast<size_t>(b)];
    EXPECT_EQ(std::vector<double>(block, block + 3), (std::vector<double>{f[0] / 0.5, 0.0, f[2] / 0.75})) << b;
  }
}

// Pictures of the dialog in English and Japanese (looked at; stored beside the tests).
TEST_F(Absorption, PicturesInBothLanguages) {
  for (bool japanese : {false, true}) {
    colour::CChromixSettingParam s;
    CIVILAbsorption a(s, japanese);
    EXPECT_EQ(a.templateId(), japanese ? 1330 : 1331);
    EXPECT_EQ(a.windowTitle().toStdString(), japanese ? "吸収率補正" : "Absorption");
    a.show();
    a.adjustSize();
    drain();
    const QString name = QStringLiteral("absorption_%1.png").arg(japanese ? "ja" : "en");
    EXPECT_TRUE(a.grab().save(QDir(IMAGE_DIR).filePath(name)));
    a.hide();
  }
}

}  // namespace
}  // namespace orvex::test
