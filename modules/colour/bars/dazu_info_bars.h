// The information bars of the DAZU result views: CSovELInfoBar (EL results, dialog bars
// 10017 Japanese / 1323 English: analysis list 3561, information box 3562) and
// CSovADInfoBar (light distribution, 10019 / 10020: analysis list 3593, information box
// 3595). The colour view takes CSovELInfoBar for kind 0x1000, CSovColorInfoBar for a kind
// without 0x2000 and CSovADInfoBar otherwise (ColourInfoBarTemplate).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/window/info_bar.h"

namespace orvex::colour {

class CSovELInfoBar : public framework::CSovInfoBar {
 public:
  CSovELInfoBar(int templateId, QWidget* owner, std::function<void(int, int)> forward);
  // 0 for a null text, else the text into 3562 and 1. The text is not read back (0).
  BOOL SetInfoText(const char* text) override;
};

class CSovADInfoBar : public framework::CSovInfoBar {
 public:
  CSovADInfoBar(int templateId, QWidget* owner, std::function<void(int, int)> forward);
  BOOL SetInfoText(const char* text) override;
  // The text of 3595: 0 for a null buffer or a size below 1, else the characters read.
  BOOL GetInfoText(char* buffer, int size) override;
};

// The dialog-bar id of the information bar of a colour view kind in the language (1
// Japanese): 10017/1323 EL, 209/210 the colour bar, 10019/10020 light distribution.
int ColourInfoBarTemplate(uint16_t kind, int japanese);
// The information bar of a colour view kind (the colour view's CreateInfoBar):
// CSovELInfoBar for 0x1000, CSovColorInfoBar for a kind without 0x2000, else CSovADInfoBar.
std::unique_ptr<framework::CSovInfoBar> CreateColourInfoBar(uint16_t kind, int japanese, QWidget* owner,
                                                            std::function<void(int, int)> forward);

}  // namespace orvex::colour
