// What the framework's dialogs share: controls named by their template ids, texts in both
// languages, the base dialog with the class library's shape (initialisation when first
// shown, data exchange, OK and Cancel), and the colour dialog a test can answer.
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "orvex/wintypes.h"
#include "platform/language.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QGridLayout;
class QGroupBox;

namespace orvex::framework {

inline void setControlId(QWidget* control, int id) { control->setObjectName(QString::number(id)); }
inline int controlIdOf(const QWidget* control) {
  bool ok = false;
  const int id = control ? control->objectName().toInt(&ok) : 0;
  return ok ? id : 0;
}
// The control with id inside root; null when there is none.
template <typename T = QWidget>
T* findControl(const QWidget* root, int id) {
  return root ? root->findChild<T*>(QString::number(id)) : nullptr;
}

// The dialogs' button ids.
enum : int { IDC_OK = 1, IDC_CANCEL = 2 };

// The module's language for the framework's dialogs (the framework's language switch).
bool DialogsJapanese();
inline QString dialogText(const platform::BilingualText& text) {
  return QString::fromUtf8(text.in(DialogsJapanese()));
}

// Numbers in dialog fields, in the C locale: "%g"-like with up to 15 significant digits,
// and atof-like reading.
QString formatDouble(double value);
double parseDouble(const QString& text);

// The colour chosen in the colour dialog (initial colour given), or nothing for Cancel.
using ColorDialogHandler = std::function<std::optional<COLORREF>(QWidget* parent, COLORREF initial)>;
std::optional<COLORREF> chooseColor(QWidget* parent, COLORREF initial);
// Replaces the colour dialog (tests); an empty handler restores the desktop's.
void setColorDialogHandler(ColorDialogHandler handler);

// The base of the framework's dialogs, in the class library's shape: OnInitDialog runs
// when the dialog is first shown, UpdateData moves the dialog's copies into the controls
// (FALSE) or out of them (TRUE), OK runs OnOK (which reads the controls and closes).
class CSovDialog : public QDialog {
 public:
  CSovDialog(int templateId, QWidget* parent);
  // The template id of the module's language (odd Japanese, even English).
  int templateId() const { return templateId_; }
  int DoModal() { return exec() == QDialog::Accepted ? IDC_OK : IDC_CANCEL; }
  BOOL UpdateData(BOOL save) {
    DoDataExchange(save != 0);
    return TRUE;
  }
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel() { reject(); }
  // The control with id in this dialog (null when the template has none).
  QWidget* GetDlgItem(int id) const { return findControl(this, id); }

 protected:
  virtual void DoDataExchange(bool save) {}
  void showEvent(QShowEvent* event) override;
  // The OK and Cancel buttons, under the controls (ids 1 and 2).
  void addButtons(QGridLayout* layout, int row, int columns, const QString& okText = {});
  // Control makers: the control named by its id, with its text.
  QCheckBox* check(int id, const QString& text);
  QComboBox* combo(int id, const QStringList& entries = {});
  QLineEdit* edit(int id);
  QPushButton* button(int id, const QString& text);
  QLabel* label(int id, const QString& text);
  // Check boxes, combos and edits in data exchange.
  void ddxCheck(bool save, int id, int& value);
  void ddxCombo(bool save, int id, int& position);
  void ddxText(bool save, int id, std::string& value);
  void ddxDouble(bool save, int id, double& value);
  void ddxInt(bool save, int id, int& value);
  void enableControl(int id, bool enable);

 private:
  int templateId_;
  bool initialised_ = false;
};

}  // namespace orvex::framework
