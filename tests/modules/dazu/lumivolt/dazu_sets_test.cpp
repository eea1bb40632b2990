// The DAZU sets of the colour application in this process: a control dialog and data set
// per measurement window, snapshots and loads of the set's members, and closing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include "modules/colour/app/colour_fixture.h"
#include "modules/colour/common/colour_file.h"
#include "modules/colour/common/dazu_fake.h"
#include "modules/dazu/set/dazu_sets.h"
#include <atomic>
#include <thread>
#include <unistd.h>
#include <QPushButton>
#include "platform/dialogs/file_dialog.h"

namespace orvex::test {
namespace {

using dazu::CDazuSets;
using dazu::CIVILDlg;

struct DazuSets : ColourFixture {
  DazuSets() : ColourFixture(colour::LumivoltProfile()) {}
  void SetUp() override {
    ColourFixture::SetUp();
    sets = std::make_shared<CDazuSets>(app);
    app.SetDazuSets(sets);
  }
  void TearDown() override {
    ColourFixture::TearDown();
    app.SetDazuSets(nullptr);
  }
  std::shared_ptr<CDazuSets> sets;
};

TEST_F(DazuSets, OneDialogPerWindowAndItsMembers) {
  auto keys = openWithWindows(2);
  ASSERT_EQ(keys.size(), 2u);
  ASSERT_EQ(sets->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    CIVILDlg* d = sets->Dialog(i);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->data().m_nIndex, i);
    EXPECT_EQ(d->windowTitle().left(22), "SourceMeter Control / ");
    EXPECT_EQ(d->data().m_bInitPending, 0);
  }
  EXPECT_EQ(sets->Dialog(2), nullptr);
  EXPECT_EQ(sets->DataSet(2), nullptr);
  EXPECT_EQ(sets->Mode(5), 0);
  // The members as the file takes them, and back into the controls.
  CIVILDlg* d = sets->Dialog(1);
  d->data().m_dAreaCm2 = 0.25;
  d->data().S(colour::kSeriesLuminance) = {1, 2, 3};
  const colour::CDazuDataSet* s = sets->DataSet(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->deviceArea, 0.25);
  EXPECT_EQ(s->series[colour::kSeriesLuminance].size(), 3u);
  colour::CDazuDataSet loaded = *s;
  loaded.deviceArea = 2.5;
  loaded.temperature = "40C";
  ASSERT_TRUE(sets->LoadDataSet(0, loaded));
  EXPECT_EQ(sets->Dialog(0)->data().m_dAreaCm2, 2.5);
  EXPECT_EQ(framework::findControl<QLineEdit>(sets->Dialog(0), 3557)->text(), "40C");
  EXPECT_FALSE(sets->LoadDataSet(4, loaded));

  // The dialog as it is drawn.
  QImage image(d->size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  d->render(&image);
  image.save(QString::fromStdString(folder.file("dialog.png")));
  if (const char* keep = std::getenv("DAZU_DIALOG_PNG")) image.save(keep);
  EXPECT_GT(image.width(), 200);
}

// A measurement's end saves the set on the device's thread while the user-interface thread
// may be waiting for it: the save reads no control there, writes no member and needs nothing
// of that thread; the controls reach the members and the settings at that thread's store.
TEST_F(DazuSets, ASaveFromAWorkerReadsNoControl) {
  auto keys = openWithWindows(1);
  app.SetFileCodec(std::make_shared<colour::file::CLumivoltFileCodec>(
      sets.get(), app.Settings(), [this](int g) { return app.DazuSetOfGroup(g); }));
  CIVILDlg* d = sets->Dialog(0);
  ASSERT_NE(d, nullptr);
  d->data().m_dAreaCm2 = 0.04;
  d->ShowMembers();
  framework::findControl<QLineEdit>(d, 3528)->setText("0.5");
  const std::string path = folder.file("worker.OLE");
  const int group = control(keys[0])->nGroup;
  std::atomic<bool> done{false};
  int saved = -1;
  std::thread worker([&] {
    saved = app.SaveModuleFile(path.c_str(), group, 0);
    done = true;
  });
  // This thread answers nothing meanwhile (a hang bound, not a timing).
  for (int i = 0; i < 20000 && !done; ++i) usleep(1000);
  ASSERT_TRUE(done.load());
  worker.join();
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(d->data().m_dAreaCm2, 0.04);
  drain();
  EXPECT_EQ(d->data().m_dAreaCm2, 0.04);  // nothing written behind the save either
  sets->StoreControlsToSettings(0);
  EXPECT_EQ(d->data().m_dAreaCm2, 0.5);
  EXPECT_EQ(app.Settings()->DeviceArea, 0.5);
}

TEST_F(DazuSets, AMeasuringSetIsNotClosed) {
  auto keys = openWithWindows(1);
  CIVILDlg* d = sets->Dialog(0);
  ASSERT_NE(d, nullptr);
  d->data().m_bMeasuring = 1;
  d->close();
  drain();
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->RequestClose());
  EXPECT_EQ(d->data().m_bClosed, 0);
  d->data().m_bMeasuring = 0;
  d->close();
  EXPECT_FALSE(d->isVisible());
  // The window's close takes the set: its index answers nothing afterwards.
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, keys[0], nullptr), 1);
  EXPECT_EQ(sets->Dialog(0), nullptr);
  EXPECT_EQ(sets->DataSet(0), nullptr);
  EXPECT_FALSE(sets->IsMeasuring(0));
}


// A set that does not measure takes the re-evaluated points (cursor-1 values, areas and
// their light distributions) and builds its displayed curves again; a measuring set and an
// index outside the sets take nothing.
TEST_F(DazuSets, ReevaluationTakesThePointsUnlessMeasuring) {
  openWithWindows(1);
  CIVILDlg* d = sets->Dialog(0);
  ASSERT_NE(d, nullptr);
  dazu::CDazuData& data = d->data();
  data.S(colour::kSeriesAngle) = {-10.0, 0.0, 10.0};
  data.m_dStartInput = -10.0;  // a scan from a negative angle shows the curves as measured
  const std::vector<colour::CDazuPointAnalysis> points = {{0, 5.0, 50.0}, {1, 10.0, 100.0}, {2, 20.0, 200.0}};
  ASSERT_TRUE(sets->Reevaluate(0, points));
  {
    std::lock_guard<std::mutex> g(data.lock());
    EXPECT_EQ(data.X(dazu::kCurs1Value), (std::vector<double>{5.0, 10.0, 20.0}));
    EXPECT_EQ(data.X(dazu::kAreaValue), (std::vector<double>{50.0, 100.0, 200.0}));
    // Normalised to the point at 0 degrees.
    ASSERT_EQ(data.X(dazu::kDistCurs1).size(), 3u);
    EXPECT_DOUBLE_EQ(data.X(dazu::kDistCurs1)[1], 1.0);
    EXPECT_DOUBLE_EQ(data.X(dazu::kDistArea)[1], 1.0);
    EXPECT_EQ(data.X(dazu::kDistCurs1Disp), data.X(dazu::kDistCurs1));
    EXPECT_EQ(data.X(dazu::kDistAreaDisp), data.X(dazu::kDistArea));
  }
  data.m_bMeasuring = 1;
  EXPECT_FALSE(sets->Reevaluate(0, {{0, -1.0, -1.0}}));
  data.m_bMeasuring = 0;
  EXPECT_FALSE(sets->Reevaluate(3, points));
  std::lock_guard<std::mutex> g(data.lock());
  EXPECT_EQ(data.X(dazu::kCurs1Value)[0], 5.0);
}

TEST(DazuDialogs, MeasureConditionRemainTimeAndStageMoving) {
  qtApp();
  colour::CChromixSettingParam s;
  s.Title = "Old";
  s.Date = "2026/12/01";
  {
    dazu::CHeadMeasDlg cancel(s, false);
    cancel.show();
    framework::findControl<QLineEdit>(&cancel, 3813)->setText("Changed");
    cancel.OnCancel();
    EXPECT_EQ(s.Title, "Old");
  }
  dazu::CHeadMeasDlg dlg(s, false);
  int refreshed = -1;
  dlg.index = 3;
  dlg.refresh = [&](int i) { refreshed = i; };
  dlg.show();
  EXPECT_EQ(framework::findControl<QLabel>(&dlg, 3801)->text(), "2026/12/01");  // shown, not edited
  EXPECT_EQ(dlg.GetDlgItem(3842), nullptr);  // the English layout has no printed date
  framework::findControl<QLineEdit>(&dlg, 3813)->setText("");
  framework::findControl<QLineEdit>(&dlg, 3797)->setText("LED-1");
  dlg.OnOK();
  EXPECT_EQ(s.Title, "");
  EXPECT_EQ(s.ProductName, "LED-1");
  EXPECT_EQ(dlg.saved[1], "LED-1");
  EXPECT_EQ(refreshed, 3);
  dazu::CHeadMeasDlg japanese(s, true);
  EXPECT_NE(japanese.GetDlgItem(3842), nullptr);
  EXPECT_EQ(japanese.templateId(), 1358);
  EXPECT_EQ(dlg.templateId(), 10028);

  dazu::CRemainDlg remain(false);
  remain.CreateCentered();
  const int values[] = {50, 40, 60}, ranges[] = {50, 50, 60};
  for (int k = 0; k < 3; ++k) {
    remain.UpdateProgress("", "The remaining time: 1", values[k]);
    EXPECT_EQ(remain.bar()->maximum(), ranges[k]);
    EXPECT_EQ(remain.bar()->value(), values[k]);
  }
  remain.UpdateProgress("", "", 10);
  EXPECT_FALSE(remain.bar()->isVisible());
}

TEST_F(DazuSets, StageMovingAndRemainWindowsOfADialog) {
  openWithWindows(1);
  CIVILDlg* d = sets->Dialog(0);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->ShowMovingDialog());
  ASSERT_NE(d->movingDlg(), nullptr);
  EXPECT_EQ(d->movingDlg()->message(), "The rotating stage is moving. Do not open the lid of the dark box.");
  EXPECT_EQ(d->movingDlg()->windowTitle(), "Warning");
  EXPECT_TRUE(d->CloseMovingDialog());
  EXPECT_FALSE(d->CloseMovingDialog());
  EXPECT_TRUE(d->ShowRemainDialog());
  EXPECT_TRUE(d->remainDlg()->isVisible());
  EXPECT_TRUE(d->CloseRemainDialog());
  EXPECT_FALSE(d->CloseRemainDialog());
  // Units of the reading items by the measuring condition.
  QLabel label;
  d->data().m_nCondition = 1;
  d->SetUnitLabel(3, &label);
  EXPECT_EQ(label.text(), "W/sr");
  d->SetUnitLabel(99, &label);
  EXPECT_EQ(label.text(), "W/sr");
  d->SetUnitLabel(3, nullptr);
  QComboBox combo;
  d->FillUnitCombo(&combo, 1);
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(2), "V");
  EXPECT_EQ(combo.currentIndex(), 0);
}


// A measured window with its set saved as ".OLE" and opened again in a window of its own:
// the new set holds the members and series member for member.
TEST_F(DazuSets, OleFileReopensTheSetMemberForMember) {
  auto keys = openWithWindows(1);
  app.SetFileCodec(std::make_shared<colour::file::CLumivoltFileCodec>(
      sets.get(), app.Settings(), [this](int g) { return app.DazuSetOfGroup(g); }));
  app.Settings()->ColorMeasType = 1;
  colour::CChromixControl* c = control(keys[0]);
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[0])), 0);
  std::thread worker([&] {
    for (int b = 0; b < 3; ++b) {
      std::vector<double> v(static_cast<size_t>(host.units[0].points));
      for (size_t i = 0; i < v.size(); ++i) v[i] = 10.0 * (b + 1) + static_cast<double>(i);
      EXPECT_EQ(host.frame(1, b, v), 0);
    }
    EXPECT_EQ(host.data(DEVDATA_END, 1, 3, nullptr), 0);
  });
  worker.join();
  drain();
  CIVILDlg* d = sets->Dialog(0);
  ASSERT_NE(d, nullptr);
  {
    dazu::CDazuData& data = d->data();
    std::lock_guard<std::mutex> g(data.lock());
    data.m_nMode = 0;
    data.m_nSourceMode = 1;
    data.m_nStepMethod = 1;
    data.m_dAreaCm2 = 0.04;
    data.m_dStartInput = 1;
    data.m_dEndInput = 3;
    data.m_nSweepPoints = 3;
    data.m_sTemperature = "25C";
    for (int i = 0; i < 3; ++i) {
      dazu::CDazuData::Put(data.S(colour::kSeriesVoltage), i, 1.0 + i);
      dazu::CDazuData::Put(data.S(colour::kSeriesCurrent), i, 0.5 * (i + 1));
      dazu::CDazuData::Put(data.S(colour::kSeriesLuminance), i, 100.0 * (i + 1));
      dazu::CDazuData::Put(data.S(colour::kSeriesEqe), i, 1.5 + i);
    }
    data.m_nPoint = 3;
  }
  // The members as the controls show them (a save reads the controls back first).
  d->ShowMembers();
  const std::string path = folder.file("run.OLE");
  // The data file written whole is a saved file, also while the set has no result view
  // (the displayed-data text then holds its header alone, the full results beside it).
  EXPECT_EQ(event(1025, const_cast<char*>(path.c_str()), c->nGroup), 0) << messages;
  ASSERT_GT(TempFolder::read(path).size(), 100u);
  EXPECT_FALSE(TempFolder::read(folder.file("runDispMesData.txt")).empty());
  EXPECT_FALSE(TempFolder::read(folder.file("runAllMesData.txt")).empty());
  const colour::CDazuDataSet saved = *sets->DataSet(0);

  HWND loadKey = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 1);
  ASSERT_NE(loadKey, HWND{});
  ASSERT_EQ(sets->Count(), 2);
  EXPECT_TRUE(sets->FromFile(1));
  ASSERT_EQ(event(1026, const_cast<char*>(path.c_str()), control(loadKey)->nGroup), 0) << messages;
  const colour::CDazuDataSet* back = sets->DataSet(1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->series[colour::kSeriesVoltage], saved.series[colour::kSeriesVoltage]);
  EXPECT_EQ(back->series[colour::kSeriesCurrent], saved.series[colour::kSeriesCurrent]);
  EXPECT_EQ(back->series[colour::kSeriesLuminance], saved.series[colour::kSeriesLuminance]);
  EXPECT_EQ(back->series[colour::kSeriesEqe], saved.series[colour::kSeriesEqe]);
  EXPECT_EQ(back->measuredPoints, 3);
  EXPECT_EQ(back->voltageSource, 1);
  EXPECT_EQ(back->logSpacing, 1);
  EXPECT_EQ(back->deviceArea, 0.04);
  EXPECT_EQ(back->temperature, "25C");
  EXPECT_EQ(back->measuring, 0);
  EXPECT_EQ(sets->Dialog(1)->data().m_bFromFile, 1);
  app.Module()->ClearStatus();
}


// A loaded file's dialog keeps what the file holds: its condition (a flux scan opened with
// ModelNo 2, whose own scans take the intensity condition), its step method, time behaviour
// and pattern switch, and its levels, whatever the settings remember for the mode.
TEST_F(DazuSets, ALoadedSetKeepsItsConditionMethodSwitchesAndLevels) {
  auto keys = openWithWindows(1);
  colour::CChromixSettingParam& s = *app.Settings();
  s.ModelNo = 2;
  s.Condition = 0;
  s.StepMethod = {0, 0};
  HWND loadKey = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 1);
  ASSERT_NE(loadKey, HWND{});
  ASSERT_TRUE(sets->FromFile(1));
  const struct {
    int mode, logSpacing, timeBehaviour, patternFile;
  } cases[] = {{2, 0, 0, 0}, {0, 1, 1, 1}, {0, 0, 1, 0}};
  for (const auto& c : cases) {
    colour::CDazuDataSet set = MakeSweep(c.mode);
    set.luminousIntensity = 0;
    set.logSpacing = c.logSpacing;
    set.timeBehaviour = c.timeBehaviour;
    set.patternFile = c.patternFile;
    messages.clear();
    ASSERT_TRUE(sets->LoadDataSet(1, set));
    const colour::CDazuDataSet* back = sets->DataSet(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->luminousIntensity, 0) << c.mode;
    EXPECT_EQ(back->logSpacing, c.logSpacing) << c.mode;
    EXPECT_EQ(back->timeBehaviour, c.timeBehaviour) << c.mode;
    EXPECT_EQ(back->patternFile, c.patternFile) << c.mode;
    EXPECT_EQ(back->monitorLevel, set.monitorLevel);
    EXPECT_EQ(back->startLevel, set.startLevel);
    EXPECT_EQ(back->stopLevel, set.stopLevel);
    EXPECT_EQ(back->stepLevel, set.stepLevel);
    if (c.mode != 2) {  // an angular scan's levels are in degrees, its unit lists the degree alone
      EXPECT_EQ(back->startUnit, set.startUnit);
      EXPECT_EQ(back->stopUnit, set.stopUnit);
    }
    EXPECT_EQ(messages.find("Can't select Luminous Flux."), std::string::npos) << messages;
  }
  // The user's settings are not changed by what a file holds.
  EXPECT_EQ(s.Condition, 0);
  // A measuring window's set given a data set keeps the set's levels too.
  colour::CDazuDataSet set = MakeSweep(0);
  set.voltageSource = 1 - s.DAZUSource[0];
  ASSERT_TRUE(sets->LoadDataSet(0, set));
  EXPECT_EQ(sets->DataSet(0)->monitorLevel, set.monitorLevel);
  EXPECT_EQ(sets->DataSet(0)->stopLevel, set.stopLevel);
  EXPECT_EQ(sets->DataSet(0)->stepLevel, set.stepLevel);
  app.Module()->ClearStatus();
}

TEST_F(DazuSets, FilesAndCoefficientEditsOfADialog) {
  // The correction table is read from the working directory when a measuring set is made.
  folder.write("CorrectCoeff.txt", "0\t1\n45\t0.5\n");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  auto keys = openWithWindows(1);
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(app.m_aCorrectAngles, (std::vector<double>{0, 45}));
  EXPECT_EQ(app.m_aCorrectCoeffs, (std::vector<double>{1, 0.5}));
  CIVILDlg* d = sets->Dialog(0);
  ASSERT_NE(d, nullptr);
  // TextSelect reads the chosen level list; a cancelled dialog keeps it.
  const std::string list = folder.write("levels.ini", "[Log]\nNum=4\nList=1,2\n");
  std::optional<std::string> answer = list;
  platform::setFileDialogHandler([&](const platform::FileDialogRequest& r) {
    EXPECT_EQ(r.filter, "Log Setting File ( *.ini )|*.ini|");
    return answer;
  });
  framework::findControl<QPushButton>(d, 3873)->click();
  EXPECT_EQ(d->data().m_aLevelList, (std::vector<double>{1, 2, 1, 2}));
  answer.reset();
  framework::findControl<QPushButton>(d, 3873)->click();
  EXPECT_EQ(d->data().m_aLevelList.size(), 4u);
  platform::setFileDialogHandler({});
  // A pattern file of the set's path.
  folder.write("p.tpf", "[TimeCount]\nNum=1\nLoop=2\n[TimeMeasure0]\nMeasureNum=3\n");
  framework::findControl<QLineEdit>(d, 3582)->setText(QString::fromStdString(folder.file("p.tpf")));
  d->ReadMembers();
  EXPECT_EQ(d->data().ReadTimePattern(), 1);
  EXPECT_EQ(d->data().m_pattern.PlannedPoints(), 7);
  // The EQE coefficient edit recomputes every point and tells the window.
  {
    dazu::CDazuData& data = d->data();
    std::lock_guard<std::mutex> g(data.lock());
    data.m_nMode = 0;
    data.m_nPoint = 2;
    data.S(colour::kSeriesEqe) = {9, 9};
  }
  const int before = window(keys[0])->dazuUpdates;
  framework::findControl<QLineEdit>(d, 3862)->setText("0.5");
  d->OnKillfocusEqeCoef();
  EXPECT_EQ(d->data().m_dEqeCoef, 0.5);
  EXPECT_EQ(d->data().S(colour::kSeriesEqe), (std::vector<double>{0, 0}));  // no spectra, no current: 0
  EXPECT_EQ(window(keys[0])->dazuUpdates, before + 1);
  d->data().m_bClosed = 1;
  d->OnKillfocusEqeCoef();
  EXPECT_EQ(window(keys[0])->dazuUpdates, before + 1);
}

}  // namespace
}  // namespace orvex::test

namespace orvex::test {
namespace {

// A window whose colour view analyses points 2 to 5 at 50 percent (or has no such view).
class AnalysedWindow : public TestColourWindow {
 public:
  using TestColourWindow::TestColourWindow;
  bool AnalysisRange(int* index1, int* index2, double* percent) override {
    if (!hasView) return false;
    *index1 = 2;
    *index2 = 5;
    *percent = 50.0;
    return true;
  }
  std::atomic<bool> hasView{true};
};

struct DazuSetsAnalysed : DazuSets {
  void SetUp() override {
    DazuSets::SetUp();
    app.SetWindowFactory([this](colour::CChromixApp& a, colour::CChromixControl&, int) {
      auto w = std::make_unique<AnalysedWindow>(a, nullptr);
      windows.push_back(w.get());
      analysed = w.get();
      return std::unique_ptr<colour::CColourWindow>(std::move(w));
    });
  }
  AnalysedWindow* analysed = nullptr;
};

TEST_F(DazuSetsAnalysed, CursorValuesOfEachPointAreThoseOfItsOwnFrame) {
  auto keys = openWithWindows(1);
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[0])), 0);
  std::thread worker([&] {
    for (int b = 0; b < 3; ++b) {
      std::vector<double> v(static_cast<size_t>(host.units[0].points));
      for (size_t i = 0; i < v.size(); ++i) v[i] = 10.0 * (b + 1) + static_cast<double>(i);
      EXPECT_EQ(host.frame(1, b, v), 0);
    }
    EXPECT_EQ(host.data(DEVDATA_END, 1, 3, nullptr), 0);
  });
  worker.join();
  drain();
  CIVILDlg* d = sets->Dialog(0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(analysed, nullptr);
  dazu::CDazuData& data = d->data();
  std::lock_guard<std::mutex> g(data.lock());
  data.m_nMode = 2;
  for (int i = 0; i < 3; ++i) dazu::CDazuData::Put(data.S(colour::kSeriesAngle), i, 10.0 * i);
  for (int i = 0; i < 3; ++i) {
    std::span<const double> x, s;
    ASSERT_TRUE(data.frames()->Borrow(i, x, s));
    ASSERT_GT(s.size(), 5u);
    EXPECT_DOUBLE_EQ(s[2], 10.0 * (i + 1) + 2);  // each frame its own spectrum
    data.UpdatePointValues(i);
    ASSERT_GT(data.X(dazu::kCurs1Value).size(), static_cast<size_t>(i));
    EXPECT_DOUBLE_EQ(data.X(dazu::kCurs1Value)[static_cast<size_t>(i)], s[2]) << i;
    EXPECT_DOUBLE_EQ(data.X(dazu::kAreaValue)[static_cast<size_t>(i)], s[2] + s[3] + s[4] + s[5]) << i;
  }
  // Without the view nothing is taken.
  analysed->hasView = false;
  dazu::CDazuData::Put(data.X(dazu::kCurs1Value), 1, -7.0);
  data.UpdatePointValues(1);
  EXPECT_EQ(data.X(dazu::kCurs1Value)[1], -7.0);
  app.Module()->ClearStatus();
}

}  // namespace
}  // namespace orvex::test
