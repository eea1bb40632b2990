// "Graph Setting" of the LED mode: which result items the LED result view shows (graphs 1
// and 2 as spectrum or chromaticity diagram, the 20 items of the text panel), the axis
// ranges of both graphs, and the standards (tolerances of six results, the colour
// quadrilateral). "Range Setting" and "Color Standard" edit one graph's axis ranges.
// The values live in the module settings ([LEDGraph], [MoveStage]); a display-only set's
// dialog keeps the values its set gave it and stores nothing.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "framework/dialogs/dialog_kit.h"
#include "modules/colour/app/dazu_sets.h"
#include "modules/colour/app/settings.h"

namespace orvex::dazu {

class CDazuResults;

// The LED graph dialog's fields.
struct CLedGraphMembers {
  int m_nIndex = 0;  // the data set
  // Spectrum ranges (LEDGraph...) and chromaticity ranges (LEDPlotpair...) of graphs 1, 2.
  std::array<colour::CDazuPanelRange, 2> m_spectrum{}, m_xy{};
  std::array<int, 22> m_nItem{};  // LEDGraph1-20 the panel items, 21 and 22 the graphs
  int m_nHiddenItem = 0;          // StandardItem
  std::array<double, 8> m_dBase{}, m_dRange{};
  std::array<double, 4> m_dCornerX{}, m_dCornerY{};
  int m_bColourStandard = 0;  // LEDPlotpairFixed
  std::array<int, 8> m_bCheck{};
  bool m_bTakenFromSet = false;  // a display-only set's graph settings were taken

  // The constructor's values: the eight checks, bases and tolerances.
  void LoadStandards(const colour::CChromixSettingParam& s);
  // Every field but the data-set index.
  void LoadAll(const colour::CChromixSettingParam& s);
  // Every field but the data-set index; the colour standard also into StandardChk7.
  void Save(colour::CChromixSettingParam& s) const;
  // The graph settings a set keeps (items, both kinds of ranges, colour standard, corners).
  void LoadGraphsFromSet(const colour::CDazuDataSet& set);
  // Those and the bases and tolerances (the set's judging pairs) into a set.
  void CopyToSet(colour::CDazuDataSet& set) const;
};

// The range message of "Range Setting" and "Color Standard": the x range (when fixed) before
// the y range, a maximum not above its minimum refused; empty when both pass.
std::string AxisRangeError(int fixedX, double minX, double maxX, int fixedY, double minY, double maxY,
                           bool japanese);

// The LED graph dialogs' number fields: on OK an edit whose text is not a number (and not
// what the dialog put there) is reported, the dialog stays open with that edit focused;
// elsewhere such a text leaves its field as it was.
class CNumberDlg : public framework::CSovDialog {
 protected:
  CNumberDlg(int templateId, bool japanese, QWidget* parent);
  void ddxNumber(bool save, int id, double& value);
  // The controls read for OK: false (after the message) when an edit held no number.
  bool ReadForOK();
  bool japanese_;

 private:
  bool strict_ = false;
  int badNumber_ = 0;
};

// What "Range Setting" and "Color Standard" share: one graph's fixed flags and ranges, and
// OK refusing a fixed axis whose maximum is not above its minimum ("error" box, stays open).
class CAxisRangeDlg : public CNumberDlg {
 public:
  int m_bFixedX = 0, m_bFixedY = 0;
  double m_dMaxY = 0, m_dMaxX = 0, m_dMinX = 0, m_dMinY = 0;
  void SetRange(const colour::CDazuPanelRange& r);
  void GetRange(colour::CDazuPanelRange& r) const;
  void OnOK() override;

 protected:
  CAxisRangeDlg(int templateId, bool japanese, QWidget* parent);
  // The six fields with their controls: x fixed, y fixed, y max, x max, x min, y min.
  void exchangeRange(bool save, const std::array<int, 6>& ids);
};

// "Range Setting" (1357 / 10026): one spectrum graph's ranges.
class CXYRange : public CAxisRangeDlg {
 public:
  explicit CXYRange(bool japanese, QWidget* parent = nullptr);

 protected:
  void DoDataExchange(bool save) override;
};

// "Color Standard" (1356 / 10027): one chromaticity graph's ranges; the quadrilateral and
// its check are hidden and pass through.
class CXYStandard : public CAxisRangeDlg {
 public:
  explicit CXYStandard(bool japanese, QWidget* parent = nullptr);
  std::array<double, 4> m_dX{}, m_dY{};
  int m_bColourStandard = 0;

 protected:
  void DoDataExchange(bool save) override;
};

// "Graph Setting" (1346 / 10023) of the LED mode.
class CLedGraphDlg : public CNumberDlg {
 public:
  // The set's fields (kept by the results between runs).
  CLedGraphDlg(CDazuResults& results, int index, bool japanese, QWidget* parent = nullptr);

  // Control ids.
  static constexpr int kGraphList[2] = {3754, 3755};
  static constexpr int kRangeButton[2] = {3796, 3783};
  static constexpr int kFirstItemList = 3734;  // to 3753
  static constexpr int kStandardCheck[7] = {3826, 3837, 3838, 3839, 3840, 3841, 3659};
  static constexpr int kBaseEdit[8] = {3824, 3688, 3689, 3690, 3830, 3832, 3693, 3694};
  static constexpr int kRangeEdit[8] = {3825, 3816, 3818, 3819, 3831, 3833, 3822, 3823};
  static constexpr int kCornerX[4] = {3775, 3777, 3779, 3781};
  static constexpr int kCornerY[4] = {3776, 3778, 3780, 3782};
  static constexpr int kHiddenList = 3817;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // Standard check n (0-6): the controls read, its edits enabled by the new flag.
  void OnStandardCheck(int n);
  // Graph list n (0, 1): the controls read, its button's caption set.
  void OnGraphList(int n);
  void OnHiddenList();
  // Graph n's range button: "Color Standard" for a chromaticity diagram, else "Range Setting".
  void OnRangeButton(int n);
  bool Intensity() const;
  bool DisplayOnly() const;
  CLedGraphMembers& members() { return m_; }
  // Runs a small dialog modally and answers its result (replaceable).
  std::function<int(framework::CSovDialog& dialog)> runRangeDialog;

 protected:
  void DoDataExchange(bool save) override;

 private:
  // A list's selection; a list showing none leaves the field as it was.
  void ddxList(bool save, int id, int& value);
  void enableStandard(int n, bool on);
  CDazuResults& results_;
  CLedGraphMembers& m_;
};

}  // namespace orvex::dazu
