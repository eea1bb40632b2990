/*
 * Implements the base dialog, its control makers and the exchange between controls and variables.
 * The makers name each control by its id, and the exchange functions find it again by that name.
 * Showing the dialog for the first time runs OnInitDialog, which fills the controls; OK reads them
 * back and then closes, while Cancel leaves the variables alone. Number fields go through
 * formatDouble and parseDouble, and the colour dialog can be replaced by a handler kept under a
 * mutex.
 */
#include "framework/dialogs/dialog_kit.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "framework/core/sovbaseapp.h"
#include "platform/cnumber.h"

namespace orvex::framework {
namespace {

std::mutex g_colorMutex;
ColorDialogHandler g_colorHandler;

}  // namespace

bool DialogsJapanese() { return IsJapaneseLanguage() != 0; }

// Fifteen digits show 0.1 as "0.1"; seventeen would show 0.10000000000000001.
QString formatDouble(double value) { return QString::fromStdString(platform::strformatC("%.15g", value)); }

double parseDouble(const QString& text) {
  const QByteArray bytes = text.trimmed().toLatin1();
  return platform::toDoubleC(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::optional<COLORREF> chooseColor(QWidget* parent, COLORREF initial) {
  // The handler is copied under the lock and called after its release, so it may itself call
  // setColorDialogHandler without a deadlock.
  ColorDialogHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_colorMutex);
    handler = g_colorHandler;
  }
  if (handler) return handler(parent, initial);
  // A COLORREF keeps red in its lowest byte, then green, then blue: 0x0000FF is pure red.
  const QColor chosen = QColorDialog::getColor(
      QColor(static_cast<int>(initial & 0xFF), static_cast<int>((initial >> 8) & 0xFF),
             static_cast<int>((initial >> 16) & 0xFF)),
      parent);
  if (!chosen.isValid()) return std::nullopt;
  return RGB(chosen.red(), chosen.green(), chosen.blue());
}

void setColorDialogHandler(ColorDialogHandler handler) {
  std::lock_guard<std::mutex> lock(g_colorMutex);
  g_colorHandler = std::move(handler);
}

CSovDialog::CSovDialog(int templateId, QWidget* parent) : QDialog(parent), templateId_(templateId) {
  setModal(true);
}

// An override that does not call this base version must call UpdateData(FALSE) itself, or the
// controls stay unfilled.
BOOL CSovDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CSovDialog::OnOK() {
  // The controls are read before accept ends the dialog, so the variables are current when DoModal
  // returns.
  UpdateData(TRUE);
  accept();
}

void CSovDialog::showEvent(QShowEvent* event) {
  // Initialisation waits for the first show because a virtual call from the constructor would not
  // reach a derived class. The flag is set beforehand, so a show event during OnInitDialog does
  // not start it again, and reopening the dialog keeps its contents.
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  QDialog::showEvent(event);
}

void CSovDialog::addButtons(QGridLayout* layout, int row, int columns, const QString& okText) {
  auto* box = new QHBoxLayout;
  box->addStretch(1);
  QPushButton* ok = button(IDC_OK, okText.isEmpty() ? QStringLiteral("OK") : okText);
  ok->setDefault(true);
  QPushButton* cancel = button(IDC_CANCEL, DialogsJapanese() ? QString::fromUtf8("キャンセル") : QStringLiteral("Cancel"));
  box->addWidget(ok);
  box->addWidget(cancel);
  layout->addLayout(box, row, 0, 1, columns);
  // The click goes through the virtual OnOK, so a derived class's checks run before closing.
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

QCheckBox* CSovDialog::check(int id, const QString& text) {
  auto* c = new QCheckBox(text, this);
  setControlId(c, id);
  return c;
}

QComboBox* CSovDialog::combo(int id, const QStringList& entries) {
  auto* c = new QComboBox(this);
  setControlId(c, id);
  c->addItems(entries);
  return c;
}

QLineEdit* CSovDialog::edit(int id) {
  auto* e = new QLineEdit(this);
  setControlId(e, id);
  return e;
}

QPushButton* CSovDialog::button(int id, const QString& text) {
  auto* b = new QPushButton(text, this);
  setControlId(b, id);
  // Qt makes buttons in a dialog auto-default, which would let a focused button take the Enter key
  // from OK.
  b->setAutoDefault(false);
  return b;
}

QLabel* CSovDialog::label(int id, const QString& text) {
  auto* l = new QLabel(text, this);
  // Id 0 marks a plain caption that no lookup needs to find.
  if (id) setControlId(l, id);
  return l;
}

void CSovDialog::ddxCheck(bool save, int id, int& value) {
  auto* c = findControl<QCheckBox>(this, id);
  // A control the dialog does not have leaves the variable untouched; the other exchange functions
  // do the same.
  if (!c) return;
  if (save)
    value = c->isChecked() ? 1 : 0;
  else
    c->setChecked(value != 0);
}

// A position outside the list clears the selection: 5 in a list of three shows nothing and reads
// back as -1.
void CSovDialog::ddxCombo(bool save, int id, int& position) {
  auto* c = findControl<QComboBox>(this, id);
  if (!c) return;
  if (save)
    position = c->currentIndex();
  else
    c->setCurrentIndex(position >= 0 && position < c->count() ? position : -1);
}

void CSovDialog::ddxText(bool save, int id, std::string& value) {
  auto* e = findControl<QLineEdit>(this, id);
  if (!e) return;
  if (save)
    value = e->text().toStdString();
  else
    e->setText(QString::fromStdString(value));
}

// Saving reads the shown text, so even an unedited value comes back with at most 15 digits.
void CSovDialog::ddxDouble(bool save, int id, double& value) {
  auto* e = findControl<QLineEdit>(this, id);
  if (!e) return;
  if (save)
    value = parseDouble(e->text());
  else
    e->setText(formatDouble(value));
}

void CSovDialog::ddxInt(bool save, int id, int& value) {
  auto* e = findControl<QLineEdit>(this, id);
  if (!e) return;
  if (save) {
    // Any text reads as an int: beyond the range its end, no number 0.
    const double v = parseDouble(e->text());
    // Clamping comes before the cast because converting a double outside int's range is undefined:
    // 3000000000 gives 2147483647. Fractions are cut off, 2.9 to 2.
    value = std::isfinite(v) ? static_cast<int>(std::clamp(v, double{INT_MIN}, double{INT_MAX})) : 0;
  } else {
    e->setText(QString::number(value));
  }
}

void CSovDialog::enableControl(int id, bool enable) {
  if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

}  // namespace orvex::framework
