// The panel and the setup dialog, headless: creation, placement, parameter sets, closing
// and the setup edits' checks; pictures of both windows in both languages.
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "auxdev_fixture.h"
#include "platform/window.h"
#include "plugins/auxdev/dialog_layout.h"
#include "plugins/auxdev/spectrograph_dlg.h"
#include "plugins/auxdev/spectrograph_setup_dlg.h"

namespace orvex::auxdev::test {
namespace {

namespace plat = orvex::platform;

// Handling one event can post others, for example when a window closes, so several passes are
// made.
void pump() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Adds an owner window to the fixture. The application takes its parent as a window handle and not
// as a widget, so the owner is registered with a handler that answers 0 to every message.
class DialogTest : public AuxdevTest {
 protected:
  void SetUp() override {
    AuxdevTest::SetUp();
    owner = std::make_unique<QWidget>();
    ownerWindow = plat::registerWindow(owner.get(), [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  }
  void TearDown() override {
    // Members of this class are destroyed before those of its base, so without the reset the owner
    // would go while the application may still have windows on it. The events left behind are then
    // handled while the owner still exists.
    app.reset();
    pump();
  }
  QWidget* panelWidget() const { return plat::windowWidget(app->panelWindow()); }
  template <typename T>
  T* control(int id) const {
    // Needs an existing panel: panel() is null before an open and after a close, so call it only
    // after CreatePanel has succeeded.
    return findControl<T>(app->panel()->window(), id);
  }
  // Types text into an edit of the setup dialog and moves the focus away.
  std::string leave(CSpectrographSetupDlg* setup, int id, const char* text) {
    auto* edit = findControl<QLineEdit>(setup, id);
    edit->setText(text);
    // Setting the text alone does not run the edit's check, and a headless window cannot be relied
    // on to have the focus. The event is therefore sent directly, and since sendEvent returns
    // after it was handled, the text read next is already the checked one.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &out);
    return edit->text().toStdString();
  }

  std::unique_ptr<QWidget> owner;
  HWND ownerWindow = 0;
};

TEST(Placement, FunctionsOfTheDesktop) {
  const QRect desktop(0, 0, 1920, 1080);
  const QSize window(200, 100);
  struct Case {
    int x, y;
    QPoint at;
  };
  // A coordinate of -1 means no stored place, and the window is centred: (1920 - 200) / 2 = 860
  // and (1080 - 100) / 2 = 490. At x = 1720 the right edge would be 1920, which already counts as
  // off the desktop; 1719 is kept.
  for (Case c : {Case{10, 20, {10, 20}}, Case{-1, 20, {860, 490}}, Case{10, -1, {860, 490}},
                 Case{1720, 0, {860, 490}}, Case{1719, 979, {1719, 979}}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(panelPlacement(desktop, window, c.x, c.y), c.at);
  }
  struct Stored {
    platform::ProfileRect r;
    bool moves;
    QPoint at;
  };
  // A stored rectangle is pushed back on to the desktop by its own size: 5000 becomes 1920 - 200 =
  // 1720, 2000 becomes 1080 - 100 = 980 and -30 becomes 0. With a width of 0 there is no position,
  // and the point is not looked at.
  for (Stored s : {Stored{{5000, 10, 200, 100}, true, {1720, 10}}, Stored{{-30, 2000, 200, 100}, true, {0, 980}},
                   Stored{{100, 100, 0, 100}, false, {}}, Stored{{0, 0, 0, 0}, false, {}}}) {
    SCOPED_TRACE(s.r.left);
    QPoint at;
    EXPECT_EQ(storedPanelPosition(desktop, s.r, at), s.moves);
    if (s.moves) {
      EXPECT_EQ(at, s.at);
    }
  }
  // The whole rectangle has to lie on the desktop. One that fills it exactly passes, while 1800 +
  // 200 = 2000 reaches past 1920.
  EXPECT_TRUE(panelRectSavable(desktop, QRect(0, 0, 1920, 1080)));
  EXPECT_FALSE(panelRectSavable(desktop, QRect(1800, 10, 200, 100)));
  EXPECT_FALSE(panelRectSavable(desktop, QRect(-1, 10, 200, 100)));
}

// A stored wavelength that is not a finite number is no value: the panel shows the default.
TEST_F(DialogTest, APanelWavelengthThatIsNotFiniteShowsTheDefault) {
  make(std::string(kTwoGratings) + "[Parameter]\r\nEmissionWavelen=nan\r\nEmissionSlit=75\r\n");
  app->Open();
  ASSERT_NE(app->CreatePanel(ownerWindow), 0u);
  EXPECT_EQ(control<QLineEdit>(kPanelWavelength)->text().toStdString(), "0.0");
  // Only the unusable value falls back; the slit from the same section is still taken.
  EXPECT_EQ(control<QLineEdit>(kPanelSlit)->text().toStdString(), "75");
  EXPECT_EQ(app->DestroyPanel(), 1);
}

TEST_F(DialogTest, PanelShowsTheCurrentGratingAndItsOwnParameterSet) {
  make(std::string(kTwoGratings) + "[Parameter]\r\nEmissionWavelen=612.5\r\nEmissionSlit=75\r\n");
  EXPECT_EQ(app->CreatePanel(ownerWindow), 0u);  // not open
  app->Open();
  EXPECT_EQ(app->CreatePanel(0), 0u);  // no parent window
  // Flag 0x10 sends the grating alone, which the list must then show as selected.
  send(0x10, 0, 0, 0, 0, 1);
  const HWND panel = app->CreatePanel(ownerWindow);
  ASSERT_NE(panel, 0u);
  ASSERT_TRUE(panelWidget()->isVisible());
  EXPECT_EQ(panelWidget()->windowTitle().toStdString(), "SpectroGraph");
  EXPECT_EQ(app->CreatePanel(ownerWindow), 0u);  // already shown
  auto* list = control<QComboBox>(kPanelGrating);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(1).toStdString(), "2 : 300g/1000nm");
  EXPECT_EQ(list->currentIndex(), 1);
  // The wavelength and slit come from the "Parameter" section and not from the state, which was
  // sent only a grating.
  EXPECT_EQ(control<QLineEdit>(kPanelWavelength)->text().toStdString(), "612.5");
  EXPECT_EQ(control<QLineEdit>(kPanelSlit)->text().toStdString(), "75");
  // Without a stored position the panel is centred, and nothing is saved to "POSITION".
  const QRect r = panelWidget()->frameGeometry();
  // The tolerance covers the half pixels lost in centring and in QRect::center().
  EXPECT_NEAR(r.center().x(), 960, 2);
  EXPECT_NEAR(r.center().y(), 540, 2);
  EXPECT_EQ(app->DestroyPanel(), 1);
  EXPECT_FALSE(plat::isWindow(panel));
  // The rectangle was read before DestroyPanel, as the widget is gone by now. One section receives
  // the left edge, the other the whole rectangle.
  EXPECT_EQ(value("WINDDW POS", "Spectrograph PosX"), std::to_string(r.left()));
  EXPECT_EQ(value("WINDOW", "POSITION"),
            std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.width()) + "," +
                std::to_string(r.height()));
  // The next creation comes back at the saved place.
  ASSERT_NE(app->CreatePanel(ownerWindow), 0u);
  EXPECT_EQ(panelWidget()->frameGeometry().topLeft(), r.topLeft());
}

TEST_F(DialogTest, StoredPositionIsKeptOnTheDesktopAndNotOverwrittenFromOutsideIt) {
  // The two sections disagree on purpose: "POSITION" decides, and is limited using its stored
  // width, 1920 - 200 = 1720, while the -1 in the other section would have centred the panel.
  make(std::string(kTwoGratings) + "[WINDOW]\r\nPOSITION=5000,10,200,100\r\n[WINDDW POS]\r\nSpectrograph PosX=-1\r\n");
  app->Open();
  ASSERT_NE(app->CreatePanel(ownerWindow), 0u);
  EXPECT_EQ(panelWidget()->frameGeometry().topLeft(), QPoint(1720, 10));
  // A panel moved partly off the desktop leaves the stored text as it was.
  panelWidget()->move(1900, 10);
  app->DestroyPanel();
  EXPECT_EQ(value("WINDOW", "POSITION"), "5000,10,200,100");
  // The left edge is saved even when the rectangle is refused, so the two sections can differ
  // afterwards.
  EXPECT_EQ(value("WINDDW POS", "Spectrograph PosX"), "1900");
}

TEST_F(DialogTest, CloseBoxSavesTheSetWithTwoDecimalsAndEscapeDoesNot) {
  make();
  app->Open();
  ASSERT_NE(app->CreatePanel(ownerWindow), 0u);
  char command[] = "Apply(2 : 300g/1000nm,450.5,100)";
  ASSERT_EQ(app->CapabilityHandler(kHandle, PICAP_COMMAND, 0, command, 0, 0), 1);
  // No event loop has to run in between: an accepted command updates an open panel directly.
  EXPECT_EQ(control<QLineEdit>(kPanelWavelength)->text().toStdString(), "450.50");
  EXPECT_EQ(control<QLineEdit>(kPanelSlit)->text().toStdString(), "100");
  EXPECT_EQ(control<QComboBox>(kPanelGrating)->currentIndex(), 1);
  // The handle is kept because the panel can no longer be asked for it once it is closed.
  const HWND first = app->panelWindow();
  panelWidget()->close();
  pump();
  EXPECT_FALSE(plat::isWindow(first));
  // The file gets three decimals where the edit shows two.
  EXPECT_EQ(value("Parameter", "EmissionWavelen"), "450.500");
  EXPECT_EQ(value("Parameter", "EmissionSlit"), "100.000");
  EXPECT_EQ(value("Parameter", "Grating"), "1");
  EXPECT_NE(value("WINDDW POS", "Spectrograph PosX"), "<none>");
  // The set loads back as it was shown.
  send(0x1F, 0, 0, 0, 0, 0);
  char section[] = "";
  EXPECT_EQ(app->CapabilityHandler(kHandle, PICAP_LOADSET, 0, section, 0, 0), 1);
  EXPECT_DOUBLE_EQ(app->state().wavelength, 450.5);
  EXPECT_EQ(app->state().entranceSlit, 100);
  EXPECT_EQ(app->state().grating, 1);

  // A panel closed by its own buttons is made again; Escape closes without the set.
  ASSERT_NE(app->CreatePanel(ownerWindow), 0u);
  // An edited value that must not reach the file, since Escape drops it.
  control<QLineEdit>(kPanelWavelength)->setText("700");
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(panelWidget(), &escape);
  // The key is handled at once, but the window may go only when the pending events run.
  pump();
  EXPECT_FALSE(plat::isWindow(app->panelWindow()));
  EXPECT_EQ(value("Parameter", "EmissionWavelen"), "450.500");
}

TEST_F(DialogTest, PanelApplySendsItsValues) {
  make();
  app->Open();
  ASSERT_NE(app->CreatePanel(ownerWindow), 0u);
  control<QComboBox>(kPanelGrating)->setCurrentIndex(0);
  control<QLineEdit>(kPanelWavelength)->setText("532.25");
  control<QLineEdit>(kPanelSlit)->setText("abc");
  // Gives the state a slit of 40 for Apply to fall back on, as "abc" cannot be read as a number.
  // Flag 0x04 touches no other field.
  send(0x04, 0, 0, 40, 0, 0);
  // click() runs the connected handler before it returns, so the state can be checked straight
  // away.
  control<QPushButton>(kPanelApply)->click();
  EXPECT_EQ(app->state().grating, 0);
  EXPECT_DOUBLE_EQ(app->state().wavelength, 532.25);
  EXPECT_EQ(app->state().entranceSlit, 40);  // not a number: kept
  EXPECT_EQ(control<QLineEdit>(kPanelSlit)->text().toStdString(), "40");
}

TEST_F(DialogTest, CloseSavesBothSetsAndTakesTheWindowsAway) {
  make();
  app->Open();
  ASSERT_NE(app->CreatePanel(ownerWindow), 0u);
  ASSERT_NE(app->OpenSetupDialog(ownerWindow), 0u);
  send(0x1F, 480.0, 1, 60, 0, 0);
  // The command brings the same values into the panel, whose own set Close writes to "Parameter"
  // besides the state's set in "Prev Parameter".
  char command[] = "Apply(1 : 1200g/500nm,480,60)";
  app->CapabilityHandler(kHandle, PICAP_COMMAND, 0, command, 0, 0);
  // Both handles are taken before the dialog is cancelled, so that the old dialog can be checked
  // after the close.
  const HWND panel = app->panelWindow(), setup = app->setupWindow();
  // A setup dialog cancelled just before: its window is on its way out.
  QPointer<QWidget> panelObject = panelWidget(), cancelled = app->setup();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(app->setup(), &escape);
  // The application has already forgotten the cancelled dialog, so this makes a second one while
  // the first may still be waiting to be deleted.
  ASSERT_NE(app->OpenSetupDialog(ownerWindow), 0u);
  QPointer<QWidget> setupObject = app->setup();
  EXPECT_EQ(app->Close(), 0);
  // Nothing of the windows is left for a later event loop: the library may go next.
  EXPECT_TRUE(panelObject.isNull());
  EXPECT_TRUE(cancelled.isNull());
  EXPECT_TRUE(setupObject.isNull());
  EXPECT_FALSE(plat::isWindow(panel));
  EXPECT_FALSE(plat::isWindow(setup));
  EXPECT_EQ(app->panel(), nullptr);
  EXPECT_EQ(app->setup(), nullptr);
  EXPECT_EQ(value("Prev Parameter", "WAVE LENGTH"), "480.00");
  EXPECT_EQ(value("Parameter", "EmissionWavelen"), "480.000");
  // The command array only serves as a buffer here; the status text needs an open application and
  // answers -1 after the close.
  EXPECT_EQ(app->CapabilityHandler(kHandle, PICAP_STATUSTEXT, 0, command, sizeof command, 0), -1);
}

TEST_F(DialogTest, SetupEditsKeepTheLastGoodValue) {
  make();
  app->Open();
  send(0x1F, 450.0, 1, 100, 0, 1);
  const HWND setup = app->OpenSetupDialog(0);  // no parent window: a window of its own
  ASSERT_NE(setup, 0u);
  // A second call returns the handle of the dialog already open, unlike CreatePanel, which answers
  // 0.
  EXPECT_EQ(app->OpenSetupDialog(ownerWindow), setup);
  CSpectrographSetupDlg* dialog = app->setup();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Spectrograph");
  auto* list = findControl<QComboBox>(dialog, kSetupGrating);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->currentText().toStdString(), "2 : 300g/1000nm");
  EXPECT_EQ(dialog->GetSelectedGrating(), 1);
  EXPECT_EQ(findControl<QLineEdit>(dialog, kSetupWavelength)->text().toStdString(), "450.00");
  struct Case {
    int id;
    const char *typed, *shown;
  };
  // Grating 1 is selected: at most 703.1 nm.
  for (Case c : {Case{kSetupWavelength, "abc", "450.00"}, Case{kSetupWavelength, "-5", "450.00"},
                 Case{kSetupWavelength, "600", "600.00"}, Case{kSetupWavelength, "800", "600.00"},
                 Case{kSetupWavelength, "x 703.1", "703.10"}, Case{kSetupWavelength, "1.2.3", "1.20"},
                 Case{kSetupSlit, "2500", "100"}, Case{kSetupSlit, "150", "150"}, Case{kSetupSlit, "-1", "150"},
                 Case{kSetupSlit, "2000", "2000"}, Case{kSetupSlit, "1a", "2000"}}) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(leave(dialog, c.id, c.typed), c.shown);
  }
  // The first grating has no wavelength range: only 0 passes.
  list->setCurrentIndex(0);
  // The value restored is the 1.2 accepted above, now written with the four decimals of the first
  // grating.
  EXPECT_EQ(leave(dialog, kSetupWavelength, "10"), "1.2000");
  EXPECT_EQ(leave(dialog, kSetupWavelength, "0"), "0.0000");
  // Apply sends what the dialog shows.
  findControl<QLineEdit>(dialog, kSetupSlit)->setText("150");
  // The slit was set without a focus change, so Apply has to read the edit itself and not the last
  // checked value.
  findControl<QPushButton>(dialog, kSetupApply)->click();
  EXPECT_EQ(app->state().grating, 0);
  EXPECT_EQ(app->state().wavelength, 0.0);
  EXPECT_EQ(app->state().entranceSlit, 150);

  // Escape: the application forgets the dialog and the window goes.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dialog, &escape);
  // The pointer is cleared at once, before the window itself has gone.
  EXPECT_EQ(app->setup(), nullptr);
  pump();
  EXPECT_FALSE(plat::isWindow(setup));
  EXPECT_NE(app->OpenSetupDialog(ownerWindow), 0u);
}

TEST_F(DialogTest, SetupShowsTheWavelengthInTheFormatOfItsGrating) {
  make("[Installed Grating]\r\na\r\nb\r\nc\r\nd\r\n");
  app->Open();
  struct Case {
    int grating;
    const char* shown;
    const char* selected;
  };
  // The grating sets both the decimals and the padding: 12.3456 is shown with four decimals for
  // grating 0, two for 1 and 2, and one for 3. The leading spaces belong to the text shown on
  // opening; after an edit the test above sees none. Number 9 is not installed: it uses the format
  // of grating 0, and the list shows the second entry.
  for (Case c : {Case{0, "  12.3456", "1 : a"}, Case{1, " 12.35", "2 : b"}, Case{2, "  12.35", "3 : c"},
                 Case{3, "   12.3", "4 : d"}, Case{9, "  12.3456", "2 : b"}}) {
    SCOPED_TRACE(c.grating);
    send(0x11, 12.3456, 0, 0, 0, c.grating);
    app->OpenSetupDialog(ownerWindow);
    EXPECT_EQ(findControl<QLineEdit>(app->setup(), kSetupWavelength)->text().toStdString(), c.shown);
    EXPECT_EQ(findControl<QComboBox>(app->setup(), kSetupGrating)->currentText().toStdString(), c.selected);
    // Without this close the next OpenSetupDialog would return the same dialog, still showing the
    // previous row.
    app->CloseSetupDialog();
  }
}

// Pictures of both windows in both languages (ORVEX_SHOT_DIR names the folder).
TEST_F(DialogTest, WindowsRenderInBothLanguages) {
  for (const char* language : {"ENGLISH", "JAPANESE"}) {
    SCOPED_TRACE(language);
    // Written before make(), as the language is asked for directly after it.
    dir.write("FactoryDefault/Auxdev.ini", std::string("[Main]\r\nLanguage=") + language + "\r\n");
    make(std::string(kTwoGratings) + "[Parameter]\r\nEmissionWavelen=500.0\r\nEmissionSlit=100\r\n");
    EXPECT_EQ(app->language() == platform::Language::Japanese, std::string(language) == "JAPANESE");
    app->Open();
    // 0x15 is 0x10 + 0x04 + 0x01: the grating, the entrance slit and the wavelength.
    send(0x15, 500.0, 0, 100, 0, 1);
    ASSERT_NE(app->CreatePanel(ownerWindow), 0u);
    ASSERT_NE(app->OpenSetupDialog(ownerWindow), 0u);
    pump();
    const QPixmap panel = panelWidget()->grab(), setup = app->setup()->grab();
    EXPECT_GT(panel.width(), 100);
    EXPECT_GT(setup.width(), 100);
    // Saving is optional; the test passes on the sizes alone when the variable is not set.
    if (const char* shots = std::getenv("ORVEX_SHOT_DIR")) {
      panel.save(QString("%1/auxdev_panel_%2.png").arg(shots, QString(language).toLower()));
      setup.save(QString("%1/auxdev_setup_%2.png").arg(shots, QString(language).toLower()));
    }
    // Takes both windows away before make() replaces the application in the next round.
    app->Close();
  }
}

}  // namespace
}  // namespace orvex::auxdev::test
