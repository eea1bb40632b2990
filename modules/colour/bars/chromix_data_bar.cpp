/*
 * Turns a browse position into the text the bar shows for it. SetPosition limits the position to
 * the scroll bar's range, looks up the group's frame times in the application's data pool and asks
 * the source callback for the current kind and data set. DataBarValue then picks one series by
 * kind and returns value and unit as text, touching no widget.
 */
#include "modules/colour/bars/chromix_data_bar.h"

#include <QLabel>
#include <QScrollBar>
#include <algorithm>

#include "framework/core/sovbaseapp.h"
#include "framework/numeric/spectrum.h"
#include "modules/colour/app/colour_strings.h"
#include "platform/cnumber.h"

namespace orvex::colour {

namespace {

// The value of point position - 1 of a series; empty outside it.
std::string pointText(const double* values, size_t count, int position) {
  // Positions count from 1: with three values, position 3 reads values[2] and position 4 gives an
  // empty text. Testing position < 1 before the cast keeps a negative number from becoming a huge
  // size_t.
  if (!values || position < 1 || static_cast<size_t>(position) > count) return {};
  return platform::strformatC("%.3f", values[position - 1]);
}

}  // namespace

CDataBarValue DataBarValue(const CDataBarSource& source, int position, const double* times, int frames,
                           const std::string& timeUnit) {
  const CDazuDataSet* set = source.set;
  auto seriesText = [&](DazuSeries code) {
    return set ? pointText(set->series[code].data(), set->series[code].size(), position) : std::string();
  };
  switch (source.kind) {
    case CDataBarSource::kEl: {
      // Without a data set this is false, so the value is empty and the unit is mA.
      const bool voltage = set && set->voltageSource != 0;
      return {seriesText(voltage ? kSeriesPlannedVoltage : kSeriesPlannedCurrent), voltage ? "V" : "mA"};
    }
    case CDataBarSource::kLightDistribution: return {seriesText(kSeriesAngle), LoadColourString(2299)};
    default: return {pointText(times, static_cast<size_t>(std::max(0, frames)), position), timeUnit};
  }
}

CChromixDataBar::CChromixDataBar(QWidget* parent, std::function<CDataBarSource()> source)
    : CSovBaseDataBar(parent, 3009), source_(std::move(source)) {}

void CChromixDataBar::SetPosition(int position) {
  if (!scroll_) return;
  position = std::clamp(position, scroll_->minimum(), scroll_->maximum());
  scroll_->setValue(position);
  position_->setText(QString::fromStdString(platform::strformatC("%2d / %d", position, scroll_->maximum())));
  // The position text is already updated here; without a control or frame the value and unit
  // labels keep their earlier text.
  if (!control_ || !frame_) return;
  const double* times = nullptr;
  int frames = 0;
  if (framework::CSovBaseApp* app = framework::GetSovBaseApp()) {
    tagGROUPINFO info{};
    // If the group lookup fails, times stays null and frames 0, which makes the time value empty.
    if (app->DataPool().GetGroupInformation(control_->nGroup, &info)) {
      times = app->DataPool().GetGroupDataPtr(control_->nGroup, GROUPITEM_BLOCKVALUES);
      frames = framework::GetMaxBlockCount(&info);
    }
  }
  const CDataBarValue v = DataBarValue(source_ ? source_() : CDataBarSource{}, position, times, frames,
                                       framework::UnitSymbolOr(control_->GetTimeUnitCode(), "s"));
  if (time_) time_->setText(QString::fromStdString(v.value));
  if (unit_) unit_->setText(QString::fromStdString(v.unit));
}

}  // namespace orvex::colour
