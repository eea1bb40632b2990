/*
 * Builds the control panel dialog with one page per unit and carries what the operator enters on a
 * page to that unit's CSovCtrl. Control signals and WM_COMMAND messages meet in onCommand, which
 * picks a handler by control id and notification code. The handlers change the unit or its
 * tagUNITSETTING record, and Refresh paints the record back into the controls. While restoring_ is
 * set, leave notifications of the number fields are ignored, so a text written by code is not
 * taken for an edit. The dialog keeps its pages in a tab sheet and finds them by SCSI id when a
 * message names one unit.
 */
#include "control_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "control_ids.h"
#include "device/detcore_app.h"
#include "device/resources.h"
#include "device/sov_ctrl.h"
#include "framework/kit/number_edit.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "tab_sheet.h"

namespace orvex::device {

namespace plat = orvex::platform;
using framework::CNumberEdit;

namespace {

// Texts of the panel's and the page's templates.
constexpr plat::BilingualText kExposureLabel{"露光時間", "Exposure Time"};
constexpr plat::BilingualText kRepeat{"繰り返し", "Repeat"};
constexpr plat::BilingualText kInterval{"インターバル", "Interval"};
constexpr plat::BilingualText kBurst{"バースト", "Burst"};
constexpr plat::BilingualText kTimes{"回", "times"};
constexpr plat::BilingualText kSeconds{"秒", "s"};
constexpr plat::BilingualText kSpectrograph{"分光器", "Spectrograph"};
constexpr plat::BilingualText kWavelength{"波長", "Wavelength"};
constexpr plat::BilingualText kSlitWidth{"スリット幅", "Slit Width"};
constexpr plat::BilingualText kGrating{"グレーティング", "Grating"};
constexpr plat::BilingualText kMode{"モード", "Mode"};
constexpr plat::BilingualText kRange{"範囲", "Range"};
constexpr plat::BilingualText kChanging{"パラメータ変更中です。", "Changing parameters."};
constexpr plat::BilingualText kNothing{"使用できるSOVデバイスがありません。", "Nothing useful SOV Device."};
constexpr plat::BilingualText kSetup{"SOV設定", "SOV Setup"};
constexpr plat::BilingualText kShutter{"シャッター\r\n%s", "Shutter\r\n%s"};
constexpr plat::BilingualText kOpen{"開", "open"};
constexpr plat::BilingualText kClose{"閉", "close"};
constexpr plat::BilingualText kGain{"ゲイン %d", "Gain %d"};

// The widgets show a line break as "\n" alone.
QString shown(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.remove('\r');
  return s;
}

// Shows the wait cursor while it lives.
struct WaitCursor {
  // Qt stacks override cursors, so each one set must be restored once; the destructor does this on
  // every way out of a handler, and nested uses stay balanced.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Keeps a control's place in the layout while it is hidden, so the page does not jump.
template <typename W>
W* keepPlace(W* w) {
  QSizePolicy p = w->sizePolicy();
  p.setRetainSizeWhenHidden(true);
  w->setSizePolicy(p);
  // Handing back the same pointer lets build() wrap the creation of a control in this call.
  return w;
}

}  // namespace

// Gives a title such as "X [ ID:3 ]" for a unit named X. The dialog's constructor and
// UpdateTabTitle share it, so a renamed tab keeps its form.
std::string unitTabTitle(const CSovCtrl& unit) {
  return plat::strformatC("%s [ ID:%d ]", unit.setting().deviceName, unit.scsiId());
}

// ---------------------------------------------------------------------------- page

CSovCtrlPage::CSovCtrlPage(CDetcoreApp& app, CSovCtrl* unit, QWidget* parent)
    : QWidget(parent), app_(app), unit_(unit) {
  // Messages sent to this handle end in onCommand, the same entry the Qt signals use.
  hwnd_ = plat::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM l) { return windowProc(msg, w, l); });
  build();
  // A page without a unit still gets its controls, but they stay without values and onCommand
  // ignores them.
  if (unit_) startUp();
}

CSovCtrlPage::~CSovCtrlPage() = default;

// The template's "\r\n" is still in this text; SetShutterText strips the '\r' before a widget
// shows it.
std::string CSovCtrlPage::shutterText(bool open) const {
  const bool ja = app_.japanese();
  return plat::strformatC(kShutter.in(ja), open ? kOpen.in(ja) : kClose.in(ja));
}

std::string CSovCtrlPage::iiText(bool on) const { return plat::strformatC("II\n%s", on ? "ON" : "OFF"); }

// Creates the controls through small helpers that give each one its id and route its signal to
// onCommand, then arranges them. It must run before startUp, which fills these controls through
// their pointers.
void CSovCtrlPage::build() {
  const bool ja = app_.japanese();
  auto tr = [ja](const plat::BilingualText& t) { return templateText(t, ja); };
  auto label = [this](int id, const QString& text) {
    auto* l = new QLabel(text, this);
    setControlId(l, id);
    return l;
  };
  auto check = [this](int id, const QString& text) {
    auto* c = new QCheckBox(text, this);
    setControlId(c, id);
    // clicked comes from the operator's action and not from setChecked, so Refresh can set the
    // boxes without starting a handler.
    QObject::connect(c, &QCheckBox::clicked, this, [this, id] { onCommand(id, plat::BN_CLICKED); });
    return c;
  };
  auto field = [this](int id) {
    auto* e = new CNumberEdit(this, id);
    setControlId(e, id);
    e->setMinimumWidth(70);
    e->setAlignment(Qt::AlignRight);
    return e;
  };
  auto list = [this](int id) {
    auto* c = new QComboBox(this);
    setControlId(c, id);
    // activated is raised only when the operator picks an entry; setCurrentIndex in Refresh does
    // not raise it. The event filter below adds the moment the list loses the focus.
    QObject::connect(c, &QComboBox::activated, this, [this, id] { onCommand(id, plat::CBN_SELCHANGE); });
    c->installEventFilter(this);
    return c;
  };
  auto button = [this](int id) {
    auto* b = new QPushButton(this);
    setControlId(b, id);
    // Inside a QDialog an auto-default button would be pressed by Enter, which here could move the
    // shutter by accident.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, this, [this, id] { onCommand(id, plat::BN_CLICKED); });
    return b;
  };

  exposure_ = field(kPageExposure);
  useAveraging_ = check(kPageUseAveraging, QString::fromStdString(app_.text(resources::kStrAveraging)));
  averaging_ = keepPlace(field(kPageAveraging));
  averagingUnit_ = keepPlace(label(kPageAveragingUnit, tr(kTimes)));
  useRepeat_ = check(kPageUseRepeat, tr(kRepeat));
  repeat_ = keepPlace(field(kPageRepeat));
  repeatUnit_ = keepPlace(label(kPageRepeatUnit, tr(kTimes)));
  useInterval_ = keepPlace(check(kPageUseInterval, tr(kInterval)));
  interval_ = keepPlace(field(kPageInterval));
  intervalUnit_ = keepPlace(label(kPageIntervalUnit, tr(kSeconds)));
  burst_ = keepPlace(check(kPageBurst, tr(kBurst)));
  shutter_ = button(kPageShutter);
  shutterState_ = label(kPageShutterState, QString());
  shutterState_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  shutterState_->setAlignment(Qt::AlignCenter);
  ii_ = keepPlace(button(kPageII));
  iiGain_ = keepPlace(list(kPageIIGain));
  for (QWidget* w : {static_cast<QWidget*>(shutter_), static_cast<QWidget*>(shutterState_), static_cast<QWidget*>(ii_)})
    w->setMinimumSize(80, 40);

  spectGroup_ = new QGroupBox(tr(kSpectrograph), this);
  setControlId(spectGroup_, kPageSpectGroup);
  wavelengthLabel_ = label(kPageWavelengthLabel, tr(kWavelength));
  wavelength_ = field(kPageWavelength);
  wavelengthUnit_ = label(kPageWavelengthUnit, "nm");
  slitLabel_ = label(kPageSlitLabel, tr(kSlitWidth));
  slit_ = field(kPageSlit);
  slitUnit_ = label(kPageSlitUnit, "um");
  gratingLabel_ = label(kPageGratingLabel, tr(kGrating));
  grating_ = list(kPageGrating);
  modeLabel_ = label(kPageModeLabel, tr(kMode));
  mode_ = list(kPageMode);
  rangeLabel_ = label(kPageRangeLabel, tr(kRange));
  range_ = label(kPageRange, QString());
  changing_ = keepPlace(label(kPageChanging, tr(kChanging)));
  changing_->setStyleSheet("color: #b00000;");

  auto* grid = new QGridLayout;
  // Fixed captions share the id 0, so a search by id cannot tell them apart; no code here needs to
  // reach them later.
  grid->addWidget(label(0, tr(kExposureLabel)), 0, 0);
  grid->addWidget(exposure_, 0, 1);
  grid->addWidget(label(0, "ms"), 0, 2);
  grid->addWidget(useAveraging_, 1, 0);
  grid->addWidget(averaging_, 1, 1);
  grid->addWidget(averagingUnit_, 1, 2);
  grid->addWidget(useRepeat_, 2, 0);
  grid->addWidget(repeat_, 2, 1);
  grid->addWidget(repeatUnit_, 2, 2);
  grid->addWidget(burst_, 2, 3);
  grid->addWidget(useInterval_, 3, 0);
  grid->addWidget(interval_, 3, 1);
  grid->addWidget(intervalUnit_, 3, 2);
  grid->setColumnStretch(4, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(shutter_);
  buttons->addWidget(shutterState_);
  buttons->addWidget(ii_);
  buttons->addWidget(iiGain_, 0, Qt::AlignVCenter);
  buttons->addStretch(1);

  // Adding the controls to the group's layout makes them children of the group box instead of the
  // page. Hiding the group thus hides them too, while a recursive search by id from the page still
  // finds them.
  auto* spect = new QGridLayout(spectGroup_);
  spect->addWidget(wavelengthLabel_, 0, 0);
  spect->addWidget(wavelength_, 0, 1);
  spect->addWidget(wavelengthUnit_, 0, 2);
  spect->addWidget(slitLabel_, 1, 0);
  spect->addWidget(slit_, 1, 1);
  spect->addWidget(slitUnit_, 1, 2);
  spect->addWidget(gratingLabel_, 2, 0);
  spect->addWidget(grating_, 2, 1, 1, 2);
  spect->addWidget(modeLabel_, 3, 0);
  spect->addWidget(mode_, 3, 1, 1, 2);
  spect->setColumnStretch(1, 1);

  auto* rangeRow = new QHBoxLayout;
  rangeRow->addWidget(rangeLabel_);
  rangeRow->addWidget(range_, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->addWidget(spectGroup_);
  layout->addLayout(rangeRow);
  layout->addWidget(changing_);
  layout->addStretch(1);
  changing_->hide();
}

// Fills the page from the unit's record for the first time. The lists have to be complete before
// Refresh, which selects entries by index and shows no choice when the index lies beyond the list.
void CSovCtrlPage::startUp() {
  const tagUNITSETTING& s = unit_->setting();
  restoring_ = true;  // the fields' first texts are the unit's own values
  exposure_->SetInt(s.exposure);
  averaging_->SetInt(s.averaging);
  repeat_->SetInt(s.repeat);
  interval_->SetInt(s.interval);
  // These limits are what fieldInt clamps to later. The upper end 65535 is also the largest value
  // the record's 16-bit members can take.
  for (CNumberEdit* e : {exposure_, averaging_, interval_}) e->SetRange(1, 65535, 1);
  repeat_->SetRange(1, CSovCtrl::kMaxRepeat, 1);
  restoring_ = false;
  // The captions count from 1 but the record holds the list index, so an iiGain of 0 shows as gain
  // 1 and 7 as gain 8.
  for (int g = 1; g <= 8; ++g)
    iiGain_->addItem(QString::fromStdString(plat::strformatC(kGain.in(app_.japanese()), g)));
  FillGratingList();
  wavelength_->m_bDecimal = TRUE;
  wavelength_->SetDouble(s.spectWavelength);
  wavelength_->SetRange(0, DBL_MAX, 0.0001);
  slit_->SetInt(s.entranceSlit);
  slit_->SetRange(0, 2000, 1);
  FillModeList();
  Refresh(&unit_->setting());
  range_->setText(QString::fromStdString(unit_->rangeText()));
  showSpectrographControls(unit_->hasSpectrograph());
}

// Shows either the spectrograph group or the range row, never both. Hidden controls are disabled
// as well.
void CSovCtrlPage::showSpectrographControls(bool spectrograph) {
  const std::vector<QWidget*> spect = {spectGroup_, wavelengthLabel_, wavelength_, wavelengthUnit_,
                                       slitLabel_,  slit_,           slitUnit_,   gratingLabel_,
                                       grating_,    modeLabel_,      mode_};
  for (QWidget* w : spect) {
    w->setVisible(spectrograph);
    w->setEnabled(spectrograph);
  }
  // The loop has just enabled the mode list with the rest; this takes it back when the unit has no
  // mode table. FillModeList must have set modeAvailable_ before.
  if (spectrograph) mode_->setEnabled(modeAvailable_);
  for (QWidget* w : {static_cast<QWidget*>(rangeLabel_), static_cast<QWidget*>(range_)}) {
    w->setVisible(!spectrograph);
    w->setEnabled(!spectrograph);
  }
}

// Pairs the gratings and groove tables by index, so list entry i stands for grating i + 1 of the
// unit. When either table is missing it returns before clearing, and the list keeps its entries.
bool CSovCtrlPage::FillGratingList() {
  if (!unit_) return false;
  short grooveCount = 0, gratingCount = 0;
  const tagSPECTENTRY* grooves = unit_->spectrograph().EntryTable(SPECT_TABLE_GROOVES, &grooveCount);
  const tagSPECTENTRY* gratings = unit_->spectrograph().EntryTable(SPECT_TABLE_GRATINGS, &gratingCount);
  if (!grooves || !gratings) return false;
  grating_->clear();
  // The two counts may differ; stopping at the shorter one keeps the index inside both tables.
  const int n = std::min(grooveCount, gratingCount);
  for (int i = 0; i < n; ++i) {
    // strnlen bounds the copy by the array size, so a text that fills its array without a
    // terminator is not read past its end.
    std::string g(gratings[i].text, strnlen(gratings[i].text, sizeof gratings[i].text));
    // Cuts the grating text after its first 'g' and appends the groove text: "150 g/mm" with "500"
    // becomes "150 g/500". A text without a 'g' is kept whole.
    const size_t at = g.find('g');
    if (at != std::string::npos) g.resize(at + 1);
    const std::string groove(grooves[i].text, strnlen(grooves[i].text, sizeof grooves[i].text));
    grating_->addItem(QString::fromStdString(g + "/" + groove));
  }
  return true;
}

// A missing table, unlike in FillGratingList, empties the list. The result is kept in
// modeAvailable_, because showSpectrographControls needs it each time it enables the controls.
bool CSovCtrlPage::FillModeList() {
  if (!unit_) return false;
  short count = 0;
  const tagSPECTENTRY* modes = unit_->spectrograph().EntryTable(SPECT_TABLE_MODES, &count);
  modeAvailable_ = modes != nullptr;
  mode_->clear();
  for (int i = 0; modes && i < count; ++i)
    mode_->addItem(QString::fromStdString(std::string(modes[i].text, strnlen(modes[i].text, sizeof modes[i].text))));
  // Without a spectrograph the list is left alone here, since showSpectrographControls decides its
  // state.
  if (unit_->hasSpectrograph()) mode_->setEnabled(modeAvailable_);
  return modeAvailable_;
}

// Copies the record into the controls and shows or hides those that depend on its flags. It also
// writes to the record: flags that contradict each other are cleared on the way, so callers must
// read them after this call. Null passes the request to the application for the panels.
void CSovCtrlPage::Refresh(tagUNITSETTING* sp) {
  if (!sp) {
    app_.RefreshPanels();
    return;
  }
  tagUNITSETTING& s = *sp;
  const bool wasEnabled = isEnabled();
  exposure_->SetInt(s.exposure);
  averaging_->SetInt(s.averaging);
  repeat_->SetInt(s.repeat);
  interval_->SetInt(s.interval);

  useAveraging_->setChecked(s.useAveraging != 0);
  useAveraging_->setText(QString::fromStdString(
      app_.text(s.usePhotonCounting ? resources::kStrNumberOfExposure : resources::kStrAveraging)));
  averaging_->setVisible(s.useAveraging != 0);
  averagingUnit_->setVisible(s.useAveraging != 0);

  useRepeat_->setChecked(s.useRepeat != 0);
  // Burst has no meaning without repeat. It must be settled before the interval test below, which
  // reads it.
  if (!s.useRepeat) s.burst = 0;
  for (QWidget* w : {static_cast<QWidget*>(repeat_), static_cast<QWidget*>(repeatUnit_), static_cast<QWidget*>(burst_)})
    w->setVisible(s.useRepeat != 0);

  burst_->setChecked(s.burst != 0);
  // An interval applies only to repeats that are not a burst. With useRepeat 1, burst 1 and
  // useInterval 1, useInterval becomes 0 and its check box disappears.
  if (!s.useRepeat || s.burst) s.useInterval = 0;
  useInterval_->setVisible(s.useRepeat && !s.burst);

  useInterval_->setChecked(s.useInterval != 0);
  interval_->setVisible(s.useInterval != 0);
  intervalUnit_->setVisible(s.useInterval != 0);

  // The button and the sunken label take turns: with autoShutter set the operator only sees the
  // state and cannot switch it.
  shutter_->setVisible(!s.autoShutter);
  shutterState_->setVisible(s.autoShutter != 0);
  SetShutterText(s.shutter != 0);

  ii_->setVisible(s.useII != 0);
  iiGain_->setVisible(s.useII != 0);
  // An index beyond the list selects nothing instead of a wrong entry.
  iiGain_->setCurrentIndex(s.iiGain < iiGain_->count() ? s.iiGain : -1);
  ii_->setText(QString::fromStdString(iiText(s.iiSwitch != 0)));

  wavelength_->SetDouble(s.spectWavelength);
  slit_->SetInt(s.entranceSlit);
  // The record counts gratings and modes from 1, the lists from 0: grating 3 selects index 2,
  // while 0 or a number above the count leaves the list without a choice.
  grating_->setCurrentIndex(s.grating >= 1 && s.grating <= grating_->count() ? s.grating - 1 : -1);
  mode_->setCurrentIndex(s.spectMode >= 1 && s.spectMode <= mode_->count() ? s.spectMode - 1 : -1);

  if (unit_) range_->setText(QString::fromStdString(unit_->rangeText()));
  setEnabled(wasEnabled);
}

void CSovCtrlPage::SetExposureText(int ms) { exposure_->SetInt(ms); }

void CSovCtrlPage::SetIntervalText(int seconds) { interval_->SetInt(seconds); }

// Switches averaging on in the record first, so that Refresh shows the count field and a leave
// notification from the new text would already find useAveraging set.
void CSovCtrlPage::SetAveraging(int count) {
  if (!unit_) return;
  useAveraging_->setChecked(true);
  unit_->setting().useAveraging = 1;
  Refresh(&unit_->setting());
  averaging_->SetInt(count);
}

// setChecked raises no clicked signal, so the handler is called directly to bring the box's state
// into the record.
void CSovCtrlPage::SetUseInterval(int flag) {
  useInterval_->setChecked(flag != 0);
  onUseInterval();
}

// Writes both controls although one of them is hidden, so the right text is there when autoShutter
// swaps them.
void CSovCtrlPage::SetShutterText(bool open) {
  const QString text = shown(shutterText(open));
  shutter_->setText(text);
  shutterState_->setText(text);
}

// enabled_ keeps the wanted state apart from Qt's own flag, so that focusInEvent can put it back.
// The notice about changing parameters is visible exactly while the page is locked.
void CSovCtrlPage::EnablePage(bool flag) {
  enabled_ = flag;
  setEnabled(flag);
  changing_->setVisible(!flag);
}

// Sets an exposure on behalf of a message and returns 1 only when the unit's record ends up
// holding ms. If the field's text did not already bring that about, the unit is called directly,
// and the field then shows what the record holds.
int CSovCtrlPage::applyExposure(int ms) {
  if (!unit_) return 0;
  SetExposureText(ms);
  // The field showed ms already (or the unit holds another time): send it here.
  if (unit_->setting().exposure != ms) {
    unit_->SetExposure(ms);
    restoring_ = true;
    exposure_->SetInt(unit_->setting().exposure);
    restoring_ = false;
  }
  return unit_->setting().exposure == ms ? 1 : 0;
}

void CSovCtrlPage::switchIIOff() {
  if (!unit_) return;
  unit_->SetIISwitch(false);
  Refresh(&unit_->setting());
}

// Accepting these keys ends them here. Otherwise they would travel up to the QDialog, which takes
// Enter for its default button and Escape for reject.
void CSovCtrlPage::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: QWidget::keyPressEvent(event);
  }
}

void CSovCtrlPage::focusInEvent(QFocusEvent* event) {
  setEnabled(enabled_);
  QWidget::focusInEvent(event);
}

// Turns the loss of focus of the grating and mode lists into the notification onCommand expects.
// The gain list has the filter too but needs no action on leaving. The event itself still goes on
// to the list.
bool CSovCtrlPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == grating_) onCommand(kPageGrating, plat::CBN_KILLFOCUS);
    if (watched == mode_) onCommand(kPageMode, plat::CBN_KILLFOCUS);
  }
  return QWidget::eventFilter(watched, event);
}

// The low word of wParam holds the control id and the high word the notification code, as the
// platform packs WM_COMMAND.
LRESULT CSovCtrlPage::windowProc(UINT msg, WPARAM wParam, LPARAM) {
  if (msg == plat::WM_COMMAND) onCommand(static_cast<int>(plat::lowWord(wParam)), static_cast<int>(plat::highWord(wParam)));
  return 0;
}

// Sorts by notification code first, then by id, since one id can report several codes. The check
// for a unit here is what lets the handlers below use unit_ without testing it.
void CSovCtrlPage::onCommand(int id, int code) {
  if (!unit_) return;
  if (code == static_cast<int>(plat::EN_KILLFOCUS)) {
    if (restoring_) return;
    switch (id) {
      case kPageExposure: onExposure(); break;
      case kPageAveraging: onAveraging(); break;
      case kPageRepeat: onRepeat(); break;
      case kPageInterval: onIntervalValue(); break;
      case kPageWavelength:
      case kPageSlit: queueSpectrograph(id); break;
      default: break;
    }
    return;
  }
  if (code == static_cast<int>(plat::BN_CLICKED)) {
    switch (id) {
      case kPageUseAveraging: onUseAveraging(); break;
      case kPageUseRepeat: onUseRepeat(); break;
      case kPageBurst: onBurst(); break;
      case kPageUseInterval: onUseInterval(); break;
      case kPageShutter: onShutter(); break;
      case kPageII: onII(); break;
      default: break;
    }
    return;
  }
  // Grating and mode are applied both on a choice and on leaving the list; the gain only on a
  // choice.
  if (code == static_cast<int>(plat::CBN_SELCHANGE) || code == static_cast<int>(plat::CBN_KILLFOCUS)) {
    if (id == kPageIIGain && code == static_cast<int>(plat::CBN_SELCHANGE)) onIIGain();
    if (id == kPageGrating) chooseFromList(grating_, &CSovCtrl::SetGrating);
    if (id == kPageMode) chooseFromList(mode_, &CSovCtrl::SetMode);
  }
}

// Reads a field as a whole number inside its own limits and corrects the shown text when it
// differs. With limits 1 to 65535, an entry of 70000 gives 65535 and 0 gives 1. It lowers
// restoring_ after such a correction, so a caller must raise the flag only afterwards.
int CSovCtrlPage::fieldInt(CNumberEdit* field) {
  const double v = std::clamp(field->GetDouble(), field->minimum(), field->maximum());
  const int value = static_cast<int>(std::lround(v));
  if (value != field->GetInt()) {
    restoring_ = true;
    field->SetInt(value);
    restoring_ = false;
  }
  return value;
}

void CSovCtrlPage::offerDark(int count) {
  // A unit that is measuring cannot take a dark measurement now (its worker changed the
  // time); the question comes only for the operator's own changes.
  if (unit_->busy()) return;
  const std::string question = app_.text(resources::kStrParameterChanged) + "\r" + app_.text(resources::kStrAskDark);
  if (app_.showMessage(question, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) return;
  // Set only after the question is answered, so the operator does not face the message box with a
  // wait cursor.
  WaitCursor wait;
  if (!unit_->MeasureDark(count)) app_.reportFailure(*unit_);
}

void CSovCtrlPage::onExposure() {
  const int value = fieldInt(exposure_);
  tagUNITSETTING& s = unit_->setting();
  // Merely leaving the field unchanged must neither call the unit nor ask for a dark measurement.
  if (value == s.exposure) return;
  if (!unit_->SetExposure(value)) {
    // After a refusal the unit itself is asked for its time. Only a positive answer replaces the
    // record's value; otherwise the earlier time stays and is shown again.
    const int back = unit_->ReadExposure();
    if (back > 0) s.exposure = static_cast<uint16_t>(back);
    restoring_ = true;
    exposure_->SetInt(s.exposure);
    restoring_ = false;
    Refresh(&s);
    return;
  }
  if (s.autoDarkCorrection) offerDark(unit_->averagingInUse());
}

// The count goes into the record alone, with no call to the unit. The dark question follows only
// while averaging is on, because otherwise the new count is not in use.
void CSovCtrlPage::onAveraging() {
  const int value = fieldInt(averaging_);
  tagUNITSETTING& s = unit_->setting();
  if (value == s.averaging) return;
  s.averaging = static_cast<uint16_t>(value);
  if (s.useAveraging && s.autoDarkCorrection) offerDark(value);
}

void CSovCtrlPage::onRepeat() { unit_->setting().repeat = static_cast<uint16_t>(fieldInt(repeat_)); }

// fieldInt keeps the value between 1 and 65535, so the cast to 16 bits loses nothing.
void CSovCtrlPage::onIntervalValue() { unit_->setting().interval = static_cast<uint16_t>(fieldInt(interval_)); }

void CSovCtrlPage::onUseAveraging() {
  unit_->setting().useAveraging = useAveraging_->isChecked() ? 1 : 0;
  Refresh(&unit_->setting());
}

// Switching repeat off makes Refresh clear burst and useInterval in the record, so both stay off
// when repeat is switched on again.
void CSovCtrlPage::onUseRepeat() {
  unit_->setting().useRepeat = useRepeat_->isChecked() ? 1 : 0;
  Refresh(&unit_->setting());
}

void CSovCtrlPage::onBurst() {
  unit_->setting().burst = burst_->isChecked() ? 1 : 0;
  Refresh(&unit_->setting());
}

// Refresh comes before the setup page is updated, because it may clear useInterval again when
// repeat is off or burst is on.
void CSovCtrlPage::onUseInterval() {
  unit_->setting().useInterval = useInterval_->isChecked() ? 1 : 0;
  Refresh(&unit_->setting());
  app_.refreshSetupPage(unit_->scsiId());
}

// Asks for the opposite of the recorded state and then shows what the record holds, so the text
// follows the record and not the request.
void CSovCtrlPage::onShutter() {
  unit_->SetShutter(!unit_->setting().shutter);
  Refresh(&unit_->setting());
}

void CSovCtrlPage::onII() {
  unit_->SetIISwitch(!unit_->setting().iiSwitch);
  Refresh(&unit_->setting());
}

void CSovCtrlPage::onIIGain() {
  const int index = iiGain_->currentIndex();
  // The list index is passed as it is, unlike gratings and modes, which count from 1. No selection
  // sends nothing.
  if (index != -1) unit_->SetIIGain(index);
}

// One leave of a spectrograph field tells the page more than once (the field cleans and
// reformats its text); the value goes to the plug-in once, after the last of them.
void CSovCtrlPage::queueSpectrograph(int id) {
  if (!unit_->hasSpectrograph()) return;
  // Each field has its own flag, so a waiting wavelength does not swallow a slit width entered
  // right after it.
  bool& queued = id == kPageWavelength ? wavelengthQueued_ : slitQueued_;
  if (queued) return;
  queued = true;
  // A delay of 0 runs the handler once control is back in the event loop. With the page as context
  // the call is dropped if the page is destroyed first. The flag falls before the handler starts,
  // so a later leave can queue again.
  QTimer::singleShot(0, this, [this, id] {
    (id == kPageWavelength ? wavelengthQueued_ : slitQueued_) = false;
    if (id == kPageWavelength)
      onWavelength();
    else
      onSlit();
  });
}

// Locks the page while the unit is called. The record takes the new wavelength only when
// SetWavelength reports success; otherwise the field returns to the recorded value.
void CSovCtrlPage::onWavelength() {
  WaitCursor wait;
  tagUNITSETTING& s = unit_->setting();
  EnablePage(false);
  const double value = std::clamp(wavelength_->GetDouble(), wavelength_->minimum(), wavelength_->maximum());
  restoring_ = true;
  if (unit_->SetWavelength(value))
    s.spectWavelength = value;
  else
    wavelength_->SetDouble(s.spectWavelength);
  restoring_ = false;
  EnablePage(true);
}

void CSovCtrlPage::onSlit() {
  WaitCursor wait;
  tagUNITSETTING& s = unit_->setting();
  EnablePage(false);
  // Must come before restoring_ is raised, since fieldInt may clear the flag on its way out.
  const int value = fieldInt(slit_);
  restoring_ = true;
  if (unit_->SetEntranceSlit(value))
    s.entranceSlit = static_cast<uint16_t>(value);
  else
    slit_->SetInt(s.entranceSlit);
  restoring_ = false;
  EnablePage(true);
}

// Shared by grating and mode, with the setter given as a member pointer. The first entry, index 0,
// goes out as 1. The setter's result is not used: Refresh selects whatever the record holds
// afterwards, so a choice that did not reach the record falls back.
void CSovCtrlPage::chooseFromList(QComboBox* list, int (CSovCtrl::*set)(int)) {
  const int index = list->currentIndex();
  if (index < 0) return;
  WaitCursor wait;
  EnablePage(false);
  (unit_->*set)(index + 1);
  Refresh(&unit_->setting());
  EnablePage(true);
}

// ---------------------------------------------------------------------------- panel

CSovCtrlDlg::CSovCtrlDlg(CDetcoreApp& app, QWidget* parent) : QDialog(parent, Qt::Tool), app_(app) {
  const bool ja = app_.japanese();
  setControlId(this, app_.resourceId(resources::kDlgControlPanel));
  hwnd_ = plat::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM l) { return windowProc(msg, w, l); });
  nothing_ = new QLabel(templateText(kNothing, ja), this);
  setControlId(nothing_, kPanelNothing);
  sheet_ = new CTabSheet(this);
  setControlId(sheet_, kPanelTab);
  setup_ = new QPushButton(templateText(kSetup, ja), this);
  setControlId(setup_, kPanelSetup);
  setup_->setAutoDefault(false);
  QObject::connect(setup_, &QPushButton::clicked, this, [this] { app_.SetupPlugIn(static_cast<HDEV>(app_.handle())); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(nothing_);
  layout->addWidget(sheet_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(setup_);
  layout->addLayout(row);

  const int pageTemplate = app_.resourceId(resources::kDlgControlPage);
  // Slots may be empty, so tab positions and slot numbers can differ; pages are looked up by SCSI
  // id instead.
  for (int id = 0; id < CDetcoreApp::kSlots; ++id) {
    CSovCtrl* u = app_.unit(id);
    if (!u) continue;
    auto* page = new CSovCtrlPage(app_, u);
    setControlId(page, pageTemplate);
    sheet_->AddPage(page, pageTemplate, unitTabTitle(*u).c_str());
    // The dialog keeps its own list of pages, because its destructor deletes them itself.
    pages_.push_back(page);
  }
  if (!pages_.empty()) {
    nothing_->hide();
    sheet_->Show(this);
  } else {
    // With no unit the notice takes the place of the tabs, and the setup button is disabled.
    sheet_->hide();
    setup_->setEnabled(false);
  }
  UpdateCaption();
}

// The pages leave the sheet before they are deleted, so the sheet holds no pointer to a dead page.
// The sheet is a child of the dialog and is destroyed later by Qt.
CSovCtrlDlg::~CSovCtrlDlg() {
  for (CSovCtrlPage* page : pages_) sheet_->RemovePage(page);
  sheet_->DeleteAllItems();
  for (CSovCtrlPage* page : pages_) delete page;
  pages_.clear();
}

CSovCtrlPage* CSovCtrlDlg::FindPage(int scsiId) const {
  for (int i = 0; i < sheet_->GetPageCount(); ++i) {
    // The cast holds because the constructor adds nothing but CSovCtrlPage objects to the sheet.
    auto* page = static_cast<CSovCtrlPage*>(sheet_->GetPage(i));
    if (page->unit() && page->unit()->scsiId() == scsiId) return page;
  }
  return nullptr;
}

CSovCtrlPage* CSovCtrlDlg::activePage() const { return static_cast<CSovCtrlPage*>(sheet_->GetActivePage()); }

// Repaints each page and its tab title from the unit's record and puts the page's enabled state
// back, so a page locked during a change stays locked.
void CSovCtrlDlg::RefreshAll() {
  for (int i = 0; i < sheet_->GetPageCount(); ++i) {
    auto* page = static_cast<CSovCtrlPage*>(sheet_->GetPage(i));
    if (!page->unit()) continue;
    const bool enabled = page->isEnabled();
    page->Refresh(&page->unit()->setting());
    page->setEnabled(enabled);
    UpdateTabTitle(i);
  }
  UpdateCaption();
}

void CSovCtrlDlg::UpdateTabTitle(int index) {
  auto* page = static_cast<CSovCtrlPage*>(sheet_->GetPage(index));
  if (page && page->unit()) sheet_->SetPageTitle(index, unitTabTitle(*page->unit()).c_str());
}

void CSovCtrlDlg::UpdateTitles() {
  for (int i = 0; i < sheet_->GetPageCount(); ++i) UpdateTabTitle(i);
}

// The caption follows the unit of the active page, so it has to be renewed on a tab change as well
// as on a refresh. Without such a page an existing title is kept.
void CSovCtrlDlg::UpdateCaption() {
  CSovCtrlPage* page = activePage();
  if (!page || !page->unit()) {
    if (windowTitle().isEmpty()) setWindowTitle(QString::fromStdString(app_.text(resources::kStrPanelCaption)));
    return;
  }
  std::string caption = app_.text(resources::kStrPanelCaption);
  if (page->unit()->setting().usePhotonCounting) caption += app_.text(resources::kStrPanelPhotonCounting);
  setWindowTitle(QString::fromStdString(caption));
}

// Without pages the button can be visible but stays disabled.
void CSovCtrlDlg::showSetupButton(bool show) {
  const bool on = show && !pages_.empty();
  setup_->setVisible(show);
  setup_->setEnabled(on);
}

// QDialog would hide itself on Escape through this call, past closeEvent and the storing of the
// position; the empty body keeps the panel open.
void CSovCtrlDlg::reject() {}

void CSovCtrlDlg::closeEvent(QCloseEvent* event) {
  // The position is stored while the panel is still on screen, before hide().
  app_.storePanelPosition();
  hide();
  event->ignore();  // the panel stays until the host destroys it
}

// For most messages wParam is the SCSI id of the unit concerned, and an id without a page is
// ignored.
LRESULT CSovCtrlDlg::windowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const int scsiId = static_cast<int>(wParam);
  switch (msg) {
    case WM_TABSHEET_SELCHANGE: UpdateCaption(); return 0;
    case WM_SOVPANEL_SETEXPOSURE: {
      CSovCtrlPage* page = FindPage(scsiId);
      // A reply of 0 means that no page has this id; otherwise kPanelDone is combined with
      // applyExposure's 1 or 0.
      return page ? kPanelDone | page->applyExposure(static_cast<int>(lParam)) : 0;
    }
    case WM_SOVPANEL_SHOWSETUP:
      // Posted by a worker as its procedure ended (wParam its SCSI id + 1, lParam the hide
      // count then); a measurement may have started since.
      if (app_.setupMayReturn(static_cast<int>(wParam) - 1, static_cast<int>(lParam))) showSetupButton(true);
      return 0;
    case WM_SOVPANEL_IIOFF:
      if (CSovCtrlPage* page = FindPage(scsiId)) page->switchIIOff();
      return 0;
    case WM_SOVPANEL_SHUTTER:
      // Only the shown text changes here; the record's shutter member is not written.
      if (CSovCtrlPage* page = FindPage(scsiId)) page->SetShutterText(lParam != 0);
      return 0;
    default: return 0;
  }
}

}  // namespace orvex::device
