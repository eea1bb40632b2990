// A set's "setup" button with the dialogs bound as Lumivolt binds them: "SourceMeter Setup"
// opens modally over the window's settings, and OK's choices reach the set's controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "modules/colour/app/colour_fixture.h"
#include "modules/dazu/dialogs/dazu_dialogs.h"
#include "modules/dazu/set/dazu_sets.h"

namespace orvex::test {
namespace {

using framework::findControl;

struct SetupOpener : ColourFixture {
  SetupOpener() : ColourFixture(colour::LumivoltProfile()) {}
  void SetUp() override {
    ColourFixture::SetUp();
    sets = std::make_shared<dazu::CDazuSets>(app);
    app.SetDazuSets(sets);
  }
  void TearDown() override {
    ColourFixture::TearDown();
    app.SetDazuSets(nullptr);
  }
  std::shared_ptr<dazu::CDazuSets> sets;
};

TEST_F(SetupOpener, SetupButtonRunsTheInstrumentAssignment) {
  openWithWindows(1);
  dazu::CIVILDlg* d = sets->Dialog(0);
  ASSERT_NE(d, nullptr);
  // Unbound, the button opens nothing.
  findControl<QPushButton>(d, 3639)->click();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  dazu::BindDazuDialogs(*sets);
  colour::CChromixSettingParam& s = *app.Settings();
  s.CurrentAdd = 0;
  s.CurrentMeasure = 1;
  s.Display1 = 40;
  std::string caption;
  for (bool ok : {false, true}) {
    QTimer::singleShot(0, [&caption, ok] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      caption = modal->windowTitle().toStdString();
      if (auto* c = findControl<QComboBox>(modal, 3650)) c->setCurrentIndex(3);
      findControl<QPushButton>(modal, ok ? 1 : 2)->click();
    });
    findControl<QPushButton>(d, 3639)->click();
    EXPECT_EQ(caption, "Setup Q3301-05");
    // Opening lowered the stored display index to the last item; OK stored the new choice.
    EXPECT_EQ(s.Display1, 20);
    EXPECT_EQ(s.Display2, ok ? 3 : 1);
  }
}

}  // namespace
}  // namespace orvex::test
