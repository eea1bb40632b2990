// Monitoring (3540) and output control (3526) of the DAZU control dialog: the buttons on the
// user-interface thread, the loops on the set's worker, the per-frame update on the device's
// thread. The loops reach the controls only through posts to the UI thread; the series of
// point 0 are written under the set's series lock (the frame update and the UI read them).
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <cmath>

#include "civil_dlg.h"
#include "modules/dazu/set/source_memory.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::dazu {

namespace {

// This caption also serves as state: OnMonitor compares the Monitor button's text with it to learn
// whether an earlier stop has been put back to idle yet.
QString stopCaption(bool japanese) { return japanese ? QString::fromUtf8("中断") : QStringLiteral("Stop"); }

// Gives 0 for a zero, infinite or NaN divisor and for a quotient that is not finite, so an area or
// power of 0 puts 0 into the series instead of an infinity.
double divided(double v, double d) {
  if (d == 0.0 || !std::isfinite(d)) return 0.0;
  const double q = v / d;
  return std::isfinite(q) ? q : 0.0;
}

// A cycle shorter than this waits the rest (manual entry does no I/O).
constexpr uint64_t kShortestCycleMs = 100;

}  // namespace

// The units are compared exactly: "20" with "mA" gives 0.02, "350" with "uV" gives 0.00035, and
// "3.2" with "V" passes through as 3.2.
double ManualValue(const std::string& text, const std::string& unit) {
  double v = text.empty() ? 0.0 : platform::toDoubleC(text.c_str());
  if (!std::isfinite(v)) v = 0.0;
  if (unit == "mA" || unit == "mV") return v / 1000.0;
  if (unit == "uA" || unit == "uV") return v / 1000000.0;
  return v;
}

int MonitorThreadProc(CIVILDlg* dialog) { return dialog ? dialog->MonitorLoop() : 0; }
int OutputThreadProc(CIVILDlg* dialog) { return dialog ? dialog->OutputLoop() : 0; }

// On the UI thread fn has finished when this returns; from another thread it is only queued.
// Callers therefore capture their values by copy and must not count on the controls having changed
// on the next line.
void CIVILDlg::onUi(std::function<void(CIVILDlg&)> fn) {
  if (platform::isUiThread()) {
    fn(*this);
    return;
  }
  // The QPointer turns null when the dialog is destroyed, so a post that runs after that does
  // nothing.
  QPointer<CIVILDlg> d(this);
  platform::postToUiThread([d, fn = std::move(fn)] {
    if (d) fn(*d);
  });
}

// Callers switch the output off after this returns. The order matters: the run is stopped first,
// then the flag is raised, then the worker is joined. Joining without the flag would wait for a
// loop that has no reason to end.
void CIVILDlg::stopLoops() {
  // A run: its Stop waits for the step that runs (the step lock), then the output is off.
  if (data_.m_bMeasuring && !data_.m_bStop && run_) {
    run_->Stop([] { platform::pumpPending(); });
  }
  data_.m_bStop = 1;
  // The loop that runs finishes its cycle (its level and its "on") before the output goes off.
  if (instruments_->WorkerRunning()) instruments_->JoinWorker();
}

// One button with two roles. A start reads the controls, empties the series, prepares the source
// and only then starts the worker and the live measurement. A second press merely raises the stop
// flag.
void CIVILDlg::OnMonitor() {
  auto* monitor = findControl<QPushButton>(this, 3540);
  if (!run_ || data_.m_bFromFile || data_.m_bClosed || data_.m_bMeasuring) return;
  // While the loop runs it reads the members: they are read from the controls only at a start.
  if (data_.m_bMonitoring) {
    // There is no join here: the worker leaves MonitorLoop after its current cycle, and the loop's
    // own ending switches the output off and posts the return of the controls.
    data_.m_bStop = 1;
    // The start parks the multi-measure choice in the settings and clears the member. It is put
    // back before UpdateData(FALSE), so that the controls show the operator's choice again.
    if (data_.m_nMode == kModeLed) data_.m_bMultiMeasure = settings_.MultiMeasure;
    UpdateData(FALSE);
    return;
  }
  // The loop reads the members that UpdateData is about to overwrite, so an earlier worker has to
  // be finished first.
  if (instruments_->WorkerRunning()) instruments_->JoinWorker();
  UpdateData(TRUE);
  // The stop text set by the last start still stands, so the controls have not returned to idle.
  // The press is refused before any series is cleared.
  if (monitor && monitor->text() == stopCaption(japanese_)) {
    platform::messageBox(HWND{}, japanese_ ? "まだ中断中です" : "It is still interrupting.", "ERROR",
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return;
  }
  {
    // LED mode empties a chosen list of series and resets the corrections; the other modes empty
    // the whole set and return to point 0.
    std::lock_guard<std::mutex> g(data_.lock());
    if (data_.m_nMode == kModeLed) {
      data_.ClearLedSeries();
    } else {
      data_.ClearSeries();
    }
  }
  setEnabled({3541, 3605, 3525}, false);
  data_.m_bMonitoring = 1;
  if (monitor) {
    monitor->setCheckable(true);
    monitor->setChecked(true);
    monitor->setText(stopCaption(japanese_));
  }
  // The flag must be down before the worker starts, otherwise the while loop in MonitorLoop would
  // end without a single cycle.
  data_.m_bStop = 0;
  data_.m_nPoint = 0;
  // Monitoring is a sweep of one point: the loop and the frame update both write at index 0, again
  // and again.
  data_.m_nSweepPoints = 1;
  // The way out for a failed start: by now the buttons are locked and the caption is changed, so
  // the controls must be restored as after a finished loop.
  auto endStart = [this] {
    data_.m_bStop = 1;
    RestoreControls(0);
    UpdateData(FALSE);
  };
  // With CurrentAdd 0 the program drives the source itself. With another value no source is opened
  // or configured, and the output button is disabled instead.
  if (settings_.CurrentAdd == 0) {
    if (!data_.m_bSourceOpen) {
      instruments_->CloseSource();
      instruments_->OpenSource();
    }
    // OpenSource reports through m_bSourceOpen, which is why the flag is tested a second time.
    if (!data_.m_bSourceOpen) return endStart();
    // The limit belongs to the quantity that is not driven: source mode 1 drives a voltage and
    // limits the current, another mode drives a current and limits the voltage.
    data_.m_dCompliance =
        data_.m_nSourceMode == 1 ? settings_.ComplianceLimitCurrent : settings_.ComplianceLimitVoltage;
    if (instruments_->ConfigureSource() != 0) {
      // Marking the source closed makes the next start open it afresh.
      data_.m_bSourceOpen = 0;
      RunEnded();
      return endStart();
    }
  } else if (QWidget* out = GetDlgItem(3526)) {
    out->setEnabled(false);
  }
  runHost_->Dark(1);
  runHost_->Dark(1);
  if (data_.m_nMode == kModeLed) {
    settings_.MultiMeasure = data_.m_bMultiMeasure;
    data_.m_bMultiMeasure = 0;
  }
  if (!instruments_->StartWorker([this] { MonitorThreadProc(this); })) return endStart();
  if (!runHost_->StartLiveMeasurement()) {
    // No frame comes: the loop ends as a second press of Monitor would end it.
    runHost_->ReleaseMonitorButton();
    // The worker is already running here, so the flag is enough: it leaves after the current cycle
    // and restores the controls itself.
    data_.m_bStop = 1;
    if (data_.m_nMode == kModeLed) data_.m_bMultiMeasure = settings_.MultiMeasure;
  }
  UpdateData(FALSE);
}

// Runs on the worker. Returns 1 when the output went off or there is no source to switch, and 0
// when switching it off failed.
int CIVILDlg::MonitorLoop() {
  if (settings_.CurrentAdd == 0) onUi([](CIVILDlg& d) {
      if (auto* out = findControl<QPushButton>(&d, 3526)) out->setText(QStringLiteral("Output ON"));
      d.SetOutputButtonFont(1);
    });
  while (!data_.m_bStop) MonitorCycle(1);
  runHost_->StopMeasurement();
  runHost_->ReleaseMonitorButton();
  // With an external supply the first test already decides, and SetOutput is not called.
  if (settings_.CurrentAdd != 0 || instruments_->SetOutput(0) == 0) {
    data_.m_bOutputOn = 0;
    onUi([](CIVILDlg& d) { d.RestoreControls(0); });
    return 1;
  }
  data_.m_bSourceOpen = 0;
  data_.m_bOutputOn = 0;
  onUi([](CIVILDlg& d) { d.RestoreControls(0); });
  RunEnded();
  return 0;
}

// A press while anything runs stops it and switches the output off. A press at idle opens the
// source if needed and starts OutputLoop on the worker.
void CIVILDlg::OnOutput() {
  if (data_.m_bFromFile || data_.m_bClosed) return;
  if (data_.m_bMonitoring || data_.m_bMeasuring || data_.m_bOutputLoop) {
    // Everything stops first (a cycle or a step between its level and its "on" finishes),
    // then the output goes off: nothing switches it on again after this.
    stopLoops();
    if (runHost_) runHost_->StopMeasurement();
    if (frame_) frame_->CheckMeasureButton(2101, 0);
    if (instruments_->SetOutput(0) != 0) data_.m_bSourceOpen = 0;
    data_.m_bOutputOn = 0;
    data_.m_bOutputLoop = 0;
    // Monitoring, a run or the output loop may have been active, so both ways of returning the
    // controls are taken.
    RestoreControls(0);
    RestoreControls(1);
    if (auto* out = findControl<QPushButton>(this, 3526)) out->setChecked(false);
    return;
  }
  // The previous loop's thread has ended: the controls are read now.
  if (instruments_->WorkerRunning()) instruments_->JoinWorker();
  UpdateData(TRUE);
  // Set before the source is opened, so that a further press counts as a stop; the failure paths
  // below take it back.
  data_.m_bOutputLoop = 1;
  if (!data_.m_bSourceOpen) {
    instruments_->CloseSource();
    instruments_->OpenSource();
    data_.m_bOutputOn = 0;
  }
  if (!data_.m_bSourceOpen) {
    data_.m_bOutputLoop = 0;
    return;
  }
  if (data_.m_bOutputOn) {
    data_.m_bStop = 1;
    return;
  }
  setEnabled({3541, 3540, 3525}, false);
  data_.m_bStop = 0;
  if (!instruments_->StartWorker([this] { OutputThreadProc(this); })) {
    data_.m_bOutputLoop = 0;
    setEnabled({3541, 3540}, true);
  }
}

int CIVILDlg::OutputLoop() {
  // Clearing this makes the first MonitorCycle switch the output on after it has set the level.
  data_.m_bOutputOn = 0;
  onUi([](CIVILDlg& d) {
    if (auto* out = findControl<QPushButton>(&d, 3526)) out->setChecked(false);
  });
  if (settings_.CurrentAdd == 0) {
    data_.m_dCompliance =
        data_.m_nSourceMode == 1 ? settings_.ComplianceLimitCurrent : settings_.ComplianceLimitVoltage;
    if (instruments_->ConfigureSource() != 0) {
      data_.m_bSourceOpen = 0;
      data_.m_bOutputOn = 0;
      data_.m_bOutputLoop = 0;
      onUi([](CIVILDlg& d) { d.setEnabled({3541, 3540}, true); });
      return 1;
    }
  }
  onUi([](CIVILDlg& d) {
    if (auto* out = findControl<QPushButton>(&d, 3526)) out->setText(QStringLiteral("Output ON"));
    d.SetOutputButtonFont(1);
  });
  while (!data_.m_bStop) MonitorCycle(0);
  if (settings_.CurrentAdd != 0 || instruments_->SetOutput(0) == 0) {
    data_.m_bOutputOn = 0;
    data_.m_bOutputLoop = 0;
    onUi([](CIVILDlg& d) {
      if (auto* out = findControl<QPushButton>(&d, 3526)) {
        out->setChecked(false);
        out->setText(QStringLiteral("Output OFF"));
      }
      d.SetOutputButtonFont(0);
      d.setEnabled({3541, 3540, 3711}, true);
      if (QWidget* w = d.GetDlgItem(3525)) w->setEnabled(d.settings_.CurrentAdd == 0);
    });
  } else {
    data_.m_bSourceOpen = 0;
    data_.m_bOutputLoop = 0;
  }
  return 1;
}

// The argument tells whether SetOutput was the call that failed. Then it is not tried again and
// the source just counts as closed; after another failure the output is still switched off here.
void CIVILDlg::cycleFailed(bool outputFailed) {
  if (outputFailed) {
    data_.m_bSourceOpen = 0;
  } else if (instruments_->SetOutput(0) != 0) {
    data_.m_bSourceOpen = 0;
  }
  data_.m_bOutputOn = 0;
  data_.m_bStop = 1;
  onUi([](CIVILDlg& d) { d.RestoreControls(0); });
  RunEnded();
}

void CIVILDlg::MonitorCycle(BOOL fromMonitor) {
  const uint64_t started = platform::nowMs();
  onUi([](CIVILDlg& d) {
    if (QWidget* w = d.GetDlgItem(3711)) w->setEnabled(false);
  });
  const bool voltageSource = data_.m_nSourceMode == 1;
  double current = 0, voltage = 0, reading = 0;  // A, V
  std::string currentUnit, voltageUnit;
  if (settings_.CurrentAdd == 0) {
    // ScaleByUnitPrefix changes its argument, so it works on a copy and the entered value stays: 5
    // with unit index 1 (milli) becomes a level of 0.005.
    double level = data_.m_dMonitorInput;
    ScaleByUnitPrefix(level, data_.m_nMonitorUnit);
    if (instruments_->SetSourceLevel(level) != 0) return cycleFailed(false);
    // The level is set before the output goes on, so it comes on at the wanted value. Later cycles
    // skip this block because the flag is set once SetOutput has succeeded.
    if (!data_.m_bOutputOn) {
      onUi([](CIVILDlg& d) {
        if (auto* out = findControl<QPushButton>(&d, 3526)) out->setText(QStringLiteral("Output ON"));
      });
      if (instruments_->SetOutput(1) != 0) return cycleFailed(true);
      onUi([](CIVILDlg& d) { d.SetOutputButtonFont(1); });
      data_.m_bOutputOn = 1;
    }
    float value = 0;
    if (instruments_->ReadSource(&value) != 0) return cycleFailed(false);
    reading = value;
    const bool meter = (settings_.CurrentMeasure == 1 || settings_.VoltageMeasure == 1) && run_->ReadPowerMeter();
    // The source reports the quantity it does not drive: a voltage source reads back a current, a
    // current source a voltage.
    current = voltageSource ? reading : level;
    voltage = voltageSource ? level : reading;
    // A meter value replaces what goes into the series, while the texts below keep the source's
    // own figures.
    if (meter && settings_.CurrentMeasure == 1) current = PowerMeterValue(run_->readings(), 1);
    if (meter && settings_.VoltageMeasure == 1) voltage = PowerMeterValue(run_->readings(), 0);
    // The displays show the level and the reading of the source.
    double shownCurrent = voltageSource ? reading : level, shownVoltage = voltageSource ? level : reading;
    // FormatWithUnit rescales its argument, so it must run before the text is formatted: 0.0125 A
    // becomes 12.5 with "mA", and the text reads "12.500".
    currentUnit = FormatWithUnit(shownCurrent, 1);
    voltageUnit = FormatWithUnit(shownVoltage, 0);
    const std::string ct = platform::strformatC("%.03f", shownCurrent), vt = platform::strformatC("%.03f", shownVoltage);
    onUi([ct, vt, currentUnit, voltageUnit](CIVILDlg& d) {
      d.SetControlText(3652, ct);
      d.SetControlText(3654, vt);
      d.SetControlText(3691, currentUnit);
      d.SetControlText(3695, voltageUnit);
      d.data_.m_sManualCurrent = ct;
      d.data_.m_sManualVoltage = vt;
    });
  } else if (settings_.CurrentMeasure == 2) {
    // Typed by the operator: the fields as they stand now.
    std::string ct, cu, vt, vu;
    // The controls belong to the UI thread, so the worker has them read there. The lambda fills
    // the locals by reference, and the lines after the call depend on it having finished.
    auto read = [&] {
      auto text = [this](int id) {
        if (auto* e = findControl<QLineEdit>(this, id)) return e->text().toStdString();
        if (auto* c = findControl<QComboBox>(this, id)) return c->currentText().toStdString();
        return std::string();
      };
      ct = text(3652), cu = text(3691), vt = text(3654), vu = text(3695);
    };
    if (platform::isUiThread()) read();
    else platform::callOnUiThread(read);
    current = ManualValue(ct, cu);
    voltage = ManualValue(vt, vu);
    currentUnit = cu;
    voltageUnit = vu;
  } else {
    run_->ReadPowerMeter();
    current = PowerMeterValue(run_->readings(), 1);
    voltage = PowerMeterValue(run_->readings(), 0);
  }
  {
    std::lock_guard<std::mutex> g(data_.lock());
    // The current is kept in mA, the density in mA per square centimetre and the power in W: 0.02
    // A at 3 V on 0.04 cm2 gives 20, 500 and 0.06.
    const double mA = current * 1000.0;
    CDazuData::Put(data_.S(colour::kSeriesCurrent), 0, mA);
    CDazuData::Put(data_.S(colour::kSeriesCurrentDensity), 0, divided(mA, data_.m_dAreaCm2));
    CDazuData::Put(data_.S(colour::kSeriesVoltage), 0, voltage);
    CDazuData::Put(data_.S(colour::kSeriesElectricPower), 0, voltage * mA / 1000.0);
  }
  if (settings_.CurrentAdd != 0 && settings_.CurrentMeasure != 2) {
    // Only the unit texts are wanted. The scaling happens on copies, so ShowDisplays still
    // receives amperes and volts.
    double c = current, v = voltage;
    currentUnit = FormatWithUnit(c, 1);
    voltageUnit = FormatWithUnit(v, 0);
  }
  const int type = fromMonitor ? 1 : 0;
  onUi([current, currentUnit, voltage, voltageUnit, reading, type](CIVILDlg& d) {
    d.ShowDisplays(current, currentUnit, voltage, voltageUnit, reading, type);
  });
  // A cycle that took 30 ms sleeps another 70. The sleep is skipped once a stop is requested, so
  // the stop is not delayed by it.
  const uint64_t spent = platform::nowMs() - started;
  if (!data_.m_bStop && spent < kShortestCycleMs) platform::sleepMs(static_cast<uint32_t>(kShortestCycleMs - spent));
}

// Called for a frame on the device's thread: the values of point 0 are computed under the series
// lock, then the displays are refreshed through a post after the lock is released.
void CIVILDlg::UpdateMonitorValues() {
  NotifyStandardLed();
  CDazuData& d = data_;
  // GetUncalibratedValue divides this same product out again, so the two must stay alike.
  const double coeff = d.m_dStandardCoeff * settings_.StandardCoeff2;
  bool luminousDisplays = false;
  {
    std::lock_guard<std::mutex> g(d.lock());
    const int i = 0;
    // Point 0's electrical power (the meter's item 2 with WattMeasure).
    auto powerEfficiency = [&](double value) {
      double power = 0;
      if (settings_.WattMeasure == 1) {
        PowerMeterReadings r;
        r.items = d.m_aReading;
        // The reading texts are filled up to 18 with "-1.0", so item 2 exists even when fewer
        // texts have arrived.
        r.items.resize(18, "-1.0");
        power = PowerMeterValue(r, 2);
      } else if (CDazuData::Has(d.S(colour::kSeriesCurrent), i) && CDazuData::Has(d.S(colour::kSeriesVoltage), i)) {
        power = CDazuData::At(d.S(colour::kSeriesVoltage), i) * CDazuData::At(d.S(colour::kSeriesCurrent), i) / 1000.0;
      }
      return divided(value, power);
    };
    // The LED mode's quantities and the window integral from one read of the frame.
    CDazuData::FrameQuantities q;
    bool integrated = false;
    if (d.m_nMode == kModeLed) {
      tagCOLOR_RESULT r{};
      d.PrepareColourRequest(&r);
      // The answer has three steps: 0 without a usable spectrum, 1 with the integral only, 2 when
      // colour and luminance are valid too.
      const int got = d.CalcLatestFrameQuantities(i, d.m_nCondition == 0, &r, &q);
      integrated = got > 0;
      const double R = q.luminance;
      if (got == 2) {
        d.m_colorResult = r;
        CDazuData::Put(d.S(colour::kSeriesLuminous), i, R * coeff);
        const double P = powerEfficiency(R);
        if (d.m_nCondition != 0) {
          CDazuData::Put(d.S(colour::kSeriesCurrentEfficiency), i, d.CalcCurrentEffFromPowerEff(P) * coeff);
        } else {
          CDazuData::Put(d.S(colour::kSeriesPowerEfficiency), i, P * coeff);
          if (CDazuData::Has(d.S(colour::kSeriesCurrent), i))
            CDazuData::Put(d.S(colour::kSeriesCurrentDensity), i,
                           divided(CDazuData::At(d.S(colour::kSeriesCurrent), i), d.m_dAreaCm2));
          CDazuData::Put(d.S(colour::kSeriesEqe), i, q.eqe * coeff);
        }
        // The frame's spectrum is the corrected one when the correction is in use.
        if (d.m_bUseCorrection && !d.m_aCorrection.empty()) {
          // CalcCurrentEff takes its density from m_nPoint, so that member is pointed at index 0
          // for the call and then put back.
          const int saved = d.m_nPoint;
          d.m_nPoint = i;
          CDazuData::Put(d.S(colour::kSeriesAltCurrentEfficiency), i, d.CalcCurrentEff(R));
          d.m_nPoint = saved;
          CDazuData::Put(d.S(colour::kSeriesAltPowerEfficiency), i, P);
        }
      }
    } else {
      luminousDisplays = settings_.Display1 == 4 || settings_.Display2 == 4 || settings_.Display3 == 4;
    }
    // The integral already taken from this frame is reused; otherwise the spectrum is fetched and
    // integrated here. The division by 5 below cancels the factor that Bind puts into m_dLmCoeff
    // when ColorTableNew is 0.
    double radiant = (integrated ? q.integral : d.IntegrateWattWindow()) * settings_.WattCoeff2 * coeff * d.m_dLmCoeff / kEfficacy;
    if (settings_.ColorTableNew == 0) radiant /= 5.0;
    CDazuData::Put(d.S(colour::kSeriesRadiantFlux), i, radiant);
    CDazuData::Put(d.S(colour::kSeriesRadiantIntensity), i, radiant);
  }
  // This must stay outside the locked block: on the UI thread onUi runs the lambda at once, and
  // the lambda takes the same std::mutex, which cannot be locked twice by one thread.
  onUi([luminousDisplays](CIVILDlg& dlg) {
    const colour::CChromixSettingParam& s = dlg.settings_;
    if (luminousDisplays) {
      if (s.Display1 == 4) dlg.ShowLuminousValue(3537, 3538, 2);
      if (s.Display2 == 4) dlg.ShowLuminousValue(3542, 3600, 2);
      if (s.Display3 == 4) dlg.ShowLuminousValue(3539, 3549, 2);
    }
    if (s.Display1 == 3) {
      std::string text;
      {
        std::lock_guard<std::mutex> g(dlg.data_.lock());
        const bool intensity = dlg.data_.m_nCondition != 0;
        const double v = CDazuData::At(dlg.data_.S(intensity ? colour::kSeriesRadiantIntensity : colour::kSeriesRadiantFlux), 0);
        text = platform::strformatC(intensity ? "%.3f" : "%.03f", v);
      }
      dlg.SetControlText(3537, text);
      if (auto* unit = findControl<QLabel>(&dlg, 3538)) dlg.SetUnitLabel(3, unit);
    }
  });
}

}  // namespace orvex::dazu
