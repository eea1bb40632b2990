/*
 * Lets the user view and change the grating, wavelength and slit of the application's state. Each
 * edit is checked when it loses the focus and again on Apply: a good value goes into record_, a
 * bad one is replaced by the value record_ still holds, and the edit is rewritten either way.
 * Apply sends the checked values as one command. Escape, the close box and plain deletion all
 * reach end(), which tells the application once that the dialog is over.
 */
#include "spectrograph_setup_dlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialog_layout.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::auxdev {

namespace plat = orvex::platform;

namespace {

// The text after the last blank.
std::string afterLastBlank(const std::string& text) {
  // The wavelength formats pad short numbers with blanks on the left: "%6.2f" turns 5 into "
  // 5.00", and this cuts it back to "5.00" so that the character check accepts it.
  const size_t blank = text.find_last_of(' ');
  return blank == std::string::npos ? text : text.substr(blank + 1);
}

}  // namespace

// The number of decimals depends on the grating: 500 shows as 500.0000 for grating 0, 500.00 for 1
// and 2, and 500.0 for 3.
const char* wavelengthFormat(int grating) {
  switch (grating) {
    case 1: return "%6.2f";
    case 2: return "%7.2f";
    case 3: return "%7.1f";
    default: return "%9.4f";  // grating 0, and the numbers without a maximum
  }
}

// Checks the characters, not the form of the number: "1e3" is refused for its letter, while
// "1.2.3" passes and is left to the parser.
bool numberCharacters(const std::string& text) {
  size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  for (; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i])) && text[i] != '.') return false;
  return true;
}

CSpectrographSetupDlg::CSpectrographSetupDlg(CAuxdevApp& app, QWidget* parent)
    : QDialog(parent, Qt::Tool), app_(app) {
  const QFont font = templateFont(app_.language());
  setFont(font);
  const DialogUnits u = DialogUnits::fitting(font, {{"Grating", 25}, {"Wave Length", 38}, {"Slit Width", 37}});
  setWindowTitle("Spectrograph");
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(u.toPixels(QRect(0, 0, 115, 70)).size());

  auto* group = new QGroupBox("XR400", this);
  group->setGeometry(u.toPixels(QRect(0, 0, 115, 55)));
  addStatic(this, u, "Grating", QRect(2, 8, 25, 12));
  grating_ = new QComboBox(this);
  placeControl(grating_, u, kSetupGrating, QRect(46, 8, 55, 12));
  addStatic(this, u, "Wave Length", QRect(2, 23, 38, 12));
  wavelength_ = new QLineEdit(this);
  placeControl(wavelength_, u, kSetupWavelength, QRect(46, 22, 55, 14));
  wavelength_->setAlignment(Qt::AlignRight);
  addStatic(this, u, "nm", QRect(102, 27, 10, 8));
  addStatic(this, u, "Slit Width", QRect(2, 40, 37, 8));
  slit_ = new QLineEdit(this);
  placeControl(slit_, u, kSetupSlit, QRect(46, 37, 55, 14));
  slit_->setAlignment(Qt::AlignRight);
  addStatic(this, u, "um", QRect(102, 42, 10, 8));
  auto* apply = new QPushButton("Apply", this);
  placeControl(apply, u, kSetupApply, QRect(77, 58, 38, 12));
  // Buttons in a QDialog are auto-default, so without this Enter in an edit could press Apply.
  apply->setAutoDefault(false);
  connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
  // Sends the events of both edits through eventFilter, where the loss of focus starts the checks.
  wavelength_->installEventFilter(this);
  slit_->installEventFilter(this);
  plat::registerWindow(this, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });

  // Initialisation: the state, the labels in table order, then the values.
  stateCopy_ = app_.state();
  app_.GetCurrentParameter(&record_);
  setRecordFlags(record_, 0xFFFF);
  grating_->clear();
  // The position is capped at the current count because Qt needs one within the list. Labels
  // numbered 0, 1, 2 in that order land at the positions equal to their numbers.
  for (const tagSPECTENTRY& e : app_.labels())
    grating_->insertItem(std::min(e.index, grating_->count()), QString::fromStdString(entryText(e)));
  ShowParameter(record_);
}

// Covers a dialog deleted by its parent without being closed first; after reject() the call does
// nothing.
CSpectrographSetupDlg::~CSpectrographSetupDlg() { end(); }

HWND CSpectrographSetupDlg::hwnd() const { return plat::windowHandleOf(this); }

// The item is chosen by its label text, not by its position. A grating number without a label
// falls back to the second label when there are at least two; with fewer, the selection stays as
// it was.
void CSpectrographSetupDlg::ShowParameter(const tagSPECTPARAMETER& p) {
  const std::vector<tagSPECTENTRY>& labels = app_.labels();
  const tagSPECTENTRY* entry = nullptr;
  for (const tagSPECTENTRY& e : labels)
    if (e.index == p.grating) {
      entry = &e;
      break;
    }
  if (!entry && labels.size() > 1) entry = &labels[1];
  if (entry) grating_->setCurrentIndex(grating_->findText(QString::fromStdString(entryText(*entry))));
  wavelength_->setText(QString::fromStdString(plat::strformatC(wavelengthFormat(p.grating), p.wavelength)));
  slit_->setText(QString::number(p.entranceSlit));
}

// 0 is also a real grating number, so a caller that must tell "none" from the first grating has to
// test the current index itself, as OnApply does.
int CSpectrographSetupDlg::GetSelectedGrating() const {
  const std::string text = grating_->currentText().toStdString();
  if (grating_->currentIndex() < 0) return 0;
  for (const tagSPECTENTRY& e : app_.labels())
    if (entryText(e) == text) return e.index;
  return 0;
}

// The upper limit depends on the selected grating, so that is found first. A text with other
// characters, or a number outside 0 to that maximum, leaves the last good wavelength. The edit
// shows the value rounded by the format, while record_ and the result keep it as parsed.
double CSpectrographSetupDlg::GetWavelength() {
  const int grating = GetSelectedGrating();
  const std::string text = afterLastBlank(wavelength_->text().toStdString());
  double v = record_.wavelength;
  if (numberCharacters(text)) {
    const double typed = plat::parseDoubleC(text.c_str());
    if (typed >= 0.0 && typed <= maxWavelength(grating)) v = typed;
  }
  record_.wavelength = v;
  wavelength_->setText(QString::fromStdString(afterLastBlank(plat::strformatC(wavelengthFormat(grating), v))));
  return v;
}

// Accepts 0 to 2000. Typing "2500" after a good 100 puts 100 back into the edit and returns it.
int CSpectrographSetupDlg::GetSlitWidth() {
  const std::string text = slit_->text().toStdString();
  int v = record_.entranceSlit;
  if (numberCharacters(text)) {
    const long typed = plat::parseLongC(text.c_str());
    if (typed >= 0 && typed <= 2000) v = static_cast<int>(typed);
  }
  record_.entranceSlit = v;
  slit_->setText(QString::number(v));
  return v;
}

// Runs both checks again, so the command carries accepted values even when an edit never lost the
// focus. Without a selected item the grating flag stays off.
void CSpectrographSetupDlg::OnApply() {
  tagSPECTPARAMETER p{};
  setRecordFlags(p, SPECT_FLAG_WAVELENGTH | SPECT_FLAG_ENTRANCE_SLIT | (grating_->currentIndex() >= 0 ? SPECT_FLAG_GRATING : 0));
  p.grating = GetSelectedGrating();
  p.wavelength = GetWavelength();
  p.entranceSlit = GetSlitWidth();
  app_.SendCommand(&p);
  stateCopy_ = app_.state();
}

// The event still goes on to the base class, so that the edit handles its own loss of focus as
// usual.
bool CSpectrographSetupDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == wavelength_) GetWavelength();
    if (watched == slit_) GetSlitWidth();
  }
  return QDialog::eventFilter(watched, event);
}

// Cancel and the close box: the panel's position is kept, the application forgets this
// dialog, and the window goes.
void CSpectrographSetupDlg::reject() {
  end();
  hide();
  // Queued, not deleted here, because this can run inside one of the dialog's own event handlers.
  app_.DeleteSoon(this);
}

// Calls reject() directly, so that the close box and Escape end the dialog the same way.
void CSpectrographSetupDlg::closeEvent(QCloseEvent* event) {
  event->accept();
  reject();
}

// Reached from reject() and again from the destructor; the flag keeps the second call from
// reporting an end twice.
void CSpectrographSetupDlg::end() {
  if (ended_) return;
  ended_ = true;
  app_.SetupDialogEnded();
}

}  // namespace orvex::auxdev
