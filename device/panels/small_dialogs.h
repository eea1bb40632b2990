// The two small modal dialogs of the module: the device rename dialog a setup page opens
// (English only) and the warning a unit shows when it opens with an external trigger.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvex::device {

class CDetcoreApp;
class CSovCtrl;

// Renames a unit: shows its name, takes a new one on OK. OK stays disabled while the new
// name is empty or only blanks, so a unit never loses its name.
class CDeviceRenameDlg : public QDialog {
 public:
  CDeviceRenameDlg(CSovCtrl* unit, QWidget* parent = nullptr);
  ~CDeviceRenameDlg() override;

  // The new name as the unit takes it: blanks trimmed, at most 63 bytes, never cut inside a
  // character.
  static std::string cleanName(const std::string& typed);

  CSovCtrl* unit() const { return unit_; }
  QLineEdit* oldNameEdit() const { return oldName_; }
  QLineEdit* newNameEdit() const { return newName_; }
  QPushButton* okButton() const { return ok_; }

  void accept() override;

 private:
  void updateOk();

  CSovCtrl* unit_;
  QLineEdit* oldName_;
  QLineEdit* newName_;
  QPushButton* ok_;
};

// "Please note that the External Trigger Mode is chosen. ..." with Yes and No and a box
// that hides the warning in future. The caller sets title (the unit's device name), runs
// the dialog and reads m_hide afterwards.
class CExternalDlg : public QDialog {
 public:
  explicit CExternalDlg(const CDetcoreApp& app, QWidget* parent = nullptr);
  ~CExternalDlg() override;

  std::string title;  // becomes the window title at start (the template's when empty)
  int m_hide = 0;     // "Don't show this message again."

  // Runs the dialog modally: IDOK for Yes, IDCANCEL for No (and for closing it).
  int DoModal();

  QCheckBox* hideBox() const { return hide_; }
  QPushButton* yesButton() const { return yes_; }
  QPushButton* noButton() const { return no_; }
  QLabel* iconLabel() const { return icon_; }

 private:
  QLabel* icon_;
  QCheckBox* hide_;
  QPushButton* yes_;
  QPushButton* no_;
};

}  // namespace orvex::device
