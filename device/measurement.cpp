/*
 * Takes exposures from a control unit, turns them into corrected spectra and hands them to the
 * host through events. A run asks for destinations, reads counts into raw_, averages and corrects
 * them per head into acc_, resamples into out_ and commits to the destination arrays under the
 * block lock. prepareChannels must come before prepareBuffers, which sizes out_ from the shape,
 * and trigger_ must be settled before the first exposure. Runs stop through the unit's abort_
 * flag, which is also set here when the host answers 1. The thread entries choose the kind of run,
 * and the manager steps through several units frame by frame.
 */
#include "measurement.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include "detcore_app.h"
#include "platform/blocks.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/window.h"
#include "sov_ctrl.h"

namespace orvex::device {
namespace {

namespace plat = orvex::platform;

// A failed acquisition of a single frame is taken again at most this often.
constexpr int kFrameRetries = 3;
// Passes of the automatic exposure of one single-measurement frame.
constexpr int kAdjustPasses = 12;
// Poll period of the destination requests during an interval wait.
constexpr uint32_t kIntervalPollMs = 100;

}  // namespace

// One mutex for all units: readOne holds it for the whole transfer and the corrections after it,
// so read-outs of units measured on different threads take turns.
std::mutex& readOutMutex() {
  static std::mutex m;
  return m;
}

// Looks up the host channel of each head by the unit's scsiId; the first matching table entry
// wins. A negative channel means the head has none, and the event loops skip it, which is why the
// second is cleared on a one-head unit.
CSovMeasure::CSovMeasure(CDetcoreApp& app, CSovCtrl& unit) : app_(app), u_(unit) {
  pixels_ = u_.pixelCount();
  heads_ = u_.heads();
  for (const auto& e : app_.unitTable())
    if (e.scsiId == u_.scsiId() && channel_[e.secondHead ? 1 : 0] < 0) channel_[e.secondHead ? 1 : 0] = e.channel;
  if (heads_ < 2) channel_[1] = -1;
  record_ = u_.recordImage_ != 0;
}

int CSovMeasure::event(int ev, int channel, int index, void* io) { return app_.dataEvent(ev, channel, index, io); }

// The buffer starts zeroed, so a message that writes nothing reads as 0. Going through signed char
// lets a byte such as 0xFF come back as -1 whatever the platform's plain char is.
int CSovMeasure::askByte(int msg) {
  char buf[DEVMSG_TEXT_SIZE] = {};
  app_.message(msg, buf, 0, u_.scsiId());
  return static_cast<signed char>(buf[0]);
}

double CSovMeasure::askDistance() {
  char buf[DEVMSG_DISTANCE_SIZE] = {};
  app_.message(DEVMSG_DISTANCE, buf, 0, u_.scsiId());
  // Ends the text inside the buffer even when the answer filled all of it.
  buf[DEVMSG_DISTANCE_SIZE - 1] = '\0';
  return chain::distanceFromText(buf);
}

// With a Qt application the wait pumps messages, so work posted to this thread still runs; without
// one it is a plain sleep.
void CSovMeasure::waitMs(uint32_t ms) {
  if (QCoreApplication::instance())
    plat::pumpFor(ms);
  else
    plat::sleepMs(ms);
}

// Returns the exposure time the settings hold afterwards, not the one asked for, so callers carry
// on with the value in force if the change did not go through.
int CSovMeasure::setExposureShown(int ms) {
  app_.changeExposure(u_, ms);
  return u_.setting_.exposure;
}

void CSovMeasure::prepareChannels(bool askAxes) {
  const tagUNITSETTING& s = u_.setting_;
  shape_.usedStart = u_.usedChannelStart();
  shape_.usedEnd = u_.usedChannelEnd();
  shape_.deltaLambda = u_.deltaLambdaUsable();
  shape_.step = s.deltaLambda;
  int points = u_.outputPointCount();
  // A negative count means there is no separate output grid, so the frame has as many points as
  // the used channels.
  shape_.points = points < 0 ? u_.usedChannelCount() : points;
  for (int h = 0; h < 2; ++h) {
    points_[h] = shape_.points;
    xAxis_[h] = times_[h] = nullptr;
  }
  // A record run takes its axis and time arrays from the unit's own store and asks the host for
  // nothing; other runs ask per channel, and a pointer left null is skipped later.
  if (record_) {
    for (int h = 0; h < heads_; ++h) xAxis_[h] = u_.store_.xArray(h);
    times_[0] = u_.store_.thirdArray(0);
  } else if (askAxes) {
    for (int h = 0; h < 2; ++h)
      if (channel_[h] >= 0) event(DEVDATA_XAXIS, channel_[h], 0, &xAxis_[h]);
  }
  writeXAxes();
  if (!record_ && askAxes)
    for (int h = 0; h < 2; ++h)
      if (channel_[h] >= 0) event(DEVDATA_TIMES, channel_[h], 0, &times_[h]);
  const std::vector<double>& sens = u_.sensitivity().y();
  // The correction applies just when the table covers all pixels; a shorter one gives null, so
  // averaging neither uses it nor reads past its end.
  sensitivity_ = s.sensitivityCorrection && static_cast<int>(sens.size()) >= pixels_ ? sens.data() : nullptr;
}

void CSovMeasure::writeXAxes() {
  const std::vector<double>& x = u_.xValues();
  // With fewer x values than pixels the axes are left as they are, since the steps below index x
  // by pixel.
  if (static_cast<int>(x.size()) < pixels_) return;
  for (int h = 0; h < 2; ++h) {
    if (!xAxis_[h]) continue;
    // The axis of the frames' resampling (on the delta-lambda grid it depends on the x
    // values only), else the axis made for the channel. Written here once, not with every
    // frame, so that a view reading the group's axis during a run never sees it change.
    const size_t n = static_cast<size_t>(std::max(shape_.points, 0));
    std::vector<double> axis(n, 0.0), ignored(std::max(n, static_cast<size_t>(pixels_)), 0.0);
    std::copy(xAxis_[h], xAxis_[h] + n, axis.begin());
    if (!chain::makeXAxis(shape_, u_.setting_.wavelengthCorrection != 0, x.data(), axis.data())) continue;
    // Passing x as the values too lets the resampling run without a spectrum; its value output
    // goes to ignored, and just the axis is kept. If the resampling fails, the axis from makeXAxis
    // stands.
    std::vector<double> resampled = axis;
    if (chain::resampleOrCut(shape_, x.data(), x.data(), ignored.data(), resampled.data())) axis = resampled;
    if (!std::equal(axis.begin(), axis.end(), xAxis_[h])) std::copy(axis.begin(), axis.end(), xAxis_[h]);
  }
}

// raw_ holds whole exposures one after another: 4 exposures of 1024 pixels and 2 heads make 8192
// counts. out_ takes the larger of points and pixels, so a grid finer than the pixels fits as
// well.
void CSovMeasure::prepareBuffers(int exposures) {
  raw_.assign(static_cast<size_t>(std::max(exposures, 1)) * pixels_ * heads_, 0);
  for (auto& a : acc_) a.assign(static_cast<size_t>(pixels_), 0.0);
  for (auto& o : out_) o.assign(static_cast<size_t>(std::max(shape_.points, pixels_)), 0.0);
  averaged_.assign(static_cast<size_t>(pixels_) * heads_, 0.0);
}

// Reads one exposure into buf, which must hold pixels times heads counts. With an external trigger
// the unit sends two frames; both are corrected apart and then summed into buf. After a failed
// external read buf stays zero.
int CSovMeasure::readOne(uint16_t* buf, int lastMark) {
  const size_t n = static_cast<size_t>(pixels_) * heads_;
  const bool external = trigger_ == kTriggerExternal;
  std::lock_guard lock(readOutMutex());
  std::memset(buf, 0, n * 2);
  uint16_t* target = buf;
  size_t count = n;
  if (external) {
    twoFrames_.assign(2 * n, 0);
    target = twoFrames_.data();
    count = 2 * n;
  }
  // The second argument is the number of pixel rows and the last the size in bytes: two heads with
  // an external trigger give 4 rows and 8 bytes per pixel.
  const bool ok = u_.readOut(target, static_cast<uint8_t>(count / static_cast<size_t>(pixels_)), lastMark != 0,
                            static_cast<uint32_t>(count * 2)) != 0;
  // Judged on the raw counts, before gamma and gain change them. A failed read keeps the previous
  // state.
  if (ok) u_.saturated_ = chain::anySaturated(target, count, u_.saturationLevel()) ? 1 : 0;
  u_.gammaSpline_.applyGamma(target, count);
  double g = 1.0;
  if (chain::gainDivisor(u_.gainSpline_, u_.setting_.exposure, g)) chain::divideCounts(target, count, g);
  if (external && ok) chain::sumTwoFrames(target, target + n, buf, n);
  return ok ? 1 : 0;
}

int CSovMeasure::acquireStart(uint16_t value) { return u_.sendAcquire(1, value); }

int CSovMeasure::acquireStop() { return u_.sendAcquire(0, 0); }

// Takes n exposures into the slots of raw_ from first on and returns 0 on a failure or a stop;
// cutByStop_ tells the two apart. A negative lastMarkAt marks each exposure as the last one,
// otherwise just the one in that slot.
int CSovMeasure::acquire(int n, int first, bool live, int lastMarkAt) {
  const tagUNITSETTING& s = u_.setting_;
  const bool internal = trigger_ == kTriggerInternal;
  const int extra = internal && u_.dropFirstData ? 1 : 0;
  const size_t frame = static_cast<size_t>(pixels_) * heads_;
  int ok = 1;
  cutByStop_ = false;
  for (int e = 0; e < n + extra; ++e) {
    // A stop before the exposures are complete: the frame is not taken.
    if (u_.abort_) {
      cutByStop_ = true;
      return 0;
    }
    // The exposure to be dropped shares the first slot and is overwritten: with extra 1, n 3 and
    // first 0 the slots run 0, 0, 1, 2.
    const int slot = first + std::max(0, e - extra);
    if (!acquireStart(internal ? 1 : 0)) {
      cutByStop_ = u_.abort_ != 0;
      return 0;
    }
    ok = readOne(raw_.data() + frame * slot, lastMarkAt < 0 || slot == lastMarkAt ? 1 : 0);
    // A read that the stop gave up, told from one that failed before any stop came.
    const bool givenUp = !ok && u_.abort_;
    if (!internal) acquireStop();
    // Saturation is reported at once, but the all-clear goes out per exposure just in live and
    // automatic runs. In other single runs the warning stays until runSingleEntry clears it at the
    // end.
    if (u_.saturated_)
      app_.message(DEVMSG_SATURATION, nullptr, 1, u_.scsiId());
    else if (live || s.highAccuracy || s.autoGainMeasure)
      app_.message(DEVMSG_SATURATION, nullptr, 0, u_.scsiId());
    if (!ok) {
      cutByStop_ = givenUp;
      break;
    }
  }
  return ok;
}

// Fills out_ and leaves the destination alone, so a failure here costs the host nothing; commit
// does the visible copy.
bool CSovMeasure::deliver(int h, const double* y) {
  double* out = out_[h].data();
  if (!chain::resampleOrCut(shape_, u_.xValues().data(), y, out, nullptr)) return false;
  const tagUNITSETTING& s = u_.setting_;
  if (s.normalize && !chain::normalise(out, points_[h], s.normalizeCoef, s.exposure, s.ampGain, u_.distance_)) return false;
  return true;
}

void CSovMeasure::commit(int h) {
  // No destination means the host does not want this head's frame now, which is not an error.
  if (!dst_[h]) return;
  const size_t n = std::min(out_[h].size(), static_cast<size_t>(std::max(points_[h], 0)));
  // The whole frame at once under the block lock: a view copying the block meets either
  // the last frame or this one.
  std::lock_guard<std::mutex> frame(plat::blockLock());
  std::copy(out_[h].begin(), out_[h].begin() + static_cast<std::ptrdiff_t>(n), dst_[h]);
}

// Averages, corrects and resamples the exposures from slot first on. Commits come in a second
// loop, after all wanted heads have succeeded, so a failure in one head cannot leave the host with
// a new frame beside an old one.
bool CSovMeasure::processFrame(int exposures, int first) {
  const tagUNITSETTING& s = u_.setting_;
  const size_t frame = static_cast<size_t>(pixels_) * heads_;
  for (int h = 0; h < heads_; ++h) {
    if (!wantHead(h)) continue;
    std::fill(acc_[h].begin(), acc_[h].end(), 0.0);
    chain::averageFrames(raw_.data() + frame * first, exposures, pixels_, heads_, h,
                         s.darkCorrection ? u_.dark_[h].data() : nullptr, sensitivity_, acc_[h].data());
    if (u_.isInGaAs() && !chain::fillBadPixels(acc_[h].data(), pixels_, u_.badList_[h])) return false;
    if (!deliver(h, acc_[h].data())) return false;
  }
  for (int h = 0; h < heads_; ++h)
    if (wantHead(h)) commit(h);
  return true;
}

// Seconds since the first frame, not since the start: with startMs_ at 1000, a first frame at 1250
// gives 0 and one at 2250 gives 1.0. beginRun and live reset firstFrameMs_ to -1 to mark that no
// frame has come yet.
double CSovMeasure::frameTime(uint64_t frameStartMs) {
  const int64_t elapsed = static_cast<int64_t>(frameStartMs - startMs_);
  if (firstFrameMs_ < 0) firstFrameMs_ = elapsed;
  return static_cast<double>(elapsed - firstFrameMs_) / 1000.0;
}

void CSovMeasure::storeTime(int k, double t) {
  // Two units measuring into one group share its frame-times array, and a view copies it
  // while frames come: both under the block lock.
  std::lock_guard<std::mutex> lock(plat::blockLock());
  // The later time wins, so the unit that reaches frame k first cannot pull the shared entry back.
  for (double* times : times_)
    if (times) times[k] = std::max(times[k], t);
}

// Fetches the target arrays of frame k. An answer of 1 from the host is its request to stop: it
// sets abort_, which also ends a running acquire. Record runs use the store and get no such
// answer. hadDestination_ remembers a once-given array, so endRun can close that channel even if
// the last request gave none.
int CSovMeasure::askDestinations(int k, bool& stop) {
  stop = false;
  int answer = 0;
  for (int h = 0; h < 2; ++h) {
    dst_[h] = nullptr;
    if (record_) {
      if (h < heads_) dst_[h] = u_.store_.frame(k, h);
      continue;
    }
    if (channel_[h] < 0) continue;
    answer = event(DEVDATA_FRAME, channel_[h], k, &dst_[h]);
    if (dst_[h]) hadDestination_[h] = true;
    if (answer == 1) {
      u_.abort_ = 1;
      stop = true;
      return answer;
    }
  }
  return answer;
}

// One step of the automatic exposure: the peak of the values and the saturation flag give a target
// time. A negative target means the present time is kept and changed stays 0. The result is the
// time in force after the step, whatever was asked for.
int CSovMeasure::autoStep(const double* values, int n, int& changed) {
  chain::AutoLimits l{u_.autoGainMax_, u_.autoGainMin_, u_.autoGainMaxSec_, u_.minimumExposure()};
  double peak = 0;
  for (int i = 0; i < n; ++i) peak = std::max(peak, values[i]);
  const int t = u_.setting_.exposure;
  changed = 0;
  int target = chain::autoExposureTarget(t, peak, u_.saturated_ != 0, l);
  if (target < 0) return t;
  setExposureShown(chain::autoExposureSent(target, l));
  changed = 1;
  return u_.setting_.exposure;
}

// The raw exposures of the frame averaged per count position, without corrections.
static void averageRaw(const uint16_t* raw, int n, size_t frame, double* out) {
  std::fill(out, out + frame, 0.0);
  for (int e = 0; e < n; ++e)
    for (size_t i = 0; i < frame; ++i) out[i] += raw[frame * e + i];
  // The mean needs n of at least 1; two exposures with 100 and 300 at one position give 200.
  for (size_t i = 0; i < frame; ++i) out[i] /= n;
}

// Expects the n exposures just taken in raw_ and replaces them whenever the exposure time changes,
// so on success raw_ matches the final time. If the passes run out, the last frame is used as it
// is. Returns 0 when an acquisition failed or was stopped.
int CSovMeasure::adjustSingleFrame(int k) {
  const int n = u_.averagingInUse();
  const size_t frame = static_cast<size_t>(pixels_) * heads_;
  char text[DEVMSG_TEXT_SIZE];
  for (int pass = 0; pass < kAdjustPasses; ++pass) {
    averageRaw(raw_.data(), n, frame, averaged_.data());
    int changed = 0;
    lastExposure_ = autoStep(averaged_.data(), pixels_, changed);
    plat::formatC(text, sizeof text, "%d", lastExposure_);
    if (changed) {
      // The first exposure after the change goes to slot 0 and is overwritten by the n that
      // follow.
      if (!acquire(1, 0, false)) return 0;
      waitMs(10);
      if (!acquire(n, 0, false)) return 0;
      // The stored dark frame belongs to the old exposure time; single() takes a new one when dark
      // correction is on.
      u_.darkNeeded_ = 1;
      app_.message(DEVMSG_AUTOEXPOSURE, text, 0, u_.scsiId());
    }
    app_.message(DEVMSG_AUTOEXPOSURE, text, 1, u_.scsiId());
    if (!changed) break;
  }
  (void)k;
  return 1;
}

// Repeats the acquisition until two totals at a settled exposure differ by less than the target
// percentage, or the time-out passes. Totals of 1000000 and then 1004000 differ by about 0.4 %,
// which meets a target of 0.5. Running out of time still counts as success; false means a stop or
// a failed acquisition.
bool CSovMeasure::highAccuracy(bool live) {
  const tagUNITSETTING& s = u_.setting_;
  const uint64_t start = plat::nowMs();
  const int n = u_.averagingInUse();
  const size_t frame = static_cast<size_t>(pixels_) * heads_;
  std::string shown;
  bool havePrev = false;
  double prev = 0;
  char text[DEVMSG_TEXT_SIZE] = {};
  for (;;) {
    bool stop = false;
    // Frame 0 is asked for again on each pass so that the host can stop this loop, which may last
    // up to the time-out.
    askDestinations(0, stop);
    if (stop) return false;
    if (!acquire(n, 0, live)) return false;
    plat::formatC(text, sizeof text, "%ds / %ds", static_cast<int>((plat::nowMs() - start) / 1000),
                  static_cast<int>(u_.timeOutHighAccuracy_));
    // The text changes once a second at most, so fast passes do not flood the host with messages.
    if (shown != text) {
      app_.message(DEVMSG_PROGRESS, text, 0, u_.scsiId());
      app_.message(DEVMSG_PROGRESS, text, 1, u_.scsiId());
      shown = text;
    }
    measureMenu_ = askByte(DEVMSG_MEASUREMENU);
    absorption_ = askByte(DEVMSG_ABSORPTION);
    // The measure branch is the test single() applies to each frame, here with k as 0.
    bool run = live ? s.autoGainMonitor != 0
                    : s.autoGainMeasure && (absorption_ == 1 ||
                                            (absorption_ == 0 && (0 >= u_.fixExposureNum_ || measureMenu_ == 2)));
    int changed = 0;
    if (run) {
      averageRaw(raw_.data(), n, frame, averaged_.data());
      lastExposure_ = autoStep(averaged_.data(), pixels_, changed);
    }
    if (changed) {
      if (!acquire(1, 0, live)) return false;
      if (!live) u_.darkNeeded_ = 1;
    } else {
      double sum = 0;
      for (size_t i = 0; i < frame * n; ++i) sum += raw_[i];
      // A total of zero would divide by zero, so it cannot end the loop; an all-dark input runs to
      // the time-out.
      if (sum != 0 && havePrev && std::abs(sum - prev) / sum * 100 < u_.targetHighAccuracy_) break;
      prev = sum;
      havePrev = true;
    }
    if (plat::nowMs() - start >= uint64_t(u_.timeOutHighAccuracy_) * 1000) break;
  }
  u_.highAccuracyDone_ = 1;
  if (live) u_.exposureChanged_ = 1;
  app_.message(DEVMSG_PROGRESS, text, 0, u_.scsiId());
  return true;
}

int CSovMeasure::photonFrame(int k, int frameEvent, int channel, int index, bool& stopped) {
  // The destination shows the count growing with each exposure; a frame that a stop or a
  // failure cuts short gives the destination back as it was.
  std::vector<double> before;
  if (dst_[0]) {
    std::lock_guard<std::mutex> frame(plat::blockLock());
    before.assign(dst_[0], dst_[0] + std::max(points_[0], 0));
  }
  auto restore = [&] {
    if (!dst_[0]) return;
    std::lock_guard<std::mutex> frame(plat::blockLock());
    std::copy(before.begin(), before.end(), dst_[0]);
  };
  const int done = photonCount(frameEvent, channel, index, stopped);
  if (!done || stopped) restore();
  (void)k;
  return done;
}

// Adds up the photons of all exposures in acc_[0] and shows the running total after each one.
// Returns 0 just for a failure; a stop returns 1 with stopped set, so callers must test both.
int CSovMeasure::photonCount(int frameEvent, int channel, int index, bool& stopped) {
  const tagUNITSETTING& s = u_.setting_;
  std::fill(acc_[0].begin(), acc_[0].end(), 0.0);
  const int extra = trigger_ == kTriggerInternal && u_.dropFirstData ? 1 : 0;
  for (int e = 0; e < u_.averagingInUse() + extra; ++e) {
    // A stop before the exposures are complete: the frame is not taken.
    if (u_.abort_) {
      stopped = true;
      return 1;
    }
    const int saveDrop = u_.dropFirstData;
    // This loop already drops one exposure per frame. Left on, acquire would drop another with
    // each call: 10 counted exposures would take 22 reads and not 11.
    u_.dropFirstData = 0;
    int ok = acquire(1, 0, false);
    u_.dropFirstData = saveDrop;
    if (!ok && cutByStop_) {
      stopped = true;
      return 1;
    }
    if (!ok) return 0;
    if (e < extra) continue;
    chain::countPhotons(raw_.data(), pixels_, heads_, s.threshold, acc_[0].data());
    if (!chain::resampleOrCut(shape_, u_.xValues().data(), acc_[0].data(), out_[0].data(), nullptr)) return 0;
    commit(0);
    if (event(frameEvent, channel, index, nullptr) == 1) {
      u_.abort_ = 1;
      stopped = true;
      return 1;
    }
  }
  return 1;
}

bool CSovMeasure::intervalWait(uint64_t frameStartMs, int k, bool poll) {
  const uint64_t period = uint64_t(u_.setting_.interval) * 1000;
  for (;;) {
    const uint64_t now = plat::nowMs();
    if (now >= frameStartMs + period) return true;
    waitMs(static_cast<uint32_t>(std::min<uint64_t>(frameStartMs + period - now, kIntervalPollMs)));
    if (poll) {
      bool stop = false;
      askDestinations(k, stop);
      if (stop) return false;
    }
  }
}

// Closes a run in a fixed order: the closing frame event with the frame count K and no array, the
// abort flag cleared, a failure reported, the end events, and last the notice that gives the Setup
// button back.
void CSovMeasure::endRun(bool ok, int K, bool sendEnd, int startAnswer) {
  (void)startAnswer;
  for (int h = 0; h < 2; ++h)
    if (channel_[h] >= 0 && (dst_[h] || hadDestination_[h]) && !record_) event(DEVDATA_FRAME, channel_[h], K, nullptr);
  u_.clearAbort();
  if (!ok) app_.reportFailure(u_);
  u_.setFinishing();
  if (sendEnd)
    for (int h = 0; h < 2; ++h)
      if (channel_[h] > 0) event(DEVDATA_END, channel_[h], K, nullptr);
  app_.procedureEnded(&u_);
}

void CSovMeasure::waitUntil(uint64_t deadlineMs) {
  for (uint64_t now = plat::nowMs(); now < deadlineMs; now = plat::nowMs())
    waitMs(static_cast<uint32_t>(std::min<uint64_t>(deadlineMs - now, kIntervalPollMs)));
}

// A record run cannot exceed the frames its store has room for, since askDestinations and burst
// index the store by k.
int CSovMeasure::repeatCount() const {
  return record_ ? std::min<int>(u_.setting_.repeat, u_.store_.frames()) : u_.repeatInUse();
}

// ok is just ever cleared here, so the caller must start it as true. The trigger read from the
// unit outranks the setting, which serves when the read gives 0 or less. The clock starts after
// the host has answered the start event, so its preparation is not counted.
int CSovMeasure::beginRun(bool& ok) {
  const tagUNITSETTING& s = u_.setting_;
  if (s.autoShutter && !u_.SetShutter(true)) ok = false;
  int trig = u_.ReadTrigger();
  trigger_ = trig > 0 ? trig : s.trigger;
  int answer = 0;
  if (channel_[0] >= 0) answer = event(DEVDATA_START, channel_[0], 0, nullptr);
  startMs_ = plat::nowMs();
  firstFrameMs_ = -1;
  return answer;
}

// Takes the frames one by one, each with its own starts. Failed frames are repeated, a stop keeps
// the frames taken so far, and photon counting replaces averaging when it is set. Shutter and end
// events are handled after the loop, so leaving it early must be done with break and not with
// return.
int CSovMeasure::single() {
  tagUNITSETTING& s = u_.setting_;
  if (!u_.binding_) return kRunFailed;
  prepareChannels(true);
  const int n = u_.averagingInUse();
  prepareBuffers(s.usePhotonCounting ? 1 : n);
  bool ok = true;
  const int startAnswer = beginRun(ok);
  const int repeat = repeatCount();
  int k = 0;
  int retries = 0;
  bool stopped = false;
  for (; k < repeat && ok; ++k) {
    askDestinations(k, stopped);
    if (stopped) {
      // A frame that failed before the stop is still reported.
      if (retries > 0) ok = false;
      break;
    }
    const uint64_t frameStart = plat::nowMs();
    // Preparation for the first frame alone; the test on retries keeps a repeated first frame from
    // going through it again.
    if (k == 0 && trigger_ == kTriggerInternal && framesDone_ == 0 && retries == 0) {
      // A warm-up exposure whose result is not used; the frame proper overwrites it.
      acquire(1, 0, false);
      measureMenu_ = askByte(DEVMSG_MEASUREMENU);
      absorption_ = askByte(DEVMSG_ABSORPTION);
      u_.distance_ = askDistance();
      if (s.autoGainMeasure &&
          (absorption_ == 1 || (absorption_ == 0 && (u_.fixExposureNum_ < 1 || measureMenu_ == 2))))
        lastExposure_ = setExposureShown(u_.minimumExposure() + 1);
      if (s.highAccuracy && !highAccuracy(false)) {
        stopped = true;
        break;
      }
    }
    if (s.usePhotonCounting) {
      if (!photonFrame(k, DEVDATA_FRAME, channel_[0], k, stopped)) ok = false;
      if (stopped || !ok) break;
    } else {
      if (!acquire(n, 0, false)) {
        if (u_.abort_) {
          // Stopped: the frames taken so far are the run. A failure of the unit that came
          // before the stop (this attempt's or an earlier one's) is still reported.
          stopped = true;
          if (!cutByStop_ || retries > 0) ok = false;
          break;
        }
        // With a limit of 3 the fourth failure in a row ends the run. Until then --k undoes the
        // loop's ++k, so the same frame is taken again.
        if (++retries > kFrameRetries) {
          ok = false;
          break;
        }
        --k;
        continue;
      }
      // Each frame has its own allowance of retries.
      retries = 0;
      measureMenu_ = askByte(DEVMSG_MEASUREMENU);
      absorption_ = askByte(DEVMSG_ABSORPTION);
      if (s.autoGainMeasure &&
          (absorption_ == 1 || (absorption_ == 0 && (k >= u_.fixExposureNum_ || measureMenu_ == 2))))
        if (!adjustSingleFrame(k)) {
          if (cutByStop_)
            stopped = true;
          else
            ok = false;
          break;
        }
      // The exposure time changed, so the dark frame is taken anew before processFrame uses it.
      // The result of the first dark call is replaced by the second, which averages as many
      // exposures as the frame.
      if (u_.darkNeeded_ && s.darkCorrection) {
        std::vector<uint16_t> keep = raw_;
        u_.SetShutter(false);
        dark(1, 0);
        dark(n, 0);
        if (s.autoShutter) u_.SetShutter(true);
        raw_ = std::move(keep);
        u_.highAccuracyDone_ = 0;
        u_.darkNeeded_ = 0;
      }
      if (!processFrame(n, 0)) {
        ok = false;
        break;
      }
    }
    storeTime(k, frameTime(frameStart));
    for (int h = 0; h < 2; ++h) {
      if (record_) break;
      // The second head's events go out just when the start event was answered with 0.
      if (h == 1 && startAnswer != 0) continue;
      if (channel_[h] >= 0 && dst_[h]) event(DEVDATA_FRAME, channel_[h], k, nullptr);
    }
    framesDone_ = k + 1;
    if (s.useInterval && s.interval > 0 && k + 1 < repeat) {
      if (s.everyMeasDark) {
        // Read before dark(), which closes the shutter when autoShutter is set.
        bool open = s.shutter != 0;
        dark(1, 0);
        if (open) u_.SetShutter(true);
      }
      if (!intervalWait(frameStart, k, !record_)) {
        ++k;
        stopped = true;
        break;
      }
    }
  }
  if (s.autoGainMeasure) {
    char text[DEVMSG_TEXT_SIZE];
    plat::formatC(text, sizeof text, "%d", lastExposure_);
    app_.message(DEVMSG_AUTOEXPOSURE, text, 0, u_.scsiId());
  }
  if (s.autoShutter) u_.SetShutter(false);
  // A run cut short reports the frames really finished, a full one the planned count.
  endRun(ok, stopped || !ok ? framesDone_ : repeat, true, startAnswer);
  return ok ? kRunDone : kRunFailed;
}

// Starts the unit once and then reads all exposures in sequence, unlike single(), which starts it
// for each. raw_ holds the whole run: with n 4 and 3 repeats there are 12 slots, and frame 2 uses
// slots 8 to 11.
int CSovMeasure::burst() {
  tagUNITSETTING& s = u_.setting_;
  if (!u_.binding_) return kRunFailed;
  prepareChannels(true);
  const int n = u_.averagingInUse();
  const int repeat = repeatCount();
  prepareBuffers(n * repeat);
  bool ok = true;
  int last = beginRun(ok);
  const bool internal = trigger_ == kTriggerInternal;
  if (ok && internal && !acquire(1, 0, false)) ok = false;
  // With the internal trigger the start value is the number of exposures to come, held to 16 bits:
  // 10 times 20 gives 200, while 100000 is sent as 65535.
  if (ok && !acquireStart(internal ? static_cast<uint16_t>(std::min(n * repeat, 65535)) : 0)) ok = false;
  bool stopped = last == 1;
  int k = 0;
  const size_t frame = static_cast<size_t>(pixels_) * heads_;
  for (; k < repeat && ok && !stopped; ++k) {
    for (int h = 0; h < 2 && !record_; ++h) {
      dst_[h] = nullptr;
      if (channel_[h] < 0) continue;
      if (h == 1 && last == 1) break;
      last = event(DEVDATA_FRAME, channel_[h], k, &dst_[h]);
      if (last == 1) {
        u_.abort_ = 1;
        stopped = true;
      }
    }
    if (record_)
      for (int h = 0; h < heads_; ++h) dst_[h] = u_.store_.frame(k, h);
    if (stopped) break;
    const uint64_t frameStart = plat::nowMs();
    if (s.usePhotonCounting) {
      if (!photonFrame(k, DEVDATA_FRAME, channel_[0], k, stopped)) ok = false;
      if (stopped || !ok) break;
    } else {
      for (int e = 0; e < n && ok; ++e) {
        const int slot = k * n + e;
        // Just the final read carries the last mark: slot 11 of 12. Setting it earlier would tell
        // the unit that the sequence is over.
        ok = readOne(raw_.data() + frame * slot, slot == n * repeat - 1 ? 1 : 0) != 0;
        app_.message(DEVMSG_SATURATION, nullptr, u_.saturated_ ? 1 : 0, u_.scsiId());
      }
      if (!ok || !processFrame(n, k * n)) {
        ok = false;
        break;
      }
    }
    // Times follow the schedule where it is known, since reads may lag behind the exposures.
    // Internal: frame 2 with n 4 and 50 ms lies at 0.4 s. Opening trigger: the longer of the
    // exposures and the interval counts, so a 1 s interval gives 2 s.
    double t;
    if (internal)
      t = k * n * s.exposure / 1000.0;
    else if (trigger_ == kTriggerOpening)
      t = k * std::max(s.exposure / 1000.0 * n, s.useInterval ? double(s.interval) : 0.0);
    else
      t = frameTime(frameStart);
    storeTime(k, t);
    for (int h = 0; h < 2 && !record_; ++h)
      if (channel_[h] >= 0 && dst_[h] && (h == 0 || last == 0)) event(DEVDATA_FRAME, channel_[h], k, nullptr);
    framesDone_ = k + 1;
    if (s.useInterval && s.interval > 0 && k + 1 < repeat) {
      if (s.everyMeasDark) {
        dark(1, 0);
        // dark() ended with a stop command, so the sequence has to be started again before the
        // next read.
        acquireStart(internal ? static_cast<uint16_t>(std::min(n * repeat, 65535)) : 0);
      }
      waitUntil(frameStart + uint64_t(s.interval) * 1000);
    }
  }
  if (s.autoShutter && !u_.SetShutter(false)) ok = false;
  acquireStop();
  endRun(ok, stopped || !ok ? framesDone_ : repeat, true, 0);
  return ok ? kRunDone : kRunFailed;
}

// Writes frame 0 over and over until abort_ is set or something fails. A change of exposure with
// dark correction also ends it, but quietly, so that runLiveEntry can take a new dark frame and
// come back.
int CSovMeasure::live() {
  tagUNITSETTING& s = u_.setting_;
  if (!u_.binding_) return kRunFailed;
  prepareChannels(true);
  prepareBuffers(1);
  int trig = u_.ReadTrigger();
  trigger_ = trig > 0 ? trig : s.trigger;
  startMs_ = plat::nowMs();
  firstFrameMs_ = -1;
  bool ok = true;
  while (ok && !u_.abort_) {
    for (int h = 0; h < 2 && ok; ++h) {
      dst_[h] = nullptr;
      if (channel_[h] < 0) continue;
      // The answers steer the loop: 1 stops it, 3 drops the destination for this round, -1 fails
      // the run, and another non-zero value gives up the time slice before going on.
      int answer = event(DEVDATA_FRAME, channel_[h], 0, &dst_[h]);
      // A destination keeps the last frame until this one is complete.
      if (answer == 0) {
      } else if (answer == 1) {
        u_.abort_ = 1;
      } else if (answer == 3) {
        dst_[h] = nullptr;
      } else if (answer == -1) {
        ok = false;
      } else {
        std::this_thread::yield();
      }
    }
    if (!ok || u_.abort_) break;
    if (s.autoShutter && !u_.SetShutter(true)) {
      ok = false;
      break;
    }
    const uint64_t frameStart = plat::nowMs();
    const uint32_t period = s.exposure;
    if (u_.firstFrame_ && trigger_ == kTriggerInternal) {
      if (s.autoGainMonitor) setExposureShown(u_.minimumExposure() + 1);
      if (s.highAccuracy) {
        if (!highAccuracy(true)) break;
        u_.exposureChanged_ = 1;
      }
    }
    u_.firstFrame_ = 0;
    if (!acquire(1, 0, true)) {
      // A read that the stop gave up ends the run as stopped, not as failed.
      if (!cutByStop_) ok = false;
      break;
    }
    // Ends the loop after this frame, which is still processed and shown; the restart flag below
    // tells this end from a real one.
    if (s.darkCorrection && u_.exposureChanged_) u_.abort_ = 1;
    if (s.autoGainMonitor) {
      int changed = 0;
      averageRaw(raw_.data(), 1, static_cast<size_t>(pixels_) * heads_, averaged_.data());
      int t = autoStep(averaged_.data(), pixels_, changed);
      char text[DEVMSG_TEXT_SIZE];
      plat::formatC(text, sizeof text, "%d", t);
      if (changed) {
        app_.message(DEVMSG_AUTOEXPOSURE, text, 0, u_.scsiId());
        // The exposure after the change is thrown away, but it lands in slot 0, where the frame
        // still to be processed lies; hence the copy.
        std::vector<uint16_t> keep = raw_;
        acquire(1, 0, true);
        raw_ = std::move(keep);
        u_.exposureChanged_ = 1;
      }
      app_.message(DEVMSG_AUTOEXPOSURE, text, 1, u_.scsiId());
    }
    if (!processFrame(1, 0)) {
      ok = false;
      break;
    }
    storeTime(0, frameTime(frameStart));
    for (int h = 0; h < 2; ++h)
      if (channel_[h] >= 0) event(DEVDATA_FRAME, channel_[h], 0, nullptr);
    framesDone_ = 1;
    // Paces the loop to one frame per exposure time, as it stood when the frame began; a slower
    // frame goes on at once.
    waitUntil(frameStart + period);
  }
  if (s.autoShutter) u_.SetShutter(false);
  acquireStop();
  // On a restart the end events and procedureEnded are left out, so the host and the Setup button
  // see one unbroken run.
  const bool restart = u_.exposureChanged_ && s.darkCorrection && ok;
  u_.clearAbort();
  if (!ok) app_.reportFailure(u_);
  if (!restart) {
    u_.setFinishing();
    for (int h = 0; h < 2; ++h)
      if (channel_[h] > 0) event(DEVDATA_END, channel_[h], 0, nullptr);
    app_.procedureEnded(&u_);
  }
  return ok ? kRunDone : kRunFailed;
}

// Averages count exposures into the unit's dark_ arrays. It can be called in the middle of a run:
// raw_ and trigger_ are put back, but the acquisition is left stopped. A kind of 1 or 2 may first
// move the exposure to just above the minimum; 0, used by the runs here, keeps it.
int CSovMeasure::dark(int count, int kind) {
  tagUNITSETTING& s = u_.setting_;
  if (!u_.binding_ || count < 1) return kRunFailed;
  if (s.autoShutter && !u_.SetShutter(false)) return kRunFailed;
  const int trig = u_.ReadTrigger();
  if (trig < kTriggerInternal || trig > kTriggerOpening) return kRunFailed;
  const bool switchTrigger =
      s.darkUseInternal && s.darkCorrection && (trig == kTriggerExternal || trig == kTriggerOpening);
  if (switchTrigger && !u_.SetTrigger(kTriggerInternal)) return kRunFailed;
  trigger_ = switchTrigger ? kTriggerInternal : trig;
  const int dropped = trig == kTriggerInternal || (trig == kTriggerExternal && s.darkUseInternal) ? 1 : 0;
  const uint16_t startValue = trigger_ == kTriggerInternal || trigger_ == kTriggerExternal ? 1 : 0;
  plat::sleepMs(100);
  const int absorption = askByte(DEVMSG_ABSORPTION);
  if (trigger_ == kTriggerInternal &&
      ((s.autoGainMonitor && kind == 1) || (s.autoGainMeasure && kind == 2 && absorption != 2)))
    setExposureShown(u_.minimumExposure() + 1);
  const size_t frame = static_cast<size_t>(pixels_) * heads_;
  std::vector<uint16_t> raw(frame * static_cast<size_t>(count), 0);
  // readOne writes through raw_, so a local buffer takes its place and the caller's pending
  // exposures survive until the swap back.
  std::swap(raw, raw_);
  bool ok = true;
  for (int e = 0; e < count + dropped && ok; ++e) {
    if (!acquireStart(startValue)) {
      ok = false;
      break;
    }
    // Where one exposure is dropped it shares slot 0 and is overwritten: a count of 3 uses the
    // slots 0, 0, 1, 2.
    const int slot = std::max(0, e - dropped);
    ok = readOne(raw_.data() + frame * slot, 1) != 0;
  }
  if (!acquireStop()) ok = false;
  if (switchTrigger) {
    u_.SetTrigger(trig);
    // readOne sums two frames under the external trigger, but these were taken singly under the
    // internal one. Doubling makes them comparable: 20000 becomes 40000, and from 32768 on the
    // count is held at 65535.
    if (trig == kTriggerExternal)
      for (uint16_t& c : raw_) c = c >= 32768 ? 65535 : static_cast<uint16_t>(2 * c);
  }
  trigger_ = trig;
  for (int h = 0; h < heads_; ++h) {
    std::vector<double>& d = u_.dark_[h];
    // Cleared first, so after a failed read the array holds zeros and not a dark frame from other
    // conditions.
    std::fill(d.begin(), d.end(), 0.0);
    if (ok) chain::averageFrames(raw_.data(), count, pixels_, heads_, h, nullptr, nullptr, d.data());
  }
  std::swap(raw, raw_);
  return ok ? kRunDone : kRunFailed;
}

// Takes one frame of head h for item j of a synchronised run and reports on channel c. Dark frame
// and sensitivity are applied as in processFrame, but each exposure is first put before the host
// for judgement. Returns 0 on a failure, a refusal or a stop during photon counting.
int CSovMeasure::syncFrame(int h, int k, int j, int c) {
  tagUNITSETTING& s = u_.setting_;
  if (!u_.binding_) return kRunFailed;
  // Packs both numbers into one event index: frame 2 of item 1 gives 131073. j must stay below
  // 65536 or it would run into the frame number.
  const int index = k << 16 | j;
  xAxis_[h] = nullptr;
  event(DEVDATA_XAXIS, c, 0, &xAxis_[h]);
  record_ = false;
  prepareChannels(false);
  const int n = u_.averagingInUse();
  prepareBuffers(n + 1);
  if (s.autoShutter) u_.SetShutter(true);
  int trig = u_.ReadTrigger();
  trigger_ = trig > 0 ? trig : s.trigger;
  dst_[0] = dst_[1] = nullptr;
  event(DEVDATA_SYNC_FRAME, c, index, &dst_[h]);
  writeXAxes();
  // An answer of 1 to the step refuses the frame; the closing steps at the end still run.
  bool ok = event(DEVDATA_SYNC_STEP, c, index, nullptr) != 1;
  if (ok && s.usePhotonCounting) {
    bool stopped = false;
    ok = h == 0 && photonFrame(k, DEVDATA_SYNC_FRAME, c, index, stopped) && !stopped;
  } else if (ok) {
    // Acquisition with judgement: each exposure is offered to the host.
    const size_t frame = static_cast<size_t>(pixels_) * heads_;
    const bool drop = trigger_ == kTriggerInternal && u_.dropFirstData;
    const std::vector<double>& x = u_.xValues();
    // The used range includes its last channel, hence the + 1; xs must outlive the loop because rf
    // points into it.
    std::vector<double> xs(x.begin() + u_.usedChannelStart(), x.begin() + u_.usedChannelEnd() + 1);
    for (int e = 0; e < n + (drop ? 1 : 0) && ok && !u_.abort_; ++e) {
      const int slot = drop ? std::max(0, e - 1) : e;
      int twos = 0;
      for (;;) {
        if (!acquireStart(trigger_ == kTriggerInternal ? 1 : 0)) {
          ok = false;
          break;
        }
        ok = readOne(raw_.data() + frame * slot, 1) != 0;
        if (trigger_ != kTriggerInternal) acquireStop();
        if (!ok) break;
        if (u_.saturated_) app_.message(DEVMSG_SATURATION, nullptr, 1, u_.scsiId());
        // The exposure to be dropped is not offered for judgement; the next one overwrites its
        // slot.
        if (drop && e == 0) break;
        // The heads' counts are interleaved, so the record starts at the first used pixel of head
        // h: pixel 10, two heads and h 1 give offset 21.
        tagRAWFRAME rf{xs.data(), raw_.data() + frame * slot + size_t(u_.usedChannelStart()) * heads_ + h,
                       u_.usedChannelCount()};
        int answer = event(DEVDATA_JUDGE, h, j, &rf);
        // A stopped run takes no exposure again.
        if (answer == 2 && !u_.abort_ && ++twos < u_.judgeRepeatCount()) continue;
        if (answer == 1 || answer == 2) ok = false;
        break;
      }
    }
    if (ok) {
      std::fill(acc_[h].begin(), acc_[h].end(), 0.0);
      chain::averageFrames(raw_.data(), n, pixels_, heads_, h, s.darkCorrection ? u_.dark_[h].data() : nullptr,
                           sensitivity_, acc_[h].data());
      if (u_.isInGaAs() && !chain::fillBadPixels(acc_[h].data(), pixels_, u_.badList_[h])) ok = false;
      if (ok) {
        ok = !dst_[h] || deliver(h, acc_[h].data());
        if (ok) commit(h);
      }
    }
  }
  // Reached after failures as well, so the unit is stopped and the host's frame request is closed
  // by the event without an array.
  acquireStop();
  event(DEVDATA_SYNC_FRAME, c, index, nullptr);
  if (s.autoShutter) u_.SetShutter(false);
  return ok ? kRunDone : kRunFailed;
}

// ---- Thread entries

void runSingleEntry(CDetcoreApp& app, CSovCtrl& unit) {
  CSovMeasure m(app, unit);
  // The opening trigger needs one start for the whole sequence, which is how burst() works.
  if (unit.setting().trigger == kTriggerOpening)
    m.burst();
  else
    m.single();
  app.message(DEVMSG_SATURATION, nullptr, 0, unit.scsiId());
}

void runBurstEntry(CDetcoreApp& app, CSovCtrl& unit) {
  CSovMeasure m(app, unit);
  // The external trigger needs a start and a stop around each exposure, so it goes to single()
  // even when a burst was asked for.
  if (unit.setting().trigger == kTriggerExternal)
    m.single();
  else
    m.burst();
}

// Runs live() again for as long as it ends because of a changed exposure with dark correction on,
// taking a dark frame with the new time in between. The flag is cleared before each run, so that
// just a change made during that run causes another.
void runLiveEntry(CDetcoreApp& app, CSovCtrl& unit) {
  unit.exposureChanged_ = 0;
  do {
    if (unit.setting().darkCorrection && unit.exposureChanged_) {
      CSovMeasure d(app, unit);
      d.dark(unit.averagingInUse(), 0);
    }
    unit.exposureChanged_ = 0;
    CSovMeasure m(app, unit);
    if (!m.live()) break;
  } while (unit.exposureChanged_ && unit.setting().darkCorrection);
  char text[DEVMSG_TEXT_SIZE] = "0";
  app.message(DEVMSG_AUTOEXPOSURE, text, 0, unit.scsiId());
  // Set after the loop, not inside it: a restarted run keeps the exposure already found, while the
  // next live measurement starts its search afresh.
  unit.firstFrame_ = 1;
}

// ---- Synchronised runs

bool CSovMeasManager::Add(CSovCtrl* unit, const tagUNITCONTTABLE* entry) {
  if (!unit || !entry) return false;
  items_.push_back({unit, *entry});
  return true;
}

std::vector<CSovCtrl*> CSovMeasManager::units() const {
  std::vector<CSovCtrl*> out;
  // A unit listed once per head appears here once, in the order of its first entry.
  for (const Item& it : items_)
    if (std::find(out.begin(), out.end(), it.unit) == out.end()) out.push_back(it.unit);
  return out;
}

// Goes through all items for frame 0, then all for frame 1, and so on. The first item's channel
// carries the group's events and its unit sets the number of frames. Returns 0 just for an empty
// list; a failed run also returns 1 and is made known through reportFailure.
int CSovMeasManager::Run(CDetcoreApp& app) {
  if (items_.empty()) return 0;
  const int C = items_[0].entry.channel;
  CSovCtrl* last = items_[0].unit;
  app.dataEvent(DEVDATA_SYNC_START, C, 0, nullptr);
  const int frames = last->repeatInUse();
  int k = 0;
  bool ok = true;
  for (; k < frames && ok; ++k) {
    for (size_t j = 0; j < items_.size() && ok; ++j) {
      Item& it = items_[j];
      last = it.unit;
      CSovMeasure m(app, *it.unit);
      if (!m.syncFrame(it.entry.secondHead, k, static_cast<int>(j), it.entry.channel)) {
        it.unit->abort_ = 1;
        ok = false;
      }
    }
    // Leaving before ++k keeps k at the number of complete frames: a failure in the third frame
    // ends the run with 2.
    if (!ok) break;
    app.dataEvent(DEVDATA_FRAME, C, k, nullptr);
  }
  last->clearAbort();
  if (!ok) app.reportFailure(*last);
  app.dataEvent(DEVDATA_SYNC_END, C, k, nullptr);
  return 1;
}

}  // namespace orvex::device
