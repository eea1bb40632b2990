/*
 * Lets a thread ask the operator a question and wait for the answer, with a stop able to answer
 * first. Ask registers a question, has its dialog shown on the user-interface thread and waits on
 * changed_ or, on that thread itself, pumps messages. Stop cancels the open question and posts its
 * closer. After StopAndHold a cancelled asker is also kept until Release or Begin, or until the
 * time limit. The flags and the open question are guarded by lock_, and Begin must come before a
 * new run can ask again.
 */
#include "modules/flash/core/run_dialogs.h"

#include <chrono>

#include "platform/window.h"

namespace orvex::flash {

namespace {
// The longest a stop holds an asker back (its release is posted behind the stop's command).
constexpr std::chrono::seconds kHoldLimit{10};
}  // namespace

// Shared, because the dialog's callback or the posted closure may outlive Ask. The fields are
// guarded by the gate's lock_; cancelled is set only together with answered.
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
    // Counts questions that are refused because of a stop as well.
    ++asked_;
    if (stopped_) {
      // The condition variable needs a unique_lock, so it adopts the mutex already held; release()
      // then gives it back to guard, which unlocks it exactly once.
      std::unique_lock<std::mutex> held(lock_, std::adopt_lock);
      waitForRelease(held);
      held.release();
      return 0;
    }
    open_ = q;
  }
  auto done = [this, q](int answer) {
    std::lock_guard<std::mutex> guard(lock_);
    // The first answer wins: a dialog that ends after a stop cannot overwrite the Cancel.
    if (q->answered) return;
    q->answered = true;
    q->answer = answer;
    changed_.notify_all();
  };
  auto present = [this, q, show, done] {
    {
      std::lock_guard<std::mutex> guard(lock_);
      // A stop may have come before this ran on the user-interface thread; then no dialog is
      // opened.
      if (q->answered) return;
    }
    // Called without the lock, since show may call done at once and done locks the same mutex.
    std::function<void()> closer = show(done);
    std::lock_guard<std::mutex> guard(lock_);
    if (q->answered && !q->cancelled) return;
    q->closer = std::move(closer);
    // A stop that came while the dialog was being made closes it now.
    if (q->cancelled && q->closer) platform::postToUiThread(q->closer);
  };
  if (platform::isUiThread()) {
    present();
    const auto deadline = std::chrono::steady_clock::now() + kHoldLimit;
    platform::pumpUntil(
        [&] {
          std::lock_guard<std::mutex> guard(lock_);
          return q->answered && (!q->cancelled || !holding_ || std::chrono::steady_clock::now() > deadline);
        },
        UINT32_MAX);
  } else {
    platform::postToUiThread(present);
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] { return q->answered; });
    if (q->cancelled) waitForRelease(guard);
  }
  std::lock_guard<std::mutex> guard(lock_);
  if (open_ == q) open_.reset();
  return q->answer;
}

void CRunDialogGate::waitForRelease(std::unique_lock<std::mutex>& guard) {
  // The mutex is free while waiting. After the limit the asker simply goes on, so a lost Release
  // cannot block it for good.
  changed_.wait_for(guard, kHoldLimit, [&] { return !holding_; });
}

void CRunDialogGate::WaitWhileHeld() {
  std::unique_lock<std::mutex> guard(lock_);
  waitForRelease(guard);
}

void CRunDialogGate::StopAndHold() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Set before Stop wakes the asker; the other way round it could find no hold and return too
    // early.
    holding_ = true;
  }
  Stop();
}

void CRunDialogGate::Release() {
  std::lock_guard<std::mutex> guard(lock_);
  holding_ = false;
  changed_.notify_all();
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
      // Empty while the dialog is still being made; present then sees the cancellation and posts
      // the closer itself.
      closer = open_->closer;
      changed_.notify_all();
    }
  }
  if (closer) platform::postToUiThread(closer);
}

void CRunDialogGate::Begin() {
  std::lock_guard<std::mutex> guard(lock_);
  stopped_ = false;
  holding_ = false;
  changed_.notify_all();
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
