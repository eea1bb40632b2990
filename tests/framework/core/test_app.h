// A measure module on the framework core for the tests: measurement windows that record
// what the framework asks of them, and frame and end hooks as the standard modules have
// them (status per frame, photon counting, frame-ready and end messages, the end's
// parameter text and auto-save). Used in-process by the unit tests and built as a module
// (TestFwModule) for the host's tests.
#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "framework/core/sovbaseapp.h"

namespace orvex::test {

class TestWindow : public QWidget, public framework::CSovMesWindow {
 public:
  explicit TestWindow(QWidget* parent);
  ~TestWindow() override;
  HWND WindowHandle() const override { return hwnd_; }
  void ResetViews() override { log("reset;"); }
  void SetTitleText(const char* text) override;
  BOOL SetDisplayMask(uint16_t mask) override;
  void RecalcAndUpdate() override { log("recalc;"); }
  void UpdateAllViews() override { log("update;"); }
  int MakeAutoFileName() override;
  void OnMeasureStart(uint16_t type) override;
  void OnMeasureEnd(uint16_t type) override;
  int NextFileNumber() override;
  int GetFileName(char* buffer, int size) override;
  int SetFileName(const char* path, int size) override;
  int PrintKind(QPainter& painter, uint16_t kind, const RECT* header, const RECT& band, const RECT* footer) override;
  void SaveBarState(const std::string& section) override { log("bars:" + section + ";"); }
  std::string GetTitleText() const override { return title; }
  BOOL HasDataBar() const override { return dataBar; }
  void OnTableOpened() override { log("table;"); }

  std::string Log();
  std::string title;
  uint16_t mask = 0;
  std::atomic<int> frameMessages{0}, endMessages{0};
  int idle = 1;
  int fileNumber = 0;
  BOOL dataBar = 1;

 private:
  void log(const std::string& s);
  LRESULT proc(UINT msg, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = 0;
  std::mutex lock_;
  std::string log_;
};

class TestApp : public framework::CSovBaseApp {
 public:
  explicit TestApp(framework::FrameworkBuild build = framework::FrameworkBuild::Current);
  ~TestApp() override;

  int SetupCapabilities() override;
  int PrepareModule() override { return prepareAnswer; }
  void PrepareGroupInfo(tagGROUPINFO* info, int count) override;
  HWND CreateUI(int number, int reserved, int createFlag) override;
  BOOL DestroyUI(int number, HWND key, RECT* rect) override;
  int GetFileFilter(char* buffer, int length, int forOpen) override;
  int ProcessMeasureBegin(int unit, int p2) override;
  int ProcessMeasureFrame(int unit, int frame) override;
  int ProcessMeasureEnd(int unit, int count) override;
  int ProcessSequenceData(int p1, void* data, int p2) override;
  // Logs "1281:key" (the window asked) before the framework answers.
  int GetLoadState(HWND key) override;

  // Tests set the ini paths and the data-file extension themselves.
  void UseIni(const std::string& ini, const std::string& factory) { SetIniPaths(ini, factory); }
  void UseDataFileExt(const std::string& ext) { SetDataFileExt(ext.c_str()); }
  TestWindow* Window(HWND key);

  // The control CreateUI makes; the framework's when empty.
  std::function<std::unique_ptr<framework::CSovMesControl>()> makeControl;
  // What the module answers and does.
  int canReference = 1, canMonitor = 1, setupAnswer = 1, prepareAnswer = 1, with3D = 0;
  std::atomic<int> frameAnswer{0};
  // The hooks' log: "event:unit:p2[w];" (w: on a worker thread).
  std::string Events();
  void ClearEvents();
  std::atomic<int> autoSaves{0};

 private:
  void event(int code, int unit, int p2);
  std::mutex eventsLock_;
  std::string events_;
  std::map<HWND, TestWindow*> windows_;
};

}  // namespace orvex::test
