// A measure module on the framework's measurement window for the tests: the framework
// core's test module (its hooks post the frame-ready and end messages) with real
// measurement windows (CSovBaseFrm) in place of the recording ones.
#pragma once

#include <atomic>
#include <map>

#include "framework/window/sovbasefrm.h"
#include "test_app.h"

namespace orvex::test {

// The window of the test module: counts the frame-ready messages it has handled and what
// the data view drew last.
class TestFrame : public framework::CSovBaseFrm {
 public:
  using CSovBaseFrm::CSovBaseFrm;
  LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam) override {
    LRESULT r = CSovBaseFrm::OnFrameReady(wParam, lParam);
    RecordDrawnLine();
    ++handled;
    return r;
  }
  // A frame that arrives while the window draws posts no message; the end of the run
  // redraws the views, so what they show then counts as drawn too.
  void OnMeasureEnd(uint16_t type) override {
    CSovBaseFrm::OnMeasureEnd(type);
    RecordDrawnLine();
  }
  void RecordDrawnLine() {
    if (framework::CSovBaseView* v = GetViewByKind(1))
      if (framework::CSovMesGrpViewData* d = v->ViewData())
        if (framework::CGrpLineData* line = d->GetLine(0); line && !line->y.empty()) lastFirstY = line->y.front();
  }
  // The delta-lambda run's re-binning, failing at call rebinFailAt (counted from 0).
  BOOL RebinBlock(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& newX,
                  std::vector<double>& newY, double step) override {
    if (rebinCalls++ == rebinFailAt) return 0;
    return CSovBaseFrm::RebinBlock(x, y, newX, newY, step);
  }
  void ShowSetupDialog(QWidget* parent) override {
    ++setups;
    setupParent = parent;
  }
  int rebinFailAt = -1, rebinCalls = 0;
  int setups = 0;
  QWidget* setupParent = reinterpret_cast<QWidget*>(1);
  std::atomic<int> handled{0};
  std::atomic<double> lastFirstY{0.0};
};

class WinApp : public TestApp {
 public:
  explicit WinApp(framework::FrameworkBuild build = framework::FrameworkBuild::Current) : TestApp(build) {}
  ~WinApp() override;
  int SetupCapabilities() override;
  HWND CreateUI(int number, int reserved, int createFlag) override;
  BOOL DestroyUI(int number, HWND key, RECT* rect) override;
  void WindowLeaving(framework::CSovMesControl* control) override;
  framework::CSovBaseFrm* Frame(HWND key);

  // The framework's DestroyUI and DestroyWindowUI in place of the test's own.
  bool frameworkWindows = false;
  std::vector<HWND> left;

  int selTime = 0, sel3D = 0, selResult = 0, canDark = 1;
  int windowWidth = 760, windowHeight = 560;

 private:
  std::map<HWND, framework::CSovBaseFrm*> frames_;
};

}  // namespace orvex::test
