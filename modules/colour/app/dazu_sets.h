// The DAZU extension as the colour application reaches it: one data set (control dialog,
// result window with its document and views) per measurement window, all sharing the set
// index. Lumivolt's DAZU layers implement it; the tests use a fake. Chromix has none.
//
// Threads: every call comes from the user-interface thread except the frame step
// (IsMeasuring .. TakeSpectrum), which runs on the device's worker thread; ProcessStep is
// called with the application's DAZU lock held.
#pragma once

#include <string>

#include "orvex/wintypes.h"

class QPainter;

namespace orvex::colour {

class CColourWindow;

class IDazuSets {
 public:
  virtual ~IDazuSets() = default;
  virtual int Count() = 0;
  // Window creation: the set's dialog (mode 1 for a loaded file) from the language's template.
  virtual bool CreateSet(int index, int mode, int dialogTemplate, HWND parent) = 0;
  virtual void AttachFrame(int index, CColourWindow* frame) = 0;
  virtual void SetTitle(int index, const std::string& title, const std::string& condition) = 0;
  virtual int DialogWidth(int index) = 0;
  virtual void MoveDialog(int index, int x, int y) = 0;
  virtual void OpenResultWindow(int index, int mode) = 0;
  // Closing: one set, or every set (dialogs and documents deleted, lists emptied).
  virtual void CloseSet(int index) = 0;
  virtual void DeleteAll() = 0;
  // Settings: the first set's controls into the settings and the two window rectangles.
  virtual void StoreControlsToSettings(int index) = 0;
  virtual RECT ResultWindowRect(int index) = 0;
  virtual RECT DialogRect(int index) = 0;
  virtual bool FromFile(int index) = 0;
  // After a data file was loaded into the set.
  virtual void RefreshAfterLoad(int index, const std::string& title) = 0;
  virtual int Print(int index, QPainter* painter, const RECT& page) = 0;
  // The set's views refresh (the polar entries changed).
  virtual void UpdateViews(int index) = 0;
  // The axes of the EL and light-distribution kinds.
  virtual int SourceMode(int index) = 0;
  virtual int Mode(int index) = 0;
  virtual int ELItem(int index) = 0;
  virtual int Condition(int index) = 0;
  // The frame step of the first set.
  virtual bool IsMeasuring(int index) = 0;
  virtual double StageAngle(int index) = 0;
  virtual void ProcessStep(int index) = 0;
  virtual bool IsMonitoring(int index) = 0;
  virtual void UpdateMonitorValues(int index) = 0;
  virtual void ResetMonitorPoint(int index) = 0;
  virtual bool AbsorptionWaiting(int index) = 0;
  virtual void TakeSpectrum(int index, int group, int frame) = 0;
};

}  // namespace orvex::colour
