/*
 * Adds the coupler groups to the framework's setup dialog and keeps controls, members and the
 * first measure unit in step. DoDataExchange carries values both ways: true reads the controls
 * into the members, false writes them back. The handlers read first and write last, so that
 * entries made in other fields are not lost.
 */
#include "modules/specan/app/setup_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "framework/core/sovbaseapp.h"

namespace orvex::specan {

using namespace orvex::framework;

CBandviewSetupDlg::CBandviewSetupDlg(QWidget* parent) : CSovBaseSetupDlg(101, parent) {
  const bool japanese = IsJapaneseLanguage() != 0;
  setWindowTitle(japanese ? "カプラ測定設定" : "Coupler Measurement Setup");
  QGridLayout* g = ModuleArea();
  int row = 0;
  g->addWidget(new QLabel(japanese ? "校正データの使用" : "Use Calibration Data", this), row++, 0, 1, 3);
  g->addWidget(check(kCalibEnable, japanese ? "有効" : "Enable"), row++, 0, 1, 3);
  g->addWidget(edit(kCalibFileEdit), row, 0, 1, 2);
  // The button shares its row with the file edit, so the row advances only here.
  g->addWidget(button(kCalibBrowse, "..."), row++, 2);
  g->addWidget(new QLabel(japanese ? "自動測定" : "Auto Measurement", this), row++, 0, 1, 3);
  g->addWidget(check(kAutoMeasureEnable, japanese ? "有効" : "Enable"), row++, 0, 1, 3);
  connect(findControl<QCheckBox>(this, kCalibEnable), &QCheckBox::clicked, this, [this] { OnCalibrationCheck(); });
  connect(findControl<QPushButton>(this, kCalibBrowse), &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CBandviewSetupDlg::DoDataExchange(bool save) {
  CSovBaseSetupDlg::DoDataExchange(save);
  ddxCheck(save, kCalibEnable, m_bUseCalib);
  ddxText(save, kCalibFileEdit, m_strCalibFile);
  ddxCheck(save, kAutoMeasureEnable, m_bAutoMeasure);
}

BOOL CBandviewSetupDlg::OnInitDialog() {
  const BOOL r = CSovBaseSetupDlg::OnInitDialog();
  // Shows what the caller put into the members; enableFile then goes by the same switch.
  DoDataExchange(false);
  enableFile();
  return r;
}

void CBandviewSetupDlg::enableFile() {
  EnableControl(kCalibFileEdit, m_bUseCalib);
  EnableControl(kCalibBrowse, m_bUseCalib);
}

void CBandviewSetupDlg::OnCalibrationCheck() {
  DoDataExchange(true);
  enableFile();
  // With an empty unit list there is no first entry, and the switch lives in the member alone.
  if (CMeasUnit* u = EntryAt(0)) u->nCalibration = m_bUseCalib;
  DoDataExchange(false);
}

void CBandviewSetupDlg::OnBrowse() {
  DoDataExchange(true);
  std::string path = m_strCalibFile;
  // On cancel the path stays as it was, in the member and in the unit.
  if (!BrowseDataFile(&path, nullptr)) return;
  m_strCalibFile = path;
  if (CMeasUnit* u = EntryAt(0)) u->strCalibrationFile = path;
  DoDataExchange(false);
}

}  // namespace orvex::specan
