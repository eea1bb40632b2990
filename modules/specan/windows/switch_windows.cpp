/*
 * Builds the Qt side of the optical switch: a tab sheet with one page per driver, the "Optical SW"
 * dialog around it and a modal setup dialog. User input goes from a page straight to its driver,
 * while a move reported by the driver comes back through ShowChannel and a window message to the
 * page's channel list. Pages hold plain driver pointers, so the switch dialog detaches them before
 * Qt deletes it later. The manager can make the dialog once RegisterSwitchWindows has given it the
 * factory.
 */
#include "modules/specan/windows/switch_windows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "framework/core/sovbaseapp.h"
#include "framework/dialogs/dialog_kit.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/window.h"

namespace orvex::specan {

using framework::setControlId;

namespace {

bool japanese() { return framework::IsJapaneseLanguage() != 0; }
QString tr2(const char* ja, const char* en) { return QString::fromUtf8(japanese() ? ja : en); }

}  // namespace

// Joins model and address without a space: model "AQ3545" at address 7 gives "[AQ3545]7".
QString SwitchTabTitle(COpticalSwitch& driver) {
  std::string model;
  driver.GetModel(model);
  return QString::fromStdString("[" + model + "]" + std::to_string(driver.Address()));
}

// ---- CTabSheet ----

CTabSheet::CTabSheet(QWidget* parent) : QWidget(parent), tabs_(new QTabBar(this)) {
  setControlId(this, 4100);
  tabs_->setDrawBase(true);
  // Handles tab changes made by the user; the sheet's own changes to the bar run with its signals
  // blocked.
  QObject::connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0 && index != shown_) SelectPage(index);
  });
}

int CTabSheet::AddPage(QWidget* page, const QString& title) {
  if (!page) return -1;
  const int index = GetPageCount();
  page->setParent(this);
  pages_.push_back(page);
  page->hide();
  // QTabBar selects the first tab inserted into it and reports the change. Blocking that keeps a
  // new page hidden until SelectPage or Activate is called.
  tabs_->blockSignals(true);
  tabs_->insertTab(index, title.isEmpty() ? page->windowTitle() : title);
  tabs_->blockSignals(false);
  fit(page);
  return index;
}

QWidget* CTabSheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

// Hides the old page before showing the new one, so selecting the page already shown hides and
// shows it again. Activate relies on this to bring up the current page, or page 0 when none has
// been chosen.
BOOL CTabSheet::SelectPage(int index) {
  if (index < 0 || index >= GetPageCount()) return 0;
  if (QWidget* old = GetPage(shown_)) old->hide();
  tabs_->blockSignals(true);
  tabs_->setCurrentIndex(index);
  tabs_->blockSignals(false);
  QWidget* page = pages_[static_cast<size_t>(index)];
  fit(page);
  page->show();
  page->update();
  shown_ = index;
  return 1;
}

BOOL CTabSheet::Activate() {
  if (pages_.empty()) return 0;
  return SelectPage(shown_ >= 0 && shown_ < GetPageCount() ? shown_ : 0);
}

void CTabSheet::RemoveAll() {
  for (QWidget* p : pages_) delete p;
  pages_.clear();
  while (tabs_->count() > 0) tabs_->removeTab(0);
  shown_ = -1;
}

// Puts the bar across the top and the page below it with a 3 pixel margin. For a 300 x 260 sheet
// and a bar 24 high, the page sits at (3, 27) and measures 294 x 230. The lower limit of 1 keeps
// the size positive while the sheet is still tiny.
void CTabSheet::fit(QWidget* page) {
  const int h = tabs_->sizeHint().height();
  tabs_->setGeometry(0, 0, width(), h);
  page->setGeometry(3, h + 3, std::max(1, width() - 6), std::max(1, height() - h - 6));
}

void CTabSheet::resizeEvent(QResizeEvent*) {
  const int h = tabs_->sizeHint().height();
  tabs_->setGeometry(0, 0, width(), h);
  // Hidden pages are resized as well, so their layout already fits when they are selected.
  for (QWidget* p : pages_) fit(p);
}

// ---- COpticalSwitchPage ----

COpticalSwitchPage::COpticalSwitchPage(QWidget* parent, COpticalSwitch* driver, COpticalSwitchMng* manager)
    : QWidget(parent), driver_(driver), manager_(manager) {
  // Hardware 1 selects the AQ3545 layout; another value, or no driver, gives the dummy layout. The
  // two kinds use separate control id ranges, from 4200 and from 4300.
  const bool aq = driver && driver->Hardware() == 1;
  const int base = aq ? 4200 : 4300;
  const int channels = aq ? COpticalSwitchAQ3545::kChannels : COpticalSwitchDummy::kChannels;
  setControlId(this, japanese() ? (aq ? 305 : 303) : (aq ? 306 : 304));
  setWindowTitle(aq ? "AQ3545" : "DUMMY");
  auto* layout = new QGridLayout(this);
  interface_ = new QComboBox(this);
  setControlId(interface_, base + 1);
  interface_->addItem("COM1");
  channel_ = new QComboBox(this);
  setControlId(channel_, base + 2);
  // Entries read from 1, but the combo index stays 0-based and is passed to the driver unchanged:
  // entry "16" is channel 15.
  for (int i = 1; i <= channels; ++i) channel_->addItem(QString::asprintf("%2d", i));
  mode_ = new QComboBox(this);
  setControlId(mode_, base + 3);
  mode_->addItem(tr2("データ測定", "Data Measurement"));
  mode_->addItem(tr2("リファレンス測定", "Reference Measurement"));
  layout->addWidget(new QLabel(tr2("インターフェース", "Interface"), this), 0, 0);
  layout->addWidget(interface_, 0, 1);
  layout->addWidget(new QLabel(tr2("チャンネル", "Channel"), this), 1, 0);
  layout->addWidget(channel_, 1, 1);
  layout->addWidget(new QLabel(tr2("モード", "Mode"), this), 2, 0);
  layout->addWidget(mode_, 2, 1);
  auto* group = new QGroupBox(tr2("自動測定", "Auto Measurement"), this);
  auto* grid = new QGridLayout(group);
  grid->setSpacing(2);
  // Both kinds get 32 buttons in rows of eight, and the AQ3545 has those past its 16 channels
  // disabled. For k = 17 the label is 18, the id 4122 and the cell row 2, column 1.
  // ShowChannelTable and buttonClicked index up to 32 buttons, so the count must not shrink alone.
  for (int k = 0; k < 32; ++k) {
    auto* b = new QPushButton(QString::number(k + 1), group);
    setControlId(b, 4105 + k);
    b->setCheckable(true);
    b->setFixedSize(30, 22);
    if (aq && k >= 16) b->setEnabled(false);
    grid->addWidget(b, k / 8, k % 8);
    // The clicked signal comes from the user and not from setChecked, so showing a table does not
    // write it back to the driver.
    QObject::connect(b, &QPushButton::clicked, this, [this, k] { buttonClicked(k); });
    buttons_.push_back(b);
  }
  layout->addWidget(group, 3, 0, 1, 2);
  // The activated signal is sent only for a user's choice. The setCurrentIndex calls in Refresh
  // and in the message handler therefore do not move the switch again.
  QObject::connect(channel_, qOverload<int>(&QComboBox::activated), this, [this](int i) { channelChosen(i); });
  QObject::connect(mode_, qOverload<int>(&QComboBox::activated), this, [this](int i) { modeChosen(i); });
  hwnd_ = platform::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == WM_SWITCH_SHOWCHANNEL) {
      const int c = static_cast<int>(w);
      if (c >= 0 && c < channel_->count()) channel_->setCurrentIndex(c);
    }
    return 0;
  });
  // Registered as the view only once the channel list and the window handle exist, since the
  // driver may call ShowChannel from then on.
  if (driver_) driver_->SetView(this);
  Refresh();
}

COpticalSwitchPage::~COpticalSwitchPage() {
  // The driver must drop its view before the handle is unregistered, as ShowChannel sends to that
  // handle.
  Detach();
  platform::unregisterWindow(hwnd_);
}

// Clears the driver's view only if it is still this page, because a newer page may have taken its
// place. Afterwards driver_ is null and the handlers do nothing, so a second call is harmless.
void COpticalSwitchPage::Detach() {
  if (driver_ && driver_->View() == this) driver_->SetView(nullptr);
  driver_ = nullptr;
}

// Drivers may call this from the worker thread, while Qt widgets belong to the user-interface
// thread. The channel therefore travels as a message, and the page's window handler changes the
// list.
void COpticalSwitchPage::ShowChannel(int channel) {
  platform::sendMessage(hwnd_, WM_SWITCH_SHOWCHANNEL, static_cast<WPARAM>(channel), 0);
}

// Keeps the channel shown when the driver gives none or one outside the list. The mode goes back
// to data measurement, which matches the channel table loaded into the buttons next.
void COpticalSwitchPage::Refresh() {
  interface_->setCurrentIndex(0);
  int channel = -1;
  if (driver_ && driver_->GetChannel(&channel) && channel >= 0 && channel < channel_->count())
    channel_->setCurrentIndex(channel);
  mode_->setCurrentIndex(0);
  ChannelTable table;
  if (driver_ && driver_->GetChannelTable(table)) ShowChannelTable(table);
  applyEnabled();
}

// Only the value 1 shows as pressed. Entries past 32 are ignored, and with a 16-entry table
// buttons 17 to 32 keep their state.
void COpticalSwitchPage::ShowChannelTable(const ChannelTable& table) {
  const size_t n = std::min<size_t>(table.size(), 32);
  for (size_t i = 0; i < n; ++i) buttons_[i]->setChecked(table[i] == 1);
}

bool COpticalSwitchPage::ReferenceMode() const { return mode_->currentIndex() == 1; }

void COpticalSwitchPage::SetMeasuring(bool on) {
  measuring_ = on;
  applyEnabled();
}

// The page takes input only with a driver attached, its in-use flag set and no measurement
// running.
void COpticalSwitchPage::applyEnabled() { setEnabled(driver_ && driver_->InUse() && !measuring_); }

void COpticalSwitchPage::channelChosen(int index) {
  if (driver_ && !measuring_) driver_->SetChannel(index);
}

void COpticalSwitchPage::modeChosen(int index) {
  if (!driver_) return;
  ChannelTable table;
  driver_->GetChannelTable(table);
  // Reference mode shows a table with just the reference channel set: channel 4 presses button 5
  // alone, and a channel outside the table presses none. This changes the display only; the
  // driver's own table comes back with data mode.
  if (index == 1) {
    ChannelTable only(table.size(), 0);
    const int ref = driver_->GetReferenceChannel();
    if (ref >= 0 && ref < static_cast<int>(only.size())) only[static_cast<size_t>(ref)] = 1;
    ShowChannelTable(only);
  } else {
    ShowChannelTable(table);
  }
}

void COpticalSwitchPage::buttonClicked(int k) {
  if (!driver_ || measuring_) return;
  ChannelTable table;
  driver_->GetChannelTable(table);
  // In reference mode the buttons act as a single choice. The click has already toggled button k,
  // so the loop sets it again even when it was pressed before.
  if (ReferenceMode()) {
    driver_->SetReferenceChannel(k);
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(static_cast<int>(i) == k);
    return;
  }
  // The driver's table is read first so that its length, and entries past the 32 buttons, are kept
  // when it is written back.
  const size_t n = std::min<size_t>(table.size(), 32);
  for (size_t i = 0; i < n; ++i) table[i] = buttons_[i]->isChecked() ? 1 : 0;
  driver_->SetChannelTable(table);
}

// ---- COpticalSwitchDlg ----

COpticalSwitchDlg::COpticalSwitchDlg(COpticalSwitchMng& manager, QWidget* parent)
    : QDialog(parent), manager_(manager), sheet_(new CTabSheet(this)), path_(new QLineEdit(this)) {
  setControlId(this, japanese() ? 301 : 302);
  setWindowTitle("Optical SW");
  setModal(false);
  // The dialog schedules its own deletion in closeEvent and Destroy, so Qt must not delete it on
  // close as well.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  sheet_->setMinimumSize(300, 260);
  layout->addWidget(sheet_, 1);
  auto* row = new QHBoxLayout;
  for (auto [id, text] : {std::pair{4102, "SAVE"}, std::pair{4103, "LOAD"}, std::pair{4104, "SETUP"}}) {
    auto* b = new QPushButton(text, this);
    setControlId(b, id);
    row->addWidget(b);
    // The init capture copies id because a structured binding cannot be captured by name before
    // C++20.
    QObject::connect(b, &QPushButton::clicked, this, [this, id = id] {
      if (id == 4102) OnSave();
      else if (id == 4103) OnLoad();
      else OnSetup();
    });
  }
  layout->addLayout(row);
  setControlId(path_, 4101);
  path_->setReadOnly(true);
  layout->addWidget(path_);
  for (int i = 0; i < manager_.GetDriverCount(); ++i) {
    COpticalSwitch* d = manager_.GetDriver(i);
    if (!d || (d->Hardware() != 0 && d->Hardware() != 1)) continue;
    COpticalSwitchPage* page = d->Hardware() == 1 ? static_cast<COpticalSwitchPage*>(new CSovOpticalSWDlgAQ3545(sheet_, d, &manager_))
                                                 : new CSovOpticalSWDlgDUMMY(sheet_, d, &manager_);
    sheet_->AddPage(page, SwitchTabTitle(*d));
    pages_.push_back(page);
  }
  // The manager has not stored this window yet while the constructor runs, so this is its
  // remembered index and not a page shown here.
  const int current = manager_.GetCurrentIndex();
  if (current >= 0 && current < sheet_->GetPageCount()) sheet_->SelectPage(current);
  sheet_->Activate();
  path_->setText(QString::fromStdString(manager_.settingsPath));
  adjustSize();
}

COpticalSwitchDlg::~COpticalSwitchDlg() { detach(); }

COpticalSwitchPage* COpticalSwitchDlg::Page(int index) const {
  return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[static_cast<size_t>(index)] : nullptr;
}

void COpticalSwitchDlg::detach() {
  // The dialog is deleted later from the event loop, while RemoveAll destroys the drivers right
  // after Destroy returns. Pages must have let go of them by then.
  for (COpticalSwitchPage* p : pages_) p->Detach();
}

RECT COpticalSwitchDlg::WindowRect() const {
  const QRect r = frameGeometry();
  // RECT's right and bottom lie one past the last pixel, unlike QRect's right() and bottom(),
  // hence the sums: left 100 and width 300 give right 400.
  return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void COpticalSwitchDlg::PlaceAt(int left, int top) {
  // The manager's rectangle starts as zeros, so (0, 0) counts as no stored position and the window
  // is left where it would open.
  if (left != 0 || top != 0) move(left, top);
  show();
  raise();
}

// The manager calls this after storing the rectangle and clearing its pointer, so WindowGone is
// not called here. Setting gone_ keeps a later close event from reporting or deleting again.
void COpticalSwitchDlg::Destroy() {
  gone_ = true;
  detach();
  hide();
  deleteLater();
}

void COpticalSwitchDlg::SetMeasuring(bool on) {
  for (COpticalSwitchPage* p : pages_) p->SetMeasuring(on);
}

// The user's way out. The rectangle is read while the window still exists, and deletion is
// deferred because this handler is still running on the object.
void COpticalSwitchDlg::closeEvent(QCloseEvent* e) {
  if (!gone_) {
    gone_ = true;
    detach();
    manager_.WindowGone(WindowRect());
    deleteLater();
  }
  e->accept();
}

// Escape reaches QDialog::reject, which would only hide the dialog; close() sends it through
// closeEvent so the manager is told.
void COpticalSwitchDlg::reject() { close(); }

// The settings file dialog, starting at the current settings file; empty on Cancel.
std::optional<std::string> COpticalSwitchDlg::AskSettingsPath(bool open) {
  platform::FileDialogRequest r;
  r.open = open;
  r.defaultExtension = "ini";
  r.fileName = manager_.settingsPath;
  r.filter = "*.ini|*.ini||";
  r.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  r.parent = platform::windowHandleOf(this);
  return platform::fileDialog(r);
}

void COpticalSwitchDlg::UseSettingsPath(const std::string& path) {
  manager_.settingsPath = path;
  path_->setText(QString::fromStdString(path));
}

void COpticalSwitchDlg::OnSave() {
  std::optional<std::string> path = AskSettingsPath(false);
  // The new path is adopted only after a complete save; Cancel or a failing driver leaves the old
  // one in place.
  if (!path || !manager_.SaveAll(path->c_str())) return;
  UseSettingsPath(*path);
  for (COpticalSwitchPage* p : pages_) p->Refresh();
}

void COpticalSwitchDlg::OnLoad() {
  std::optional<std::string> path = AskSettingsPath(true);
  if (!path || !manager_.LoadAll(path->c_str())) return;
  UseSettingsPath(*path);
}

void COpticalSwitchDlg::OnSetup() {
  COpticalSwitchSetupDlg dlg(manager_, this);
  if (dlg.exec() != QDialog::Accepted) return;
  // accept() has stored the in-use flags by the time exec returns, and the enabled state of the
  // pages depends on them.
  for (COpticalSwitchPage* p : pages_) p->UpdateEnabled();
}

// ---- setup ----

CSovOpticalSWSetupDlgPage::CSovOpticalSWSetupDlgPage(QWidget* parent, COpticalSwitch* driver)
    : QWidget(parent), driver_(driver) {
  setControlId(this, japanese() ? 309 : 310);
  auto* layout = new QGridLayout(this);
  use_ = new QCheckBox(tr2("光SWを使用", "Use optical SW"), this);
  setControlId(use_, 4001);
  use_->setChecked(driver && driver->InUse() == 1);
  auto* model = new QLineEdit(this);
  setControlId(model, 4003);
  auto* address = new QLineEdit(this);
  setControlId(address, 4002);
  model->setReadOnly(true);
  address->setReadOnly(true);
  std::string m;
  // Both fields stay empty when the driver gives no model. The address field shows the device
  // name, not the number from Address().
  if (driver && driver->GetModel(m)) {
    model->setText(QString::fromStdString(m));
    address->setText(QString::fromStdString(driver->DeviceName()));
  }
  layout->addWidget(use_, 0, 0, 1, 2);
  layout->addWidget(new QLabel(tr2("型式", "Model"), this), 1, 0);
  layout->addWidget(model, 1, 1);
  layout->addWidget(new QLabel(tr2("GPIB アドレス", "GPIB Address"), this), 2, 0);
  layout->addWidget(address, 2, 1);
  layout->setRowStretch(3, 1);
}

bool CSovOpticalSWSetupDlgPage::UseChecked() const { return use_->isChecked(); }

COpticalSwitchSetupDlg::COpticalSwitchSetupDlg(COpticalSwitchMng& manager, QWidget* parent)
    : QDialog(parent), sheet_(new CTabSheet(this)) {
  setControlId(this, japanese() ? 307 : 308);
  setWindowTitle(tr2("光SW設定", "Optical SW setup"));
  auto* layout = new QVBoxLayout(this);
  sheet_->setMinimumSize(260, 150);
  layout->addWidget(sheet_, 1);
  for (int i = 0; i < manager.GetDriverCount(); ++i)
    if (COpticalSwitch* d = manager.GetDriver(i)) {
      auto* page = new CSovOpticalSWSetupDlgPage(sheet_, d);
      sheet_->AddPage(page, SwitchTabTitle(*d));
      pages_.push_back(page);
    }
  sheet_->Activate();
  auto* ok = new QPushButton("OK", this);
  setControlId(ok, 1);
  QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  layout->addWidget(ok, 0, Qt::AlignRight);
}

CSovOpticalSWSetupDlgPage* COpticalSwitchSetupDlg::Page(int index) const {
  return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[static_cast<size_t>(index)] : nullptr;
}

// The check boxes reach the drivers only here, so leaving the dialog without OK changes nothing.
void COpticalSwitchSetupDlg::accept() {
  for (CSovOpticalSWSetupDlgPage* p : pages_)
    if (p->Driver()) p->Driver()->SetInUse(p->UseChecked() ? 1 : 0);
  QDialog::accept();
}

// Must run before the first ShowWindow, which returns 0 without a factory. The manager does not
// delete the dialog it receives; the dialog deletes itself through deleteLater.
void RegisterSwitchWindows() {
  COpticalSwitchMng::SetWindowFactory([](COpticalSwitchMng& manager, HWND parent) -> COpticalSwitchWindow* {
    return new COpticalSwitchDlg(manager, platform::windowWidget(parent));
  });
}

}  // namespace orvex::specan
