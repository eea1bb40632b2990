// Placeholder body until the dialog's pages are in.
#include "device/calib/calib_dialogs.h"

namespace orvex::device {

struct CSensCalibDlg::Impl {};
CSensCalibDlg::CSensCalibDlg(CDetcoreApp&, QWidget* parent) : QDialog(parent), impl_(new Impl) {}
CSensCalibDlg::~CSensCalibDlg() { delete impl_; }

}  // namespace orvex::device
