// "Move stage" (template 1333/1334): jogs window 0's rotation stage to two stored angles,
// AngleLeft ("<--" or the Left key) and AngleRight ("-->" or the Right key). While the
// stage turns, the buttons, OK and the window's Close are greyed and the set's
// stage-moving window is shown; a stage that ends elsewhere gives the stage-failure box.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/dialogs/dialog_kit.h"
#include "modules/colour/app/settings.h"

namespace orvex::dazu {

class CIVILDlg;

// What the dialog moves: window 0's stage and its moving window.
class IStageMover {
 public:
  virtual ~IStageMover() = default;
  virtual void ShowMoving() = 0;
  virtual void HideMoving() = 0;
  // MoveAbsolute, then GetPosition into position; false when there is no stage to move.
  virtual bool Move(double degrees, double* position) = 0;
};

// The mover over a set's dialog (found anew on each call): the move runs on the set's
// worker under its instrument lock while the interface waits.
std::unique_ptr<IStageMover> MakeSetStageMover(std::function<CIVILDlg*()> window0);

class CMoveStage : public framework::CSovDialog {
 public:
  CMoveStage(colour::CChromixSettingParam& settings, IStageMover& mover, bool japanese, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  // "<--" (3626, the left angle) or "-->" (3625, the right angle).
  void MoveTo(int button);
  double left = 0.0, right = 80.0;
  bool moving() const { return moving_; }
  // The stage-failure box (the desktop's unless replaced).
  std::function<void(const std::string& text, const std::string& caption)> box;

 protected:
  void DoDataExchange(bool save) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  colour::CChromixSettingParam& settings_;
  IStageMover& mover_;
  bool japanese_;
  bool moving_ = false;
};

}  // namespace orvex::dazu
