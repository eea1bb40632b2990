// Placeholder bodies until the dialogs' pages are in; replaced by the real dialogs.
#include "device/calib/calib_dialogs.h"

namespace orvex::device {

struct CWaveCalibDlg::Impl {};
CWaveCalibDlg::CWaveCalibDlg(CDetcoreApp&, QWidget* parent) : QDialog(parent), impl_(new Impl) {}
CWaveCalibDlg::~CWaveCalibDlg() { delete impl_; }

struct CSensCalibDlg::Impl {};
CSensCalibDlg::CSensCalibDlg(CDetcoreApp&, QWidget* parent) : QDialog(parent), impl_(new Impl) {}
CSensCalibDlg::~CSensCalibDlg() { delete impl_; }

}  // namespace orvex::device
