// The module object of a measure module with a comparison: it owns the comparison manager
// and the comparison window. The framework core reaches both only through the module
// object's virtual operations, which this class fills in; a module derives from it and
// names its own manager (NewCompareMng) and, when it has one, its own window
// (OpenCompareFrm).
//
// Order of destruction: the window goes before the manager it shows (its views borrow the
// manager's entries and their arrays), whether the manager is replaced, deleted or the
// module object itself is destroyed.
//
// Threads: everything runs on the user-interface thread; AddToComparison from a worker
// thread hands the add to that thread and waits for it.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "framework/compare/compare_frm.h"
#include "framework/compare/compare_mng.h"
#include "framework/core/model.h"

namespace orvex::framework {

class CCompareModule : public CSovMesModule, public CCompareHost {
 public:
  CCompareModule();
  ~CCompareModule() override;

  // 0 for a null binding; the old window and manager go, a new manager (NewCompareMng) is
  // bound to the data pool. 0 when no manager could be made.
  BOOL CreateCompareMng(CSovMesSbMem* binding) override;
  // Closes the comparison window, then deletes the manager; 1.
  int DeleteCompareMng() override;
  // Block frame of group as one new entry; an open window shows it (WM_SOVMES_CMPUPDATE,
  // wParam 1). 0 without manager or when the manager refuses.
  BOOL AddToComparison(int group, int frame) override;
  int SaveComparison(const std::string& path) override;
  // An open window shows the loaded comparison (WM_SOVMES_CMPUPDATE, wParam 0).
  BOOL LoadComparison(const std::string& path) override;
  int ComparisonGroup() const override { return compare_ ? compare_->GetGroupID() : -1; }
  BOOL OpenCompareWindow(HWND hostWindow, CSovMesSbGraph* graph, const std::string& title, BOOL japanese) override;
  BOOL PrintCompareWindow(QPainter* painter, const RECT* rect) override;
  void SetCompareFactor(double factor) override;

  CCompareMng* CompareMng() const { return compare_.get(); }
  // The open comparison window; null when none.
  CCompareFrm* CompareFrm() const { return frame_.data(); }

  // What the window asks of its module: the select-bar kinds offered by the module's
  // select flags (0 data, 1 reference, 2 result, 3 absorbance), the window closing, and the
  // host call-back (through the application, which sets its comparison-print flag).
  bool SupportsKind(int which) const override;
  void ComparisonClosed(CCompareFrm* frame) override;
  LRESULT CallHost(int code, WPARAM wParam, HWND window, int flag) override;

 protected:
  // The module's manager; the framework's own when the module has none of its own.
  virtual std::unique_ptr<CCompareMng> NewCompareMng();
  // Opens the module's comparison window over hostWindow.
  virtual CCompareFrm* OpenCompareFrm(QWidget* hostWindow, CSovMesSbGraph* graph, platform::Language language);

 private:
  void closeCompareWindow();
  void notifyWindow(WPARAM onlyNew);

  std::unique_ptr<CCompareMng> compare_;
  QPointer<CCompareFrm> frame_;
  // Windows closed by the user: deleted by the event loop later, or with the manager.
  std::vector<QPointer<CCompareFrm>> closed_;
};

}  // namespace orvex::framework
