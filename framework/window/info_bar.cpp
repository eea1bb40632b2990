/*
 * Builds the side bars and gives the view access to their controls by number. A derived
 * constructor creates the widgets, records them with addControl and connects their signals to
 * forward, which passes the control number and a code to the callback given at construction. The
 * typed setters and getters look a control up with Control and cast it to the widget class they
 * need, so an unknown number or a control of another class has no effect and reads as 0. Widgets
 * belong to their Qt parent; the map holds plain pointers.
 */
#include "framework/window/info_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>

#include "framework/core/strings.h"
#include "platform/cnumber.h"

namespace orvex::framework {
namespace {

// Odd template numbers select the Japanese label: 207 gives true, 208 gives false.
bool japaneseTemplate(int id) { return id % 2 == 1; }

}  // namespace

int CSovInfoBar::BarWidth() { return 165; }

// The Base role is what a text edit paints behind its text, so giving it the parent's Window
// colour makes the field blend into the bar. The parent must not be null, since its palette is
// read here; it also owns the new edit.
QPlainTextEdit* CSovInfoBar::InfoEdit(QWidget* parent) {
  auto* e = new QPlainTextEdit(parent);
  e->setReadOnly(true);
  e->setFrameShape(QFrame::NoFrame);
  e->setLineWrapMode(QPlainTextEdit::NoWrap);
  QPalette p = e->palette();
  p.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
  e->setPalette(p);
  return e;
}

CSovInfoBar::CSovInfoBar(int templateId, QWidget* owner, std::function<void(int, int)> fwd)
    : QWidget(owner), template_(templateId), forward_(std::move(fwd)) {
  setFixedWidth(BarWidth());
  setAutoFillBackground(true);
}

CSovInfoBar::~CSovInfoBar() = default;

// Returns null for a number that was not added. Callers pass the result straight to qobject_cast,
// which accepts null, so they need no check of their own before the cast.
QWidget* CSovInfoBar::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void CSovInfoBar::forward(int id, int code) {
  if (forward_) forward_(id, code);
}

// setChecked does not emit clicked, so a state set from code is not forwarded to the view as a
// command.
void CSovInfoBar::SetCheck(int id, BOOL on) {
  if (auto* b = qobject_cast<QAbstractButton*>(Control(id))) b->setChecked(on != 0);
}

// Walks the whole inclusive range, so checking one button also clears the others. Numbers without
// a button are skipped, and an id outside the range clears every button in it.
void CSovInfoBar::CheckRadio(int id, int first, int last) {
  for (int i = first; i <= last; ++i)
    if (auto* b = qobject_cast<QAbstractButton*>(Control(i))) b->setChecked(i == id);
}

void CSovInfoBar::SetInt(int id, int value) {
  QWidget* w = Control(id);
  QString text = QString::fromStdString(platform::strformatC("%d", value));
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
}

// Clamps before selecting. With three entries, -2 selects entry 0, while 3 and 7 both end as -1
// and leave the box with no selection.
void CSovInfoBar::SetCurSel(int id, int index) {
  auto* c = qobject_cast<QComboBox*>(Control(id));
  if (!c) return;
  if (index < 0) index = 0;
  if (index > c->count()) index = c->count();
  // An index at the entry count selects nothing.
  c->setCurrentIndex(index < c->count() ? index : -1);
}

// Takes the first entry that begins with the text, ignoring case, so the order of entries decides
// between two matches. Without a match the selection stays as it was.
void CSovInfoBar::SelectString(int id, const char* text) {
  auto* c = qobject_cast<QComboBox*>(Control(id));
  if (!c || !text) return;
  QString t = QString::fromUtf8(text);
  for (int i = 0; i < c->count(); ++i)
    if (c->itemText(i).startsWith(t, Qt::CaseInsensitive)) {
      c->setCurrentIndex(i);
      return;
    }
}

BOOL CSovInfoBar::IsChecked(int id) {
  auto* b = qobject_cast<QAbstractButton*>(Control(id));
  return b && b->isChecked() ? 1 : 0;
}

// strtol reads the leading digits and stops at the first other character: "42 %" gives 42, and
// text without a leading number gives 0.
int CSovInfoBar::GetInt(int id) {
  QWidget* w = Control(id);
  std::string text;
  if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text().toStdString();
  else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text().toStdString();
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

void CSovInfoBar::ResetCombo(int id) {
  if (auto* c = qobject_cast<QComboBox*>(Control(id))) c->clear();
}

int CSovInfoBar::AddComboResString(int id, int stringId) {
  const std::string& text = LoadFrameworkString(stringId);
  if (text.empty()) return -1;
  return AddComboString(id, text.c_str());
}

// Entries are appended, so the returned index is the old count: the first entry gives 0. A missing
// box or null text gives -1.
int CSovInfoBar::AddComboString(int id, const char* text) {
  auto* c = qobject_cast<QComboBox*>(Control(id));
  if (!c || !text) return -1;
  c->addItem(QString::fromUtf8(text));
  return c->count() - 1;
}

// Copies at most size - 1 bytes and always terminates the buffer once the arguments are accepted:
// "abcdefg" with size 5 stores "abcd". An empty text stores an empty string but returns 0, the
// same result as a failure.
BOOL CSovInfoBar::textOf(int id, char* buffer, int size) {
  auto* e = qobject_cast<QPlainTextEdit*>(Control(id));
  if (!e || !buffer || size <= 0) return 0;
  std::string text = e->toPlainText().toStdString();
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n > 0 ? 1 : 0;
}

CSovWaveInfoBar::CSovWaveInfoBar(int templateId, QWidget* owner, std::function<void(int, int)> fwd)
    : CSovInfoBar(templateId, owner, std::move(fwd)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  auto* title = new QLabel("Information", this);
  title->setAlignment(Qt::AlignHCenter);
  layout->addWidget(title);
  auto* edit = InfoEdit(this);
  addControl(1700, edit);
  layout->addWidget(edit, 1);
}

BOOL CSovWaveInfoBar::SetInfoText(const char* text) {
  auto* e = qobject_cast<QPlainTextEdit*>(Control(1700));
  if (!text || !e) return 0;
  e->setPlainText(QString::fromUtf8(text));
  return 1;
}

BOOL CSovWaveInfoBar::GetInfoText(char* buffer, int size) { return textOf(1700, buffer, size); }

CSovTimeInfoBar::CSovTimeInfoBar(int templateId, QWidget* owner, std::function<void(int, int)> fwd)
    : CSovInfoBar(templateId, owner, std::move(fwd)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addWidget(new QLabel(japaneseTemplate(templateId) ? "解析パラメータ選択" : "Analyze", this));
  auto* list = new QComboBox(this);
  addControl(1801, list);
  layout->addWidget(list);
  auto* row = new QHBoxLayout;
  auto* autoBox = new QCheckBox("Auto", this);
  addControl(1802, autoBox);
  auto* percent = new QLineEdit(this);
  percent->setFixedWidth(32);
  addControl(1803, percent);
  row->addWidget(autoBox);
  row->addWidget(percent);
  row->addWidget(new QLabel("%", this));
  row->addStretch(1);
  layout->addLayout(row);
  auto* title = new QLabel("Information", this);
  title->setAlignment(Qt::AlignHCenter);
  layout->addWidget(title);
  auto* edit = InfoEdit(this);
  addControl(1800, edit);
  layout->addWidget(edit, 1);
  // activated and clicked are emitted for the user's actions, not for setCurrentIndex or
  // setChecked, so filling the bar from code does not reach the view. editingFinished comes on
  // Enter as well as on loss of focus, and both are forwarded with code 0x200.
  QObject::connect(list, QOverload<int>::of(&QComboBox::activated), this, [this](int) { forward(1801, 1); });
  QObject::connect(autoBox, &QCheckBox::clicked, this, [this] { forward(1802, 0); });
  QObject::connect(percent, &QLineEdit::editingFinished, this, [this] { forward(1803, 0x200); });
}

BOOL CSovTimeInfoBar::SetInfoText(const char* text) {
  auto* e = qobject_cast<QPlainTextEdit*>(Control(1800));
  if (!text || !e) return 0;
  e->setPlainText(QString::fromUtf8(text));
  return 1;
}

BOOL CSovTimeInfoBar::GetInfoText(char* buffer, int size) { return textOf(1800, buffer, size); }

}  // namespace orvex::framework
