// CSovBandviewView: the panes of a Bandview window. A pane of the result kind (0x0004)
// shows the coupler result that the window's control chose (transmittance, coupling ratio,
// insertion loss, excess loss, isolation) for every switched-on channel and the current one,
// processed for display (the view's y unit, smoothing, differences and the control's factor,
// insertion loss negated in dB); it also keeps the current channel's excess loss and
// isolation in dB for the result table. Other kinds are the framework's.
#pragma once

#include <vector>

#include "framework/window/sovbaseview.h"

namespace orvex::framework {
class CListViewEx;
}

namespace orvex::specan {

// The "Analyze" list: seven entries of (result kind, y unit).
struct AnalyzeEntry {
  uint16_t kind;
  int unit;
};
constexpr int kAnalyzeEntries = 7;
// The entry at position (0 to 6); false for another position.
bool AnalyzeEntryAt(int position, AnalyzeEntry* entry);
// The position of a kind and unit: 4097 and 4098 by their unit (9: dB, else %), 4099 to 4101
// theirs; -1 for another kind.
int AnalyzePosition(uint16_t kind, int unit);
// An entry's text: the kind's name, then "(%)" or "(dB)".
std::string AnalyzeEntryText(int position);

class CSovBandviewView : public framework::CSovBaseView {
 public:
  explicit CSovBandviewView(QWidget* parent) : CSovBaseView(parent) {}

  BOOL SetGraphData(framework::CSovMesSbMem* pool, int group, uint16_t kind, int frame,
                    const framework::CSovMesGraphParameter& param) override;

  // Whether the pane shows the coupler results.
  bool IsResultView() const;
  // One result spectrum of the group; while the window's run goes on the sums take the
  // channels measured so far (a + 1).
  BOOL CalcResult(uint16_t kind, framework::CSovMesSbMem* pool, int group, int channel, std::vector<double>& out);
  // A result line processed for display with the pane's settings and unit.
  void ProcessLine(uint16_t kind, int unit, const framework::CSovMesGraphParameter& param, std::vector<double>& values) const;
  // (Every line data set also refreshes the table pane while CmpAna is on.)
  // The Analyze list's choice: the kind and unit stored in the pane's settings and as the
  // control's result type; isolation is refused (false, nothing changed) unless the group
  // holds exactly two channels.
  bool SelectResult(uint16_t kind, int unit);

  const std::vector<double>& ExcessLoss() const { return excessLoss_; }
  const std::vector<double>& Isolation() const { return isolation_; }

  // The table pane (kind 0x80, while CmpAna is on): the list 5000 over the whole pane, its
  // columns and the rows of the first kind the window shows (result, data, reference); then
  // the cursor values and peak figures of every channel, and the current channel's excess
  // loss and isolation ("-" when there are none).
  int BuildCompareView() override;
  int ShowCompareView() override;
  BOOL CreateResultList();
  BOOL UpdateResultList();
  framework::CListViewEx* ResultList() const { return list_; }
  // The list on a printed page within rect: a framed header row two lines high with the
  // column titles centred, then one line per row (column 0 black, the others in the row's
  // colour) while the rows fit. FALSE without a painter or a list.
  BOOL PrintResultList(QPainter* painter, const RECT& rect);
  BOOL CreateGraph(framework::CSovMesSbGraph* binding, uint16_t kind, int extra) override;
  int DestroyGraph() override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool running() const;
  bool isTableView() const;
  // While CmpAna is on, the table pane's values follow each new line data.
  void refreshTable();
  void destroyList();
  // The pane whose kind the table lists, and that kind (0 for none).
  CSovBandviewView* sourceView(uint16_t* kind) const;
  std::string xSymbol(const CSovBandviewView& source) const;
  framework::CListViewEx* list_ = nullptr;
  uint16_t listKind_ = 0;
  uint16_t listResult_ = 0;
  std::vector<double> excessLoss_, isolation_;
};

}  // namespace orvex::specan
