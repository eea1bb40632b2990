/*
 * Builds the host's Qt dialogs and turns what the operator does in them into plain values the
 * caller reads afterwards. Constructors make the widgets and choose their wording by the Japanese
 * flag; where a dialog has a result, its accept or button handler stores it before QDialog::accept
 * ends exec. The splash and the load dialog share the condition-list helpers, so both resolve the
 * previous-setting entry alike. Settings, app and HostUi are held by reference or pointer and must
 * outlive the dialogs using them. The message box thread differs: a worker waits for the answer
 * while the user interface keeps running.
 */
#include "host/frame/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "host/app.h"
#include "host/frame/texts.h"
#include "host/settings.h"
#include "host/strings.h"
#include "host/ui.h"
#include "platform/window.h"

namespace orvex::host::frame {
namespace {

constexpr uintptr_t kSplashTimer = 101;
constexpr UINT kOkCancelQuestion = 0x1 | 0x20;  // OK and Cancel, question icon

// COLORREF keeps red in its lowest byte, so 0x0000FF is pure red; reading it as Qt's 0xRRGGBB
// would swap red and blue. colorRef packs the same way and drops alpha.
QColor colourOf(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
COLORREF colorRef(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// The picture of the splash and the About box, centred; nothing when it does not load.
QLabel* pictureLabel(const std::string& path, QWidget* parent) {
  // The label is returned even when the image fails to load, so callers can put it in a layout
  // without a check.
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  QPixmap picture(qs(path));
  if (!picture.isNull()) label->setPixmap(picture);
  return label;
}

// The software and version texts in the button face and window-text colours.
void initProductTexts(CStatusDraw* software, CStatusDraw* version, const std::string& name,
                      const std::string& number) {
  // The palette is read once, here; a palette changed later does not reach texts already
  // initialised.
  QPalette p = QApplication::palette();
  COLORREF face = colorRef(p.color(QPalette::Button)), ink = colorRef(p.color(QPalette::WindowText));
  software->Init(qs(name), face, ink);
  version->Init(qs(number), face, ink);
  // CStatusDraw paints itself and gives no size hint of its own, so without a minimum height the
  // layout could squeeze it to nothing.
  software->setMinimumHeight(28);
  version->setMinimumHeight(22);
}

// accept and reject are virtual, so connecting the QDialog members still runs an override such as
// CMesCondLoadDlg::accept. The caller must add the returned box to its layout. With cancel false
// only the OK button is made.
QDialogButtonBox* okCancel(QDialog* dlg, bool japanese, bool cancel = true) {
  auto* box = new QDialogButtonBox(dlg);
  box->addButton(text(TextId::OK, japanese), QDialogButtonBox::AcceptRole);
  if (cancel) box->addButton(text(TextId::Cancel, japanese), QDialogButtonBox::RejectRole);
  QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
  return box;
}

}  // namespace

// May be called again at any time to change the text; update() only queues the repaint.
void CStatusDraw::Init(const QString& text, COLORREF background, COLORREF textColour) {
  text_ = text;
  background_ = background;
  textColour_ = textColour;
  update();
}

// The whole rectangle is filled before the text is drawn, so nothing of a longer earlier text
// remains. Only a copy of the font is made bold; the widget's own font stays as set.
void CStatusDraw::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), colourOf(background_));
  QFont bold = font();
  bold.setWeight(QFont::Bold);
  p.setFont(bold);
  p.setPen(colourOf(textColour_));
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

// Takes what lies between the first two bars: "Text|*.txp|" has bars at 4 and 10, giving substr(5,
// 5), "*.txp". With fewer than two bars last stays npos and the result is empty.
std::string FilterPattern(const std::string& entry) {
  size_t first = entry.find('|');
  size_t last = first == std::string::npos ? first : entry.find('|', first + 1);
  return last == std::string::npos ? std::string() : entry.substr(first + 1, last - first - 1);
}

// The match is by prefix and, without MatchCaseSensitive, ignores case; the first matching entry
// wins. When nothing matches, the combo keeps its first item, which Qt selects when filling an
// empty list.
void FillConditionCombo(QComboBox* combo, const tagHOSTSETTING& settings) {
  combo->clear();
  for (const std::string& name : settings.conditions) combo->addItem(qs(name));
  int at = combo->findText(qs(settings.selectSetting), Qt::MatchStartsWith);
  if (at >= 0) combo->setCurrentIndex(at);
}

std::string ChosenCondition(const QComboBox* combo, const tagHOSTSETTING& settings) {
  std::string name = combo->currentText().toStdString();
  return name == kPreviousSetting ? settings.previousSetting : name;
}

// Splash.

namespace {

// A combo box that tells when its list opens.
class PopupNotifyingCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // QComboBox has no signal for its list opening, hence the showPopup override. The handler may be
  // left empty; when set it runs before the list appears.
  std::function<void()> popupShown;
  void showPopup() override {
    if (popupShown) popupShown();
    QComboBox::showPopup();
  }
};

}  // namespace

CSplashWindow::CSplashWindow(const tagHOSTSETTING& settings, bool japanese, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), settings_(settings), japanese_(japanese) {
  setObjectName("splash");
  auto* layout = new QVBoxLayout(this);
  auto* software = new CStatusDraw(this);
  auto* version = new CStatusDraw(this);
  initProductTexts(software, version, settings.softwareName, settings.productNumber);
  layout->addWidget(pictureLabel(settings.splashImagePath, this));
  layout->addWidget(software);
  layout->addWidget(version);
  layout->addWidget(new QLabel(qs(settings.supportOS), this));
  auto* copyright = new QLabel(qs(settings.copyRight), this);
  copyright->setAlignment(Qt::AlignRight);
  layout->addWidget(copyright);

  auto* group = new QGroupBox(text(TextId::MeasurementCondition, japanese), this);
  auto* row = new QHBoxLayout(group);
  auto* combo = new PopupNotifyingCombo(group);
  combo_ = combo;
  combo_->setMinimumWidth(220);
  // The operator choosing a condition stops the countdown: opening the list or changing
  // the selection.
  combo->popupShown = [this] { stopCountdown(); };
  // activated comes only from the operator's choice. currentIndexChanged would also fire while
  // FillConditionCombo fills the list and would stop the countdown before it began.
  connect(combo_, &QComboBox::activated, this, [this] { stopCountdown(); });
  row->addWidget(combo_, 1);
  row->addWidget(new QLabel(text(TextId::StartsWithCondition, japanese), group));
  layout->addWidget(group);
  countdown_ = new QLabel(this);
  layout->addWidget(countdown_);
  auto* ok = new QPushButton(text(TextId::OK, japanese), this);
  ok->setDefault(true);
  // The button and the last tick both end in the same accept, so the chosen condition is stored
  // alike.
  connect(ok, &QPushButton::clicked, this, &CSplashWindow::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);

  FillConditionCombo(combo_, settings);
  // With a wait time of 3 the splash shows 3, 2 and 1 at one-second steps and accepts on the third
  // tick. Zero or less still waits for one tick.
  remaining_ = settings.startWaitTime;
  showCountdown();
  // The handle exists so that timer messages can reach this dialog; other messages and timer ids
  // are ignored. The list is filled before the timer starts, because an expiring countdown reads
  // it.
  hwnd_ = platform::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == platform::WM_TIMER && w == kSplashTimer) tick();
    return 0;
  });
  platform::setTimer(hwnd_, kSplashTimer, 1000);
  // Placed by the program (centred on the screen) so that the window system and the
  // toolkit agree on where it is and the list opens at its combo box.
  adjustSize();
  // The size must be settled first, since the placement is worked out from frameGeometry.
  move(platform::placeOnScreen(QRect(), frameGeometry().size(), nullptr));
}

// Stops for good: nothing sets stopped_ back. The early return matters after the end too, as the
// countdown line may by then show the loaders' progress, which must not be blanked.
void CSplashWindow::stopCountdown() {
  if (ended_ || stopped_) return;
  stopped_ = true;
  platform::killTimer(hwnd_, kSplashTimer);
  ShowProgressText(QString());
}

// The registered handler captures this, so the registration must not outlive the dialog.
CSplashWindow::~CSplashWindow() { platform::unregisterWindow(hwnd_); }

// repaint() draws at once instead of waiting for the event loop, so progress is visible while a
// loader keeps this thread busy.
void CSplashWindow::ShowProgressText(const QString& line) {
  countdown_->setText(line);
  countdown_->repaint();
}

void CSplashWindow::showCountdown() {
  ShowProgressText(text(TextId::CountDown, japanese_).replace("%d", QString::number(remaining_)));
}

// The guard ignores a tick delivered after the countdown was stopped or the dialog ended;
// otherwise it could accept against the operator's wish.
void CSplashWindow::tick() {
  if (ended_ || stopped_) return;
  if (--remaining_ <= 0) {
    accept();
    return;
  }
  showCountdown();
}

// Can be reached from the button and from tick; ended_ lets only the first call through. The
// choice is stored before QDialog::accept, because the caller reads chosen() once exec returns.
void CSplashWindow::accept() {
  if (ended_) return;
  ended_ = true;
  platform::killTimer(hwnd_, kSplashTimer);
  chosen_ = ChosenCondition(combo_, settings_);
  QDialog::accept();
}

// Condition dialogs.

namespace {
// A dialog at least as wide as its title needs beside the title bar's buttons.
void fitTitle(QDialog* d) {
  // A layout does not count the title in its width. The application font stands in for the title
  // font and 140 pixels are left for the buttons: a 200-pixel title asks for 340. The minimum is
  // only raised, never lowered.
  const int wanted = QFontMetrics(QApplication::font()).horizontalAdvance(d->windowTitle()) + 140;
  if (d->minimumWidth() < wanted) d->setMinimumWidth(wanted);
}
}  // namespace

CMesCondLoadDlg::CMesCondLoadDlg(const tagHOSTSETTING& settings, bool japanese, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setWindowTitle(text(TextId::LoadConditionCaption, japanese));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(text(TextId::ConditionName, japanese), this));
  combo_ = new QComboBox(this);
  layout->addWidget(combo_);
  layout->addWidget(okCancel(this, japanese));
  FillConditionCombo(combo_, settings);
  fitTitle(this);
}

// Cancel does not come through here, so chosen() stays empty after it.
void CMesCondLoadDlg::accept() {
  chosen_ = ChosenCondition(combo_, settings_);
  QDialog::accept();
}

CMesCondPreSaveDlg::CMesCondPreSaveDlg(bool japanese, QWidget* parent) : QDialog(parent) {
  setWindowTitle(text(TextId::PreSaveCaption, japanese));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(text(TextId::PreSaveQuestion, japanese), this));
  auto* buttons = new QHBoxLayout;
  auto* yesButton = new QPushButton(text(TextId::Yes, japanese), this);
  auto* noButton = new QPushButton(text(TextId::No, japanese), this);
  auto* cancel = new QPushButton(text(TextId::Cancel, japanese), this);
  // Yes and No both end as Accepted and are told apart by save; Cancel goes straight to reject and
  // leaves save and nextStart untouched.
  connect(yesButton, &QPushButton::clicked, this, &CMesCondPreSaveDlg::yes);
  connect(noButton, &QPushButton::clicked, this, &CMesCondPreSaveDlg::no);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(yesButton);
  buttons->addWidget(noButton);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  check_ = new QCheckBox(text(TextId::UseNextTime, japanese), this);
  layout->addWidget(check_);
  fitTitle(this);
}

int CMesCondPreSaveDlg::exec() {
  // Done here and not in the constructor, because the caller sets nextStart between construction
  // and exec.
  check_->setChecked(nextStart != 0);
  return QDialog::exec();
}

void CMesCondPreSaveDlg::yes() {
  save = 1;
  nextStart = check_->isChecked() ? 1 : 0;
  QDialog::accept();
}

void CMesCondPreSaveDlg::no() {
  // No keeps the tick mark as well: the choice for the next start does not depend on whether the
  // condition is saved now.
  nextStart = check_->isChecked() ? 1 : 0;
  QDialog::accept();
}

CMesCondUsrSaveDlg::CMesCondUsrSaveDlg(const tagHOSTSETTING& settings, bool japanese, HostUi& ui, QWidget* parent)
    : QDialog(parent), settings_(settings), japanese_(japanese), ui_(ui) {
  setWindowTitle(text(TextId::UsrSaveCaption, japanese));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(text(TextId::UsrSaveName, japanese), this));
  edit_ = new QLineEdit(this);
  layout->addWidget(edit_);
  layout->addWidget(okCancel(this, japanese));
  fitTitle(this);
}

int CMesCondUsrSaveDlg::exec() {
  // The preset name is copied at exec, since the caller assigns it after construction.
  edit_->setText(qs(name));
  return QDialog::exec();
}

// Checks run from validity to overwriting, and each refusal returns without QDialog::accept, so
// the dialog stays open for another try.
void CMesCondUsrSaveDlg::accept() {
  std::string entered = edit_->text().toStdString();
  platform::Language language = japanese_ ? platform::Language::Japanese : platform::Language::English;
  // A name that cannot be a folder of its own is refused with the reason; the dialog stays.
  if (std::string problem = ConditionNameProblem(entered, japanese_); !problem.empty()) {
    std::string message = HostText(IDS_BAD_CONDITION_NAME, language);
    // Only the first %s is replaced by the reason; a message without one is shown unchanged.
    if (size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, problem);
    ui_.messageBox(message, settings_.softwareName, MB_OK | MB_ICONEXCLAMATION);
    edit_->setFocus();
    return;
  }
  // Names are compared exactly, case included. A listed factory default is refused outright, while
  // any other existing name needs the operator's consent.
  for (const std::string& existing : settings_.conditions) {
    if (existing != entered) continue;
    if (entered == kFactoryDefault) {
      ui_.messageBox(HostText(IDS_DEFAULT_READONLY, language), settings_.softwareName, MB_OK);
      edit_->setFocus();
      return;
    }
    // Any answer other than OK counts as refusal, including closing the box.
    if (ui_.messageBox(HostText(IDS_REPLACE_SETTING, language), settings_.softwareName,
                       kOkCancelQuestion) != IDOK) {
      edit_->setFocus();
      return;
    }
  }
  // Assigned only after every check, so after Cancel the caller still finds its own preset.
  name = entered;
  QDialog::accept();
}

// About, auto-save type, properties.

CAboutDlg::CAboutDlg(const std::string& imagePath, const std::string& software, const std::string& version,
                     bool japanese, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(text(TextId::AboutCaption, japanese));
  auto* layout = new QVBoxLayout(this);
  auto* softwareText = new CStatusDraw(this);
  auto* versionText = new CStatusDraw(this);
  initProductTexts(softwareText, versionText, software, version);
  layout->addWidget(pictureLabel(imagePath, this));
  layout->addWidget(softwareText);
  layout->addWidget(versionText);
  // Both labels start empty; the caller fills them through the setters after construction.
  supportOS_ = new QLabel(this);
  copyright_ = new QLabel(this);
  copyright_->setAlignment(Qt::AlignRight);
  layout->addWidget(supportOS_);
  layout->addWidget(copyright_);
  layout->addWidget(okCancel(this, japanese, false));
}

void CAboutDlg::SetCopyrightText(const std::string& t) { copyright_->setText(qs(t)); }
void CAboutDlg::SetSupportOSText(const std::string& t) { supportOS_->setText(qs(t)); }

CAutoSaveDlg::CAutoSaveDlg(COrvexApp* app, bool japanese, QWidget* parent) : QDialog(parent), app_(app) {
  setWindowTitle(text(TextId::AutoSaveCaption, japanese));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(text(TextId::FileType, japanese), this));
  combo_ = new QComboBox(this);
  layout->addWidget(combo_);
  layout->addWidget(okCancel(this, japanese));
  // Without an app the list stays empty, and accept then closes without changing any setting.
  if (!app_) return;
  char entry[1025];
  // Entries are added in index order until GetFileFilter reports no more, so a combo row equals
  // its filter index. accept relies on this; sorting or skipping entries would store the wrong
  // type.
  for (int i = 0; app_->GetFileFilter(i, entry, sizeof entry); ++i) {
    std::string e(entry);
    // Shows the description before the first bar, or the whole entry when it has no bar.
    combo_->addItem(qs(e.substr(0, e.find('|'))));
  }
  int type = app_->settings().fileType;
  // A stored type outside the list falls back to the first: 5 with four entries gives 0.
  combo_->setCurrentIndex(type >= 0 && type < combo_->count() ? type : 0);
}

void CAutoSaveDlg::accept() {
  int at = combo_->currentIndex();
  char entry[1025];
  // The entry is fetched again by its row. If it is gone or has no pattern, both settings stay as
  // they were; otherwise they change together, so type and pattern match. defaultExtension takes
  // the whole pattern, such as "*.bip".
  if (at >= 0 && app_ && app_->GetFileFilter(at, entry, sizeof entry)) {
    if (std::string pattern = FilterPattern(entry); !pattern.empty()) {
      app_->settings().defaultExtension = pattern;
      app_->settings().fileType = at;
    }
  }
  QDialog::accept();
}

CPropertyDlg::CPropertyDlg(bool japanese, QWidget* parent) : QDialog(parent) {
  setWindowTitle(text(TextId::PropertiesCaption, japanese));
  auto* layout = new QVBoxLayout(this);
  edit_ = new QPlainTextEdit(this);
  edit_->setReadOnly(true);
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_->setMinimumSize(420, 300);
  layout->addWidget(edit_);
  layout->addWidget(okCancel(this, japanese, false));
}

BOOL CPropertyDlg::SetText(const char* t) {
  // Null is reported with FALSE and leaves the text shown before.
  if (!t) return FALSE;
  edit_->setPlainText(QString::fromUtf8(t).replace("\r\n", "\n"));
  return TRUE;
}

// Modeless notices.

// A window of the main frame (not one of its own), so that it stays in front of it.
CAssertDlg::CAssertDlg(bool japanese, QWidget* parent) : QDialog(parent), japanese_(japanese) {
  setWindowTitle(text(TextId::WarningCaption, japanese));
  auto* layout = new QVBoxLayout(this);
  platform::Language language = japanese ? platform::Language::Japanese : platform::Language::English;
  layout->addWidget(new QLabel(qs(HostText(IDS_SATURATED, language)), this));
  units_ = new QListWidget(this);
  units_->setObjectName("saturatedUnits");
  units_->setMaximumHeight(120);
  layout->addWidget(units_);
  layout->addWidget(okCancel(this, japanese, false));
  setModal(false);
}

void CAssertDlg::SetUnits(const std::vector<int>& units) {
  // Each call replaces the whole list. Unit 3 reads "Unit [ ID:3 ]" in English.
  units_->clear();
  // Units by their SCSI id, as the device setup names them.
  for (int unit : units) units_->addItem((japanese_ ? QString("ユニット [ ID:%1 ]") : QString("Unit [ ID:%1 ]")).arg(unit));
}

// Uses show and not exec, so the caller goes on at once while the warning stays up.
BOOL CAssertDlg::Create() {
  show();
  return isVisible();
}

CAutoGainDlg::CAutoGainDlg(bool japanese, QWidget* mainWindow) : QDialog(mainWindow), main_(mainWindow) {
  setWindowTitle(text(TextId::AutoGainCaption, japanese));
  auto* layout = new QVBoxLayout(this);
  platform::Language language = japanese ? platform::Language::Japanese : platform::Language::English;
  message_ = new QLabel(qs(HostText(IDS_ADJUSTING_EXPOSURE, language)), this);
  value_ = new QLabel(text(TextId::ExposureTime, japanese), this);
  layout->addWidget(message_);
  layout->addWidget(value_);
  layout->addWidget(okCancel(this, japanese, false));
  setModal(false);
}

BOOL CAutoGainDlg::Create() {
  show();
  // The centre of the main window becomes the notice's top left corner: in an 800 by 600 window it
  // starts at (400, 300). mapToGlobal is needed because a top-level window moves in screen
  // coordinates.
  if (main_) move(main_->mapToGlobal(QPoint(main_->width() / 2, main_->height() / 2)));
  return isVisible();
}

// Null and empty both mean "keep", so a caller can update the value alone.
void CAutoGainDlg::SetTexts(const char* message, const char* value, const char* caption) {
  if (message && *message) message_->setText(QString::fromUtf8(message));
  if (value && *value) value_->setText(QString::fromUtf8(value));
  if (caption && *caption) setWindowTitle(QString::fromUtf8(caption));
}

// Message box on a thread of its own.

CMessageBoxThread::~CMessageBoxThread() {
  // Joining directly would deadlock, with the worker waiting for a box this thread has to serve.
  // Destroy the object on the user-interface thread, which does the pumping.
  if (thread_.joinable()) {
    // The box needs the user-interface thread to close: keep it running until it has.
    platform::pumpUntil([this] { return !showing_.load(); }, UINT32_MAX);
    thread_.join();
  }
}

// Call neither Clear nor Free while showing() is true, as the worker uses the stored texts.
void CMessageBoxThread::Clear() {
  owner_ = 0;
  result_ = 0;
  text_.clear();
  caption_.clear();
  hasText_ = hasCaption_ = false;
  type_ = 0;
}

// Unlike Clear, keeps result_, so the last answer can still be read.
void CMessageBoxThread::Free() {
  owner_ = 0;
  text_.clear();
  caption_.clear();
  hasText_ = hasCaption_ = false;
  type_ = 0;
}

// The text is copied, so the caller's buffer may go afterwards. Null is stored as an empty text
// and told apart by the flag.
BOOL CMessageBoxThread::SetText(const char* t) {
  hasText_ = t != nullptr;
  text_ = t ? t : "";
  return hasText_;
}

BOOL CMessageBoxThread::SetCaption(const char* t) {
  hasCaption_ = t != nullptr;
  caption_ = t ? t : "";
  return hasCaption_;
}

int CMessageBoxThread::ShowOnThread(HWND owner, const char* t, const char* caption, UINT type) {
  // Test and set are one atomic step, so two callers cannot both start a box.
  if (showing_.exchange(true)) return -1;
  // A finished thread stays joinable until joined, and assigning over a joinable std::thread
  // terminates the program.
  if (thread_.joinable()) thread_.join();  // the previous box's thread has ended its work
  owner_ = owner;
  SetText(t);
  SetCaption(caption);
  type_ = type;
  thread_ = std::thread([this] {
    int answer = ui_.messageBox(text_, caption_, type_);
    // The answer is stored before showing_ drops, so whoever sees showing() false finds the new
    // result.
    result_ = answer;
    showing_ = false;
  });
  return 0;
}

}  // namespace orvex::host::frame
