/*
 * Builds the controls that the modules' setup dialogs share and edits a private copy of the
 * measurement settings. SetSettingParam copies the caller's settings into param_ and spreads them
 * over the public members, DoDataExchange moves those members to and from the controls, and
 * GetSettingParam gathers them back into param_ and copies it out. The save folder and the judge
 * set have no control of their own: OnDestination and OnJudgeSetup change them through dialogs
 * opened on top. UpdateControls works from the members, so the controls must be read into them
 * first.
 */
#include "framework/dialogs/setup_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "framework/core/sovbaseapp.h"
#include "framework/core/utility.h"
#include "framework/dialogs/judge_dlg.h"
#include "framework/tables/columndata.h"
#include "orvex/aplmod.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/window.h"

namespace orvex::framework {
namespace {

const platform::BilingualText kSampleName{"サンプル名", "Sample Name"};
const platform::BilingualText kClear{"クリア", "Clear"};
const platform::BilingualText kSaveData{"データ保存", "Save Data"};
const platform::BilingualText kAuto{"自動", "Auto"};
const platform::BilingualText kDestination{"保存先 ...", "Destination ..."};
const platform::BilingualText kFind{"判定", "Find"};
const platform::BilingualText kEnable{"有効", "Enable"};
const platform::BilingualText kSetup{"設定...", "Setup..."};
const platform::BilingualText kBeep{"測定終了後にビープ音を鳴らす", "Beep enable after a measurement end"};
const platform::BilingualText kPhoton{"ダイナミックフォトンカウンティング", "Dynamic Photoncounting"};
const platform::BilingualText kThreshold{"しきい値", "Threshold"};
const platform::BilingualText kSelectFolder{"フォルダの選択", "Select Folder"};
const platform::BilingualText kPleaseSelect{"フォルダを選択してください。", "Please select folder."};

}  // namespace

// Templates come in pairs, the odd id Japanese and the next even id for the other language. Either
// id of a pair may be passed: 103 and 104 both give 103 in Japanese and 104 otherwise.
CSovBaseSetupDlg::CSovBaseSetupDlg(int templateId, QWidget* parent)
    : CSovDialog((templateId % 2 ? templateId : templateId - 1) + (DialogsJapanese() ? 0 : 1), parent) {
  // The dialog edits only some of the settings; the rest go out of GetSettingParam as this reset
  // left them unless SetSettingParam supplies others.
  param_.Reset();
  auto* grid = new QGridLayout(this);
  auto* sample = new QGroupBox(dialogText(kSampleName), this);
  (new QGridLayout(sample))->addWidget(check(IDC_SETUP_NEXTCLEAR, dialogText(kClear)), 0, 0);
  grid->addWidget(sample, 0, 0);
  auto* save = new QGroupBox(dialogText(kSaveData), this);
  auto* saveGrid = new QGridLayout(save);
  auto* autoSave = check(IDC_SETUP_AUTOSAVE, dialogText(kAuto));
  auto* destination = button(IDC_SETUP_DESTINATION, dialogText(kDestination));
  saveGrid->addWidget(autoSave, 0, 0);
  saveGrid->addWidget(destination, 0, 1);
  grid->addWidget(save, 0, 1);
  auto* find = new QGroupBox(dialogText(kFind), this);
  auto* findGrid = new QGridLayout(find);
  auto* judgement = check(IDC_SETUP_JUDGEMENT, dialogText(kEnable));
  auto* judgeSetup = button(IDC_SETUP_JUDGESETUP, dialogText(kSetup));
  findGrid->addWidget(judgement, 0, 0);
  findGrid->addWidget(judgeSetup, 0, 1);
  grid->addWidget(find, 1, 0);
  grid->addWidget(check(IDC_SETUP_BEEP, dialogText(kBeep)), 1, 1);
  auto* photon = new QGroupBox(this);
  auto* photonGrid = new QGridLayout(photon);
  auto* photonBox = check(IDC_SETUP_PHOTON, dialogText(kPhoton));
  photonGrid->addWidget(photonBox, 0, 0, 1, 2);
  photonGrid->addWidget(label(IDC_SETUP_THRESHOLD_LABEL, dialogText(kThreshold)), 1, 0);
  photonGrid->addWidget(edit(IDC_SETUP_THRESHOLD), 1, 1);
  grid->addWidget(photon, 2, 0, 1, 2);
  // The layout has no parent until addLayout hands it to the grid, which then owns it. Row 3 keeps
  // a module's controls between the shared ones and the buttons of row 4.
  moduleArea_ = new QGridLayout;
  grid->addLayout(moduleArea_, 3, 0, 1, 2);
  addButtons(grid, 4, 2);
  // Qt emits clicked for the user's clicks but not for setChecked, so boxes filled by code do not
  // come back into OnSwitch.
  connect(autoSave, &QCheckBox::clicked, this, [this] { OnSwitch(); });
  connect(judgement, &QCheckBox::clicked, this, [this] { OnSwitch(); });
  connect(photonBox, &QCheckBox::clicked, this, [this] { OnSwitch(); });
  connect(destination, &QPushButton::clicked, this, [this] { OnDestination(); });
  connect(judgeSetup, &QPushButton::clicked, this, [this] { OnJudgeSetup(); });
}

void CSovBaseSetupDlg::SetSettingParam(const CSovMesSettingParam* param) {
  // With a null pointer the settings held so far stay, and the members are still reloaded from
  // them, which drops edits not yet gathered by GetSettingParam.
  if (param) param_.Copy(*param);
  m_bNextClear = param_.bNextClear;
  m_bAutoSave = param_.bAutoSave;
  m_bJudgement = param_.bJudgement;
  m_bCallBeep = param_.bCallBeep;
  m_bPhotonCounting = param_.bPhotonCounting;
  m_dThreshold = param_.dThreshold;
  m_strSaveDirectory = param_.strSaveDirectory;
}

void CSovBaseSetupDlg::GetSettingParam(CSovMesSettingParam* param) {
  // The members go into param_ even when param is null, so Settings() is current after either
  // call. The judge set is not gathered here because OnJudgeSetup writes it straight into param_.
  param_.bNextClear = m_bNextClear;
  param_.bAutoSave = m_bAutoSave;
  param_.bJudgement = m_bJudgement;
  param_.bCallBeep = m_bCallBeep;
  param_.bPhotonCounting = m_bPhotonCounting;
  param_.dThreshold = m_dThreshold;
  param_.strSaveDirectory = m_strSaveDirectory;
  if (param) param->Copy(param_);
}

void CSovBaseSetupDlg::DoDataExchange(bool save) {
  ddxCheck(save, IDC_SETUP_NEXTCLEAR, m_bNextClear);
  ddxCheck(save, IDC_SETUP_AUTOSAVE, m_bAutoSave);
  ddxCheck(save, IDC_SETUP_JUDGEMENT, m_bJudgement);
  ddxCheck(save, IDC_SETUP_BEEP, m_bCallBeep);
  ddxCheck(save, IDC_SETUP_PHOTON, m_bPhotonCounting);
  ddxDouble(save, IDC_SETUP_THRESHOLD, m_dThreshold);
}

void CSovBaseSetupDlg::EnableControl(int id, BOOL enable) { enableControl(id, enable != 0); }

void CSovBaseSetupDlg::UpdateControls() {
  // The calls go through the virtual EnableControl, so a module's override sees each change. The
  // five switches stay usable, while the controls that depend on one follow its member.
  for (int id : {IDC_SETUP_NEXTCLEAR, IDC_SETUP_AUTOSAVE, IDC_SETUP_JUDGEMENT, IDC_SETUP_PHOTON, IDC_SETUP_BEEP})
    EnableControl(id, TRUE);
  EnableControl(IDC_SETUP_DESTINATION, m_bAutoSave);
  EnableControl(IDC_SETUP_JUDGESETUP, m_bJudgement);
  EnableControl(IDC_SETUP_THRESHOLD_LABEL, m_bPhotonCounting);
  EnableControl(IDC_SETUP_THRESHOLD, m_bPhotonCounting);
}

BOOL CSovBaseSetupDlg::OnInitDialog() {
  CSovDialog::OnInitDialog();
  UpdateControls();
  return TRUE;
}

void CSovBaseSetupDlg::OnSwitch() {
  // The click has changed only the control so far. Without this read UpdateControls would act on
  // the state before the click.
  UpdateData(TRUE);
  UpdateControls();
}

void CSovBaseSetupDlg::OnDestination() {
  CFolderSelect select(platform::windowHandleOf(this), m_strSaveDirectory.c_str(), nullptr, 0, 0);
  select.SetPath(m_strSaveDirectory.c_str());
  select.SetTitle(kSelectFolder.in(DialogsJapanese()));
  select.SetPrompt(kPleaseSelect.in(DialogsJapanese()));
  // Any result other than 1 keeps the earlier folder. A new one waits in the member until
  // GetSettingParam copies it into the settings.
  if (select.Browse() == 1) m_strSaveDirectory = select.GetPath();
}

void CSovBaseSetupDlg::OnJudgeSetup() {
  CSovBaseJudgeDlg dialog(this);
  // The judge dialog gets its control, cursor build, units and conditions before DoModal, since
  // its lists and copies are made from them. Without an application or a module the unit list is
  // simply empty.
  dialog.SetMesControl(control_);
  if (CSovBaseApp* app = EntryApp()) dialog.SetFourCursors(app->FourCursors());
  std::vector<const CDevUnit*> units;
  if (CSovBaseApp* app = EntryApp())
    if (CSovMesModule* module = app->Module())
      for (const auto& u : module->units) units.push_back(u.get());
  dialog.SetDevUnits(units);
  dialog.SetJudgeData(&param_.judge);
  // Only OK changes the judge set; after a cancel param_.judge is as it was.
  if (dialog.DoModal() == IDC_OK) dialog.GetJudgeData(&param_.judge);
}

BOOL CSovBaseSetupDlg::BrowseDataFile(std::string* path, const char* filter) {
  CSovBaseApp* app = EntryApp();
  if (!app || !path) return FALSE;
  std::string hostFilter;
  if (!filter) {
    // The buffer starts zeroed, so a host that writes nothing leaves an empty filter, and the last
    // byte is set to zero so that the text ends within the 512 bytes.
    char buffer[512] = {};
    app->HostCall(OPMCMD_MEMORY_FILEFILTER, buffer, 0, 0);
    buffer[sizeof buffer - 1] = '\0';
    hostFilter = buffer;
  }
  platform::FileDialogRequest request;
  request.open = true;
  request.parent = platform::windowHandleOf(this);
  request.filter = filter ? filter : hostFilter;
  request.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  const std::optional<std::string> chosen = platform::fileDialog(request);
  // The caller's path is written only when a file was chosen; a cancel leaves it alone.
  if (!chosen) return FALSE;
  *path = *chosen;
  return TRUE;
}

BOOL CSovBaseSetupDlg::ExportData(const char* path, const std::vector<double>* values) {
  if (!path || !values || values->empty()) return FALSE;
  std::vector<double> x(values->size());
  // The x column is the position of each value: 5, 7, 9 become the rows 0 5, 1 7 and 2 9.
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i);
  CColumnData table;
  if (!table.AddColumn(0.0, &x, values)) return FALSE;
  CSovBaseApp* app = EntryApp();
  const bool older = app && app->IsOlderBuild();
  // SaveByExtension answers 0 for success, which becomes TRUE here. Only the older build passes
  // the free-space function along.
  return table.SaveByExtension(path, FALSE, older ? TableFreeSpace : nullptr) == 0 ? TRUE : FALSE;
}

}  // namespace orvex::framework
