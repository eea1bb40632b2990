// Placeholder body until the dialog's pages are in.
#include "device/calib/calib_dialogs.h"

namespace orvex::device {

struct CWaveCalibDlg::Impl {};
CWaveCalibDlg::CWaveCalibDlg(CDetcoreApp&, QWidget* parent) : QDialog(parent), impl_(new Impl) {}
CWaveCalibDlg::~CWaveCalibDlg() { delete impl_; }

}  // namespace orvex::device
