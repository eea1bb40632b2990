/*
 * Builds the bar's widgets, registers each under its control number and passes the user's choices
 * on through forward. The other bar methods find their widgets again by those numbers, so the
 * registrations in the constructor must match them. The two update functions run one chain: choose
 * the requests for a diagram and observer, calculate the frame's colour into the same result
 * record, format it, and hand the text to SetInfoText. Any step that returns 0 ends the chain
 * before the text box is touched.
 */
#include "modules/colour/bars/color_info_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "modules/colour/common/colour_view.h"

namespace orvex::colour {

CSovColorInfoBar::CSovColorInfoBar(int templateId, QWidget* owner, std::function<void(int, int)> fwd)
    : CSovInfoBar(templateId, owner, std::move(fwd)) {
  const bool japanese = templateId == 209;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addWidget(new QLabel(japanese ? "解析パラメータ選択" : "Analyze", this));
  // The list is created without entries, so its current index is -1 and GetDiagramObserver returns
  // 0 until entries have been added.
  auto* list = new QComboBox(this);
  addControl(1900, list);
  layout->addWidget(list);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(japanese ? "視野角" : "Angle(degree)", this));
  // Both radio buttons have the bar as parent, and Qt makes sibling radio buttons exclusive, so
  // checking one clears the other.
  auto* two = new QRadioButton(japanese ? "2ﾟ" : "2", this);
  auto* ten = new QRadioButton(japanese ? "10ﾟ" : "10", this);
  addControl(1901, two);
  addControl(1902, ten);
  row->addWidget(two);
  row->addWidget(ten);
  row->addStretch(1);
  layout->addLayout(row);
  auto* title = new QLabel("Information", this);
  title->setAlignment(Qt::AlignHCenter);
  addControl(3522, title);
  layout->addWidget(title);
  auto* edit = new QPlainTextEdit(this);
  edit->setReadOnly(true);
  addControl(1903, edit);
  layout->addWidget(edit, 1);
  // Qt emits activated and clicked for user actions, not for setCurrentIndex or setChecked. The
  // second argument tells the kinds of control apart: 1 for the list, 0 for a radio button.
  QObject::connect(list, QOverload<int>::of(&QComboBox::activated), this, [this](int) { forward(1900, 1); });
  QObject::connect(two, &QRadioButton::clicked, this, [this] { forward(1901, 0); });
  QObject::connect(ten, &QRadioButton::clicked, this, [this] { forward(1902, 0); });
}

BOOL CSovColorInfoBar::SetInfoText(const char* text) {
  auto* e = qobject_cast<QPlainTextEdit*>(Control(1903));
  if (!text || !e) return 0;
  e->setPlainText(QString::fromUtf8(text));
  return 1;
}

BOOL CSovColorInfoBar::GetInfoText(char* buffer, int size) { return textOf(1903, buffer, size); }

BOOL CSovColorInfoBar::GetDiagramObserver(WORD* diagram, WORD* observer) {
  auto* list = qobject_cast<QComboBox*>(Control(1900));
  if (!list || !diagram || !observer) return 0;
  // Qt reports -1 when nothing is selected, which the next test rejects along with indexes above
  // 1.
  const int sel = list->currentIndex();
  if (sel != 0 && sel != 1) return 0;
  *diagram = static_cast<WORD>(sel);
  if (IsChecked(1901)) *observer = 2;
  else if (IsChecked(1902)) *observer = 10;
  else return 0;
  return 1;
}

BOOL CSovColorInfoBar::SetDiagramObserver(WORD diagram, WORD observer) {
  auto* list = qobject_cast<QComboBox*>(Control(1900));
  // WORD is unsigned, so this one comparison covers the whole invalid range, and it comes before
  // any control is changed.
  if (!list || diagram > 1) return 0;
  SetCurSel(1900, diagram);
  if (observer == 2) CheckRadio(1901, 1901, 1902);
  else if (observer == 10) CheckRadio(1902, 1901, 1902);
  else return 0;
  return 1;
}

BOOL UpdateColorInfo(CSovColorInfoBar* bar, framework::CSovMesSbMem& pool, const CChromixSettingParam& settings,
                     const std::vector<double> (*isoTables)[3], int group, int frame) {
  if (!bar) return 0;
  WORD diagram = 0, observer = 0;
  if (!bar->GetDiagramObserver(&diagram, &observer)) return 0;
  tagCOLOR_RESULT r{};
  if (!ColorInfoRequests(diagram, observer, settings, &r)) return 0;
  if (!CalcFrameColor(pool, settings, isoTables, &r, group, frame)) return 0;
  // The formatter writes into a local buffer and is told its size, so the bar receives the text
  // only once it has been formatted successfully.
  std::vector<char> text(8192);
  if (!FormatColorInfo(text.data(), text.size(), r, settings, 0)) return 0;
  return bar->SetInfoText(text.data());
}

// Diagram and observer come from the caller here, so the bar's own list and radio buttons play no
// part. The diagram is used twice, to choose the requests and again to format the result.
BOOL UpdateLabInfo(CSovColorInfoBar* bar, framework::CSovMesSbMem& pool, const CChromixSettingParam& settings,
                   const std::vector<double> (*isoTables)[3], int diagram, int observer, int group, int frame) {
  if (!bar) return 0;
  tagCOLOR_RESULT r{};
  if (!LabInfoRequests(diagram, observer, settings, &r)) return 0;
  if (!CalcFrameColor(pool, settings, isoTables, &r, group, frame)) return 0;
  std::vector<char> text(8192);
  if (!FormatLabInfo(text.data(), text.size(), r, settings, 0, diagram)) return 0;
  return bar->SetInfoText(text.data());
}

}  // namespace orvex::colour
