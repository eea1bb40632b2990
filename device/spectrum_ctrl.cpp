/*
 * Loads a spectrograph plug-in library and forwards calls to it, looking up each entry point by
 * name at the moment of the call. Load must succeed before Open, and the handle that Open keeps
 * goes into the later calls. When the plug-in refuses to close, Unload and Close keep both library
 * and handle, so the call can be repeated.
 */
#include "spectrum_ctrl.h"

#include "platform/binding.h"

namespace orvex::device {

CSpectrumCtrl::CSpectrumCtrl() = default;
CSpectrumCtrl::~CSpectrumCtrl() { Unload(); }

int CSpectrumCtrl::Load(const std::string& folder, const char* fileName) {
  if (!fileName || !*fileName) return 0;
  // A loaded plug-in that refuses to close stops the load here and stays in place.
  if (!Unload()) return 0;
  loadError_.clear();
  library_ = platform::Library::load(folder, fileName, &loadError_);
  return library_ ? 1 : 0;
}

int CSpectrumCtrl::Unload() {
  if (!library_) return 1;
  if (handle_ != -1) {
    auto close = library_->entryAs<SPECT_CLOSEEX_PROC>(SPECT_NAME_CLOSEEX);
    if (close) {
      if (close(handle_, 0) != 0) return 0;
      handle_ = -1;
    }
  }
  // The close entry is code inside the library, so the library may go only after that call.
  library_.reset();
  handle_ = -1;
  return 1;
}

int CSpectrumCtrl::Close() {
  if (!library_ || handle_ == -1) return 1;
  auto close = library_->entryAs<SPECT_CLOSEEX_PROC>(SPECT_NAME_CLOSEEX);
  if (!close || close(handle_, 0) != 0) return 0;
  handle_ = -1;
  return 1;
}

int CSpectrumCtrl::Open(const tagDEVOPENINFO* info, const char* spectrumType) {
  if (!library_) return 0;
  auto open = library_->entryAs<SPECT_OPENEX_PROC>(SPECT_NAME_OPENEX);
  if (!open) return 0;
  handle_ = open(info, spectrumType ? spectrumType : "");
  return handle_ > 0 ? 1 : 0;
}

short CSpectrumCtrl::GetCurrent(tagSPECTPARAMETER* out) {
  auto fn = library_ ? library_->entryAs<SPECT_GETCURRENTPARAMETER_PROC>(SPECT_NAME_GETCURRENTPARAMETER) : nullptr;
  return fn ? fn(handle_, 0, out) : -1;
}

const tagSPECTENTRY* CSpectrumCtrl::EntryTable(int id, short* count) {
  if (count) *count = 0;
  auto fn = library_ ? library_->entryAs<SPECT_GETPARAMETERENTRYTABLE_PROC>(SPECT_NAME_GETPARAMETERENTRYTABLE)
                     : nullptr;
  if (!fn || !count) return nullptr;
  const tagSPECTENTRY* table = fn(handle_, 0, id, count);
  // A null table comes with count 0, so a loop over the count never reads it.
  if (!table) *count = 0;
  return table;
}

short CSpectrumCtrl::Send(const tagSPECTPARAMETER* p) {
  auto fn = library_ ? library_->entryAs<SPECT_SENDCOMMAND_PROC>(SPECT_NAME_SENDCOMMAND) : nullptr;
  return fn ? fn(handle_, 0, p) : -1;
}

}  // namespace orvex::device
