// The result windows of the DAZU sets as the application keeps them: frames, documents,
// views and tables by set index, the creation index, the current result window and the
// overlays of window 0's polar plot. It opens a set's window when the set asks, prints a
// set's page, refreshes a set's views and answers the sets' series questions through the
// set's view (CDazuSets binds it).
#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "modules/dazu/results/civil_view.h"
#include "modules/dazu/set/dazu_sets.h"

namespace orvex::dazu {

// One overlay of window 0's polar plot: where its curve comes from, not the curve itself
// (each fill reads that set's series as they are then).
struct CPolarEntry {
  int index = 0;  // the set
  int code = 16;  // the distribution (16, 20, 21, 24, 25)
  int count = 0;  // at most this many values
  std::string label;
};

struct CLedGraphMembers;

class CDazuResults : public IDazuResultViews {
 public:
  CDazuResults(colour::CChromixApp& app, CDazuSets& sets);
  ~CDazuResults() override;
  // The sets open, print, refresh and ask through this.
  void Bind();

  colour::CChromixApp& app() { return app_; }
  CDazuSets& sets() { return sets_; }
  bool japanese() const { return japanese_; }
  void SetJapanese(bool japanese) { japanese_ = japanese; }
  // The set's data (null without a set).
  CDazuData* Data(int index);
  colour::CChromixSettingParam* Settings();
  // The set's graph members (its graph settings dialog's), made on first use.
  CGraphMembers& GraphMembers(int index);
  // The set's LED graph dialog fields, made on first use (the standards from the settings;
  // a display-only set's graph settings from the set).
  CLedGraphMembers& LedGraphMembers(int index);

  // ---- Windows ----
  // Opens a set's result window (title "DAZUGraph / <window name>").
  void OpenResultWindow(int index, int mode);
  // The set's dialog closes its window: the document marked, frame and views destroyed.
  void CloseResultWindow(int index) override;
  void CloseAll();
  // The document's update with the set index (null: quiet).
  void UpdateViews(int index);
  // After a settings dialog's OK: the views updated, the table re-read (modes 1 and 3), the
  // measurement window's EL and light-distribution views told through its DAZU update.
  void RefreshWindow(int index);
  int Print(int index, QPainter* painter, const RECT& page);
  CIVILDoc* Doc(int index) const;
  CIVILView* View(int index) const;
  CIVILFrm* Frame(int index) const;
  // The document entry goes (kept alive until the results go: its views may still use it).
  void RetireDoc(int index);

  // ---- The application's lists ----
  std::vector<QPointer<CIVILFrm>> m_aDAZUFrm;
  std::vector<std::unique_ptr<CIVILDoc>> m_aDAZUDoc;  // null once the window closed
  std::vector<CIVILView*> m_aDAZUView;
  std::vector<CIVILGridView*> m_aDAZUGridView;
  int m_nCurrentSet = 0;
  int m_nCurrentResult = 0;
  // Window 0's overlays (the application's index list follows them).
  std::vector<CPolarEntry> polarEntries;
  // Drops overlays the application has cleared meanwhile; the entries then.
  const std::vector<CPolarEntry>& PolarEntries();
  void ClearPolarEntries();
  bool AddPolarEntry(const CPolarEntry& e);

  // ---- What the views open (replaceable: the tests answer them) ----
  std::function<void(int index)> openGraphSettings;   // the set's graph settings dialog
  std::function<void(int index)> openMeasureCondition;  // the set's measure-condition dialog
  std::function<void(int index)> openLedGraphDialog;    // the set's LED graph dialog
  std::function<void(int index)> closeMeasurementWindow;  // WM_CLOSE to the set's window
  std::function<void(CIVILView& view, QPoint global, int menu)> trackMenu;

  // The set dialog's "Graph Setting" button: the LED graph dialog in the LED mode, else the
  // graph settings dialog.
  void OnGraphButton(int index);

  // ---- IDazuResultViews ----
  bool HasResultView(int index) override;
  int XAxisKind(int index, int xItem) override;
  int YSeriesCode(int index, int yItem, int xKind, bool firstAxis) override;
  std::string XAxisTitle(int index, int kind) override;
  std::string YAxisTitle(int index, int code) override;
  int CurveCount(int index, int kind, int code) override;
  std::vector<double> XData(int index, int kind) override;
  std::vector<const std::vector<double>*> YData(int index, int kind, int code) override;
  std::string ColumnTitle(int index, int item) override;
  std::string CellText(int index, int item, int point) override;
  colour::IDazuSets::LedTable LedTableTexts(int index, const std::vector<int>& items, int first, int rows) override;

 private:
  // The catalogue of a set with a view, copied afresh (spectra when asked).
  CSeriesCatalogue* catalogue(int index, bool withSpectra);
  // A column title from the copy the answers read (under the answers' lock).
  void columnTitle(int index, int item, std::string& out);
  // The set dialog's graph button to OnGraphButton (once per dialog).
  void bindGraphButton(CIVILDlg& dialog);
  std::vector<QMetaObject::Connection> buttons_;
  colour::CChromixApp& app_;
  CDazuSets& sets_;
  bool japanese_ = false;
  std::vector<std::unique_ptr<CGraphMembers>> members_;
  std::vector<std::unique_ptr<CLedGraphMembers>> ledMembers_;
  std::vector<std::unique_ptr<CIVILDoc>> retired_;
  // The answers are asked from any thread (a unit's worker writes a set's text results
  // while the window thread asks too): one at a time.
  std::mutex answerLock_;
  CLedItemTexts answer_;  // the copy the answers read
  std::deque<std::vector<std::vector<double>>> lent_;
};

}  // namespace orvex::dazu
