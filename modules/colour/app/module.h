// The colour module object: the host's bar buttons and the display kinds the module
// offers, the colour settings record, the colour comparison.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/core/model.h"
#include "framework/kit/graph_binding.h"
#include "modules/colour/app/profile.h"
#include "modules/colour/app/settings.h"

class QPainter;
class QWidget;

namespace orvex::colour {

// What the comparison window opens with: the host's window that parents the module's
// windows, the 2-D and the XY graph modules' bindings, the language, the caption and the
// host call-back (print: code 900, 0, the window's handle, flag 1).
struct ColourComparisonWindow {
  QWidget* owner = nullptr;
  framework::CSovMesSbGraph* graph = nullptr;
  framework::CSovMesSbGraph* xyGraph = nullptr;
  bool japanese = false;
  std::string title;
  std::function<LRESULT(int code, WPARAM wParam, HWND window, int flag)> callHost;
};

// The colour comparison as the module reaches it (the comparison manager and its window).
class IColourComparison {
 public:
  virtual ~IColourComparison() = default;
  virtual bool Init(framework::CSovMesSbMem* binding) = 0;
  // Copies count frames of group from frame on into the comparison; false when refused.
  virtual bool AddGroupFrames(int group, int frame, int count) = 0;
  // The factor the comparison scales every spectrum by (the settings' Equivalent).
  virtual void SetFactor(double factor) {}
  // Opens the comparison window, or activates the open one: its handle; 0 when none can
  // be made. The window closes before the comparison goes.
  virtual HWND OpenWindow(const ColourComparisonWindow&) { return 0; }
  // Closes and destroys the open window at once (before the graph modules or the
  // manager it uses go).
  virtual void CloseWindow() {}
  // The printed page of the open window (date line, graph, value table); 0 without one.
  virtual int PrintWindow(QPainter*, const RECT*) { return 0; }
  // The comparison file (".cmp") written whole; 0 when it could not be.
  virtual bool SaveFile(const std::string&) { return false; }
  // The manager's comparison group (-1 when none) and files: a comparison file or a
  // quantum-yield set read (0 when refused, the comparison then as it was), a set written.
  virtual int GroupID() const { return -1; }
  virtual bool LoadComparisonFile(const std::string&) { return false; }
  virtual bool LoadQuantumYield(const std::string&) { return false; }
  virtual bool SaveQuantumYield(const std::string&, const std::string&) { return false; }
  // Empties the comparison group and the entry lists of the Data and XY views.
  virtual bool Clear() { return false; }
  // The open window: its handle (0 when closed), the redraw of its graph pane.
  virtual HWND WindowHandle() const { return 0; }
  virtual void RedrawGraph() {}
};
using ColourComparisonFactory = std::function<std::unique_ptr<IColourComparison>()>;

// The message a comparison window takes when entries were added (wParam 1).
constexpr UINT WM_SOVMES_CMPUPDATE = 0x501;

class CChromixModule : public framework::CSovMesModule {
 public:
  explicit CChromixModule(const ColourProfile& profile);
  ~CChromixModule() override;

  void Reset() override;
  std::unique_ptr<framework::CSovMesSettingParam> NewSettings() override;
  BOOL CreateCompareMng(framework::CSovMesSbMem* binding) override;
  int DeleteCompareMng() override;
  void SetCompareFactor(double factor) override;
  // The comparison's manager takes count frames of group (Lumivolt's module; Chromix's
  // application calls the same through AddFramesToComparison). 0 without a manager or
  // when it refuses.
  BOOL AddFramesToComparison(int group, int frame, int count);
  // "Send to Comparison analysis" of the spectrum view: the frame as one new entry.
  BOOL AddToComparison(int group, int frame) override { return AddFramesToComparison(group, frame, 1); }
  int SaveComparison(const std::string& path) override;
  int ComparisonGroup() const override { return comparison_ ? comparison_->GroupID() : -1; }

  // The PL/EL build's comparison operations: a comparison file or a quantum-yield set
  // loaded (an open window then shows it again, message 1281 with wParam 1), the set saved
  // with a text, the comparison emptied (group, entry lists of the Data and XY views; an
  // open window's graph redrawn). 0 without a comparison manager or when refused.
  BOOL LoadComparison(const std::string& path) override;
  virtual BOOL LoadQuantumYield(const std::string& path);
  virtual BOOL SaveQuantumYield(const std::string& path, const std::string& text);
  virtual BOOL ClearComparison();

  CChromixSettingParam* Settings() { return static_cast<CChromixSettingParam*>(pSetting.get()); }
  IColourComparison* Comparison() { return comparison_.get(); }
  void SetComparisonFactory(ColourComparisonFactory f) { comparisonFactory_ = std::move(f); }

  // The display kinds offered (1, 2, 4/8/16 as one flag, 0x100 .. 0x2000).
  int bSelXY = 0, bSelLabLuv = 0, bSelEL = 0, bSelAngle = 0;
  // The open check's answer whether new windows show the light distribution.
  int bNewWindowsAngle = 0;
  // The two isotemperature tables (2 and 10 degrees): u, v, t columns.
  std::vector<double> isoTable[2][3];

 private:
  const ColourProfile& profile_;
  ColourComparisonFactory comparisonFactory_;
  std::unique_ptr<IColourComparison> comparison_;
};

}  // namespace orvex::colour
