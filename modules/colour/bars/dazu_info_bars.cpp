/*
 * Provides two information bars with the same look but different control numbers, and the choice
 * between them and the colour bar. Both constructors let build create the widgets, then register
 * the list and box under their own numbers, which SetInfoText and GetInfoText use to find them
 * again. CreateColourInfoBar gets the template id from ColourInfoBarTemplate and passes it to the
 * chosen class, whose constructor derives the label language from it.
 */
#include "modules/colour/bars/dazu_info_bars.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "modules/colour/bars/color_info_bar.h"

namespace orvex::colour {

namespace {

// The common layout: "Analyze", the analysis list, "Information", the information box.
void build(framework::CSovInfoBar* bar, bool japanese, QComboBox** list, QPlainTextEdit** box) {
  // The layout is installed on the bar and the widgets are its children, so Qt deletes them
  // together with the bar.
  auto* layout = new QVBoxLayout(bar);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addWidget(new QLabel(japanese ? "解析パラメータ選択" : "Analyze", bar));
  *list = new QComboBox(bar);
  layout->addWidget(*list);
  auto* title = new QLabel(japanese ? "情報" : "Information", bar);
  title->setAlignment(Qt::AlignHCenter);
  layout->addWidget(title);
  *box = new QPlainTextEdit(bar);
  (*box)->setReadOnly(true);
  // Stretch factor 1 gives the spare height to the information box, while the rows above have no
  // stretch.
  layout->addWidget(*box, 1);
}

}  // namespace

CSovELInfoBar::CSovELInfoBar(int templateId, QWidget* owner, std::function<void(int, int)> fwd)
    : CSovInfoBar(templateId, owner, std::move(fwd)) {
  QComboBox* list = nullptr;
  QPlainTextEdit* box = nullptr;
  // build fills both pointers, so it has to run before the controls are registered and the signal
  // is connected.
  build(this, templateId == 10017, &list, &box);
  addControl(3561, list);
  addControl(3562, box);
  QObject::connect(list, QOverload<int>::of(&QComboBox::activated), this, [this](int) { forward(3561, 1); });
}

BOOL CSovELInfoBar::SetInfoText(const char* text) {
  auto* e = qobject_cast<QPlainTextEdit*>(Control(3562));
  if (!text || !e) return 0;
  e->setPlainText(QString::fromUtf8(text));
  return 1;
}

CSovADInfoBar::CSovADInfoBar(int templateId, QWidget* owner, std::function<void(int, int)> fwd)
    : CSovInfoBar(templateId, owner, std::move(fwd)) {
  QComboBox* list = nullptr;
  QPlainTextEdit* box = nullptr;
  build(this, templateId == 10019, &list, &box);
  addControl(3593, list);
  addControl(3595, box);
  QObject::connect(list, QOverload<int>::of(&QComboBox::activated), this, [this](int) { forward(3593, 1); });
}

BOOL CSovADInfoBar::SetInfoText(const char* text) {
  auto* e = qobject_cast<QPlainTextEdit*>(Control(3595));
  if (!text || !e) return 0;
  e->setPlainText(QString::fromUtf8(text));
  return 1;
}

BOOL CSovADInfoBar::GetInfoText(char* buffer, int size) {
  auto* e = qobject_cast<QPlainTextEdit*>(Control(3595));
  if (!buffer || size < 1 || !e) return 0;
  const std::string text = e->toPlainText().toStdString();
  // The length counts UTF-8 bytes and leaves room for the terminator: a 10-byte text with size 8
  // copies 7 bytes, puts the zero in buffer[7] and returns 7. An empty text returns 0, the same as
  // a failure.
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<BOOL>(n);
}

int ColourInfoBarTemplate(uint16_t kind, int japanese) {
  // Bit 0x1000 is tested first and wins over 0x2000, so kind 0x3000 still gives the EL bar.
  if (kind & 0x1000) return japanese ? 10017 : 1323;
  if (!(kind & 0x2000)) return japanese ? 209 : 210;
  return japanese ? 10019 : 10020;
}

std::unique_ptr<framework::CSovInfoBar> CreateColourInfoBar(uint16_t kind, int japanese, QWidget* owner,
                                                            std::function<void(int, int)> forward) {
  const int id = ColourInfoBarTemplate(kind, japanese);
  // These tests must keep the order used in ColourInfoBarTemplate; otherwise a class could receive
  // another bar's id and miss its Japanese labels.
  if (kind & 0x1000) return std::make_unique<CSovELInfoBar>(id, owner, std::move(forward));
  if (!(kind & 0x2000)) return std::make_unique<CSovColorInfoBar>(id, owner, std::move(forward));
  return std::make_unique<CSovADInfoBar>(id, owner, std::move(forward));
}

}  // namespace orvex::colour
