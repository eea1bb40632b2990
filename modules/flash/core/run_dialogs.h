// The operator's answers a run waits for (the Pause and Delay dialogs, the spectrum
// judgement): the worker thread asks, the dialog is shown on the user-interface thread
// without blocking it, and the worker waits until the dialog ends or the run is stopped.
// A stop answers the open question as Cancel at once and closes its dialog, so the step
// that asked returns -1 and the host's wait for the run's end ends.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace orvex::flash {

class CRunDialogGate {
 public:
  // Shows a dialog on the user-interface thread: it calls done(answer) once when it ends
  // and returns what closes it (called when a stop comes first).
  using Shower = std::function<std::function<void()>(std::function<void(int)> done)>;
  // The dialog's answer; 0 (Cancel) when the run is stopped before or while it is open.
  int Ask(Shower show);
  // Every open or later question answers Cancel until Begin.
  void Stop();
  // As Stop, but the askers' Cancel is held back until Release (or Begin, or 10 s), so that
  // what the stop tells the device reaches it before the cancelled step returns.
  void StopAndHold();
  void Release();
  // Returns once no stop holds the askers back.
  void WaitWhileHeld();
  void Begin();
  bool Stopped() const;
  // The number of questions asked (what the tests read).
  int Asked() const;

 private:
  struct Question;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool stopped_ = false;
  bool holding_ = false;
  int asked_ = 0;
  std::shared_ptr<Question> open_;
  // Waits (the lock held by guard) while a stop holds the askers back.
  void waitForRelease(std::unique_lock<std::mutex>& guard);
};

}  // namespace orvex::flash
