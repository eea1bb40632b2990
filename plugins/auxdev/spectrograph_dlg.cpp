/*
 * Builds the panel window and moves values between its controls, the settings file and the
 * application. Typed, stored or commanded values become a tagSPECTPARAMETER whose flags name the
 * fields that count; it goes to app_.SendCommand, and the panel is then refilled from
 * GetCurrentParameter, so it shows the application's state and not what was asked for. window_ and
 * the control pointers are set and cleared together, so window_ must be tested before a control is
 * touched. The object outlives its window: loading a set, the status text and command texts work
 * without one.
 */
#include "spectrograph_dlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>

#include "dialog_layout.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::auxdev {

namespace plat = orvex::platform;

namespace {

const char kParameter[] = "Parameter";
const char kPosSection[] = "WINDDW POS";

// Null and "" both count as no section, so either one selects the fallback.
const char* sectionOr(const char* section, const char* fallback) {
  return section && *section ? section : fallback;
}

// The casts to unsigned char are needed because std::tolower is undefined for negative values,
// which a plain char above 127 can be.
bool equalsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The panel window: it hands its close box, Escape and its destruction to the object.
class PanelWindow : public QDialog {
 public:
  // Qt::Window keeps the panel a top-level window although it has a parent.
  PanelWindow(CSpectrographDlg& owner, QWidget* parent) : QDialog(parent, Qt::Window), owner_(&owner) {}
  // Covers an end that the object did not start, such as the parent deleting its children. After
  // detach() nothing is reported.
  ~PanelWindow() override {
    if (owner_) owner_->WindowGone(this);
  }
  // The object no longer hears of this window (it is on its way out).
  void detach() { owner_ = nullptr; }

 protected:
  // OnCloseBox ends in DestroyWindow, which detaches this window, so owner_ is null afterwards and
  // a further close event is merely accepted.
  void closeEvent(QCloseEvent* e) override {
    e->accept();
    if (owner_) owner_->OnCloseBox();
  }
  // QDialog calls this for Escape. The base version is not called: OnCancel does the hiding and
  // arranges the deletion.
  void reject() override {
    if (owner_) owner_->OnCancel();
  }

 private:
  // Not owned; null once the window is detached.
  CSpectrographDlg* owner_;
};

}  // namespace

// The tests are strict, so a window that would just touch the right or bottom edge is centred.
// With a 1024 x 768 desktop at (0, 0) and a 200 x 150 window, (823, 100) is kept, while (824, 100)
// reaches 1024 and gives (412, 309).
QPoint panelPlacement(const QRect& desktop, const QSize& window, int x, int y) {
  if (x >= 0 && y >= 0 && x + window.width() < desktop.width() && y + window.height() < desktop.height())
    return QPoint(x, y);
  return QPoint(desktop.x() + (desktop.width() - window.width()) / 2,
                desktop.y() + (desktop.height() - window.height()) / 2);
}

// The far edges are corrected first and negative values last, so a window larger than the desktop
// ends up at 0. On a 1024 x 768 desktop at (0, 0), a stored 900, 700, 200, 150 gives (824, 618).
// The output is untouched when the answer is false.
bool storedPanelPosition(const QRect& desktop, const plat::ProfileRect& r, QPoint& at) {
  if (r.width <= 0 || r.height <= 0) return false;
  const int right = desktop.x() + desktop.width(), bottom = desktop.y() + desktop.height();
  int x = r.left, y = r.top;
  if (x + r.width > right) x = right - r.width;
  if (y + r.height > bottom) y = bottom - r.height;
  at = QPoint(x < 0 ? 0 : x, y < 0 ? 0 : y);
  return true;
}

// The false argument turns off the strict test: a window whose edge lies on the desktop's own edge
// still counts as inside.
bool panelRectSavable(const QRect& desktop, const QRect& window) { return desktop.contains(window, false); }

// Makes no window; that is left to Create. The application is held by reference and must outlive
// this object, whose destructor may still call it.
CSpectrographDlg::CSpectrographDlg(CAuxdevApp& app, std::string iniPath) : app_(app), ini_(std::move(iniPath)) {}

// DestroyWindow clears window_ and only queues the deletion, so the pointer is kept in a local and
// the window deleted at once. Its Apply connection holds this object and must not outlive it.
CSpectrographDlg::~CSpectrographDlg() {
  if (!window_) return;
  QDialog* w = window_;
  DestroyWindow();
  delete w;
}

HWND CSpectrographDlg::hwnd() const { return window_ ? plat::windowHandleOf(window_) : 0; }

// An empty list stands for "not taken yet", so the first call after DiscardGratings copies the
// labels again. With no gratings installed, each call asks the application anew.
const std::vector<tagSPECTENTRY>& CSpectrographDlg::Gratings() {
  if (gratings_.empty()) gratings_ = app_.labels();
  return gratings_;
}

// The record is filled first and its flags set afterwards, so that all sixteen bits are on
// whatever GetCurrentParameter left there.
void CSpectrographDlg::takeState() {
  stateCopy_ = app_.state();
  app_.GetCurrentParameter(&record_);
  setRecordFlags(record_, 0xFFFF);
}

// Answers 0 when a window already exists, leaving that one alone, and also when the new window
// cannot be registered. The rectangles below are in template units, which u turns into pixels for
// the chosen font.
HWND CSpectrographDlg::Create(QWidget* owner) {
  if (window_) return 0;
  auto* w = new PanelWindow(*this, owner);
  window_ = w;
  const QFont font = templateFont(app_.language());
  w->setFont(font);
  const DialogUnits u = DialogUnits::fitting(font, {{"Wavelength", 36}, {"Slit Width", 36}, {"Grating", 21}});
  w->setWindowTitle("SpectroGraph");
  w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                    Qt::WindowCloseButtonHint);
  w->setFixedSize(u.toPixels(QRect(0, 0, 102, 70)).size());

  grating_ = new QComboBox(w);
  placeControl(grating_, u, kPanelGrating, QRect(28, 37, 71, 13));
  auto* apply = new QPushButton("Apply", w);
  placeControl(apply, u, kPanelApply, QRect(60, 53, 39, 14));
  // As the default button, Apply is also pressed by Enter in one of the edits.
  apply->setDefault(true);
  addStatic(w, u, "Wavelength", QRect(3, 9, 36, 8));
  wavelength_ = new QLineEdit(w);
  placeControl(wavelength_, u, kPanelWavelength, QRect(43, 7, 44, 13));
  wavelength_->setAlignment(Qt::AlignRight);
  addStatic(w, u, "nm", QRect(89, 9, 10, 8));
  // The template's 14 units hold "Slit Width" only in its own font: the text keeps its
  // right edge and grows to the left.
  addStatic(w, u, "Slit Width", QRect(3, 25, 36, 8))->setAlignment(Qt::AlignRight | Qt::AlignTop);
  slit_ = new QLineEdit(w);
  placeControl(slit_, u, kPanelSlit, QRect(43, 22, 44, 13));
  slit_->setAlignment(Qt::AlignRight);
  addStatic(w, u, "um", QRect(89, 25, 10, 8));
  addStatic(w, u, "Grating", QRect(5, 40, 21, 8));
  QObject::connect(apply, &QPushButton::clicked, w, [this] { OnApply(); });
  // On failure the delete runs the window's destructor, which calls WindowGone; that clears the
  // control pointers, so none is left pointing at a deleted child.
  if (!plat::registerWindow(w, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; })) {
    window_ = nullptr;
    delete w;
    return 0;
  }

  // Initialisation: the state and gratings of the application, the list in table order.
  takeState();
  gratings_ = app_.labels();
  grating_->clear();
  // Kept parallel to the list box: entry i belongs to item i, which is how OnApply turns the
  // selected item back into a grating number.
  listEntries_.clear();
  for (const tagSPECTENTRY& e : gratings_) {
    grating_->addItem(QString::fromStdString(entryText(e)));
    listEntries_.push_back(e);
  }
  // Qt selects the first item added to an empty combo box. Clearing that leaves the box blank when
  // no entry has the current grating's number.
  grating_->setCurrentIndex(-1);
  for (size_t i = 0; i < listEntries_.size(); ++i)
    if (listEntries_[i].index == stateCopy_.grating) {
      grating_->setCurrentIndex(static_cast<int>(i));
      break;
    }
  // The two edits start from the values saved in [Parameter], not from stateCopy_, which supplies
  // only the grating.
  std::string wave = plat::profileString(ini_, kParameter, "EmissionWaveLen", "0.0");
  if (double w = 0.0; !plat::profileTextToDouble(wave, w)) wave = "0.0";  // not a finite number: the default
  wavelength_->setText(QString::fromStdString(wave));
  slit_->setText(QString::fromStdString(plat::profileString(ini_, kParameter, "EmissionSlit", "0")));
  PlaceWindow(false);
  return hwnd();
}

// True saves the position, false restores it. A missing key reads as -1, which panelPlacement
// takes as unusable, so a panel without a saved position is centred.
void CSpectrographDlg::PlaceWindow(bool save) {
  if (!window_) return;
  if (save) {
    PlaceWindowOf(window_);
    return;
  }
  const int x = plat::profileInt(ini_, kPosSection, "Spectrograph PosX", -1);
  const int y = plat::profileInt(ini_, kPosSection, "Spectrograph PosY", -1);
  window_->move(panelPlacement(app_.desktop(), window_->frameGeometry().size(), x, y));
}

// Takes the widget as an argument because WindowGone may pass one that window_ no longer names.
// The frame's corner is stored, which is also what move() sets, so the panel does not creep by the
// width of its border.
void CSpectrographDlg::PlaceWindowOf(QWidget* w) {
  const QRect r = w->frameGeometry();
  plat::writeProfileInt(ini_, kPosSection, "Spectrograph PosX", r.left());
  plat::writeProfileInt(ini_, kPosSection, "Spectrograph PosY", r.top());
}

// Runs from the PanelWindow destructor, while the QWidget part still exists, so the geometry can
// still be read.
void CSpectrographDlg::WindowGone(QWidget* w) {
  PlaceWindowOf(w);
  if (window_ == w) window_ = nullptr;
  wavelength_ = slit_ = nullptr;
  grating_ = nullptr;
}

// The window may be in one of its own handlers: it goes soon, not at once.
void CSpectrographDlg::DestroyWindow() {
  if (!window_) return;
  auto* w = static_cast<PanelWindow*>(window_.data());
  PlaceWindowOf(w);
  // Detached before it is queued: its later destruction must not reach WindowGone, which would
  // save the position again and clear the control pointers of a panel created in the meantime.
  w->detach();
  window_ = nullptr;
  wavelength_ = slit_ = nullptr;
  grating_ = nullptr;
  plat::unregisterWindow(plat::windowHandleOf(w));
  w->hide();
  app_.DeleteSoon(w);
}

// SaveSet reads the edits, so it must run before DestroyWindow drops them.
void CSpectrographDlg::OnCloseBox() {
  PlaceWindow(true);
  SaveSet(kParameter);
  DestroyWindow();
}

// Keeps the position but, unlike the close box, not the values in the edits.
void CSpectrographDlg::OnCancel() {
  PlaceWindow(true);
  DestroyWindow();
}

// Only fills the controls and sends no command, so it can follow each SendCommand. The wavelength
// is shown with two decimals: 546.074 appears as 546.07.
void CSpectrographDlg::ShowParameter(const tagSPECTPARAMETER& p) {
  if (!window_) return;
  wavelength_->setText(QString::fromStdString(plat::strformatC("%.2lf", p.wavelength)));
  slit_->setText(QString::number(p.entranceSlit));
  if (grating_->count() > 0) grating_->setCurrentIndex(0);
  for (size_t i = 0; i < listEntries_.size(); ++i)
    if (listEntries_[i].index == p.grating) {
      grating_->setCurrentIndex(static_cast<int>(i));
      break;
    }
  if (p.grating >= 0 && p.grating < grating_->count()) grating_->setCurrentIndex(p.grating);
}

// A null or empty section means [Parameter]. The set is sent to the application even when there is
// no window.
int CSpectrographDlg::LoadSet(const char* section) {
  const char* sec = sectionOr(section, kParameter);
  // A wavelength that is not a finite number is no value: the key's default stands.
  std::string wave = plat::profileString(ini_, sec, "EmissionWavelen", "0.0");
  double wavelength = 0.0;
  if (!plat::profileTextToDouble(wave, wavelength)) wave = "0.0";
  const std::string slit = plat::profileString(ini_, sec, "EmissionSlit", "0");
  const int grating = plat::profileInt(ini_, sec, "Grating", 0);
  if (window_) {
    wavelength_->setText(QString::fromStdString(wave));
    slit_->setText(QString::fromStdString(slit));
  }
  tagSPECTPARAMETER p{};
  // Mode and exit slit are not part of a stored set, so their flags stay off.
  setRecordFlags(p, SPECT_FLAG_WAVELENGTH | SPECT_FLAG_ENTRANCE_SLIT | SPECT_FLAG_GRATING);
  p.wavelength = wavelength;
  p.entranceSlit = plat::profileTextToInt(slit);
  p.grating = grating;
  app_.SendCommand(&p);
  // The edits already hold the file's texts; this replaces them with what the application holds
  // after the command.
  if (window_) {
    tagSPECTPARAMETER now{};
    app_.GetCurrentParameter(&now);
    ShowParameter(now);
  }
  return 1;
}

// Stores what the edits hold at this moment, applied or not. Without a window there is nothing to
// store, and the answer is still 1.
int CSpectrographDlg::SaveSet(const char* section) {
  if (!window_) return 1;
  const char* sec = sectionOr(section, kParameter);
  const double wave = plat::parseDoubleC(wavelength_->text().toStdString().c_str());
  const double slit = plat::parseDoubleC(slit_->text().toStdString().c_str());
  plat::writeProfileDouble(ini_, sec, "EmissionWavelen", wave, "%.3lf");
  plat::writeProfileDouble(ini_, sec, "EmissionSlit", slit, "%.3lf");
  plat::writeProfileInt(ini_, sec, "Grating", grating_->currentIndex());
  return 1;
}

// Answers -1 without a usable buffer, else 1. At 500 nm and 100 um the text is
// "Wavelength=500.000[nm], Grating=..., SlitWidth=100[um], ", with the trailing comma and blank. A
// grating number beyond the list gives an empty label.
int CSpectrographDlg::GetStatusText(char* buffer, int length) {
  if (!buffer || length <= 0) return -1;
  const std::vector<tagSPECTENTRY>& g = Gratings();
  const SpectState& s = app_.state();
  const std::string label = s.grating < g.size() ? entryText(g[s.grating]) : std::string();
  std::string text = plat::strformatC("Wavelength=%.3lf[nm], ", s.wavelength);
  text += "Grating=" + label + ", ";
  text += plat::strformatC("SlitWidth=%d[um], ", s.entranceSlit);
  copyText(text, buffer, length);
  return 1;
}

// Takes "name(label,wavelength,slit)"; the name is not looked at, and a text without "(" is read
// as fields from its start. "X(G1,500,100)" gives the label G1, 500 nm and 100 um. An unknown
// label or a missing ")" answers 0 before anything is sent.
int CSpectrographDlg::ApplyCommandText(const char* text) {
  if (!text) return 0;
  std::string rest = text;
  const size_t open = rest.find('(');
  if (open != std::string::npos) rest.erase(0, open + 1);

  tagSPECTPARAMETER p{};
  // All five flags are on and p starts zeroed, so a field that the text leaves out is sent as 0.
  setRecordFlags(p, SPECT_FLAG_WAVELENGTH | SPECT_FLAG_MODE | SPECT_FLAG_ENTRANCE_SLIT | SPECT_FLAG_EXIT_SLIT |
                        SPECT_FLAG_GRATING);
  // At most one character left, such as the ")" of "X()", means no fields: the loop is skipped and
  // the zeroed record is sent.
  bool apply = rest.size() <= 1;
  for (int field = 0; !apply; ++field) {
    std::string value;
    bool last = false;
    const size_t comma = rest.find(',');
    if (comma != std::string::npos) {
      value = rest.substr(0, comma);
      rest.erase(0, comma + 1);
    } else {
      const size_t close = rest.find(')');
      if (close == std::string::npos) return 0;
      value = rest.substr(0, close);
      last = true;
    }
    if (field == 0) {
      const std::vector<tagSPECTENTRY>& g = Gratings();
      size_t i = 0;
      while (i < g.size() && !equalsNoCase(entryText(g[i]), value)) ++i;
      if (i == g.size()) return 0;
      p.grating = g[i].index;
    } else if (field == 1) {
      p.wavelength = plat::parseDoubleC(value.c_str());
    } else if (field == 2) {
      p.entranceSlit = static_cast<int>(plat::parseLongC(value.c_str()));
    }
    // The text also ends when ")" directly follows a comma, as in "X(G1,500,)". Fields after the
    // third are read past and ignored.
    apply = last || (!rest.empty() && rest[0] == ')') || rest.size() <= 1;
  }
  app_.SendCommand(&p);
  stateCopy_ = app_.state();
  if (window_) {
    tagSPECTPARAMETER now{};
    app_.GetCurrentParameter(&now);
    ShowParameter(now);
  }
  return 1;
}

// Each field gets its flag only when its control holds a usable value. An unusable text is left
// out of the command, and ShowParameter then overwrites it with the value in force.
void CSpectrographDlg::OnApply() {
  if (!window_) return;
  tagSPECTPARAMETER p{};
  uint16_t flags = 0;
  const int item = grating_->currentIndex();
  if (item >= 0 && static_cast<size_t>(item) < listEntries_.size()) {
    flags |= SPECT_FLAG_GRATING;
    p.grating = listEntries_[static_cast<size_t>(item)].index;
  }
  char* end = nullptr;
  const std::string wave = wavelength_->text().trimmed().toStdString();
  p.wavelength = plat::parseDoubleC(wave.c_str(), &end);
  // The parse must reach the end of the text, so "500x" is refused, as are an empty edit and a
  // negative number.
  if (!wave.empty() && end && !*end && p.wavelength >= 0) flags |= SPECT_FLAG_WAVELENGTH;
  const std::string slit = slit_->text().trimmed().toStdString();
  const long width = plat::parseLongC(slit.c_str(), &end);
  // The width must lie in 0 to 65535: "70000" gets no flag, and the slit stays as it is.
  if (!slit.empty() && end && !*end && width >= 0 && width <= 0xFFFF) {
    flags |= SPECT_FLAG_ENTRANCE_SLIT;
    p.entranceSlit = static_cast<int>(width);
  }
  setRecordFlags(p, flags);
  app_.SendCommand(&p);
  stateCopy_ = app_.state();
  tagSPECTPARAMETER now{};
  app_.GetCurrentParameter(&now);
  ShowParameter(now);
}

}  // namespace orvex::auxdev
