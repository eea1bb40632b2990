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

class CBandviewAnalyzeBar;

class CSovBandviewView : public framework::CSovBaseView {
 public:
  explicit CSovBandviewView(QWidget* parent) : CSovBaseView(parent) {}

  // A result pane has the "Analyze" bar (its list on the pane's kind and unit) in place of
  // the framework's; a 3-D pane none; other kinds the framework's bar.
  BOOL CreateInfoBar(framework::CSovMesGrpViewData* data) override;
  CBandviewAnalyzeBar* AnalyzeBar() const;
  // A result pane: the framework's display of the lines (the results), then the two
  // horizontal cursors (records 3 and 4, added at the middle of the y range, fitted when
  // they sit on one point) and the information. During a run the same.
  BOOL ShowSpectrum(framework::CSovMesSbMem* pool, int group, int frame) override;
  BOOL ShowCurrentSpectrum(framework::CSovMesSbMem* pool, int group, int frame) override;
  // Every 3-D pane: slices of the results (result kind) or of the stored spectra, processed
  // for display; the depth of a slice is the number of the next selected switch channel
  // (the frame's time when none is left); z is the channel ("OCS").
  BOOL Show3DGraph(framework::CSovMesSbMem* pool, int group) override;
  // The depth of each slice of the last 3-D display, in the order added.
  const std::vector<double>& SliceDepths() const { return sliceDepths_; }
  // The table pane: nothing; a result pane: its information; others the framework's.
  void UpdateInfoByKind() override;
  // A result pane's text: the framework's with the horizontal cursors' lines (10118)
  // after the cursor lines, at most size - 1 bytes, cut at a character's boundary.
  BOOL FormatValueText(char* buffer, int size, const framework::tagSOVMES_RANGE_ANALYSIS& result,
                       const framework::CSovMesGraphParameter& param) override;
  BOOL UpdateResultInfo();
  // Horizontal cursor 1 at max - (max - min) / 3 and cursor 2 at min + (max - min) / 3 of
  // the graph's y range; a result pane with a main line only.
  BOOL FitHorizontalCursors();
  // The list's choice (command 1900): isolation refused without exactly two channels (the
  // list goes back to the pane's kind and unit); otherwise SelectResult and the graph
  // repainted at its size.
  void OnInfoCommand(int id, int code) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // A double click in the table (message 2128, the point in the pane's coordinates):
  // column 1 renames the channel of the row, any other column changes its colour; rows
  // other than channel rows do nothing.
  void OnListDoubleClick(LPARAM point);
  // The printed legend: one entry per shown spectrum (and the current one), a line in its
  // pen and "%.0fch" of its switch channel number; up to the first entry that would end
  // below the rectangle.
  BOOL DrawList(QPainter* painter, const RECT& rect, uint16_t kind) override;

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
  void placeHorizontalCursors();
  void ensureCursorRecords();
  void moveCursor(int record, double at);
  // The number of channel rows of the table (0 when its kind has none).
  int channelRows() const;
  void renameChannel(int row);
  void recolourChannel(int row);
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
  std::vector<double> sliceDepths_;
};

}  // namespace orvex::specan
