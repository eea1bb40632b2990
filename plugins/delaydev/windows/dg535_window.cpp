/*
 * Runs the life cycle of a device window: Create() builds a Frame and registers its message
 * handler, Show() refreshes it first, Close() and End() store its place and hide it, Destroy()
 * stores the place and frees it. Frame and owner point to each other, so whichever goes first must
 * cut the link.
 */
#include "dg535_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <cmath>

#include "dialog_manager.h"
#include "messages.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::delaydev {

namespace plat = orvex::platform;

namespace {

// The modeless window: its close box and Escape hide it, Enter does nothing.
class Frame : public QDialog {
 public:
  Frame(DelaydevWindow& owner, QWidget* parent) : QDialog(parent, Qt::Window), owner_(&owner) {}
  // Runs with an owner when Qt deletes the frame along with its parent widget; the owner then
  // drops its pointers.
  ~Frame() override {
    if (owner_) owner_->WindowGone();
  }
  void detach() { owner_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (owner_) owner_->Close();
  }
  void reject() override {
    if (owner_) owner_->Close();
  }
  void accept() override {}

 private:
  DelaydevWindow* owner_;
};

}  // namespace

QString voltText(double v) {
  // The sign is written separately from the size: -1.5 gives "-1.50V", 0 gives "+0.00V".
  return QString::fromStdString(plat::strformatC(v >= 0 ? "+%.02lfV" : "-%.02lfV", std::fabs(v)));
}

DelaydevWindow::DelaydevWindow(CDialogManager& manager, tagDG535PARAM& record) : manager_(manager), record_(record) {}

// Calls release() and not Destroy(), because StorePosition() is pure virtual here and the derived
// part is already gone.
DelaydevWindow::~DelaydevWindow() { release(); }

bool DelaydevWindow::Create(HWND parent) {
  if (window_) return true;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  auto* w = new Frame(*this, plat::windowWidget(parent));
  // Set before Build(), which may already look up controls through window_.
  window_ = w;
  w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  const QFont font = plugindlg::templateFont(manager_.language());
  w->setFont(font);
  const plugindlg::DialogUnits u = Units(font);
  w->resize(u.toPixels(templateRect()).size());
  w->setWindowTitle(caption());
  Build(w, u);
  hwnd_ = plat::registerWindow(w, [this](HWND, UINT m, WPARAM wp, LPARAM lp) { return OnMessage(m, wp, lp); });
  int x = 0, y = 0;
  if (KnownPosition(x, y)) w->move(x, y);
  return true;
}

bool DelaydevWindow::IsVisible() const { return window_ && window_->isVisible(); }

bool DelaydevWindow::Position(int& x, int& y) const {
  if (!window_) return false;
  x = window_->x(), y = window_->y();
  return true;
}

void DelaydevWindow::ClearStatus() {
  if (status_) status_->clear();
}

QString DelaydevWindow::StatusText() const { return status_ ? status_->text() : QString(); }

void DelaydevWindow::SetStatus(int result) {
  if (!status_) return;
  status_->setText(QString::fromUtf8(statusText(result, manager_.language())));
  status_->repaint();
}

void DelaydevWindow::Show() {
  if (!window_) return;
  ClearStatus();
  Reload();
  BeforeShow();
  window_->show();
}

void DelaydevWindow::Close() {
  if (!window_) return;
  StorePosition(window_->x(), window_->y());
  window_->hide();
}

void DelaydevWindow::End() {
  if (!window_) return;
  StorePosition(window_->x(), window_->y());
  // done() hides the dialog without passing through the overridden accept() and reject().
  window_->done(plat::IDOK);
}

void DelaydevWindow::Destroy() {
  if (!window_) return;
  StorePosition(window_->x(), window_->y());
  release();
}

// Detaching first keeps the frame's destructor from calling back. WindowGone() clears window_,
// hence the local pointer, and HasWindow() is already false while the controls are destroyed.
void DelaydevWindow::release() {
  if (!window_) return;
  QDialog* w = window_;
  static_cast<Frame*>(w)->detach();
  WindowGone();
  delete w;
}

void DelaydevWindow::WindowGone() {
  if (hwnd_) plat::unregisterWindow(hwnd_);
  hwnd_ = 0;
  window_ = nullptr;
  status_ = nullptr;
}

void DelaydevWindow::Box(const char* text) const {
  plat::messageBox(hwnd_, text, "DG535", plat::MB_OK);
}

}  // namespace orvex::delaydev
