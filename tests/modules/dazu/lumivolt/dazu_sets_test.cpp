// The DAZU sets of the colour application in this process: a control dialog and data set
// per measurement window, snapshots and loads of the set's members, and closing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include "modules/colour/app/colour_fixture.h"
#include "modules/dazu/set/dazu_sets.h"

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

}  // namespace
}  // namespace orvex::test
