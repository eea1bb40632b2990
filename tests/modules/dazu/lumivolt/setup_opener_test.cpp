// A set's "setup" button with the dialogs bound as Lumivolt binds them: "SourceMeter Setup"
// opens modally over the window's settings, its source meter's "setup" opens that meter's
// set-up over it, and OK's choices stay.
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
  s.SourceMeterType = 0;
  std::string caption, sourceCaption;
  for (bool ok : {false, true}) {
    QTimer::singleShot(0, [&caption, &sourceCaption, ok] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      caption = modal->windowTitle().toStdString();
      // Its source meter's "setup" opens the 24XX's set-up over it.
      QTimer::singleShot(0, [&sourceCaption] {
        QWidget* source = QApplication::activeModalWidget();
        if (!source) return;
        sourceCaption = source->windowTitle().toStdString();
        findControl<QPushButton>(source, 2)->click();
      });
      findControl<QPushButton>(modal, 3665)->click();
      if (auto* c = findControl<QComboBox>(modal, 3650)) c->setCurrentIndex(3);
      findControl<QPushButton>(modal, ok ? 1 : 2)->click();
    });
    findControl<QPushButton>(d, 3639)->click();
    EXPECT_EQ(caption, "Setup Q3301-05");
    EXPECT_EQ(sourceCaption, "Setup 24XX");
    // Opening lowered the stored display index to the last item; OK stored the new choice.
    EXPECT_EQ(s.Display1, 20);
    EXPECT_EQ(s.Display2, ok ? 3 : 1);
  }
}

}  // namespace
}  // namespace orvex::test
