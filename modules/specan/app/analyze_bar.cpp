/*
 * Builds a side bar with a result list and an information text, and translates between list
 * positions and kind and unit pairs through AnalyzeEntryAt and AnalyzePosition. The list stays
 * empty until FillList has run, so it must come before SelectResult. A user's choice is only
 * forwarded to the owner, which can read it with GetSelection and put another entry back with
 * SelectResult.
 */
#include "modules/specan/app/analyze_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "modules/specan/app/view.h"

namespace orvex::specan {

CBandviewAnalyzeBar::CBandviewAnalyzeBar(int templateId, QWidget* owner, std::function<void(int, int)> fwd)
    : CSovInfoBar(templateId, owner, std::move(fwd)) {
  setObjectName("211");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  // An odd template id takes the Japanese caption, an even one the English: 211 % 2 is 1, 212 % 2
  // is 0.
  layout->addWidget(new QLabel(templateId % 2 == 1 ? "解析パラメータ選択" : "Analyze", this));
  auto* list = new QComboBox(this);
  addControl(kAnalyzeList, list);
  layout->addWidget(list);
  auto* title = new QLabel("Information", this);
  title->setAlignment(Qt::AlignHCenter);
  layout->addWidget(title);
  auto* edit = InfoEdit(this);
  addControl(kAnalyzeInformation, edit);
  layout->addWidget(edit, 1);
  // Qt emits activated for user choices only, so SelectResult does not send a command back.
  QObject::connect(list, QOverload<int>::of(&QComboBox::activated), this,
                   [this](int) { forward(kAnalyzeList, kAnalyzeSelChange); });
}

BOOL CBandviewAnalyzeBar::SetInfoText(const char* text) {
  auto* e = qobject_cast<QPlainTextEdit*>(Control(kAnalyzeInformation));
  if (!text || !e) return 0;
  e->setPlainText(QString::fromUtf8(text));
  return 1;
}

BOOL CBandviewAnalyzeBar::GetInfoText(char* buffer, int size) { return textOf(kAnalyzeInformation, buffer, size); }

void CBandviewAnalyzeBar::FillList() {
  ResetCombo(kAnalyzeList);
  for (int position = 0; position < kAnalyzeEntries; ++position)
    AddComboString(kAnalyzeList, AnalyzeEntryText(position).c_str());
}

BOOL CBandviewAnalyzeBar::GetSelection(uint16_t* kind, int* unit) {
  auto* c = qobject_cast<QComboBox*>(Control(kAnalyzeList));
  AnalyzeEntry e{};
  if (!c || !AnalyzeEntryAt(c->currentIndex(), &e)) return 0;
  if (kind) *kind = e.kind;
  if (unit) *unit = e.unit;
  return 1;
}

BOOL CBandviewAnalyzeBar::SelectResult(uint16_t kind, int unit) {
  const int position = AnalyzePosition(kind, unit);
  auto* c = qobject_cast<QComboBox*>(Control(kAnalyzeList));
  // The count check also refuses a valid position while the list is unfilled.
  if (position < 0 || !c || position >= c->count()) return 0;
  c->setCurrentIndex(position);
  return 1;
}

}  // namespace orvex::specan
