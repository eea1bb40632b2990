/*
 * Builds the modal Pause and Delay dialogs and hands their answers back through callbacks instead
 * of blocking. A show function creates the dialog, shows it and returns a closer at once; the
 * answer goes to done when the dialog finishes, by a button or by the closer. The Delay dialog
 * edits its own copy of the state and fills it in accept(), before the finished signal, so done
 * can take it from the dialog. Keys typed into the delay field pass through AcceptNumChar.
 */
#include "modules/flash/core/dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include "framework/core/sovbaseapp.h"
#include "modules/flash/core/flash_strings.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::flash {

namespace {
QString tr8(int id) { return QString::fromStdString(LoadFlashString(id)); }
void addButtons(QDialog* d, QGridLayout* grid, int row) {
  auto* box = new QDialogButtonBox(d);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = box->addButton(framework::IsJapaneseLanguage() ? QStringLiteral("キャンセル") : QStringLiteral("Cancel"),
                                       QDialogButtonBox::RejectRole);
  ok->setObjectName("1");
  cancel->setObjectName("2");
  ok->setDefault(true);
  // The slot is virtual, so OK in the Delay dialog runs CDelayDlg::accept, which reads the fields
  // before the dialog finishes.
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  grid->addWidget(box, row, 0, 1, 3);
}
}  // namespace

// The selected characters are about to be replaced, so they are turned into '0' before the search
// for an earlier point or minus. With "-1.5" and ".5" selected the copy is "-100" and a new point
// is accepted; with nothing selected it is refused.
bool AcceptNumChar(const std::string& text, int selStart, int selEnd, char c, bool noMinus, bool pointAllowed) {
  const bool digit = c >= '0' && c <= '9';
  const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  if (!digit && !control && c != '.' && c != '-') return false;
  if (c == '-' && noMinus) return false;
  if (c == '.' && !pointAllowed) return false;
  if (text.empty()) return true;
  std::string copy = text;
  const int n = static_cast<int>(copy.size());
  // The ends may come in either order or lie past the text; after this 0 <= a <= b <= n holds for
  // the loop.
  const int a = std::clamp(std::min(selStart, selEnd), 0, n), b = std::clamp(std::max(selStart, selEnd), 0, n);
  for (int i = a; i < b; ++i) copy[static_cast<size_t>(i)] = '0';
  if (c == '.') return copy.find('.') == std::string::npos;
  if (c == '-') return copy.find('-') == std::string::npos && a == 0;
  return true;
}

CFlashNumEdit::CFlashNumEdit(QWidget* parent) : QLineEdit(parent) {}

void CFlashNumEdit::keyPressEvent(QKeyEvent* e) {
  const QString t = e->text();
  if (t.size() == 1 && t[0].unicode() < 0x80 && t[0].unicode() >= 0x20) {
    int start = selectionStart(), end = start + static_cast<int>(selectedText().size());
    // selectionStart is -1 without a selection; the cursor position then stands for an empty one.
    if (start < 0) start = end = cursorPosition();
    if (!AcceptNumChar(text().toStdString(), start, end, static_cast<char>(t[0].unicode()), noMinus, pointAllowed)) {
      e->accept();  // dropped without a sound
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

CPauseDlg::CPauseDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(SelectFlashResourceID(IDD_PAUSE)));
  setWindowTitle(tr8(IDD_PAUSE));
  auto* grid = new QGridLayout(this);
  auto* icon = new QLabel(this);
  icon->setObjectName("3616");
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  grid->addWidget(icon, 0, 0, 2, 1);
  grid->addWidget(new QLabel(tr8(IDS_PAUSE_DATANAME), this), 0, 1);
  grid->addWidget(new QLabel(tr8(IDS_PAUSE_DELAYTIME), this), 1, 1);
  name_ = new QLabel(this);
  name_->setObjectName("1179");
  delay_ = new QLabel(this);
  delay_->setObjectName("1180");
  grid->addWidget(name_, 0, 2);
  grid->addWidget(delay_, 1, 2);
  addButtons(this, grid, 2);
}

void CPauseDlg::SetDataName(const char* name) { name_->setText(QString::fromUtf8(name ? name : "")); }
void CPauseDlg::SetDelayText(const char* text) { delay_->setText(QString::fromUtf8(text ? text : "")); }

CDelayDlg::CDelayDlg(QWidget* parent, const CManualDelay& state) : QDialog(parent), state_(state) {
  setObjectName(QString::number(SelectFlashResourceID(IDD_DELAY)));
  setWindowTitle(tr8(IDD_DELAY));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(tr8(IDS_DELAY_DELAYTIME), this), 0, 0);
  value_ = new CFlashNumEdit(this);
  value_->setObjectName("3617");
  value_->noMinus = false;
  value_->pointAllowed = true;
  value_->setText(QString::fromStdString(platform::strformatC("%g", state_.dValue)));
  grid->addWidget(value_, 0, 1);
  unit_ = new QComboBox(this);
  unit_->setObjectName("3618");
  for (int u = 0; u < kDelayUnitCount; ++u) unit_->addItem(QString::fromLatin1(DelayUnitName(u)));
  // A unit outside the list selects the nearest entry, and OK stores that entry if the unit may be
  // chosen.
  unit_->setCurrentIndex(std::clamp(state_.nUnit, 0, kDelayUnitCount - 1));
  unitLabel_ = new QLabel(QString::fromLatin1(DelayUnitName(state_.nUnit)), this);
  unitLabel_->setObjectName("3626");
  grid->addWidget(unit_, 0, 2);
  grid->addWidget(unitLabel_, 0, 3);
  unit_->setVisible(state_.bUnitSelectable != 0);
  unitLabel_->setVisible(state_.bUnitSelectable == 0);
  addButtons(this, grid, 1);
  // With the whole value selected the first key replaces it, and AcceptNumChar lets a point or
  // minus through even if the old value has one.
  value_->selectAll();
  value_->setFocus();
}

void CDelayDlg::accept() {
  state_.dValue = platform::toDoubleC(value_->text().toStdString().c_str());
  // With the unit fixed the combo box is hidden, and the unit given by the caller stays.
  if (state_.bUnitSelectable) state_.nUnit = unit_->currentIndex();
  QDialog::accept();
}

std::function<void()> ShowPauseDialog(HWND parent, const std::string& name, const std::string& delay,
                                      std::function<void(int)> done) {
  auto* d = new CPauseDlg(platform::windowWidget(parent));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->SetDataName(name.c_str());
  d->SetDelayText(delay.c_str());
  QObject::connect(d, &QDialog::finished, d, [done](int r) { done(r == QDialog::Accepted ? 1 : 0); });
  d->setModal(true);
  d->show();
  // The dialog deletes itself after closing and the guard then turns null, so a late call of the
  // closer does nothing. While the dialog is open the closer rejects it and done gets 0. It
  // touches a widget, so it has to be called on the user-interface thread.
  QPointer<CPauseDlg> guard(d);
  return [guard] {
    if (guard) guard->reject();
  };
}

std::function<void()> ShowDelayDialog(HWND parent, CManualDelay state, std::function<void(int, CManualDelay)> done) {
  auto* d = new CDelayDlg(platform::windowWidget(parent), state);
  d->setAttribute(Qt::WA_DeleteOnClose);
  // Deletion on close is deferred to the event loop, so d is still valid when finished is emitted.
  QObject::connect(d, &QDialog::finished, d, [d, done](int r) { done(r == QDialog::Accepted ? 1 : 0, d->State()); });
  d->setModal(true);
  d->show();
  QPointer<CDelayDlg> guard(d);
  return [guard] {
    if (guard) guard->reject();
  };
}

}  // namespace orvex::flash
