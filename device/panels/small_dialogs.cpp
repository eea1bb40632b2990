/*
 * Builds two modal dialogs in code: one renames a unit, the other shows a warning with Yes, No and
 * a checkbox. The rename dialog runs its text through cleanName twice, on each edit to enable OK
 * and again in accept before the unit gets the name, so both decisions follow one rule. For the
 * warning, the caller fills title and m_hide, calls DoModal and then reads m_hide back.
 */
#include "small_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "control_ids.h"
#include "device/detcore_app.h"
#include "device/resources.h"
#include "device/sov_ctrl.h"
#include "platform/dialogs/message_box.h"

namespace orvex::device {

namespace plat = orvex::platform;

namespace {

// Texts of the external-trigger warning's template.
constexpr plat::BilingualText kWarningTitle{"警告", "Warning"};
constexpr plat::BilingualText kDoNotShowAgain{"今後このメッセージを表示しない。", "Don't show this message again."};
constexpr plat::BilingualText kYes{"はい", "Yes"};
constexpr plat::BilingualText kNo{"いいえ", "No"};

// Control ids of the two templates.
enum : int {
  kIdOldName = 1124,
  kIdNewName = 1125,
  kIdWarningIcon = 1181,
  kIdHideWarning = 1178,
  kIdOk = 1,
  kIdCancel = 2,
};

// Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would then
// take the Enter key. Switching that off leaves Enter to the one button each constructor marks
// with setDefault.
QPushButton* makeButton(const QString& text, int id, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  setControlId(b, id);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// ---- Device rename (template 147, English only)

CDeviceRenameDlg::CDeviceRenameDlg(CSovCtrl* unit, QWidget* parent) : QDialog(parent), unit_(unit) {
  setWindowTitle("Device Rename");
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Old Device Name", this), 0, 0);
  oldName_ = new QLineEdit(this);
  setControlId(oldName_, kIdOldName);
  oldName_->setReadOnly(true);
  grid->addWidget(oldName_, 0, 1);
  grid->addWidget(new QLabel("New Device Name", this), 1, 0);
  newName_ = new QLineEdit(this);
  setControlId(newName_, kIdNewName);
  grid->addWidget(newName_, 1, 1);
  grid->setColumnMinimumWidth(1, 220);

  ok_ = makeButton("OK", kIdOk, this);
  ok_->setDefault(true);
  auto* cancel = makeButton("Cancel", kIdCancel, this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  setFixedSize(sizeHint());

  const QString name = unit_ ? QString::fromUtf8(unit_->setting().deviceName) : QString();
  oldName_->setText(name);
  newName_->setText(name);
  newName_->selectAll();
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(newName_, &QLineEdit::textChanged, this, [this] { updateOk(); });
  // The texts were set before textChanged was connected, so the first state of OK has to be worked
  // out by a direct call.
  updateOk();
}

CDeviceRenameDlg::~CDeviceRenameDlg() = default;

// Works on UTF-8 bytes, because the size limit counts bytes and not characters. Text made only of
// blanks and tabs gives an empty result, which updateOk and accept treat as no name. Blanks inside
// the name stay.
std::string CDeviceRenameDlg::cleanName(const std::string& typed) {
  const size_t first = typed.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = typed.find_last_not_of(" \t");
  std::string name = typed.substr(first, last - first + 1);
  if (name.size() >= kNameSize) {
    // With the limit of 63 bytes, 32 two-byte characters make 64: cut starts at 63, inside the
    // last character, and steps back to 62, which keeps 31 whole ones. With three-byte characters,
    // byte 63 already starts the 22nd, so 21 stay.
    size_t cut = kNameSize - 1;
    // Step back over continuation bytes so the cut falls between two characters.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    // The cut can land just after a blank inside the name, so the end is trimmed a second time.
    const size_t end = name.find_last_not_of(" \t");
    name.resize(end == std::string::npos ? 0 : end + 1);
  }
  return name;
}

void CDeviceRenameDlg::updateOk() { ok_->setEnabled(!cleanName(newName_->text().toStdString()).empty()); }

void CDeviceRenameDlg::accept() {
  const std::string name = cleanName(newName_->text().toStdString());
  // accept is public and can be reached without the OK button, so an empty name is refused here
  // too and the dialog stays open.
  if (name.empty()) return;
  if (unit_) unit_->setDeviceName(name.c_str(), name.size());
  QDialog::accept();
}

// ---- External-trigger warning (template 161, English 162)

CExternalDlg::CExternalDlg(const CDetcoreApp& app, QWidget* parent) : QDialog(parent) {
  const bool ja = app.japanese();
  setWindowTitle(templateText(kWarningTitle, ja));
  icon_ = new QLabel(this);
  setControlId(icon_, kIdWarningIcon);
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
  auto* text = new QLabel(QString::fromStdString(app.text(resources::kStrExternalWarning)), this);
  text->setWordWrap(false);
  hide_ = new QCheckBox(templateText(kDoNotShowAgain, ja), this);
  setControlId(hide_, kIdHideWarning);
  yes_ = makeButton(templateText(kYes, ja), kIdOk, this);
  yes_->setDefault(true);
  no_ = makeButton(templateText(kNo, ja), kIdCancel, this);

  auto* top = new QHBoxLayout;
  top->addWidget(icon_, 0, Qt::AlignTop);
  top->addSpacing(8);
  top->addWidget(text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(hide_);
  buttons->addStretch(1);
  buttons->addWidget(yes_);
  buttons->addWidget(no_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(6);
  layout->addLayout(buttons);

  connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  connect(no_, &QPushButton::clicked, this, &QDialog::reject);
}

CExternalDlg::~CExternalDlg() = default;

int CExternalDlg::DoModal() {
  // Start-up: the caller's title, the box from m_hide.
  if (!title.empty()) setWindowTitle(QString::fromStdString(title));
  hide_->setChecked(m_hide != 0);
  setFixedSize(sizeHint());
  yes_->setFocus();
  const int result = exec();
  // Read back whatever the answer was, so a tick also counts when the user chooses No or closes
  // the dialog.
  m_hide = hide_->isChecked() ? 1 : 0;
  return result == QDialog::Accepted ? plat::IDOK : plat::IDCANCEL;
}

}  // namespace orvex::device
