// The colour module object: the host's bar buttons and the display kinds the module
// offers, the colour settings record, the colour comparison.
#pragma once

#include <functional>
#include <memory>

#include "framework/core/model.h"
#include "modules/colour/app/profile.h"
#include "modules/colour/app/settings.h"

namespace orvex::colour {

// The colour comparison as the module reaches it (the comparison manager).
class IColourComparison {
 public:
  virtual ~IColourComparison() = default;
  virtual bool Init(framework::CSovMesSbMem* binding) = 0;
  // Copies count frames of group from frame on into the comparison; false when refused.
  virtual bool AddGroupFrames(int group, int frame, int count) = 0;
};
using ColourComparisonFactory = std::function<std::unique_ptr<IColourComparison>()>;

// The message a comparison window takes when entries were added (wParam 1).
constexpr UINT WM_SOVMES_CMPUPDATE = 0x501;

class CChromixModule : public framework::CSovMesModule {
 public:
  explicit CChromixModule(const ColourProfile& profile);
  ~CChromixModule() override;

  void Reset() override;
  std::unique_ptr<framework::CSovMesSettingParam> NewSettings() override;
  BOOL CreateCompareMng(framework::CSovMesSbMem* binding) override;
  int DeleteCompareMng() override;
  // The comparison's manager takes count frames of group (Lumivolt's module; Chromix's
  // application calls the same through AddFramesToComparison). 0 without a manager or
  // when it refuses.
  BOOL AddFramesToComparison(int group, int frame, int count);

  CChromixSettingParam* Settings() { return static_cast<CChromixSettingParam*>(pSetting.get()); }
  IColourComparison* Comparison() { return comparison_.get(); }
  void SetComparisonFactory(ColourComparisonFactory f) { comparisonFactory_ = std::move(f); }

  // The display kinds offered (1, 2, 4/8/16 as one flag, 0x100 .. 0x2000).
  int bSelXY = 0, bSelLabLuv = 0, bSelEL = 0, bSelAngle = 0;
  // The open check's answer whether new windows show the light distribution.
  int bNewWindowsAngle = 0;
  // The two isotemperature tables (2 and 10 degrees): u, v, t columns.
  std::vector<double> isoTable[2][3];

 private:
  const ColourProfile& profile_;
  ColourComparisonFactory comparisonFactory_;
  std::unique_ptr<IColourComparison> comparison_;
};

}  // namespace orvex::colour
