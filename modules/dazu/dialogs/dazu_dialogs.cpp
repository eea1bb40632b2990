/*
 * Registers the functions that a set calls to open its standard LED, stage and setup dialogs. Each
 * runs its dialog modally over the window at the given index and returns 1 on OK, otherwise 0,
 * also when the window or the settings are missing. The helper objects work through window 0,
 * whichever window opened the dialog.
 */
#include "modules/dazu/dialogs/dazu_dialogs.h"

#include <memory>

#include "modules/dazu/dialogs/led_calc.h"
#include "modules/dazu/dialogs/move_stage.h"
#include "modules/dazu/dialogs/pm_setup.h"
#include "modules/dazu/dialogs/source_setup.h"

namespace orvex::dazu {

void BindDazuDialogs(CDazuSets& sets) {
  sets.SetStandardOpener([](CDazuSets& s, int index) -> int {
    CIVILDlg* own = s.Dialog(index);
    colour::CChromixSettingParam* settings = s.app().Settings();
    if (!own || !settings) return 0;
    // The host looks window 0 up through the set when asked instead of keeping a pointer to it. It
    // is declared before the dialog that refers to it, so it is destroyed later.
    auto host = MakeSetStandardHost([&s] { return s.Dialog(0); });
    // CalDialog 0 selects slot 0 and CLEDCalc; any other value, such as 2, selects slot 1 and
    // CLEDCalcNew.
    const size_t slot = settings->CalDialog == 0 ? 0 : 1;
    std::unique_ptr<CStandardLedDlg> dialog;
    if (slot == 0)
      dialog = std::make_unique<CLEDCalc>(*settings, *host, own->japanese(), own);
    else
      dialog = std::make_unique<CLEDCalcNew>(*settings, *host, own->japanese(), own);
    // The set tells the open dialog of every processed spectrum.
    own->standardLedWindows[slot] = dialog->handle();
    const int result = dialog->DoModal();
    // The window is looked up again because it may have gone while the dialog ran. The slot was
    // fixed beforehand, so the entry cleared is the one that was set.
    if (CIVILDlg* still = s.Dialog(index)) still->standardLedWindows[slot] = 0;
    return result == framework::IDC_OK ? 1 : 0;
  });
  sets.SetMoveStageOpener([](CDazuSets& s, int index) -> int {
    CIVILDlg* own = s.Dialog(index);
    colour::CChromixSettingParam* settings = s.app().Settings();
    if (!own || !settings) return 0;
    auto mover = MakeSetStageMover([&s] { return s.Dialog(0); });
    CMoveStage dialog(*settings, *mover, own->japanese(), own);
    return dialog.DoModal() == framework::IDC_OK ? 1 : 0;
  });
  sets.SetSetupOpener([](CDazuSets& s, int index) -> int {
    CIVILDlg* own = s.Dialog(index);
    colour::CChromixSettingParam* settings = s.app().Settings();
    if (!own || !settings) return 0;
    auto instruments = MakeSetSetupInstruments([&s] { return s.Dialog(0); });
    CPMCtrl dialog(*settings, *instruments, SetupWindowState{own->data().m_nMode, own->data().m_nCondition != 0},
                   own->japanese(), own);
    // Its source meter's set-up: "Setup GS610" or "Setup 24XX" over window 0's set.
    auto source = MakeSetSourceHost([&s] { return s.Dialog(0); });
    // The callback holds source by reference, so it may run only during the DoModal below.
    dialog.sourceMeterSetup = [settings, &source, japanese = own->japanese()](QWidget* parent) {
      return RunSourceSetup(*settings, *source, japanese, parent);
    };
    return dialog.DoModal() == framework::IDC_OK ? 1 : 0;
  });
  BindSourceSetup(sets);
}

}  // namespace orvex::dazu
