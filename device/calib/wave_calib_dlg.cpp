// The wavelength calibration dialog: a lamp with known lines is measured on the unit, and
// the unit's wavelength axis is made either by fitting a polynomial through assigned
// (channel, wavelength) pairs ("Polynominal", saved as ".wc") or from a linear law per
// grating of the spectrograph's turret ("Linear", saved as ".spc").
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

#include "device/calib/calib_dialogs.h"
#include "device/calib/calib_graph_view.h"
#include "device/calib/wave_calib.h"
#include "device/detcore_app.h"
#include "device/resources.h"
#include "device/sov_ctrl.h"
#include "framework/kit/number_edit.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/profile.h"
#include "platform/window.h"

namespace orvex::device {
namespace {

namespace plat = orvex::platform;
using framework::CNumberEdit;

// Control ids of templates 143 and 144.
enum : int {
  // These ids serve three purposes at once: the keys of Impl::controls, the widgets' object names,
  // and the command ids that onCommand switches on.
  kIdClose = 2,
  kIdMonitor = 1022,
  kIdMeasure = 1023,
  kIdDark = 1024,
  kIdThreshold = 1039,
  kIdChannel = 1078,
  kIdWaveform = 1090,
  kIdManualWavelength = 1094,
  kIdChannelDown = 1096,
  kIdChannelUp = 1097,
  kIdPreviousPeak = 1098,
  kIdNextPeak = 1099,
  kIdThresholdUp = 1104,
  kIdThresholdDown = 1105,
  kIdAssign = 1109,
  kIdFitting = 1110,
  kIdCancel = 1111,
  kIdSave = 1113,
  kIdUseList = 1126,
  kIdLightSource = 1127,
  kIdLines = 1128,
  kIdManualInput = 1129,
  // Keep the ids from here to kIdDispersionSet grouped and in this order, because code walks them
  // as ranges. tabChanged shows 1130 to 1134 with the polynomial tab and 1135 to 1159 with the
  // linear one, and methodControls enables 1144 to 1155 or 1156 to 1159 by method. A control
  // numbered into the wrong range would be shown or locked with the wrong group.
  kIdOrderLabel = 1130,
  kIdOrder = 1131,
  kIdOrderRange = 1132,
  kIdAssignedLabel = 1133,
  kIdAssigned = 1134,
  kIdMethodLabel = 1135,
  kIdTwoWavelengths = 1136,
  kIdDispersionMethod = 1137,
  kIdTurretLabel = 1138,
  kIdTurret = 1139,
  kIdCentreLabel = 1140,
  kIdCentre = 1141,
  kIdCentreUnit = 1142,
  kIdCentreSet = 1143,
  kIdPoint1Label = 1144,
  kIdChannel1 = 1145,
  kIdChannel1Unit = 1146,
  kIdPoint1Set = 1147,
  kIdWavelength1 = 1148,
  kIdWavelength1Unit = 1149,
  kIdPoint2Label = 1150,
  kIdChannel2 = 1151,
  kIdChannel2Unit = 1152,
  kIdPoint2Set = 1153,
  kIdWavelength2 = 1154,
  kIdWavelength2Unit = 1155,
  kIdDispersionLabel = 1156,
  kIdDispersion = 1157,
  kIdDispersionUnit = 1158,
  kIdDispersionSet = 1159,
  kIdTabs = 1160,
  kIdApply = 1162,
};

// Timer id of the monitor. onMessage compares it with the WPARAM of WM_TIMER, so another timer on
// the same window handle needs a different number.
constexpr uintptr_t kMonitorTimer = 4096;
// Size of turretSlots. fillTurret lists at most this many gratings, so an index of the turret box
// is also a valid slot index, and saveGratings writes this many entries.
constexpr int kSlots = 3;
// Counts the terminating NUL, so a name holds at most 131 bytes.
constexpr size_t kSlotNameSize = 132;
// Room for the whole [LightSource] section, which profileSection fills with NUL-separated strings.
constexpr size_t kLightSourceSectionSize = 32767;
constexpr COLORREF kMarkColour = RGB(0, 0, 255);

// Which flag of a turret slot.
enum Flag { kCentre = 0, kPoint1 = 1, kPoint2 = 2, kDispersion = 3 };

// The inputs of the linear tab for one grating position.
struct TurretSlot {
  // A channel number, not a wavelength; the linear page has no wavelength edit for the centre.
  int centre = 0;
  char name[kSlotNameSize] = {};
  double wavelength1 = 0;
  double wavelength2 = 0;
  // In nm per channel. Typed in by the operator, or derived from the two points in applyFlag.
  double dispersion = 0;
  int channel1 = 0;
  int channel2 = 0;
  // Indexed by Flag; nonzero means that the value is fixed, its edit is locked, and givePoint
  // passes over it.
  int flags[4] = {};
};

// One entry of the assigned list.
struct Entry {
  int position = 0;  // counted from 1 when the entry was made or toggled
  int channel = 0;
  // False when the entry was made from a channel alone. Such an entry is listed, but
  // toggleSelected refuses to assign it.
  bool hasWavelength = false;
  double wavelength = 0;
  // False marks the pending entry. makePending and toggleSelected drop the old pending entry
  // before another arises, so the list holds at most one.
  bool assigned = false;
};

// Keys of kTexts below. A new value needs its row there as well, since text() finds captions by
// this id.
enum class TextId {
  Caption, Waveform, Monitor, Measure, Dark, Threshold, Up, Down, Channel, Wavelength, UseList, LightSource,
  Manual, Nm, Apply, Assign, Fitting, Cancel, Order, OrderRange, Assigned, Polynomial, Linear, Method, TwoWavelengths,
  DispersionMethod, Turret, Centre, Point1, Point2, Dispersion, Ch, NmPerCh, Set, Save, Close, NoLightSource,
};

constexpr plat::BilingualEntry<TextId> kTexts[] = {
    {TextId::Caption, {"波長校正", "Wavelength Calibration"}},
    {TextId::Waveform, {"波形", "Waveform"}},
    {TextId::Monitor, {"モニター", "Monitor"}},
    {TextId::Measure, {"測定", "Measure"}},
    {TextId::Dark, {"ダーク", "Dark"}},
    {TextId::Threshold, {"しきい値", "Threshold"}},
    {TextId::Up, {"上げる", "Up"}},
    {TextId::Down, {"下げる", "Down"}},
    {TextId::Channel, {"チャンネル", "Channel"}},
    {TextId::Wavelength, {"波長", "Wavelength"}},
    {TextId::UseList, {"輝線リストを使用", "Use Spectralline List"}},
    {TextId::LightSource, {"光源", "Light source"}},
    {TextId::Manual, {"波長を手入力", "Manual wavelength input"}},
    {TextId::Nm, {"nm", "nm"}},
    {TextId::Apply, {"-> 適用", "-> Apply"}},
    {TextId::Assign, {"割り当て", "Assign"}},
    {TextId::Fitting, {"フィッティング", "Fitting"}},
    {TextId::Cancel, {"キャンセル", "Cancel"}},
    {TextId::Order, {"次数", "Order"}},
    {TextId::OrderRange, {"(1 - 9)", "(1 - 9)"}},
    {TextId::Assigned, {"割り当て済みチャンネル", "Assigned channels"}},
    {TextId::Polynomial, {"多項式", "Polynominal"}},
    {TextId::Linear, {"線形", "Linear"}},
    {TextId::Method, {"方法", "Method"}},
    {TextId::TwoWavelengths, {"中心波長と 2 波長を使用", "Use Center Wavelength and Two Wavelength"}},
    {TextId::DispersionMethod, {"中心波長と分散を使用", "Use Center Wavelength and Dispersion"}},
    {TextId::Turret, {"タレット", "Turret"}},
    {TextId::Centre, {"中心", "Center"}},
    {TextId::Point1, {"波長 1", "Wavelength 1"}},
    {TextId::Point2, {"波長 2", "Wavelength 2"}},
    {TextId::Dispersion, {"分散", "Dispersion"}},
    {TextId::Ch, {"ch", "ch"}},
    {TextId::NmPerCh, {"nm/ch", "nm/ch"}},
    {TextId::Set, {"固定", "Set"}},
    {TextId::Save, {"保存", "Save"}},
    {TextId::Close, {"閉じる", "Close"}},
    {TextId::NoLightSource,
     {"光源ファイルがありません（%1 の [LightSource] に、%2 から読める輝線ファイルがありません）",
      "No light source: [LightSource] in %1 names no readable line file (read from %2)"}},
};

void copyName(char* field, const std::string& text) {
  // Longer text is cut so that the terminator still fits: 140 bytes keep the first 131, and
  // field[131] becomes NUL.
  const size_t n = std::min(text.size(), kSlotNameSize - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The path of a light-source file named in the ini: an absolute name as it stands, any
// other relative to the module's folder (Windows separators accepted).
std::string lightSourcePath(const std::string& folder, std::string name) {
  // Separators are converted before the test for a leading slash, so a name written with a leading
  // backslash also counts as absolute.
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!name.empty() && name.front() == '/') return name;
  return plat::resolveNoCase(plat::joinPath(folder, name));
}

}  // namespace

// Everything behind the dialog: its widgets, the calibration inputs and the handlers. It is a
// QObject so that it can be the context of the signal connections; they end when it is destroyed,
// which happens before the dialog's own child widgets go. The pointers to widgets below do not own
// them.
struct CWaveCalibDlg::Impl : QObject {
  Impl(CWaveCalibDlg& dialog, CDetcoreApp& application);
  ~Impl() override;

  // Layout.
  QString text(TextId id) const;
  template <typename W>
  W* add(W* control, int id) {
    control->setObjectName(QString::number(id));
    controls[id] = control;
    return control;
  }
  QLabel* label(int id, TextId t) { return add(new QLabel(text(t)), id); }
  QPushButton* button(int id, TextId t);
  QPushButton* button(int id, const char* caption);
  CNumberEdit* edit(int id, int width);
  void build();
  QWidget* buildPolynomialPage();
  QWidget* buildLinearPage();
  // Gives null for an id that was never registered, which lets the loops run over an id range
  // without knowing whether it has gaps.
  QWidget* control(int id) const {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : it->second;
  }

  // Messages.
  LRESULT onMessage(UINT msg, WPARAM w, LPARAM l);
  void onCommand(int id, UINT code);
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Opening.
  void open();
  void fillTurret();
  void loadLightSources();
  void selectLightSource(int k);

  // Acquisition.
  int channels() const { return dlg.unit ? dlg.unit->pixelCount() : 0; }
  // Asked before an acquisition or a dark measurement starts; false covers both a missing unit and
  // a busy one.
  bool unitFree() const { return dlg.unit && !dlg.unit->busy(); }
  void shutter(bool open);
  void measure();
  void acquireOnce();
  void monitorClicked();
  void stopMonitor();
  void measureDark();

  // Cursors.
  void setThreshold(int t);
  void setChannel(int c);
  void followCursors();
  void jumpToPeak(int direction);

  // Assignment.
  int pendingIndex() const;
  int assignedCount() const;
  void makePending(int channel, bool hasWavelength, double wavelength);
  void apply();
  bool selectedLine(double& wavelength) const;
  void lineDoubleClicked();
  void toggleSelected();
  void refreshList(int select);
  void fit();

  // Linear tab.
  void methodControls();
  void lockEdits(int flag);
  void applyFlag(int flag);
  void setClicked(int flag);
  void givePoint(int channel, bool hasWavelength, double wavelength);
  void storeSlot();
  void switchSlot(int k);
  void tabChanged(int index);

  // Saving.
  void save();
  void saveAxis();
  void saveGratings();
  void insufficient();
  // Asks for the path to save to and writes the file there; the path once written,
  // nothing when cancelled or when writing failed (message 113 shown).
  std::optional<std::string> writeFile(const char* extension, const std::string& initial, int filterId,
                                       const std::function<int(const char*)>& write);

  CWaveCalibDlg& dlg;
  CDetcoreApp& app;
  HWND hwnd = 0;
  std::map<int, QWidget*> controls;

  CCalibGraphView* view = nullptr;
  CNumberEdit* order = nullptr;
  CNumberEdit* dispersion = nullptr;
  CNumberEdit* wavelength2 = nullptr;
  CNumberEdit* channel2 = nullptr;
  CNumberEdit* wavelength1 = nullptr;
  CNumberEdit* channel1 = nullptr;
  CNumberEdit* centre = nullptr;
  CNumberEdit* channel = nullptr;
  CNumberEdit* manual = nullptr;
  CNumberEdit* threshold = nullptr;
  QTabBar* tabs = nullptr;
  QWidget* pages[2] = {};
  QCheckBox* monitor = nullptr;
  QCheckBox* setBoxes[4] = {};
  QRadioButton* useList = nullptr;
  QRadioButton* manualInput = nullptr;
  QRadioButton* twoWavelengths = nullptr;
  QRadioButton* dispersionMethod = nullptr;
  QComboBox* lightSource = nullptr;
  QComboBox* turret = nullptr;
  QListWidget* lines = nullptr;
  QListWidget* assigned = nullptr;

  // Working copy of the flags for the grating whose values are in the edits. storeSlot copies it
  // to the slot and switchSlot loads it from there.
  int flags[4] = {};
  // Set at the very end of open(). Until then onCommand ignores edits losing focus, so half-filled
  // controls cannot trigger setThreshold, setChannel or apply.
  int initialised = 0;
  // Nonzero between the button-down and button-up messages; mouse moves outside that span leave
  // the edits alone.
  int dragging = 0;
  // Set at the first show, just before open() runs. It keeps a later show from filling the boxes
  // and tabs a second time.
  bool opened = false;
  // The actual state of the monitor, as opposed to the check box, which already has its new state
  // when monitorClicked runs.
  bool monitorRunning = false;
  std::vector<CIntensityLineData> lightSources;
  std::vector<double> shownLines;  // wavelengths listed in 1128
  // Dark values per channel, empty until measureDark has run; acquireOnce then subtracts nothing.
  std::vector<double> dark;
  // Replaced after a successful grating save and used as the starting copy for the next one.
  CGratingInfo gratingInfo;
  TurretSlot turretSlots[kSlots];
  // The slot whose values the edits show. Edits reach the slot through storeSlot alone, so the
  // slot itself may lag behind what is on screen.
  int currentSlot = 0;
  // Shown row for row in the assigned list, so a list row is an index here. refreshList must
  // follow a change.
  std::vector<Entry> entries;
};

CWaveCalibDlg::Impl::Impl(CWaveCalibDlg& dialog, CDetcoreApp& application) : dlg(dialog), app(application) {
  // The handle obtained here is used for the monitor timer and as the parent of the file dialog.
  // The callback captures this, so the destructor has to unregister the handle.
  hwnd = plat::registerWindow(&dlg, [this](HWND, UINT msg, WPARAM w, LPARAM l) { return onMessage(msg, w, l); });
  build();
  dlg.installEventFilter(this);
}

CWaveCalibDlg::Impl::~Impl() {
  dlg.removeEventFilter(this);
  // The timer goes first, while the handle it belongs to is still registered.
  plat::killTimer(hwnd, kMonitorTimer);
  plat::unregisterWindow(hwnd);
}

QString CWaveCalibDlg::Impl::text(TextId id) const {
  return QString::fromUtf8(plat::bilingualText(kTexts, id, app.japanese()));
}

// The temporary byte array lives until the end of the full expression, so the pointer stays valid
// during the call; the other overload copies it into a QString.
QPushButton* CWaveCalibDlg::Impl::button(int id, TextId t) { return button(id, text(t).toUtf8().constData()); }

QPushButton* CWaveCalibDlg::Impl::button(int id, const char* caption) {
  auto* b = add(new QPushButton(QString::fromUtf8(caption)), id);
  // Inside a QDialog a push button is auto-default unless told otherwise, and Enter would then
  // click it. The event filter swallows Enter for the same purpose.
  b->setAutoDefault(false);
  b->setDefault(false);
  // Buttons go through onCommand as BN_CLICKED, the same path that WM_COMMAND messages take, so an
  // action has one handler whichever way it arrives.
  QObject::connect(b, &QPushButton::clicked, this, [this, id] { onCommand(id, plat::BN_CLICKED); });
  return b;
}

// Nothing is connected here: an edit takes effect through the EN_KILLFOCUS command in onCommand,
// or when another handler reads its value.
CNumberEdit* CWaveCalibDlg::Impl::edit(int id, int width) {
  auto* e = add(new CNumberEdit(nullptr, id), id);
  e->setMinimumWidth(width);
  e->setMaximumWidth(width + 40);
  return e;
}

void CWaveCalibDlg::Impl::build() {
  auto* root = new QHBoxLayout(&dlg);

  // Left: the plot and the acquisition, threshold and channel controls.
  auto* left = new QVBoxLayout;
  auto* waveform = add(new QGroupBox(text(TextId::Waveform)), kIdWaveform);
  auto* waveformLayout = new QVBoxLayout(waveform);
  view = new CCalibGraphView(waveform);
  view->setMinimumSize(520, 330);
  waveformLayout->addWidget(view);
  left->addWidget(waveform, 1);

  auto* acquisition = new QHBoxLayout;
  monitor = add(new QCheckBox(text(TextId::Monitor)), kIdMonitor);
  // The clicked signal reports user action and not setChecked, so stopMonitor can clear the box
  // without running monitorClicked again.
  QObject::connect(monitor, &QCheckBox::clicked, this, [this] { onCommand(kIdMonitor, plat::BN_CLICKED); });
  acquisition->addWidget(monitor);
  acquisition->addWidget(button(kIdMeasure, TextId::Measure));
  acquisition->addWidget(button(kIdDark, TextId::Dark));
  acquisition->addStretch(1);
  left->addLayout(acquisition);

  auto* cursors = new QGridLayout;
  cursors->addWidget(new QLabel(text(TextId::Threshold)), 0, 0);
  threshold = edit(kIdThreshold, 70);
  cursors->addWidget(threshold, 0, 1);
  cursors->addWidget(button(kIdThresholdUp, TextId::Up), 0, 2);
  cursors->addWidget(button(kIdThresholdDown, TextId::Down), 0, 3);
  cursors->addWidget(new QLabel(text(TextId::Channel)), 1, 0);
  channel = edit(kIdChannel, 70);
  auto* channelRow = new QHBoxLayout;
  for (auto [id, caption] : {std::pair{kIdPreviousPeak, "|<"}, std::pair{kIdChannelDown, "<"}}) {
    QPushButton* b = button(id, caption);
    b->setMaximumWidth(36);
    channelRow->addWidget(b);
  }
  channelRow->addWidget(channel);
  for (auto [id, caption] : {std::pair{kIdChannelUp, ">"}, std::pair{kIdNextPeak, ">|"}}) {
    QPushButton* b = button(id, caption);
    b->setMaximumWidth(36);
    channelRow->addWidget(b);
  }
  cursors->addLayout(channelRow, 1, 1, 1, 3);
  cursors->setColumnStretch(4, 1);
  left->addLayout(cursors);
  root->addLayout(left, 1);

  // Right: the wavelength source, the two pages and the save and close buttons.
  auto* right = new QVBoxLayout;
  auto* source = new QGroupBox(text(TextId::Wavelength));
  auto* sourceLayout = new QGridLayout(source);
  useList = add(new QRadioButton(text(TextId::UseList)), kIdUseList);
  manualInput = add(new QRadioButton(text(TextId::Manual)), kIdManualInput);
  auto* sourceGroup = new QButtonGroup(source);
  sourceGroup->addButton(useList);
  sourceGroup->addButton(manualInput);
  // A structured binding cannot be captured directly by a lambda before C++20, hence the
  // init-capture id = id.
  for (auto [b, id] : {std::pair{useList, kIdUseList}, std::pair{manualInput, kIdManualInput}})
    QObject::connect(b, &QRadioButton::clicked, this, [this, id = id] { onCommand(id, plat::BN_CLICKED); });
  lightSource = add(new QComboBox, kIdLightSource);
  // The activated signal fires for a choice by the user and not for setCurrentIndex, so
  // selectLightSource can set the index without calling itself.
  QObject::connect(lightSource, &QComboBox::activated, this, [this] { onCommand(kIdLightSource, plat::CBN_SELCHANGE); });
  lines = add(new QListWidget, kIdLines);
  lines->setMinimumHeight(110);
  QObject::connect(lines, &QListWidget::itemDoubleClicked, this, [this] { onCommand(kIdLines, plat::LBN_DBLCLK); });
  manual = edit(kIdManualWavelength, 90);
  sourceLayout->addWidget(useList, 0, 0, 1, 3);
  sourceLayout->addWidget(new QLabel(text(TextId::LightSource)), 1, 0);
  sourceLayout->addWidget(lightSource, 1, 1, 1, 2);
  sourceLayout->addWidget(lines, 2, 0, 1, 3);
  sourceLayout->addWidget(manualInput, 3, 0, 1, 3);
  sourceLayout->addWidget(manual, 4, 1);
  sourceLayout->addWidget(new QLabel(text(TextId::Nm)), 4, 2);
  sourceLayout->setColumnStretch(2, 1);
  right->addWidget(source);

  tabs = add(new QTabBar, kIdTabs);
  tabs->setExpanding(true);
  tabs->setDrawBase(true);
  right->addWidget(tabs);
  auto* pageFrame = new QFrame;
  pageFrame->setFrameShape(QFrame::StyledPanel);
  auto* pageLayout = new QGridLayout(pageFrame);
  pages[0] = buildPolynomialPage();
  pages[1] = buildLinearPage();
  // Both pages share one grid cell; tabChanged makes one visible and hides the other.
  pageLayout->addWidget(pages[0], 0, 0);
  pageLayout->addWidget(pages[1], 0, 0);
  // Room for the larger page, so that changing the tab does not resize the dialog.
  const QSize larger = pages[0]->sizeHint().expandedTo(pages[1]->sizeHint());
  const QMargins m = pageLayout->contentsMargins();
  // The size hints are combined per dimension, then margins and frame are added. Hints of 300 x
  // 260 and 340 x 200 give 340 x 260; with margins of 9 and a frame width of 1 the minimum becomes
  // 360 x 280.
  pageFrame->setMinimumSize(larger.width() + m.left() + m.right() + 2 * pageFrame->frameWidth(),
                            larger.height() + m.top() + m.bottom() + 2 * pageFrame->frameWidth());
  right->addWidget(pageFrame, 1);
  // This signal also fires for changes made in code, unlike the clicked and activated signals used
  // elsewhere, so the handler waits for opened, and open() blocks the signal while it adds the
  // tabs.
  QObject::connect(tabs, &QTabBar::currentChanged, this, [this](int index) {
    if (opened) tabChanged(index);
  });

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(button(kIdSave, TextId::Save));
  bottom->addWidget(button(kIdClose, TextId::Close));
  right->addLayout(bottom);
  root->addLayout(right);
  dlg.setWindowTitle(text(TextId::Caption));
}

QWidget* CWaveCalibDlg::Impl::buildPolynomialPage() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(label(kIdOrderLabel, TextId::Order), 0, 0);
  order = edit(kIdOrder, 50);
  layout->addWidget(order, 0, 1);
  layout->addWidget(label(kIdOrderRange, TextId::OrderRange), 0, 2);
  layout->addWidget(button(kIdApply, TextId::Apply), 0, 3);
  layout->addWidget(label(kIdAssignedLabel, TextId::Assigned), 1, 0, 1, 4);
  assigned = add(new QListWidget, kIdAssigned);
  assigned->setMinimumHeight(120);
  QObject::connect(assigned, &QListWidget::itemDoubleClicked, this, [this] { onCommand(kIdAssigned, plat::LBN_DBLCLK); });
  layout->addWidget(assigned, 2, 0, 1, 4);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(button(kIdAssign, TextId::Assign));
  buttons->addWidget(button(kIdFitting, TextId::Fitting));
  buttons->addWidget(button(kIdCancel, TextId::Cancel));
  layout->addLayout(buttons, 3, 0, 1, 4);
  layout->setColumnStretch(2, 1);
  return page;
}

QWidget* CWaveCalibDlg::Impl::buildLinearPage() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(label(kIdMethodLabel, TextId::Method), 0, 0, 1, 5);
  twoWavelengths = add(new QRadioButton(text(TextId::TwoWavelengths)), kIdTwoWavelengths);
  dispersionMethod = add(new QRadioButton(text(TextId::DispersionMethod)), kIdDispersionMethod);
  auto* methods = new QButtonGroup(page);
  methods->addButton(twoWavelengths);
  methods->addButton(dispersionMethod);
  for (auto [b, id] : {std::pair{twoWavelengths, kIdTwoWavelengths}, std::pair{dispersionMethod, kIdDispersionMethod}})
    QObject::connect(b, &QRadioButton::clicked, this, [this, id = id] { onCommand(id, plat::BN_CLICKED); });
  layout->addWidget(twoWavelengths, 1, 0, 1, 5);
  layout->addWidget(dispersionMethod, 2, 0, 1, 5);
  layout->addWidget(label(kIdTurretLabel, TextId::Turret), 3, 0);
  turret = add(new QComboBox, kIdTurret);
  QObject::connect(turret, &QComboBox::activated, this, [this] { onCommand(kIdTurret, plat::CBN_SELCHANGE); });
  layout->addWidget(turret, 3, 1, 1, 4);

  // In the order of Flag, so that setBoxes can be indexed with the same values as flags. The boxes
  // must exist before the rows below copy their pointers.
  const int setIds[4] = {kIdCentreSet, kIdPoint1Set, kIdPoint2Set, kIdDispersionSet};
  for (int f = 0; f < 4; ++f) {
    setBoxes[f] = add(new QCheckBox(text(TextId::Set)), setIds[f]);
    QObject::connect(setBoxes[f], &QCheckBox::clicked, this, [this, id = setIds[f]] { onCommand(id, plat::BN_CLICKED); });
  }
  // Centre: channel only.
  layout->addWidget(label(kIdCentreLabel, TextId::Centre), 4, 0);
  centre = edit(kIdCentre, 70);
  layout->addWidget(centre, 4, 3);
  layout->addWidget(label(kIdCentreUnit, TextId::Ch), 4, 4);
  layout->addWidget(setBoxes[kCentre], 4, 5);
  // Two known points: wavelength and channel.
  struct PointRow {
    int labelId, wavelengthId, wavelengthUnitId, channelId, channelUnitId;
    TextId caption;
    CNumberEdit** wavelength;
    CNumberEdit** channel;
    QCheckBox* set;
  } rows[2] = {
      {kIdPoint1Label, kIdWavelength1, kIdWavelength1Unit, kIdChannel1, kIdChannel1Unit, TextId::Point1, &wavelength1,
       &channel1, setBoxes[kPoint1]},
      {kIdPoint2Label, kIdWavelength2, kIdWavelength2Unit, kIdChannel2, kIdChannel2Unit, TextId::Point2, &wavelength2,
       &channel2, setBoxes[kPoint2]},
  };
  // The points take rows 5 and 6, which leaves row at 7 for the dispersion and puts the stretch on
  // row 8.
  int row = 5;
  for (const PointRow& r : rows) {
    layout->addWidget(label(r.labelId, r.caption), row, 0);
    *r.wavelength = edit(r.wavelengthId, 80);
    layout->addWidget(*r.wavelength, row, 1);
    layout->addWidget(label(r.wavelengthUnitId, TextId::Nm), row, 2);
    *r.channel = edit(r.channelId, 70);
    layout->addWidget(*r.channel, row, 3);
    layout->addWidget(label(r.channelUnitId, TextId::Ch), row, 4);
    layout->addWidget(r.set, row, 5);
    ++row;
  }
  layout->addWidget(label(kIdDispersionLabel, TextId::Dispersion), row, 0);
  dispersion = edit(kIdDispersion, 90);
  layout->addWidget(dispersion, row, 1, 1, 2);
  layout->addWidget(label(kIdDispersionUnit, TextId::NmPerCh), row, 3);
  layout->addWidget(setBoxes[kDispersion], row, 5);
  layout->setRowStretch(row + 1, 1);
  return page;
}

// ---- Messages

bool CWaveCalibDlg::Impl::eventFilter(QObject* watched, QEvent* event) {
  // Returning false lets the dialog process the event as usual; true stops it here.
  if (watched != &dlg) return false;
  switch (event->type()) {
    // The unit is first read at the first show and not in the constructor, so dlg.unit has to be
    // set between the two. A dialog that is hidden and shown again keeps its entries and slots.
    case QEvent::Show:
      if (!opened) {
        opened = true;
        open();
      }
      return false;
    case QEvent::Hide:
      // The monitor ends with the dialog, and the shutter it opened is closed.
      stopMonitor();
      return false;
    case QEvent::KeyPress: {
      // Other keys go on to QDialog, so Escape still rejects the dialog.
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Enter does not close the dialog.
      return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    default:
      return false;
  }
}

// Entry point for messages sent to the registered handle: commands, the monitor's ticks and the
// mouse notifications that tell when a cursor is being dragged.
LRESULT CWaveCalibDlg::Impl::onMessage(UINT msg, WPARAM w, LPARAM) {
  switch (msg) {
    case plat::WM_COMMAND:
      onCommand(static_cast<int>(plat::lowWord(w)), plat::highWord(w));
      return 0;
    case plat::WM_TIMER:
      // The flag is tested as well as the id, so a tick that was already on its way when the
      // monitor stopped does not start another acquisition.
      if (w == kMonitorTimer && monitorRunning) acquireOnce();
      return 0;
    case WM_GRPMOD_LBUTTONDOWN:
      dragging = 1;
      return 0;
    case WM_GRPMOD_LBUTTONUP:
      dragging = 0;
      return 0;
    case WM_GRPMOD_MOUSEMOVE:
      if (dragging) followCursors();
      return 0;
    default:
      return 0;
  }
}

// Sorts by notification code first and by id second, so one id can react differently to a lost
// focus, a new selection and a click. Codes and ids that are not listed are ignored.
void CWaveCalibDlg::Impl::onCommand(int id, UINT code) {
  if (code == plat::EN_KILLFOCUS) {
    if (!initialised) return;
    if (id == kIdThreshold) setThreshold(threshold->GetInt());
    if (id == kIdChannel) setChannel(channel->GetInt());
    // Leaving the manual wavelength edit has the same effect as pressing Apply: the typed value
    // becomes the pending entry at the current channel.
    if (id == kIdManualWavelength) apply();
    return;
  }
  if (code == plat::CBN_SELCHANGE) {
    if (id == kIdLightSource) selectLightSource(lightSource->currentIndex());
    if (id == kIdTurret) switchSlot(turret->currentIndex());
    return;
  }
  if (code == plat::LBN_DBLCLK) {
    if (id == kIdLines) lineDoubleClicked();
    if (id == kIdAssigned) toggleSelected();
    return;
  }
  if (code != plat::BN_CLICKED) return;
  switch (id) {
    case kIdMonitor: monitorClicked(); break;
    case kIdMeasure: measure(); break;
    case kIdDark: measureDark(); break;
    case kIdThresholdUp: setThreshold(threshold->GetInt() + 1); break;
    case kIdThresholdDown: setThreshold(std::max(0, threshold->GetInt() - 1)); break;
    case kIdChannelDown: setChannel(std::max(0, channel->GetInt() - 1)); break;
    // No upper check is needed, since setChannel clamps: with 1024 channels, a step up from 1023
    // asks for 1024 and stays at 1023.
    case kIdChannelUp: setChannel(channel->GetInt() + 1); break;
    case kIdPreviousPeak: jumpToPeak(-1); break;
    case kIdNextPeak: jumpToPeak(1); break;
    case kIdUseList:
    case kIdManualInput: {
      // The two radio buttons exclude each other, so the state of one decides for both cases. The
      // source not in use is disabled.
      const bool list = useList->isChecked();
      lightSource->setEnabled(list);
      lines->setEnabled(list);
      manual->setEnabled(!list);
      break;
    }
    case kIdApply: apply(); break;
    case kIdAssign: toggleSelected(); break;
    case kIdFitting: fit(); break;
    case kIdCancel: break;
    case kIdTwoWavelengths:
    case kIdDispersionMethod: methodControls(); break;
    case kIdCentreSet: setClicked(kCentre); break;
    case kIdPoint1Set: setClicked(kPoint1); break;
    case kIdPoint2Set: setClicked(kPoint2); break;
    case kIdDispersionSet: setClicked(kDispersion); break;
    case kIdSave: save(); break;
    // Rejecting hides the dialog, and the Hide event then stops a running monitor.
    case kIdClose: dlg.reject(); break;
    default: break;
  }
}

// ---- Opening

void CWaveCalibDlg::Impl::open() {
  CSovCtrl* unit = dlg.unit;
  char name[kNameSize] = {};
  // Without a unit or a readable device name the dialog stays unfilled: there are no tabs, and
  // initialised remains 0.
  if (!unit || !unit->getDeviceName(0, name, sizeof name)) return;
  dlg.setWindowTitle(QString::fromUtf8(
      plat::strformatC("%s %s [ ID : %d ]", text(TextId::Caption).toUtf8().constData(), name, unit->scsiId()).c_str()));
  const int n = channels();
  view->Create(n);

  channel->SetRange(0, n, 1);
  // Starts in the middle of the detector, for example at channel 512 of 1024; the edit and the
  // plot cursor are set to the same channel.
  channel->SetInt(n / 2);
  view->SetChannelCursor(n / 2);
  order->SetRange(1, 9, 1);
  order->SetInt(2);
  threshold->SetRange(0, 65535, 1);
  threshold->SetInt(0);
  view->SetThresholdCursor(0);

  {
    // Adding the first tab makes it current and would emit currentChanged. As opened is already
    // true, tabChanged would then run in the middle of the set-up; it is called once by hand below
    // instead.
    QSignalBlocker quiet(tabs);
    tabs->addTab(text(TextId::Polynomial));
    tabs->addTab(text(TextId::Linear));
    tabs->setCurrentIndex(0);
  }
  tabChanged(0);

  useList->setChecked(true);
  // setChecked emits no clicked signal, so the handler is called directly to enable the list and
  // disable the manual edit.
  onCommand(kIdUseList, plat::BN_CLICKED);
  manual->m_bDecimal = TRUE;
  manual->SetRange(0, 2147483647.0, 0.001);
  manual->SetDouble(0);

  twoWavelengths->setChecked(true);
  methodControls();
  centre->SetRange(0, n, 1);
  centre->SetInt(channel->GetInt());
  for (CNumberEdit* wl : {wavelength1, wavelength2}) {
    wl->m_bDecimal = TRUE;
    wl->SetRange(0, 32767, 0.001);
  }
  for (CNumberEdit* ch : {channel1, channel2}) ch->SetRange(0, n, 1);
  dispersion->m_bDecimal = TRUE;
  dispersion->SetRange(0, DBL_MAX, 1e-6);

  fillTurret();
  loadLightSources();
  selectLightSource(0);

  switchSlot(0);
  initialised = 1;
}

// Needs a unit, which open() has checked. The number of gratings offered is the smaller of the
// names read from the spectrograph and kSlots; without a loaded spectrograph the box stays empty.
void CWaveCalibDlg::Impl::fillTurret() {
  CSpectrumCtrl& spect = dlg.unit->spectrograph();
  short names = 0, grooves = 0;
  const tagSPECTENTRY* nameTable = spect.loaded() ? spect.EntryTable(SPECT_TABLE_GRATINGS, &names) : nullptr;
  const tagSPECTENTRY* grooveTable = spect.loaded() ? spect.EntryTable(SPECT_TABLE_GROOVES, &grooves) : nullptr;
  // A null table counts as empty whatever length was reported, so the loop cannot index it.
  if (!nameTable) names = 0;
  if (!grooveTable) grooves = 0;
  for (int i = 0; i < std::min<int>(names, kSlots); ++i) {
    // Bounded by the array size, because a text that fills its field would have no terminator. The
    // groove table may be shorter than the name table; a missing entry becomes an empty string.
    std::string name(nameTable[i].text, strnlen(nameTable[i].text, sizeof nameTable[i].text));
    std::string groove = i < grooves ? std::string(grooveTable[i].text, strnlen(grooveTable[i].text, sizeof grooveTable[i].text))
                                     : std::string();
    const std::string item = wavecalib::TurretText(name, groove);
    turret->addItem(QString::fromUtf8(item.c_str()));
    // The slot keeps the list text without its first four characters, and an empty name when the
    // text is no longer than that. This name is what saveGratings writes.
    copyName(turretSlots[i].name, item.size() > 4 ? item.substr(4) : std::string());
  }
  const int current = dlg.unit->setting().grating - 1;
  if (current >= 0 && current < turret->count()) turret->setCurrentIndex(current);
}

void CWaveCalibDlg::Impl::loadLightSources() {
  std::vector<char> section(kLightSourceSectionSize, '\0');
  const size_t length = plat::profileSection(app.iniPath(), "LightSource", section.data(), section.size());
  // Walks the NUL-separated strings and stops at an empty one or at the end of the section. With
  // "hg.lin" and "ne.lin", at goes 0, 7, 14, and the empty string at 14 ends the loop.
  for (size_t at = 0; at < length && section[at];) {
    const std::string name(section.data() + at);
    at += name.size() + 1;
    CIntensityLineData data;
    // A file that cannot be read is skipped without a message; if none is left, the hint below
    // appears in the box.
    if (!data.Read(lightSourcePath(app.folder(), name).c_str())) continue;
    lightSource->addItem(QString::fromUtf8(data.name.c_str()));
    // Moved last, because the box item above still needs data.name.
    lightSources.push_back(std::move(data));
  }
  if (lightSources.empty()) {
    // The operator learns where the list comes from.
    const QString hint = text(TextId::NoLightSource)
                             .arg(QString::fromStdString(app.iniPath()), QString::fromStdString(app.folder()));
    lightSource->setPlaceholderText(hint);
    lightSource->setToolTip(hint);
  }
}

// Shows the lines of source k. An index out of range is clamped, so -1 selects the first source,
// and an empty box is left as it is. The source is then looked up by its name, ignoring case.
void CWaveCalibDlg::Impl::selectLightSource(int k) {
  if (lightSource->count() == 0) return;
  k = std::clamp(k, 0, lightSource->count() - 1);
  lightSource->setCurrentIndex(k);
  const std::string wanted = lightSource->itemText(k).toStdString();
  for (const CIntensityLineData& source : lightSources) {
    if (!plat::equalsNoCase(source.name, wanted)) continue;
    lines->clear();
    // Row i of the list is shownLines[i], so the full value stays available although the list
    // shows six significant digits: 546.0743 appears as "546.074 nm" but is used as 546.0743.
    shownLines = source.wavelengths;
    for (double wl : shownLines) lines->addItem(QString::fromStdString(plat::strformatC("%g nm", wl)));
    return;
  }
}

// ---- Acquisition

void CWaveCalibDlg::Impl::shutter(bool open) {
  if (dlg.unit->setting().autoShutter) dlg.unit->SetShutter(open);
}

void CWaveCalibDlg::Impl::measure() {
  if (!unitFree()) return;
  shutter(true);
  acquireOnce();
  shutter(false);
}

void CWaveCalibDlg::Impl::acquireOnce() {
  // Checked again here because the monitor's timer calls this directly; a tick that finds the unit
  // busy is skipped.
  if (!unitFree()) return;
  std::vector<double> y;
  // A failed acquisition leaves the previous curve in the plot.
  if (!dlg.unit->AcquireRawAverage(dlg.unit->averagingInUse(), y)) return;
  const size_t n = y.size();
  // Subtracts the dark values channel by channel over the shorter of the two lengths: a raw 1200
  // with a dark of 180 is plotted as 1020. The result may be negative.
  for (size_t i = 0; i < std::min(n, dark.size()); ++i) y[i] -= dark[i];
  std::vector<double> x(n);
  // A new frame has channel numbers on its x axis; fit() replaces them with wavelengths.
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i);
  view->SetData(x, y);
}

void CWaveCalibDlg::Impl::monitorClicked() {
  // The old timer and state are cleared before the box is looked at, so switching on again begins
  // from a stopped monitor.
  plat::killTimer(hwnd, kMonitorTimer);
  const bool wasRunning = monitorRunning;
  monitorRunning = false;
  if (!dlg.unit) return;
  if (monitor->isChecked()) {
    if (!unitFree()) {
      monitor->setChecked(false);
      // Closes the shutter that the earlier run had opened, since this path does not start a new
      // one.
      if (wasRunning) shutter(false);
      return;
    }
    shutter(true);
    monitorRunning = true;
    // The exposure sets the interval, with a floor of 1 so that an exposure of 0 still gives a
    // valid timer period.
    plat::setTimer(hwnd, kMonitorTimer, std::max<UINT>(1, dlg.unit->setting().exposure));
  } else {
    shutter(false);
  }
}

void CWaveCalibDlg::Impl::stopMonitor() {
  // Hiding the dialog calls this whether or not the monitor ran; the early return leaves the
  // shutter untouched if it did not.
  if (!monitorRunning) return;
  plat::killTimer(hwnd, kMonitorTimer);
  monitorRunning = false;
  monitor->setChecked(false);
  if (dlg.unit) shutter(false);
}

void CWaveCalibDlg::Impl::measureDark() {
  if (!unitFree()) return;
  dlg.unit->MeasureDark(1);
  const std::vector<double>& d = dlg.unit->darkArray(0);
  // Takes a copy limited to the unit's pixel count, or to the dark array if that is shorter, so
  // later frames use these values whatever happens to the unit's own array.
  dark.assign(d.begin(), d.begin() + std::min<std::ptrdiff_t>(channels(), static_cast<std::ptrdiff_t>(d.size())));
  // Calls the unit directly, so the shutter is closed here regardless of the autoShutter setting.
  dlg.unit->SetShutter(false);
}

// ---- Cursors

void CWaveCalibDlg::Impl::setThreshold(int t) {
  t = std::clamp(t, 0, 65535);
  view->SetThresholdCursor(t);
  if (threshold->GetInt() != t) threshold->SetInt(t);
}

void CWaveCalibDlg::Impl::setChannel(int c) {
  const int n = channels();
  // Without channels the upper bound below would be -1, and std::clamp requires the lower bound
  // not to exceed the upper.
  if (n <= 0) return;
  c = std::clamp(c, 0, n - 1);
  view->SetChannelCursor(c);
  if (channel->GetInt() != c) channel->SetInt(c);
  if (tabs->currentIndex() == 0) {
    if (!entries.empty()) {
      const Entry& last = entries.back();
      // Moving the channel makes a new pending entry that takes over the wavelength of the last
      // entry in the list. An empty list stays empty until a wavelength has been applied. The
      // values are passed by copy, so makePending may erase the entry that last refers to.
      makePending(c, last.hasWavelength, last.wavelength);
    }
  } else {
    // On the linear tab the channel goes to the first value not yet fixed, and the wavelength
    // edits keep their contents.
    givePoint(c, false, 0);
  }
}

void CWaveCalibDlg::Impl::followCursors() {
  // The cursor positions are doubles and are truncated to whole numbers: 511.8 becomes 511.
  double t = 0, c = 0;
  if (view->GetThresholdCursor(&t)) setThreshold(static_cast<int>(t));
  if (view->GetChannelCursor(&c)) setChannel(static_cast<int>(c));
}

void CWaveCalibDlg::Impl::jumpToPeak(int direction) {
  std::vector<double> x, y;
  if (!view->GetData(x, y)) return;
  const int peak = wavecalib::JumpToPeak(y, channel->GetInt(), threshold->GetInt(), direction);
  // A negative result leaves the cursor where it is; a peak goes through setChannel, so it also
  // updates the pending entry or the linear inputs.
  if (peak >= 0) setChannel(peak);
}

// ---- Assignment

int CWaveCalibDlg::Impl::pendingIndex() const {
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].assigned) return static_cast<int>(i);
  return -1;
}

int CWaveCalibDlg::Impl::assignedCount() const {
  return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.assigned; }));
}

// Replaces the pending entry. With two assigned entries and one pending, the pending one is erased
// and the new one is appended at position 3, then selected. A channel outside the detector is
// ignored, and the old pending entry survives.
void CWaveCalibDlg::Impl::makePending(int ch, bool hasWavelength, double wavelength) {
  if (ch < 0 || ch >= channels()) return;
  if (int p = pendingIndex(); p >= 0) entries.erase(entries.begin() + p);
  Entry e;
  e.position = static_cast<int>(entries.size()) + 1;
  e.channel = ch;
  e.hasWavelength = hasWavelength;
  e.wavelength = wavelength;
  entries.push_back(e);
  refreshList(static_cast<int>(entries.size()) - 1);
}

// Returns false and leaves the argument unchanged if no line is selected.
bool CWaveCalibDlg::Impl::selectedLine(double& wavelength) const {
  const QList<QListWidgetItem*> selected = lines->selectedItems();
  const int row = selected.isEmpty() ? -1 : lines->row(selected.front());
  if (row < 0 || static_cast<size_t>(row) >= shownLines.size()) return false;
  wavelength = shownLines[static_cast<size_t>(row)];
  return true;
}

void CWaveCalibDlg::Impl::apply() {
  double wavelength = 0;
  if (useList->isChecked()) {
    // With the list in use but no line selected, the entry is made at 0 nm.
    if (!selectedLine(wavelength)) wavelength = 0.0;
  } else {
    wavelength = manual->GetDouble();
  }
  makePending(channel->GetInt(), true, wavelength);
}

void CWaveCalibDlg::Impl::lineDoubleClicked() {
  double wavelength = 0;
  // On the polynomial tab the line becomes the pending entry; on the linear tab it fills the next
  // value that is not fixed. In both cases it is paired with the current channel.
  if (!selectedLine(wavelength)) return;
  if (tabs->currentIndex() == 0)
    makePending(channel->GetInt(), true, wavelength);
  else
    givePoint(channel->GetInt(), true, wavelength);
}

// Turns the selected pending entry into an assigned one with a mark in the plot, or turns an
// assigned entry back into the pending one and removes its mark.
void CWaveCalibDlg::Impl::toggleSelected() {
  int row = assigned->currentRow();
  if (row < 0 || static_cast<size_t>(row) >= entries.size()) return;
  Entry& e = entries[static_cast<size_t>(row)];
  if (!e.assigned) {
    if (!e.hasWavelength) return;
    // A channel can be assigned once. The fit thus gets distinct channels, and RemoveMark, which
    // is given just the channel, has one mark to find.
    for (const Entry& other : entries)
      if (other.assigned && other.channel == e.channel) return;
    e.assigned = true;
    e.position = row + 1;
    tagASSIGNLIST mark;
    mark.channel = mark.channel2 = e.channel;
    mark.value = mark.value2 = e.wavelength;
    mark.colour = kMarkColour;
    view->AddMark(mark);
  } else {
    const int pending = pendingIndex();
    // The released entry becomes the pending one, so an existing pending entry has to go first.
    // Erasing it shifts later rows: with pending at 1 and row at 3, the entry moves to row 2.
    if (pending >= 0) {
      entries.erase(entries.begin() + pending);
      if (pending < row) --row;
    }
    // Fetched anew because the erase may have moved the elements, after which the reference e is
    // no longer valid.
    Entry& back = entries[static_cast<size_t>(row)];
    view->RemoveMark(back.channel);
    back.assigned = false;
    back.position = row + 1;
  }
  refreshList(row);
}

// Rebuilds the list from entries. Clearing it also loses the current row, so the caller says which
// row to select; a value outside the list selects nothing.
void CWaveCalibDlg::Impl::refreshList(int select) {
  assigned->clear();
  for (const Entry& e : entries)
    assigned->addItem(QString::fromUtf8(
        wavecalib::EntryText(e.position, e.channel, e.hasWavelength, e.wavelength, e.assigned).c_str()));
  if (select >= 0 && select < assigned->count()) assigned->setCurrentRow(select);
}

void CWaveCalibDlg::Impl::fit() {
  std::vector<double> ch, wl;
  for (const Entry& e : entries)
    if (e.assigned) {
      ch.push_back(e.channel);
      wl.push_back(e.wavelength);
    }
  const int degree = order->GetInt();
  // A polynomial of degree d has d + 1 coefficients and needs at least that many points: degree 2
  // needs three, and with two assigned entries nothing happens.
  if (degree >= static_cast<int>(ch.size())) return;
  std::vector<double> c;
  if (!dlg.unit || !dlg.unit->FitPolynomial(ch, wl, degree, c)) return;
  std::vector<double> x, y;
  if (!view->GetData(x, y)) return;
  // Evaluates at the index and not at the old x, so repeating the fit does not build on the
  // earlier one. A line of 400 nm plus 0.5 nm per channel puts 650 at index 500.
  for (size_t i = 0; i < x.size(); ++i) x[i] = wavecalib::EvaluatePolynomial(c, static_cast<int>(i));
  view->SetData(x, y);
  // The channel cursor moves with its channel to that channel's wavelength.
  view->SetChannelCursor(channel->GetInt());
}

// ---- Linear tab

void CWaveCalibDlg::Impl::methodControls() {
  const bool two = twoWavelengths->isChecked();
  // This enables whole groups, including edits of fixed values, so the lockEdits calls must come
  // after both loops.
  for (int id = kIdPoint1Label; id <= kIdWavelength2Unit; ++id)
    if (QWidget* w = control(id)) w->setEnabled(two);
  for (int id = kIdDispersionLabel; id <= kIdDispersionSet; ++id)
    if (QWidget* w = control(id)) w->setEnabled(!two);
  // Fixed points stay locked under either method.
  if (two)
    for (int f : {kPoint1, kPoint2}) lockEdits(f);
  else
    lockEdits(kDispersion);
}

void CWaveCalibDlg::Impl::lockEdits(int flag) {
  // A clear flag releases the edits its method uses; the other method's stay disabled.
  const bool two = twoWavelengths->isChecked();
  const bool used = flag == kCentre || (flag == kDispersion ? !two : two);
  // The edit is open when its value is not fixed and the chosen method uses it. The centre belongs
  // to both methods, the two points to one, the dispersion to the other.
  const bool enable = !flags[flag] && used;
  switch (flag) {
    case kCentre: centre->setEnabled(enable); break;
    case kPoint1:
      wavelength1->setEnabled(enable);
      channel1->setEnabled(enable);
      break;
    case kPoint2:
      wavelength2->setEnabled(enable);
      channel2->setEnabled(enable);
      break;
    case kDispersion: dispersion->setEnabled(enable); break;
    default: break;
  }
}

// Brings a check box and its edits in line with the flag. Once the centre and both points are
// fixed under the two-wavelength method, it also derives the dispersion.
void CWaveCalibDlg::Impl::applyFlag(int flag) {
  setBoxes[flag]->setChecked(flags[flag] != 0);
  lockEdits(flag);
  if (!twoWavelengths->isChecked() || !flags[kCentre] || !flags[kPoint1] || !flags[kPoint2]) return;
  const int c1 = channel1->GetInt(), c2 = channel2->GetInt();
  // Equal channels would divide by zero below.
  if (c1 == c2) return;
  // Wavelength difference over channel difference, without sign: 400 nm at channel 100 and 600 nm
  // at channel 900 give 200 / 800 = 0.25 nm per channel.
  dispersion->SetDouble(std::fabs(wavelength1->GetDouble() - wavelength2->GetDouble()) / std::abs(c1 - c2));
  flags[kDispersion] = 1;
  setBoxes[kDispersion]->setChecked(true);
}

void CWaveCalibDlg::Impl::setClicked(int flag) {
  switch (flag) {
    case kCentre: flags[kCentre] = !flags[kCentre]; break;
    case kPoint1:
      // Releasing the point works in every case; fixing it is refused while the other point is
      // fixed at the same channel. applyFlag then writes the flag back to the box, so a refused
      // click leaves the box cleared.
      flags[kPoint1] = !flags[kPoint1] && !(flags[kPoint2] && channel2->GetInt() == channel1->GetInt()) ? 1 : 0;
      break;
    case kPoint2:
      flags[kPoint2] = !flags[kPoint2] && !(flags[kPoint1] && channel1->GetInt() == channel2->GetInt()) ? 1 : 0;
      break;
    case kDispersion:
      // Locked or released at the next slot or tab change.
      flags[kDispersion] = setBoxes[kDispersion]->isChecked() ? 1 : 0;
      return;
    default: return;
  }
  applyFlag(flag);
}

// Fills the first value that is not fixed, in the order centre, point 1, point 2; the centre takes
// the channel alone. The operator thus works through the inputs by fixing one and picking the
// next. With the three fixed, nothing changes.
void CWaveCalibDlg::Impl::givePoint(int ch, bool hasWavelength, double wavelength) {
  if (!flags[kCentre]) {
    centre->SetInt(ch);
    return;
  }
  for (auto [flag, chEdit, wlEdit] : {std::tuple{kPoint1, channel1, wavelength1}, std::tuple{kPoint2, channel2, wavelength2}}) {
    if (flags[flag]) continue;
    chEdit->SetInt(ch);
    if (hasWavelength) wlEdit->SetDouble(wavelength);
    return;
  }
}

// Copies the edits and flags into the current slot. The name is left out, as it comes from
// fillTurret and has no edit.
void CWaveCalibDlg::Impl::storeSlot() {
  TurretSlot& s = turretSlots[currentSlot];
  s.centre = centre->GetInt();
  s.wavelength1 = wavelength1->GetDouble();
  s.wavelength2 = wavelength2->GetDouble();
  s.dispersion = dispersion->GetDouble();
  s.channel1 = channel1->GetInt();
  s.channel2 = channel2->GetInt();
  std::copy(std::begin(flags), std::end(flags), std::begin(s.flags));
}

void CWaveCalibDlg::Impl::switchSlot(int k) {
  if (k < 0 || k >= kSlots) return;
  // The edits are saved before they are overwritten. Calling this with the current slot is useful
  // too: it stores what was typed, reads it back and applies the flags again.
  storeSlot();
  const TurretSlot& s = turretSlots[k];
  centre->SetInt(s.centre);
  wavelength1->SetDouble(s.wavelength1);
  wavelength2->SetDouble(s.wavelength2);
  dispersion->SetDouble(s.dispersion);
  channel1->SetInt(s.channel1);
  channel2->SetInt(s.channel2);
  // The whole set is loaded before the loop below, because applyFlag looks at the flags of the
  // centre and both points whichever flag it is given.
  std::copy(std::begin(s.flags), std::end(s.flags), std::begin(flags));
  currentSlot = k;
  for (int f = 0; f < 4; ++f) applyFlag(f);
}

void CWaveCalibDlg::Impl::tabChanged(int index) {
  const bool first = index == 0;
  auto showIds = [this](int from, int to, bool on) {
    for (int id = from; id <= to; ++id)
      if (QWidget* w = control(id)) {
        w->setVisible(on);
        w->setEnabled(on);
      }
  };
  pages[0]->setVisible(first);
  pages[1]->setVisible(!first);
  // showIds enables a whole group without regard to method or fixed values. methodControls and
  // switchSlot therefore run afterwards and lock again what must stay locked.
  showIds(kIdOrderLabel, kIdAssigned, first);
  for (int id : {kIdApply, kIdAssign, kIdFitting, kIdCancel}) showIds(id, id, first);
  showIds(kIdMethodLabel, kIdDispersionSet, !first);
  methodControls();
  switchSlot(currentSlot);
}

// ---- Saving

void CWaveCalibDlg::Impl::insufficient() {
  app.showMessage(app.text(resources::kStrAssignedInsufficient), plat::MB_OK);
}

std::optional<std::string> CWaveCalibDlg::Impl::writeFile(const char* extension, const std::string& initial,
                                                        int filterId, const std::function<int(const char*)>& write) {
  plat::FileDialogRequest request;
  request.open = false;
  request.parent = hwnd;
  request.defaultExtension = extension;
  request.fileName = initial;
  request.filter = app.text(filterId);
  // The file dialog asks before an existing file is replaced, so no check is made here.
  request.flags = plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT;
  std::optional<std::string> path = plat::fileDialog(request);
  if (!path) return std::nullopt;
  // Only a written file is adopted: the opener reloads the file the dialog names.
  if (write(path->c_str()) != kWriteOk) {
    insufficient();
    return std::nullopt;
  }
  return path;
}

void CWaveCalibDlg::Impl::save() {
  if (tabs->currentIndex() == 1)
    saveGratings();
  else
    saveAxis();
}

void CWaveCalibDlg::Impl::saveAxis() {
  // The same rule as in fit(): more assigned points than the order, so order 2 needs at least
  // three. Otherwise the operator gets the message and no file dialog opens.
  if (order->GetInt() >= assignedCount()) {
    insufficient();
    return;
  }
  std::vector<double> x, y;
  // The axis is the x data of the plot, which fit() has turned from channel numbers into
  // wavelengths.
  view->GetData(x, y);
  CCalibArray axis;
  axis.Set(x);
  const std::optional<std::string> path = writeFile("WC", dlg.fileName, resources::kStrFilterWc,
                                                    [&axis](const char* p) { return axis.Write(p); });
  if (!path) return;
  // The dialog's results change after the file has been written, so a cancelled or failed save
  // leaves the earlier ones in place.
  dlg.valueList = axis;
  dlg.fileName = *path;
  dlg.saved = 1;
}

void CWaveCalibDlg::Impl::saveGratings() {
  // Brings values still in the edits into the current slot, since the entries below are built from
  // the slots.
  switchSlot(currentSlot);
  // Works on a copy; gratingInfo takes it over once the file is written.
  CGratingInfo info = gratingInfo;
  for (int i = 0; i < kSlots; ++i) info.SetEntry(i, 1, turretSlots[i].name, turretSlots[i].dispersion, turretSlots[i].centre);
  // Uses the flags of the grating now in the edits. The centre must be fixed, together with both
  // points or with the dispersion, depending on the method.
  const bool usable = flags[kCentre] && (twoWavelengths->isChecked() ? flags[kPoint1] && flags[kPoint2]
                                                                     : flags[kDispersion] != 0);
  if (!usable) {
    insufficient();
    return;
  }
  const std::optional<std::string> path =
      writeFile("SPC", "", resources::kStrFilterSpc, [&info](const char* p) { return info.Write(p); });
  if (!path) return;
  gratingInfo = info;
  dlg.fileName = *path;
  dlg.saved = 1;
  // The unit's axis comes from the grating file: the value list is the axis the unit
  // builds from it for its current grating and wavelength, never the other tab's list.
  std::vector<double> axis;
  const tagUNITSETTING& s = dlg.unit->setting();
  // The setting counts gratings from 1 and BuildAxis is given an index from 0, so grating 2 is
  // passed as 1. If no axis can be built, the list is emptied so that no older axis stays beside
  // the new file name.
  if (info.BuildAxis(s.grating - 1, s.spectWavelength, channels(), axis))
    dlg.valueList.Set(axis);
  else
    dlg.valueList.Clear();
}

// ---- The dialog

CWaveCalibDlg::CWaveCalibDlg(CDetcoreApp& app, QWidget* parent) : QDialog(parent), impl_(new Impl(*this, app)) {}

// The Impl is deleted here, before the QDialog base destroys the child widgets, so its destructor
// can still use the dialog.
CWaveCalibDlg::~CWaveCalibDlg() { delete impl_; }

}  // namespace orvex::device
