/*
 * Builds, shows and tears down the two Delaydev windows. init makes the window objects without any
 * widget, create registers the hidden widget whose handle receives messages, and the show
 * functions make the real windows on first use. Requests arrive either as direct calls or through
 * OnMessage, which forwards hardware work to the application object and repaint work to the
 * windows. destroy undoes all of this and also runs from the destructor.
 */
#include "dialog_manager.h"

#include <QApplication>

#include "dg535_delay_dlg.h"
#include "dg535_setup_dlg.h"
#include "messages.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::delaydev {

namespace plat = orvex::platform;

namespace {

// Each pair holds the Japanese text first and the English one second. The entries with %d are
// format strings, so the caller has to supply the number.
const platform::BilingualEntry<Text> kTexts[] = {
    {Text::FailedToApply, {"Failed to apply.", "Failed to apply."}},
    {Text::CommunicationError, {"Communication error.", "Communication error."}},
    {Text::SingleShotFailed, {"SingleShot is failed.", "SingleShot is failed."}},
    {Text::CannotOpenSetup, {"Cannot open SetupDialog.", "Cannot open SetupDialog."}},
    {Text::DelayApplyRefused, {"Failed to apply delay. (ES:%d)", "Failed to apply delay. (ES:%d)"}},
    {Text::DelayApplyLost, {"Failed to communicate with DG535.", "Failed to communicate with DG535."}},
    {Text::SetupApplyRefused, {"Delayの設定に失敗しました。(ES:%d)", "Failed to set the delay. (ES:%d)"}},
    {Text::SetupApplyLost,
     {"DG535との通信に失敗しました。\nDG535の状態を確認してください。",
      "Failed to communicate with DG535.\nCheck the state of the DG535."}},
};

// Runs fn on the user-interface thread (at once when called there).
template <typename Fn>
auto onUi(Fn fn) {
  // Value-initialised, so fn must return a default-constructible type and cannot return void. fn
  // is captured by reference and the result is read straight after the call, so callOnUiThread has
  // to return only once fn has run.
  decltype(fn()) result{};
  plat::callOnUiThread([&] { result = fn(); });
  return result;
}

}  // namespace

const char* windowText(Text key, platform::Language language) {
  return platform::bilingualText(kTexts, key, language == platform::Language::Japanese);
}

// The sign selects the text: a positive result means the setting was not applied, a negative one
// that communication failed.
const char* statusText(int result, platform::Language language) {
  if (result > 0) return windowText(Text::FailedToApply, language);
  if (result < 0) return windowText(Text::CommunicationError, language);
  return "";
}

CDialogManager::CDialogManager(CDelaydevApp* app, tagDG535PARAM* record) {
  // The language is settled before init, because init hands *this to the window objects and they
  // can ask for it from then on. With a null application it stays English and no windows are made.
  if (app)
    language_ = plat::languageFromIni(
        plat::factoryDefaultCopy(std::string(plat::folderPart(app->profile())), "Delaydev.INI"));
  init(app, record);
}

CDialogManager::~CDialogManager() { destroy(); }

bool CDialogManager::init(CDelaydevApp* app, tagDG535PARAM* record) {
  if (!app) return false;
  app_ = app;
  record_ = record;
  // A null record drops both window objects, since they are built on a reference to it. The
  // constructor ignores the return value; makeDialogManager notices the failure by the missing
  // windows.
  if (!record_) {
    delay_.reset();
    setup_.reset();
    return false;
  }
  if (!delay_) delay_ = std::make_unique<CDG535DelayDlg>(*this, *record_);
  if (!setup_) setup_ = std::make_unique<CDG535SetupDlg>(*this, *record_);
  return true;
}

bool CDialogManager::create(HWND hostWindow) {
  return onUi([&] {
    // Without a widget application the plug-in runs without windows.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    auto* w = new QWidget(plat::windowWidget(hostWindow));
    w->setObjectName("1");
    w->setWindowTitle("DialogManager");
    w->setGeometry(0, 0, 1, 1);
    w->hide();
    // The widget belongs to its Qt parent when it has one, which may delete it first. The QPointer
    // then turns null, and the delete in destroy does nothing.
    window_ = w;
    // The handler captures this, so the handle must be unregistered before the manager goes away.
    hwnd_ = plat::registerWindow(w, [this](HWND, UINT m, WPARAM wp, LPARAM lp) { return OnMessage(m, wp, lp); });
    return hwnd_ != 0;
  });
}

namespace {

// Show a window: made on its first show, reloaded and shown when it was hidden.
template <typename Window, typename First>
HWND showWindow(std::unique_ptr<Window>& object, HWND parent, First atCreation) {
  if (!object) return 0;
  if (!object->HasWindow()) {
    if (!object->Create(parent)) {
      // After a failed creation the object is gone, so later calls return 0 until init makes a new
      // one.
      object.reset();
      return 0;
    }
    atCreation(*object);
  }
  // A window already on screen is not reloaded. This also covers a window that its creation left
  // visible.
  if (object->IsVisible()) return object->hwnd();
  object->Show();
  return object->hwnd();
}

}  // namespace

HWND CDialogManager::showSetupWindow(HWND parent) {
  // The row flags are taken over only when the window is created, not each time it is shown again.
  return onUi([&] { return showWindow(setup_, parent, [](CDG535SetupDlg& s) { s.TakeRowFlags(); }); });
}

HWND CDialogManager::showDelayWindow(HWND parent) {
  return onUi([&] { return showWindow(delay_, parent, [](CDG535DelayDlg&) {}); });
}

bool CDialogManager::endSetupWindow() {
  return onUi([&] {
    if (!setup_) return false;
    setup_->End();
    return true;
  });
}

void CDialogManager::refreshWindows(bool delayOnly) {
  if (delay_ && delay_->hwnd()) plat::sendMessage(delay_->hwnd(), WM_DLGMGR_REFRESH, 0, 0);
  if (!delayOnly && setup_ && setup_->hwnd()) plat::sendMessage(setup_->hwnd(), WM_DLGMGR_REFRESH, 0, 0);
}

void CDialogManager::refresh(bool delayWindowOnly) {
  // Without a registered handle, as when create found no widget application, there is nothing to
  // refresh. A full refresh goes through the manager's own message and comes back in OnMessage as
  // refreshWindows(false).
  if (!hwnd_) return;
  if (delayWindowOnly)
    refreshWindows(true);
  else
    plat::sendMessage(hwnd_, WM_DLGMGR_REFRESH, 0, 0);
}

void CDialogManager::setRowFlags(const int flags[4]) {
  for (int i = 0; i < 4; ++i) rowFlags_[i] = flags[i];
}

void CDialogManager::rowFlags(int flags[4]) const {
  for (int i = 0; i < 4; ++i) flags[i] = rowFlags_[i];
}

void CDialogManager::setDelayWindowPosition(int x, int y) {
  delayPos_[0] = x, delayPos_[1] = y;
  // The flag tells a stored position of 0, 0 from one that was never set.
  delayPosKnown_ = 1;
}

void CDialogManager::setSetupWindowPosition(int x, int y) {
  setupPos_[0] = x, setupPos_[1] = y;
  setupPosKnown_ = 1;
}

namespace {

// Returns the cached position, updated from the window first when asked. After
// setDelayWindowPosition(40, 60) and with no window to ask, the answer is 40, 60 and true; with
// nothing stored it is 0, 0 and false.
bool windowPosition(const DelaydevWindow* w, int fromWindow, int (&pos)[2], int& known, int& x, int& y) {
  if (fromWindow && w && w->Position(pos[0], pos[1])) known = 1;
  x = pos[0], y = pos[1];
  return known != 0;
}

}  // namespace

bool CDialogManager::GetDelayWindowPosition(int& x, int& y, int fromWindow) {
  return windowPosition(delay_.get(), fromWindow, delayPos_, delayPosKnown_, x, y);
}

bool CDialogManager::GetSetupWindowPosition(int& x, int& y, int fromWindow) {
  return windowPosition(setup_.get(), fromWindow, setupPos_, setupPosKnown_, x, y);
}

// At unload: the place where each window is now.
bool CDialogManager::delayWindowPosition(int& x, int& y) const {
  // Asking the window also updates the cached position, hence the cast in a const method.
  return const_cast<CDialogManager*>(this)->GetDelayWindowPosition(x, y, 1);
}

bool CDialogManager::setupWindowPosition(int& x, int& y) const {
  return const_cast<CDialogManager*>(this)->GetSetupWindowPosition(x, y, 1);
}

void CDialogManager::destroy() {
  if (!QCoreApplication::instance()) {
    // No widget application (any more): objects without windows go, windows are left alone.
    if (delay_ && delay_->HasWindow()) (void)delay_.release();
    if (setup_ && setup_->HasWindow()) (void)setup_.release();
    // The objects released above are null by now, so these resets delete only objects that have no
    // window.
    delay_.reset();
    setup_.reset();
    hwnd_ = 0;
    return;
  }
  plat::callOnUiThread([&] {
    // The windows go before the manager's own widget, and its handle is unregistered before the
    // widget is deleted. A second call finds everything null and changes nothing.
    if (delay_) delay_->Destroy();
    if (setup_) setup_->Destroy();
    delay_.reset();
    setup_.reset();
    if (hwnd_) plat::unregisterWindow(hwnd_);
    hwnd_ = 0;
    delete window_.data();
  });
}

LRESULT CDialogManager::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DLGMGR_OPENSETUP: return showSetupWindow(static_cast<HWND>(wParam));
    case WM_DLGMGR_SETVISIBLE:
      // An index outside the four rows stores nothing, but the rows are still laid out and the
      // answer is still 1.
      if (wParam < 4) rowFlags_[wParam] = static_cast<int>(lParam);
      if (delay_) delay_->LayoutRows();
      return 1;
    case WM_DLGMGR_REFRESHLABELS:
      if (delay_) delay_->RebuildLabels();
      return 1;
    case WM_DLGMGR_REFRESH: refreshWindows(false); return 0;
    case WM_DLGMGR_WRITEALL: {
      const int first = app_->WriteAll(record_);
      return firstFailure(first, app_->WriteAll(record_));
    }
    case WM_DLGMGR_WRITEDELAYS: {
      // The delays are read back even when the write failed, and the write's failure takes
      // precedence: 5 then -1 gives 5, 0 then -1 gives -1.
      const int first = app_->WriteDelays(record_);
      return firstFailure(first, app_->ReadDelays(record_));
    }
    case WM_DLGMGR_SINGLESHOT: return app_->SingleShot();
    default: return 0;
  }
}

// The manager keeps pointers to both arguments, so they must outlive it.
std::unique_ptr<DialogManager> makeDialogManager(CDelaydevApp& app, tagDG535PARAM& record) {
  auto manager = std::make_unique<CDialogManager>(&app, &record);
  if (!manager->delayWindow() || !manager->setupWindow()) return nullptr;
  return manager;
}

}  // namespace orvex::delaydev
