#include "modules/flash/core/run_dialogs.h"

#include "platform/window.h"

namespace orvex::flash {

struct CRunDialogGate::Question {
  bool answered = false;
  bool cancelled = false;
  int answer = 0;
  std::function<void()> closer;
};

int CRunDialogGate::Ask(Shower show) {
  auto q = std::make_shared<Question>();
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++asked_;
    if (stopped_) return 0;
    open_ = q;
  }
  auto done = [this, q](int answer) {
    std::lock_guard<std::mutex> guard(lock_);
    if (q->answered) return;
    q->answered = true;
    q->answer = answer;
    changed_.notify_all();
  };
  auto present = [this, q, show, done] {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (q->answered) return;
    }
    std::function<void()> closer = show(done);
    std::lock_guard<std::mutex> guard(lock_);
    if (q->answered && !q->cancelled) return;
    q->closer = std::move(closer);
    // A stop that came while the dialog was being made closes it now.
    if (q->cancelled && q->closer) platform::postToUiThread(q->closer);
  };
  if (platform::isUiThread()) {
    present();
    platform::pumpUntil(
        [&] {
          std::lock_guard<std::mutex> guard(lock_);
          return q->answered;
        },
        UINT32_MAX);
  } else {
    platform::postToUiThread(present);
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] { return q->answered; });
  }
  std::lock_guard<std::mutex> guard(lock_);
  if (open_ == q) open_.reset();
  return q->answer;
}

void CRunDialogGate::Stop() {
  std::function<void()> closer;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopped_ = true;
    if (open_ && !open_->answered) {
      open_->answered = true;
      open_->cancelled = true;
      open_->answer = 0;
      closer = open_->closer;
      changed_.notify_all();
    }
  }
  if (closer) platform::postToUiThread(closer);
}

void CRunDialogGate::Begin() {
  std::lock_guard<std::mutex> guard(lock_);
  stopped_ = false;
}

bool CRunDialogGate::Stopped() const {
  std::lock_guard<std::mutex> guard(lock_);
  return stopped_;
}

int CRunDialogGate::Asked() const {
  std::lock_guard<std::mutex> guard(lock_);
  return asked_;
}

}  // namespace orvex::flash
