/*
 * Loads the delay generator's plug-in at run time and passes delay calls to it through function
 * pointers. Connect loads the library and opens the device; Disconnect closes and unloads in the
 * reverse order. SetDelay and GetDelay work only between the two, while opened_ is set, and turn
 * the plug-in's 0 for success into 1.
 */
#include "modules/flash/core/delay_plugin.h"

namespace orvex::flash {

namespace {
// An address inside this module: the plug-in lies beside the file that holds it.
void anchor() {}
}  // namespace

CDelayPlugIn::CDelayPlugIn() {
  record_.size = sizeof(tagDEVOPENINFO);
  folder_ = platform::moduleFolderOf(reinterpret_cast<const void*>(&anchor));
}

CDelayPlugIn::~CDelayPlugIn() { Disconnect(); }

void CDelayPlugIn::SetLibrary(std::string folder, std::string name) {
  folder_ = std::move(folder);
  name_ = std::move(name);
}

void CDelayPlugIn::SetOpenRecord(HINSTANCE instance, HWND window) {
  record_.hInstance = instance;
  record_.hWnd = window;
}

int CDelayPlugIn::Load() {
  // A library already loaded is kept, so a later Connect only opens the device again.
  if (library_) return 1;
  library_ = platform::Library::load(folder_, name_, &error_);
  if (!library_) return 0;
  openEx_ = library_->entryAs<PI_OPENEX_PROC>(PI_NAME_OPENEX);
  closeEx_ = library_->entryAs<PI_CLOSEEX_PROC>(PI_NAME_CLOSEEX);
  setupPlugIn_ = library_->entryAs<PI_SETUPPLUGIN_PROC>(PI_NAME_SETUPPLUGIN);
  createUI_ = library_->entryAs<PI_CREATEUI_PROC>(PI_NAME_CREATEUI);
  destroyUI_ = library_->entryAs<PI_DESTROYUI_PROC>(PI_NAME_DESTROYUI);
  capability_ = library_->entryAs<PI_CAPABILITYHANDLER_PROC>(PI_NAME_CAPABILITYHANDLER);
  actionHandler_ = library_->entry(PI_NAME_ACTIONHANDLER);
  return 1;
}

int CDelayPlugIn::Open() {
  if (!openEx_) return 0;
  record_.size = sizeof(tagDEVOPENINFO);
  // Only the low 16 bits count as the handle, and 0 there means that opening failed.
  handle_ = openEx_(&record_, 0) & 0xFFFF;
  return handle_ != 0 ? 1 : 0;
}

int CDelayPlugIn::Connect() {
  const int ok = Load() && Open();
  opened_ = ok ? 1 : 0;
  return opened_;
}

int CDelayPlugIn::Close() {
  if (!closeEx_) return 0;
  closeEx_(handle_);
  handle_ = 0;
  return 1;
}

int CDelayPlugIn::Unload() {
  openEx_ = nullptr;
  closeEx_ = nullptr;
  setupPlugIn_ = nullptr;
  createUI_ = nullptr;
  destroyUI_ = nullptr;
  capability_ = nullptr;
  actionHandler_ = nullptr;
  // The entry pointers lead into the library, so they are cleared before it is released.
  library_.reset();
  return 1;
}

int CDelayPlugIn::Disconnect() {
  opened_ = 0;
  // Close has to run first: Unload clears closeEx_, without which the device could not be closed.
  Close();
  Unload();
  return 1;
}

int CDelayPlugIn::CreateUI() {
  if (!createUI_) return 0;
  return createUI_(handle_, 0) != 0 ? 1 : 0;
}

int CDelayPlugIn::Capability(int code, int index, void* data) {
  // Callers take 0 as success, so a plug-in without this entry reports a nonzero code.
  if (!capability_) return 1;
  return capability_(handle_, code, index, data, 0, 0);
}

int CDelayPlugIn::SetDelay(int channel, double seconds) {
  if (!opened_ || !capability_) return 0;
  return capability_(handle_, PICAP_SETVALUE, channel, &seconds, 0, 0) == 0 ? 1 : 0;
}

int CDelayPlugIn::GetDelay(int channel, double* seconds) {
  if (!opened_ || !capability_) return 0;
  if (!seconds) return 0;
  *seconds = 0.0;
  return capability_(handle_, PICAP_GETVALUE, channel, seconds, 0, 0) == 0 ? 1 : 0;
}

}  // namespace orvex::flash
