/*
 * Builds the tool bars of a measurement window: a bar of buttons placed into prepared slots, and a
 * data bar with sample name, sample number and a scroll bar for browsing frames. Button clicks go
 * out as command ids through a callback. Scrolling is turned into SB_ codes, which the data bar
 * converts to a position, shows, and passes to the frame window as a selection. Positions in the
 * bar count from 1, frames and block times from 0. The data bar has to be created before its
 * controls hold anything, and its count has to be set before its position.
 */
#include "framework/window/bars.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cstring>

#include "framework/core/sovbaseapp.h"
#include "framework/core/strings.h"
#include "framework/numeric/spectrum.h"
#include "framework/window/sovbasefrm.h"
#include "platform/cnumber.h"

namespace orvex::framework {

CCustomToolBar::CCustomToolBar(QWidget* parent, UINT barId, std::function<void(UINT)> command)
    : QToolBar(parent), barId_(barId), command_(std::move(command)) {
  setObjectName(QString::number(barId));
  setMovable(true);
  setFloatable(false);
  setAllowedAreas(Qt::TopToolBarArea);
}

// Lays out empty, disabled placeholders that AddControl later replaces from left to right; id 0
// makes a separator. Emptying hosted_ as well makes that filling start again at slot 0.
BOOL CCustomToolBar::SetButtons(const std::vector<UINT>& ids) {
  clear();
  slots_.clear();
  hosted_.clear();
  for (UINT id : ids) {
    QAction* a = id == 0 ? addSeparator() : addAction(QString());
    if (id != 0) a->setEnabled(false);
    slots_.push_back({id, a});
  }
  return 1;
}

// 0 means a separator as well as an index outside the bar, so check the index against SlotCount
// where the difference matters.
UINT CCustomToolBar::SlotId(int slot) const {
  return slot >= 0 && slot < SlotCount() ? slots_[static_cast<size_t>(slot)].id : 0;
}

BOOL CCustomToolBar::InsertSlot(int position, UINT id) {
  // Entry i of hosted_ belongs to slot i, so nothing may be inserted among the slots already
  // passed. With 2 hosted entries and 5 slots, positions 2 to 5 are accepted, and 5 appends.
  if (position < HostedCount() || position > SlotCount()) return 0;
  QAction* before = position < SlotCount() ? slots_[static_cast<size_t>(position)].action : nullptr;
  QAction* a = nullptr;
  if (id == 0) {
    a = before ? insertSeparator(before) : addSeparator();
  } else {
    a = new QAction(QString(), this);
    a->setEnabled(false);
    insertAction(before, a);
  }
  slots_.insert(slots_.begin() + position, {id, a});
  return 1;
}

BOOL CCustomToolBar::AddButton(UINT textId, UINT id, int width) {
  return AddControl(LoadFrameworkString(static_cast<int>(textId)).c_str(), id, width);
}

// The number of hosted entries is also the index of the next slot to fill, so the order of calls
// decides the place. With id 0 the slot is passed over and keeps its placeholder; the null entry
// holds the two lists in step. Without a slot left the answer is 0 and nothing is created.
BOOL CCustomToolBar::AddControl(const char* text, UINT id, int width) {
  const size_t count = hosted_.size();
  if (id == 0) {
    hosted_.push_back(nullptr);
    return 1;
  }
  if (slots_.size() <= count) return 0;
  Slot& slot = slots_[count];
  auto* button = new QPushButton(QString::fromUtf8(text ? text : ""), this);
  button->setFixedSize(width, std::max(1, buttonHeight_ - 1));
  button->setFont(font());
  // GetControl finds the button by this property when it searches by id.
  button->setProperty("controlId", id);
  QObject::connect(button, &QPushButton::clicked, this, [this, id] {
    if (command_) command_(id);
  });
  // The placeholder marks the place, so the button goes in before it is removed. The slot must
  // then take the new action, because InsertSlot uses it as an insertion point and the old one is
  // deleted.
  QAction* widgetAction = insertWidget(slot.action, button);
  removeAction(slot.action);
  delete slot.action;
  slot.action = widgetAction;
  slot.id = id;
  hosted_.push_back(button);
  setMinimumHeight(buttonHeight_ + 6);
  return 1;
}

// With MF_BYPOSITION id is an index into the hosted entries, and the answer is null for one that
// was passed over with id 0. Otherwise it is the command id, and the first match wins.
QPushButton* CCustomToolBar::GetControl(UINT id, UINT flags) const {
  if (flags & MF_BYPOSITION) return id < hosted_.size() ? hosted_[id] : nullptr;
  for (QPushButton* b : hosted_)
    if (b && b->property("controlId").toUInt() == id) return b;
  return nullptr;
}

BOOL CCustomToolBar::SetControlString(UINT id, UINT flags, const char* text) {
  QPushButton* b = GetControl(id, flags);
  if (!b) return 0;
  b->setText(QString::fromUtf8(text ? text : ""));
  return 1;
}

BOOL CCustomToolBar::SetControlText(UINT id, UINT flags, UINT textId) {
  return SetControlString(id, flags, LoadFrameworkString(static_cast<int>(textId)).c_str());
}

CBrowseScrollBar::CBrowseScrollBar(QWidget* parent, std::function<void(int, int)> scroll)
    : QScrollBar(Qt::Horizontal, parent), scroll_(std::move(scroll)) {
  // Qt emits this signal after moving the slider position but before changing the value, which
  // leaves room to put another step in its place.
  QObject::connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
    // The bar's own step is replaced by the browsing's.
    const int before = value();
    int code = -1;
    switch (action) {
      case SliderSingleStepSub: code = SB_LINELEFT; break;
      case SliderSingleStepAdd: code = SB_LINERIGHT; break;
      case SliderPageStepSub: code = SB_PAGELEFT; break;
      case SliderPageStepAdd: code = SB_PAGERIGHT; break;
      case SliderToMinimum: code = SB_LEFT; break;
      case SliderToMaximum: code = SB_RIGHT; break;
      case SliderMove: code = SB_THUMBTRACK; break;
      default: break;
    }
    if (code < 0) return;
    // From value 5, a single step arrives here with the slider at 6. That is kept as thumb and the
    // slider goes back to 5, so the callback works out its own step from the old value. The last
    // call aligns the slider with the value the callback set, so that Qt, which then takes over
    // the slider position, does not add its own step.
    const int thumb = sliderPosition();
    setSliderPosition(before);
    scroll_(code, thumb);
    setSliderPosition(value());
  });
}

void CBrowseScrollBar::mouseReleaseEvent(QMouseEvent* e) {
  QScrollBar::mouseReleaseEvent(e);
  // Steps and pages only move the display; this end code makes the data bar select the frame. The
  // base class runs first so that the value is final.
  scroll_(SB_ENDSCROLL, value());
}

void CBrowseScrollBar::keyReleaseEvent(QKeyEvent* e) {
  QScrollBar::keyReleaseEvent(e);
  // A held key sends repeated releases; only the real one ends the scrolling, so the frame is not
  // selected at every repeat.
  if (!e->isAutoRepeat()) scroll_(SB_ENDSCROLL, value());
}

CSovBaseDataBar::CSovBaseDataBar(QWidget* parent, int compareId) : QToolBar(parent), compareId_(compareId) {
  setObjectName("201");
  setMovable(true);
  setFloatable(false);
  setAllowedAreas(Qt::TopToolBarArea);
}

// Calls such as SetCount and SetSampleName do nothing until the controls exist, so the starting
// values are set at the end. SetPosition tests scroll_ alone and then uses the labels too, so all
// of them must be built by then.
BOOL CSovBaseDataBar::Create(CSovBaseFrm* frame) {
  frame_ = frame;
  const bool japanese = SelectResourceID(201) == 201;
  form_ = new QWidget(this);
  auto* row = new QHBoxLayout(form_);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(6);
  row->addWidget(new QLabel(japanese ? "サンプル名" : "Sample Name", form_));
  name_ = new QLineEdit(form_);
  name_->setFixedWidth(120);
  row->addWidget(name_);
  number_ = new QLineEdit(form_);
  number_->setFixedWidth(44);
  row->addWidget(number_);
  clear_ = new QPushButton(japanese ? "クリア" : "Clear", form_);
  row->addWidget(clear_);
  compare_ = new QPushButton(japanese ? "比較解析へ送る" : "Send to Comparison analysis", form_);
  compare_->setCheckable(true);
  row->addWidget(compare_);
  scroll_ = new CBrowseScrollBar(form_, [this](int code, int thumb) { OnHScroll(code, thumb); });
  scroll_->setMinimumWidth(120);
  row->addWidget(scroll_, 1);
  position_ = new QLabel(" 1 / 100", form_);
  position_->setMinimumWidth(64);
  row->addWidget(position_);
  time_ = new QLabel(form_);
  time_->setMinimumWidth(56);
  time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(time_);
  unit_ = new QLabel("s", form_);
  row->addWidget(unit_);
  addWidget(form_);
  QObject::connect(clear_, &QPushButton::clicked, this, [this] {
    if (frame_) frame_->OnCommand(1602);
  });
  QObject::connect(number_, &QLineEdit::editingFinished, this, [this] { OnNumberKillFocus(); });
  SetCount(1);
  SetPosition(1);
  SetSampleName("blank");
  SetSampleNumber(0);
  return 1;
}

QWidget* CSovBaseDataBar::Control(int id) const {
  switch (id) {
    case 1501: return scroll_;
    case 1502: return position_;
    case 1600: return name_;
    case 1601: return number_;
    case 1602: return clear_;
    case 3008: return time_;
    case 3012: return unit_;
    // The compare button's id is given to the constructor, so it cannot be a case label; the fixed
    // ids above take precedence over it.
    default: return id == compareId_ ? compare_ : nullptr;  // 1500 and 1503 are not in these bars
  }
}

// An unknown id and a control without text, such as the scroll bar, both give an empty string,
// because qobject_cast passes null through.
std::string CSovBaseDataBar::ControlText(int id) const {
  QWidget* w = Control(id);
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  if (auto* b = qobject_cast<QPushButton*>(w)) return b->text().toStdString();
  return {};
}

// Copies at most size - 1 bytes, so the zeroed buffer stays terminated: "blank" with size 4 gives
// "bla" and the answer 3. The count is in UTF-8 bytes, not characters. -1 means no buffer or no
// controls yet.
int CSovBaseDataBar::GetSampleName(char* buffer, int size) {
  if (!buffer || !name_) return -1;
  if (size <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  std::string text = name_->text().toStdString();
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  return static_cast<int>(n);
}

void CSovBaseDataBar::SetSampleName(const char* name) {
  if (name && name_) name_->setText(QString::fromUtf8(name));
}

int CSovBaseDataBar::GetSampleNumber() {
  if (!number_) return 0;
  // Base 10 is given explicitly because the field shows leading zeros: "0012" is 12, not an octal
  // number. Text without leading digits gives 0.
  return static_cast<int>(std::strtol(number_->text().toStdString().c_str(), nullptr, 10));
}

// 7 is shown as "0007"; a number with more than four digits is shown in full.
void CSovBaseDataBar::SetSampleNumber(int n) { ShowSampleNumberText(platform::strformatC("%04d", n)); }

void CSovBaseDataBar::ShowSampleNumberText(const std::string& text) {
  if (number_) number_->setText(QString::fromStdString(text));
}

void CSovBaseDataBar::ClearBrowseTexts() {
  for (QLabel* l : {position_, time_, unit_})
    if (l) l->clear();
}

int CSovBaseDataBar::GetScrollPosition(int* maximum) {
  if (!scroll_) {
    if (maximum) *maximum = 0;
    return -1;
  }
  if (maximum) *maximum = scroll_->maximum();
  return scroll_->value();
}

BOOL CSovBaseDataBar::IsSendToCompareChecked() { return compare_ && compare_->isChecked() ? 1 : 0; }

void CSovBaseDataBar::SetCount(int n) {
  if (!scroll_) return;
  // Taken before setRange, which would already pull the value into the new range. At position 8 of
  // 10, a new count of 5 ends at " 5 / 5"; a count of 0 leaves the range 1 to 1 and the bar
  // disabled.
  const int before = scroll_->value();
  scroll_->setEnabled(n >= 2);
  scroll_->setRange(1, n < 2 ? 1 : n);
  if (before <= 0) SetPosition(1);
  else if (before > n) SetPosition(n);
  else SetPosition(before);
}

// Brings the bar and the labels to one position without selecting a frame: setValue does not emit
// actionTriggered, so the scroll callback is not entered again.
void CSovBaseDataBar::SetPosition(int pos) {
  if (!scroll_) return;
  pos = std::clamp(pos, scroll_->minimum(), scroll_->maximum());
  scroll_->setValue(pos);
  position_->setText(QString::fromStdString(platform::strformatC("%2d / %d", pos, scroll_->maximum())));
  CSovBaseApp* app = GetSovBaseApp();
  if (app && control_) {
    const double* times = app->DataPool().GetGroupDataPtr(control_->nGroup, GROUPITEM_BLOCKVALUES);
    // Position 3 shows times[2]. Without block values, or past the group's block count, the time
    // label keeps its previous text.
    tagGROUPINFO info{};
    if (times && app->DataPool().GetGroupInformation(control_->nGroup, &info) && pos - 1 < GetMaxBlockCount(&info) &&
        pos >= 1)
      time_->setText(QString::fromStdString(platform::strformatC("%.3f", times[pos - 1])));
  }
  unit_->setText(QString::fromUtf8(control_ ? UnitSymbolOr(control_->GetTimeUnitCode(), "s") : "s"));
}

void CSovBaseDataBar::Reset() {
  int n = 0, position = 0;
  bool enable = false;
  if (control_) {
    n = control_->nFrameCount;
    position = control_->nCurrentFrame + 1;
    enable = control_->GetFirstUnit() > 0;
  }
  for (QWidget* w : {static_cast<QWidget*>(name_), static_cast<QWidget*>(number_), static_cast<QWidget*>(clear_)})
    if (w) w->setEnabled(enable);
  // The count comes first because SetPosition clamps to the current range: frame index 4 of 20
  // would otherwise be cut to the old maximum instead of showing " 5 / 20".
  SetCount(n);
  SetPosition(position);
}

int CSovBaseDataBar::GetSelectedSample(char* buffer, int size) {
  // The shipped bars have no sample-name list (1503).
  return -1;
}

void CSovBaseDataBar::OnHScroll(int code, int thumb) {
  if (!scroll_) return;
  const int lo = scroll_->minimum(), hi = scroll_->maximum();
  // A page is a twentieth of the range but at least 2, so that it differs from a line step: 1 to
  // 100 gives 4, 1 to 30 gives 2.
  const int page = std::max(2, (hi - lo) / 20);
  int pos = scroll_->value();
  bool select = false;
  switch (code) {
    case SB_LINELEFT: pos -= 1; break;
    case SB_LINERIGHT: pos += 1; break;
    case SB_PAGELEFT: pos -= page; break;
    case SB_PAGERIGHT: pos += page; break;
    case SB_THUMBPOSITION: pos = thumb; break;
    case SB_THUMBTRACK: select = true; break;
    case SB_LEFT: pos = lo; select = true; break;
    case SB_RIGHT: pos = hi; break;
    case SB_ENDSCROLL: select = true; break;
    default: break;
  }
  // Dragging the thumb shows the frame under it.
  if (code == SB_THUMBTRACK) pos = thumb;
  SetPosition(std::clamp(pos, lo, hi));
  // Uses the clamped value read back from the bar and turns it into a frame index: position 7
  // selects frame 6.
  if (select && control_ && frame_) frame_->SelectFrame(scroll_->value() - 1);
}

// Runs on editingFinished, which Qt emits for the Return key as well as on loss of focus. Without
// an application, module or settings the number stays in the field only.
void CSovBaseDataBar::OnNumberKillFocus() {
  CSovBaseApp* app = GetSovBaseApp();
  CSovMesModule* m = app ? app->Module() : nullptr;
  if (m && m->pSetting) m->pSetting->nSampleNo = GetSampleNumber();
}

}  // namespace orvex::framework
