/*
 * Turns the stage to one of two typed angles and checks where it ended. A click or an arrow key
 * leads to MoveTo, which reads the edits, shows the moving window, has IStageMover::Move drive the
 * stage and compares the returned position with the wanted one. moving_ is set for that whole time
 * and makes MoveTo, OnOK, reject and closeEvent refuse to act. Typed angles serve a move at once
 * but reach the settings only through OnOK.
 */
#include "modules/dazu/dialogs/move_stage.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <mutex>

#include "instrument_settings.h"
#include "modules/dazu/set/civil_dlg.h"
#include "platform/dialogs/message_box.h"

namespace orvex::dazu {

namespace {

constexpr int kRight = 3625, kLeft = 3626, kRightAngle = 3624, kLeftAngle = 3627;

class SetStageMover : public IStageMover {
 public:
  explicit SetStageMover(std::function<CIVILDlg*()> window0) : window0_(std::move(window0)) {}
  void ShowMoving() override {
    if (CIVILDlg* d = window0_()) d->ShowMovingDialog();
  }
  void HideMoving() override {
    if (CIVILDlg* d = window0_()) d->CloseMovingDialog();
  }
  bool Move(double degrees, double* position) override {
    CIVILDlg* d = window0_();
    if (!d) return false;
    CDazuInstruments& inst = d->instruments();
    double at = degrees;
    // The worker writes at by reference, so JoinWorker must stay ahead of the read of at and of
    // the return that ends its life. The calling thread must not hold instrumentLock here, or the
    // worker would wait for it for ever.
    const bool started = inst.StartWorker([&inst, degrees, &at] {
      std::lock_guard<std::recursive_mutex> hold(inst.instrumentLock());
      inst.stage().MoveAbsolute(degrees);
      at = inst.stage().GetPosition();
    });
    if (!started) return false;
    inst.JoinWorker();
    *position = at;
    return true;
  }

 private:
  std::function<CIVILDlg*()> window0_;
};

QString Text(bool japanese, const char* ja, const char* en) { return QString::fromUtf8(japanese ? ja : en); }

}  // namespace

std::unique_ptr<IStageMover> MakeSetStageMover(std::function<CIVILDlg*()> window0) {
  return std::make_unique<SetStageMover>(std::move(window0));
}

CMoveStage::CMoveStage(colour::CChromixSettingParam& settings, IStageMover& mover, bool japanese, QWidget* parent)
    : CSovDialog(japanese ? 1333 : 1334, parent), settings_(settings), mover_(mover), japanese_(japanese) {
  setWindowTitle(Text(japanese, "ステージ移動", "Move stage"));
  auto* grid = new QGridLayout(this);
  const QString degree = Text(japanese, "度", "degree");
  grid->addWidget(button(kLeft, QStringLiteral("<--")), 0, 0);
  grid->addWidget(edit(kLeftAngle), 0, 1);
  grid->addWidget(label(0, degree), 0, 2);
  grid->addWidget(button(kRight, QStringLiteral("-->")), 0, 3);
  grid->addWidget(edit(kRightAngle), 0, 4);
  grid->addWidget(label(0, degree), 0, 5);
  addButtons(grid, 1, 6);
  if (auto* close = findControl<QPushButton>(this, framework::IDC_CANCEL)) close->setText(Text(japanese, "閉じる", "Close"));
  connect(findControl<QPushButton>(this, kLeft), &QPushButton::clicked, this, [this] { MoveTo(kLeft); });
  connect(findControl<QPushButton>(this, kRight), &QPushButton::clicked, this, [this] { MoveTo(kRight); });
  box = [japanese](const std::string& text, const std::string& caption) {
    showInstrumentBox(text, caption, platform::MB_ICONEXCLAMATION);
    (void)japanese;
  };
}

BOOL CMoveStage::OnInitDialog() {
  // Set before the base OnInitDialog so that the edits start with the stored angles.
  left = settings_.AngleLeft;
  right = settings_.AngleRight;
  CSovDialog::OnInitDialog();
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  installEventFilter(this);
  return TRUE;
}

void CMoveStage::DoDataExchange(bool save) {
  ddxDouble(save, kLeftAngle, left);
  ddxDouble(save, kRightAngle, right);
}

void CMoveStage::OnOK() {
  if (moving_) return;
  UpdateData(TRUE);
  settings_.AngleLeft = left;
  settings_.AngleRight = right;
  accept();
}

void CMoveStage::MoveTo(int id) {
  if (moving_) return;
  UpdateData(TRUE);
  const double angle = id == kLeft ? left : right;
  moving_ = true;
  // Close is not in this list; reject and closeEvent turn it away while moving_ is set.
  for (int c : {kLeft, kRight, static_cast<int>(framework::IDC_OK)}) enableControl(c, false);
  mover_.ShowMoving();
  double position = angle;
  // Compared as float, so a position that went through single precision still matches: 30.1 held
  // as float and as double differ, but both round to the same float. If Move returns false,
  // nothing is compared and no box appears.
  if (mover_.Move(angle, &position) && static_cast<float>(position) != static_cast<float>(angle) && box)
    box(DazuInstrumentText(IDS_DAZU_STAGE_FAILURE, japanese_), "Error");
  mover_.HideMoving();
  for (int c : {kLeft, kRight, static_cast<int>(framework::IDC_OK)}) enableControl(c, true);
  moving_ = false;
  // Disabling a focused button takes its focus away, so focus is set once the button is enabled
  // again.
  if (QWidget* b = GetDlgItem(id)) b->setFocus();
}

bool CMoveStage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
      MoveTo(key == Qt::Key_Left ? kLeft : kRight);
      // Swallowed in the angle edits and during a move too, so there these arrows do not shift the
      // caret.
      return true;
    }
  }
  return CSovDialog::eventFilter(watched, event);
}

void CMoveStage::reject() {
  if (!moving_) CSovDialog::reject();
}

void CMoveStage::closeEvent(QCloseEvent* event) {
  if (moving_) event->ignore();
  else CSovDialog::closeEvent(event);
}

}  // namespace orvex::dazu
