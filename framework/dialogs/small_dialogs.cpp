/*
 * Lays out four small input dialogs, each a grid of labels and inputs closed by the standard
 * buttons. Three of them carry their values in public members that DoDataExchange moves to and
 * from the controls; the delta-lambda dialog instead hands out its number edit, whose range is set
 * when the dialog starts. The plot options also keep a rule between two lists, under which a line
 * is either solid or thin, and remember whether a colour was chosen.
 */
#include "framework/dialogs/small_dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orvex::framework {
namespace {

// Takes the Japanese id of a template pair, with the other language at the next number: 107 gives
// 107 or 108. The id is not rounded, so passing the second of a pair would pick a wrong template.
int pick(int japaneseId) { return DialogsJapanese() ? japaneseId : japaneseId + 1; }

const platform::BilingualText kPlotOptions{"プロットオプション", "Plot Options"};
const platform::BilingualText kLineStyle{"線種", "Line Style"};
const platform::BilingualText kLineWidth{"線幅", "Line Width"};
const platform::BilingualText kChangeColor{"色の変更", "Change Color"};
const platform::BilingualText kFilterSetup{"フィルター設定", "Filter Setup"};
const platform::BilingualText kSmoothCoef{"スムージング係数", "Smooshing Coef"};
const platform::BilingualText kDiffCoef{"微分係数", "Differentiation Coef"};
const platform::BilingualText kDeltaLambdaCaption{"デルタラムダ", "Delta Lambda"};
const platform::BilingualText kDeltaLambdaLabel{"デルタラムダ = ", "Delta Lambda = "};
const platform::BilingualText kDeltaLambdaNotice{" !注意!\n この操作は生データを変更します。",
                                                 " !Notice!\nThis operation will change a raw data."};
const platform::BilingualText kDeltaLambdaOk{"実行", "OK"};
const platform::BilingualText kUpdateName{"データ名の変更", "Update data name"};
const platform::BilingualText kDataName{"データ名", "Data name"};

}  // namespace

CSovBaseAttributeDlg::CSovBaseAttributeDlg(QWidget* parent) : CSovDialog(pick(IDD_ATTRIBUTE), parent) {
  setWindowTitle(dialogText(kPlotOptions));
  auto* grid = new QGridLayout(this);
  grid->addWidget(label(0, dialogText(kLineStyle)), 0, 0);
  // The list position is stored as the pen style 0 to 4, so the order of these entries must not
  // change.
  QComboBox* style = combo(IDC_LINE_STYLE, {"Solid", "Dash", "Dot", "DashDot", "DashDotDot"});
  grid->addWidget(style, 0, 1);
  grid->addWidget(label(0, dialogText(kLineWidth)), 1, 0);
  // Positions 0, 1 and 2 become the widths 1, 3 and 7 in GetAttribute, so this order is fixed too.
  QComboBox* width = combo(IDC_LINE_WIDTH, {"THIN", "NORMAL", "THICK"});
  grid->addWidget(width, 1, 1);
  QPushButton* colour = button(IDC_CHANGE_COLOR, dialogText(kChangeColor));
  grid->addWidget(colour, 2, 1);
  addButtons(grid, 3, 2);
  // Qt emits activated only for the user's choice, not when code sets the position, so a handler
  // that corrects the other list does not set off that list's handler.
  connect(style, &QComboBox::activated, this, [this] { OnStyleChange(); });
  connect(width, &QComboBox::activated, this, [this] { OnWidthChange(); });
  connect(colour, &QPushButton::clicked, this, [this] { OnChangeColor(); });
}

void CSovBaseAttributeDlg::SetAttribute(const tagSOVMES_PLOT_ATTRIB* s) {
  if (!s) return;
  m_nStyle = s->nPenStyle >= 1 && s->nPenStyle <= 4 ? s->nPenStyle : 0;
  // The widths GetAttribute writes come back to the same positions, but others are rounded: a
  // solid pen of width 5 shows as NORMAL and goes out as 3.
  m_nWidth = s->nPenStyle == 0 ? (s->nWidth > 6 ? 2 : s->nWidth > 2 ? 1 : 0) : 0;
  m_crColor = s->crColor;
  m_bColorChanged = 0;
}

void CSovBaseAttributeDlg::GetAttribute(tagSOVMES_PLOT_ATTRIB* s) const {
  if (!s) return;
  s->nWidth = m_nWidth == 1 ? 3 : m_nWidth == 2 ? 7 : 1;
  s->nPenStyle = m_nStyle >= 1 && m_nStyle <= 4 ? m_nStyle : 0;
  // Without a chosen colour the target keeps its own, even when it is not the record that
  // SetAttribute read.
  if (m_bColorChanged) s->crColor = m_crColor;
}

void CSovBaseAttributeDlg::DoDataExchange(bool save) {
  ddxCombo(save, IDC_LINE_STYLE, m_nStyle);
  ddxCombo(save, IDC_LINE_WIDTH, m_nWidth);
}

void CSovBaseAttributeDlg::OnStyleChange() {
  // The lists are read first so that the rule sees the new choice. The list just used wins:
  // picking Dash on a THICK line turns the width to THIN.
  UpdateData(TRUE);
  if (m_nStyle != 0 && m_nWidth != 0) {
    m_nWidth = 0;  // a broken line is always thin
    UpdateData(FALSE);
  }
}

void CSovBaseAttributeDlg::OnWidthChange() {
  // The same rule from the other side: picking THICK on a Dash line turns the style to Solid.
  UpdateData(TRUE);
  if (m_nStyle != 0 && m_nWidth != 0) {
    m_nStyle = 0;  // a wide line is always solid
    UpdateData(FALSE);
  }
}

void CSovBaseAttributeDlg::OnChangeColor() {
  // A cancel leaves colour and flag alone; choosing the same colour again still counts as a
  // change.
  if (const std::optional<COLORREF> chosen = chooseColor(this, m_crColor)) {
    m_crColor = *chosen;
    m_bColorChanged = 1;
  }
}

CSovBaseDoParamDlg::CSovBaseDoParamDlg(QWidget* parent) : CSovDialog(pick(IDD_DO_PARAM), parent) {
  setWindowTitle(dialogText(kFilterSetup));
  auto* grid = new QGridLayout(this);
  grid->addWidget(label(0, dialogText(kSmoothCoef)), 0, 0);
  grid->addWidget(edit(IDC_SMOOTH_COEF), 0, 1);
  grid->addWidget(label(0, dialogText(kDiffCoef)), 1, 0);
  grid->addWidget(edit(IDC_DIFF_COEF), 1, 1);
  addButtons(grid, 2, 2);
}

void CSovBaseDoParamDlg::DoDataExchange(bool save) {
  ddxDouble(save, IDC_SMOOTH_COEF, m_dSmoothCoef);
  ddxDouble(save, IDC_DIFF_COEF, m_dDiffCoef);
}

CDeltaLambdaDlg::CDeltaLambdaDlg(QWidget* parent) : CSovDialog(pick(IDD_DELTA_LAMBDA), parent) {
  setWindowTitle(dialogText(kDeltaLambdaCaption));
  auto* grid = new QGridLayout(this);
  grid->addWidget(label(0, dialogText(kDeltaLambdaLabel)), 0, 0);
  // This edit is created directly because its range and decimal mode are needed later, and it is
  // given its control id by hand.
  edit_ = new CNumberEdit(this, IDC_DELTA_LAMBDA);
  setControlId(edit_, IDC_DELTA_LAMBDA);
  grid->addWidget(edit_, 0, 1);
  grid->addWidget(label(0, dialogText(kDeltaLambdaNotice)), 1, 0, 1, 2);
  addButtons(grid, 2, 2, dialogText(kDeltaLambdaOk));
}

BOOL CDeltaLambdaDlg::OnInitDialog() {
  CSovDialog::OnInitDialog();
  edit_->m_bDecimal = TRUE;
  // The limits are read only here, so a caller must set m_dMin and m_dMax before the dialog is
  // shown.
  edit_->SetRange(m_dMin, m_dMax, 0.001);
  return TRUE;
}

CUpCmpDataNameDlg::CUpCmpDataNameDlg(QWidget* parent) : CSovDialog(pick(IDD_UPDATE_NAME), parent) {
  setWindowTitle(dialogText(kUpdateName));
  auto* grid = new QGridLayout(this);
  grid->addWidget(label(0, dialogText(kDataName)), 0, 0);
  grid->addWidget(edit(IDC_DATA_NAME), 0, 1);
  addButtons(grid, 1, 2);
}

void CUpCmpDataNameDlg::DoDataExchange(bool save) { ddxText(save, IDC_DATA_NAME, m_strName); }

}  // namespace orvex::framework
