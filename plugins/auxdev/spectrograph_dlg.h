// The panel of the spectrograph plug-in (template 129 "SpectroGraph") and the object behind
// it, which exists from an open to the next close even while the window does not: it keeps
// a copy of the installed gratings, the panel's parameter sets ([Parameter] and named
// sections), the status text and the command texts.
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "auxdev_app.h"
#include "platform/profile.h"

class QComboBox;
class QLineEdit;

namespace orvex::auxdev {

// Control ids of template 129.
enum : int {
  kPanelWavelength = 1002,
  kPanelGrating = 1004,
  kPanelSlit = 1008,
  kPanelApply = 1010,
};

// The panel's placement, as functions of the desktop's client rectangle.
// "Spectrograph PosX/PosY": the position when (x, y) is at least 0 and the window fits,
// else the window centred.
QPoint panelPlacement(const QRect& desktop, const QSize& window, int x, int y);
// "POSITION" (x, y, width, height): the position to move to, or false when width or height
// is not above 0 (the window is then only shown).
bool storedPanelPosition(const QRect& desktop, const platform::ProfileRect& stored, QPoint& at);
// A window rectangle is saved only when it lies wholly within the desktop.
bool panelRectSavable(const QRect& desktop, const QRect& window);

class CSpectrographDlg {
 public:
  CSpectrographDlg(CAuxdevApp& app, std::string iniPath);
  ~CSpectrographDlg();
  CSpectrographDlg(const CSpectrographDlg&) = delete;
  CSpectrographDlg& operator=(const CSpectrographDlg&) = delete;

  // Creates the window owned by owner and initialises it; its handle, 0 on failure.
  HWND Create(QWidget* owner);
  // The window, null when it does not exist.
  QDialog* window() const { return window_; }
  HWND hwnd() const;
  // Destroys the window (its position is saved first).
  void DestroyWindow();
  void PlaceWindow(bool save);
  void ShowParameter(const tagSPECTPARAMETER& p);
  int LoadSet(const char* section);
  int SaveSet(const char* section);
  int GetStatusText(char* buffer, int length);
  // 1 applied, 0 rejected.
  int ApplyCommandText(const char* text);
  // The copy of the installed gratings, taken again from the application when empty.
  const std::vector<tagSPECTENTRY>& Gratings();
  void DiscardGratings() { gratings_.clear(); }
  const SpectState& stateCopy() const { return stateCopy_; }

  // The window's buttons and its end.
  void OnApply();
  void OnCloseBox();
  void OnCancel();
  void WindowGone(QWidget* window);

 private:
  void takeState();
  void PlaceWindowOf(QWidget* window);
  CAuxdevApp& app_;
  std::string ini_;
  std::vector<tagSPECTENTRY> gratings_;
  std::vector<tagSPECTENTRY> listEntries_;
  tagSPECTPARAMETER record_{};
  SpectState stateCopy_;
  QPointer<QDialog> window_;
  QLineEdit* wavelength_ = nullptr;
  QLineEdit* slit_ = nullptr;
  QComboBox* grating_ = nullptr;
};

}  // namespace orvex::auxdev
