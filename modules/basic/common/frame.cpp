/*
 * Adapts the framework's measurement window to the basic modules: it computes the result blocks of
 * each frame and decides which result kind is on display. In the absorbance module three result
 * bits share one button. CalcDisplayMask first reduces them to bit 4, then SetDisplayMask turns
 * that into the bit of the module's current result type. The other modules pass through to the
 * framework's behaviour.
 */
#include "modules/basic/common/frame.h"

#include "framework/core/sovbaseapp.h"
#include "modules/basic/common/calc.h"
#include "modules/basic/common/module.h"

namespace orvex::basic {

using namespace orvex::framework;

namespace {
constexpr uint16_t kResultBits = 0x0004 | 0x0008 | 0x0010;
}

CSovMesFrm::CSovMesFrm(QWidget* parent, const BasicProfile& profile) : CSovBaseFrm(parent), profile_(profile) {}

CSovMesFrm::~CSovMesFrm() = default;

// The cast is unchecked, so the module object of this window must be a CBasicModule. A null
// module_ stays null, and the callers test for it.
CBasicModule* CSovMesFrm::basicModule() const { return static_cast<CBasicModule*>(module_); }

CSovBaseView* CSovMesFrm::CreateView(QWidget* parent) {
  if (profile_.kind == BasicKind::Absorbance) return new CDensimodView(parent);
  return CSovBaseFrm::CreateView(parent);
}

int CSovMesFrm::OnGroupFrame(int group, int frame) {
  CSovBaseApp* app = GetSovBaseApp();
  if (!app || !control_) return 1;
  // A unit value other than 0 asks for the calibration factor in the results.
  const bool useCalibration = control_->GetUnitValue() != 0;
  if (profile_.kind == BasicKind::Absorbance) return ComputeAbsFrame(app->DataPool(), group, frame, useCalibration);
  if (profile_.kind == BasicKind::Reflectance) return ComputeRefFrame(app->DataPool(), group, frame, useCalibration);
  return 1;
}

// Masks without a result bit come back unchanged, so hidden results stay hidden. Mask 0x0007 with
// type 2 loses 0x0004 and gains 0x0010, which gives 0x0013.
uint16_t CSovMesFrm::ResultMaskFor(uint16_t mask, int type) {
  if (!(mask & kResultBits)) return mask;
  uint16_t m = mask & ~kResultBits;
  switch (type) {
    case kTransmittance: m |= 0x0004; break;
    case kAbsorption: m |= 0x0008; break;
    case kAbsorbance: m |= 0x0010; break;
    default: break;
  }
  return m;
}

uint16_t CSovMesFrm::CalcDisplayMask(uint16_t mask, uint16_t add, uint16_t remove) {
  uint16_t m = CSovBaseFrm::CalcDisplayMask(mask, add, remove);
  // Bit 4 only stands for "a result is shown" here; SetDisplayMask replaces it with the bit of the
  // actual type.
  if (profile_.kind == BasicKind::Absorbance && (m & kResultBits)) m = (m & ~kResultBits) | 0x0004;
  return m;
}

BOOL CSovMesFrm::SetDisplayMask(uint16_t mask) {
  if (profile_.kind == BasicKind::Absorbance && basicModule()) mask = ResultMaskFor(mask, basicModule()->nResultType);
  return CSovBaseFrm::SetDisplayMask(mask);
}

void CSovMesFrm::ToggleResult() {
  if (profile_.kind != BasicKind::Absorbance || !basicModule()) return CSovBaseFrm::ToggleResult();
  switch (basicModule()->nResultType.load()) {
    case kAbsorption: ToggleDisplayKind(0x0008); break;
    case kAbsorbance: ToggleDisplayKind(0x0010); break;
    // Transmittance, and a type outside the three, toggles bit 4.
    default: ToggleDisplayKind(0x0004); break;
  }
}

void CSovMesFrm::ShowSetupDialog(QWidget* parent) {
  if (setupRunner) setupRunner(*this, parent ? parent : this);
}

}  // namespace orvex::basic
