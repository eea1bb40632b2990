// The measurement window of the basic modules (CSovMesFrm): the framework's frame with the
// module's result blocks per frame and, in the absorbance module, the result kinds 4, 8
// and 16 shown through the one "Result" button by the module's result type.
#pragma once

#include <functional>

#include "framework/window/sovbasefrm.h"
#include "modules/basic/common/profile.h"

namespace orvex::basic {

class CBasicModule;

// The view class of the absorbance module's panes (the framework's view under its own name).
class CDensimodView : public framework::CSovBaseView {
 public:
  using CSovBaseView::CSovBaseView;
};

class CSovMesFrm : public framework::CSovBaseFrm {
 public:
  CSovMesFrm(QWidget* parent, const BasicProfile& profile);
  ~CSovMesFrm() override;

  framework::CSovBaseView* CreateView(QWidget* parent) override;
  // The result blocks of one frame of the group; 1.
  int OnGroupFrame(int group, int frame) override;
  uint16_t CalcDisplayMask(uint16_t mask, uint16_t add, uint16_t remove) override;
  BOOL SetDisplayMask(uint16_t mask) override;
  void ToggleResult() override;
  void ShowSetupDialog(QWidget* parent) override;

  // The absorbance module's rule: any of the bits 4, 8, 16 become the bit of type (none
  // for a type outside 0..2).
  static uint16_t ResultMaskFor(uint16_t mask, int type);

  // The module's setup dialog runner (the dialog is the module's); none: nothing happens.
  std::function<void(CSovMesFrm& frame, QWidget* parent)> setupRunner;

 private:
  CBasicModule* basicModule() const;
  const BasicProfile& profile_;
};

}  // namespace orvex::basic
