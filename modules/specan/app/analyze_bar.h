// The "Analyze" bar beside a result pane of a Bandview window (template 211, English twin
// 212): the list of the seven results (combo 1900, "Transmittance(%)" to "ISO(dB)") and the
// information text (edit 1903). A choice in the list goes to the pane as command 1900 with
// code 1 (a selection change); the pane decides whether it stands.
#pragma once

#include <cstdint>

#include "framework/window/info_bar.h"

namespace orvex::specan {

constexpr int kAnalyzeList = 1900;
constexpr int kAnalyzeInformation = 1903;
constexpr int kAnalyzeSelChange = 1;

class CBandviewAnalyzeBar : public framework::CSovInfoBar {
 public:
  CBandviewAnalyzeBar(int templateId, QWidget* owner, std::function<void(int, int)> forward);

  BOOL SetInfoText(const char* text) override;
  BOOL GetInfoText(char* buffer, int size) override;
  // The list's seven entries in the language of the module.
  void FillList();
  // The kind and unit of the list's present entry; 0 without one.
  BOOL GetSelection(uint16_t* kind, int* unit);
  // The entry of a kind and unit selected; 0 (nothing changed) for another kind.
  BOOL SelectResult(uint16_t kind, int unit);
};

}  // namespace orvex::specan
