// "Graph Setting": the graph settings dialog of a window's DAZU result graphs (modes 0 to
// 2). It edits the window's graph members (CDazuResults::GraphMembers) and, unless the
// window shows a loaded file, the module settings of the window's mode.
#pragma once

#include <string>

#include "framework/dialogs/dialog_kit.h"
#include "modules/dazu/results/graph_settings.h"
#include "modules/dazu/results/series_catalogue.h"

namespace orvex::dazu {

class CDazuResults;

class CIVILGraphDlg : public framework::CSovDialog {
 public:
  // The Japanese template 1326 or the English 10018.
  CIVILGraphDlg(CDazuResults& results, int window, bool japanese, QWidget* parent = nullptr);

  static int GetXComboId(int graph);  // graph 1-10
  static int GetYComboId(int graph);
  int GetXItemType(int xItem) const;
  void LoadItems();
  void SaveSettings();
  // The first fixed range whose maximum is not above its minimum: false and its message.
  BOOL CheckRanges(std::string* message);
  void FillYList(int graph);  // 0-9
  void OnGraph1XChanged();
  void OnGraph1YChanged();
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The light-distribution group (3805, 3809-3811) is shown.
  bool LightGroupShown() const;
  CGraphMembers& members() { return m_; }

 protected:
  void DoDataExchange(bool save) override;

 private:
  CListConditions conditions() const;
  void fillYList(int graph);
  void updateLightGroup();
  CDazuResults& results_;
  CGraphMembers& m_;
  bool japanese_;
  bool lightShown_ = false;
};

}  // namespace orvex::dazu
