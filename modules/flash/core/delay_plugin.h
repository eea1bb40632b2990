// The binding of the delay-generator plug-in Delaydev ("delaydev.dll", libDelaydev.so
// beside the module), loaded at run time by file name: its seven entry points, the open
// record and the device handle. Channels are the plug-in's indices 0 to 3 (A to D).
//
// Threads: the user-interface thread connects and disconnects; during a run the device's
// worker thread sets delays. The plug-in serialises its own instrument exchanges; the
// binding itself is not changed while a run uses it (connecting happens only while idle).
#pragma once

#include <memory>
#include <string>

#include "orvex/plugin.h"
#include "platform/binding.h"

namespace orvex::flash {

class CDelayPlugIn {
 public:
  CDelayPlugIn();
  ~CDelayPlugIn();
  CDelayPlugIn(const CDelayPlugIn&) = delete;
  CDelayPlugIn& operator=(const CDelayPlugIn&) = delete;

  // The folder the library is looked for in (the module's own by default) and the file.
  void SetLibrary(std::string folder, std::string name = "delaydev.dll");
  // The open record's instance and window (the module's and its host's window).
  void SetOpenRecord(HINSTANCE instance, HWND window);

  int Load();
  int Open();
  int Connect();
  int Close();
  int Unload();
  int Disconnect();
  int CreateUI();
  int Capability(int code, int index, void* data);
  int SetDelay(int channel, double seconds);
  int GetDelay(int channel, double* seconds);
  int IsOpen() const { return opened_; }
  int Handle() const { return handle_; }
  const tagDEVOPENINFO& OpenRecord() const { return record_; }
  const std::string& LoadError() const { return error_; }

 private:
  std::string folder_, name_ = "delaydev.dll", error_;
  std::unique_ptr<platform::Library> library_;
  tagDEVOPENINFO record_{};
  PI_OPENEX_PROC openEx_ = nullptr;
  PI_CLOSEEX_PROC closeEx_ = nullptr;
  PI_SETUPPLUGIN_PROC setupPlugIn_ = nullptr;
  PI_CREATEUI_PROC createUI_ = nullptr;
  PI_DESTROYUI_PROC destroyUI_ = nullptr;
  PI_CAPABILITYHANDLER_PROC capability_ = nullptr;
  void* actionHandler_ = nullptr;
  int handle_ = -1;
  int opened_ = 0;
};

}  // namespace orvex::flash
