// The spectrograph plug-in of one unit: loaded from the device module's own folder and
// called through its five entry points by name.
#pragma once

#include <memory>
#include <string>

#include "orvex/spectrograph.h"

namespace orvex::platform {
class Library;
}

namespace orvex::device {

class CSpectrumCtrl {
 public:
  CSpectrumCtrl();
  virtual ~CSpectrumCtrl();
  CSpectrumCtrl(const CSpectrumCtrl&) = delete;
  CSpectrumCtrl& operator=(const CSpectrumCtrl&) = delete;

  // Loads the plug-in named fileName (Windows form, any folder part ignored) from folder,
  // never through the system's search path; unloads a loaded one first. 1 loaded, 0 not.
  int Load(const std::string& folder, const char* fileName);
  // Closes the plug-in's device and frees it; 0 when the plug-in refused to close.
  int Unload();
  // 1 when the plug-in opened its device (handle above 0).
  int Open(const tagDEVOPENINFO* info, const char* spectrumType);
  // Closes the plug-in's device and keeps the plug-in loaded; 1 when it closed or was not
  // open, 0 when the plug-in refused or has no close entry (the handle is kept).
  int Close();
  short GetCurrent(tagSPECTPARAMETER* out);
  const tagSPECTENTRY* EntryTable(int id, short* count);
  short Send(const tagSPECTPARAMETER* p);

  bool loaded() const { return library_ != nullptr; }
  short handle() const { return handle_; }
  const std::string& loadError() const { return loadError_; }

 private:
  std::unique_ptr<platform::Library> library_;
  short handle_ = -1;
  std::string loadError_;
};

}  // namespace orvex::device
